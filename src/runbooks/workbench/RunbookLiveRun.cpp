/*
 * Derives what a view of a run shows from its execution state: the targets in order, the counts,
 * the target to focus, the step to display and the texts for its result. The functions only read
 * the state and keep nothing, so they can be called again after each change. refocusTarget falls
 * back on sortedTargets, and its answer can serve as the target id for shownStep.
 */
#include "runbooks/workbench/RunbookLiveRun.h"

#include <algorithm>

namespace obre::RunbookLiveRun {

QList<Target> sortedTargets(const RunbookExecutionState &run)
{
    QList<Target> targets;
    for (auto it = run.perTargetState().cbegin(); it != run.perTargetState().cend(); ++it)
        targets << Target{it.key(), it.value()};
    // Equal names keep the order in which the container gave them. The comparison goes by
    // character code, so "Zeta" comes before "alpha".
    std::stable_sort(targets.begin(), targets.end(), [](const Target &a, const Target &b) {
        return QString::compare(a.state.targetName, b.state.targetName, Qt::CaseSensitive) < 0;
    });
    return targets;
}

namespace {
int countOf(const RunbookExecutionState &run, RunbookRunStatus status)
{
    // Iterating the Qt container yields its values, the target states, without their keys.
    return int(std::ranges::count_if(run.perTargetState(),
                                     [status](const RunbookTargetLiveState &t) { return t.status == status; }));
}
} // namespace

// Counts just completed targets. Those with a warning or cancelled are in neither this count nor
// failedCount, so the two need not add up to the number of targets.
int doneCount(const RunbookExecutionState &run)
{
    return countOf(run, RunbookRunStatus::completed);
}

int failedCount(const RunbookExecutionState &run)
{
    return countOf(run, RunbookRunStatus::failed);
}

// Keeps the focus while its target is still in the run, even if another one fails. Otherwise a
// failed target comes first, then the first by name; a run without targets gives nullopt.
std::optional<QUuid> refocusTarget(const std::optional<QUuid> &focused, const RunbookExecutionState &run)
{
    const auto &targets = run.perTargetState();
    if (focused && targets.contains(*focused))
        return focused;
    // Goes in the container's order, not by name, so with several failures the one found need not
    // be the first in the sorted list.
    for (auto it = targets.cbegin(); it != targets.cend(); ++it)
        if (it->status == RunbookRunStatus::failed)
            return it.key();
    const QList<Target> sorted = sortedTargets(run);
    if (sorted.isEmpty())
        return std::nullopt;
    return sorted.first().id;
}

std::optional<RunbookPipelineStep> shownStep(const RunbookExecutionState &run, const QUuid &targetId,
                                             const std::optional<RunbookPipeline> &pipeline)
{
    if (!pipeline || pipeline->steps.isEmpty())
        return std::nullopt;
    // An absent id and an id that the pipeline does not hold both give nullopt, which lets the
    // loop below try its next candidate.
    const auto stepWithId = [&](const std::optional<QUuid> &id) -> std::optional<RunbookPipelineStep> {
        if (!id)
            return std::nullopt;
        for (const RunbookPipelineStep &step : pipeline->steps)
            if (step.id == *id)
                return step;
        return std::nullopt;
    };
    const auto target = run.perTargetState().constFind(targetId);
    // A target unknown to the run has no current step; testing for the end first avoids reading
    // through an end iterator.
    const std::optional<QUuid> handled =
        target == run.perTargetState().cend() ? std::nullopt : target->currentStepId;
    std::optional<QUuid> newest;
    const auto lines = run.streamingLines().constFind(targetId);
    if (lines != run.streamingLines().cend() && !lines->isEmpty())
        newest = lines->last().stepId;
    const bool failed = target != run.perTargetState().cend() && target->status == RunbookRunStatus::failed;
    // If the target's current step is 2 and its last output line belongs to step 3, a failed
    // target shows step 2 and one in any other state shows step 3. The other id is tried when the
    // first finds no step.
    for (const std::optional<QUuid> &id : failed ? std::array{handled, newest} : std::array{newest, handled})
        if (auto step = stepWithId(id))
            return step;
    // With neither id usable the first step is shown, so the result is empty only when there is no
    // pipeline or it has no steps.
    return pipeline->steps.first();
}

QString stepResultHeadline(RunbookRunStatus status)
{
    switch (status) {
    case RunbookRunStatus::running:
        return QStringLiteral("Running");
    case RunbookRunStatus::completed:
        return QStringLiteral("Ran successfully");
    case RunbookRunStatus::warning:
        return QStringLiteral("Completed with warnings");
    case RunbookRunStatus::failed:
        return QStringLiteral("Failed");
    case RunbookRunStatus::cancelled:
        return QStringLiteral("Cancelled");
    case RunbookRunStatus::waitingForUser:
        return QStringLiteral("Waiting for input");
    }
    return {};
}

// Some texts point to other places on screen, the Problem card and the SSH pane, and must change
// along with them.
QString stepResultDescription(RunbookRunStatus status)
{
    switch (status) {
    case RunbookRunStatus::running:
        return QStringLiteral("The step is still executing on the target.");
    case RunbookRunStatus::completed:
        return QStringLiteral("The remote shell returned exit 0 — the script finished without error.");
    case RunbookRunStatus::warning:
        return QStringLiteral("The step reported a soft warning. Scan the log for details.");
    case RunbookRunStatus::failed:
        return QStringLiteral("The remote shell returned a non-zero exit. See the Problem card below.");
    case RunbookRunStatus::cancelled:
        return QStringLiteral("The run was cancelled before the step could complete.");
    case RunbookRunStatus::waitingForUser:
        return QStringLiteral("The step is running in the shared SSH terminal and is waiting for you to type input "
                              "(typically a sudo password) in the SSH pane.");
    }
    return {};
}

// 0 gives "none", 1 gives "1 line" and 2 gives "2 lines".
QString lineCountText(qsizetype count)
{
    if (count == 0)
        return QStringLiteral("none");
    return QString::number(count) + (count == 1 ? QStringLiteral(" line") : QStringLiteral(" lines"));
}

} // namespace obre::RunbookLiveRun
