#include "web/OBRETLSProxyManager.h"

#include "core/Diagnostics.h"
#include "platform/LocalPortAllocator.h"

#include "ConsoleLines.h"
#include "TestCertificates.h"
#include "TestHttpServer.h"
#include "TestRegistry.h"
#include "web/ProxyDiagnosticsLog.h"
#include "web/ProxyHeaderRewrite.h"
#include "web/ProxyRequestStream.h"
#include "web/ProxyResponseStream.h"
#include "web/TLSFailureInfo.h"
#include "web/TrustedCertificateStore.h"
#include "web/WebTabState.h"
#include "console/AppLogger.h"
#include "platform/UserDefaults.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QMutex>
#include <QPointer>
#include <QFile>
#include <QFileInfo>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

constexpr int deadlineMs = 20000;

// Runs the event loop until `done` holds or the deadline passes (it only catches hangs).
bool waitUntil(const std::function<bool()> &done, int ms = deadlineMs)
{
    const QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QTest::qWait(5);
    return done();
}

// A client of the proxy speaking raw bytes, so heads can be split and sizes chosen exactly.
struct RawClient {
    static constexpr qint64 slowPieceBytes = 64 * 1024;
    QTcpSocket socket;
    QByteArray received;
    QTimer slowReads;

    // A slow reader takes a small piece each few milliseconds through a small kernel buffer,
    // so a large answer backs up into the proxy.
    explicit RawClient(const OBRETLSProxy &proxy, bool slowReader = false)
    {
        if (slowReader) {
            socket.setReadBufferSize(slowPieceBytes);
            QObject::connect(&socket, &QTcpSocket::connected, &socket, [this] {
                socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, int(slowPieceBytes));
            });
            QObject::connect(&slowReads, &QTimer::timeout, &socket, [this] { received += socket.read(slowPieceBytes); });
            QObject::connect(&socket, &QTcpSocket::disconnected, &socket, [this] { received += socket.readAll(); });
            slowReads.start(2);
        } else {
            QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [this] { received += socket.readAll(); });
        }
        socket.connectToHost(proxy.address(), quint16(proxy.localPort()));
    }
    bool connected() { return waitUntil([this] { return socket.state() == QAbstractSocket::ConnectedState; }); }
    void send(const QByteArray &bytes)
    {
        socket.write(bytes);
        waitUntil([this] { return socket.bytesToWrite() == 0; });
    }
    bool closedByPeer() { return waitUntil([this] { return socket.state() == QAbstractSocket::UnconnectedState; }); }
    QByteArray body() const { return received.mid(received.indexOf("\r\n\r\n") + 4); }
};

// The TCP_NODELAY setting of each TCP socket of this process whose far end is at `peerPort`
// (and near end at `localPort`, when given).
QList<int> noDelayOfSockets(std::optional<quint16> localPort, quint16 peerPort)
{
    QList<int> values;
    for (const QFileInfo &entry : QDir(u"/proc/self/fd"_s).entryInfoList(QDir::System | QDir::NoDotAndDotDot)) {
        if (!entry.symLinkTarget().contains(u"socket:"_s))
            continue;
        const int fd = entry.fileName().toInt();
        sockaddr_in local{}, peer{};
        socklen_t localSize = sizeof local, peerSize = sizeof peer;
        if (::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &localSize) != 0
            || ::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &peerSize) != 0 || peer.sin_family != AF_INET
            || ntohs(peer.sin_port) != peerPort || (localPort && ntohs(local.sin_port) != *localPort))
            continue;
        int value = -1;
        socklen_t size = sizeof value;
        if (::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &value, &size) == 0)
            values.append(value != 0 ? 1 : 0);
    }
    return values;
}

// `mib` MiB in which each 4-byte word holds its own index, so a lost, doubled or misplaced
// piece shows wherever it falls.
QByteArray numberedBytes(int mib)
{
    QByteArray bytes(qsizetype(mib) * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype word = 0; word < bytes.size() / 4; ++word)
        qToBigEndian(quint32(word), bytes.data() + 4 * word);
    return bytes;
}

// A request that asks the server to end the connection after its answer, unless `extra` says
// otherwise.
QByteArray get(const QByteArray &path, const QByteArray &token, const QByteArray &extra = {})
{
    const QByteArray connection = extra.contains("Connection:") ? QByteArray() : QByteArray("Connection: close\r\n");
    return "GET " + path + " HTTP/1.1\r\nHost: 127.77.0.1\r\nX-OBRE-Proxy-Token: " + token + "\r\n" + connection
        + extra + "\r\n";
}

// An HTTPS upstream that answers one WebSocket upgrade with 101 and then echoes every byte.
class WebSocketEchoServer : public QObject {
public:
    explicit WebSocketEchoServer(const QSslConfiguration &tls)
    {
        m_server.setSslConfiguration(tls);
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QSslServer::pendingConnectionAvailable, this, [this] {
            while (auto *socket = qobject_cast<QSslSocket *>(m_server.nextPendingConnection())) {
                auto *head = new QByteArray;
                connect(socket, &QSslSocket::disconnected, socket, [head, socket] {
                    delete head;
                    socket->deleteLater();
                });
                connect(socket, &QSslSocket::readyRead, socket, [this, socket, head] {
                    if (head->endsWith("\r\n\r\n")) {
                        socket->write(socket->readAll());
                        return;
                    }
                    *head += socket->readAll();
                    if (head->contains("\r\n\r\n")) {
                        requestHead = *head;
                        *head = "\r\n\r\n";
                        socket->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                                      "Connection: Upgrade\r\n\r\n");
                    }
                });
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    QByteArray requestHead;

private:
    QSslServer m_server;
};

} // namespace

// The rules that adapt a request head for the upstream, and the parsers behind the log lines.
class ProxyHeaderRewriteTest : public QObject {
    Q_OBJECT

    static QString rewrite(const QString &head, const QString &host, int port)
    {
        namespace R = ProxyHeaderRewrite;
        QString out = R::removeHeader(head, R::tokenHeaderName);
        out = R::replaceHostHeader(out, R::upstreamHostHeader(host, port));
        return R::isWebSocketUpgrade(head) ? out : R::forceConnectionClose(out);
    }

private slots:
    void requestHeads_data()
    {
        QTest::addColumn<QString>("head");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("expected");
        QTest::newRow("default port, keep-alive closed")
            << "GET / HTTP/1.1\r\nHost: 127.77.0.1:41000\r\nConnection: keep-alive\r\n\r\n" << 443
            << "GET / HTTP/1.1\r\nHost: intranet-a\r\nConnection: close\r\n\r\n";
        QTest::newRow("other port, close inserted last")
            << "GET / HTTP/1.1\r\nHost: x\r\nAccept: */*\r\n\r\n" << 8443
            << "GET / HTTP/1.1\r\nHost: intranet-a:8443\r\nAccept: */*\r\nConnection: close\r\n\r\n";
        QTest::newRow("capitals and blanks; X-Forwarded-Host and request line kept")
            << "GET /Host: HTTP/1.1\r\nHOST:    x\r\nX-Forwarded-Host: y\r\nProxy-Connection: k\r\n\r\n" << 80
            << "GET /Host: HTTP/1.1\r\nHost: intranet-a\r\nX-Forwarded-Host: y\r\nProxy-Connection: k\r\n"
               "Connection: close\r\n\r\n";
        QTest::newRow("a request line that reads like the token stays")
            << "X-OBRE-Proxy-Token: s3cret\r\nHost: a\r\nX-OBRE-Proxy-Token: s3cret\r\n\r\n" << 443
            << "X-OBRE-Proxy-Token: s3cret\r\nHost: intranet-a\r\nConnection: close\r\n\r\n";
        QTest::newRow("two Host lines, token dropped")
            << "GET / HTTP/1.1\r\nHost: a\r\nx-obre-proxy-token: s3cret\r\nHost: b\r\n\r\n" << 443
            << "GET / HTTP/1.1\r\nHost: intranet-a\r\nHost: intranet-a\r\nConnection: close\r\n\r\n";
        QTest::newRow("WebSocket upgrade keeps Connection")
            << "GET /ws HTTP/1.1\r\nHost: x\r\nUpgrade: WebSocket\r\nConnection: Upgrade\r\n\r\n" << 443
            << "GET /ws HTTP/1.1\r\nHost: intranet-a\r\nUpgrade: WebSocket\r\nConnection: Upgrade\r\n\r\n";
        QTest::newRow("Upgrade without the blank is no upgrade")
            << "GET /ws HTTP/1.1\r\nHost: x\r\nUpgrade:websocket\r\nConnection: Upgrade\r\n\r\n" << 443
            << "GET /ws HTTP/1.1\r\nHost: intranet-a\r\nUpgrade:websocket\r\nConnection: close\r\n\r\n";
        QTest::newRow("replacement text taken literally")
            << "GET / HTTP/1.1\r\nHost: x\r\n\r\n" << 8443 << "GET / HTTP/1.1\r\nHost: intranet-a:8443\r\nConnection: close\r\n\r\n";
    }
    void requestHeads()
    {
        QFETCH(QString, head);
        QFETCH(int, port);
        QFETCH(QString, expected);
        QCOMPARE(rewrite(head, QStringLiteral("intranet-a"), port), expected);
    }

    void hostValues()
    {
        QCOMPARE(ProxyHeaderRewrite::upstreamHostHeader(QStringLiteral("h"), 443), QStringLiteral("h"));
        QCOMPARE(ProxyHeaderRewrite::upstreamHostHeader(QStringLiteral("h"), 80), QStringLiteral("h"));
        QCOMPARE(ProxyHeaderRewrite::upstreamHostHeader(QStringLiteral("h"), 8443), QStringLiteral("h:8443"));
        QCOMPARE(ProxyHeaderRewrite::upstreamHostHeader(QStringLiteral("::1"), 8443), QStringLiteral("[::1]:8443"));
        QCOMPARE(ProxyHeaderRewrite::replaceHostHeader(QStringLiteral("GET / HTTP/1.1\r\nHost: x\r\n\r\n"),
                                                       QStringLiteral("a\\1$1")),
                 QStringLiteral("GET / HTTP/1.1\r\nHost: a\\1$1\r\n\r\n"));
    }

    void crlfLines()
    {
        using L = QList<QByteArray>;
        QCOMPARE(ProxyHeaderRewrite::splitCRLFLines({}), L{QByteArray()});
        QCOMPARE(ProxyHeaderRewrite::splitCRLFLines("a\rb\r\nc\n\r\n\r\n"), (L{"a\rb", "c\n", "", ""}));
        const QByteArray head = "HTTP/1.1 200 OK\r\nX: \r\r\n\r\n";
        QCOMPARE(ProxyHeaderRewrite::splitCRLFLines(head).join("\r\n"), head);
    }

    // What the log may say: never a cookie's name or value, never a query string.
    void logParsers()
    {
        namespace R = ProxyHeaderRewrite;
        QCOMPARE(R::statusCode(QStringLiteral("HTTP/1.1 302 Found\r\n\r\n")), 302);
        QCOMPARE(R::statusCode(QStringLiteral("HTTP/1.1\r\n\r\n")), std::nullopt);
        QCOMPARE(R::redirectLocationForLog(QStringLiteral("HTTP/1.1 302 F\r\nLocation: https://h.example:8443/a/b?token=x#f\r\n\r\n")),
                 QStringLiteral("https://h.example:8443/a/b"));
        QCOMPARE(R::redirectLocationForLog(QStringLiteral("HTTP/1.1 302 F\r\nlocation: /next?x=1\r\n\r\n")),
                 QStringLiteral("/next"));
        QCOMPARE(R::pathForLog(QStringLiteral("/a/b?session=1#x")), QStringLiteral("/a/b"));
        QCOMPARE(R::requestPath(QStringLiteral("\r\nGET /p?q=1 HTTP/1.1\r\n\r\n")), QStringLiteral("/p?q=1"));
        QCOMPARE(R::requestMethod(QStringLiteral("POST /x HTTP/1.1\r\n\r\n")), QStringLiteral("POST"));
        QCOMPARE(R::cookieCount(QStringLiteral("GET / HTTP/1.1\r\nCookie: a=1; b=2;; c\r\n\r\n")), 3);
        QCOMPARE(R::cookieCount(QStringLiteral("GET / HTTP/1.1\r\n\r\n")), 0);
        QCOMPARE(R::headerValue(u"x-a", QStringLiteral("GET / HTTP/1.1\r\n X-A: no\r\nX-A:  Yes \r\n\r\n")),
                 QStringLiteral("Yes"));
        QCOMPARE(R::headerValue(u"x-a", QStringLiteral("\r\nX-A: request line\r\nX-B: 1\r\n\r\n")), std::nullopt);
        QCOMPARE(R::setCookieSummaries("HTTP/1.1 200 OK\r\nSet-Cookie: sid=abc; Path=/; Secure; HttpOnly\r\n"
                                       " Set-Cookie: x=1\r\nSet-Cookie : y=1\r\n"
                                       "set-cookie: t=1; Max-Age=5; SameSite=Lax; Domain=.a.example\r\n\r\n"),
                 (QStringList{QStringLiteral("Set-Cookie secure=true httponly=true domain=absent path=/ "
                                             "samesite=absent expiry=false rewritten=true"),
                              QStringLiteral("Set-Cookie secure=false httponly=false domain=.a.example path=absent "
                                             "samesite=lax expiry=true rewritten=false")}));
    }

    // Secure and SameSite=None come off a Set-Cookie line (the loopback origin is plain HTTP);
    // everything else of the line, its spacing included, stays.
    void setCookieLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        QTest::newRow("both dropped") << "Set-Cookie: sid=1; Secure; HttpOnly; SameSite=None" << "Set-Cookie: sid=1; HttpOnly";
        QTest::newRow("any case, prefix kept") << "set-cookie: sid=1; SECURE" << "set-cookie: sid=1";
        QTest::newRow("other SameSite kept") << "Set-Cookie: sid=1; SameSite=Lax; Secure" << "Set-Cookie: sid=1; SameSite=Lax";
        QTest::newRow("spacing of kept pieces") << "Set-Cookie: a=b;Path=/;  secure ;HttpOnly;" << "Set-Cookie: a=b;Path=/;HttpOnly;";
        QTest::newRow("a cookie named secure") << "Set-Cookie: secure=1" << "Set-Cookie: secure=1";
        QTest::newRow("value only") << "Set-Cookie: sid=1" << "Set-Cookie: sid=1";
        QTest::newRow("Domain untouched") << "Set-Cookie: sid=1; Domain=.a.example; Secure" << "Set-Cookie: sid=1; Domain=.a.example";
        QTest::newRow("no colon") << "Set-Cookie sid=1; Secure" << "Set-Cookie sid=1; Secure";
        // Only blanks and tabs (and the other horizontal spaces) round a piece are ignored.
        QTest::newRow("no-break space") << "Set-Cookie: sid=1;\u00A0Secure\t" << "Set-Cookie: sid=1";
        QTest::newRow("bare line break is no blank") << "Set-Cookie: sid=1; Secure\n; Path=/"
                                                     << "Set-Cookie: sid=1; Secure\n; Path=/";
    }
    void setCookieLines()
    {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        QCOMPARE(ProxyHeaderRewrite::rewriteSetCookieLine(line), expected);
    }

    // Only lines that begin exactly with the name are Set-Cookie lines; every other byte of the
    // head passes as it came, and the count tells how many lines changed.
    void responseHeads()
    {
        namespace R = ProxyHeaderRewrite;
        const QByteArray plain = "HTTP/1.1 200 OK\r\nX: a\rb\r\n Set-Cookie: a=1; Secure\r\nSet-Cookie : b=1; Secure\r\n\r\n";
        QCOMPARE(R::rewriteResponseHead(plain).head, plain);
        QCOMPARE(R::rewriteResponseHead(plain).changedSetCookies, 0);
        const R::RewrittenHead three = R::rewriteResponseHead(
            "HTTP/1.1 302 Found\r\nLocation: https://h.example/x\r\nSet-Cookie: a=1; Secure\r\n"
            "Set-Cookie: b=2\r\nSET-COOKIE: c=3; samesite=none; path=/\r\n\r\n");
        QCOMPARE(three.changedSetCookies, 2);
        QCOMPARE(three.head, "HTTP/1.1 302 Found\r\nLocation: https://h.example/x\r\nSet-Cookie: a=1\r\n"
                             "Set-Cookie: b=2\r\nSET-COOKIE: c=3; path=/\r\n\r\n");
    }
};

// How the proxy finds each response head on a kept-alive connection: a body, whatever it
// holds, is never taken for a head, and framing it cannot read leaves the rest untouched.
class ProxyResponseStreamTest : public QObject {
    Q_OBJECT

    // "H:" and the status of each head, "B:" and the bytes of each body, "X:" for an oversized head.
    static QStringList pieces(ProxyResponseStream &stream, const QByteArray &bytes, int step)
    {
        QStringList out;
        QByteArray body;
        const auto flushBody = [&] {
            if (!body.isEmpty())
                out << QStringLiteral("B:") + QString::fromLatin1(std::exchange(body, {}));
        };
        for (qsizetype i = 0; i < bytes.size(); i += step)
            for (const ProxyResponseStream::Piece &piece : stream.feed(bytes.mid(i, step))) {
                if (piece.kind == ProxyResponseStream::Kind::body) {
                    body += piece.bytes;
                    continue;
                }
                flushBody();
                out << (piece.kind == ProxyResponseStream::Kind::head
                            ? QStringLiteral("H:") + QString::fromLatin1(piece.bytes.mid(9, 3))
                            : QStringLiteral("X:%1").arg(piece.bytes.size()));
            }
        body += stream.finish();
        flushBody();
        return out;
    }

private slots:
    void framing_data()
    {
        QTest::addColumn<QByteArray>("methods");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("expected");
        const QByteArray cookieBody = "Set-Cookie: x=1; Secure\r\n\r\n";
        QTest::newRow("lengths, a body that looks like a head")
            << QByteArray("GET GET") << "HTTP/1.1 200 OK\r\nContent-Length: 27\r\n\r\n" + cookieBody
                   + "HTTP/1.1 404 No\r\nContent-Length: 0\r\n\r\n"
            << QStringList{"H:200", "B:" + QString::fromLatin1(cookieBody), "H:404"};
        QTest::newRow("chunked with extension and trailer")
            << QByteArray("GET GET")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n5;x=y\r\nHTTP/\r\n0\r\nT: 1\r\n\r\n"
                          "HTTP/1.1 204 No Content\r\n\r\n")
            << QStringList{"H:200", "B:5;x=y\r\nHTTP/\r\n0\r\nT: 1\r\n\r\n", "H:204"};
        QTest::newRow("HEAD and 304 carry no body")
            << QByteArray("HEAD GET GET")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nHTTP/1.1 304 Not Modified\r\nContent-Length: 9\r\n\r\n"
                          "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")
            << QStringList{"H:200", "H:304", "H:200", "B:ok"};
        QTest::newRow("interim answer before the final one")
            << QByteArray("POST GET")
            << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nxHTTP/1.1 200 OK\r\n"
                          "Content-Length: 0\r\n\r\n")
            << QStringList{"H:100", "H:200", "B:x", "H:200"};
        QTest::newRow("switching protocols: frames follow")
            << QByteArray("GET") << QByteArray("HTTP/1.1 101 Switching\r\nUpgrade: websocket\r\n\r\nHTTP/1.1 200 OK\r\n\r\n")
            << QStringList{"H:101", "B:HTTP/1.1 200 OK\r\n\r\n"};
        QTest::newRow("no length: to the end")
            << QByteArray("GET GET") << QByteArray("HTTP/1.0 200 OK\r\n\r\nabcHTTP/1.1 200 OK\r\n\r\n")
            << QStringList{"H:200", "B:abcHTTP/1.1 200 OK\r\n\r\n"};
        QTest::newRow("conflicting lengths: the rest untouched")
            << QByteArray("GET GET") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 1, 2\r\n\r\nxHTTP/1.1 200 OK\r\n\r\n")
            << QStringList{"H:200", "B:xHTTP/1.1 200 OK\r\n\r\n"};
        QTest::newRow("bad chunk size: the rest untouched")
            << QByteArray("GET GET") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nHTTP/1.1 200 OK\r\n\r\n")
            << QStringList{"H:200", "B:zz\r\nHTTP/1.1 200 OK\r\n\r\n"};
        QTest::newRow("unfinished head at the end passes as it came")
            << QByteArray("GET") << QByteArray("HTTP/1.1 200 OK\r\nSet-Cookie: a=1; Secure\r\n")
            << QStringList{"B:HTTP/1.1 200 OK\r\nSet-Cookie: a=1; Secure\r\n"};
    }
    void framing()
    {
        QFETCH(QByteArray, methods);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, expected);
        for (int step : {1, 7, int(bytes.size())}) {
            ProxyResponseStream stream;
            for (const QByteArray &method : methods.split(' '))
                stream.expect(method);
            QCOMPARE(pieces(stream, bytes, step), expected);
        }
    }

    // Past the bound the head is not read at all: every byte goes on as it came.
    void oversizedHeadPassesUnread()
    {
        ProxyResponseStream stream;
        stream.expect("GET");
        const QByteArray bytes = "HTTP/1.1 200 OK\r\nSet-Cookie: a=1; Secure\r\nX: "
                                 + QByteArray(2 * ProxyResponseStream::maxHeadBytes, 'a') + "\r\n\r\nHTTP/1.1 200 OK\r\n\r\n";
        QList<ProxyResponseStream::Kind> kinds;
        QByteArray out;
        for (qsizetype i = 0; i < bytes.size(); i += 64 * 1024)
            for (const ProxyResponseStream::Piece &piece : stream.feed(bytes.mid(i, 64 * 1024))) {
                kinds << piece.kind;
                out += piece.bytes;
            }
        out += stream.finish();
        QCOMPARE(out, bytes);
        QCOMPARE(kinds.first(), ProxyResponseStream::Kind::oversizedHead);
        QVERIFY(!kinds.contains(ProxyResponseStream::Kind::head));
    }
};

// How the proxy finds each request head on a kept-alive connection: bodies are skipped by their
// framing, so text inside a body is never taken for a head, and an ambiguous length is refused.
class ProxyRequestStreamTest : public QObject {
    Q_OBJECT

    // The stream's pieces, the heads marked "H:" and bodies "B:", fed in pieces of `step` bytes.
    static QStringList pieces(const QByteArray &bytes, int step, ProxyRequestStream::Error *error = nullptr)
    {
        ProxyRequestStream stream;
        QStringList out;
        QByteArray body;
        const auto flushBody = [&] {
            if (!body.isEmpty())
                out << QStringLiteral("B:") + QString::fromLatin1(std::exchange(body, {}));
        };
        for (qsizetype i = 0; i < bytes.size(); i += step)
            for (const ProxyRequestStream::Piece &piece : stream.feed(bytes.mid(i, step))) {
                if (piece.isHead) {
                    flushBody();
                    out << QStringLiteral("H:") + QString::fromLatin1(piece.bytes.left(piece.bytes.indexOf(' ', 0)));
                } else {
                    body += piece.bytes;
                }
            }
        flushBody();
        if (error)
            *error = stream.error();
        return out;
    }

private slots:
    void framing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("two heads without bodies")
            << QByteArray("GET /a HTTP/1.1\r\nHost: x\r\n\r\nHEAD /b HTTP/1.1\r\n\r\n")
            << QStringList{u"H:GET"_s, u"H:HEAD"_s};
        QTest::newRow("a body that looks like a head")
            << QByteArray("POST /a HTTP/1.1\r\nContent-Length: 24\r\n\r\nDELETE /x HTTP/1.1\r\n\r\n\r\nGET /b HTTP/1.1\r\n\r\n")
            << QStringList{u"H:POST"_s, u"B:DELETE /x HTTP/1.1\r\n\r\n\r\n"_s, u"H:GET"_s};
        QTest::newRow("chunked with extension and trailer")
            << QByteArray("POST /a HTTP/1.1\r\nTransfer-Encoding: gzip, chunked\r\n\r\n"
                          "5;x=1\r\nGET /\r\n0\r\nX-T: 1\r\n\r\nGET /b HTTP/1.1\r\n\r\n")
            << QStringList{u"H:POST"_s, u"B:5;x=1\r\nGET /\r\n0\r\nX-T: 1\r\n\r\n"_s, u"H:GET"_s};
    }
    void framing()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, expected);
        for (int step : {1, 7, int(bytes.size())})
            QCOMPARE(pieces(bytes, step), expected);
    }

    void ambiguousLengthsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("length and chunked") << QByteArray("POST / HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n");
        QTest::newRow("two lengths") << QByteArray("POST / HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\n");
        QTest::newRow("signed length") << QByteArray("POST / HTTP/1.1\r\nContent-Length: +3\r\n\r\nabc");
        QTest::newRow("chunked not last") << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: chunked, gzip\r\n\r\n");
        QTest::newRow("bad chunk size") << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n");
        QTest::newRow("chunk without its end") << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nab\r\n");
    }
    void ambiguousLengthsAreRefused()
    {
        QFETCH(QByteArray, bytes);
        ProxyRequestStream::Error error{};
        QVERIFY(!pieces(bytes, 5, &error).contains(u"H:POST"_s) || error != ProxyRequestStream::Error::none);
        QCOMPARE(error, ProxyRequestStream::Error::ambiguousLength);
    }

    // A CR or LF outside a CR LF pair ends a line for a lenient upstream but not here: such a
    // head is refused before any of it goes on, fed whole or byte by byte. Only a complete
    // earlier head (`passes`) and its body bytes may have gone on before the refusal.
    void bareLineBreaksAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("passes");
        QTest::newRow("token after a bare LF")
            << QByteArray("GET / HTTP/1.1\r\nX-OBRE-Proxy-Token: t\r\nX-A: 1\nX-OBRE-Proxy-Token: t\r\n\r\n")
            << QStringList{};
        QTest::newRow("LF LF: one head here, two upstream")
            << QByteArray("GET /a HTTP/1.1\r\nX-OBRE-Proxy-Token: t\n\nGET /b HTTP/1.1\r\nHost: y\r\n\r\n")
            << QStringList{};
        QTest::newRow("Host after a bare CR") << QByteArray("GET / HTTP/1.1\r\nX-A: 1\rHost: evil\r\n\r\n")
                                              << QStringList{};
        QTest::newRow("bare LF after the request line") << QByteArray("GET / HTTP/1.1\nHost: x\r\n\r\n") << QStringList{};
        QTest::newRow("CR CR LF") << QByteArray("GET / HTTP/1.1\r\r\n\r\n") << QStringList{};
        QTest::newRow("CR at the very end of the blank line") << QByteArray("GET / HTTP/1.1\r\n\r\rX") << QStringList{};
        QTest::newRow("second head on the connection")
            << QByteArray("GET /a HTTP/1.1\r\n\r\nGET /b HTTP/1.1\r\nX: 1\nHost: z\r\n\r\n") << QStringList{u"H:GET"_s};
        QTest::newRow("bare LF in a chunk size")
            << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\nGET /\r\n0\r\n\r\n")
            << QStringList{u"H:POST"_s};
        QTest::newRow("bare LF ends the trailers upstream")
            << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\nX: 1\n\r\nGET /admin HTTP/1.1\r\n\r\n")
            << QStringList{u"H:POST"_s};
    }
    void bareLineBreaksAreRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, passes);
        for (int step : {1, 3, int(bytes.size())}) {
            ProxyRequestStream::Error error{};
            const QStringList out = pieces(bytes, step, &error);
            QCOMPARE(error, ProxyRequestStream::Error::bareLineBreak);
            if (passes.isEmpty())
                QCOMPARE(out, QStringList{});
            for (const QString &piece : out)
                QVERIFY2(passes.contains(piece) || piece.startsWith(u"B:"), qPrintable(piece));
        }
    }

    // What follows a WebSocket upgrade head is frames: their bytes are never read as a head.
    void framesAfterAnUpgradePassAsTheyAre()
    {
        const QByteArray frames("\x81\x02\n\r\x82\x01\n");
        const QByteArray bytes = "GET /ws HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n" + frames;
        for (int step : {1, int(bytes.size())}) {
            ProxyRequestStream::Error error{};
            QCOMPARE(pieces(bytes, step, &error), (QStringList{u"H:GET"_s, QStringLiteral("B:") + QString::fromLatin1(frames)}));
            QCOMPARE(error, ProxyRequestStream::Error::none);
        }
    }
};

// The proxy between a real client socket and a real HTTPS server on 127.0.0.1, and the manager
// that shares proxies among tabs.

// The texts of the proxy sessions' lines written while it lives (any thread).
class SessionLines {
public:
    SessionLines()
    {
        m_previous = installDiagnosticSink([this](const DiagnosticLine &line) {
            if (line.tag.startsWith(u"proxy.session.")) {
                const QMutexLocker lock(&m_mutex);
                m_texts << line.text;
            }
        });
    }
    ~SessionLines() { installDiagnosticSink(m_previous); }
    QStringList texts() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_texts;
    }

private:
    mutable QMutex m_mutex;
    QStringList m_texts;
    DiagnosticSink m_previous;
};

class TLSProxyTest : public QObject {
    Q_OBJECT

    std::optional<TestCertificates> m_certs;
    std::unique_ptr<TrustedCertificateStore> m_trust;
    std::unique_ptr<OBRETLSProxyManager> m_proxies;
    std::unique_ptr<TestHttpServer> m_upstream;

    OBRETLSProxy *acquire(int port)
    {
        auto proxy = m_proxies->acquire(QStringLiteral("127.0.0.1"), port);
        if (!proxy)
            qWarning() << proxy.error().description();
        return proxy ? *proxy : nullptr;
    }

private slots:
    void initTestCase()
    {
        auto certs = TestCertificates::create();
        QVERIFY2(certs, qPrintable(certs.error()));
        m_certs = *certs;
    }

    void init()
    {
        m_trust = std::make_unique<TrustedCertificateStore>();
        m_proxies = std::make_unique<OBRETLSProxyManager>(*m_trust);
        m_proxies->extraCaCertificates = {m_certs->caCertificate()};
        m_upstream = std::make_unique<TestHttpServer>();
        m_upstream->route("*", QStringLiteral("/{rest*}"), [](const HttpRequest &request) {
            return HttpResponse::text("host=" + request.header("Host") + " token=" + request.header("X-OBRE-Proxy-Token")
                                      + " connection=" + request.header("Connection")
                                      + " body=" + QByteArray::number(request.body.size()))
                .withHeader("Set-Cookie", "sessname=secretvalue; Path=/; Secure; SameSite=None");
        });
        m_upstream->route("GET", QStringLiteral("/big/{mib}"), [](const HttpRequest &request) {
            return HttpResponse::text(numberedBytes(request.pathParameters.value(QStringLiteral("mib")).toInt()));
        });
        QVERIFY(m_upstream->listenTls(m_certs->serverConfiguration()));
    }

    void cleanup()
    {
        m_proxies.reset();
        m_upstream.reset();
        ProxyDiagnosticsLog::setDefaultsSwitch(false);
        ProxyDiagnosticsLog::setFilePathForTesting({});
    }

    // A head in pieces is forwarded once complete, with its body; the upstream sees its own
    // Host and no token; cookies reach the client without Secure and SameSite=None. The connection stays open for
    // the next request, whose head is checked and rewritten as the first was.
    void splitHeadAndBodyReachTheUpstream()
    {
        OBRETLSProxy *proxy = acquire(m_upstream->port());
        QVERIFY(proxy);
        RawClient client(*proxy);
        QVERIFY(client.connected());
        const QByteArray request = "POST /submit HTTP/1.1\r\nHost: 127.77.0.1\r\nX-OBRE-Proxy-Token: " + proxy->token()
                                   + "\r\nContent-Length: 11\r\nConnection: keep-alive\r\n\r\nhello world";
        client.send(request.left(10));
        client.send(request.mid(10, 40));
        QTest::qWait(50);
        QVERIFY(m_upstream->requests().isEmpty());
        client.send(request.mid(50));
        QVERIFY(waitUntil([&] { return client.received.endsWith("body=11"); }));
        QVERIFY2(client.received.startsWith("HTTP/1.1 200"), client.received.constData());
        QCOMPARE(client.body(), "host=127.0.0.1:" + QByteArray::number(m_upstream->port())
                                    + " token= connection=keep-alive body=11");
        QVERIFY(client.received.contains("Set-Cookie: sessname=secretvalue; Path=/\r\n"));
        QCOMPARE(client.socket.state(), QAbstractSocket::ConnectedState);

        client.received.clear();
        client.send(get("/second", proxy->token(), "Connection: close\r\n"));
        QVERIFY(client.closedByPeer());
        QCOMPARE(client.body(), "host=127.0.0.1:" + QByteArray::number(m_upstream->port()) + " token= connection=close body=0");
        QVERIFY(client.received.contains("Set-Cookie: sessname=secretvalue; Path=/\r\n")); // every head, not the first only
        QCOMPARE(m_upstream->requests().size(), 2);
        QCOMPARE(m_upstream->connectionsAccepted(), 1);
        QVERIFY(waitUntil([&] { return proxy->activeSessions() == 0; }));
    }

    // A later request on a kept-alive connection without the token, or one whose body length is
    // ambiguous, ends the connection and never reaches the upstream.
    void laterRequestsAreCheckedToo_data()
    {
        QTest::addColumn<QByteArray>("second");
        QTest::newRow("no token") << QByteArray("GET /x HTTP/1.1\r\nHost: x\r\n\r\n");
        QTest::newRow("smuggled length")
            << QByteArray("POST /x HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n");
        QTest::newRow("bare LF") << QByteArray("GET /x HTTP/1.1\r\nX: 1\nHost: x\r\n\r\n");
    }
    void laterRequestsAreCheckedToo()
    {
        QFETCH(QByteArray, second);
        OBRETLSProxy *proxy = acquire(m_upstream->port());
        RawClient client(*proxy);
        client.send(get("/first", proxy->token(), "Connection: keep-alive\r\n"));
        QVERIFY(waitUntil([&] { return client.received.endsWith("body=0"); }));
        if (second.contains("Transfer-Encoding") || second.contains("X: 1"))
            second.insert(second.indexOf("\r\n") + 2, "X-OBRE-Proxy-Token: " + proxy->token() + "\r\n");
        client.send(second);
        QVERIFY(client.closedByPeer());
        QCOMPARE(m_upstream->requests().size(), 1);
        QVERIFY(waitUntil([&] { return proxy->activeSessions() == 0; }));
    }

    // A request through the proxy writes no line of its own while the proxy's diagnostics are
    // off; with them on, each request and step is told.
    void requestsAreQuietWithoutDiagnostics()
    {
        QMutex mutex;
        QStringList lines;
        const DiagnosticSink previous = installDiagnosticSink([&](const DiagnosticLine &line) {
            if (line.tag.startsWith(u"proxy.session.")) {
                const QMutexLocker lock(&mutex);
                lines << line.text;
            }
        });
        const auto requestOnce = [&] {
            OBRETLSProxy *proxy = acquire(m_upstream->port());
            RawClient client(*proxy);
            client.send(get("/quiet", proxy->token()));
            return client.closedByPeer() && client.body().startsWith("host=");
        };
        QVERIFY(requestOnce());
        {
            const QMutexLocker lock(&mutex);
            QVERIFY2(lines.isEmpty(), qPrintable(lines.join(u'\n')));
        }
        ProxyDiagnosticsLog::setFilePathForTesting(QDir::temp().filePath(QStringLiteral("obre-proxy-diag-test.log")));
        ProxyDiagnosticsLog::setDefaultsSwitch(true);
        QVERIFY(requestOnce());
        installDiagnosticSink(previous);
        const QMutexLocker lock(&mutex);
        QVERIFY2(std::any_of(lines.cbegin(), lines.cend(), [](const QString &l) { return l.startsWith(u"request method=GET"); }),
                 qPrintable(lines.join(u'\n')));
        QVERIFY2(lines.contains(u"up→down: stripped Secure from 1 Set-Cookie header(s) for loopback origin"_s),
                 qPrintable(lines.join(u'\n')));
    }

    // Bodies larger than the session's buffers arrive whole and in order, read as fast as they
    // come or by a browser that reads slowly, so that each leg stops reading and resumes many
    // times while the other drains.
    void largeDownloadArrivesWhole_data()
    {
        QTest::addColumn<int>("mib");
        QTest::addColumn<bool>("slowReader");
        QTest::newRow("read as it comes") << 3 << false;
        QTest::newRow("read slowly") << 16 << true;
    }
    void largeDownloadArrivesWhole()
    {
        QFETCH(int, mib);
        QFETCH(bool, slowReader);
        OBRETLSProxy *proxy = acquire(m_upstream->port());
        RawClient client(*proxy, slowReader);
        QVERIFY(client.connected());
        client.send(get("/big/" + QByteArray::number(mib), proxy->token()));
        QVERIFY(client.closedByPeer());
        const QByteArray body = client.body();
        QCOMPARE(body.size(), qsizetype(mib) * 1024 * 1024);
        QVERIFY(body == numberedBytes(mib));
    }

    // Both legs of a session send each piece at once: Nagle's wait for an acknowledgement would
    // hold back the last piece of every answer and every request.
    void bothLegsSendWithoutDelay()
    {
        OBRETLSProxy *proxy = acquire(m_upstream->port());
        QVERIFY(proxy);
        RawClient client(*proxy);
        QVERIFY(client.connected());
        client.send(get("/page", proxy->token(), "Connection: keep-alive\r\n"));
        QVERIFY(waitUntil([&] { return client.received.contains("host="); }));
        QCOMPARE(noDelayOfSockets(quint16(proxy->localPort()), client.socket.localPort()), QList<int>{1});
        QCOMPARE(noDelayOfSockets(std::nullopt, m_upstream->port()), QList<int>{1});
    }

    // Another local user without the secret gets 403 and nothing reaches the upstream.
    // So does a head with a bare LF, token or not ("TOKEN" stands for the proxy's token).
    void requestsWithoutTheTokenAreRefused_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("status");
        QTest::newRow("no token") << QByteArray("GET / HTTP/1.1\r\nHost: x\r\n\r\n") << QByteArray("403 Forbidden");
        QTest::newRow("wrong token") << get("/", QByteArray(64, 'a')) << QByteArray("403 Forbidden");
        QTest::newRow("token in a query") << QByteArray("GET /?X-OBRE-Proxy-Token=x HTTP/1.1\r\nHost: x\r\n\r\n")
                                          << QByteArray("403 Forbidden");
        // Dropping the line that carries the token made the Content-Length line the request line
        // upstream, so the proxy and the upstream read the next request at other places.
        QTest::newRow("token as the request line")
            << QByteArray("X-OBRE-Proxy-Token: TOKEN\r\nContent-Length: 5\r\n\r\nGET /") << QByteArray("403 Forbidden");
        QTest::newRow("token again after a bare LF")
            << QByteArray("GET / HTTP/1.1\r\nX-OBRE-Proxy-Token: TOKEN\r\nX-A: 1\nX-OBRE-Proxy-Token: TOKEN\r\n\r\n")
            << QByteArray("400 Bad Request");
    }
    void requestsWithoutTheTokenAreRefused()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, status);
        OBRETLSProxy *proxy = acquire(m_upstream->port());
        RawClient client(*proxy);
        client.send(request.replace("TOKEN", proxy->token()));
        QVERIFY(client.closedByPeer());
        QVERIFY2(client.received.startsWith("HTTP/1.1 " + status + "\r\n"), client.received.constData());
        QCOMPARE(m_upstream->connectionsAccepted(), 0);
    }

    // 1,000,000 bytes without the blank line still wait; one more aborts before any upstream.
    void headSizeBound()
    {
        OBRETLSProxy *proxy = acquire(m_upstream->port());
        const QByteArray start =
            "GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\nX-OBRE-Proxy-Token: " + proxy->token() + "\r\nX-Pad: ";
        const QByteArray exact = start + QByteArray(1'000'000 - start.size(), 'p');

        RawClient waiting(*proxy);
        waiting.send(exact);
        waiting.send("\r\n\r\n");
        QVERIFY(waiting.closedByPeer());
        QVERIFY(waiting.received.startsWith("HTTP/1.1 200"));

        // The fault is told with the diagnostics off.
        const SessionLines lines;
        RawClient oversized(*proxy);
        oversized.send(exact + 'p');
        QVERIFY(oversized.closedByPeer());
        QVERIFY(oversized.received.isEmpty());
        QCOMPARE(m_upstream->connectionsAccepted(), 1);
        QVERIFY(waitUntil([&] { return lines.texts().contains(u"header block too large (>1MB) \u2014 aborting"_s); }));
        QVERIFY(waitUntil([&] { return proxy->activeSessions() == 0; }));
    }

    // After the 101 the frames flow both ways; the session ends when the client goes.
    void webSocketEcho()
    {
        WebSocketEchoServer echo(m_certs->serverConfiguration());
        OBRETLSProxy *proxy = acquire(echo.port());
        RawClient client(*proxy);
        client.send(get("/ws", proxy->token(), "Upgrade: websocket\r\nConnection: Upgrade\r\n"));
        QVERIFY(waitUntil([&] { return client.received.endsWith("\r\n\r\n"); }));
        QVERIFY(client.received.startsWith("HTTP/1.1 101"));
        QVERIFY(echo.requestHead.contains("\r\nConnection: Upgrade\r\n"));
        QVERIFY(!echo.requestHead.contains("X-OBRE-Proxy-Token"));
        client.received.clear();
        const QByteArray frame("\x81\x05hello", 7);
        client.send(frame);
        QVERIFY(waitUntil([&] { return client.received == frame; }));
        client.send(frame + frame);
        QVERIFY(waitUntil([&] { return client.received == frame + frame + frame; }));
        QCOMPARE(proxy->activeSessions(), 1);
        client.socket.disconnectFromHost();
        QVERIFY(waitUntil([&] { return proxy->activeSessions() == 0; }));
    }

    // An upstream certificate no one trusts fails the session; once the operator pins that
    // certificate for the host and port, it passes; another certificate there still fails.
    void upstreamCertificateMustBePinned()
    {
        QVERIFY(m_certs->issueSelfSigned(QStringLiteral("proxyself"), QStringLiteral("127.0.0.1"),
                                         QStringLiteral("subjectAltName=IP:127.0.0.1")));
        TestHttpServer selfSigned;
        selfSigned.route("GET", QStringLiteral("/{rest*}"), [](const HttpRequest &) { return HttpResponse::text("ok"); });
        QVERIFY(selfSigned.listenTls(m_certs->serverConfiguration(TestCertificates::NoClientCertificate,
                                                                  QStringLiteral("proxyself"))));
        OBRETLSProxy *proxy = acquire(selfSigned.port());

        std::optional<SessionLines> lines(std::in_place);
        RawClient refused(*proxy);
        refused.send(get("/", proxy->token()));
        QVERIFY(refused.closedByPeer());
        QVERIFY(refused.received.isEmpty());
        QVERIFY(selfSigned.requests().isEmpty());
        QVERIFY(waitUntil([&] {
            const QStringList texts = lines->texts();
            return std::any_of(texts.cbegin(), texts.cend(), [](const QString &t) { return t.startsWith(u"upstream failed: "); });
        }));
        lines.reset();

        m_trust->trust(QStringLiteral("127.0.0.1"), selfSigned.port(), QStringLiteral("00:11"));
        RawClient otherPinned(*proxy);
        otherPinned.send(get("/", proxy->token()));
        QVERIFY(otherPinned.closedByPeer());
        QVERIFY(otherPinned.received.isEmpty());

        m_trust->trust(QStringLiteral("127.0.0.1"), selfSigned.port(),
                       WebTLSChallenge::sha256Fingerprint(m_certs->certificate(QStringLiteral("proxyself"))));
        ProxyDiagnosticsLog::setDefaultsSwitch(true);
        lines.emplace();
        RawClient trusted(*proxy);
        trusted.send(get("/", proxy->token()));
        QVERIFY(trusted.closedByPeer());
        QCOMPARE(trusted.body(), QByteArray("ok"));
        QVERIFY2(lines->texts().contains(u"upstream verify_block fired host=127.0.0.1:"_s
                                         + QString::number(selfSigned.port()) + u" — accepting (operator trusted)"_s),
                 qPrintable(lines->texts().join(u'\n')));
    }

    // Over the limit a connection gets 503; connections that never send a head time out.
    void sessionLimitAndHeadTimeOut()
    {
        m_proxies->limits.maxSessions = 2;
        m_proxies->limits.headTimeoutMs = 500;
        OBRETLSProxy *proxy = acquire(m_upstream->port());
        RawClient first(*proxy);
        RawClient second(*proxy);
        QVERIFY(first.connected() && second.connected());
        QVERIFY(waitUntil([&] { return proxy->activeSessions() == 2; }));
        RawClient third(*proxy);
        QVERIFY(third.closedByPeer());
        QVERIFY(third.received.startsWith("HTTP/1.1 503"));
        QVERIFY(first.closedByPeer());
        QVERIFY(second.closedByPeer());
        QVERIFY(waitUntil([&] { return proxy->activeSessions() == 0; }));
    }

    // A kept-alive connection is answered, then closed once nothing has moved for the idle time.
    void quietRelayIsClosed()
    {
        m_proxies->limits.idleTimeoutMs = 400;
        OBRETLSProxy *proxy = acquire(m_upstream->port());
        RawClient client(*proxy);
        client.send(get("/first", proxy->token(), "Connection: keep-alive\r\n"));
        QVERIFY(waitUntil([&] { return client.received.contains("body=0"); }));
        QCOMPARE(client.socket.state(), QAbstractSocket::ConnectedState);
        QVERIFY(client.closedByPeer());
        QVERIFY(waitUntil([&] { return proxy->activeSessions() == 0; }));
    }

    // One proxy per upstream (host in any case), each on its own loopback address; the last
    // release stops it, and releases without a holder change nothing.
    void managerSharesAndCounts()
    {
        auto a = m_proxies->acquire(QStringLiteral("Host-A"), 8443);
        auto b = m_proxies->acquire(QStringLiteral("host-a"), 8443);
        auto c = m_proxies->acquire(QStringLiteral("host-a"), 443);
        QVERIFY(a && b && c);
        QCOMPARE(*a, *b);
        QCOMPARE((*a)->upstreamHost, QStringLiteral("Host-A"));
        QCOMPARE(m_proxies->refcount(QStringLiteral("HOST-A"), 8443), 2);
        QVERIFY((*a)->address() != (*c)->address());
        QVERIFY((*a)->address().isLoopback() && (*c)->address().isLoopback());
        QCOMPARE(m_proxies->tokenFor((*a)->address().toString(), (*a)->localPort()), (*a)->token());
        QVERIFY((*a)->token() != (*c)->token());
        QCOMPARE(m_proxies->tokenFor(QStringLiteral("127.0.0.1"), (*a)->localPort()), std::nullopt);

        // Loopback only, and only on its own address. A connection there can still succeed without
        // the proxy: the system may join the socket to itself when it picks the port for its own
        // end, or another program may listen there. So what answers is told apart: the proxy
        // takes its connections in order, so once it has answered one made after, it would hold
        // a session for this one, which sends nothing.
        QTcpSocket elsewhere;
        elsewhere.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), quint16((*a)->localPort()));
        if (elsewhere.waitForConnected(2000)) {
            RawClient after(**a);
            after.send("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
            QVERIFY(after.closedByPeer());
            QVERIFY2(after.received.startsWith("HTTP/1.1 403 Forbidden\r\n"), after.received.constData());
            QVERIFY2(waitUntil([&] { return (*a)->activeSessions() == 0; }), "the proxy took a connection to 127.0.0.1");
        }

        m_proxies->release(QStringLiteral("HOST-A"), 8443);
        QVERIFY((*a)->isRunning());
        const QString address = (*a)->address().toString();
        const int port = (*a)->localPort();
        QVERIFY(m_proxies->ports.isReserved(port));
        m_proxies->release(QStringLiteral("host-a"), 8443);
        QCOMPARE(m_proxies->proxy(QStringLiteral("host-a"), 8443), nullptr);
        QVERIFY(!m_proxies->ports.isReserved(port));
        QCOMPARE(m_proxies->tokenFor(address, port), std::nullopt);
        m_proxies->release(QStringLiteral("host-a"), 8443);
        m_proxies->release(QStringLiteral("never"), 1);
        QCOMPARE(m_proxies->proxyCount(), 1);
        auto again = m_proxies->acquire(QStringLiteral("host-a"), 8443);
        QVERIFY(again);
        QCOMPARE(m_proxies->refcount(QStringLiteral("host-a"), 8443), 1);
    }

    // An upstream that refuses for now is waited for, told once, and reached once it listens.
    void refusedUpstreamIsWaitedFor()
    {
        QMutex mutex;
        QStringList lines;
        const DiagnosticSink previous = installDiagnosticSink([&](const DiagnosticLine &line) {
            if (line.tag.startsWith(u"proxy.session.")) {
                const QMutexLocker lock(&mutex);
                lines << line.text;
            }
        });
        const auto told = [&](const QString &start) {
            const QMutexLocker lock(&mutex);
            return int(std::ranges::count_if(lines, [&](const QString &line) { return line.startsWith(start); }));
        };
        quint16 port = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            port = probe.serverPort();
        }
        OBRETLSProxy *proxy = acquire(port);
        QVERIFY(proxy);
        RawClient client(*proxy);
        client.send(get("/late", proxy->token()));
        QVERIFY(waitUntil([&] { return told(u"upstream waiting: "_s) == 1; }));
        TestHttpServer late;
        late.route("GET", QStringLiteral("/late"), [](const HttpRequest &) { return HttpResponse::text("arrived"); });
        QVERIFY(late.listenTls(m_certs->serverConfiguration(), port));
        QVERIFY(waitUntil([&] { return client.received.endsWith("arrived"); }));
        installDiagnosticSink(previous);
        QCOMPARE(told(u"upstream waiting: "_s), 1);
        QCOMPARE(told(u"upstream failed: "_s), 0);
    }

    // A port the program handed to another of its users (a web UI's forward whose kubectl has
    // not bound it yet) is never given to a proxy as well.
    void proxiesSkipPortsTheProgramHandedOut()
    {
        LocalPortAllocator &program = m_proxies->ports;
        const std::optional<int> taken = program.allocate();
        QVERIFY(taken);
        m_proxies->ports.setStartOffset([port = *taken] { return port - LocalPortAllocator::firstPort; });
        OBRETLSProxy *proxy = acquire(m_upstream->port());
        program.release(*taken);
        m_proxies->ports.setStartOffset({});
        QVERIFY(proxy);
        QVERIFY(proxy->localPort() != *taken);
    }

    // A proxy whose listener cannot be made gives its reserved port back and registers nothing.
    void failedStartReturnsThePort()
    {
        // The first proxy listens on the first address of the range: occupy it at a port the
        // allocator would hand out.
        const QHostAddress first(QStringLiteral("127.77.0.1"));
        QTcpServer occupant;
        int port = LocalPortAllocator::firstPort;
        for (; port < LocalPortAllocator::firstPort + LocalPortAllocator::portCount; ++port)
            if (LocalPortAllocator::canBind(port) && occupant.listen(first, quint16(port)))
                break;
        QVERIFY(occupant.isListening());
        m_proxies->ports.setStartOffset([port] { return port - LocalPortAllocator::firstPort; });
        const auto failed = m_proxies->acquire(QStringLiteral("Host-A"), 8443);
        QVERIFY(!failed);
        QCOMPARE(failed.error().error, OBRETLSProxyManager::ProxyError::listenerStartFailed);
        QVERIFY2(failed.error().description().startsWith(u"Could not bind TLS proxy listener: "_s),
                 qPrintable(failed.error().description()));
        QVERIFY(!m_proxies->ports.isReserved(port));
        QCOMPARE(m_proxies->proxyCount(), 0);
        QCOMPARE(m_proxies->refcount(QStringLiteral("host-a"), 8443), 0);
    }

    // With every loopback port of the range taken, acquiring fails with its fixed text, tells
    // so, and registers nothing; a release of that upstream then does nothing.
    void noFreePortRegistersNothing()
    {
        auto held = m_proxies->acquire(QStringLiteral("kept"), 443);
        QVERIFY(held);
        m_proxies->ports.reserveAllForTest();
        QStringList lines;
        const DiagnosticSink previous = installDiagnosticSink([&](const DiagnosticLine &line) {
            if (line.tag.startsWith(u"TLS-CRASH-DIAG-M") || line.tag == u"proxy.mgr")
                lines << line.line();
        });
        const auto failed = m_proxies->acquire(QStringLiteral("Host-B"), 8443);
        m_proxies->release(QStringLiteral("Host-B"), 8443);
        installDiagnosticSink(previous);
        QVERIFY(!failed);
        QCOMPARE(failed.error().error, OBRETLSProxyManager::ProxyError::noLocalPort);
        QCOMPARE(failed.error().description(), u"No free localhost port available for TLS proxy"_s);
        QCOMPARE(lines, (QStringList{u"[TLS-CRASH-DIAG-M01] mgr.acquire ENTRY host=Host-B:8443"_s,
                                     u"[TLS-CRASH-DIAG-M03] LocalPortAllocator.shared.reserve BEFORE"_s,
                                     u"[TLS-CRASH-DIAG-M04] no free local port \u2014 throwing"_s}));
        QCOMPARE(m_proxies->proxyCount(), 1);
        QCOMPARE(m_proxies->proxy(QStringLiteral("host-b"), 8443), nullptr);
        QCOMPARE(m_proxies->refcount(QStringLiteral("host-b"), 8443), 0);
        // The running proxy is still handed out: reuse takes no port.
        auto again = m_proxies->acquire(QStringLiteral("KEPT"), 443);
        QVERIFY(again);
        QCOMPARE(*again, *held);
        QCOMPARE(m_proxies->refcount(QStringLiteral("kept"), 443), 2);
    }

    // Each step of handing out a proxy is told on standard output, in order.
    void managerTellsEachStep()
    {
        QMutex mutex;
        QStringList lines;
        const DiagnosticSink previous = installDiagnosticSink([&](const DiagnosticLine &line) {
            if (line.tag.startsWith(u"TLS-CRASH-DIAG-M") || line.tag == u"proxy.mgr") {
                const QMutexLocker lock(&mutex);
                lines << line.line();
            }
        });
        auto first = m_proxies->acquire(QStringLiteral("Host-A"), 8443);
        auto second = m_proxies->acquire(QStringLiteral("host-a"), 8443);
        // The proxy is the manager's until its last release: its port is read before.
        const QString port = first ? QString::number((*first)->localPort()) : QString();
        m_proxies->release(QStringLiteral("host-a"), 8443);
        m_proxies->release(QStringLiteral("Host-A"), 8443);
        m_proxies->release(QStringLiteral("Host-A"), 8443);
        installDiagnosticSink(previous);
        QVERIFY(first && second);
        const QMutexLocker lock(&mutex);
        QCOMPARE(lines, (QStringList{
                            u"[TLS-CRASH-DIAG-M01] mgr.acquire ENTRY host=Host-A:8443"_s,
                            u"[TLS-CRASH-DIAG-M03] LocalPortAllocator.shared.reserve BEFORE"_s,
                            u"[TLS-CRASH-DIAG-M05] reserved localPort="_s + port,
                            u"[TLS-CRASH-DIAG-M06] OBRETLSProxy init OK, calling start()"_s,
                            u"[TLS-CRASH-DIAG-M07] proxy.start() returned"_s,
                            u"[TLS-CRASH-DIAG-M09] dict updated, returning proxy localPort="_s + port,
                            u"[proxy.mgr] acquired host=Host-A:8443 localPort="_s + port,
                            u"[TLS-CRASH-DIAG-M01] mgr.acquire ENTRY host=host-a:8443"_s,
                            u"[TLS-CRASH-DIAG-M02] reuse-path localPort="_s + port + u" refcount=2"_s,
                            u"[proxy.mgr] reuse host=host-a:8443 localPort="_s + port + u" refcount=2"_s,
                            u"[proxy.mgr] released host=host-a:8443 refcount=1"_s,
                            u"[proxy.mgr] shut down host=Host-A:8443 localPort="_s + port,
                        }));
    }

    // Answering a held challenge tells each step (the console gets its short lines) and calls the
    // completion once: an answer given from inside the completion, or again later, finds nothing.
    void answeringAHeldChallengeTellsEachStep()
    {
        QStringList lines;
        const DiagnosticSink previous = installDiagnosticSink([&](const DiagnosticLine &line) {
            if (line.tag.startsWith(u"TLS-CRASH-DIAG-R") || line.tag == u"web.debug")
                lines << line.line();
        });
        WebTabState state;
        int calls = 0;
        // The held credential carries one certificate; the one passed to the answer carries none.
        const ServerTrustCredential held{{QSslCertificate()}};
        std::optional<ServerTrustCredential> given;
        state.holdTLSChallenge([&](AuthChallengeDisposition, std::optional<ServerTrustCredential> credential) {
            ++calls;
            given = credential;
            state.releaseHeldTLSChallenge(AuthChallengeDisposition::cancelAuthenticationChallenge);
        }, held);
        const test::ConsoleSince logged;
        state.releaseHeldTLSChallenge(AuthChallengeDisposition::useCredential, ServerTrustCredential{});
        installDiagnosticSink(previous);
        QCOMPARE(calls, 1);
        QVERIFY(given && given->chain.isEmpty());

        QCOMPARE(lines, (QStringList{
                            u"[TLS-CRASH-DIAG-R01] releaseHeldTLSChallenge ENTRY disposition=0 credentialParamNonNil=true"_s,
                            u"[TLS-CRASH-DIAG-R03] handler captured locally, clearing pendingTLSCompletion"_s,
                            u"[TLS-CRASH-DIAG-R04] credential resolved hasCredential=true, clearing pendingTLSCredential"_s,
                            u"[web.debug] releaseHeldTLSChallenge disposition=0 hasCredential=true"_s,
                            u"[TLS-CRASH-DIAG-R05] INVOKING handler(disposition, credential) \u2014 THIS is the WK completion-handler call"_s,
                            u"[TLS-CRASH-DIAG-R01] releaseHeldTLSChallenge ENTRY disposition=2 credentialParamNonNil=false"_s,
                            u"[TLS-CRASH-DIAG-R02] no held handler \u2014 returning (idempotent no-op)"_s,
                            u"[TLS-CRASH-DIAG-R06] handler returned \u2014 WK accepted the credential disposition"_s,
                        }));
        const auto console = [&logged] {
            QStringList texts;
            for (const LogMessage &message : logged.messages())
                if (message.source == LogSource::security && message.text.startsWith(u"[TLS-CRASH-DIAG-R"))
                    texts << message.text;
            return texts;
        };
        QTRY_COMPARE(console(), (QStringList{
                              u"[TLS-CRASH-DIAG-R01] releaseHeldTLSChallenge ENTRY disposition=0"_s,
                              u"[TLS-CRASH-DIAG-R05] INVOKING handler(disposition, credential) NOW"_s,
                              u"[TLS-CRASH-DIAG-R01] releaseHeldTLSChallenge ENTRY disposition=2"_s,
                              u"[TLS-CRASH-DIAG-R02] no held handler, no-op"_s,
                              u"[TLS-CRASH-DIAG-R06] handler returned normally"_s,
                          }));

        // Without a credential of its own, an answer hands over the held one, a refusal too.
        WebTabState refused;
        refused.holdTLSChallenge([&](AuthChallengeDisposition, std::optional<ServerTrustCredential> credential) {
            given = credential;
        }, held);
        refused.releaseHeldTLSChallenge(AuthChallengeDisposition::cancelAuthenticationChallenge);
        QVERIFY(given && given->chain.size() == 1);
        given.reset();
        refused.holdTLSChallenge([&](AuthChallengeDisposition, std::optional<ServerTrustCredential> credential) {
            given = credential;
        }, std::nullopt);
        refused.releaseHeldTLSChallenge(AuthChallengeDisposition::useCredential);
        QVERIFY(!given); // a credential answered once is not handed to the next challenge
    }

    // The switch: OBRE_PROXY_DIAG=1 turns it on whatever the defaults say; any other value
    // leaves it to the defaults' "OBREProxyDiag", followed as it changes (missing is off).
    void diagnosticsSwitch()
    {
        QTemporaryDir dir;
        UserDefaults defaults(dir.path() + QStringLiteral("/defaults.conf"));
        const QByteArray saved = qgetenv("OBRE_PROXY_DIAG");
        ProxyDiagnosticsLog::followDefaults(defaults);
        qunsetenv("OBRE_PROXY_DIAG");
        QVERIFY(!ProxyDiagnosticsLog::proxyDiagEnabled());
        defaults.setValue(QStringLiteral("OBREProxyDiag"), true);
        QVERIFY(ProxyDiagnosticsLog::proxyDiagEnabled());
        qputenv("OBRE_PROXY_DIAG", "0");
        QVERIFY(ProxyDiagnosticsLog::proxyDiagEnabled());
        defaults.setValue(QStringLiteral("OBREProxyDiag"), false);
        QVERIFY(!ProxyDiagnosticsLog::proxyDiagEnabled());
        qputenv("OBRE_PROXY_DIAG", "true");
        QVERIFY(!ProxyDiagnosticsLog::proxyDiagEnabled());
        qputenv("OBRE_PROXY_DIAG", "1");
        QVERIFY(ProxyDiagnosticsLog::proxyDiagEnabled());
        qunsetenv("OBRE_PROXY_DIAG");
        defaults.setValue(QStringLiteral("OBREProxyDiag"), true);
        defaults.remove(QStringLiteral("OBREProxyDiag"));
        QVERIFY(!ProxyDiagnosticsLog::proxyDiagEnabled());

        UserDefaults already(dir.path() + QStringLiteral("/on.conf"));
        already.setValue(QStringLiteral("OBREProxyDiag"), true);
        ProxyDiagnosticsLog::followDefaults(already); // a switch set before the start counts
        QVERIFY(ProxyDiagnosticsLog::proxyDiagEnabled());
        if (!saved.isNull())
            qputenv("OBRE_PROXY_DIAG", saved);
    }

    // The switchable log: private to the user, bounded, and free of cookie names, cookie
    // values and query strings.
    void diagnosticsLogKeepsNoSecrets()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/OBRE/proxy-diag.log");
        ProxyDiagnosticsLog::setFilePathForTesting(path);
        ProxyDiagnosticsLog::proxyDiagLog(QStringLiteral("t"), QStringLiteral("off"));
        QVERIFY(!QFile::exists(path));

        ProxyDiagnosticsLog::setDefaultsSwitch(true);
        OBRETLSProxy *proxy = acquire(m_upstream->port());
        RawClient client(*proxy);
        client.send(get("/page?ticket=secretquery", proxy->token(), "Cookie: cookiename=cookievalue\r\n"));
        QVERIFY(client.closedByPeer());
        QVERIFY(waitUntil([&] { return proxy->activeSessions() == 0; }));
        ProxyDiagnosticsLog::waitForWrites();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray log = file.readAll();
        QVERIFY2(log.contains("REQ GET /page → 127.0.0.1:") && log.contains("cookieHeader=present cookies=1"), log);
        QVERIFY2(log.contains("RESP status=200 for GET /page"), log);
        QVERIFY2(log.contains("  Set-Cookie secure=true httponly=false domain=absent path=/ samesite=none expiry=false rewritten=true"), log);
        for (const char *secret : {"secretquery", "ticket", "cookiename", "cookievalue", "sessname", "secretvalue"})
            QVERIFY2(!log.contains(secret), secret);
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ \\[proxy-diag\\.\\w+\\] REQ"))
                    .match(QString::fromUtf8(log))
                    .hasMatch());
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, 0600u);

        const QString line(2000, u'x');
        for (int i = 0; i < 1200; ++i)
            ProxyDiagnosticsLog::appendProxyDiagFile(line);
        ProxyDiagnosticsLog::waitForWrites();
        QVERIFY(QFileInfo(path).size() <= ProxyDiagnosticsLog::maxFileBytes);
        QVERIFY(QFileInfo(path + QStringLiteral(".1")).size() <= ProxyDiagnosticsLog::maxFileBytes);
        QVERIFY(QFileInfo(path + QStringLiteral(".1")).size() > ProxyDiagnosticsLog::maxFileBytes / 2);
    }

    // Entries handed over from two threads one after the other are appended whole and in that
    // order, each after its timestamp; the first one makes the missing folder.
    void diagnosticsEntriesKeepTheirOrder()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/OBRE/proxy-diag.log");
        ProxyDiagnosticsLog::setFilePathForTesting(path);
        const QString body(3000, u'x');
        const auto append = [&](QChar from) {
            for (int i = 0; i < 50; ++i)
                ProxyDiagnosticsLog::appendProxyDiagFile(from + QString::number(i) + u' ' + body);
        };
        std::thread first(append, u'A');
        first.join();
        std::thread second(append, u'B');
        second.join();
        ProxyDiagnosticsLog::waitForWrites();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = file.readAll().split('\n');
        QCOMPARE(lines.takeLast(), QByteArray());
        QCOMPARE(lines.size(), 100);
        const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ $"));
        for (int i = 0; i < 100; ++i) {
            const QString entry = QString::fromUtf8(lines[i]);
            const QString expected = QChar(i < 50 ? u'A' : u'B') + QString::number(i % 50) + u' ' + body;
            QVERIFY2(entry.endsWith(expected) && stamp.match(entry.chopped(expected.size())).hasMatch(),
                     qPrintable(entry.left(40)));
        }
    }

    // The listener's life is told from start to stop; a proxy that never started tells nothing.
    void listenerTellsItsStates()
    {
        QMutex mutex;
        QStringList lines;
        const DiagnosticSink previous = installDiagnosticSink([&](const DiagnosticLine &line) {
            if (line.tag == u"proxy") {
                const QMutexLocker lock(&mutex);
                lines << line.line();
            }
        });
        {
            OBRETLSProxy idle(QStringLiteral("idle.example"), 443, QHostAddress::LocalHost);
            idle.stop();
        }
        OBRETLSProxy proxy(QStringLiteral("up.example"), 8443, QHostAddress::LocalHost);
        const auto started = proxy.start();
        const QString port = QString::number(proxy.localPort());
        proxy.start();
        proxy.stop();
        installDiagnosticSink(previous);
        QVERIFY2(started, qPrintable(started ? QString() : started.error()));
        const QString tail = u" localPort="_s + port + u" upstream=up.example:8443"_s;
        const QMutexLocker lock(&mutex);
        QCOMPARE(lines, (QStringList{u"[proxy] listener state=ready"_s + tail, u"[proxy] started"_s + tail,
                                     u"[proxy] listener state=cancelled"_s + tail, u"[proxy] stopped"_s + tail}));
    }

    // An upstream whose stream breaks (bytes that are no TLS record) is told apart by whether
    // its response head had reached the web view.
    void upstreamReceiveErrorNamesTheHeadPhase_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QString>("line");
        QTest::newRow("head cut short") << QByteArray("HTTP/1.1 200 OK\r\nX-Half: yes\r\n")
                                        << u"up→down receive error during headers: "_s;
        QTest::newRow("head delivered") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial")
                                        << u"up→down receive error: "_s;
    }
    void upstreamReceiveErrorNamesTheHeadPhase()
    {
        QFETCH(QByteArray, sent);
        QFETCH(QString, line);
        QSslServer upstream;
        upstream.setSslConfiguration(m_certs->serverConfiguration());
        QVERIFY(upstream.listen(QHostAddress::LocalHost, 0));
        QPointer<QSslSocket> served;
        bool answered = false;
        connect(&upstream, &QSslServer::pendingConnectionAvailable, this, [&] {
            served = qobject_cast<QSslSocket *>(upstream.nextPendingConnection());
            connect(served, &QSslSocket::readyRead, served, [&] {
                if (served->readAll().contains("\r\n\r\n") && !std::exchange(answered, true))
                    served->write(sent);
            });
        });
        OBRETLSProxy *proxy = acquire(upstream.serverPort());
        QVERIFY(proxy);
        const SessionLines lines;
        RawClient client(*proxy);
        client.send(get("/", proxy->token()));
        QVERIFY(waitUntil([&] {
            return served && answered && served->bytesToWrite() == 0 && served->encryptedBytesToWrite() == 0;
        }));
        // Wait for what a complete head lets through, so that the break comes after it.
        if (sent.contains("\r\n\r\n"))
            QVERIFY(waitUntil([&] { return client.received.endsWith("partial"); }));
        else
            QTest::qWait(100);
        const char garbage[] = "not a TLS record at all, just bytes";
        QCOMPARE(::write(int(served->socketDescriptor()), garbage, sizeof garbage), qint64(sizeof garbage));
        QVERIFY(waitUntil([&] {
            const QStringList texts = lines.texts();
            return std::any_of(texts.cbegin(), texts.cend(),
                               [](const QString &t) { return t.startsWith(u"up→down receive error"); });
        }));
        const QStringList texts = lines.texts();
        QVERIFY2(std::any_of(texts.cbegin(), texts.cend(), [&](const QString &t) { return t.startsWith(line); }),
                 qPrintable(texts.join(u'\n')));
    }
};

OBRE_TEST(ProxyHeaderRewriteTest)
OBRE_TEST(ProxyRequestStreamTest)
OBRE_TEST(ProxyResponseStreamTest)
OBRE_TEST(TLSProxyTest)
#include "TLSProxyTest.moc"
