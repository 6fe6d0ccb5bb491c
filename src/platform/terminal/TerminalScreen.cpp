/*
 * Holds the rows of a main and an alternate screen and applies glyphs, moves, erases, scrolls and
 * size changes to them. Rows live in slots of a ring, so scrolling the whole screen turns the ring
 * instead of moving rows. Large clears are recorded with an epoch and reach a row when it is next
 * used. Rows scrolled off the top of the main screen go to the scrollback, and readers address
 * both through one sequence of line ids. A glyph ending at the margin leaves a pending wrap, which
 * the next glyph at column 0 below turns into joined rows.
 */
#include "platform/terminal/TerminalScreen.h"

#include "platform/terminal/TerminalReflow.h"

#include <algorithm>
#include <cstring>

namespace obre {

TerminalScreen::TerminalScreen(int rows, int columns, int scrollbackLimit)
    : m_rows(std::max(1, rows))
    , m_cols(std::clamp(columns, 1, TerminalScrollback::kMaxColumns))
    , m_scrollback(scrollbackLimit)
{
    for (Buffer *b : {&m_main, &m_alt}) {
        b->lines.resize(size_t(m_rows));
        for (auto &l : b->lines)
            l.clear(m_cols, {});
    }
}

void TerminalScreen::putConcealed(int width, int row, int col)
{
    // Concealed text (a password, often) is never kept: blanks in its colours instead.
    static constexpr uint32_t blank[] = {U' ', 0};
    putCell(blank, 1, row, col);
    if (width == 2 && col + 1 < m_cols)
        putCell(blank, 1, row, col + 1);
}

// chars is a base character, then any combining marks, then a terminating 0. A wide glyph that
// starts in the last column gets a single column. The pending wrap left at the end is tested by
// the next write, here or in putAscii, putRun and fillCells: a glyph at column 0 of the following
// row shows that the text ran on, so the earlier row is flagged as wrapped.
void TerminalScreen::putCell(const uint32_t *chars, int width, int row, int col)
{
    ++m_changes;
    // A combining mark with nothing to combine with arrives as a glyph of width 0: give it a cell.
    width = width == 2 && col + 1 < m_cols ? 2 : 1;
    TerminalLine &line = rowRef(row);
    touch(row, row + 1);
    if (m_wrapPending && col == 0 && row == m_wrapRow + 1) [[unlikely]] {
        rowRef(m_wrapRow).wrapped = true;
        touch(m_wrapRow, m_wrapRow + 1);
    }

    TerminalCell &cell = line.cells[size_t(col)];
    // The short path is valid only for a cell of one column without flags: then no neighbour and
    // no list of marks needs mending.
    if (width == 1 && chars[1] == 0 && cell.width == 1 && cell.flags == 0) [[likely]] {
        cell.ch = chars[0];
        cell.fg = m_pen.fg;
        cell.bg = m_pen.bg;
        cell.attrs = m_pen.attrs;
    } else {
        putWideOrCombining(line, chars, width, col);
    }
    line.markUsed(col, std::min(col + width, m_cols));
    // With 80 columns this holds when the next free column is 79 or 80. A narrow glyph in column
    // 78 counts too, as a wide one after it would not fit and would start the next row.
    m_wrapPending = col + width >= m_cols - 1;
    m_wrapRow = row;
    m_wrapCol = col;
    m_wrapEnd = col + width;
}

void TerminalScreen::putAscii(int row, int col, const char *text, int count)
{
    if (unsigned(row) >= unsigned(m_rows) || col < 0 || count <= 0 || col + count > m_cols)
        return;
    m_changes += quint64(count);
    TerminalLine &line = rowRef(row);
    touch(row, row + 1);
    if (m_wrapPending && col == 0 && row == m_wrapRow + 1) [[unlikely]] {
        rowRef(m_wrapRow).wrapped = true;
        touch(m_wrapRow, m_wrapRow + 1);
    }
    const bool concealed = m_pen.attrs & TerminalAttr::Conceal;
    const TerminalPen pen = m_pen;
    TerminalCell *cells = line.cells.data() + col;
    int k = 0;
    if (!concealed) {
        // Cells of one column without marks (nearly all) are written whole, as one store of
        // the pen's cell and one of the character.
        TerminalCell fresh;
        fresh.fg = pen.fg;
        fresh.bg = pen.bg;
        fresh.attrs = pen.attrs;
        unsigned char image[sizeof(TerminalCell)];
        std::memcpy(image, &fresh, sizeof image);
        // Stops at the first wide or marked cell; the loop below carries on from there and mends
        // such cells through putWideOrCombining.
        for (; k < count && cells[k].width == 1 && cells[k].flags == 0; ++k) {
            std::memcpy(&cells[k], image, sizeof image);
            cells[k].ch = char32_t(static_cast<unsigned char>(text[k]));
        }
    }
    for (; k < count; ++k) {
        TerminalCell &cell = cells[k];
        const char32_t ch = concealed ? U' ' : char32_t(static_cast<unsigned char>(text[k]));
        if (cell.width == 1 && cell.flags == 0) [[likely]] {
            cell.ch = ch;
            cell.fg = pen.fg;
            cell.bg = pen.bg;
            cell.attrs = pen.attrs;
        } else {
            const uint32_t chars[2] = {uint32_t(ch), 0};
            putWideOrCombining(line, chars, 1, col + k);
        }
    }
    line.markUsed(col, col + count);
    m_wrapPending = col + count >= m_cols - 1;
    m_wrapRow = row;
    m_wrapCol = col + count - 1;
    m_wrapEnd = col + count;
}

// Writes the bytes from..end of text, single-byte characters mixed with the longer UTF-8 ones
// listed in wider, in order of their byte offset. For the bytes 61 c3 a9 62, wider holds U+00E9 at
// offset 1: it goes to the second column, from steps over its two bytes to 3, and the last letter
// takes the third column. The run must fit between col and the right margin, because cells are
// indexed without a check.
void TerminalScreen::putRun(int row, int col, const char *text, size_t from, size_t end, const RunGlyph *wider,
                            size_t count)
{
    if (unsigned(row) >= unsigned(m_rows) || col < 0 || from >= end)
        return;
    if (m_pen.attrs & TerminalAttr::Conceal) [[unlikely]] {
        // Glyph by glyph, as concealed text is written.
        for (size_t g = 0; from < end;) {
            const size_t next = g < count ? std::min(wider[g].at, end) : end;
            if (next > from) {
                putAscii(row, col, text + from, int(next - from));
                col += int(next - from);
                from = next;
                continue;
            }
            const uint32_t chars[2] = {uint32_t(wider[g].ch), 0};
            putGlyph(chars, wider[g].width, row, col);
            col += wider[g].width;
            from = wider[g].at + (wider[g].ch < 0x800 ? 2 : wider[g].ch < 0x10000 ? 3 : 4);
            ++g;
        }
        return;
    }
    TerminalLine &line = rowRef(row);
    touch(row, row + 1);
    if (m_wrapPending && col == 0 && row == m_wrapRow + 1) [[unlikely]] {
        rowRef(m_wrapRow).wrapped = true;
        touch(m_wrapRow, m_wrapRow + 1);
    }
    TerminalCell *cells = line.cells.data();
    TerminalCell fresh;
    fresh.fg = m_pen.fg;
    fresh.bg = m_pen.bg;
    fresh.attrs = m_pen.attrs;
    const int first = col;
    int last = col; // where the last glyph starts
    quint64 glyphs = 0;
    // Text going on past what the row holds (the common case: a row written left to right)
    // lands on blanks of one column without marks: nothing there needs looking at.
    const bool ontoBlanks = line.used <= line.start || col >= line.used;
    for (size_t g = 0; from < end;) {
        const size_t next = g < count ? std::min(wider[g].at, end) : end;
        if (ontoBlanks && from < next) {
            const size_t n = next - from;
            for (size_t k = 0; k < n; ++k) {
                TerminalCell cell = fresh;
                cell.ch = char32_t(static_cast<unsigned char>(text[from + k]));
                cells[size_t(col) + k] = cell;
            }
            from = next;
            col += int(n);
            last = col - 1;
            glyphs += n;
        }
        for (; from < next; ++from, ++col) {
            TerminalCell &cell = cells[col];
            const char32_t ch = char32_t(static_cast<unsigned char>(text[from]));
            if (cell.width == 1 && cell.flags == 0) [[likely]] {
                cell = fresh;
                cell.ch = ch;
            } else {
                const uint32_t chars[2] = {uint32_t(ch), 0};
                putWideOrCombining(line, chars, 1, col);
            }
            last = col;
            ++glyphs;
        }
        if (from >= end)
            break;
        const RunGlyph &glyph = wider[g++];
        const int width = glyph.width == 2 && col + 1 < m_cols ? 2 : 1;
        TerminalCell &cell = cells[col];
        // A wide glyph also needs a plain cell to its right, or it could cut another wide
        // character there and leave that one's right half alone.
        if (ontoBlanks
            || (cell.width == 1 && cell.flags == 0
                && (width == 1 || (cells[col + 1].width == 1 && cells[col + 1].flags == 0)))) [[likely]] {
            cell = fresh;
            cell.ch = glyph.ch;
            cell.width = uint8_t(width);
            if (width == 2) {
                cells[col + 1] = fresh;
                cells[col + 1].width = 0;
            }
        } else {
            const uint32_t chars[2] = {uint32_t(glyph.ch), 0};
            putWideOrCombining(line, chars, width, col);
        }
        last = col;
        col += width;
        ++glyphs;
        from += glyph.ch < 0x800 ? 2 : glyph.ch < 0x10000 ? 3 : 4;
    }
    m_changes += glyphs;
    line.markUsed(first, std::min(col, m_cols));
    m_wrapPending = col >= m_cols - 1;
    m_wrapRow = row;
    m_wrapCol = last;
    m_wrapEnd = col;
}

// The slow path for one cell: mends what the write would tear, then stores the glyph with the
// current pen. Neighbours are mended before the cell changes, since its old width tells which half
// it was. The caller still has to do markUsed, touch and the wrap state.
void TerminalScreen::putWideOrCombining(TerminalLine &line, const uint32_t *chars, int width, int col)
{
    TerminalCell *cells = line.cells.data();
    TerminalCell &cell = cells[col];
    // Writing over half of a wide character blanks its other half.
    if (cell.width == 0 && col > 0) {
        cells[col - 1].ch = 0;
        cells[col - 1].width = 1;
    } else if (cell.width == 2 && col + 1 < m_cols) {
        cells[col + 1].ch = 0;
        cells[col + 1].width = 1;
    }
    if (cell.flags & TerminalCell::HasCombining)
        line.removeCombining(col, col + 1);
    cell.ch = chars[0];
    cell.fg = m_pen.fg;
    cell.bg = m_pen.bg;
    cell.attrs = m_pen.attrs;
    cell.width = uint8_t(width);
    cell.flags = 0;
    if (chars[1] != 0) {
        std::u32string marks;
        for (int i = 1; chars[i] != 0; ++i)
            marks.push_back(chars[i]);
        cell.flags = TerminalCell::HasCombining;
        line.setCombining(col, std::move(marks));
    }
    if (width == 2 && col + 1 < m_cols) {
        TerminalCell &right = cells[col + 1];
        // A wide glyph written at column 3 over one at columns 4 and 5 takes 4 as its right half;
        // column 5 would be a right half on its own, so it is blanked.
        if (right.width == 2 && col + 2 < m_cols) {
            cells[col + 2].ch = 0;
            cells[col + 2].width = 1;
        }
        if (right.flags & TerminalCell::HasCombining)
            line.removeCombining(col + 1, col + 2);
        right = cell;
        right.ch = 0;
        right.width = 0;
        right.flags = 0;
    }
}

// Overwrites columns from up to width, exclusive, and cuts the row loose from the next: the wrap
// flag goes, and so does a wrap pending on this row. Both bounds are clamped; an empty range fills
// nothing but still clears the flag.
void TerminalScreen::fillRow(int row, int width, char32_t ch, int from)
{
    if (unsigned(row) >= unsigned(m_rows))
        return;
    width = std::clamp(width, 0, m_cols);
    from = std::clamp(from, 0, width);
    ++m_changes;
    TerminalLine &line = rowRef(row);
    touch(row, row + 1);
    TerminalCell cell;
    cell.ch = m_pen.attrs & TerminalAttr::Conceal ? U' ' : ch;
    cell.fg = m_pen.fg;
    cell.bg = m_pen.bg;
    cell.attrs = m_pen.attrs;
    std::fill(line.cells.begin() + from, line.cells.begin() + width, cell);
    repairWideEdge(line, from);
    repairWideEdge(line, width);
    line.removeCombining(from, width);
    line.markUsed(from, width);
    line.wrapped = false;
    if (m_wrapPending && m_wrapRow == row)
        m_wrapPending = false;
}

void TerminalScreen::fillCells(int row, int col, int count, char32_t ch, int width)
{
    if (unsigned(row) >= unsigned(m_rows) || col < 0 || count <= 0 || (width != 1 && width != 2)
        || col + count * width > m_cols)
        return;
    if (m_wrapPending && col == 0 && row == m_wrapRow + 1) {
        rowRef(m_wrapRow).wrapped = true;
        touch(m_wrapRow, m_wrapRow + 1);
    }
    m_changes += quint64(count);
    TerminalLine &line = rowRef(row);
    touch(row, row + 1);
    const bool concealed = m_pen.attrs & TerminalAttr::Conceal;
    TerminalCell cell;
    cell.ch = concealed ? U' ' : ch;
    cell.fg = m_pen.fg;
    cell.bg = m_pen.bg;
    cell.attrs = m_pen.attrs;
    // A wide character cut at either end loses its other half, as when overwritten.
    TerminalCell *cells = line.cells.data();
    // Checked before the cells are overwritten, while the width still shows that col was a right
    // half. At the far end, a width of 0 in cells[end] means that its left half is the last cell
    // about to be written.
    if (cells[col].width == 0 && col > 0)
        cells[col - 1].ch = 0, cells[col - 1].width = 1;
    const int end = col + count * width;
    if (end < m_cols && cells[end].width == 0)
        cells[end].ch = 0, cells[end].width = 1;
    line.removeCombining(col, end);
    if (width == 1 || concealed) {
        // Concealed, a wide glyph is two blanks.
        std::fill(cells + col, cells + end, cell);
    } else {
        cell.width = 2;
        TerminalCell right = cell;
        right.ch = 0;
        right.width = 0;
        for (int c = col; c < end; c += 2) {
            cells[c] = cell;
            cells[c + 1] = right;
        }
    }
    line.markUsed(col, end);
    m_wrapPending = end >= m_cols - 1;
    m_wrapRow = row;
    // The start of the last glyph, as putCell would record it: three wide ones from column 10 end
    // at 16 and give 14, or 15 when concealed as single blanks.
    m_wrapCol = concealed ? end - 1 : end - width;
    m_wrapEnd = end;
}

// A pending wrap survives only while the cursor is on the last glyph or right after it. From any
// other position, a glyph at column 0 of the next row would not be a continuation of the text, and
// the rows must not be joined.
void TerminalScreen::cursorMoved(int row, int col)
{
    if (m_wrapPending && !(row == m_wrapRow && (col == m_wrapCol || col == m_wrapEnd)))
        m_wrapPending = false;
}

// Moves the rows of a region by downward; a positive value sends the content up and brings blanks
// in at the bottom. Returns false, with nothing changed, for a region narrower than the screen. A
// region that is only cleared usually becomes a range clear, the whole screen turns the ring, and
// a smaller region swaps its lines. Rows bound for the scrollback are pushed before all that,
// while they still hold their text.
bool TerminalScreen::scroll(int top, int bottom, int left, int right, int downward)
{
    if (left != 0 || right != m_cols)
        return false;
    top = std::clamp(top, 0, m_rows);
    bottom = std::clamp(bottom, top, m_rows);
    const int height = bottom - top;
    if (height == 0 || downward == 0)
        return true;
    ++m_changes;
    const int n = std::min(std::abs(downward), height);
    const bool toScrollback = !isAlternateScreen() && top == 0;

    if (m_wrapPending) {
        if (m_wrapRow >= top && m_wrapRow < bottom)
            m_wrapRow -= downward;
        if (m_wrapRow < top || m_wrapRow >= bottom)
            m_wrapPending = false;
    }

    Buffer &buffer = *m_active;
    const bool blankPen = m_pen.bg == buffer.fill;
    // When most rows become blanks in a new background, the buffer takes it as its fill at once
    // and only the rows that stay are touched: the others are cleared when next used.
    // A region short of the whole screen that is only cleared is cheaper as a range clear.
    const bool refill = !blankPen && 2 * n > m_rows && (n < height || height == m_rows);
    if (downward > 0 && toScrollback)
        pushRows(top, top + n);
    if (n == height && !refill) {
        // Nothing stays in the region: it is only cleared.
        clearRange(top, bottom);
        return true;
    }
    // The rows that stay are brought up to date under the old fill and base; once both change
    // below, catchUp would take a stale one for cleared.
    if (refill) {
        const int goneTop = downward > 0 ? top : bottom - n;
        for (int r = 0; r < goneTop; ++r)
            rowRef(r);
        for (int r = goneTop + n; r < m_rows; ++r)
            rowRef(r);
    }
    if (height == m_rows) {
        // The whole screen: turn the ring; the rows that leave come back as the new ones.
        const int shift = downward > 0 ? -n : n;
        // With 24 rows and n = 2, rows 0 and 1 are cleared and slot(2) becomes the top, which
        // makes them rows 22 and 23. Clearing comes first, while their old row numbers still reach
        // them.
        if (downward > 0) {
            if (!refill)
                clearRows(0, n);
            buffer.top = slot(n);
        } else {
            if (!refill)
                clearRows(m_rows - n, m_rows);
            buffer.top = slot(m_rows - n);
        }
        // The written range moves with the text, and what passes an edge is clamped away. The new
        // rows are added to it only if their blanks differ from the fill.
        buffer.writtenTop = std::clamp(buffer.writtenTop + shift, 0, m_rows);
        buffer.writtenEnd = std::clamp(buffer.writtenEnd + shift, 0, m_rows);
        if (!blankPen && !refill)
            downward > 0 ? touch(m_rows - n, m_rows) : touch(0, n);
    } else {
        // Lines are about to change slots: what is pending for a slot is done first.
        if (!buffer.clears.empty())
            for (int r = top; r < bottom; ++r)
                rowRef(r);
        // What was written in the region may end up anywhere in it.
        if (n < height && buffer.writtenTop < bottom && buffer.writtenEnd > top)
            touch(top, bottom);
        // Swapping carries the leaving lines to the far end, where they are reused for the blanks.
        // For rows 2 to 5 and n = 1, the line of row 2 is handed down to row 5 and cleared there.
        if (downward > 0) {
            for (int r = top; r + n < bottom; ++r)
                std::swap(buffer.lines[size_t(slot(r))], buffer.lines[size_t(slot(r + n))]);
            if (!refill)
                clearRows(bottom - n, bottom);
        } else {
            for (int r = bottom - 1; r - n >= top; --r)
                std::swap(buffer.lines[size_t(slot(r))], buffer.lines[size_t(slot(r - n))]);
            if (!refill)
                clearRows(top, top + n);
        }
    }
    // Raising base above the epoch of the cleared rows makes catchUp blank them in the new fill
    // later; the rows that stay get the new epoch and so escape. Those count as written, since
    // their blanks may show the old fill. On 24 rows scrolled up by 20, rows 0 to 3 stay and the
    // written range is 0 to 4, end exclusive.
    if (refill) {
        const int clearedTop = downward > 0 ? bottom - n : top;
        const int clearedEnd = clearedTop + n;
        ++buffer.epoch;
        buffer.base = buffer.epoch;
        buffer.clears.clear();
        for (int r = 0; r < clearedTop; ++r)
            buffer.lines[size_t(slot(r))].epoch = buffer.epoch;
        for (int r = clearedEnd; r < m_rows; ++r)
            buffer.lines[size_t(slot(r))].epoch = buffer.epoch;
        buffer.fill = m_pen.bg;
        buffer.writtenTop = clearedTop > 0 ? 0 : clearedEnd;
        buffer.writtenEnd = clearedEnd < m_rows ? m_rows : clearedTop;
        if (buffer.writtenTop >= buffer.writtenEnd)
            buffer.writtenTop = buffer.writtenEnd = 0;
    }
    return true;
}

// Gives a line the latest clear it missed. A line older than base was cleared to the fill. A
// recorded range that holds its slot and is newer than the line overrides that: scroll empties the
// list whenever it raises base, so the ranges still in it came later. If neither applies, only the
// epoch moves on.
void TerminalScreen::catchUp(const Buffer &buffer, int slot, TerminalLine &line) const
{
    const TerminalColor *colour = line.epoch < buffer.base ? &buffer.fill : nullptr;
    const auto it = std::ranges::upper_bound(buffer.clears, slot, {}, &Buffer::RangeClear::first);
    if (it != buffer.clears.begin()) {
        const Buffer::RangeClear &c = *std::prev(it);
        if (slot < c.end && c.stamp > line.epoch)
            colour = &c.colour;
    }
    if (colour)
        line.clearDeferred(m_cols, *colour);
    line.epoch = buffer.epoch;
}

void TerminalScreen::applyClears(Buffer &buffer) const
{
    for (int i = 0; i < int(buffer.lines.size()); ++i)
        current(buffer, i);
    buffer.clears.clear();
}

// Keeps the list sorted by slot and free of overlaps, which the binary searches here and in
// catchUp need. The new range replaces what it covers, while older ranges that stick out keep
// their own colour and stamp. Putting 3 to 5 into an existing 0 to 10 gives three pieces: 0 to 3,
// 3 to 5 and 5 to 10.
void TerminalScreen::insertClear(Buffer &buffer, const Buffer::RangeClear &clear)
{
    auto &clears = buffer.clears;
    // The older clears it overlaps, and what sticks out of it at either end.
    const auto lo = std::ranges::upper_bound(clears, clear.first, {}, &Buffer::RangeClear::end);
    const auto hi = std::ranges::lower_bound(lo, clears.end(), clear.end, {}, &Buffer::RangeClear::first);
    Buffer::RangeClear pieces[3];
    int count = 0;
    if (lo != hi && lo->first < clear.first)
        pieces[count++] = {lo->first, clear.first, lo->colour, lo->stamp};
    pieces[count++] = clear;
    if (lo != hi && std::prev(hi)->end > clear.end) {
        const Buffer::RangeClear &last = *std::prev(hi);
        pieces[count++] = {clear.end, last.end, last.colour, last.stamp};
    }
    const auto at = lo - clears.begin();
    const auto overlapped = int(hi - lo);
    const int kept = std::min(count, overlapped);
    std::copy_n(pieces, kept, clears.begin() + at);
    if (count > overlapped)
        clears.insert(clears.begin() + at + kept, pieces + kept, pieces + count);
    else
        clears.erase(clears.begin() + at + kept, clears.begin() + at + overlapped);
}

// Blanks rows by recording a range in the pen's background instead of writing cells; catchUp
// applies it when a line is next used.
void TerminalScreen::clearRange(int top, int bottom)
{
    Buffer &buffer = *m_active;
    // Bringing every line up to date costs a pass over the screen, while each clear kept makes
    // the next one dearer to put in place: with this many, both stay small beside the bytes
    // that ask for them.
    static constexpr size_t kMaxClears = 1024;
    if (buffer.clears.size() >= kMaxClears)
        applyClears(buffer);
    // Blanks in another colour than the fill count as written. Blanks in the fill shrink the
    // written range, but only from its ends: 2 to 10 cleared from 0 to 5 becomes 5 to 10, while
    // clearing 4 to 6 leaves it alone.
    if (m_pen.bg != buffer.fill) {
        touch(top, bottom);
    } else if (buffer.writtenTop < buffer.writtenEnd) {
        // Blanks in the fill: what was written may now end sooner.
        if (top <= buffer.writtenTop && bottom >= buffer.writtenEnd)
            buffer.writtenTop = buffer.writtenEnd = 0;
        else if (top <= buffer.writtenTop && bottom > buffer.writtenTop)
            buffer.writtenTop = bottom;
        else if (bottom >= buffer.writtenEnd && top < buffer.writtenEnd)
            buffer.writtenEnd = top;
    }
    // The stamp has to be above the epoch of the lines, or catchUp would take them as cleared
    // already.
    ++buffer.epoch;
    const int first = slot(top);
    const int height = bottom - top;
    // The rows may run round the end of the ring. With 24 slots, 10 rows from slot 20 become 20 to
    // 24 and 0 to 6; otherwise the second part is empty and skipped.
    const Buffer::RangeClear parts[] = {{first, std::min(first + height, m_rows), m_pen.bg, buffer.epoch},
                                        {0, first + height - m_rows, m_pen.bg, buffer.epoch}};
    for (const auto &part : parts)
        if (part.first < part.end)
            insertClear(buffer, part);
}

void TerminalScreen::pushRows(int top, int bottom)
{
    // Of more rows than the scrollback holds, the first would only be pushed out again by the others.
    if (bottom - top > m_scrollback.limit()) {
        m_scrollback.dropAll(bottom - top - m_scrollback.limit());
        top = bottom - m_scrollback.limit();
    }
    const Buffer &buffer = *m_active;
    // Rows outside the written range are blanks in the fill and can be pushed as a count. Pushing
    // rows 0 to 5 with 1 to 3 written, ends exclusive, gives one blank, two real rows and two
    // blanks, oldest first. An empty range makes to equal from, which leaves blanks only.
    const int from = std::clamp(buffer.writtenTop, top, bottom);
    const int to = buffer.writtenTop < buffer.writtenEnd ? std::clamp(buffer.writtenEnd, from, bottom) : from;
    m_scrollback.pushBlank(from - top, m_cols, buffer.fill);
    for (int r = from; r < to; ++r)
        m_scrollback.push(rowRef(r));
    m_scrollback.pushBlank(bottom - to, m_cols, buffer.fill);
}

void TerminalScreen::clearRows(int top, int bottom)
{
    const bool blankPen = m_pen.bg == m_active->fill;
    if (blankPen) {
        top = std::max(top, m_active->writtenTop);
        bottom = std::min(bottom, m_active->writtenEnd);
    }
    for (int r = top; r < bottom; ++r)
        clearRow(rowRef(r));
    if (!blankPen)
        touch(top, bottom);
}

// Checks the boundary between col - 1 and col: a right half without its left, or a left half
// without its right, becomes a blank of one column. col may equal m_cols, where only the cell
// before it is looked at.
void TerminalScreen::repairWideEdge(TerminalLine &line, int col) const
{
    TerminalCell *cells = line.cells.data();
    if (col < m_cols && cells[col].width == 0 && (col == 0 || cells[col - 1].width != 2))
        cells[col].width = 1, cells[col].ch = 0;
    if (col > 0 && cells[col - 1].width == 2 && (col >= m_cols || cells[col].width != 0))
        cells[col - 1].width = 1, cells[col - 1].ch = 0;
}

void TerminalScreen::moveRect(int destTop, int destLeft, int srcTop, int srcLeft, int height, int width)
{
    // The parser can ask for moves partly off the screen (a glyph it measures at -1 columns,
    // pushed right in insert mode): move only what lies on it.
    if (srcLeft < 0)
        width += srcLeft, destLeft -= srcLeft, srcLeft = 0;
    // Clipping one side shifts the other by as much, so the columns still correspond: width 5 from
    // column -1 to column 3 becomes width 4 from 0 to 4.
    if (destLeft < 0)
        width += destLeft, srcLeft -= destLeft, destLeft = 0;
    width = std::min({width, m_cols - srcLeft, m_cols - destLeft});
    if (height <= 0 || width <= 0)
        return;
    ++m_changes;
    // Source and destination rows may overlap. Moving down starts at the last row and moving up at
    // the first, so that no row is overwritten before it has been read.
    const bool downwards = destTop > srcTop;
    for (int i = 0; i < height; ++i) {
        const int k = downwards ? height - 1 - i : i;
        const int srcRow = srcTop + k, destRow = destTop + k;
        if (srcRow < 0 || srcRow >= m_rows || destRow < 0 || destRow >= m_rows)
            continue;
        TerminalLine &src = rowRef(srcRow);
        TerminalLine &dest = rowRef(destRow);
        touch(destRow, destRow + 1);
        // Copied out first, because source and destination can be the same line and its old marks
        // are removed below.
        std::vector<std::pair<int, std::u32string>> marks;
        for (const auto &[c, m] : src.combining)
            if (c >= srcLeft && c < srcLeft + width)
                marks.emplace_back(c - srcLeft + destLeft, m);
        // Only the cells up to where the source's content ends are copied; the rest of the
        // block is blank, and the destination needs blanks only up to where its own ends
        // (when its blanks are default ones).
        const int copied = src.fill.isDefault() ? std::clamp(src.used - srcLeft, 0, width) : width;
        src.settle(srcLeft, srcLeft + copied);
        const int destUsed = dest.fill.isDefault() ? dest.used : m_cols;
        if (&src == &dest) {
            auto first = src.cells.begin() + srcLeft;
            if (destLeft < srcLeft)
                std::copy(first, first + copied, dest.cells.begin() + destLeft);
            else
                std::copy_backward(first, first + copied, dest.cells.begin() + destLeft + copied);
        } else {
            std::copy_n(src.cells.begin() + srcLeft, copied, dest.cells.begin() + destLeft);
        }
        if (destLeft + copied < destUsed) {
            const int blankEnd = std::min(destLeft + width, destUsed);
            std::fill(dest.cells.begin() + destLeft + copied, dest.cells.begin() + blankEnd, TerminalCell{});
            if (!dest.fill.isDefault())
                dest.markUsed(destLeft + copied, blankEnd);
            else if (blankEnd == destUsed)
                dest.used = destLeft + copied;
        }
        if (copied > 0)
            dest.markUsed(destLeft, destLeft + copied);
        if (!dest.combining.empty() || !marks.empty()) {
            dest.removeCombining(destLeft, destLeft + width);
            for (auto &[c, m] : marks) {
                dest.cells[size_t(c)].flags |= TerminalCell::HasCombining;
                dest.combining.emplace_back(c, std::move(m));
            }
        }
        // Halves of wide characters cut apart at the edges of the moved block become blanks.
        repairWideEdge(dest, destLeft);
        repairWideEdge(dest, destLeft + width);
    }
}

// Blanks a rectangle in the pen's background, clipped to the screen. A line has a fill and a
// content range from start to used, outside which its cells are blanks in that fill; the loop
// keeps this range tight, so that repeated erases have little to do. Reaching the right margin
// also ends the row's wrap.
void TerminalScreen::erase(int top, int bottom, int left, int right)
{
    top = std::max(top, 0);
    bottom = std::min(bottom, m_rows);
    left = std::max(left, 0);
    right = std::min(right, m_cols);
    if (top >= bottom || left >= right)
        return;
    ++m_changes;
    TerminalCell blank;
    blank.bg = m_pen.bg;
    for (int r = top; r < bottom; ++r) {
        TerminalLine &line = rowRef(r);
        const bool unused = line.used <= line.start || left >= line.used || right <= line.start;
        if (blank.bg == line.fill && unused && line.combining.empty()) {
            // Blank already, wide characters and marks included.
            if (right == m_cols)
                line.wrapped = false;
            continue;
        }
        TerminalCell *cells = line.cells.data();
        if (blank.bg != line.fill) {
            std::fill(cells + left, cells + right, blank);
            touch(r, r + 1);
            if (left == 0 || right == m_cols) {
                // The blanks reach an edge: they become the row's fill, so that erasing them
                // again costs only what was written since.
                const int start = left == 0 ? right : 0;
                // What remains as content: erasing columns 30 to 80 of 80 keeps 0 to 30. Erasing
                // the whole row gives start 80 and used 0, which is stored as an empty range.
                const int used = right == m_cols ? left : m_cols;
                // The cells kept keep their blanks' colour; the others were just written.
                line.settle(start, used);
                line.unsettled = false;
                line.fill = blank.bg;
                line.start = start < used ? start : 0;
                line.used = start < used ? used : 0;
            } else {
                line.markUsed(left, right);
            }
        } else if (!unused) {
            // Blanks in the line's fill: the cells outside its content already are.
            std::fill(cells + std::max(left, line.start), cells + std::min(right, line.used), blank);
            if (left <= line.start && right >= line.used)
                line.start = line.used = 0;
            else if (right >= line.used)
                line.used = left;
            else if (left <= line.start)
                line.start = right;
        }
        repairWideEdge(line, left);
        repairWideEdge(line, right);
        line.removeCombining(left, right);
        if (right == m_cols)
            line.wrapped = false;
    }
}

// Tells a cursor that has run past a glyph in the last column from one that merely stands there.
// The test of m_wrapEnd rules out a wrap left pending by a glyph that ended one column short of
// the margin.
bool TerminalScreen::cursorAtMargin(CursorPosition cursor) const
{
    return m_wrapPending && m_wrapRow == cursor.row && m_wrapEnd == m_cols && cursor.col == m_cols - 1;
}

void TerminalScreen::markPendingWrap(int row)
{
    if (!m_wrapPending || row != m_wrapRow + 1)
        return;
    rowRef(m_wrapRow).wrapped = true;
    touch(m_wrapRow, m_wrapRow + 1);
}

void TerminalScreen::setAlternateScreen(bool on)
{
    Buffer *target = on ? &m_alt : &m_main;
    if (target == m_active)
        return;
    ++m_changes;
    m_active = target;
    // m_wrapRow is a row of the screen being left and means nothing on the other.
    m_wrapPending = false;
}

void TerminalScreen::clearScrollback()
{
    ++m_changes;
    m_scrollback.clear();
}

// Makes index r of lines the screen row r again. Recorded clears are kept by slot and would then
// hit the wrong lines, so they must be applied first; resize does this through settleAll.
void TerminalScreen::linearize(Buffer &buffer)
{
    std::rotate(buffer.lines.begin(), buffer.lines.begin() + buffer.top, buffer.lines.end());
    buffer.top = 0;
}

static bool isBlankRow(const TerminalLine &line)
{
    return !line.wrapped && line.fill.isDefault()
        && std::all_of(line.cells.begin(), line.cells.begin() + line.used,
                       [](const TerminalCell &c) { return c.isBlank() && !(c.flags & TerminalCell::HasCombining); });
}

// Rewraps scrollback and screen together, so that a logical line can lie across the border between
// them. It runs while m_cols is still the old width and fills as many screen rows as before;
// resize updates both numbers later. The result is the cursor's new place on the screen.
TerminalScreen::CursorPosition TerminalScreen::rewrapMain(int columns, std::optional<CursorPosition> cursor)
{
    linearize(m_main);
    auto &lines = m_main.lines;
    int contentRows = 0;
    for (int r = m_rows - 1; r >= 0; --r)
        if (!isBlankRow(lines[size_t(r)])) {
            contentRows = r + 1;
            break;
        }
    if (cursor)
        contentRows = std::max(contentRows, cursor->row + 1);

    TerminalReflow reflow(m_cols, columns);
    for (auto &packed : m_scrollback.takeAll())
        reflow.add(std::move(packed));
    // Without a cursor (the alternate screen is shown) the last line of text stands in for it.
    const CursorPosition anchor = cursor.value_or(CursorPosition{std::max(contentRows - 1, 0), 0});
    int topMark = -1, anchorMark = -1;
    for (int r = 0; r < contentRows; ++r) {
        if (r == 0)
            topMark = reflow.markNextRow(0);
        if (r == anchor.row)
            anchorMark = reflow.markNextRow(anchor.col);
        reflow.add(lines[size_t(r)]);
    }
    reflow.finish();
    auto &rewrapped = reflow.rows();
    const int total = int(rewrapped.size());

    // The screen starts where the old one's first row went, moved just enough that the cursor
    // keeps its row when lines get shorter and that the text above it stays in view when
    // they get longer, using blank rows below first.
    int top = total;
    CursorPosition moved = anchor;
    if (contentRows > 0) {
        const auto at = reflow.position(anchorMark);
        const int oldTop = reflow.position(topMark).row;
        // Take 24 rows, no scrollback and 20 rows that each split in two, with the cursor going
        // from row 19 to rewrapped row 39 of 40. oldTop is 0, so min(20, 0) gives 0, raised to 40
        // - 24 = 16, and the cursor lands on row 23. The clamp below keeps the cursor's row from
        // ending up above the screen.
        top = std::max(std::min(at.row - anchor.row, oldTop), total - m_rows);
        top = std::clamp(top, 0, at.row);
        moved = {at.row - top, at.col};
    }
    for (int i = 0; i < top; ++i)
        m_scrollback.push(std::move(rewrapped[size_t(i)]));
    for (int r = 0; r < m_rows; ++r) {
        TerminalLine &line = lines[size_t(r)];
        if (top + r < total)
            TerminalScrollback::unpack(rewrapped[size_t(top + r)], columns, line);
        else
            line.clear(columns, {});
    }
    return moved;
}

// Fits a buffer to a new width without rewrapping; m_cols must still be the old width. A wide
// character whose right half falls beyond the cut becomes a blank, and the wrap flags go, as the
// row ends are no longer where the text ran on.
void TerminalScreen::cutOrPad(Buffer &buffer, int columns)
{
    for (auto &line : buffer.lines) {
        if (columns < m_cols) {
            if (line.cells[size_t(columns - 1)].width == 2)
                line.cells[size_t(columns - 1)] = TerminalCell{};
            line.removeCombining(columns, m_cols);
            line.cells.resize(size_t(columns));
            line.used = std::min(line.used, columns);
        } else {
            line.cells.resize(size_t(columns), TerminalCell{});
            // Default blanks, not the fill's.
            if (!line.fill.isDefault())
                line.markUsed(m_cols, columns);
        }
        line.wrapped = false;
    }
}

// Works in the width already set in m_cols and reports in delta how far the rows that stay have
// moved. Cutting 24 rows to 20 with two blank rows below the cursor takes two more from the top,
// so delta is -2; growing by 4 with three rows back from the scrollback gives 3.
void TerminalScreen::resizeRows(Buffer &buffer, int rows, bool keepHistory, bool restoreHistory, int cursorRow,
                                int &delta)
{
    linearize(buffer);
    auto &lines = buffer.lines;
    if (rows < m_rows) {
        int excess = m_rows - rows;
        // Blank rows below the cursor go first, then rows from the top.
        while (excess > 0 && int(lines.size()) - 1 > cursorRow) {
            const auto &last = lines.back();
            if (!std::all_of(last.cells.begin(), last.cells.end(), [](const TerminalCell &c) { return c.isBlank(); }))
                break;
            lines.pop_back();
            --excess;
        }
        if (keepHistory)
            for (int i = 0; i < excess; ++i)
                m_scrollback.push(lines[size_t(i)]);
        lines.erase(lines.begin(), lines.begin() + excess);
        if (lines.size() > size_t(rows))
            lines.resize(size_t(rows));
        delta = -excess;
    } else if (rows > m_rows) {
        int gained = rows - m_rows;
        std::vector<TerminalLine> restored;
        if (restoreHistory) {
            TerminalLine line;
            while (gained > 0 && m_scrollback.popNewest(m_cols, line)) {
                restored.push_back(std::move(line));
                --gained;
            }
            // popNewest hands out the newest row first, while the screen needs the oldest on top.
            std::reverse(restored.begin(), restored.end());
        }
        delta = int(restored.size());
        lines.insert(lines.begin(), std::make_move_iterator(restored.begin()), std::make_move_iterator(restored.end()));
        while (lines.size() < size_t(rows)) {
            lines.emplace_back();
            lines.back().clear(m_cols, {});
        }
    }
}

void TerminalScreen::settleAll(Buffer &buffer) const
{
    applyClears(buffer);
    for (auto &line : buffer.lines)
        line.settle();
}

// The order matters. Clears are applied while slots and widths are still the old ones; the margin
// test needs m_wrapPending before it is reset; rewrapMain and cutOrPad need the old width in
// m_cols; and resizeRows needs the new one there, as it adds and restores rows of that width. The
// returned cursor is clamped, so a column moved past the margin comes back to the last one.
TerminalScreen::CursorPosition TerminalScreen::resize(int rows, int columns, CursorPosition cursor)
{
    rows = std::max(1, rows);
    columns = std::clamp(columns, 1, TerminalScrollback::kMaxColumns);
    if (rows == m_rows && columns == m_cols)
        return cursor;
    ++m_changes;
    settleAll(m_main);
    settleAll(m_alt);
    cursor = {std::clamp(cursor.row, 0, m_rows - 1), std::clamp(cursor.col, 0, m_cols - 1)};
    const bool mainShown = m_active == &m_main;
    // A cursor waiting at the margin after the last glyph belongs after that glyph.
    if (columns != m_cols && mainShown && cursorAtMargin(cursor))
        ++cursor.col;
    m_wrapPending = false;
    if (columns != m_cols) {
        const CursorPosition moved = rewrapMain(columns, mainShown ? std::optional(cursor) : std::nullopt);
        cutOrPad(m_alt, columns);
        if (mainShown)
            cursor = moved;
        m_cols = columns;
    }
    if (rows != m_rows) {
        for (Buffer *b : {&m_main, &m_alt}) {
            int delta = 0;
            const bool shown = b == m_active;
            // Rows leaving the main screen always go to the history; rows come back from it only
            // to the shown screen, whose cursor can follow them.
            const bool main = b == &m_main;
            resizeRows(*b, rows, main, main && shown, shown ? cursor.row : 0, delta);
            if (shown)
                cursor.row += delta;
        }
        m_rows = rows;
    }
    for (Buffer *b : {&m_main, &m_alt}) {
        // Some lines are new or came out of the scrollback, and catchUp would take one with an
        // epoch below base for a line still to be cleared.
        for (auto &line : b->lines)
            line.epoch = b->epoch;
        touchAll(*b);
    }
    return {std::clamp(cursor.row, 0, m_rows - 1), std::clamp(cursor.col, 0, m_cols - 1)};
}

// Returns either the screen's own row or scratch, filled from the scrollback. A result in scratch
// lasts only until scratch is used again, so two lines held at once need two of them, as in text.
// An id past the bottom gives the last row, one before the first line a blank row.
const TerminalLine &TerminalScreen::line(qint64 id, TerminalLine &scratch) const
{
    const qint64 top = screenTopId();
    if (id >= top)
        return row(int(std::min<qint64>(id - top, m_rows - 1)));
    const qint64 index = id - firstLineId();
    if (index < 0) {
        scratch.clear(m_cols, {});
        return scratch;
    }
    m_scrollback.unpack(int(index), m_cols, scratch);
    return scratch;
}

bool TerminalScreen::isWrapped(qint64 id) const
{
    const qint64 top = screenTopId();
    if (id >= top)
        return id - top < m_rows && row(int(id - top)).wrapped;
    const qint64 index = id - firstLineId();
    return index >= 0 && m_scrollback.isWrapped(int(index));
}

QString TerminalScreen::lineText(qint64 id) const
{
    TerminalLine scratch;
    std::u16string text;
    line(id, scratch).appendText(text, nullptr, true);
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

QString TerminalScreen::text(TerminalRange range) const
{
    if (range.end < range.start)
        std::swap(range.start, range.end);
    // Ends outside the text (output moved them out of the scrollback) become its edges.
    if (range.start.line < firstLineId())
        range.start = {firstLineId(), 0};
    if (range.end.line > lastLineId())
        range.end = {lastLineId(), m_cols - 1};
    if (range.end < range.start)
        return {};
    std::u16string out;
    TerminalLine scratch, next;
    for (qint64 id = range.start.line; id <= range.end.line; ++id) {
        const TerminalLine &l = line(id, scratch);
        const int from = id == range.start.line ? std::clamp(range.start.col, 0, m_cols) : 0;
        int to = id == range.end.line ? std::clamp(range.end.col + 1, from, m_cols) : m_cols;
        bool spacer = false;
        // The blank a wide character left when it moved on to the next row is no text.
        if (to == m_cols && to > from && l.wrapped && l.cells[size_t(to - 1)].isBlank() && id < lastLineId()
            && line(id + 1, next).cells[0].width == 2) {
            --to;
            spacer = true;
        }
        TerminalLine part;
        part.cells.assign(l.cells.begin() + from, l.cells.begin() + to);
        for (const auto &[c, m] : l.combining)
            if (c >= from && c < to)
                part.combining.emplace_back(c - from, m);
        const bool wrapped = l.wrapped && (to == m_cols || spacer);
        part.appendText(out, nullptr, !wrapped);
        if (id != range.end.line && !wrapped)
            out.push_back(u'\n');
    }
    return QString::fromUtf16(out.data(), qsizetype(out.size()));
}

// Path and address punctuation belongs to a word, so src/main.cpp:12 is one word. Everything from
// 0x80 up counts as well, whatever its kind.
static bool isWordChar(char32_t ch)
{
    if (ch == 0 || ch == U' ' || ch == U'\t')
        return false;
    if (ch >= 0x80)
        return true;
    return QChar::isLetterOrNumber(ch) || std::u32string_view(U"_-./~:@%+#?=&").find(ch) != std::u32string_view::npos;
}

// On a word character, selects the run of word characters; on anything else, the run of that same
// character, such as a stretch of spaces. Right halves stand for the character to their left, so a
// wide character is taken whole.
TerminalRange TerminalScreen::wordAt(TerminalPoint p) const
{
    TerminalLine scratch;
    const TerminalLine &l = line(p.line, scratch);
    int col = std::clamp(p.col, 0, m_cols - 1);
    if (l.cells[size_t(col)].width == 0 && col > 0)
        --col;
    auto charAt = [&](int c) {
        return l.cells[size_t(c)].width == 0 ? l.cells[size_t(c - 1)].ch : l.cells[size_t(c)].ch;
    };
    const bool word = isWordChar(charAt(col));
    auto same = [&](int c) { return word ? isWordChar(charAt(c)) : charAt(c) == charAt(col); };
    int start = col, end = col;
    while (start > 0 && same(start - 1))
        --start;
    while (end + 1 < m_cols && same(end + 1))
        ++end;
    return {{p.line, start}, {p.line, end}};
}

// Stops at the oldest line kept, even if the text began in rows already dropped.
qint64 TerminalScreen::logicalStart(qint64 id) const
{
    while (id > firstLineId() && isWrapped(id - 1))
        --id;
    return id;
}

TerminalRange TerminalScreen::logicalLineAt(TerminalPoint p) const
{
    qint64 end = p.line;
    while (end < lastLineId() && isWrapped(end))
        ++end;
    return {{logicalStart(p.line), 0}, {end, m_cols - 1}};
}

// Gathers the rows from id to the end of its logical line. points must run parallel to the UTF-16
// units of text, because find uses an index in the string to look up a place on the screen. The
// returned id is that of the line after, which can be one past the last.
qint64 TerminalScreen::logicalText(qint64 id, std::u16string &text, std::vector<TerminalPoint> &points) const
{
    text.clear();
    points.clear();
    std::vector<int> cols;
    const qint64 top = screenTopId();
    for (;;) {
        cols.clear();
        const bool wrapped = isWrapped(id) && id < lastLineId();
        if (id >= top)
            row(int(id - top)).appendText(text, &cols, !wrapped);
        else
            m_scrollback.appendText(int(id - firstLineId()), m_cols, text, &cols, !wrapped);
        for (int c : cols)
            points.push_back({id, c});
        ++id;
        if (!wrapped)
            return id;
    }
}

// Searches one logical line at a time, so a match may cross a wrapped row end but not a real one.
// The line holding from is visited twice: first for matches beyond from in the search direction,
// and at the end for the rest. A match starting exactly at from is therefore found only after the
// others.
std::optional<TerminalRange> TerminalScreen::find(const QString &needle, TerminalPoint from, bool backward,
                                                  Qt::CaseSensitivity cs) const
{
    if (needle.isEmpty())
        return std::nullopt;
    const qint64 first = firstLineId(), last = lastLineId();
    from.line = std::clamp(from.line, first, last);
    std::u16string text;
    std::vector<TerminalPoint> points;

    auto matchAt = [&](qsizetype index) {
        const TerminalPoint start = points[size_t(index)];
        TerminalPoint end = points[size_t(index + needle.size() - 1)];
        TerminalLine scratch;
        const TerminalLine &l = line(end.line, scratch);
        // points names the left half of a wide character, so the range is widened to take in the
        // right half.
        if (end.col < int(l.cells.size()) && l.cells[size_t(end.col)].width == 2)
            end.col = std::min(end.col + 1, m_cols - 1);
        return TerminalRange{start, end};
    };

    // Logical lines in search order, starting with the one holding `from`; the first line is
    // visited again at the end for matches on the far side of `from`.
    const qint64 startLine = logicalStart(from.line);
    qint64 id = startLine;
    const qint64 total = last - first + 2;
    for (qint64 step = 0; step <= total; ++step) {
        const qint64 next = logicalText(id, text, points);
        // Shares the buffer of text without copying, so hay is valid only until logicalText fills
        // text again.
        const QString hay = QString::fromRawData(reinterpret_cast<const QChar *>(text.data()), qsizetype(text.size()));
        const bool firstVisit = step == 0;
        const bool revisit = step > 0 && id == startLine;
        std::optional<TerminalRange> found;
        if (!backward) {
            for (qsizetype i = hay.indexOf(needle, 0, cs); i >= 0; i = hay.indexOf(needle, i + 1, cs)) {
                const TerminalPoint p = points[size_t(i)];
                if ((firstVisit && p <= from) || (revisit && p > from))
                    continue;
                found = matchAt(i);
                break;
            }
        } else {
            for (qsizetype i = hay.lastIndexOf(needle, -1, cs); i >= 0;
                 i = i > 0 ? hay.lastIndexOf(needle, i - 1, cs) : -1) {
                const TerminalPoint p = points[size_t(i)];
                if ((firstVisit && p >= from) || (revisit && p < from))
                    continue;
                found = matchAt(i);
                break;
            }
        }
        if (found)
            return found;
        if (revisit)
            break;
        if (!backward) {
            id = next > last ? first : next;
        } else {
            id = id <= first ? logicalStart(last) : logicalStart(id - 1);
        }
    }
    return std::nullopt;
}

} // namespace obre
