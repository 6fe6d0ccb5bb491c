/*
 * Turns bytes from accepted sockets into requests, matches them against a route table and writes
 * back what the handlers produce. Each socket gets a connection object whose parser fills a queue,
 * and the connection hands one request at a time to the server's dispatch together with a
 * responder. A responder that finishes calls back into its connection, which then starts the next
 * queued request or closes the socket. Pipelined answers therefore keep their order even when a
 * handler answers late. All of it relies on one thread's event loop, so the shared state has no
 * locks.
 */
#include "TestHttpServer.h"

#include <QHostAddress>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include <optional>
#include <utility>

namespace obre::test {

namespace {

// One MiB (1048576 bytes), checked while the blank line that ends the head has not arrived yet.
constexpr qsizetype kMaxHeadSize = 1 << 20;

QByteArray httpReasonPhrase(int status)
{
    static const QHash<int, QByteArray> phrases{{100, "Continue"},
                                                {101, "Switching Protocols"},
                                                {200, "OK"},
                                                {201, "Created"},
                                                {202, "Accepted"},
                                                {204, "No Content"},
                                                {301, "Moved Permanently"},
                                                {302, "Found"},
                                                {304, "Not Modified"},
                                                {400, "Bad Request"},
                                                {401, "Unauthorized"},
                                                {403, "Forbidden"},
                                                {404, "Not Found"},
                                                {405, "Method Not Allowed"},
                                                {409, "Conflict"},
                                                {410, "Gone"},
                                                {413, "Payload Too Large"},
                                                {422, "Unprocessable Entity"},
                                                {429, "Too Many Requests"},
                                                {500, "Internal Server Error"},
                                                {502, "Bad Gateway"},
                                                {503, "Service Unavailable"},
                                                {504, "Gateway Timeout"}};
    // A status outside the table still gets a valid status line: 418 goes out as "418 Status".
    return phrases.value(status, "Status");
}

// Lets writeHead leave a Content-Length set by the handler alone, in whatever case it was written.
bool httpHasHeader(const HttpHeaders &headers, const QByteArray &name)
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Number of literal and parameter segments a route matched with, for "most specific wins".
std::optional<int> httpMatchRoute(const QStringList &pattern, const QStringList &path,
                                  QHash<QString, QString> &parameters)
{
    // For the path "/api/v1/pods", the pattern "/api/v1/pods" scores 4+4+4+1 = 13,
    // "/api/v1/{name}" scores 4+4+1+1 = 10 and "/api/{rest*}" scores 4.
    int score = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QString &segment = pattern[i];
        // This test comes before the path length check, so the rest may be empty: "/api/{rest*}"
        // matches "/api" with an empty value. Only the last segment can take the rest.
        if (segment.startsWith('{') && segment.endsWith("*}") && i == pattern.size() - 1) {
            parameters.insert(segment.mid(1, segment.size() - 3), path.mid(i).join('/'));
            return score;
        }
        if (i >= path.size())
            return std::nullopt;
        if (segment.startsWith('{') && segment.endsWith('}')) {
            // Values are stored before the whole pattern is known to match, so a failed match can
            // leave some behind. The caller passes a fresh hash for each route.
            parameters.insert(segment.mid(1, segment.size() - 2), path[i]);
            score += 1;
        } else if (segment == path[i]) {
            score += 4;
        } else {
            return std::nullopt;
        }
    }
    // The loop has matched the whole pattern, but the path may still have segments left over.
    if (pattern.size() != path.size())
        return std::nullopt;
    return score + 1; // an exact length beats a rest match
}

// Splits patterns and request paths alike, so the two compare segment by segment. "/api/v1" gives
// "api" and "v1"; a trailing slash adds an empty last segment, so "/pods/" does not match the
// pattern "/pods".
QStringList httpSplitPath(const QString &path)
{
    QStringList segments = path.split('/');
    if (!segments.isEmpty() && segments.first().isEmpty())
        segments.removeFirst();
    return segments;
}

} // namespace

// One client connection: parses requests as they arrive and answers them in order.
class TestHttpConnection : public QObject {
public:
    TestHttpConnection(TestHttpServer *server, QTcpSocket *socket)
        : QObject(server)
        , m_server(server)
        , m_socket(socket)
    {
        // The socket becomes a child of the connection, so it outlives the QTcpServer that
        // accepted it and goes away with the connection.
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this] { readAvailable(); });
        connect(socket, &QTcpSocket::disconnected, this, [this] { closed(); });
        // Bytes that came before the connect above have already had their readyRead, so they are
        // read here instead of waiting for more to arrive.
        if (socket->bytesAvailable() > 0)
            readAvailable();
    }

    bool isOpen() const { return m_socket && m_socket->state() == QAbstractSocket::ConnectedState; }

    // Data for a closed socket is dropped silently; responders learn of that through isOpen. The
    // flush hands the bytes to the system now instead of on a later event loop turn.
    void write(const QByteArray &data)
    {
        if (!isOpen())
            return;
        m_socket->write(data);
        m_socket->flush();
    }

    // Called by a responder as the last step of its answer. When the handler answered inside
    // dispatch, the call to next() below returns at once and the loop already running there takes
    // the following request.
    void finished(HttpResponder *responder, bool keepAlive)
    {
        if (m_current == responder)
            m_current = nullptr;
        // The responder is still executing the method that called this, so it cannot be deleted
        // directly.
        responder->deleteLater();
        if (!keepAlive) {
            m_closing = true;
            // Unlike abort(), this lets bytes already written go out before the socket closes.
            if (m_socket)
                m_socket->disconnectFromHost();
            return;
        }
        next();
    }

    // The bytes after the request go to the responder as they come, not to the parser.
    void switchProtocols(HttpResponder *responder)
    {
        m_switched = true;
        if (m_buffer.isEmpty())
            return;
        // Queued, so that the handler can connect to `received` after its switchProtocols call
        // returns. By then the responder may be gone, or a new read may have delivered the buffer
        // already, hence both checks.
        QMetaObject::invokeMethod(
            this,
            [this, responder = QPointer<HttpResponder>(responder)] {
                if (responder && !m_buffer.isEmpty())
                    emit responder->received(std::exchange(m_buffer, {}));
            },
            Qt::QueuedConnection);
    }

    // Discards unsent bytes and closes immediately. The socket's disconnected signal then leads to
    // closed().
    void abort()
    {
        if (m_socket)
            m_socket->abort();
    }

private:
    enum class Parse { Incomplete, Complete, Bad };
    struct Pending {
        HttpRequest request;
        bool keepAlive = true;
    };

    void readAvailable()
    {
        m_buffer += m_socket->readAll();
        // After a switch the bytes are no longer HTTP and must not reach the parser.
        if (m_switched) {
            if (m_current)
                emit m_current->received(std::exchange(m_buffer, {}));
            return;
        }
        // One read can hold several pipelined requests, or only part of one, so parsing goes on
        // until the buffer has no complete request left.
        while (!m_closing) {
            Pending pending;
            const Parse result = parse(pending.request, pending.keepAlive);
            if (result == Parse::Incomplete)
                break;
            // After malformed input there is no telling where the next request would begin, so the
            // connection ends here.
            if (result == Parse::Bad) {
                m_closing = true;
                write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                m_socket->disconnectFromHost();
                return;
            }
            m_queue.append(std::move(pending));
        }
        next();
    }

    // One request from the front of the buffer, consuming it when complete.
    Parse parse(HttpRequest &request, bool &keepAlive)
    {
        // Incomplete leaves the buffer untouched. The next read parses again from the request line
        // into a fresh request, so no parser position has to be kept between reads.
        const qsizetype headEnd = m_buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return m_buffer.size() > kMaxHeadSize ? Parse::Bad : Parse::Incomplete;
        // Splitting at the line feed leaves a carriage return on the lines, which the trimming
        // below removes.
        const QList<QByteArray> lines = m_buffer.left(headEnd).split('\n');
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1."))
            return Parse::Bad;
        request.method = requestLine[0];
        request.target = requestLine[1];
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon <= 0)
                return Parse::Bad;
            request.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
        }
        // HTTP/1.1 connections persist unless the client says "close"; HTTP/1.0 ones close unless
        // it asks for "keep-alive".
        const bool http10 = requestLine[2] == "HTTP/1.0";
        const QByteArray connection = request.header("Connection").toLower();
        keepAlive = http10 ? connection.contains("keep-alive") : !connection.contains("close");

        qsizetype bodyStart = headEnd + 4;
        if (request.header("Transfer-Encoding").toLower().contains("chunked")) {
            qsizetype at = bodyStart;
            QByteArray body;
            for (;;) {
                const qsizetype lineEnd = m_buffer.indexOf("\r\n", at);
                if (lineEnd < 0)
                    return Parse::Incomplete;
                bool ok = false;
                // The size is hexadecimal and may be followed by extensions after a semicolon:
                // "1a;x=1" means 26 bytes.
                const qsizetype size = m_buffer.mid(at, lineEnd - at).split(';').first().trimmed().toLongLong(&ok, 16);
                if (!ok || size < 0)
                    return Parse::Bad;
                at = lineEnd + 2;
                if (size == 0) {
                    const qsizetype trailerEnd = m_buffer.indexOf("\r\n", at);
                    if (trailerEnd < 0)
                        return Parse::Incomplete;
                    // Trailers are not used by any client here; skip them.
                    const qsizetype end = trailerEnd == at ? at + 2 : m_buffer.indexOf("\r\n\r\n", at);
                    if (end < 0)
                        return Parse::Incomplete;
                    // Without trailers `end` is already past the final line break. With trailers
                    // it marks the start of the closing blank line, whose four bytes still have to
                    // go.
                    m_buffer.remove(0, trailerEnd == at ? end : end + 4);
                    break;
                }
                // Waits for the chunk data and the line break after it, so that `at` lands on the
                // next size line.
                if (m_buffer.size() < at + size + 2)
                    return Parse::Incomplete;
                body += m_buffer.mid(at, size);
                at += size + 2;
            }
            request.body = body;
        } else {
            bool ok = true;
            const QByteArray lengthHeader = request.header("Content-Length");
            // No Content-Length means no body, so the request is complete once its head is.
            const qsizetype length = lengthHeader.isEmpty() ? 0 : lengthHeader.toLongLong(&ok);
            if (!ok || length < 0)
                return Parse::Bad;
            if (m_buffer.size() < bodyStart + length) {
                // Such a client holds its body back until it gets this interim answer. The same
                // head is parsed again on each read until the body is complete, so the flag keeps
                // the answer from being sent twice.
                if (request.header("Expect").toLower() == "100-continue" && !m_sentContinue) {
                    m_sentContinue = true;
                    write("HTTP/1.1 100 Continue\r\n\r\n");
                }
                return Parse::Incomplete;
            }
            request.body = m_buffer.mid(bodyStart, length);
            m_buffer.remove(0, bodyStart + length);
        }
        // The next request on this connection may ask for its own interim answer.
        m_sentContinue = false;

        // The path is decoded for route matching, while the query stays encoded until QUrlQuery
        // has split it. Otherwise a "%26" inside a value would become a separator.
        const QUrl url = QUrl::fromEncoded(request.target);
        request.path = url.path(QUrl::FullyDecoded);
        request.query = QUrlQuery(url.query(QUrl::FullyEncoded));
        request.peerAddress = m_socket->peerAddress();
        if (auto *ssl = qobject_cast<QSslSocket *>(m_socket.data()))
            request.peerCertificate = ssl->peerCertificate();
        return Parse::Complete;
    }

    // Starts queued requests until one is left unanswered by its handler; finished() calls this
    // again when that answer is complete. The flag stops a handler that answers at once from
    // re-entering through respond() and finished(), which would nest one call deeper for each
    // pipelined request.
    void next()
    {
        if (m_dispatching)
            return;
        m_dispatching = true;
        while (!m_current && !m_queue.isEmpty() && isOpen() && !m_closing) {
            Pending pending = m_queue.takeFirst();
            auto *responder = new HttpResponder(this, pending.keepAlive);
            // Set before dispatch, because finished() may run inside it and compares against this
            // pointer.
            m_current = responder;
            m_server->dispatch(std::move(pending.request), responder);
        }
        m_dispatching = false;
    }

    // Tells a handler that is still answering that the client has gone. The deferred delete then
    // takes the socket and the responder along as children, which clears the QPointers handlers
    // hold. It is deferred because this runs inside a signal of the socket.
    void closed()
    {
        if (m_current && !m_current->isFinished())
            emit m_current->disconnected();
        m_queue.clear();
        deleteLater();
    }

    TestHttpServer *m_server;
    QPointer<QTcpSocket> m_socket;
    // Received bytes not yet parsed or, after a protocol switch, not yet delivered.
    QByteArray m_buffer;
    QList<Pending> m_queue;
    // The responder whose answer is in progress. While it is set, no other request starts.
    QPointer<HttpResponder> m_current;
    bool m_sentContinue = false;
    bool m_dispatching = false;
    // Once set, nothing more is parsed or dispatched on this connection.
    bool m_closing = false;
    bool m_switched = false;
};

QByteArray HttpRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

HttpResponse HttpResponse::json(const QJsonDocument &document, int status)
{
    return {status, {{"Content-Type", "application/json"}}, document.toJson(QJsonDocument::Compact)};
}

HttpResponse HttpResponse::text(const QByteArray &body, int status, const QByteArray &contentType)
{
    return {status, {{"Content-Type", contentType}}, body};
}

// Appends without replacing, so a repeated name is sent as two header lines. Returns the same
// object for chaining.
HttpResponse &HttpResponse::withHeader(const QByteArray &name, const QByteArray &value)
{
    headers.append({name, value});
    return *this;
}

// As a child of the connection, the responder cannot outlive the plain pointer it keeps to it.
HttpResponder::HttpResponder(TestHttpConnection *connection, bool keepAlive)
    : QObject(connection)
    , m_connection(connection)
    , m_keepAlive(keepAlive)
{
}

void HttpResponder::abortConnection()
{
    m_connection->abort();
}

bool HttpResponder::isConnected() const
{
    return m_connection->isOpen();
}

// A negative length selects chunked encoding. A Content-Length given by the handler wins over the
// computed one, and the Connection header announces what finished() will do with the socket.
void HttpResponder::writeHead(int status, HttpHeaders headers, qint64 contentLength)
{
    if (contentLength >= 0 && !httpHasHeader(headers, "Content-Length"))
        headers.emplaceBack("Content-Length", QByteArray::number(contentLength));
    if (contentLength < 0)
        headers.emplaceBack("Transfer-Encoding", "chunked");
    headers.emplaceBack("Connection", m_keepAlive ? "keep-alive" : "close");
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + httpReasonPhrase(status) + "\r\n";
    for (const auto &[name, value] : headers)
        head += name + ": " + value + "\r\n";
    m_connection->write(head + "\r\n");
}

// Only the first answer counts; a later call does nothing. finished() has to come last, since it
// may start the next request, whose answer would otherwise get in between.
void HttpResponder::respond(const HttpResponse &response)
{
    if (m_state != Waiting)
        return;
    m_state = Finished;
    writeHead(response.status, response.headers, response.body.size());
    m_connection->write(response.body);
    m_connection->finished(this, m_keepAlive);
}

// False means that an answer had already begun or that the client is gone.
bool HttpResponder::beginStream(int status, const HttpHeaders &headers)
{
    if (m_state != Waiting)
        return false;
    m_state = Streaming;
    writeHead(status, headers, -1);
    return isConnected();
}

// Each call makes one chunk: 26 bytes go out as "1a", a line break, the data and another line
// break.
bool HttpResponder::writeChunk(const QByteArray &data)
{
    if (m_state != Streaming || !isConnected())
        return false;
    if (data.isEmpty())
        return true; // an empty chunk would end the stream
    m_connection->write(QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n");
    return true;
}

// With 10 bytes and `sent` 4, the client is promised "a" (10) bytes and gets 4. With `sent` 50 it
// gets 9, because the cap holds back at least the last byte.
void HttpResponder::cutMidChunk(const QByteArray &data, qsizetype sent)
{
    if (m_state != Streaming)
        return;
    m_state = Finished;
    m_connection->write(QByteArray::number(data.size(), 16) + "\r\n" + data.left(std::min(sent, data.size() - 1)));
    m_connection->finished(this, false);
}

// The zero-size chunk marks the end of the body, so the client can reuse a kept-alive connection
// for its next request.
void HttpResponder::endStream()
{
    if (m_state != Streaming)
        return;
    m_state = Finished;
    m_connection->write("0\r\n\r\n");
    m_connection->finished(this, m_keepAlive);
}

// Writes its own head because writeHead would add body framing and a Connection header; the
// Upgrade headers have to come from the caller. The responder stays the current one, so no queued
// request starts while the other protocol runs.
bool HttpResponder::switchProtocols(const HttpHeaders &headers)
{
    if (m_state != Waiting)
        return false;
    m_state = Switched;
    QByteArray head = "HTTP/1.1 101 Switching Protocols\r\n";
    for (const auto &[name, value] : headers)
        head += name + ": " + value + "\r\n";
    m_connection->write(head + "\r\n");
    m_connection->switchProtocols(this);
    return isConnected();
}

bool HttpResponder::writeRaw(const QByteArray &data)
{
    if (m_state != Switched || !isConnected())
        return false;
    m_connection->write(data);
    return true;
}

// Works only after switchProtocols. Bytes already written still go out before the socket closes.
void HttpResponder::closeConnection()
{
    if (m_state != Switched)
        return;
    m_state = Finished;
    m_connection->finished(this, false);
}

TestHttpServer::TestHttpServer(QObject *parent)
    : QObject(parent)
{
}

// The connections are child objects, destroyed only after this class's own members, so they are
// dropped here while those members still exist.
TestHttpServer::~TestHttpServer()
{
    close();
}

// Wraps the plain handler as an asynchronous one that answers before it returns, so dispatch knows
// a single kind.
void TestHttpServer::route(const QByteArray &method, const QString &pattern, Handler handler)
{
    routeAsync(method, pattern, [handler = std::move(handler)](const HttpRequest &request, HttpResponder *responder) {
        responder->respond(handler(request));
    });
}

// Stored in upper case because dispatch compares it exactly with the method as the client sent it.
void TestHttpServer::routeAsync(const QByteArray &method, const QString &pattern, AsyncHandler handler)
{
    m_routes.push_back({method.toUpper(), httpSplitPath(pattern), std::move(handler)});
}

void TestHttpServer::setFallback(AsyncHandler handler)
{
    m_fallback = std::move(handler);
}

// Replaces an earlier listener, so one object can listen again, with its routes kept. Port 0 lets
// the system choose a free port, which port() then reports. For QSslServer the signal used here
// comes after the TLS handshake.
bool TestHttpServer::startListening(QTcpServer *server, quint16 port)
{
    close();
    m_server = server;
    connect(server, &QTcpServer::pendingConnectionAvailable, this, [this] { acceptPending(); });
    return server->listen(QHostAddress::LocalHost, port);
}

bool TestHttpServer::listen(quint16 port)
{
    m_tls = false;
    return startListening(new QTcpServer(this), port);
}

// A failed handshake never becomes a request, so its errors are kept in m_tlsErrors and signalled
// for tests to check.
bool TestHttpServer::listenTls(const QSslConfiguration &configuration, quint16 port)
{
    auto *server = new QSslServer(this);
    server->setSslConfiguration(configuration);
    auto record = [this](const QString &error) {
        m_tlsErrors.append(error);
        emit tlsErrorOccurred(error);
    };
    connect(server, &QSslServer::peerVerifyError, this,
            [record](QSslSocket *, const QSslError &error) { record(error.errorString()); });
    connect(server, &QSslServer::errorOccurred, this,
            [record](QSslSocket *socket, QAbstractSocket::SocketError) { record(socket->errorString()); });
    m_tls = true;
    return startListening(server, port);
}

void TestHttpServer::acceptPending()
{
    // Takes all the waiting connections at once. m_server is tested on each pass because a new
    // connection may read a request immediately, and its handler may call close().
    while (m_server && m_server->hasPendingConnections()) {
        QTcpSocket *socket = m_server->nextPendingConnection();
        // As API servers do: a body written after its head goes out at once, not after the
        // client's delayed acknowledgement (40 ms a response on loopback).
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        ++m_connectionsAccepted;
        // Drops the entries of connections deleted since the last accept.
        m_connections.removeAll(nullptr);
        m_connections.append(new TestHttpConnection(this, socket));
    }
}

void TestHttpServer::close()
{
    if (m_server) {
        m_server->close();
        // Deferred, since close() can be called from a handler that runs inside this server's own
        // signal.
        m_server->deleteLater();
        m_server = nullptr;
    }
    // Iterates over a copy, because abort() emits signals whose receivers may change the list.
    const QList<QPointer<TestHttpConnection>> connections = m_connections;
    for (const QPointer<TestHttpConnection> &connection : connections)
        if (connection)
            connection->abort();
}

bool TestHttpServer::isListening() const
{
    return m_server && m_server->isListening();
}

quint16 TestHttpServer::port() const
{
    return m_server ? m_server->serverPort() : 0;
}

// A connection that has closed but is not deleted yet is not counted.
int TestHttpServer::openConnections() const
{
    int open = 0;
    for (const QPointer<TestHttpConnection> &connection : m_connections)
        open += connection && connection->isOpen() ? 1 : 0;
    return open;
}

// Names the IPv4 loopback address the server listens on; "localhost" could resolve to IPv6
// instead. The port is 0 when there is no server.
QUrl TestHttpServer::baseUrl() const
{
    return QUrl(QStringLiteral("%1://127.0.0.1:%2").arg(m_tls ? "https" : "http").arg(port()));
}

QUrl TestHttpServer::url(const QString &pathAndQuery) const
{
    return QUrl(baseUrl().toString() + pathAndQuery);
}

void TestHttpServer::dispatch(HttpRequest request, HttpResponder *responder)
{
    const QStringList path = httpSplitPath(request.path);
    const Route *best = nullptr;
    int bestScore = -1;
    bool pathKnown = false;
    QHash<QString, QString> bestParameters;
    for (const Route &route : m_routes) {
        QHash<QString, QString> parameters;
        const std::optional<int> score = httpMatchRoute(route.segments, path, parameters);
        if (!score)
            continue;
        // Set before the method check: a path that matches under another method gives 405 in the
        // end, an unknown path 404.
        pathKnown = true;
        if (route.method != "*" && route.method != request.method)
            continue;
        // The "or equal" lets the route added last win a tie, so a test can override an earlier
        // route by adding the same pattern again.
        if (*score >= bestScore) {
            best = &route;
            bestScore = *score;
            bestParameters = parameters;
        }
    }
    request.pathParameters = bestParameters;
    // Recorded before a handler runs, so requests() includes this one even while its answer is
    // pending.
    m_requests.append(request);
    emit requestReceived(request);

    if (best) {
        const AsyncHandler handler = best->handler; // a handler may add routes
        handler(request, responder);
    } else if (m_fallback)
        m_fallback(request, responder);
    else if (pathKnown)
        responder->respond(HttpResponse::text("method not allowed\n", 405));
    else
        responder->respond(HttpResponse::text("not found\n", 404));
}

} // namespace obre::test

#include "moc_TestHttpServer.cpp"
