#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class QSslSocket;
class QTcpSocket;

namespace obre {

struct ProxyShared;

// One downstream connection from the web view and its own upstream TLS connection. Reads the
// request head (token checked, Host and Connection rewritten, the token header dropped), opens
// the upstream, then relays both ways byte for byte with bounded buffers. It ends when both
// connections have closed, on a time-out, or on any failure; lives on the proxy's thread.
class ProxySession : public QObject {
    Q_OBJECT
public:
    ProxySession(qintptr descriptor, std::shared_ptr<ProxyShared> shared, QObject *parent = nullptr);
    ~ProxySession() override;

    // Drops both connections at once (the proxy stopping).
    void close();

private:
    enum class Phase { Head, Connecting, Relaying, Closed };

    void readHead();
    void forwardRequest(const QByteArray &head, const QByteArray &rest);
    void refuse(QByteArrayView status, const QString &why);
    void openUpstream(const QByteArray &request);
    void pump(QTcpSocket *from, QTcpSocket *to);
    void peekResponseHead(const QByteArray &chunk);
    void sourceEnded(QTcpSocket *from, QTcpSocket *to);
    void finishIfDone();
    void log(const QString &text) const;

    std::shared_ptr<ProxyShared> m_shared;
    QString m_id;
    QTcpSocket *m_down = nullptr;
    QSslSocket *m_up = nullptr;
    Phase m_phase = Phase::Head;
    QByteArray m_buffer;
    QByteArray m_responsePeek;
    bool m_responseHeadLogged = false;
    QString m_diagMethod = QStringLiteral("?");
    QString m_diagPath = QStringLiteral("?");
    QTimer m_timer;
    bool m_finished = false;
};

} // namespace obre
