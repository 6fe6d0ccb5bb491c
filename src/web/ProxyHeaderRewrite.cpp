#include "web/ProxyHeaderRewrite.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace obre::ProxyHeaderRewrite {

namespace {

const QRegularExpression &hostLine()
{
    static const QRegularExpression re(QStringLiteral("^Host:[ \\t]*[^\\r\\n]*"),
                                       QRegularExpression::CaseInsensitiveOption
                                           | QRegularExpression::MultilineOption);
    return re;
}

const QRegularExpression &connectionLine()
{
    static const QRegularExpression re(QStringLiteral("^Connection:[ \\t]*[^\\r\\n]*"),
                                       QRegularExpression::CaseInsensitiveOption
                                           | QRegularExpression::MultilineOption);
    return re;
}

QString flag(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

// The index of a head's first header line: past the request or status line (and any empty
// lines before it, which a server skips), which is never a header whatever it reads.
qsizetype firstHeaderLine(const QStringList &lines)
{
    qsizetype i = 0;
    while (i < lines.size() && lines[i].isEmpty())
        ++i;
    return i + 1;
}

// Blanks, tabs and the other horizontal spaces; a line break inside a head's line is no
// blank, so a bare CR or LF keeps a piece from matching.
bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimBlanks(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text[start]))
        ++start;
    while (end > start && isBlank(text[end - 1]))
        --end;
    return text.sliced(start, end - start).toString();
}

bool isSetCookieLine(const QByteArray &line)
{
    return line.size() >= 11 && line.first(11).toLower() == "set-cookie:";
}

} // namespace

bool isWebSocketUpgrade(QStringView head)
{
    return head.contains(u"upgrade: websocket", Qt::CaseInsensitive);
}

QString upstreamHostHeader(const QString &host, int port)
{
    QString name = host;
    if (host.contains(u':') && !host.startsWith(u'['))
        name = u'[' + host + u']';
    if (port == 443 || port == 80)
        return name;
    return name + u':' + QString::number(port);
}

QString replaceHostHeader(const QString &head, const QString &hostValue)
{
    // Built by hand: the value is taken literally, never as a replacement pattern.
    QString out;
    qsizetype from = 0;
    for (auto it = hostLine().globalMatch(head); it.hasNext();) {
        const auto match = it.next();
        out += QStringView(head).mid(from, match.capturedStart() - from);
        out += QStringLiteral("Host: ") + hostValue;
        from = match.capturedEnd();
    }
    out += QStringView(head).mid(from);
    return out;
}

QString forceConnectionClose(const QString &head)
{
    if (connectionLine().match(head).hasMatch()) {
        QString out = head;
        return out.replace(connectionLine(), QStringLiteral("Connection: close"));
    }
    const qsizetype end = head.lastIndexOf(u"\r\n\r\n");
    if (end < 0)
        return head;
    QString out = head;
    return out.insert(end, QStringLiteral("\r\nConnection: close"));
}

QString removeHeader(const QString &head, QLatin1StringView name)
{
    const QStringList lines = head.split(QStringLiteral("\r\n"));
    const QString prefix = name + u':';
    QStringList kept;
    for (qsizetype i = 0, first = firstHeaderLine(lines); i < lines.size(); ++i)
        if (i < first || !lines[i].startsWith(prefix, Qt::CaseInsensitive))
            kept << lines[i];
    return kept.join(QStringLiteral("\r\n"));
}

QList<QByteArray> headerValues(const QByteArray &head, QByteArrayView name)
{
    QList<QByteArray> values;
    const QList<QByteArray> lines = head.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && QByteArrayView(line).first(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            values << line.mid(colon + 1).trimmed();
    }
    return values;
}

QList<QByteArray> splitCRLFLines(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i + 1 < bytes.size(); ++i) {
        if (bytes[i] == '\r' && bytes[i + 1] == '\n') {
            lines.append(bytes.mid(start, i - start));
            start = i + 2;
            ++i;
        }
    }
    lines.append(bytes.mid(start));
    return lines;
}

QString rewriteSetCookieLine(const QString &line)
{
    const qsizetype colon = line.indexOf(u':');
    if (colon < 0)
        return line;
    const QStringList pieces = line.mid(colon + 1).split(u';');
    if (pieces.size() < 2)
        return line;
    QStringList kept{pieces.first()};
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const QString attribute = trimBlanks(pieces[i]).toLower();
        if (attribute != QLatin1StringView("secure") && attribute != QLatin1StringView("samesite=none"))
            kept.append(pieces[i]);
    }
    if (kept.size() == pieces.size())
        return line;
    return line.left(colon + 1) + kept.join(u';');
}

RewrittenHead rewriteResponseHead(const QByteArray &head)
{
    RewrittenHead out;
    QList<QByteArray> lines = splitCRLFLines(head);
    for (QByteArray &line : lines) {
        if (!isSetCookieLine(line))
            continue;
        const QString decoded = QString::fromUtf8(line);
        const QString rewritten = rewriteSetCookieLine(decoded);
        if (rewritten != decoded)
            ++out.changedSetCookies;
        line = rewritten.toUtf8();
    }
    out.head = lines.join("\r\n");
    return out;
}

std::optional<QString> requestMethod(const QString &head)
{
    if (head.isEmpty())
        return std::nullopt;
    const qsizetype blank = head.indexOf(u' ');
    return blank < 0 ? head : head.left(blank);
}

std::optional<QString> requestPath(const QString &head)
{
    const QStringList lines = head.split(QStringLiteral("\r\n"));
    for (const QString &line : lines) {
        if (line.isEmpty())
            continue;
        const QStringList fields = line.split(u' ');
        if (fields.size() < 2)
            return std::nullopt;
        return fields[1];
    }
    return std::nullopt;
}

QString pathForLog(const QString &path)
{
    const auto cut = std::find_if(path.cbegin(), path.cend(), [](QChar c) { return c == u'?' || c == u'#'; });
    return path.left(cut - path.cbegin());
}

std::optional<QString> headerValue(QStringView name, const QString &head)
{
    const QString prefix = name.toString().toLower() + u':';
    const QStringList lines = head.split(QStringLiteral("\r\n"));
    for (qsizetype i = firstHeaderLine(lines); i < lines.size(); ++i)
        if (lines[i].toLower().startsWith(prefix))
            return trimBlanks(QStringView(lines[i]).mid(prefix.size()));
    return std::nullopt;
}

int cookieCount(const QString &head)
{
    const auto cookies = headerValue(u"cookie", head);
    if (!cookies)
        return 0;
    int count = 0;
    for (const QString &piece : cookies->split(u';', Qt::SkipEmptyParts))
        if (!trimBlanks(piece).section(u'=', 0, 0).isEmpty())
            ++count;
    return count;
}

std::optional<int> statusCode(const QString &head)
{
    const QString first = head.section(QStringLiteral("\r\n"), 0, 0);
    const QStringList fields = first.split(u' ', Qt::SkipEmptyParts);
    if (fields.size() < 2)
        return std::nullopt;
    bool ok = false;
    const int code = fields[1].toInt(&ok);
    return ok ? std::optional<int>(code) : std::nullopt;
}

std::optional<QString> redirectLocationForLog(const QString &head)
{
    const auto location = headerValue(u"location", head);
    if (!location)
        return std::nullopt;
    const QUrl url(*location);
    if (url.isValid() && !url.host().isEmpty()) {
        QString out;
        if (!url.scheme().isEmpty())
            out += url.scheme() + QStringLiteral("://");
        out += url.host();
        if (url.port() >= 0)
            out += u':' + QString::number(url.port());
        return out + url.path();
    }
    for (const QString &piece : location->split(u'?'))
        if (!piece.isEmpty())
            return pathForLog(piece);
    return *location;
}

std::optional<QString> cookieAttributeValue(QStringView name, const QStringList &attributes)
{
    const QString prefix = name.toString() + u'=';
    for (const QString &attribute : attributes)
        if (attribute.startsWith(prefix))
            return attribute.mid(prefix.size());
    return std::nullopt;
}

QStringList setCookieSummaries(const QByteArray &head)
{
    QStringList summaries;
    for (const QByteArray &line : splitCRLFLines(head)) {
        if (!isSetCookieLine(line))
            continue;
        const QString decoded = QString::fromUtf8(line);
        const QStringList pieces = decoded.mid(11).split(u';');
        QStringList attributes;
        for (qsizetype i = 1; i < pieces.size(); ++i)
            attributes.append(trimBlanks(pieces[i]).toLower());
        const auto valueOr = [&](QStringView name) {
            return cookieAttributeValue(name, attributes).value_or(QStringLiteral("absent"));
        };
        const bool expiry = cookieAttributeValue(u"expires", attributes) || cookieAttributeValue(u"max-age", attributes);
        summaries.append(
            QStringLiteral("Set-Cookie secure=%1 httponly=%2 domain=%3 path=%4 samesite=%5 expiry=%6 rewritten=%7")
                .arg(flag(attributes.contains(QStringLiteral("secure"))),
                     flag(attributes.contains(QStringLiteral("httponly"))), valueOr(u"domain"), valueOr(u"path"),
                     valueOr(u"samesite"), flag(expiry), flag(rewriteSetCookieLine(decoded) != decoded)));
    }
    return summaries;
}

} // namespace obre::ProxyHeaderRewrite
