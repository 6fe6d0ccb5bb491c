#include "runbooks/drivers/StepStreamSplitter.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace obre {

namespace {

// Longest "E<status>" a mark carries: a status is at most three digits.
constexpr qsizetype longestTail = 5;

} // namespace

StepStreamSplitter::StepStreamSplitter(QByteArray mark)
    : m_mark(std::move(mark))
{
}

QList<StepStreamSplitter::Piece> StepStreamSplitter::take(const QByteArray &chunk)
{
    using Kind = Piece::Kind;
    m_pending += chunk;
    QList<Piece> pieces;
    const auto output = [&](QByteArray bytes) {
        if (bytes.isEmpty())
            return;
        if (!pieces.isEmpty() && pieces.last().kind == Kind::output)
            pieces.last().bytes += bytes;
        else
            pieces << Piece{Kind::output, std::move(bytes), 0};
    };
    qsizetype from = 0;
    while (true) {
        const qsizetype at = m_pending.indexOf(m_mark, from);
        if (at < 0)
            break;
        const qsizetype tail = at + m_mark.size();
        const qsizetype newline = m_pending.indexOf('\n', tail);
        if (newline < 0 && m_pending.size() - tail <= longestTail) {
            // The mark's end has not come yet.
            output(m_pending.mid(from, at - from));
            from = at;
            m_pending.remove(0, from);
            return pieces;
        }
        const QByteArray word = newline < 0 ? QByteArray() : m_pending.mid(tail, newline - tail);
        std::optional<Piece> mark;
        if (word == "B")
            mark = Piece{Kind::began, {}, 0};
        else if (word == "S")
            mark = Piece{Kind::skipped, {}, 0};
        else if (word.size() >= 2 && word.size() <= longestTail && word.startsWith('E')) {
            bool ok = false;
            const int status = word.mid(1).toInt(&ok);
            if (ok && status >= 0 && status <= 255)
                mark = Piece{Kind::ended, {}, status};
        }
        if (!mark) {
            // Not one of ours after all: output, looked at again past the mark's first byte.
            output(m_pending.mid(from, at + 1 - from));
            from = at + 1;
            continue;
        }
        output(m_pending.mid(from, at - from));
        pieces << *mark;
        from = newline + 1;
    }
    // Keep back an end that may be the start of a mark.
    qsizetype keep = 0;
    for (qsizetype n = std::min(m_mark.size() - 1, m_pending.size() - from); n > 0; --n) {
        if (m_pending.endsWith(m_mark.left(n))) {
            keep = n;
            break;
        }
    }
    output(m_pending.mid(from, m_pending.size() - from - keep));
    m_pending = m_pending.right(keep);
    return pieces;
}

QByteArray StepStreamSplitter::rest()
{
    return std::exchange(m_pending, {});
}

} // namespace obre
