#pragma once

#include "rdp/session/RDPSessionModels.h"

#include <QString>

#include <optional>

namespace obre {

class AuditLogStore;
struct Session;

// The audit records of RDP sessions.
namespace RDPAuditEvents {

void certificateTrusted(const QString &host, int port, const QString &fingerprint, const QString &commonName,
                        const QString &issuer);
void certificateChanged(const QString &host, int port, const QString &fingerprint, const QString &commonName,
                        const QString &issuer);

// "host:port" as the audit texts write it (a stored port 0 is 3389).
QString endpoint(const Session &session);

void connectStarted(AuditLogStore &audit, const Session &session);
void connected(AuditLogStore &audit, const Session &session, std::optional<QString> resolution);
void connectFailed(AuditLogStore &audit, const Session &session, const QString &message);
void reconnecting(AuditLogStore &audit, const Session &session, int attempt, int maxAttempts);
void reconnected(AuditLogStore &audit, const Session &session);
void disconnected(AuditLogStore &audit, const Session &session);
void fileTransfer(AuditLogStore &audit, const Session &session, const RDPFileTransferEvent &event);
// A remote action (lock, sign out, restart, shut down, special keys): "RDP remote <target> on host:port".
void remoteAction(AuditLogStore &audit, const Session &session, const QString &action, const QString &target,
                  bool warning, std::optional<QString> error);
void ctrlAltDelSent(AuditLogStore &audit, const Session &session);
void taskManagerOpened(AuditLogStore &audit, const Session &session);

} // namespace RDPAuditEvents
} // namespace obre
