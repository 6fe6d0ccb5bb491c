#pragma once

#include "core/EnumTable.h"
#include "model/TunnelConfig.h"
#include "model/TunnelLifecycleState.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <array>
#include <optional>
#include <variant>

namespace obre {

// Which engine runs a forward.
enum class TunnelSource { ssh, kubernetes, kubernetesWebUI };

inline constexpr EnumTable tunnelSources{std::array{
    EnumEntry{TunnelSource::ssh, "ssh"},
    EnumEntry{TunnelSource::kubernetes, "kubernetes"},
    EnumEntry{TunnelSource::kubernetesWebUI, "kubernetesWebUI"},
}};
inline constexpr auto allTunnelSources = tunnelSources.values();

// What only one kind of forward carries.
struct SshTunnelMetadata {
    std::optional<QUuid> sessionId;
    QString sessionName;
    TunnelForwardingType forwardingType = TunnelForwardingType::local;
    TunnelOwnerKind ownerKind = TunnelOwnerKind::manual;
    bool operator==(const SshTunnelMetadata &) const = default;
};

struct KubernetesForwardMetadata {
    QUuid clusterId;
    QString clusterName;
    QString namespaceName;
    QString targetKind;
    QString targetName;
    bool operator==(const KubernetesForwardMetadata &) const = default;
};

struct KubernetesWebUIMetadata {
    QUuid sessionId;
    QUuid clusterId;
    QString clusterName;
    QString resourceKind;
    QString namespaceName;
    QString resourceName;
    QString displayName;
    QString strategyLabel;
    bool operator==(const KubernetesWebUIMetadata &) const = default;
};

// In the order of TunnelSource.
using SourceMetadata = std::variant<SshTunnelMetadata, KubernetesForwardMetadata, KubernetesWebUIMetadata>;

// One forward of any engine as the views list it; rows are keyed by `id`.
struct UnifiedTunnel {
    QUuid id;
    QString label;
    int localPort = 0;
    QString bindAddress;
    TunnelLifecycleState state;
    std::optional<QDateTime> startedAt;
    SourceMetadata metadata;

    TunnelSource source() const { return TunnelSource(metadata.index()); }
    const SshTunnelMetadata *ssh() const { return std::get_if<SshTunnelMetadata>(&metadata); }

    bool operator==(const UnifiedTunnel &) const = default;
};

size_t qHash(const UnifiedTunnel &tunnel, size_t seed = 0);

// A saved port text read as a base-10 integer with an optional sign; 0 when it is no such
// number (surrounding blanks included).
int portFromText(const QString &text);

} // namespace obre
