#pragma once

#include "kubernetes/client/KubernetesError.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QUuid>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class QWebSocket;

namespace obre {

class K8sDebugLog;
class KubernetesAPIClient;
class KubernetesActionService;

// The channels of the exec protocol: the first byte of every message.
enum class ExecChannel : quint8 { stdin = 0, stdout = 1, stderr = 2, error = 3, resize = 4 };

// The channel of a first byte; none for a byte no channel has.
std::optional<ExecChannel> execChannel(quint8 byte);

// Receives a session's output and its one close notice, on the UI thread.
class KubernetesExecDelegate {
public:
    virtual ~KubernetesExecDelegate() = default;
    // One output message: its bytes as they came (a character may be split between two).
    virtual void didReceive(const QByteArray &data, ExecChannel channel) = 0;
    // The session ended; no error: an orderly end.
    virtual void didClose(const std::optional<KubernetesError> &error) = 0;
};

struct KubernetesExecServices {
    KubernetesActionService *actions = nullptr; // audit; none recorded without it
    K8sDebugLog *debugLog = nullptr;            // the shared one when null
    // How long the socket may go without receiving anything before the session ends with a
    // time-out, from the opening on.
    std::chrono::milliseconds requestTimeout = std::chrono::seconds(3600);
};

// One command in one container of a pod through the API server's exec endpoint, over a
// WebSocket speaking "v4.channel.k8s.io": input to the command's standard input, standard
// output and error to the delegate, the final status read from the error channel. Opened with
// the cluster's client: its address, TLS settings and credentials (in the handshake's
// Authorization header, never in the address). Closes exactly once; the first stdout message
// and the close of an established session are audited, and so is a start that failed. UI thread.
class KubernetesExecSession : public QObject {
    Q_OBJECT
public:
    static constexpr const char *protocol = "v4.channel.k8s.io";

    using Services = KubernetesExecServices;

    KubernetesExecSession(KubernetesAPIClient *client, QString podName, QString namespaceName, QString containerName,
                          QStringList command, Services services = {}, QObject *parent = nullptr);
    ~KubernetesExecSession() override;

    // Held weakly: the owner keeps the delegate alive.
    void setDelegate(std::weak_ptr<KubernetesExecDelegate> delegate) { m_delegate = std::move(delegate); }

    // Opens the socket and returns without waiting for the handshake; noConnection when the
    // client is gone, no socket address can be formed or the client cannot reach its server.
    // Called once.
    QCoro::Task<K8sResult<void>> connect();
    // Writes the bytes to the command's standard input (kept until the socket is open).
    void send(const QByteArray &data);
    // Ends the session; only the first call has an effect.
    void close(const std::optional<KubernetesError> &error = std::nullopt);

    bool isClosed() const { return m_closed; }
    bool didEstablish() const { return m_established; }
    const QString &podName() const { return m_pod; }
    const QString &namespaceName() const { return m_namespace; }
    const QString &containerName() const { return m_container; }
    const QStringList &command() const { return m_command; }

private:
    void handle(const QByteArray &message);
    void markEstablished();
    void socketEnded();
    void write(const QByteArray &frame);
    void log(const QString &line, bool warning) const;
    void audit(const QString &action, bool failed, const QString &message, const std::optional<QString> &error,
               bool withCommand) const;

    QPointer<KubernetesAPIClient> m_client;
    QUuid m_clusterId; // kept for the audit of a session that outlives its client
    QString m_pod;
    QString m_namespace;
    QString m_container;
    QStringList m_command;
    // Either may go before a session that is still closing.
    QPointer<KubernetesActionService> m_actions;
    QPointer<K8sDebugLog> m_debugLog;
    bool m_sharedDebugLog = false; // none given: the shared one
    std::weak_ptr<KubernetesExecDelegate> m_delegate;
    QWebSocket *m_socket = nullptr;
    QTimer m_idle; // the request's time-out, restarted by everything received
    QList<QByteArray> m_pending; // input written before the handshake finished
    bool m_connected = false;
    bool m_closed = false;
    bool m_established = false;
};

} // namespace obre
