/*
 * Gathers a project's changes from memory and from files into one timeline, and gives each state
 * its symbol and colour. The functions keep no state of their own.
 */
#include "runbooks/workbench/RunbookTimelineChanges.h"

#include <algorithm>

namespace obre::RunbookTimeline {

QList<RunbookChange> allChanges(const QMap<QUuid, RunbookChange> &live, const QList<RunbookChange> &persisted,
                                const std::optional<QUuid> &projectId)
{
    // Live entries go in first, so a file copy with the same id is dropped even when its
    // `updatedAt` is later.
    QList<RunbookChange> changes = live.values();
    for (const RunbookChange &change : persisted)
        if (!live.contains(change.id))
            changes << change;
    if (projectId)
        changes.removeIf([&](const RunbookChange &change) { return change.projectId != *projectId; });
    // The stable sort keeps the gathering order for equal times: a live change stays ahead of a
    // saved one updated at the same moment.
    std::stable_sort(changes.begin(), changes.end(),
                     [](const RunbookChange &a, const RunbookChange &b) { return a.updatedAt > b.updatedAt; });
    return changes;
}

// Approved and completed share a symbol here and a colour below, so neither tells the two apart.
QString stateSymbol(RunbookChangeState state)
{
    switch (state) {
    case RunbookChangeState::draft:
        return QStringLiteral("circle.dashed");
    case RunbookChangeState::blastRadius:
        return QStringLiteral("eye.fill");
    case RunbookChangeState::pendingApproval:
        return QStringLiteral("hand.raised.fill");
    case RunbookChangeState::approved:
    case RunbookChangeState::completed:
        return QStringLiteral("checkmark.circle.fill");
    case RunbookChangeState::executing:
        return QStringLiteral("arrow.clockwise");
    case RunbookChangeState::failed:
        return QStringLiteral("xmark.circle.fill");
    case RunbookChangeState::cancelled:
        return QStringLiteral("minus.circle.fill");
    }
    // Reached only by a value outside the listed states, which gets an empty name.
    return {};
}

// Draft and cancelled share the grey; their symbols differ.
QString stateColorHex(RunbookChangeState state)
{
    switch (state) {
    case RunbookChangeState::draft:
    case RunbookChangeState::cancelled:
        return QStringLiteral("#6E6E6E");
    case RunbookChangeState::blastRadius:
        return QStringLiteral("#818CF8");
    case RunbookChangeState::pendingApproval:
        return QStringLiteral("#F59E0B");
    case RunbookChangeState::approved:
    case RunbookChangeState::completed:
        return QStringLiteral("#4ADE80");
    case RunbookChangeState::executing:
        return QStringLiteral("#64B5F6");
    case RunbookChangeState::failed:
        return QStringLiteral("#F87171");
    }
    return {};
}

} // namespace obre::RunbookTimeline
