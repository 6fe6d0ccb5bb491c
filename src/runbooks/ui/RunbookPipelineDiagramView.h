#pragma once

#include "runbooks/model/RunbookPipeline.h"

#include <QWidget>

class QScrollArea;

namespace obre {

class RunbookWorkspaceState;

// The pipeline's steps as one row of boxes joined by arrows; a click opens the step in the
// editor. Built again by its host when the pipeline or the active step changes.
class RunbookPipelineDiagramView : public QWidget {
    Q_OBJECT
public:
    RunbookPipelineDiagramView(RunbookPipeline pipeline, RunbookWorkspaceState *workspace, QWidget *parent = nullptr);

    // "3 lines": the pieces between line feeds, a trailing one included; "empty" for none.
    static QString scriptBadge(const QString &script);
    static QString indexText(qsizetype index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *stepBox(const RunbookPipelineStep &step, qsizetype index);

    RunbookPipeline m_pipeline;
    RunbookWorkspaceState *m_workspace;
    QScrollArea *m_scroll = nullptr;
};

} // namespace obre
