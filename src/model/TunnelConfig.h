#pragma once

#include "core/EnumTable.h"
#include "model/RawValue.h"
#include "model/Session.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <array>
#include <optional>

namespace obre {

class JsonWriter;

// The kind of an SSH port forward (-L, -R, -D).
enum class TunnelForwardingType { local, remote, dynamic };

inline constexpr EnumTable tunnelForwardingTypes{std::array{
    EnumEntry{TunnelForwardingType::local, "Local"},
    EnumEntry{TunnelForwardingType::remote, "Remote"},
    EnumEntry{TunnelForwardingType::dynamic, "Dynamic"},
}};
inline constexpr auto allTunnelForwardingTypes = tunnelForwardingTypes.values();

QString toRaw(TunnelForwardingType type);
template<>
std::optional<TunnelForwardingType> fromRaw<TunnelForwardingType>(QStringView raw);

enum class TunnelOwnerKind { manual };

inline constexpr EnumTable tunnelOwnerKinds{std::array{EnumEntry{TunnelOwnerKind::manual, "manual"}}};

QString toRaw(TunnelOwnerKind kind);
template<>
std::optional<TunnelOwnerKind> fromRaw<TunnelOwnerKind>(QStringView raw);

// One saved SSH port forward. Ports are texts, exactly as the user typed them.
struct TunnelConfig {
    QUuid id = QUuid::createUuid();
    QString label;
    TunnelForwardingType type = TunnelForwardingType::local;
    QString localPort;
    QString bindAddress = QStringLiteral("127.0.0.1");
    QString destinationAddress;
    QString destinationPort;
    std::optional<QUuid> targetSessionId; // the saved SSH session the tunnel runs through
    QString targetSessionName;
    bool autoStart = false;
    bool isRunning = false; // runtime only, never stored
    bool openWebOnStart = false;
    bool useDirectHost = false; // log in to directHost instead of targetSessionId
    QString directHost;
    QString directSSHPort = QStringLiteral("22");
    QString directUsername;
    TunnelOwnerKind ownerKind = TunnelOwnerKind::manual;

    // Fails only when the value is not a JSON object; isRunning always reads false.
    static std::optional<TunnelConfig> fromJson(const QJsonValue &value);
    // Every field but isRunning.
    QJsonObject toJson() const;
    void write(JsonWriter &writer) const;

    // The loopback address of a forwarded web port (local forwards to port 80 or 443).
    std::optional<QUrl> webURL() const;
    // The SSH session a direct tunnel logs in through, made anew on each call.
    std::optional<Session> directHostSession() const;

    bool operator==(const TunnelConfig &) const = default;
};

} // namespace obre
