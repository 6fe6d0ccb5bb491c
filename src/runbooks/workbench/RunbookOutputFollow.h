#pragma once

#include "runbooks/execution/RunbookExecutionState.h"

#include <QList>
#include <QMap>
#include <QUuid>

#include <memory>
#include <optional>
#include <utility>

namespace obre {

using LiveRuns = QMap<QUuid, std::shared_ptr<RunbookExecutionState>>;

// Which run the output shows: the open project's newest live run; while it has none (or no
// project is open), the newest live run of any project; else the last run seen live (kept
// after the registry has let it go).
class RunbookOutputFollow {
public:
    static std::shared_ptr<RunbookExecutionState> newestLive(const LiveRuns &live, std::optional<QUuid> projectId);

    // The run to show now.
    std::shared_ptr<RunbookExecutionState> shown(const LiveRuns &live, std::optional<QUuid> projectId) const;
    // Keeps the run followed now, so that it stays on screen once it has ended.
    void pin(const LiveRuns &live, std::optional<QUuid> projectId);

private:
    std::shared_ptr<RunbookExecutionState> m_pinned;
};

// The run's targets by name (plain string order: upper case before lower case).
QList<std::pair<QUuid, RunbookTargetLiveState>> sortedOutputTargets(const RunbookExecutionState &run);
// Lines of every target, also of targets without a live state.
qint64 outputLineCount(const RunbookExecutionState &run);
// The last line of the target whose last line is the latest; none without lines.
std::optional<QUuid> newestOutputLineId(const RunbookExecutionState &run);
// "1 lines · 1 target", "0 lines · 2 targets".
QString outputCountsText(qint64 lineCount, qint64 targetCount);

} // namespace obre
