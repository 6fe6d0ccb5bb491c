#include "kubernetes/workspace/KubernetesExecSession.h"

#include "kubernetes/client/K8sDebugLog.h"
#include "kubernetes/client/KubernetesAPIClient.h"
#include "kubernetes/workspace/KubernetesActionService.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QWebSocket>
#include <QWebSocketHandshakeOptions>

namespace obre {

using namespace Qt::StringLiterals;

std::optional<ExecChannel> execChannel(quint8 byte)
{
    if (byte > quint8(ExecChannel::resize))
        return std::nullopt;
    return ExecChannel(byte);
}

KubernetesExecSession::KubernetesExecSession(KubernetesAPIClient *client, QString podName, QString namespaceName,
                                             QString containerName, QStringList command, Services services,
                                             QObject *parent)
    : QObject(parent)
    , m_client(client)
    , m_clusterId(client ? client->params().recordId : QUuid())
    , m_pod(std::move(podName))
    , m_namespace(std::move(namespaceName))
    , m_container(std::move(containerName))
    , m_command(std::move(command))
    , m_actions(services.actions)
    , m_debugLog(services.debugLog)
    , m_sharedDebugLog(!services.debugLog)
{
    m_idle.setSingleShot(true);
    m_idle.setInterval(services.requestTimeout);
    QObject::connect(&m_idle, &QTimer::timeout, this, [this] {
        close(KubernetesError::transport(u"The request timed out after %1 s without an answer"_s.arg(
            std::chrono::duration_cast<std::chrono::seconds>(m_idle.intervalAsDuration()).count())));
    });
}

KubernetesExecSession::~KubernetesExecSession()
{
    if (m_socket) {
        QObject::disconnect(m_socket, nullptr, this, nullptr);
        m_socket->abort();
    }
}

QCoro::Task<K8sResult<void>> KubernetesExecSession::connect()
{
    QPointer<KubernetesExecSession> self = this;
    // A start that never reached the command leaves no audit event: the exec panel records
    // the one failed start when no shell of its list runs.
    const auto refuse = [] { return K8sResult<void>(std::unexpect, KubernetesError::noConnection()); };
    if (!m_client || !m_client->hasSession())
        co_return refuse();
    K8sQuery query{{u"container"_s, m_container},
                   {u"stdin"_s, u"true"_s},
                   {u"stdout"_s, u"true"_s},
                   {u"stderr"_s, u"true"_s},
                   {u"tty"_s, u"true"_s}};
    for (const QString &argument : std::as_const(m_command))
        query.append({u"command"_s, argument});
    const std::optional<QUrl> address =
        m_client->webSocketURL(u"/api/v1/namespaces/%1/pods/%2/exec"_s.arg(m_namespace, m_pod), query);
    if (!address)
        co_return refuse();

    QCoro::Task<K8sResult<K8sToken>> fetching = m_client->freshToken();
    const K8sResult<K8sToken> fetched = co_await fetching;
    if (!self)
        co_return K8sResult<void>();
    if (!m_client)
        co_return refuse();
    if (m_closed) // closed by its owner while the token came
        co_return K8sResult<void>();
    const QNetworkRequest request = m_client->webSocketRequest(*address, fetched ? *fetched : K8sToken{});

    m_socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    if (address->scheme() == u"wss"_s)
        m_socket->setSslConfiguration(m_client->sslConfiguration());
    QObject::connect(m_socket, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray &message) {
        m_idle.start();
        handle(message);
    });
    QObject::connect(m_socket, &QWebSocket::textMessageReceived, this, [this](const QString &text) {
        m_idle.start();
        handle(text.toUtf8());
    });
    QObject::connect(m_socket, &QWebSocket::connected, this, [this] {
        m_idle.start();
        m_connected = true;
        for (const QByteArray &frame : std::exchange(m_pending, {}))
            write(frame);
    });
    QObject::connect(m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this](QAbstractSocket::SocketError) {
        close(KubernetesError::transport(m_socket->errorString()));
    });
    QObject::connect(m_socket, &QWebSocket::disconnected, this, &KubernetesExecSession::socketEnded);
    QWebSocketHandshakeOptions options;
    options.setSubprotocols({QString::fromLatin1(protocol)});
    m_socket->open(request, options);
    m_idle.start();
    log(u"Exec[%1/%2:%3] connected"_s.arg(m_namespace, m_pod, m_container), false);
    co_return K8sResult<void>();
}

void KubernetesExecSession::send(const QByteArray &data)
{
    if (m_closed || !m_socket)
        return;
    const QByteArray frame = char(ExecChannel::stdin) + data;
    if (m_connected)
        write(frame);
    else
        m_pending.append(frame);
}

void KubernetesExecSession::write(const QByteArray &frame)
{
    if (m_closed || !m_socket)
        return;
    if (m_socket->sendBinaryMessage(frame) == frame.size())
        return;
    // A frame the socket would not take ends the session, after the caller's own turn.
    const KubernetesError error = KubernetesError::transport(m_socket->errorString());
    QMetaObject::invokeMethod(
        this,
        [this, error] {
            log(u"Exec send error: "_s + error.description(), true);
            close(error);
        },
        Qt::QueuedConnection);
}

void KubernetesExecSession::handle(const QByteArray &message)
{
    if (m_closed || message.isEmpty())
        return;
    const std::optional<ExecChannel> channel = execChannel(quint8(message.at(0)));
    if (!channel)
        return;
    const QByteArray payload = message.mid(1);
    const auto deliver = [this, &payload](ExecChannel on) {
        if (const std::shared_ptr<KubernetesExecDelegate> delegate = m_delegate.lock())
            delegate->didReceive(payload, on);
    };
    switch (*channel) {
    case ExecChannel::stdout:
        markEstablished();
        deliver(ExecChannel::stdout);
        return;
    case ExecChannel::stderr:
        deliver(ExecChannel::stderr);
        return;
    case ExecChannel::error: {
        QJsonParseError parsed;
        const QJsonDocument document = QJsonDocument::fromJson(payload, &parsed);
        const QJsonObject status = document.object();
        if (parsed.error != QJsonParseError::NoError || !status.value(u"status"_s).isString()) {
            close();
            return;
        }
        const QJsonValue text = status.value(u"message"_s);
        if (!text.isString() && !text.isNull() && !text.isUndefined()) { // a status that cannot be read
            close();
            return;
        }
        if (status.value(u"status"_s).toString() == u"Failure"_s) {
            close(KubernetesError::execFailed(text.isString() ? text.toString() : u"unknown exec error"_s));
            return;
        }
        close();
        return;
    }
    case ExecChannel::stdin:
    case ExecChannel::resize:
        return;
    }
}

void KubernetesExecSession::markEstablished()
{
    if (m_established)
        return;
    m_established = true;
    audit(u"kubectl_exec_started"_s, false,
          u"Exec shell established in %1/%2 [%3]"_s.arg(m_namespace, m_pod, m_container), std::nullopt, true);
}

void KubernetesExecSession::socketEnded()
{
    if (m_closed)
        return;
    // The command's end comes on the error channel; a socket that ends before it, even with a
    // normal close, cut the command off.
    const QWebSocketProtocol::CloseCode code = m_socket->closeCode();
    close(KubernetesError::transport(m_socket->closeReason().isEmpty()
                                         ? u"the connection closed (code %1)"_s.arg(int(code))
                                         : m_socket->closeReason()));
}

void KubernetesExecSession::close(const std::optional<KubernetesError> &error)
{
    if (m_closed)
        return;
    m_closed = true;
    m_idle.stop();
    m_pending.clear();
    if (QWebSocket *socket = std::exchange(m_socket, nullptr)) {
        QObject::disconnect(socket, nullptr, this, nullptr);
        if (socket->state() == QAbstractSocket::ConnectedState)
            socket->close(QWebSocketProtocol::CloseCodeGoingAway);
        else
            socket->abort();
        socket->deleteLater();
    }
    QString line = u"Exec[%1/%2] closed"_s.arg(m_namespace, m_pod);
    if (error)
        line += u" — "_s + error->description();
    log(line, error.has_value());
    const std::optional<QString> errorText = error ? std::optional(error->description()) : std::nullopt;
    if (m_established)
        audit(u"kubectl_exec_closed"_s, error.has_value(), u"Closed exec shell in %1/%2"_s.arg(m_namespace, m_pod),
              errorText, false);
    if (const std::shared_ptr<KubernetesExecDelegate> delegate = m_delegate.lock())
        delegate->didClose(error);
}

void KubernetesExecSession::log(const QString &line, bool warning) const
{
    K8sDebugLog *debug = m_sharedDebugLog ? &K8sDebugLog::shared() : m_debugLog.data();
    if (debug)
        debug->log(line, warning ? K8sDebugLog::Level::warn : K8sDebugLog::Level::info);
}

void KubernetesExecSession::audit(const QString &action, bool failed, const QString &message,
                                  const std::optional<QString> &error, bool withCommand) const
{
    if (!m_actions)
        return;
    QMap<QString, QString> details{{u"container"_s, m_container}};
    if (withCommand)
        details.insert(u"command"_s, m_command.join(u' '));
    AuditResult result = failed ? AuditResult::failure : AuditResult::success;
    if (!failed && action == u"kubectl_exec_started"_s)
        result = AuditResult::started;
    m_actions->auditExec(action, {m_clusterId, u"Pod"_s, m_namespace, m_pod}, result, message,
                                  error, std::move(details));
}

} // namespace obre
