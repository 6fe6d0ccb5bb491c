#pragma once

#include "activity/ActivityQuery.h"
#include "logging/AuditEvent.h"

#include <QList>

namespace obre::test {

// A fixed moment: Wednesday 4 March 2026, 10:00 local time, in the "en_US" locale.
ActivityClock fixedClock();

// One event `minutesBefore` the fixed clock's now, with the fields the queries read.
AuditEvent fixtureEvent(qint64 minutesBefore, AuditCategory category, AuditResult result, const QString &action,
                        const QString &user = QStringLiteral("alice"), std::optional<QString> target = std::nullopt,
                        const QString &message = QStringLiteral("done"));

// The same events at fixed ids and times (UTC), for export golden files.
QList<AuditEvent> goldenEvents();

} // namespace obre::test
