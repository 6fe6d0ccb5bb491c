#pragma once

#include "runbooks/model/RunbookPipeline.h"
#include "runbooks/store/RunbookProjectStore.h"

#include <QWidget>

#include <optional>

namespace obre {

class RunbookExecutionRegistry;
class RunbookWorkspaceState;

// The strip along the workbench's bottom: the open project's category, steps, chosen targets,
// stage and commit; amber with "Running…" while a run of that project is live. Display only.
class RunbookStatusBar : public QWidget {
    Q_OBJECT
public:
    RunbookStatusBar(RunbookWorkspaceState &workspace, RunbookExecutionRegistry &registry, QWidget *parent = nullptr);

    void setProject(std::optional<RunbookProject> project);
    // The pipeline being edited, unsaved changes included.
    void setPipeline(RunbookPipeline pipeline);
    bool isProjectRunning() const;

private:
    void redraw();

    RunbookWorkspaceState &m_workspace;
    RunbookExecutionRegistry &m_registry;
    std::optional<RunbookProject> m_project;
    RunbookPipeline m_pipeline;
    QWidget *m_content = nullptr;
    // What the strip last drew, so that the many changes that touch none of it draw nothing.
    QStringList m_drawn;
};

} // namespace obre
