#pragma once

#include "kubernetes/client/K8sClientCertificate.h"

#include "core/BackgroundPool.h"
#include "kubernetes/client/ExecCredentialPlugin.h"
#include "kubernetes/client/K8sLineStream.h"
#include "kubernetes/client/K8sSecretSource.h"
#include "kubernetes/client/K8sStreamNetworks.h"
#include "kubernetes/client/K8sTlsTrust.h"
#include "kubernetes/client/KubernetesConnectionParams.h"
#include "kubernetes/client/KubernetesError.h"
#include "kubernetes/models/HelmRelease.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QObject>
#include <QPromise>
#include <QSslConfiguration>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QNetworkAccessManager;
class QNetworkReply;

namespace obre {

class AuditLogStore;

// Query items of a request, in order; names and values are percent-encoded as query parts.
using K8sQuery = QList<std::pair<QString, QString>>;
// Turns a JSON answer into a value, or says why it cannot. Runs on a worker thread: it must
// touch nothing but its argument.
template<class T>
using K8sDecoder = std::function<std::expected<T, QString>(const QJsonDocument &)>;

// An opened stream (in a struct: coroutine tasks cannot return an expected of a pointer).
struct K8sOpenStream {
    std::unique_ptr<K8sLineStream> lines;
};

// The bearer token a request sends, and whether it came from the cache of a plug-in or a
// secret store (only such a token is worth renewing after a 401).
struct K8sToken {
    std::optional<QString> token;
    bool renewable = false;
};

// What a write changes, for its request and its audit record.
struct K8sWrite {
    QString path; // the object's API path (a subresource such as "/scale" included)
    QString kind;
    QString namespaceName; // empty for cluster-wide objects
    QString name;
};

struct KubernetesClientServices {
    AuditLogStore *audit = nullptr;
    QString clusterName;
    K8sSecretSource *secrets = nullptr;
    // Asked once per client before an exec plug-in first runs; no answer or false: it never runs.
    std::function<QCoro::Task<bool>(QString command, QStringList args)> confirmExecPlugin;
    std::function<std::optional<QString>()> loginShellPath;
    // Told when an exec plug-in could not give a token.
    std::function<void(const ExecPluginFailure &failure)> execPluginFailed;
    std::chrono::milliseconds execTimeout{60'000};
    std::function<QDateTime()> clock;
    // The longest a request and its answer may take as a whole, however steadily bytes arrive.
    std::chrono::milliseconds resourceTimeout{300'000};
    // Where a client certificate's identity is made: the openssl tool and the temporary folder.
    ClientIdentityTools identityTools;
};

// The REST client of one API server: TLS trust from the kubeconfig's CA beside the system
// roots, client certificates in memory, bearer, basic, secret-store and exec plug-in tokens,
// typed reads, writes and streamed lines. One per connection of a cluster; main thread only.
// Credentials never travel over plain http except to a loopback address.
class KubernetesAPIClient : public QObject {
    Q_OBJECT
public:
    static constexpr int streamTimeoutMs = 310'000;
    static constexpr qint64 refreshMarginSeconds = 300;
    static constexpr qint64 defaultTokenLifetimeSeconds = 3600;

    explicit KubernetesAPIClient(KubernetesConnectionParams params, KubernetesClientServices services = {},
                                 QObject *parent = nullptr);
    // With the client certificate's identity made beforehand off the main thread.
    KubernetesAPIClient(KubernetesConnectionParams params, KubernetesClientServices services,
                        PreparedClientIdentity identity, QObject *parent = nullptr);
    ~KubernetesAPIClient() override;

    const KubernetesConnectionParams &params() const { return m_params; }
    // False when the client cannot talk to its server at all (an unusable client certificate,
    // credentials over plain http to another host); every request then fails.
    bool hasSession() const { return !m_refusal.has_value(); }
    QSslConfiguration sslConfiguration() const { return m_ssl; } // https servers only
    std::optional<K8sTLSFailureDetail> lastTlsFailure() const { return m_lastTlsFailure; }
    // The QNetworkReply::NetworkError of the last request that failed in transport (0: none).
    int lastNetworkError() const { return m_lastNetworkError; }

    // The address of a path on the server; without query items of its own a request keeps the
    // server address's query.
    QUrl url(const QString &path, const K8sQuery &query = {}) const;
    // The address of a streamed read or a WebSocket: the path and the given query alone, so that an empty
    // list gives an address without "?".
    QUrl streamURL(const QString &path, const K8sQuery &query) const;
    std::optional<QUrl> webSocketURL(const QString &path, const K8sQuery &query = {}) const;
    // The opening request of a WebSocket (exec) at `url` from webSocketURL(): the client's TLS
    // settings, and its credentials in the Authorization header, as every request sends them;
    // the address never carries them.
    QNetworkRequest webSocketRequest(const QUrl &url, const K8sToken &token) const;
    // What every request says it comes from: "OBRE/<version> (<os>/<arch>)".
    static QByteArray userAgent();
    QString authKindDescription() const;

    // The token cache.
    std::optional<QString> bearerToken() const { return m_bearerToken; }
    std::optional<QDateTime> tokenExpiry() const { return m_tokenExpiry; }
    QCoro::Task<K8sResult<K8sToken>> freshToken();

    // The server's gitVersion, "unknown" when it names none.
    QCoro::Task<K8sResult<QString>> serverVersion();
    // A GET whose answer must be 2xx; the body is returned undecoded.
    QCoro::Task<K8sResult<K8sBody>> getJson(QString path, K8sQuery query = {});
    // A GET through the API server's service proxy to a service inside the cluster: a 10-second
    // limit, the request, its status and the start of a query's answer in the debug log. The
    // answer must be 2xx; the body is returned undecoded.
    static constexpr int proxyTimeoutMs = 10'000;
    QCoro::Task<K8sResult<K8sBody>> proxyGet(QString path, K8sQuery query = {});
    // The first `characters` of a body read whole as UTF-8, or "<non-utf8>" when it is not
    // UTF-8: how the service-proxy lines show an answer.
    static QString bodyExcerpt(const QByteArray &body, qsizetype characters);
    // A body of `path` that did not decode as `typeName` ("KubeList<Pod>"): the debug log's
    // entry and the trace lines (a secret list's body is never shown), and the error to give.
    // `bodySize` is the whole body's size where `body` holds only its first bytes.
    static constexpr qsizetype decodePreviewBytes = 3000;
    KubernetesError reportDecodeFailure(const QString &path, const QString &typeName, const QString &error,
                                        const QByteArray &body, std::optional<qsizetype> bodySize = {}) const;
    // A GET decoded off the UI thread; `typeName` names the type in a decode-failure report.
    template<class T>
    QCoro::Task<K8sResult<T>> request(QString path, K8sDecoder<T> decode, QString typeName, K8sQuery query = {});
    // A write or any other request with a body; the answer must be 2xx.
    QCoro::Task<K8sResult<K8sBody>> send(QByteArray method, QString path, QByteArray body,
                                         QByteArray contentType = "application/json",
                                         QByteArray accept = "application/json", K8sQuery query = {});
    // A streamed GET on its own connection, returned once the response head is in; the
    // status is the caller's to check. The transfer fails after idleTimeoutMs without a byte
    // (0: never).
    QCoro::Task<K8sResult<K8sOpenStream>> streamLines(QString path, K8sQuery query = {},
                                                      int idleTimeoutMs = streamTimeoutMs);
    // A pod's log, followed for as long as the caller reads it: a quiet container may stay
    // silent for any time, so there is no limit.
    QCoro::Task<K8sResult<K8sOpenStream>> followPodLog(QString namespaceName, QString pod,
                                                       std::optional<QString> container, int tailLines);

    // Writes. Each is one request, checked like a read, and recorded in the audit log with
    // the cluster, kind, namespace, name and outcome.
    QCoro::Task<K8sResult<void>> deleteObject(K8sWrite what);
    QCoro::Task<K8sResult<K8sBody>> patchMerge(K8sWrite what, QJsonObject body);
    QCoro::Task<K8sResult<K8sBody>> patchStrategic(K8sWrite what, QJsonObject body);
    QCoro::Task<K8sResult<K8sBody>> post(K8sWrite what, QByteArray body, QByteArray contentType = "application/json");
    QCoro::Task<K8sResult<K8sBody>> putYAML(K8sWrite what, QByteArray body,
                                            QByteArray contentType = "application/yaml");
    // Evicts a pod through the eviction subresource (a disruption budget may refuse it: 429).
    QCoro::Task<K8sResult<K8sBody>> evictPod(QString namespaceName, QString pod);
    // An object as YAML text; "" when the answer is not UTF-8.
    QCoro::Task<K8sResult<QString>> getYAML(QString path);

    // Helm's release records: the secrets of Helm's type only, one release per stored
    // revision, in the order the server lists the secrets.
    QCoro::Task<K8sResult<QList<kube::HelmRelease>>> listHelmReleases(std::optional<QString> namespaceName);

    // The error for a status outside 200–299, logged; nothing for a 2xx answer. What the error
    // and the log quote of the body passes `redact` first.
    std::optional<KubernetesError> checkResponse(int status, const QByteArray &body, const QString &path,
                                                 const K8sRedaction &redact = {}) const;

private:
    struct Answer {
        int status = 0;
        QByteArray body;
    };

    void setUp(std::optional<PreparedClientIdentity> prepared);
    QDateTime now() const;
    bool usesSecretStore() const;
    bool cacheIsFresh() const;
    void storeToken(const QString &token, const QDateTime &expiry);
    void dropCachedToken(const std::optional<QString> &sent);
    QCoro::Task<K8sResult<K8sToken>> fetchToken();
    QCoro::Task<K8sResult<K8sToken>> runPlugin(KubernetesAuth::Exec exec);

    QNetworkRequest makeRequest(const QUrl &url, const QByteArray &accept, const K8sToken &token, int timeoutMs) const;
    void watchReply(QNetworkReply *reply);
    KubernetesError transferError(QNetworkReply *reply);
    QCoro::Task<K8sResult<Answer>> exchange(QByteArray method, QString path, K8sQuery query, QByteArray body,
                                            QByteArray contentType, QByteArray accept, QString requestLine = {},
                                            std::optional<int> timeoutMs = std::nullopt, K8sRedaction redact = {},
                                            QByteArray userAgent = {},
                                            // The token of the first attempt, when the caller already has it.
                                            std::optional<K8sToken> firstToken = std::nullopt,
                                            // Writes and the YAML read leave the answer to the
                                            // response check: no "← HTTP" line of their own.
                                            bool logsAnswer = true);
    QCoro::Task<K8sResult<K8sBody>> write(K8sWrite what, QByteArray method, QString requestLine, QByteArray body,
                                          QByteArray contentType);
    void audit(const K8sWrite &what, const QString &action, const std::optional<KubernetesError> &failure) const;
    void logResponse(int status, const QByteArray &body, const QString &path, const K8sRedaction &redact = {}) const;

    KubernetesConnectionParams m_params;
    KubernetesClientServices m_services;
    QNetworkAccessManager *m_network;
    K8sStreamNetworks *m_streamNetworks; // a child
    QSslConfiguration m_ssl;
    K8sHandshakeContext m_tlsContext;
    std::optional<KubernetesError> m_refusal;
    std::optional<K8sTLSFailureDetail> m_lastTlsFailure;
    int m_lastNetworkError = 0;

    std::optional<QString> m_bearerToken;
    std::optional<QDateTime> m_tokenExpiry;
    bool m_expiryFromPlugin = false; // the plug-in gave the cached token's expiry; otherwise it is our hour
    bool m_execConfirmed = false;
    std::shared_ptr<QPromise<K8sResult<K8sToken>>> m_pendingToken;
};

// Parses and decodes a body on a worker thread. Kept out of the coroutine below: g++ 12
// mishandles a lambda made inside a co_await expression (its captures are freed twice).
template<class T>
QFuture<std::expected<T, QString>> decodeOffThread(QByteArray data, K8sDecoder<T> decode)
{
    return QtConcurrent::run(backgroundPool(),
                             [data = std::move(data), decode = std::move(decode)]() -> std::expected<T, QString> {
                                 QJsonParseError error;
                                 const QJsonDocument document = QJsonDocument::fromJson(data, &error);
                                 if (error.error != QJsonParseError::NoError)
                                     return std::unexpected(error.errorString());
                                 return decode(document);
                             });
}

template<class T>
QCoro::Task<K8sResult<T>> KubernetesAPIClient::request(QString path, K8sDecoder<T> decode, QString typeName,
                                                       K8sQuery query)
{
    const K8sResult<K8sBody> body = co_await getJson(path, query);
    if (!body)
        co_return std::unexpected(body.error());
    QFuture<std::expected<T, QString>> decoding = decodeOffThread<T>(body->data, std::move(decode));
    co_await decoding;
    const std::expected<T, QString> decoded = decoding.result();
    if (!decoded)
        co_return std::unexpected(reportDecodeFailure(path, typeName, decoded.error(), body->data));
    co_return *decoded;
}

} // namespace obre
