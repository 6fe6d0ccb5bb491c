#include "tunnels/TunnelWizardSave.h"

#include "console/AppLogger.h"
#include "logging/AuditLogStore.h"
#include "model/TunnelsStore.h"

#include <QCoreApplication>
#include <QTimer>

namespace obre {

std::expected<TunnelConfig, TunnelWizardError>
saveTunnelForm(const TunnelWizardForm &form, const std::optional<QUuid> &editingId, TunnelWizardServices &services)
{
    auto saved = tunnelFromForm(form, editingId, services.tunnels.tunnels());
    if (!saved)
        return saved;
    const TunnelConfig &tunnel = *saved;
    QList<TunnelConfig> tunnels = services.tunnels.tunnels();
    if (!editingId) {
        tunnels.append(tunnel);
        services.tunnels.setTunnels(tunnels);
        services.log.activity(createdTunnelLine(tunnel), LogSource::tunnels);
        auditTunnelChange(services.audit, QStringLiteral("tunnel.created"), tunnel);
        if (tunnel.autoStart) {
            if (const std::optional<Session> session = sessionForTunnel(tunnel, services.sessions)) {
                // The start runs in a turn of its own, once the save has returned: the saved
                // tunnel is persisted first and the start's own lines follow this save's.
                if (services.start)
                    QTimer::singleShot(0, QCoreApplication::instance(),
                                       [start = services.start, tunnel, session = *session] { start(tunnel, session); });
                services.log.activity(QStringLiteral("Auto-starting tunnel '%1' after save.").arg(tunnel.label),
                                      LogSource::tunnels);
            } else {
                services.log.warning(
                    QStringLiteral(
                        "Auto-start: no session found for new tunnel '%1' \u2014 will retry on next app launch.")
                        .arg(tunnel.label),
                    LogSource::tunnels);
            }
        }
    } else {
        for (TunnelConfig &entry : tunnels)
            if (entry.id == tunnel.id) {
                entry = tunnel;
                break;
            }
        services.tunnels.setTunnels(tunnels);
        services.log.activity(updatedTunnelLine(tunnel), LogSource::tunnels);
        auditTunnelChange(services.audit, QStringLiteral("tunnel.updated"), tunnel);
    }
    if (tunnel.type != TunnelForwardingType::dynamic && !tunnel.destinationAddress.isEmpty()
        && services.rememberAddress)
        services.rememberAddress(tunnel.destinationAddress);
    if (services.persist)
        services.persist();
    return saved;
}

void auditTunnelChange(AuditLogStore &audit, const QString &action, const TunnelConfig &tunnel)
{
    const QMap<QString, QString> details{
        {QStringLiteral("source"), QStringLiteral("ssh")},
        {QStringLiteral("type"), toRaw(tunnel.type)},
        {QStringLiteral("localPort"), tunnel.localPort},
        {QStringLiteral("bindAddress"), tunnel.bindAddress},
        {QStringLiteral("destination"),
         tunnel.type == TunnelForwardingType::dynamic
             ? QString()
             : tunnel.destinationAddress + QLatin1Char(':') + tunnel.destinationPort},
    };
    const QString verb = action.section(QLatin1Char('.'), 1);
    audit.log(AuditCategory::tunnel, action, AuditSeverity::info, AuditTargetType::tunnel, tunnel.id, tunnel.label,
              std::nullopt, std::nullopt, std::nullopt, QStringLiteral("Tunnel '%1' %2").arg(tunnel.label, verb),
              details, AuditResult::success);
}

} // namespace obre
