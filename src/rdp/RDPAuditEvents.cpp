#include "RDPAuditEvents.h"

#include "logging/AuditLogStore.h"
#include "model/Session.h"

namespace obre::RDPAuditEvents {

namespace {

void certificateEvent(const QString &action, AuditSeverity severity, const QString &message, const QString &host,
                      int port, const QString &fingerprint, const QString &commonName, const QString &issuer)
{
    QMap<QString, QString> details;
    if (!host.isEmpty())
        details.insert(QStringLiteral("host"), host);
    if (port > 0)
        details.insert(QStringLiteral("port"), QString::number(port));
    if (!fingerprint.isEmpty())
        details.insert(QStringLiteral("fingerprint"), fingerprint);
    if (!commonName.isEmpty())
        details.insert(QStringLiteral("commonName"), commonName);
    if (!issuer.isEmpty())
        details.insert(QStringLiteral("issuer"), issuer);
    AuditLogStore::shared().log(AuditCategory::rdp, action, severity, AuditTargetType::host, std::nullopt,
                                host.isEmpty() ? std::nullopt : std::optional(host), std::nullopt, std::nullopt,
                                std::nullopt, message, details, AuditResult::success);
}

void sessionEvent(AuditLogStore &audit, const Session &session, const QString &action, AuditSeverity severity,
                  const QString &message, QMap<QString, QString> details, AuditResult result,
                  std::optional<QString> error = std::nullopt, bool withUser = true)
{
    if (!session.host.isEmpty())
        details.insert(QStringLiteral("host"), session.host);
    const auto port = session.port == 0 ? 3389 : session.port;
    if (port > 0)
        details.insert(QStringLiteral("port"), QString::number(port));
    if (withUser && !session.username.isEmpty())
        details.insert(QStringLiteral("remoteUser"), session.username);
    if (withUser && !session.domain.isEmpty())
        details.insert(QStringLiteral("domain"), session.domain);
    audit.log(AuditCategory::rdp, action, severity, AuditTargetType::host, session.id,
              session.host.isEmpty() ? std::nullopt : std::optional(session.host), std::nullopt, std::nullopt,
              std::nullopt, message, details, result, std::move(error));
}

} // namespace

QString endpoint(const Session &session)
{
    return session.host + u':' + QString::number(session.port == 0 ? 3389 : session.port);
}

void connectStarted(AuditLogStore &audit, const Session &session)
{
    sessionEvent(audit, session, QStringLiteral("rdp_session_connect_started"), AuditSeverity::info,
                 QStringLiteral("RDP connect started to ") + endpoint(session), {}, AuditResult::success);
}

void connected(AuditLogStore &audit, const Session &session, std::optional<QString> resolution)
{
    QMap<QString, QString> details;
    if (resolution && !resolution->isEmpty())
        details.insert(QStringLiteral("resolution"), *resolution);
    sessionEvent(audit, session, QStringLiteral("rdp_session_connected"), AuditSeverity::info,
                 QStringLiteral("RDP session connected to ") + endpoint(session), details, AuditResult::success);
}

void connectFailed(AuditLogStore &audit, const Session &session, const QString &message)
{
    sessionEvent(audit, session, QStringLiteral("rdp_session_connect_failed"), AuditSeverity::warning,
                 QStringLiteral("RDP connect to ") + endpoint(session) + QStringLiteral(" failed"), {},
                 AuditResult::failure, message);
}

void reconnecting(AuditLogStore &audit, const Session &session, int attempt, int maxAttempts)
{
    sessionEvent(audit, session, QStringLiteral("rdp_session_reconnecting"), AuditSeverity::warning,
                 QStringLiteral("RDP reconnecting to ") + endpoint(session) + QStringLiteral(" (attempt ")
                     + QString::number(attempt) + QStringLiteral(" of ") + QString::number(maxAttempts) + u')',
                 {{QStringLiteral("attempt"), QString::number(attempt)},
                  {QStringLiteral("maxAttempts"), QString::number(maxAttempts)}},
                 AuditResult::success);
}

void reconnected(AuditLogStore &audit, const Session &session)
{
    sessionEvent(audit, session, QStringLiteral("rdp_session_reconnected"), AuditSeverity::info,
                 QStringLiteral("RDP session reconnected to ") + endpoint(session), {}, AuditResult::success);
}

void disconnected(AuditLogStore &audit, const Session &session)
{
    sessionEvent(audit, session, QStringLiteral("rdp_session_disconnected"), AuditSeverity::info,
                 QStringLiteral("RDP session disconnected from ") + endpoint(session), {}, AuditResult::success);
}

void fileTransfer(AuditLogStore &audit, const Session &session, const RDPFileTransferEvent &event)
{
    using Phase = RDPFileTransferEvent::Phase;
    const QString direction = RDPFileTransferEvent::toRaw(event.direction);
    const QString phase = RDPFileTransferEvent::toRaw(event.phase);
    QMap<QString, QString> details{{QStringLiteral("direction"), direction}};
    // The last path component, as a path's own: trailing slashes don't make an empty one.
    QString lastComponent = event.filename;
    while (lastComponent.size() > 1 && lastComponent.endsWith(u'/'))
        lastComponent.chop(1);
    if (lastComponent != u"/")
        lastComponent = lastComponent.section(u'/', -1);
    if (!lastComponent.isEmpty())
        details.insert(QStringLiteral("filename"), lastComponent);
    if (event.size)
        details.insert(QStringLiteral("size"), QString::number(*event.size));
    const AuditResult result = event.phase == Phase::failed      ? AuditResult::failure
                               : event.phase == Phase::completed ? AuditResult::success
                                                                 : AuditResult::started;
    sessionEvent(audit, session, QStringLiteral("rdp_remote_file_") + direction + u'_' + phase,
                 event.phase == Phase::failed ? AuditSeverity::warning : AuditSeverity::info,
                 QStringLiteral("RDP file ") + direction + u' ' + phase + QStringLiteral(": ") + event.filename,
                 details, result, event.error, false);
}

void remoteAction(AuditLogStore &audit, const Session &session, const QString &action, const QString &target,
                  bool warning, std::optional<QString> error)
{
    const bool failed = error.has_value();
    sessionEvent(audit, session, action, warning ? AuditSeverity::warning : AuditSeverity::info,
                 QStringLiteral("RDP remote ") + target + QStringLiteral(" on ") + endpoint(session), {},
                 failed ? AuditResult::failure : AuditResult::success, std::move(error));
}

void ctrlAltDelSent(AuditLogStore &audit, const Session &session)
{
    sessionEvent(audit, session, QStringLiteral("rdp_send_ctrl_alt_del"), AuditSeverity::info,
                 QStringLiteral("RDP Ctrl+Alt+Del sent to ") + endpoint(session), {}, AuditResult::success);
}

void taskManagerOpened(AuditLogStore &audit, const Session &session)
{
    sessionEvent(audit, session, QStringLiteral("rdp_open_task_manager"), AuditSeverity::info,
                 QStringLiteral("RDP Task Manager opened on ") + endpoint(session), {}, AuditResult::success);
}

void certificateTrusted(const QString &host, int port, const QString &fingerprint, const QString &commonName,
                        const QString &issuer)
{
    certificateEvent(QStringLiteral("rdp_certificate_trusted"), AuditSeverity::info,
                     QLatin1String("RDP server certificate trusted for ") + host + QLatin1String(":")
                         + QString::number(port),
                     host, port, fingerprint, commonName, issuer);
}

void certificateChanged(const QString &host, int port, const QString &fingerprint, const QString &commonName,
                        const QString &issuer)
{
    certificateEvent(QStringLiteral("rdp_certificate_changed"), AuditSeverity::warning,
                     QLatin1String("RDP server certificate CHANGED for ") + host + QLatin1String(":")
                         + QString::number(port) + QStringLiteral(" — re-trusted by operator"),
                     host, port, fingerprint, commonName, issuer);
}

} // namespace obre::RDPAuditEvents
