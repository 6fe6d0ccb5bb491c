// Repeats that change nothing again, folded into one; REP; and wipes of the whole screen that
// need to wipe only the text written since the last.
#include "platform/terminal/TerminalEngine.h"

#include "platform/terminal/TerminalEngineLimits.h"

#include <vterm.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace obre {

std::optional<TerminalEngine::Written> TerminalEngine::writtenSinceWipe(const Chunk &chunk,
                                                                        const QByteArray &bytes) const
{
    if (m_wipe.scan != m_scans || m_wipe.bytes != bytes || m_wipe.moves != m_moves || chunk.sequenceStart < 0
        || size_t(chunk.sequenceStart) < m_wipe.end)
        return std::nullopt;
    // Printable ASCII only: each character one cell, and nothing else done.
    const char *const text = chunk.data + m_wipe.end;
    const qsizetype length = chunk.sequenceStart - qsizetype(m_wipe.end);
    if (!std::all_of(text, text + length, [](char c) { return c >= 0x20 && c < 0x7f; }))
        return std::nullopt;
    // Nothing scrolled: then the text went on from where the cursor stood, wrapping at the
    // edge, and the cursor is where that ends (else the text went some other way).
    const CursorPlace from = m_wipe.cursor;
    if (m_insertMode || !m_insertModeKnown || m_horizontalMargins || from.row < 0 || from.col < 0 || from.row >= rows()
        || from.col >= columns())
        return std::nullopt;
    Written written{from.row, from.col, from.row, from.col};
    CursorPlace at = from;
    for (qsizetype k = 0; k < length; ++k) {
        if (at.atMargin) {
            if (at.row + 1 >= rows())
                return std::nullopt;
            at = {at.row + 1, 0, false};
        }
        written.bottom = at.row;
        written.right = at.col + 1;
        if (at.col == columns() - 1)
            at.atMargin = true;
        else
            ++at.col;
    }
    if (cursorPlace() != at)
        return std::nullopt;
    for (int row = written.top; row <= written.bottom; ++row)
        if (const VTermLineInfo *info = vterm_state_get_lineinfo(m_state, row);
            !info || info->doublewidth || info->doubleheight)
            return std::nullopt;
    return written;
}

TerminalEngine::Fold TerminalEngine::csiFold(QByteArrayView params, char final) const
{
    if (m_csi.intermediate == '!' && final == 'p' && params.isEmpty() && m_csi.intermediateCount == 1)
        return {FoldFamily::Reset};
    if (m_csi.intermediateCount != 0)
        return {};
    const bool isPrivate = params.startsWith('?');
    if (!params.isEmpty() && params.front() >= '<' && !isPrivate)
        return {};
    const QByteArrayView plain = isPrivate ? params.sliced(1) : params;
    if (final == 'J' || final == 'K')
        return {FoldFamily::Erase};
    if (final == 'h' || final == 'l') {
        // One mode: the parser takes only the first of several.
        if (plain.isEmpty() || plain.contains(';') || plain.contains(':'))
            return {};
        return {FoldFamily::Mode, plain.toInt() * 2 + int(isPrivate)};
    }
    if (isPrivate)
        return {};
    int count = 0;
    for (char c : params) {
        if (c < '0' || c > '9')
            break;
        count = std::min(count * 10 + (c - '0'), engine::kMaxRepeat);
    }
    switch (final) {
    case 'X':
        return {FoldFamily::Erase};
    case 'S':
    case 'T':
    case 'L':
    case 'M':
        return count >= rows() ? Fold{FoldFamily::Scroll} : Fold{};
    case '@':
    case 'P':
        return count >= columns() ? Fold{FoldFamily::Shift} : Fold{};
    case 'I':
    case 'Z':
        return count >= columns() ? Fold{FoldFamily::TabMove} : Fold{};
    case 'g':
        return {FoldFamily::TabStop};
    default:
        return {};
    }
}

QByteArray TerminalEngine::sequenceBytes(const Chunk &chunk, size_t end) const
{
    if (chunk.sequenceStart >= 0)
        return QByteArray(chunk.data + chunk.sequenceStart, qsizetype(end) - chunk.sequenceStart);
    return m_held + QByteArray(chunk.data, qsizetype(end));
}

bool TerminalEngine::followsRecorded(const Chunk &chunk) const
{
    // Held bytes before a sequence that starts in this chunk are an abandoned one's, still to
    // go to the parser.
    return m_written == m_recordedAt
        && (chunk.sequenceStart >= 0 ? chunk.flushed == size_t(chunk.sequenceStart) && m_held.isEmpty()
                                     : chunk.flushed == 0);
}

std::optional<size_t> TerminalEngine::dropRepeats(Chunk &chunk, size_t end, Fold fold)
{
    if (fold.family == FoldFamily::None || !followsRecorded(chunk))
        return std::nullopt;
    const Recorded &last = m_recorded[0];
    const Recorded &before = m_recorded[1];
    const QByteArray bytes = sequenceBytes(chunk, end);
    auto at = [&](size_t p, const QByteArray &b) {
        return chunk.size - p >= size_t(b.size()) && std::memcmp(chunk.data + p, b.constData(), size_t(b.size())) == 0;
    };
    size_t next = end;
    if (bytes == last.bytes) {
        while (at(next, bytes))
            next += size_t(bytes.size());
    } else if (bytes == before.bytes && before.fold.family == last.fold.family && before.fold.key == last.fold.key
               && before.before == cursorPlace() && at(end, last.bytes)) {
        next += size_t(last.bytes.size());
        while (at(next, before.bytes) && at(next + size_t(before.bytes.size()), last.bytes))
            next += size_t(before.bytes.size() + last.bytes.size());
    } else {
        return std::nullopt;
    }
    skipSequence(chunk, next, false);
    return next;
}

// After the sequence was carried out.
void TerminalEngine::record(QByteArray bytes, Fold fold, bool follows, CursorPlace before)
{
    // One with controls inside would leave them out when dropped.
    const bool clean =
        std::none_of(bytes.begin() + 1, bytes.end(), [](char c) { return uchar(c) < 0x20 || c == 0x7f; });
    m_recorded[1] = follows && clean ? std::move(m_recorded[0]) : Recorded{};
    m_recorded[0] = clean ? Recorded{std::move(bytes), fold, before} : Recorded{};
    m_recordedAt = m_written;
}

TerminalEngine::CursorPlace TerminalEngine::cursorPlace() const
{
    VTermPos pos;
    vterm_state_get_cursorpos(m_state, &pos);
    return {pos.row, pos.col, m_screen.cursorAtMargin({pos.row, pos.col})};
}

// REP. The parser repeats its last glyph up to the right edge and no further (a count past the
// row's width does what the width does), one at a time, and loops for ever with nothing (or
// a zero-width glyph) to repeat.
size_t TerminalEngine::repeatComplete(Chunk &chunk, size_t end, QByteArrayView params)
{
    int count = 0;
    for (char c : params) {
        if (c < '0' || c > '9')
            break;
        count = std::min(count * 10 + (c - '0'), engine::kMaxRepeat);
    }
    count = std::clamp(count, 1, columns());
    const QByteArray request = sequenceBytes(chunk, end);
    skipSequence(chunk, end);
    if (m_glyphWidth == 0)
        return end;
    repeatGlyph(count);
    // The bytes that print that glyph again, when there are such.
    QByteArray glyph;
    const int gl = m_charsets.gl;
    if (m_lastGlyph >= 0xa0
        || (m_lastGlyph >= 0x20 && m_lastGlyph < 0x7f && m_charsets.set[gl] == 'B' && m_charsets.via[gl] <= '+'))
        glyph = QString::fromUcs4(&m_lastGlyph, 1).toUtf8();
    const bool clean =
        std::none_of(request.begin() + 1, request.end(), [](char c) { return uchar(c) < 0x20 || c == 0x7f; });
    // (Between left and right margins it goes on past the right one; on a double-width row
    // its edge is elsewhere.)
    VTermPos pos;
    vterm_state_get_cursorpos(m_state, &pos);
    const VTermLineInfo *info = vterm_state_get_lineinfo(m_state, pos.row);
    if (count < columns() || !clean || m_horizontalMargins || !info || info->doublewidth || info->doubleheight)
        return end;
    // The row is full up to its edge. The request again right after does nothing more; after
    // one more of the same character it fills the next row. Of a run of those, the rows that
    // scroll off the screen again would only go to the scrollback: the run is cut short.
    auto at = [&](size_t p, QByteArrayView bytes) {
        return chunk.size - p >= size_t(bytes.size())
            && std::memcmp(chunk.data + p, bytes.data(), size_t(bytes.size())) == 0;
    };
    size_t next = end;
    while (at(next, request))
        next += size_t(request.size());
    // A run found too short to cut is not looked through again at each of its requests.
    if (next < m_repeatRunSeen) {
        skipSequence(chunk, next, false);
        return next;
    }
    std::vector<size_t> rowStarts;
    for (size_t p = next; !glyph.isEmpty() && at(p, glyph) && at(p + size_t(glyph.size()), request);) {
        rowStarts.push_back(p);
        for (p += size_t(glyph.size() + request.size()); at(p, request);)
            p += size_t(request.size());
    }
    // Enough to reach the bottom and then to scroll the whole screen.
    const size_t kept = size_t(2 * rows() - 1 - std::clamp(pos.row, 0, rows() - 1));
    if (rowStarts.size() > kept)
        next = rowStarts[rowStarts.size() - kept];
    else if (!rowStarts.empty())
        m_repeatRunSeen = rowStarts.back() + 1;
    skipSequence(chunk, next, false);
    return next;
}

// The last glyph `count` times from the cursor, as far as the right edge. When text only
// overwrites cells there, the cells go straight into the screen: the parser moves the cursor
// and prints the last one (which decides whether a wrap is pending).
void TerminalEngine::repeatGlyph(int count)
{
    constexpr int kByParser = 8;
    VTermPos pos;
    vterm_state_get_cursorpos(m_state, &pos);
    const int width = m_glyphWidth;
    // It stops once the cursor reaches the edge: the last of them may stick out.
    const int glyphs = width == 1 || width == 2 ? std::min(count, (columns() - pos.col + width - 1) / width) : 0;
    const VTermLineInfo *info = vterm_state_get_lineinfo(m_state, pos.row);
    if (glyphs <= kByParser || m_lastGlyph == 0 || m_horizontalMargins || m_originModeUsed || pos.row < 0
        || pos.row >= rows() || pos.col < 0 || m_screen.cursorAtMargin({pos.row, pos.col})
        || (info && (info->doublewidth || info->doubleheight))) {
        write("\x1b[" + QByteArray::number(count) + 'b');
        return;
    }
    m_screen.fillCells(pos.row, pos.col, glyphs - 1, m_lastGlyph, width);
    write("\x1b[" + QByteArray::number((glyphs - 1) * width) + "C\x1b[b");
}

} // namespace obre
