// Output the screen takes without the parser: runs of plain text, and the scrolls, line feeds,
// wraps and reverse indexes whose work the parser would do row by row.
#include "platform/terminal/TerminalEngine.h"

#include "platform/terminal/TerminalEngineLimits.h"
#include "platform/terminal/TerminalGlyphWidth.h"
#include "platform/terminal/TerminalUtf8.h"

#include <vterm.h>

#include <algorithm>
#include <cstring>

namespace obre {

// Runs of glyphs that need nothing of the parser but a place: printable ASCII, and whole
// characters the parser gives a cell or two of their own. A combining mark, or anything
// else, ends a run, and the glyph before it stays the parser's. [from, to) holds whole
// characters only.
void TerminalEngine::putPlainRuns(Chunk &chunk, size_t from, size_t to)
{
    const auto *data = reinterpret_cast<const unsigned char *>(chunk.data);
    std::vector<RunGlyph> &wider = m_runGlyphs;
    for (size_t i = from; i < to;) {
        wider.clear();
        PlainRun run{i, i, 0};
        size_t length = 1;
        while (i < to) {
            const unsigned char c = data[i];
            if (c >= 0x20 && c <= 0x7e) {
                const size_t stretch = i;
                i = utf8::printableEnd(chunk.data, i + 1, to);
                run.glyphs += i - stretch;
                run.columns += i - stretch;
                run.last = i - 1;
                continue;
            }
            length = 1;
            if (c < 0x80)
                break;
            // The text is whole characters (the caller found where they end): only their
            // lengths are left to read.
            length = utf8::sequenceLength(c);
            const char32_t ch = glyph::decode(data + i, length);
            const int width = glyph::plainWidth(ch);
            if (width == 0)
                break;
            wider.push_back({i, ch, uint8_t(width)});
            ++run.glyphs;
            run.columns += size_t(width);
            run.wide = run.wide || width == 2;
            run.last = i;
            i += length;
        }
        if (run.glyphs >= engine::kMinDirectRun)
            putPlainRun(chunk, run);
        if (i == run.start)
            i += length;
    }
}

// Text in [from, to): line feeds on the scrolling region's bottom row are carried out here,
// and so are the wraps there on a tall screen; with `plainRuns` runs of printable ASCII go
// straight into the screen.
void TerminalEngine::putText(Chunk &chunk, size_t from, size_t to, bool plainRuns)
{
    const char *data = chunk.data;
    // Whether the screen knows if the parser's cursor waits at the margin: it does once a glyph
    // was printed after anything else. (Cursor movements to where the cursor already is, for
    // one, end the wait in the parser only.)
    bool known = m_marginKnown;
    if (!m_newlineMode && !m_horizontalMargins && !m_originModeUsed) {
        const bool wraps = rows() >= engine::kTallScreen && !m_autowrapOff;
        // Where the cursor is next to be looked at: where the text reaches the margin, as far
        // as it is known (printable ASCII, one column each).
        size_t check = from;
        // A line feed at `at`, carried out here where the screen can.
        const auto lineFeed = [&](size_t at) {
            if (plainRuns)
                putPlainRuns(chunk, from, at);
            flushTo(chunk, at);
            if (lineFeedWithoutParser(false, known))
                chunk.flushed = at + 1;
            else
                known = false;
            from = at + 1;
        };
        if (!wraps) {
            // Only the line feeds matter here, and whether the byte before each was a glyph.
            const auto printable = [](char c) { return uchar(c) >= 0x20 && uchar(c) <= 0x7e; };
            for (size_t at = utf8::controlAt(data, from, to); at < to; at = utf8::controlAt(data, at + 1, to)) {
                if (unsigned(uchar(data[at])) - unsigned('\n') > unsigned('\f' - '\n')) // not LF, VT or FF
                    continue;
                if (at > from)
                    known = printable(data[at - 1]);
                lineFeed(at);
            }
            if (to > from)
                known = printable(data[to - 1]);
            m_marginKnown = known;
            if (plainRuns)
                putPlainRuns(chunk, from, to);
            return;
        }
        for (size_t at = from; at < to; ++at) {
            const char c = data[at];
            if (c == '\n' || c == '\v' || c == '\f') {
                lineFeed(at);
                check = at + 1;
            } else if (uchar(c) < 0x20 || uchar(c) > 0x7e) {
                known = false;
                check = at + 1;
            } else {
                if (wraps && at == check) {
                    if (plainRuns)
                        putPlainRuns(chunk, from, at);
                    flushTo(chunk, at);
                    from = at;
                    check = at + size_t(wrapWithoutParser(known));
                }
                known = true;
            }
        }
    } else {
        known = false;
    }
    m_marginKnown = known;
    if (plainRuns)
        putPlainRuns(chunk, from, to);
}

// Before a glyph of one column, once the parser has everything before it: when the cursor
// waits at the margin of the region's bottom row, the glyph would scroll the region (see the
// line feeds): the scroll is done here, and the parser goes on from the row's first column.
// Returns how many glyphs of one column the cursor's row then has room for.
int TerminalEngine::wrapWithoutParser(bool known)
{
    VTermPos pos;
    vterm_state_get_cursorpos(m_state, &pos);
    if (pos.col < 0 || pos.col >= columns())
        return 1;
    if (!known || !waitsAtMargin(pos.row, pos.col))
        return columns() - pos.col;
    if (!m_regionKnown) {
        m_region = scrollRegion();
        m_regionKnown = true;
    }
    if (!m_region || pos.row != m_region->second - 1 || !singleSizeRows(m_region->first, m_region->second))
        return columns(); // the parser wraps it to the next row
    scrollScreen(m_region->first, m_region->second, 1);
    m_screen.markPendingWrap(pos.row);
    write("\r", 1);
    return columns();
}

// Whether the parser's cursor waits at the margin for the next glyph to wrap. The screen tells
// until a line feed on the bottom row: that one leaves the parser's cursor waiting, but the
// screen's wrap moved up with the text.
bool TerminalEngine::waitsAtMargin(int row, int col) const
{
    const FedAtMargin &fed = m_fedAtMargin;
    if (fed.written == m_written && fed.row == row && fed.col == col)
        return fed.atMargin;
    return m_screen.cursorAtMargin({row, col});
}

void TerminalEngine::putPlainRun(Chunk &chunk, const PlainRun &run)
{
    // The parser takes the first glyph (which ends whatever it was decoding, and takes a
    // single shift or a pending wrap) and the last (which a combining mark, a repeat or the
    // next wrap refer to); the cells between go straight into the screen when they fit on
    // the cursor's row and nothing but overwriting happens there. Where the row ends, the
    // parser takes the glyphs that reach the margin and wrap, and the rest of the run goes on
    // the same way from the next row.
    const auto *data = reinterpret_cast<const unsigned char *>(chunk.data);
    const std::vector<RunGlyph> &wider = m_runGlyphs;
    size_t at = run.start;    // the glyph the parser takes next
    size_t k = 0;             // the next glyph outside ASCII from `at` on
    size_t left = run.glyphs; // glyphs from `at` to the run's end
    // Past the margin only onto rows with room for a run: on narrower ones the parser takes
    // the rest at once.
    const bool rowsHoldRuns = m_screen.columns() - 2 >= int(engine::kMinDirectRun);
    // The glyphs between the first and the last, when the cursor's row is known to have room
    // for all of them (in the run's first row only).
    const bool lastAscii = data[run.last] < 0x80;
    const size_t columnsBetween =
        run.columns - (data[at] < 0x80 ? 1 : wider.front().width) - (lastAscii ? 1 : wider.back().width);
    bool firstRow = true;
    // Whether the cells put last reached the last two columns of the row: the cursor stands
    // there, and the parser's next two glyphs fill those columns.
    bool beforeMargin = false;
    // CUF by the count of the cells put last, written out by hand (this runs for every run of
    // text), with room for the glyphs that follow it.
    char forward[32] = "\x1b[";
    size_t moveLength = 0;
    for (;;) {
        const bool firstAscii = data[at] < 0x80;
        size_t firstEnd = at + (firstAscii ? 1 : utf8::sequenceLength(data[at]));
        k += firstAscii ? 0 : 1;
        --left;
        if (beforeMargin && firstAscii && left >= engine::kMinDirectRun + 2 && data[at + 1] < 0x80
            && data[at + 2] < 0x80) {
            // Of three glyphs of one column, the first two find the cursor at the margin's
            // side, where no cells go straight into the screen: they go to the parser with the
            // third, the one that wraps, at once.
            firstEnd = at + 3;
            left -= 2;
        }
        beforeMargin = false;
        if (moveLength > 0 && m_held.isEmpty()) {
            // The cursor's move past the cells put last, and the glyphs after them (no escape
            // among them: the pen behind can wait), in one write.
            const size_t text = firstEnd - chunk.flushed;
            std::memcpy(forward + moveLength, chunk.data + chunk.flushed, text);
            writeKeepingPen(forward, moveLength + text);
            chunk.flushed = firstEnd;
        } else {
            if (moveLength > 0)
                writeKeepingPen(forward, moveLength);
            flushTo(chunk, firstEnd);
        }
        moveLength = 0;
        if (!m_insertModeKnown || m_horizontalMargins || m_originModeUsed || firstEnd > run.last)
            return;
        VTermPos pos;
        vterm_state_get_cursorpos(m_state, &pos);
        if (pos.row < 0 || pos.row >= m_screen.rows() || pos.col < 0)
            return;
        const int room = m_screen.columns() - 2 - pos.col;
        // The glyphs between that fit on the row; on a shorter row the parser takes the rest.
        // Between the glyphs outside ASCII, every byte is a glyph of one column.
        size_t end = firstEnd;
        int count = 0;
        size_t glyphs = 0;
        bool wide = false;
        if (firstRow && firstEnd < run.last && columnsBetween <= size_t(std::max(room, 0))) {
            // (Whether a wide glyph is among them only matters in insert mode, and there the
            // first and the last count too: the parser then takes them all.)
            end = run.last;
            count = int(columnsBetween);
            glyphs = run.glyphs - 2;
            wide = run.wide;
        }
        firstRow = false;
        for (size_t g = k; end < run.last;) {
            const size_t next = g < wider.size() ? std::min(wider[g].at, run.last) : run.last;
            if (next > end) {
                const size_t fits = std::min(next - end, size_t(std::max(room - count, 0)));
                count += int(fits);
                glyphs += fits;
                end += fits;
                if (end < next)
                    break;
                continue;
            }
            const int width = wider[g].width;
            if (count + width > room)
                break;
            count += width;
            ++glyphs;
            wide = wide || width == 2;
            end += utf8::sequenceLength(data[end]);
            ++g;
        }
        if (count == 0) {
            // At the margin: the parser takes the next glyph, which may wrap.
            if (left < engine::kMinDirectRun || !rowsHoldRuns)
                return;
            at = firstEnd;
            continue;
        }
        const VTermLineInfo *info = vterm_state_get_lineinfo(m_state, pos.row);
        if (info && (info->doublewidth || info->doubleheight))
            return;
        // In insert mode the rest of the row moves right once for all of them, as the parser
        // moves it for each (whatever the scrolling margins, unlike ICH). It moves it a column
        // for a wide glyph too, which then covers a cell of it: those are left to the parser.
        if (m_insertMode) {
            if (wide)
                return;
            m_screen.moveRect(pos.row, pos.col + count, pos.row, pos.col, 1, m_screen.columns() - pos.col - count);
            m_screen.erase(pos.row, pos.row + 1, pos.col, pos.col + count);
        }
        // The glyphs outside ASCII among them.
        size_t kEnd = k;
        if (end == run.last)
            kEnd = wider.size() - (lastAscii ? 0 : 1);
        while (kEnd < wider.size() && wider[kEnd].at < end)
            ++kEnd;
        m_screen.putRun(pos.row, pos.col, chunk.data, firstEnd, end, wider.data() + k, kEnd - k);
        // The last byte of a character outside ASCII is 0x80 or more.
        m_glyphWidth = uchar(chunk.data[end - 1]) >= 0x80 ? wider[kEnd - 1].width : 1;
        k = kEnd;
        char digits[12];
        int length = 0;
        for (int n = count; n > 0 || length == 0; n /= 10)
            digits[length++] = char('0' + n % 10);
        char *out = forward + 2;
        while (length > 0)
            *out++ = digits[--length];
        *out++ = 'C';
        moveLength = size_t(out - forward);
        chunk.flushed = end;
        beforeMargin = count == room;
        left -= glyphs;
        if (left < engine::kMinDirectRun || !rowsHoldRuns) {
            writeKeepingPen(forward, moveLength);
            return;
        }
        at = end;
    }
}

// Reverse index (RI) again and again: the cursor goes up to the top margin, and from there
// each scrolls the region down a row, which the parser does by moving all its rows' sizes.
// A run of them goes as one move up and one scroll.
size_t TerminalEngine::reverseIndexes(Chunk &chunk, size_t end)
{
    qint64 count = 1;
    size_t next = end;
    while (chunk.size - next >= 2 && chunk.data[next] == 0x1b && chunk.data[next + 1] == 'M')
        ++count, next += 2;
    if (count == 1 || m_horizontalMargins || m_originModeUsed)
        return end;
    // Where the cursor is once the parser has what came before.
    if (chunk.sequenceStart >= 0)
        flushTo(chunk, size_t(chunk.sequenceStart));
    const auto region = scrollRegion();
    if (!region)
        return end;
    const int top = region->first;
    const int bottom = region->second - 1;
    VTermPos pos;
    vterm_state_get_cursorpos(m_state, &pos);
    if (pos.row > bottom)
        return end; // below the region: rare, and taken one at a time
    // A move up keeps the cursor inside a double-width row, where RI does not.
    for (int row = 0; row <= bottom; ++row)
        if (const VTermLineInfo *info = vterm_state_get_lineinfo(m_state, row);
            !info || info->doublewidth || info->doubleheight)
            return end;
    skipSequence(chunk, next);
    const qint64 up = pos.row >= top ? pos.row - top : pos.row;
    QByteArray moves;
    if (std::min(count, up) > 0)
        moves += "\x1b[" + QByteArray::number(std::min(count, up)) + 'A';
    if (pos.row >= top && count > up)
        moves += "\x1b[" + QByteArray::number(std::min<qint64>(count - up, bottom - top + 1)) + 'T';
    write(moves);
    return next;
}

std::optional<std::pair<int, int>> TerminalEngine::scrollRegion()
{
    const QByteArray margins = ask("\x1bP$qr\x1b\\");
    const qsizetype at = margins.indexOf("1$r");
    const qsizetype semicolon = margins.indexOf(';', at);
    const qsizetype stop = margins.indexOf('r', semicolon);
    if (at < 0 || semicolon < 0 || stop < 0)
        return std::nullopt;
    return std::pair(margins.sliced(at + 3, semicolon - at - 3).toInt() - 1,
                     margins.sliced(semicolon + 1, stop - semicolon - 1).toInt());
}

// Whether the rows of [top, bottom) are all of single width and height, as the parser has them.
bool TerminalEngine::singleSizeRows(int top, int bottom)
{
    if (!m_doubleRows)
        return true;
    for (int row = top; row < bottom; ++row)
        if (const VTermLineInfo *info = vterm_state_get_lineinfo(m_state, row);
            !info || info->doublewidth || info->doubleheight)
            return false;
    m_doubleRows = top > 0 || bottom < rows();
    return true;
}

// A scroll the parser did not see: it breaks any run of repeats being folded.
void TerminalEngine::scrollScreen(int top, int bottom, int downward)
{
    ++m_moves;
    m_recordedAt = ~quint64(0);
    m_fedAtMargin = {};
    m_screen.scroll(top, bottom, 0, columns(), downward);
}

// Scrolls (SU, SD) and inserted or deleted lines (IL, DL) across the whole width. The parser
// moves the sizes of all the region's rows for each, however few of them hold anything; with
// every row of single size that leaves them as they are, and the rest is the screen's work,
// which costs the rows written. Returns whether the sequence was carried out here.
bool TerminalEngine::scrollWithoutParser(Chunk &chunk, size_t end, QByteArrayView params, char final)
{
    if ((final != 'S' && final != 'T' && final != 'L' && final != 'M') || m_csi.intermediateCount != 0 || m_csi.dropping
        || m_horizontalMargins || m_originModeUsed
        || !std::all_of(params.begin(), params.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const QByteArray bytes = sequenceBytes(chunk, end);
    if (!std::all_of(bytes.begin() + 1, bytes.end(), [](char c) { return uchar(c) >= 0x20 && c != 0x7f; }))
        return false;
    if (chunk.sequenceStart >= 0)
        flushTo(chunk, size_t(chunk.sequenceStart));
    VTermPos pos;
    vterm_state_get_cursorpos(m_state, &pos);
    if (pos.row < 0 || pos.row >= rows() || pos.col < 0 || pos.col >= columns())
        return false;
    const auto region = scrollRegion();
    if (!region)
        return false;
    const bool lines = final == 'L' || final == 'M';
    // Lines are inserted and deleted from the cursor's row on, and only inside the region.
    if (lines && (pos.row < region->first || pos.row >= region->second))
        return false;
    const int top = lines ? pos.row : region->first;
    const int bottom = region->second;
    if (!singleSizeRows(top, bottom))
        return false;
    int count = 0;
    for (char c : params)
        count = std::min(count * 10 + (c - '0'), engine::kMaxRepeat);
    count = std::max(count, 1);
    skipSequence(chunk, end, false);
    m_csi.rewritten = false;
    scrollScreen(top, bottom, final == 'S' || final == 'M' ? count : -count);
    return true;
}

// A line feed (LF, VT, FF, IND, or NEL with `toColumnZero`) once the parser has everything
// before it. On the region's bottom row it scrolls the region, which the parser does by moving
// the sizes of all its rows: then it is carried out here and the parser must not get it.
// Elsewhere it only moves the cursor, and is the parser's.
bool TerminalEngine::lineFeedWithoutParser(bool toColumnZero, bool marginKnown)
{
    if (m_horizontalMargins || m_originModeUsed)
        return false;
    if (!m_regionKnown) {
        m_region = scrollRegion();
        m_regionKnown = true;
    }
    VTermPos pos;
    vterm_state_get_cursorpos(m_state, &pos);
    if (!m_region || pos.row != m_region->second - 1 || pos.col < 0 || pos.col >= columns()
        || !singleSizeRows(m_region->first, m_region->second))
        return false;
    const bool atMargin = marginKnown && waitsAtMargin(pos.row, pos.col);
    scrollScreen(m_region->first, m_region->second, 1);
    m_fedAtMargin = {atMargin, m_written, pos.row, pos.col};
    // The cursor keeps its place (and a wrap still pending) unless it goes to the first column.
    if (toColumnZero && pos.col != 0)
        write("\r", 1);
    return true;
}

// The parser's answers to `requests`, kept from the child.
QByteArray TerminalEngine::ask(QByteArrayView requests)
{
    m_capturing = true;
    m_captured.clear();
    write(requests);
    m_capturing = false;
    return std::exchange(m_captured, {});
}

} // namespace obre
