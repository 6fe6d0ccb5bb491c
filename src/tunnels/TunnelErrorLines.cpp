/*
 * Cuts one chunk of ssh's error output into trimmed console lines and flags those holding a word
 * of trouble, whatever its case.
 */
#include "tunnels/TunnelErrorLines.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace obre {

namespace {

bool speaksOfTrouble(const QString &line)
{
    const QString lower = line.toLower();
    for (const char *word : {"error", "failed", "refused", "warning"})
        if (lower.contains(QLatin1StringView(word)))
            return true;
    return false;
}

} // namespace

std::optional<QList<TunnelErrorLine>> tunnelErrorLines(const QByteArray &chunk)
{
    // Stateless carries no half-read character over to a next chunk, so a chunk that ends inside a
    // multi-byte sequence counts as an error.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(chunk);
    if (utf8.hasError())
        return std::nullopt;
    static const QRegularExpression lineBreak(QStringLiteral("[\\n\\r\\x{000B}\\x{000C}\\x{0085}\\x{2028}\\x{2029}]"));
    QList<TunnelErrorLine> lines;
    // "\r\n" splits twice; the empty piece between the two is dropped below.
    for (const QString &piece : text.split(lineBreak)) {
        const QString line = piece.trimmed();
        // ssh -v is asked for only to tell a key that needs its passphrase; its chatter stays out.
        if (line.isEmpty() || line.startsWith(QLatin1StringView("debug")))
            continue;
        lines.append({line, speaksOfTrouble(line)});
    }
    return lines;
}

} // namespace obre
