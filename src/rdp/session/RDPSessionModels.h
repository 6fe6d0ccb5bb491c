#pragma once

#include "core/EnumTable.h"
#include "rdp/RDPConnectionState.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QRect>
#include <QString>

#include <optional>
#include <utility>

namespace obre {

// The steps of a connect, in the order a connect passes them.
enum class RDPConnectionStage { connecting, negotiating, authenticating, startingDesktop };

enum class RDPConnectionQuality { excellent, good, degraded, poor };
inline constexpr EnumTable rdpConnectionQualities{std::array{
    EnumEntry{RDPConnectionQuality::excellent, "excellent", "Excellent"},
    EnumEntry{RDPConnectionQuality::good, "good", "Good"},
    EnumEntry{RDPConnectionQuality::degraded, "degraded", "Degraded"},
    EnumEntry{RDPConnectionQuality::poor, "poor", "Poor"},
}};

// An engine failure report turned into the error the user sees.
RDPError rdpErrorFromEngine(int category, quint32 code, const std::optional<QString> &name);

struct RDPFileTransferEvent {
    enum class Phase { started, completed, failed };
    enum class Direction { upload, download };

    Phase phase = Phase::started;
    Direction direction = Direction::upload;
    QString filename;
    std::optional<quint64> size;
    std::optional<QString> error;

    static QString toRaw(Phase phase);
    static QString toRaw(Direction direction);
    static std::optional<Phase> phaseFromRaw(const QString &raw);
    static std::optional<Direction> directionFromRaw(const QString &raw);
    bool operator==(const RDPFileTransferEvent &) const = default;
};

struct RDPConnectionConfig {
    QString host;
    quint16 port = 3389;
    std::optional<QString> username; // may be DOMAIN\user
    std::optional<QString> domain;
    quint8 securityMode = 0; // 0 any, 1 NLA, 2 TLS, 3 standard RDP security; above 3 as 0
    // Standard RDP security has no server certificate to pin: offered only when the user
    // allowed it for this host.
    bool allowStandardSecurity = false;
    int width = 0;
    int height = 0;
    std::optional<QString> drivePath;
    std::optional<QString> driveName;
    // The server the certificate belongs to when that is not host:port (a connection through a
    // tunnel reaches a loopback port that many servers share): certificates are pinned by it.
    std::optional<QString> trustHost;
    std::optional<quint16> trustPort;

    QString pinHost() const { return trustHost.value_or(host); }
    quint16 pinPort() const { return trustPort.value_or(port); }
    std::optional<RDPError> validationError() const;
    // The user name and domain handed to the engine.
    std::pair<QString, QString> effectiveCredentials() const;
};

// A copy of the remote desktop's picture: 32-bit pixels, bytes blue, green, red and one
// without meaning. `damage` holds what changed since the copy was last brought up to date.
struct RDPFrameSnapshot {
    int width = 0;
    int height = 0;
    int bytesPerRow = 0;
    QByteArray pixels;
    QList<QRect> damage;

    bool isValid() const;
    // Brings `pixels` up to date through `copy(buffer, capacity)`, which answers how many bytes
    // it wrote. A frame of another size goes into a new buffer, kept only when the copy filled
    // it: a failed copy leaves the old buffer, and any picture drawn over it, in place.
    template<typename Copy>
    bool copyPixels(qsizetype size, Copy &&copy)
    {
        if (pixels.size() == size)
            return copy(pixels.data(), pixels.size()) == size;
        QByteArray fresh(size, Qt::Uninitialized);
        if (copy(fresh.data(), fresh.size()) != size)
            return false;
        pixels = std::move(fresh);
        return true;
    }
};

struct RDPCertificateInfo {
    QString host;
    int port = 0;
    QString commonName;
    QString issuer;
    QString fingerprint;
    std::optional<QDateTime> validFrom;
    std::optional<QDateTime> validUntil;
    bool operator==(const RDPCertificateInfo &) const = default;
};

struct RDPSessionEvent {
    enum class Kind { failed, stage, reconnecting, connecting, connected, disconnected };

    Kind kind = Kind::connecting;
    RDPError error;                                       // failed
    RDPConnectionStage stage = RDPConnectionStage::connecting; // stage
    int attempt = 0;                                      // reconnecting
    int max = 0;                                          // reconnecting

    static RDPSessionEvent failedWith(RDPError error) { return {Kind::failed, std::move(error), {}, 0, 0}; }
    static RDPSessionEvent stageOf(RDPConnectionStage stage) { return {Kind::stage, {}, stage, 0, 0}; }
    static RDPSessionEvent reconnectingAt(int attempt, int max) { return {Kind::reconnecting, {}, {}, attempt, max}; }
    static RDPSessionEvent of(Kind kind) { return {kind, {}, {}, 0, 0}; }
    bool operator==(const RDPSessionEvent &) const = default;
};

// A bridge event as the session hears it; nothing for codes without a meaning.
std::optional<RDPSessionEvent> rdpSessionEventFromBridge(quint32 code, int a, int b,
                                                         const std::optional<QString> &name);

// The security a connection negotiated with the server.
enum class RDPNegotiatedSecurity { standardRDP, tls, nla, nlaExtended };
// Its words in the connection details ("NLA (CredSSP) over TLS", …).
QString displayName(RDPNegotiatedSecurity security);
std::optional<RDPNegotiatedSecurity> rdpNegotiatedSecurityFromProtocol(qint64 protocol);

// Whether input handed to the engine reached it.
enum class RDPInputOutcome { pending, delivered, lost };

} // namespace obre
