#include "runbooks/workbench/RunStatusStyle.h"

#include "runbooks/execution/RunbookExecutionState.h"

namespace obre {

RunStatusStyle RunStatusStyle::of(RunbookRunStatus status)
{
    switch (status) {
    case RunbookRunStatus::running:
        return {QStringLiteral("Running"), QStringLiteral("arrow.clockwise"), QStringLiteral("#64B5F6")};
    case RunbookRunStatus::completed:
        return {QStringLiteral("Completed"), QStringLiteral("checkmark.circle.fill"), QStringLiteral("#4ADE80")};
    case RunbookRunStatus::warning:
        return {QStringLiteral("Warning"), QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("#F59E0B")};
    case RunbookRunStatus::failed:
        return {QStringLiteral("Failed"), QStringLiteral("xmark.circle.fill"), QStringLiteral("#F87171")};
    case RunbookRunStatus::cancelled:
        return {QStringLiteral("Cancelled"), QStringLiteral("minus.circle.fill"), QStringLiteral("#6E6E6E")};
    case RunbookRunStatus::waitingForUser:
        return {QStringLiteral("Waiting for input"), QStringLiteral("hand.raised.fill"), QStringLiteral("#F59E0B")};
    }
    return {};
}

RunBadge RunBadge::of(const RunbookExecutionState &run)
{
    static const QString amber = QStringLiteral("#F59E0B");
    // A step that needs its target's name typed is a destructive step on production: an
    // approval, not a plain go-ahead.
    if (const auto &request = run.pendingConfirmation())
        return {request->requiresTypedPhrase ? QStringLiteral("waiting for approval")
                                             : QStringLiteral("waiting for confirmation"),
                amber};
    const RunStatusStyle style = RunStatusStyle::of(run.status());
    return {style.label.toLower(), style.colorHex};
}

} // namespace obre
