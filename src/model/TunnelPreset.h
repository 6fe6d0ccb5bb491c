#pragma once

#include "model/TunnelConfig.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <expected>
#include <optional>

namespace obre {

// A saved set of tunnel-form values the tunnel wizard can start from. Ports stay texts,
// exactly as typed; the session is named by name only.
struct TunnelPreset {
    QUuid id = QUuid::createUuid();
    QString name;
    TunnelForwardingType type = TunnelForwardingType::local;
    QString label;
    QString localPort;
    QString bindAddress;
    QString destinationAddress;
    QString destinationPort;
    bool autoStart = false;
    bool useDirectHost = false;
    QString directHost;
    QString directSSHPort;
    QString directUsername;
    QString targetSessionName;

    // Every one of the fourteen keys is required with its exact type; the first key that is
    // missing or of a wrong type is named in the error.
    static std::expected<TunnelPreset, QString> fromJson(const QJsonValue &value);
    QJsonObject toJson() const;
    // The same as compact JSON text, its keys in the order of the fields above.
    QByteArray toJsonText() const;

    bool operator==(const TunnelPreset &) const = default;
};

} // namespace obre
