#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace obre::ProxyHeaderRewrite {

// The header the web view sends to prove it may use a loopback proxy; it never goes upstream.
inline constexpr QLatin1StringView tokenHeaderName{"X-OBRE-Proxy-Token"};

// Request side, applied in this order to the first request head of a connection.
bool isWebSocketUpgrade(QStringView head);
// The Host value for the upstream: the bare host on 80 and 443, else host ":" port; an IPv6
// literal goes in brackets.
QString upstreamHostHeader(const QString &host, int port);
QString replaceHostHeader(const QString &head, const QString &hostValue);
// Every request but a WebSocket upgrade leaves with "Connection: close": one request per connection.
QString forceConnectionClose(const QString &head);
// Drops every line of that header (case-insensitive name); the request line is no header,
// whatever it reads.
QString removeHeader(const QString &head, QLatin1StringView name);

// Bytes between CR LF pairs; joining them with CR LF gives back the input.
QList<QByteArray> splitCRLFLines(const QByteArray &bytes);
// The values of every header `name` (ASCII case folded) of a request or response head, trimmed.
QList<QByteArray> headerValues(const QByteArray &head, QByteArrayView name);

// Response side. The loopback origin is plain HTTP, where the browser drops a cookie marked
// Secure and one with SameSite=None (which needs Secure): both attributes are taken off every
// Set-Cookie line; the cookie's value, Domain, Path and the other attributes stay as sent.
QString rewriteSetCookieLine(const QString &line);
struct RewrittenHead {
    QByteArray head;
    int changedSetCookies = 0;
};
RewrittenHead rewriteResponseHead(const QByteArray &head);

// Parsers for the log lines; they never change what is sent.
std::optional<QString> requestMethod(const QString &head);
std::optional<QString> requestPath(const QString &head);
// The path with any query and fragment cut off: logs never hold query strings.
QString pathForLog(const QString &path);
std::optional<QString> headerValue(QStringView name, const QString &head);
int cookieCount(const QString &head);
std::optional<int> statusCode(const QString &head);
std::optional<QString> redirectLocationForLog(const QString &head);
// One entry per Set-Cookie line, its attributes and whether the rewrite changes it: the
// cookie's name and value are left out.
QStringList setCookieSummaries(const QByteArray &head);
std::optional<QString> cookieAttributeValue(QStringView name, const QStringList &attributes);

} // namespace obre::ProxyHeaderRewrite
