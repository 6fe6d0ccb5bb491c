#pragma once

#include <QString>

namespace obre {

// The audit records of RDP sessions.
namespace RDPAuditEvents {

void certificateTrusted(const QString &host, int port, const QString &fingerprint, const QString &commonName,
                        const QString &issuer);
void certificateChanged(const QString &host, int port, const QString &fingerprint, const QString &commonName,
                        const QString &issuer);

} // namespace RDPAuditEvents
} // namespace obre
