// What the local TLS proxy reads on one connection: the web view's requests, then (after a NUL)
// the upstream's responses. Each side is framed into heads and bodies, its heads rewritten as
// the proxy rewrites them, and the rewritten bytes framed again: a rewrite that moved a message
// boundary would let a body pass as a head upstream or in the browser.
#include "FuzzTarget.h"
#include "web/ProxyHeaderRewrite.h"
#include "web/ProxyRequestStream.h"
#include "web/ProxyResponseStream.h"

namespace obre::fuzz::proxy_http {

namespace {

using namespace obre::ProxyHeaderRewrite;

// A side's messages: each head, and the body bytes after it (adjacent body pieces joined, as
// a feed in other chunks cuts them elsewhere).
struct Framing {
    QList<QByteArray> pieces; // head, body, head, body…; a body may be empty
    QList<bool> heads;
    int error = 0;
    bool operator==(const Framing &) const = default;

    void add(bool isHead, const QByteArray &bytes)
    {
        if (!isHead && !heads.isEmpty() && !heads.last()) {
            pieces.last() += bytes;
            return;
        }
        pieces << bytes;
        heads << isHead;
    }
    QByteArray joined() const
    {
        QByteArray all;
        for (const QByteArray &piece : pieces)
            all += piece;
        return all;
    }
};

// The request side, in chunks of `step` bytes (0: all at once). A WebSocket upgrade ends the
// HTTP part of the connection, as in the proxy.
Framing frameRequests(const QByteArray &bytes, qsizetype step)
{
    ProxyRequestStream stream;
    Framing framing;
    const qsizetype chunk = step > 0 ? step : std::max<qsizetype>(1, bytes.size());
    for (qsizetype at = 0; at < bytes.size(); at += chunk)
        for (const ProxyRequestStream::Piece &piece : stream.feed(bytes.mid(at, chunk))) {
            framing.add(piece.isHead, piece.bytes);
            if (piece.isHead && isWebSocketUpgrade(QString::fromUtf8(piece.bytes)))
                stream.passRest();
        }
    framing.error = int(stream.error());
    return framing;
}

Framing frameResponses(const QByteArray &bytes, const QList<QByteArray> &methods, qsizetype step)
{
    ProxyResponseStream stream;
    for (const QByteArray &method : methods)
        stream.expect(method);
    Framing framing;
    const qsizetype chunk = step > 0 ? step : std::max<qsizetype>(1, bytes.size());
    for (qsizetype at = 0; at < bytes.size(); at += chunk)
        for (const ProxyResponseStream::Piece &piece : stream.feed(bytes.mid(at, chunk)))
            framing.add(piece.kind == ProxyResponseStream::Kind::head, piece.bytes);
    framing.add(false, stream.finish());
    return framing;
}

bool hasBareLineBreak(const QByteArray &head)
{
    for (qsizetype i = 0; i < head.size(); ++i)
        if ((head[i] == '\r' && (i + 1 == head.size() || head[i + 1] != '\n'))
            || (head[i] == '\n' && (i == 0 || head[i - 1] != '\r')))
            return true;
    return false;
}

QByteArray rewrittenRequest(const QByteArray &head)
{
    QString text = removeHeader(QString::fromUtf8(head), tokenHeaderName);
    text = replaceHostHeader(text, upstreamHostHeader(QStringLiteral("dashboard.example.com"), 8443));
    return text.toUtf8();
}

} // namespace

Verdict fuzzOne(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype cut = input.indexOf('\0');
    const QByteArray requests = cut < 0 ? input : input.left(cut);
    const QByteArray responses = cut < 0 ? QByteArray() : input.mid(cut + 1);

    // After an error the proxy sends nothing more, so what came out before it depends on the
    // chunks; the error itself does not.
    const Framing sent = frameRequests(requests, 0);
    for (qsizetype step : {1, 7})
        if (const Framing other = frameRequests(requests, step);
            other.error != sent.error || (sent.error == 0 && other != sent))
            return QStringLiteral("the requests frame differently when they arrive in other chunks");
    if (!requests.startsWith(sent.joined()))
        return QStringLiteral("the request pieces are not the bytes that arrived");
    // The head of a WebSocket upgrade is recognised as received, before its rewrite; what
    // follows it is no HTTP and so framed no more.
    QList<QByteArray> methods;
    QByteArray rewritten;
    qsizetype framed = 0;
    for (; framed < sent.pieces.size(); ++framed) {
        const QByteArray &piece = sent.pieces[framed];
        if (!sent.heads[framed]) {
            rewritten += piece;
            continue;
        }
        if (!piece.endsWith("\r\n\r\n") || hasBareLineBreak(piece))
            return QStringLiteral("a request head that is not CR LF lines ending in a blank one: %1")
                .arg(QString::fromLatin1(piece.toPercentEncoding()));
        const QString head = QString::fromUtf8(piece);
        methods << requestMethod(head).value_or(QStringLiteral("?")).toLatin1();
        pathForLog(requestPath(head).value_or(QString()));
        cookieCount(head);
        rewritten += rewrittenRequest(piece);
        if (isWebSocketUpgrade(head)) {
            ++framed;
            break;
        }
    }
    if (sent.error == 0) {
        const Framing again = frameRequests(rewritten, 0);
        if (again.heads.size() < framed || again.heads.first(framed) != sent.heads.first(framed))
            return QStringLiteral("the rewritten requests frame into other messages");
        for (qsizetype i = 0; i < framed; ++i)
            if (!sent.heads[i] && again.pieces[i] != sent.pieces[i])
                return QStringLiteral("a request body changed with the rewrite of its head");
    }

    const Framing received = frameResponses(responses, methods, 0);
    if (frameResponses(responses, methods, 1) != received || frameResponses(responses, methods, 5) != received)
        return QStringLiteral("the responses frame differently when they arrive in other chunks");
    if (received.joined() != responses)
        return QStringLiteral("the response pieces are not the bytes that arrived");
    QByteArray shown;
    for (qsizetype i = 0; i < received.pieces.size(); ++i) {
        if (!received.heads[i]) {
            shown += received.pieces[i];
            continue;
        }
        const RewrittenHead head = rewriteResponseHead(received.pieces[i]);
        const QString text = QString::fromUtf8(head.head);
        statusCode(text);
        redirectLocationForLog(text);
        setCookieSummaries(received.pieces[i]);
        shown += head.head;
    }
    const Framing again = frameResponses(shown, methods, 0);
    if (again.heads != received.heads)
        return QStringLiteral("the rewritten responses frame into other messages");
    for (qsizetype i = 0; i < received.pieces.size(); ++i)
        if (!received.heads[i] && again.pieces[i] != received.pieces[i])
            return QStringLiteral("a response body changed with the rewrite of its head");
    return {};
}

} // namespace obre::fuzz::proxy_http

OBRE_FUZZ_TARGET(proxy_http)
