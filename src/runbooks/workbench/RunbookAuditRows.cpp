/*
 * Picks the audit events to list for runbooks and gives their severity and result a colour or
 * short badge text. select filters the list, and the other functions each translate one enum value
 * without keeping state.
 */
#include "runbooks/workbench/RunbookAuditRows.h"

namespace obre::RunbookAuditRows {

// Keeps the order of recent and does not sort, so the caller must pass the newest events first;
// otherwise the limit would cut the wrong ones.
QList<AuditEvent> select(const QList<AuditEvent> &recent, const std::optional<QUuid> &projectId)
{
    QList<AuditEvent> out;
    for (const AuditEvent &event : recent) {
        // Counts accepted rows, not events read: if 200 of 5000 events match, all 5000 are looked
        // at.
        if (out.size() == shownLimit)
            break;
        if (event.category != AuditCategory::runbook)
            continue;
        if (projectId && event.targetId != *projectId)
            continue;
        out << event;
    }
    return out;
}

QColor severityColor(AuditSeverity severity)
{
    switch (severity) {
    case AuditSeverity::debug: {
        QColor muted(0x6E, 0x6E, 0x6E);
        muted.setAlphaF(0.6f);
        return muted;
    }
    case AuditSeverity::info:
        return {0x64, 0xB5, 0xF6};
    case AuditSeverity::warning:
        return {0xF5, 0x9E, 0x0B};
    case AuditSeverity::critical:
        return {0xE1, 0x1D, 0x48};
    }
    // An invalid QColor, for a value outside the cases.
    return {};
}

QString resultBadge(AuditResult result)
{
    switch (result) {
    case AuditResult::success:
        return QStringLiteral("OK");
    case AuditResult::failure:
        return QStringLiteral("FAIL");
    case AuditResult::cancelled:
        return QStringLiteral("CXL");
    case AuditResult::denied:
        return QStringLiteral("DENY");
    case AuditResult::started:
        return QStringLiteral("START");
    }
    return {};
}

QColor resultColor(AuditResult result)
{
    switch (result) {
    case AuditResult::success:
        return {0x4A, 0xDE, 0x80};
    case AuditResult::failure:
        return {0xF8, 0x71, 0x71};
    case AuditResult::cancelled:
        return {0x6E, 0x6E, 0x6E};
    case AuditResult::denied:
        return {0xF5, 0x9E, 0x0B};
    case AuditResult::started:
        return {0x64, 0xB5, 0xF6};
    }
    return {};
}

// Only success departs from the badge colour, so a new result needs its colour in resultColor
// alone.
QColor actionColor(AuditResult result)
{
    return result == AuditResult::success ? QColor(0xE8, 0xE8, 0xE8) : resultColor(result);
}

} // namespace obre::RunbookAuditRows
