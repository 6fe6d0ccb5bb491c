#pragma once

#include "globalsearch/GlobalSearch.h"

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QListView;
class QToolButton;

namespace obre {

class GlobalSearchListModel;

// The window-wide search palette: a dimmed backdrop with a panel near the top holding the
// search field, the hits grouped by category and a footer of key hints. The arrow keys walk
// the hits in ranked order, Return or a click runs one, Escape or the backdrop closes.
class GlobalSearchModal : public QWidget {
    Q_OBJECT
public:
    struct Hooks {
        std::function<GlobalSearchSources()> sources;
        std::function<void(const GlobalSearchTarget &)> run;
    };
    GlobalSearchModal(Hooks hooks, QWidget *parent = nullptr);

    const GlobalSearchState &state() const { return m_state; }
    QLineEdit *field() const { return m_field; }
    QListView *list() const { return m_list; }
    QWidget *panel() const { return m_panel; }

    // Runs the selected hit and closes; nothing without a hit.
    void activateSelected();
    // Empties the snapshot, the query and the selection, then reports dismissed().
    void dismiss();

signals:
    void dismissed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void queryChanged(const QString &text);
    void showSelection();
    void refreshResults();
    void fitList();
    void placePanel();

    Hooks m_hooks;
    GlobalSearchState m_state;
    QWidget *m_panel;
    QWidget *m_glow;
    QLineEdit *m_field;
    QToolButton *m_clear;
    QWidget *m_searchHairline;
    QListView *m_list;
    GlobalSearchListModel *m_model;
    QWidget *m_noResults;
    QLabel *m_noResultsText;
    QLabel *m_count;
    int m_listContentHeight = 0;
};

} // namespace obre
