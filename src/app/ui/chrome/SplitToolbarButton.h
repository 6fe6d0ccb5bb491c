#pragma once

#include <QAbstractButton>

namespace obre {

class AppState;

// The session toolbar's split button: a menu to separate the views, close either side or
// reverse them. The toolbar shows it while a split is set.
class SplitToolbarButton : public QAbstractButton {
    Q_OBJECT
public:
    SplitToolbarButton(AppState &state, QWidget *parent = nullptr);
    bool isMenuOpen() const { return m_menuOpen; }
    QSize sizeHint() const override { return {28, 28}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showMenu();

    AppState &m_state;
    bool m_menuOpen = false;
};

} // namespace obre
