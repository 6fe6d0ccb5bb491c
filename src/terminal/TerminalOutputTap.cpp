#include "terminal/TerminalOutputTap.h"

#include <QByteArray>
#include <QUrl>

namespace obre {

namespace {

const QString osc7Opener = QStringLiteral("\x1b]7;");

qsizetype lastOf(const QString &text, std::initializer_list<const char *> needles)
{
    qsizetype latest = -1;
    for (const char *needle : needles)
        latest = std::max(latest, text.lastIndexOf(QLatin1String(needle)));
    return latest;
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
    if (rest.startsWith('/')) {
        rawPath = rest;
    } else {
        const qsizetype slash = rest.indexOf('/');
        const QString host = slash < 0 ? rest : rest.left(slash);
        if (!host.isEmpty())
            report.host = host;
        rawPath = slash < 0 ? QStringLiteral("/") : rest.mid(slash);
    }
    // Percent-decoding that yields invalid UTF-8 keeps the raw path.
    const QByteArray decoded = QByteArray::fromPercentEncoding(rawPath.toUtf8());
    QString path = QString::fromUtf8(decoded);
    if (path.contains(QChar::ReplacementCharacter) && !rawPath.contains(QChar::ReplacementCharacter))
        path = rawPath;
    if (path.isEmpty())
        return std::nullopt;
    report.path = path;
    return report;
}

QList<WorkingDirectoryReport> Osc7Parser::feed(const QString &text)
{
    QList<WorkingDirectoryReport> reports;
    // Without an ESC in either part no opener can be complete or begun; keep what the parser
    // would keep and skip the scan (most output looks like this).
    if (!text.contains(QChar(0x1b)) && !m_buffer.contains(QChar(0x1b))) {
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

bool alternateScreenAfter(const QString &chunk, bool before)
{
    const qsizetype enter = lastOf(chunk, {"\x1b[?1049h", "\x1b[?1047h", "\x1b[?47h"});
    const qsizetype exit = lastOf(chunk, {"\x1b[?1049l", "\x1b[?1047l", "\x1b[?47l"});
    if (enter < 0 && exit < 0)
        return before;
    if (enter < 0)
        return false;
    if (exit < 0)
        return true;
    return exit < enter;
}

} // namespace obre
