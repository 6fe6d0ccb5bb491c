#pragma once

#include "model/EnvironmentID.h"
#include "model/SessionType.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>

namespace obre {

class JsonWriter;
struct LegacySessionV1;

// One saved connection of the inventory.
struct Session {
    QUuid id = QUuid::createUuid();
    QString name;
    QString host;
    qint64 port = 22; // as stored: connections check it (a stored 0 stands for 22)
    QString username;
    SessionType type = SessionType::ssh;
    QString colorHex = QStringLiteral("#4A90D9");
    QString group = QStringLiteral("DEV");
    QString subgroup;
    bool isFavorite = false;
    EnvironmentID environment = EnvironmentID::dev;
    QString notes;
    QString domain; // logon domain of a remote-desktop session
    std::optional<QUuid> siteId;
    std::optional<QUuid> tunnelId; // a saved tunnel a remote-desktop session connects through
    std::optional<QString> secretRef; // Vault secret holding the login password
    // A remote-desktop host the user allowed to fall back to standard RDP security (no server
    // certificate to check); stored only when set.
    bool allowStandardRDPSecurity = false;
    // A stored port that reads as no whole number (a fraction, a text that is no decimal
    // number, another kind of value), kept as stored so that saving writes it back while
    // `port` stays `unreadablePortNumber`, which no connection accepts. Setting `port`
    // replaces it.
    std::optional<QJsonValue> unreadablePort;
    static constexpr qint64 unreadablePortNumber = -1;

    // Reads one stored record key by key; every missing or mistyped value takes its
    // fallback. Fails only when the value is not a JSON object.
    static std::optional<Session> fromJson(const QJsonValue &value);
    // Keeps a stored port that could not be read (see `unreadablePort`).
    void setUnreadablePort(const QJsonValue &stored);
    QJsonObject toJson() const;
    // The stored object, members in key order; absent optionals are left out.
    void write(JsonWriter &writer) const;

    // A session of the first file layout; its password is dropped.
    static Session fromLegacy(const LegacySessionV1 &legacy);

    QString displayName() const;
    QString connectionLabel() const;
    QString sidebarGroupName() const;
    QString environmentColorHex() const;
    bool isProduction() const;

    bool operator==(const Session &) const = default;
};

size_t qHash(const Session &session, size_t seed = 0);

// The symbol of a session kind (the folder menu, a terminal tab's chip).
QString sessionTypeSymbol(SessionType type);

} // namespace obre
