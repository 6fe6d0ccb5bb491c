#pragma once

#include "web/OBRETLSProxy.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QSslCertificate>
#include <QString>

#include <atomic>

namespace obre {

// What a proxy and its sessions share across the two threads.
struct ProxyShared {
    QString upstreamHost;
    int upstreamPort = 0;
    QHostAddress address;
    QByteArray token;
    ProxyLimits limits;
    std::atomic<int> sessions{0};
    std::atomic<quint64> nextSessionId{1};

    mutable QMutex mutex;
    QSet<QString> pinned;            // guarded by mutex
    QList<QSslCertificate> extraCas; // guarded by mutex
    // The upstream's latest TLS session ticket, from a handshake whose certificate verified on
    // its own (not through a pin): later connections resume with it and skip a full handshake.
    QByteArray sessionTicket; // guarded by mutex

    bool isPinned(const QString &fingerprint) const
    {
        const QMutexLocker lock(&mutex);
        return pinned.contains(fingerprint);
    }
    QList<QSslCertificate> caCertificates() const
    {
        const QMutexLocker lock(&mutex);
        return extraCas;
    }
    QByteArray ticket() const
    {
        const QMutexLocker lock(&mutex);
        return sessionTicket;
    }
    void keepTicket(const QByteArray &ticket)
    {
        const QMutexLocker lock(&mutex);
        sessionTicket = ticket;
    }
};

} // namespace obre
