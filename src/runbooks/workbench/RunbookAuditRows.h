#pragma once

#include "logging/AuditEvent.h"

#include <QColor>
#include <QList>
#include <QUuid>

#include <optional>

namespace obre::RunbookAuditRows {

inline constexpr int shownLimit = 300;

// The runbook events of the log, newest first, only the project's when one is given (events
// naming no target then drop out), at most `shownLimit`.
QList<AuditEvent> select(const QList<AuditEvent> &recent, const std::optional<QUuid> &projectId);

QColor severityColor(AuditSeverity severity);
// "OK", "FAIL", "CXL", "DENY", "START".
QString resultBadge(AuditResult result);
QColor resultColor(AuditResult result);
// The colour of the action text: as the badge, but light for a success.
QColor actionColor(AuditResult result);

} // namespace obre::RunbookAuditRows
