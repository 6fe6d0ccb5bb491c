#include "terminal/TerminalOutputTap.h"

#include <QByteArray>
#include <QUrl>

#include <cctype>
#include <cstring>

namespace obre {

namespace {

const QString osc7Opener = QStringLiteral("\x1b]7;");

// Whether the opener is in the text, found by its "]", rare in output (ESC is not: colours
// are full of it).
bool holdsOpener(QStringView text)
{
    for (qsizetype at = text.indexOf(u']', 1); at >= 0; at = text.indexOf(u']', at + 1))
        if (text[at - 1] == QChar(0x1b) && text.sliced(at + 1).startsWith(u"7;"))
            return true;
    return false;
}

// The text with its %XX escapes decoded; nothing when an escape is malformed or the bytes
// are no UTF-8.
std::optional<QString> percentDecoded(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    QByteArray decoded;
    decoded.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '%') {
            decoded.append(bytes[i]);
            continue;
        }
        if (i + 2 >= bytes.size() || !isxdigit(uchar(bytes[i + 1])) || !isxdigit(uchar(bytes[i + 2])))
            return std::nullopt;
        decoded.append(char(QByteArray(bytes.constData() + i + 1, 2).toInt(nullptr, 16)));
        i += 2;
    }
    if (!QByteArrayView(decoded).isValidUtf8())
        return std::nullopt;
    return QString::fromUtf8(decoded);
}

} // namespace

std::optional<WorkingDirectoryReport> Osc7Parser::parsePayload(const QString &payload)
{
    static const QString scheme = QStringLiteral("file://");
    if (!payload.startsWith(scheme))
        return std::nullopt;
    const QString rest = payload.mid(scheme.size());
    WorkingDirectoryReport report;
    QString rawPath;
    if (rest.startsWith(QLatin1Char('/'))) {
        rawPath = rest;
    } else {
        const qsizetype slash = rest.indexOf(QLatin1Char('/'));
        const QString host = slash < 0 ? rest : rest.left(slash);
        if (!host.isEmpty())
            report.host = host;
        rawPath = slash < 0 ? QStringLiteral("/") : rest.mid(slash);
    }
    const QString path = percentDecoded(rawPath).value_or(rawPath);
    if (path.isEmpty())
        return std::nullopt;
    report.path = path;
    return report;
}

QList<WorkingDirectoryReport> Osc7Parser::feed(const QString &text)
{
    QList<WorkingDirectoryReport> reports;
    // Without an opener in the kept text, the chunk or across their junction, the parser would
    // keep only the last characters: do that without copying the chunk (most output).
    if (m_buffer.size() <= 4 && !holdsOpener(text) && !(m_buffer + text.left(3)).contains(osc7Opener)) {
        m_buffer = (m_buffer + text.right(4)).right(m_buffer.size() + text.size() >= 5 ? 4 : 5);
        return reports;
    }
    m_buffer += text;
    if (m_buffer.size() > bufferLimit) {
        const qsizetype opener = m_buffer.lastIndexOf(osc7Opener);
        if (opener >= 0)
            m_buffer.remove(0, opener);
        else
            m_buffer = m_buffer.right(64);
        // An opener that never ends must not keep everything after it.
        if (m_buffer.size() > 4 * bufferLimit)
            m_buffer = m_buffer.right(64);
    }
    for (;;) {
        const qsizetype opener = m_buffer.indexOf(osc7Opener);
        if (opener < 0) {
            if (m_buffer.size() >= 5)
                m_buffer = m_buffer.right(4);
            break;
        }
        const qsizetype start = opener + osc7Opener.size();
        qsizetype end = m_buffer.indexOf(QChar(0x07), start);
        qsizetype terminatorLength = 1;
        if (end < 0) {
            end = m_buffer.indexOf(QStringLiteral("\x1b\\"), start);
            terminatorLength = 2;
        }
        if (end < 0) {
            m_buffer.remove(0, opener);
            break;
        }
        if (auto report = parsePayload(m_buffer.mid(start, end - start)))
            reports << *report;
        m_buffer.remove(0, end + terminatorLength);
    }
    return reports;
}

qsizetype indexOfByRareByte(QByteArrayView haystack, QByteArrayView needle, qsizetype anchor, qsizetype from)
{
    const char *data = haystack.data();
    const qsizetype size = haystack.size();
    for (qsizetype at = from + anchor; at < size;) {
        const void *found = memchr(data + at, needle[anchor], size_t(size - at));
        if (!found)
            return -1;
        const qsizetype start = static_cast<const char *>(found) - data - anchor;
        if (start + needle.size() <= size && haystack.sliced(start, needle.size()) == needle)
            return start;
        at = start + anchor + 1;
    }
    return -1;
}

bool alternateScreenAfter(QByteArrayView chunk, bool before)
{
    // Private-mode sequences are rare in output: walk their common prefix by its "?".
    static constexpr QByteArrayView prefix("\x1b[?");
    qsizetype enter = -1;
    qsizetype exit = -1;
    const qsizetype size = chunk.size();
    qsizetype from = 0;
    while (from < size) {
        const qsizetype at = indexOfByRareByte(chunk, prefix, 2, from);
        if (at < 0)
            break;
        const QByteArrayView rest = chunk.sliced(at + 3);
        for (const QByteArrayView mode : {QByteArrayView("1049"), QByteArrayView("1047"), QByteArrayView("47")}) {
            if (rest.size() > mode.size() && rest.startsWith(mode)) {
                const char last = rest[mode.size()];
                if (last == 'h')
                    enter = at;
                else if (last == 'l')
                    exit = at;
                break;
            }
        }
        from = at + 3;
    }
    if (enter < 0 && exit < 0)
        return before;
    if (enter < 0)
        return false;
    if (exit < 0)
        return true;
    return exit < enter;
}

bool alternateScreenAfter(const QString &chunk, bool before)
{
    return alternateScreenAfter(QByteArrayView(chunk.toUtf8()), before);
}

} // namespace obre
