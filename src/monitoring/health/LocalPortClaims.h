#pragma once

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace obre {

// A local port that a tunnel or port forward listens on, compared as the kernel compares
// bindings: the port as a number and the bind address by what it covers.
struct LocalPortClaim {
    QUuid id;
    QString label;
    QString sourceTag; // "SSH" or "K8s"
    quint16 port = 0;
    QString bindAddress; // normalised: "0.0.0.0", "127.0.0.1", "localhost", "::1", or as written

    // A tunnel's claim; nothing when its port text is no port number (1–65535, leading
    // zeros allowed). An empty bind address is the loopback address, "*" every address.
    static std::optional<LocalPortClaim> ofTunnel(const QUuid &id, const QString &label, const QString &localPort,
                                                  const QString &bindAddress);
    // kubectl port-forward listens on localhost (127.0.0.1 and ::1).
    static std::optional<LocalPortClaim> ofPortForward(const QUuid &id, const QString &label, qint64 localPort);

    // Same port, and one binds every address or both cover a common address.
    bool collidesWith(const LocalPortClaim &other) const;
};

// Groups of two or more claims that collide, each in claim order; groups by port, then by
// their first claim.
QList<QList<LocalPortClaim>> collidingPortClaims(const QList<LocalPortClaim> &claims);

} // namespace obre
