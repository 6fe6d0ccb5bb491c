#pragma once

#include "web/ProxyRequestStream.h"
#include "web/ProxyResponseStream.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QSslSocket;
class QTcpSocket;

namespace obre {

struct ProxyShared;

// One downstream connection from the web view and its own upstream TLS connection. Every request
// head on the connection is checked for the token and rewritten (Host replaced, the token header
// dropped) before it goes up, so the browser's kept-alive connection and the upstream's serve
// request after request. Every response head has its Set-Cookie lines adapted to the loopback
// origin; bodies are relayed byte for byte with bounded buffers.
// The upstream opens on the first accepted head. It ends when both connections have closed, on a
// time-out, or on any failure; lives on the proxy's thread.
class ProxySession : public QObject {
    Q_OBJECT
public:
    ProxySession(qintptr descriptor, std::shared_ptr<ProxyShared> shared, QObject *parent = nullptr);
    ~ProxySession() override;

    // Drops both connections at once (the proxy stopping).
    void close();

private:
    enum class Phase { Head, Connecting, Relaying, Closed };

    void readDownstream(bool all = false);
    bool take(const QByteArray &chunk);
    std::optional<QByteArray> acceptHead(const QByteArray &head);
    void sendUp(const QByteArray &bytes);
    qint64 queuedUp() const;
    void reject(QByteArrayView status, const QString &why);
    void refuse(QByteArrayView status, const QString &why);
    void openUpstream();
    void pump(QTcpSocket *from, QTcpSocket *to);
    // The upstream's bytes as the web view gets them: each response head adapted.
    QByteArray towardsDownstream(const QByteArray &chunk);
    void logResponseHead(const QByteArray &head);
    void sourceEnded(QTcpSocket *from, QTcpSocket *to);
    void finishIfDone();
    void log(const QString &text) const;
    void fail(const QString &text) const;

    std::shared_ptr<ProxyShared> m_shared;
    QString m_id;
    QTcpSocket *m_down = nullptr;
    QSslSocket *m_up = nullptr;
    Phase m_phase = Phase::Head;
    ProxyRequestStream m_requests;
    QByteArray m_toUp; // accepted request bytes waiting for the upstream's handshake
    ProxyResponseStream m_responses;
    // Method and path of each request whose final response has not come yet (for the log).
    QList<std::pair<QString, QString>> m_diagRequests;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastMove = 0; // on m_clock: the last byte relayed either way
    bool m_finished = false;
    bool m_acceptedByPin = false; // the upstream certificate passed only through an operator's pin
    bool m_waitingTold = false;   // "upstream waiting" is told once per session
    bool m_responseHeadSeen = false; // the first response head has gone on to the web view
    qint64 m_initialUnsent = 0;   // bytes of the first send to the upstream not yet handed on
};

} // namespace obre
