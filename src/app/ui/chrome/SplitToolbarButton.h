#pragma once

#include "platform/ui/Motion.h"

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
    // How far the open-menu look has come (0 … 1): it fades in and out.
    double openLook() const { return m_openLook.number(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showMenu();

    AppState &m_state;
    bool m_menuOpen = false;
    MotionValue m_openLook{Motion::easeInOut(0.08)};
};

} // namespace obre
