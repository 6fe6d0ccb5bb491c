/*
 * Copies a finding into an AppIssue by position, so the list must follow AppIssue's field order.
 */
#include "monitoring/health/DiagnosticFinding.h"

namespace obre {

AppIssue DiagnosticFinding::toIssue(const QDateTime &detectedAt) const
{
    return {issueId, detectedAt, severity, title,   message, category,        source,
            targetType, targetId, targetName, details, fix, navigationTarget};
}

} // namespace obre
