#pragma once

#include "runbooks/explorer/RunbookSearchIndex.h"
#include "runbooks/workbench/RunbookWorkspaceState.h"

#include "runbooks/ui/RunbookOverlayPanel.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace obre {

class Navigation;

// The workbench's search over every runbook: a dimmed backdrop and a panel with the field, the
// hits (runbook names and descriptions, step titles, script contents) and key hints. It reads
// the index the workbench keeps current; opening a hit selects its runbook (and opens its
// step), and any ending clears the workbench's search flag.
class RunbookGlobalSearchView : public RunbookOverlayPanel {
    Q_OBJECT
public:
    // Rows are made as the list scrolls to them, this many at a time: the 360-point list shows
    // about nine, and a query such as "e" can match every step of every runbook.
    static constexpr int rowBatch = 30;

    RunbookGlobalSearchView(RunbookSearchIndex &index, RunbookWorkspaceState &workspace, Navigation &navigation,
                            QWidget *parent = nullptr);

    const QList<RunbookSearchHit> &hits() const { return m_hits; }
    QString countText() const;

    void moveSelection(int delta) override;
    // Opens the highlighted hit: selects its runbook, opens its step, closes the search.
    void commit() override;
    void cancel() override;

private:
    void search();
    void rebuildRows();
    // Makes the rows up to `count` (at most every hit), below those already made.
    void makeRowsUpTo(int count);
    void makeMoreRowsNearTheEnd();
    QWidget *hitRow(const RunbookSearchHit &hit, int position);
    void styleRow(QWidget *row, bool selected);

    RunbookSearchIndex &m_index;
    RunbookWorkspaceState &m_workspace;
    Navigation &m_navigation;
    QLabel *m_count = nullptr;
    QVBoxLayout *m_list = nullptr;
    QScrollArea *m_scroll = nullptr;
    QList<RunbookSearchHit> m_hits;
};

} // namespace obre
