#pragma once

#include "TestHttpServer.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

namespace obre::test {

// A Kubernetes API server on 127.0.0.1 over HTTP/1.1 (plain or TLS with the test CA),
// speaking the real wire format for the client and for kubectl: "/version", discovery ("/api",
// "/apis", per group version), lists with limit/continue paging, resourceVersion, label
// selectors and the "spec.nodeName" field selector, watches
// as chunked streams of JSON events, writes (POST, PUT, PATCH in the three patch types,
// DELETE, eviction, workload scale) that change the objects and reach open watches, and pod logs with follow.
//
// Credentials: bearer tokens, basic users and, on a TLS listener that asks for one, any client
// certificate the test CA signed. Without credentials only "/version" answers (anonymous);
// wrong credentials get 401 everywhere.
//
// A resource is named as kubectl names it: "pods" for the core group, "deployments.apps"
// otherwise. Fixture clusters are JSON files in tests/fixtures/kubernetes:
//     {"version": {...}, "objects": [...], "logs": {"namespace/pod/container": ["line", ...]}}
class KubernetesTestServer : public QObject {
    Q_OBJECT
public:
    struct Write {
        QByteArray method;
        QString path;
        QByteArray contentType;
        QJsonObject body; // JSON or YAML as sent
        QByteArray accept;
        QByteArray rawBody;
    };

    explicit KubernetesTestServer(QObject *parent = nullptr);
    ~KubernetesTestServer() override;

    static QString fixturePath(const QString &name);
    // Loads tests/fixtures/kubernetes/<name>.json; false (with a warning) when it cannot.
    bool loadFixture(const QString &name);

    // The version "/version" reports ("v1.<minor>.0"); kubectl wrappers that pick the client by
    // the server's version go by it.
    void setMinorVersion(int minor);

    bool listen(quint16 port = 0) { return m_http.listen(port); }
    bool listenTls(const QSslConfiguration &configuration, quint16 port = 0)
    {
        return m_http.listenTls(configuration, port);
    }
    QUrl baseUrl() const { return m_http.baseUrl(); }
    TestHttpServer &http() { return m_http; }

    // Credentials the server accepts.
    QSet<QString> bearerTokens;
    QHash<QString, QString> basicUsers; // user → password
    bool allowAnonymous = false;

    // Knobs, by resource name ("pods", "deployments.apps").
    QHash<QString, int> failResource;   // answer every request of it with this status (401, 403)
    QHash<QString, int> slowResourceMs; // answer its lists after this delay
    QHash<QString, int> slowObjectMs;   // answer a read of one of its objects after this delay
    // A delay no test outlives: the list only ends by the client's time-out or going away.
    static constexpr int neverAnswerMs = 3'600'000;
    QSet<QString> malformedResource;    // its lists carry one item whose metadata is not an object
    QSet<QString> unservedResource;     // not offered: left out of discovery, its paths answer 404
    QSet<QString> unversionedResource;  // its lists carry no resourceVersion, as some aggregated APIs
    // Answers of at least this many bytes are gzip-compressed for a client that accepts gzip, as
    // a real API server does (128 KiB there); negative: never.
    qsizetype gzipThreshold = 128 * 1024;
    // Lists to compress are compressed on worker threads, several at once, and answered as each
    // is done, as a real API server answers requests side by side: a bench of a client that asks
    // for several large lists at once (two clusters relisting) measures the client, not this
    // server's one thread. The list itself is still made at once, as the objects stand.
    bool compressAside = false;
    int watchEndAfterMs = 0;     // > 0: the server ends every watch after this time
    bool blockEvictions = false; // evictions answer 429 (a disruption budget)
    // An admission webhook over every created or replaced object: the text it answers refuses
    // the write (400), quoted in the Status message as a webhook's denial may quote the object.
    std::function<std::optional<QString>(const QJsonObject &object)> admission;
    int versionStatus = 0;       // > 0: "/version" answers this status (a sick server)

    // A NodeMetrics or PodMetrics item of the resource-metrics API (metrics.k8s.io/v1beta1,
    // "nodes.metrics.k8s.io" and "pods.metrics.k8s.io" here). A cluster without metrics-server:
    // put both names in `unservedResource`.
    static QJsonObject nodeMetrics(const QString &node, const QString &cpu, const QString &memory);
    static QJsonObject podMetrics(const QString &namespaceName, const QString &pod,
                                  const QList<std::pair<QString, std::pair<QString, QString>>> &containers);

    // The kubelet's statistics summary of a node, through the API server's node proxy
    // ("/api/v1/nodes/<node>/proxy/stats/summary"). A node the cluster lacks answers 404; a
    // listed node without a summary answers 503, as an unreachable kubelet does.
    QHash<QString, QJsonObject> nodeStatsSummaries;
    // Every node's summary answers 404, as from a cluster whose node proxy does not serve them.
    bool nodeStatsNotFound = false;

    // Services reached through the API server's service proxy
    // ("/api/v1/namespaces/<ns>/services/<svc>:<port>/proxy/<rest>"), by "<ns>/<svc>:<port>".
    // The handler answers `rest` (the path after "/proxy/", without the query). A service not
    // listed answers 404 with a Status, as the API server does for a missing service.
    using ServiceHandler = std::function<void(const HttpRequest &, const QString &rest, HttpResponder *)>;
    QHash<QString, ServiceHandler> services;
    QList<HttpRequest> proxiedRequests(const QString &prefix = {}) const;

    // Serves one more kind (a custom resource) beside the built-in ones.
    void addKind(const QString &group, const QString &version, const QString &kind, const QString &plural,
                 bool namespaced);

    // A custom resource definition (apiextensions.k8s.io/v1) and its kind, served under its
    // first served version. `scope` is "Namespaced" or "Cluster"; versions are name and served.
    void addCustomResourceDefinition(const QString &group, const QString &kind, const QString &plural,
                                     const QString &scope,
                                     const QList<std::pair<QString, bool>> &versions = {{QStringLiteral("v1"), true}});
    // An instance of a custom kind added before; no namespace for a cluster-wide one.
    void addCustomResource(const QString &apiVersion, const QString &kind, const QString &name,
                           const QString &namespaceName = {}, const QJsonObject &spec = {});

    // The objects.
    qint64 resourceVersion() const { return m_resourceVersion; }
    // Adds or replaces an object (by apiVersion, kind, namespace and name); watches see it.
    void upsert(QJsonObject object);
    bool remove(const QString &resource, const QString &namespaceName, const QString &name);
    QList<QJsonObject> objects(const QString &resource) const;
    std::optional<QJsonObject> object(const QString &resource, const QString &namespaceName, const QString &name) const;
    // Forgets the history: watches and continue tokens from before now get 410 Gone.
    void compact();

    // A large cluster: `count` pods of about 4 KB each (as real pods with two containers read),
    // spread over `namespaces` namespaces ("team-0" …), with their namespaces and `nodes` nodes.
    // About one pod in eight is crash-looping (a third of those killed for memory), one in 17
    // pending, the rest running. Added without events.
    void addPodDataSet(int count, int namespaces, int nodes = 50);
    // Encodes every object as lists write it now, so that the first list is served as fast as the
    // next (a running API server has its objects at hand; benches compare clients, not a cold cache).
    void encodeAhead();
    // Pod churn: about `perSecond` watch events a second (a container of a pod restarted, and
    // every fifth a pod replaced by a new one); 0 stops it.
    void setChurn(int perSecond);
    // `events` churn events at once, as the timer makes them.
    void churn(int events);
    qint64 churnEvents() const { return m_churnEvents; }

    // Watches.
    int openWatches(const QString &resource = {}) const;
    void sendBookmarks();
    // `line` and a line feed, as it is, to every open watch.
    void writeToWatches(const QByteArray &line);
    void endWatches();  // the server ends them cleanly
    void dropWatches(); // the connections break mid-stream
    // Each open watch gets half of one more event line (a change of an object only this stream
    // carries, never applied) and then its connection closes in the middle of that chunk.
    void cutWatchesMidChunk();

    // Pod logs.
    void appendLog(const QString &namespaceName, const QString &pod, const QString &container, const QString &line);
    int openLogFollows() const;
    // Raw bytes to every open follow, so that a line can arrive in pieces.
    void writeToLogFollows(const QByteArray &bytes);
    void dropLogFollows(); // their connections break mid-stream

    // Pod exec over WebSocket, as kubectl 1.30+ asks for it ("v5.channel.k8s.io", else
    // "v4.channel.k8s.io"): stdout on channel 1, stderr on 2, and the end as a Status on 3. A
    // stand-in container runs the command: "echo" writes its arguments, "cat" sends the standard
    // input back until it closes, "sh"/"/bin/sh" reads the input and ends with 0 when it closes
    // ("-c 'exit N'": at once with N); any other command is not found in the container.
    // Output goes out in frames of at most `execFrameBytes` (0: each write whole), so a
    // multi-byte character can be split between two frames.
    int execFrameBytes = 0;
    QSet<QString> missingPrograms; // commands the stand-in container lacks, as for any other command
    QSet<QString> unrunnablePrograms; // commands present but not executable (the runtime's "permission denied")
    QList<QStringList> execCommands; // each command started, in order
    // Sent on the stderr channel before the command runs, with or without a terminal (a
    // server or proxy that warns there); empty: nothing.
    QByteArray execStderrFirst;
    // When set, an exec sends these messages (as text messages where `text` is set) in place
    // of running its command, and then leaves the socket open until the client closes it.
    struct ExecMessage {
        QByteArray bytes;
        bool text = false;
        bool close = false; // a close frame, the bytes its code and reason
    };
    QList<ExecMessage> execScript;

    QList<Write> writes;

private:
    struct Kind {
        QString group;
        QString version;
        QString kind;
        QString plural;
        bool namespaced = true;
        QString groupVersion() const { return group.isEmpty() ? version : group + '/' + version; }
        QString resource() const { return group.isEmpty() ? plural : plural + '.' + group; }
    };
    struct Event {
        qint64 resourceVersion;
        QString resource;
        QString type;
        QJsonObject object;
    };
    struct Watch {
        QString resource;
        QString namespaceName;
        QString labelSelector;
        bool bookmarks = false;
        QPointer<HttpResponder> responder;
    };
    struct LogLine {
        QString timestamp;
        QString text;
    };
    struct LogFollow {
        QString key;
        bool timestamps = false;
        QPointer<HttpResponder> responder;
    };
    struct ResourcePath {
        const Kind *kind = nullptr;
        QString namespaceName;
        QString name;
        QString subresource;
    };

    void install();
    const Kind *findKind(const QString &groupVersion, const QString &plural) const;
    const Kind *findKindOf(const QJsonObject &object) const;
    // The credentials' verdict: nothing when the request may go on, else the answer.
    std::optional<HttpResponse> authenticate(const HttpRequest &request, bool anonymousAllowed) const;
    void serveResource(const QString &groupVersion, const HttpRequest &request, HttpResponder *responder);
    std::optional<ResourcePath> parsePath(const QString &groupVersion, const QString &rest) const;

    HttpResponse list(const ResourcePath &path, const HttpRequest &request) const;
    // The answer gzip-compressed when the request accepts gzip and it is large enough.
    // Whether the answer is to be compressed for that request.
    bool accepts(const HttpRequest &request, const HttpResponse &response) const;
    HttpResponse compressed(const HttpRequest &request, HttpResponse response) const;
    void churnOnce();
    void churnPod(QJsonObject pod);
    void watch(const ResourcePath &path, const HttpRequest &request, HttpResponder *responder);
    HttpResponse get(const ResourcePath &path) const;
    HttpResponse getYaml(const ResourcePath &path) const;
    static QJsonObject bodyObject(const HttpRequest &request);
    HttpResponse create(const ResourcePath &path, const HttpRequest &request);
    HttpResponse replace(const ResourcePath &path, const HttpRequest &request);
    HttpResponse patch(const ResourcePath &path, const HttpRequest &request);
    HttpResponse destroy(const ResourcePath &path);
    HttpResponse evict(const ResourcePath &path, const HttpRequest &request);
    void podLog(const ResourcePath &path, const HttpRequest &request, HttpResponder *responder);
    void podExec(const ResourcePath &path, const HttpRequest &request, HttpResponder *responder);
    // The node and service proxies; false when the path is neither.
    bool serveProxy(const HttpRequest &request, HttpResponder *responder);

    QJsonObject apiResourceList(const QString &groupVersion) const;
    QJsonObject apiGroup(const QString &group) const;
    void record(const HttpRequest &request);
    void emitEvent(const QString &resource, const QString &type, const QJsonObject &object);
    static QString objectKey(const QJsonObject &object);
    QList<QJsonObject> sortedObjects(const QString &resource, const QString &namespaceName) const;
    QString logKey(const ResourcePath &path, const QString &container) const;

    TestHttpServer m_http;
    QList<Kind> m_kinds;
    QJsonObject m_version;
    QHash<QString, QMap<QString, QJsonObject>> m_objects; // resource → "namespace/name" → object, in key order
    // Each object's JSON as lists write it, kept until the object changes (as the API server's
    // watch cache keeps its objects encoded).
    mutable QHash<QString, QHash<QString, QByteArray>> m_encoded;
    int m_dataSetNodes = 50;
    QList<Event> m_history;
    qint64 m_resourceVersion = 1000;
    qint64 m_oldestResourceVersion = 0;
    QList<Watch> m_watches;
    QHash<QString, QList<LogLine>> m_logs;
    QList<LogFollow> m_follows;
    QTimer *m_churn = nullptr;
    qint64 m_churnEvents = 0;
    int m_nextPod = 0;
};

// YAML forms of a JSON object (yaml-cpp), as the API server reads and writes them.
QByteArray yamlFromJson(const QJsonObject &object);
QJsonObject jsonFromYaml(const QByteArray &yaml);

// The gzip form of a body; level 1 is the API server's own.
QByteArray gzipCompressed(const QByteArray &data, int level = 1);

// The Status object an API server answers a failed request with.
QJsonObject kubernetesStatus(int code, const QString &reason, const QString &message);

} // namespace obre::test
