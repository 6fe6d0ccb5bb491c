#pragma once

#include "AuditEvent.h"
#include "SyslogFormatter.h"

#include <QString>

#include <optional>

namespace obre {

enum class SIEMTransportKind { tls, tcp };

QString toRaw(SIEMTransportKind kind);
// "TLS", "TCP".
QString displayName(SIEMTransportKind kind);
// Exactly "tcp" is plain TCP; every other stored text means TLS.
SIEMTransportKind siemTransportKindFromStored(const QString &text);

// A snapshot of the SIEM export settings, read afresh from the user defaults, the CA
// file and the keychain.
struct SIEMConfig {
    bool enabled = false;
    QString host;
    qint64 port = 6514;
    SIEMTransportKind transport = SIEMTransportKind::tls;
    bool tlsVerify = true;
    qint64 facility = 16;
    AuditSeverity minSeverity = AuditSeverity::info;
    QString appName = QStringLiteral("OBRE");
    QString enterpriseId;
    QString organization;
    std::optional<QString> caCertPath;
    bool hasClientIdentity = false;

    SyslogFormatter::Options formatterOptions() const;
    // Decides whether an open connection may be reused for the next message.
    QString transportKey() const;
    // Export is on and there is somewhere to send to.
    bool isAddressed() const { return enabled && !host.isEmpty() && port >= 1; }

    bool operator==(const SIEMConfig &) const = default;
};

} // namespace obre
