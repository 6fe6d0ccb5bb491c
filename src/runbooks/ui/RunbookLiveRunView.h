#pragma once

#include "runbooks/execution/RunbookExecutionState.h"
#include "runbooks/model/RunbookPipeline.h"
#include "runbooks/workbench/RunbookLiveRun.h"
#include "runbooks/ui/ConfirmationSheet.h"

#include <QMap>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QTextEdit;
class QScrollArea;
class QVBoxLayout;

namespace obre {

class ElidedLabel;

class Navigation;

class RunbookExecutionRegistry;
class RunbookProjectStore;

// One run as it executes: a header with its status and counters, every target with its
// progress, and the focused target's detail — a failure card with the likely cause and a
// remedy for a failed target, else the step's result, its script and the raw log. A step
// waiting for the operator brings up the confirmation sheet. Leaving stops nothing.
class RunbookLiveRunView : public QWidget {
    Q_OBJECT
public:
    struct Services {
        RunbookExecutionRegistry *registry = nullptr; // required: decisions of the sheet
        RunbookProjectStore *projects = nullptr;      // the run's pipeline, for its steps' scripts
        Navigation *navigation = nullptr;             // where a failure action leaves its SSH retry
    };

    RunbookLiveRunView(std::shared_ptr<RunbookExecutionState> state, Services services,
                       std::function<void()> onDismiss, QWidget *parent = nullptr);

    const std::shared_ptr<RunbookExecutionState> &state() const { return m_state; }
    std::optional<QUuid> focusedTargetId() const { return m_focused; }
    const std::optional<RunbookPipeline> &pipeline() const { return m_pipeline; }
    bool showRawLog() const { return m_showRawLog; }
    bool showScript() const { return m_showScript; }
    bool detailsExpanded(const QUuid &targetId) const { return m_expanded.contains(targetId); }
    ConfirmationSheet *confirmationSheet() const { return m_sheet; }
    // The raw log box of the focused target, when shown.
    QTextEdit *logBox() const { return m_logBox; }
    qsizetype builtTargetRowCount() const { return m_targetRowsBuilt; }

    void focusTarget(const QUuid &targetId);
    void toggleDetails(const QUuid &targetId);
    void setShowRawLog(bool show);
    void setShowScript(bool show);
    void performFailureAction(const QString &label, const QUuid &targetId);
    // Draws what the state holds now (a burst of changes is otherwise drawn once, shortly after).
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // What the drawing is built from besides the output lines: when it is as at the last
    // build, a redraw only refills the focused target's log and its counts.
    struct Shape {
        RunbookRunStatus status = RunbookRunStatus::running;
        QMap<QUuid, RunbookTargetLiveState> targets;
        std::optional<QUuid> confirmation;
        std::optional<QUuid> focused;
        bool focusedHasStderr = false;
        bool showRawLog = true;
        bool showScript = false;
        QSet<QUuid> expanded;
        bool pipelineLoaded = false;

        bool operator==(const Shape &) const = default;
    };
    Shape shapeNow() const;
    // Redraws what new lines change in place; false when the drawing must be built anew.
    bool refreshLines();
    void scheduleRefresh();
    void loadPipelineIfNeeded();
    void syncSheet();
    QWidget *buildHeader();
    QWidget *buildTargetsColumn();
    void buildTargetRowsUpTo(qsizetype count);
    QWidget *buildDetail(const QUuid &targetId, const RunbookTargetLiveState &target);
    QWidget *buildFailureCard(const QUuid &targetId);
    QWidget *buildProblemCard(const QUuid &targetId);
    QWidget *buildStepResultCard(const QUuid &targetId, const RunbookTargetLiveState &target);
    QWidget *buildScriptSection(const RunbookPipelineStep &step);
    QWidget *buildLogSection(const QUuid &targetId);

    std::shared_ptr<RunbookExecutionState> m_state;
    Services m_services;
    std::function<void()> m_onDismiss;
    std::optional<QUuid> m_focused;
    bool m_showRawLog = true;
    bool m_showScript = false;
    QSet<QUuid> m_expanded;
    // The failed target's sections behind its "Details", and the target whose details have just
    // opened (they fade in once).
    QPointer<QWidget> m_detailSections;
    QUuid m_detailsOpening;
    std::optional<RunbookPipeline> m_pipeline;
    qsizetype m_targetCount = -1;

    QVBoxLayout *m_column = nullptr;
    QWidget *m_content = nullptr;
    QScrollArea *m_detailScroll = nullptr;
    QScrollArea *m_targetsScroll = nullptr;
    // The targets column makes its rows as it is scrolled towards them: the first ones with the
    // column, the next in batches; a rebuild makes as many as were made before.
    static constexpr qsizetype targetRowsPerBatch = 40;
    QList<RunbookLiveRun::Target> m_sortedTargets;
    QVBoxLayout *m_targetRows = nullptr;
    qsizetype m_targetRowsBuilt = 0;
    QTextEdit *m_logBox = nullptr;
    std::optional<QUuid> m_newestLogLine; // the log box follows it as it changes
    QLabel *m_logCount = nullptr;
    ElidedLabel *m_stdoutCount = nullptr;
    ElidedLabel *m_stderrCount = nullptr;
    QLabel *m_started = nullptr;
    std::optional<Shape> m_builtShape;
    QPointer<ConfirmationSheet> m_sheet;
    QTimer m_refresh;
};

} // namespace obre
