/*
 * Gives each run status its label, symbol name and colour, the colour as text that still has to be
 * parsed.
 */
#include "runbooks/workbench/RunStatusStyle.h"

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
    // Same colour as a warning, so only label and symbol tell the two apart.
    case RunbookRunStatus::waitingForUser:
        return {QStringLiteral("Waiting for input"), QStringLiteral("hand.raised.fill"), QStringLiteral("#F59E0B")};
    }
    // Reached just for a value outside the cases above; all three strings are then empty.
    return {};
}

} // namespace obre
