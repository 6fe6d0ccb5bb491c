#pragma once

#include "platform/CoalescedCall.h"
#include "runbooks/model/RunbookPipeline.h"
#include "runbooks/ui/RunbookEditorTabsView.h"

#include <QWidget>

#include <optional>

class QHBoxLayout;
class QScrollArea;

namespace obre {

class Navigation;
class RunbookEditorTabChip;
class RunbookProjectStore;
class RunbookWorkspaceState;

// The selected runbook's open steps as tabs in the window's title bar, in the order they were
// opened: a click makes a step the workbench's active one, its close control (or a middle
// click) closes it at once, its draft kept for when it is opened again. Without a selected project, a
// readable pipeline or an open step the strip is empty and the title bar's stretch takes its
// place. Scrolls sideways when the tabs do not fit.
class RunbookTitleBarTabStrip : public QWidget {
    Q_OBJECT
public:
    RunbookTitleBarTabStrip(Navigation &navigation, RunbookWorkspaceState &workspace, RunbookProjectStore &projects,
                            QWidget *parent = nullptr);

    QList<RunbookEditorTabChip *> chips() const { return m_chips; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    void reloadPipeline();
    void rebuildChips();

    Navigation &m_navigation;
    RunbookWorkspaceState &m_workspace;
    RunbookProjectStore &m_projects;
    // The selected project's pipeline as saved; none when no project is selected or it did not read.
    std::optional<RunbookPipeline> m_pipeline;
    QScrollArea *m_scroll;
    QWidget *m_row;
    QHBoxLayout *m_rowLayout;
    QList<RunbookEditorTabChip *> m_chips;
    CoalescedCall m_rebuild{nullptr, [this] { rebuildChips(); }};
};

} // namespace obre
