#pragma once

#include "tunnels/TunnelWizardForm.h"

#include <functional>

namespace obre {

class AppLogger;
class AuditLogStore;
class TunnelsStore;

// What saving or deleting a tunnel from the wizard touches.
struct TunnelWizardServices {
    TunnelsStore &tunnels;
    QList<Session> sessions;
    AuditLogStore &audit;
    AppLogger &log;
    std::function<void(const TunnelConfig &, const Session &)> start;
    std::function<void(const QString &)> rememberAddress; // recent destination addresses
    std::function<void()> persist;
};

// Validates the form and appends the new tunnel or changes the edited one, with its console
// line and audit event; a new tunnel with auto-start on is started through the session it
// names, in a turn of the event loop after this returns. Nothing changes on an error.
std::expected<TunnelConfig, TunnelWizardError>
saveTunnelForm(const TunnelWizardForm &form, const std::optional<QUuid> &editingId, TunnelWizardServices &services);

// One audit event for a change to the saved tunnels: "tunnel.created", "tunnel.updated",
// "tunnel.duplicated" or "tunnel.deleted". Recorded as every other user action is: a tunnel
// opens a way into a network, which a security review must be able to see.
void auditTunnelChange(AuditLogStore &audit, const QString &action, const TunnelConfig &tunnel);

} // namespace obre
