#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <functional>
#include <memory>
#include <vector>

class QTcpServer;

namespace obre::test {

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;
class TestHttpConnection;

struct HttpRequest {
    QByteArray method;
    QByteArray target; // as sent: "/api/v1/pods?watch=1"
    QString path;      // decoded path: "/api/v1/pods"
    QUrlQuery query;
    QHash<QString, QString> pathParameters; // from "{name}" segments of the route
    HttpHeaders headers;
    QByteArray body;
    QHostAddress peerAddress;
    QSslCertificate peerCertificate; // the client certificate on mutual TLS

    // First value of a header, by case-insensitive name; empty when absent.
    QByteArray header(const QByteArray &name) const;
    QJsonDocument json() const { return QJsonDocument::fromJson(body); }
};

struct HttpResponse {
    int status = 200;
    HttpHeaders headers;
    QByteArray body;

    static HttpResponse json(const QJsonDocument &document, int status = 200);
    static HttpResponse json(const QJsonObject &object, int status = 200)
    {
        return json(QJsonDocument(object), status);
    }
    static HttpResponse json(const QJsonArray &array, int status = 200) { return json(QJsonDocument(array), status); }
    static HttpResponse text(const QByteArray &body, int status = 200,
                             const QByteArray &contentType = "text/plain; charset=utf-8");
    HttpResponse &withHeader(const QByteArray &name, const QByteArray &value);
};

// The answer to one request. A handler may answer at once, later, or as a chunked stream it
// keeps writing to (watch streams); hold it in a QPointer, since it goes away with the
// connection once the client disconnects or the answer is complete.
class HttpResponder : public QObject {
    Q_OBJECT
public:
    void respond(const HttpResponse &response);
    // Chunked transfer encoding: the status and headers now, the body piece by piece.
    bool beginStream(int status = 200, const HttpHeaders &headers = {{"Content-Type", "application/json"}});
    bool writeChunk(const QByteArray &data);
    void endStream();
    // Drops the connection without ending the answer (a server or network failing mid-stream).
    void abortConnection();
    // Sends the chunk header of `data` and only its first `sent` bytes, then closes the
    // connection: a stream cut in the middle of a chunk, as a proxy or a lost link leaves it.
    void cutMidChunk(const QByteArray &data, qsizetype sent);
    bool isConnected() const;
    bool isStreaming() const { return m_state == Streaming; }
    bool isFinished() const { return m_state == Finished; }

    // Switches the connection to another protocol (WebSocket): "101 Switching Protocols" with
    // these headers; from then on the client's bytes arrive through `received` (those already
    // read, on the next turn of the event loop), `writeRaw` sends, and `closeConnection` ends it.
    bool switchProtocols(const HttpHeaders &headers);
    bool writeRaw(const QByteArray &data);
    void closeConnection();

signals:
    // The client went away before the answer was complete.
    void disconnected();
    void received(const QByteArray &bytes);

private:
    friend class TestHttpConnection;
    enum State { Waiting, Streaming, Switched, Finished };
    HttpResponder(TestHttpConnection *connection, bool keepAlive);
    void writeHead(int status, HttpHeaders headers, qint64 contentLength);

    TestHttpConnection *m_connection;
    bool m_keepAlive;
    State m_state = Waiting;
};

// A small HTTP/1.1 server on 127.0.0.1 for protocols that have no real server here; grown into
// the API test servers by adding routes. Plain or TLS (QSslServer), keep-alive, pipelined
// requests answered in order, request bodies by length or chunked, answers whole or streamed.
// It runs on the thread that made it: tests wait with the event loop (QSignalSpy::wait,
// QTRY_*), never a blocking call, while it serves.
//
// Routes: "/api/v1/namespaces/{namespace}/pods" matches one segment per "{name}", and a final
// "{name*}" takes the rest of the path. The most specific match wins; among equals the one
// added last. Method "*" matches any method.
class TestHttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<HttpResponse(const HttpRequest &)>;
    using AsyncHandler = std::function<void(const HttpRequest &, HttpResponder *)>;

    explicit TestHttpServer(QObject *parent = nullptr);
    ~TestHttpServer() override;

    void route(const QByteArray &method, const QString &pattern, Handler handler);
    void routeAsync(const QByteArray &method, const QString &pattern, AsyncHandler handler);
    // For requests no route matches; the default answers 404 (405 when only the method differs).
    void setFallback(AsyncHandler handler);

    bool listen(quint16 port = 0);
    bool listenTls(const QSslConfiguration &configuration, quint16 port = 0);
    // Stops listening and drops every connection (a server going away mid-stream).
    void close();
    bool isListening() const;
    quint16 port() const;
    bool isTls() const { return m_tls; }
    QUrl baseUrl() const;                        // "http(s)://127.0.0.1:<port>"
    QUrl url(const QString &pathAndQuery) const; // baseUrl() + "/path?query"

    QList<HttpRequest> requests() const { return m_requests; } // every request, in order
    void clearRequests() { m_requests.clear(); }
    int connectionsAccepted() const { return m_connectionsAccepted; }
    int openConnections() const;
    QStringList tlsErrors() const { return m_tlsErrors; }

signals:
    void requestReceived(const obre::test::HttpRequest &request);
    void tlsErrorOccurred(const QString &error);

private:
    friend class TestHttpConnection;
    struct Route {
        QByteArray method;
        QStringList segments;
        AsyncHandler handler;
    };
    bool startListening(QTcpServer *server, quint16 port);
    void acceptPending();
    void dispatch(HttpRequest request, HttpResponder *responder);

    QTcpServer *m_server = nullptr;
    bool m_tls = false;
    std::vector<Route> m_routes;
    AsyncHandler m_fallback;
    QList<QPointer<TestHttpConnection>> m_connections;
    QList<HttpRequest> m_requests;
    int m_connectionsAccepted = 0;
    QStringList m_tlsErrors;
};

} // namespace obre::test
