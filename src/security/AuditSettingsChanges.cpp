/*
 * Applies changes to the audit settings and leaves an audit record of each one applied. Switching
 * a recording on and setting the retention write the value first, then record it, then add a
 * console line. Switching one off goes through the caller's confirmation, and only the confirmed
 * step records and writes. Both kinds of change share one helper for the audit record, so their
 * entries differ only in action, message, severity and details.
 */
#include "security/AuditSettingsChanges.h"

#include "console/AppLogger.h"
#include "logging/AuditLogStore.h"
#include "platform/UserDefaults.h"

#include <QHash>

namespace obre {

AuditSettingsChanges::AuditSettingsChanges(UserDefaults &defaults, AuditLogStore &audit, AppLogger &logger)
    : m_defaults(defaults)
    , m_audit(audit)
    , m_logger(logger)
{
}

QString AuditSettingsChanges::consequence(const QString &key)
{
    // A key missing from this table leaves the placeholder in the general sentence empty, so a new
    // switch needs its entry here for the confirmation to name what is lost.
    static const QHash<QString, QString> what{
        {QStringLiteral("audit.security"), QStringLiteral("security events (host trust, Vault lookups, PROD access)")},
        {QStringLiteral("audit.files"), QStringLiteral("file operations")},
        {QStringLiteral("audit.tunnels"), QStringLiteral("tunnel starts and stops")},
        {QStringLiteral("audit.runbooks"), QStringLiteral("runbook events")},
        {QStringLiteral("audit.terminal"), QStringLiteral("commands submitted in terminals")},
    };
    if (key == QLatin1String("audit.enabled"))
        return QStringLiteral("Turning audit logging off stops recording user-visible actions in the local audit log "
                              "and the SIEM export. Actions taken while it is off can never be reviewed.");
    return QStringLiteral("Turning this off stops recording %1 in the local audit log and the SIEM export. Actions "
                          "taken while it is off can never be reviewed.")
        .arg(what.value(key));
}

void AuditSettingsChanges::setSwitch(const QString &key, const QString &label, bool on, const Confirm &confirm,
                                     std::function<void(bool)> written)
{
    const QString value = on ? QStringLiteral("true") : QStringLiteral("false");
    if (on) {
        m_defaults.setValue(key, true);
        if (written)
            written(true);
        record(QStringLiteral("audit_setting_changed"), QStringLiteral("Audit setting '%1' enabled").arg(label), false,
               QStringLiteral("value"), value, key);
        m_logger.activity(QStringLiteral("Security policy: '%1' enabled.").arg(label), LogSource::security);
        return;
    }
    // Until apply runs nothing is recorded or written, and written is not called. The lambda holds
    // copies of the strings but reaches the stores through this, so the object must outlive a
    // confirmation that is still open.
    confirm(consequence(key), [this, key, label, value, written] {
        // The order matters: after the write below, the request for this entry would come when the
        // switch already reads off.
        record(QStringLiteral("audit_setting_changed"), QStringLiteral("Audit setting '%1' disabled").arg(label), true,
               QStringLiteral("value"), value, key);
        m_defaults.setValue(key, false);
        if (written)
            written(false);
    });
}

void AuditSettingsChanges::setRetention(int days, const QString &label)
{
    m_defaults.setValue(QStringLiteral("audit.retentionDays"), days);
    record(QStringLiteral("audit_retention_changed"), QStringLiteral("Audit log retention set to %1").arg(label), false,
           QStringLiteral("retentionDays"), QString::number(days), QString());
    m_logger.activity(QStringLiteral("Security policy: 'Retention' set to %1.").arg(label),
                                 LogSource::security);
}

void AuditSettingsChanges::record(const QString &action, const QString &message, bool warning,
                                  const QString &detailKey, const QString &detailValue, const QString &key)
{
    // The retention change passes an empty key, so its record holds retentionDays alone, while a
    // switch stores both value and key.
    QMap<QString, QString> details{{detailKey, detailValue}};
    if (!key.isEmpty())
        details.insert(QStringLiteral("key"), key);
    m_audit.log(AuditCategory::settings, action, warning ? AuditSeverity::warning : AuditSeverity::info,
                AuditTargetType::system, std::nullopt, QStringLiteral("Audit log"), std::nullopt, std::nullopt,
                std::nullopt, message, details, AuditResult::success);
}

} // namespace obre
