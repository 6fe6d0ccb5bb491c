/*
 * Chooses the run whose output is on screen and derives the target order, the line count and the
 * newest line from it. shown asks newestLive first and falls back on m_pinned, which only pin
 * changes. So pin has to be called while a run is still in the live map, or there is nothing to
 * show once the run has left it. The free functions keep no state and work from the run they are
 * given.
 */
#include "runbooks/workbench/RunbookOutputFollow.h"

#include <algorithm>

namespace obre {

std::shared_ptr<RunbookExecutionState> RunbookOutputFollow::newestLive(const LiveRuns &live,
                                                                       std::optional<QUuid> projectId)
{
    // The open project's newest run; while it has none, the newest run of any project.
    std::shared_ptr<RunbookExecutionState> newest;
    std::shared_ptr<RunbookExecutionState> newestOfAny;
    for (const auto &run : live) {
        // The comparison is strict, so of two runs with the same start time the one earlier in the
        // map's key order stays.
        if (!newestOfAny || run->startedAt > newestOfAny->startedAt)
            newestOfAny = run;
        if (projectId && run->projectId == *projectId && (!newest || run->startedAt > newest->startedAt))
            newest = run;
    }
    return newest ? newest : newestOfAny;
}

std::shared_ptr<RunbookExecutionState> RunbookOutputFollow::shown(const LiveRuns &live,
                                                                  std::optional<QUuid> projectId) const
{
    if (auto run = newestLive(live, projectId))
        return run;
    return m_pinned;
}

void RunbookOutputFollow::pin(const LiveRuns &live, std::optional<QUuid> projectId)
{
    // Without a live run the former pin stays; clearing it here would blank the output of a run
    // that has just ended.
    if (auto run = newestLive(live, projectId))
        m_pinned = std::move(run);
}

QList<std::pair<QUuid, RunbookTargetLiveState>> sortedOutputTargets(const RunbookExecutionState &run)
{
    QList<std::pair<QUuid, RunbookTargetLiveState>> targets;
    for (auto it = run.perTargetState().cbegin(); it != run.perTargetState().cend(); ++it)
        targets.append({it.key(), it.value()});
    // The stable sort leaves targets of the same name in the map's key order, so they do not swap
    // places between two calls.
    std::stable_sort(targets.begin(), targets.end(),
                     [](const auto &a, const auto &b) { return a.second.targetName < b.second.targetName; });
    return targets;
}

qint64 outputLineCount(const RunbookExecutionState &run)
{
    qint64 count = 0;
    for (const auto &lines : run.streamingLines())
        count += lines.size();
    return count;
}

std::optional<QUuid> newestOutputLineId(const RunbookExecutionState &run)
{
    const RunbookStreamLine *newest = nullptr;
    for (const auto &lines : run.streamingLines()) {
        // A target may have an entry without lines, and last() must not be called on an empty
        // list.
        if (lines.isEmpty())
            continue;
        // Only the last lines are compared, which takes each target's lines to be in time order.
        // Last lines at 10:00:05 and 10:00:07 give the second one; on equal times the target met
        // first wins.
        if (!newest || lines.last().timestamp > newest->timestamp)
            newest = &lines.last();
    }
    return newest ? std::optional(newest->id) : std::nullopt;
}

QString outputCountsText(qint64 lineCount, qint64 targetCount)
{
    return QStringLiteral("%1 lines · %2 target%3")
        .arg(lineCount)
        .arg(targetCount)
        .arg(targetCount == 1 ? QString() : QStringLiteral("s"));
}

} // namespace obre
