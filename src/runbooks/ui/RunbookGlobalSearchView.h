#pragma once

#include "runbooks/explorer/RunbookSearchIndex.h"
#include "runbooks/workbench/RunbookWorkspaceState.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace obre {

class Navigation;

// The workbench's search over every runbook: a dimmed backdrop and a panel with the field, the
// hits (runbook names and descriptions, step titles, script contents) and key hints. It reads
// the index the workbench keeps current; opening a hit selects its runbook (and opens its
// step), and any ending clears the workbench's search flag.
class RunbookGlobalSearchView : public QWidget {
    Q_OBJECT
public:
    RunbookGlobalSearchView(RunbookSearchIndex &index, RunbookWorkspaceState &workspace, Navigation &navigation,
                            QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    const QList<RunbookSearchHit> &hits() const { return m_hits; }
    int selectedIndex() const { return m_selected; }
    QList<QWidget *> rows() const { return m_rows; }
    QString countText() const;

    void moveSelection(int delta);
    void openSelectedHit();
    void close();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void search();
    void rebuildRows();
    QWidget *hitRow(const RunbookSearchHit &hit, int position);

    RunbookSearchIndex &m_index;
    RunbookWorkspaceState &m_workspace;
    Navigation &m_navigation;
    QWidget *m_panel = nullptr;
    QLineEdit *m_field = nullptr;
    QLabel *m_count = nullptr;
    QVBoxLayout *m_list = nullptr;
    QScrollArea *m_scroll = nullptr;
    QList<RunbookSearchHit> m_hits;
    QList<QWidget *> m_rows;
    int m_selected = 0;
};

} // namespace obre
