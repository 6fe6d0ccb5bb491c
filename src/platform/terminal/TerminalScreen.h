#pragma once

#include "platform/terminal/TerminalCell.h"
#include "platform/terminal/TerminalScrollback.h"

#include <QString>
#include <QtGlobal>

#include <compare>
#include <cstdint>
#include <optional>
#include <vector>

namespace obre {

// A place in the terminal's text. `line` numbers every line that was ever on the screen,
// counting up as the screen scrolls, so a point keeps naming the same text while output
// moves it into the scrollback. `col` is a cell column.
struct TerminalPoint {
    qint64 line = 0;
    int col = 0;
    auto operator<=>(const TerminalPoint &) const = default;
};

// Both ends included.
struct TerminalRange {
    TerminalPoint start;
    TerminalPoint end;
    bool operator==(const TerminalRange &) const = default;
    bool contains(TerminalPoint p) const { return start <= p && p <= end; }
};

// The cells on the screen, the alternate screen and the scrollback. Rows live in a ring, so
// scrolling the whole screen moves no rows: the ring's top advances, the departing row is
// packed into the scrollback and reused as the new bottom row.
class TerminalScreen {
public:
    TerminalScreen(int rows, int columns, int scrollbackLimit = 10000);

    int rows() const { return m_rows; }
    int columns() const { return m_cols; }

    // Writing, as the parser reports it.
    void setPen(const TerminalPen &pen) { m_pen = pen; }
    const TerminalPen &pen() const { return m_pen; }
    void putGlyph(const uint32_t *chars, int width, int row, int col)
    {
        if (unsigned(row) >= unsigned(m_rows) || unsigned(col) >= unsigned(m_cols))
            return;
        if (m_pen.attrs & TerminalAttr::Conceal) [[unlikely]] {
            putConcealed(width, row, col);
            return;
        }
        putCell(chars, width, row, col);
    }
    // Printable ASCII, a glyph of one column per byte, from (row, col) on in the pen, as putting
    // each would make it; the text must fit on the row.
    void putAscii(int row, int col, const char *text, int count);
    // A glyph outside ASCII in a run of text: where it starts in the text, its character and
    // how many columns it takes (1 or 2).
    struct RunGlyph {
        size_t at;
        char32_t ch;
        uint8_t width;
    };
    // The glyphs of text[from, end) from (row, col) on in the pen, as putting each would make
    // them: printable ASCII, but for the characters of `wider` (in order, none with marks);
    // they must fit on the row.
    void putRun(int row, int col, const char *text, size_t from, size_t end, const RunGlyph *wider, size_t count);
    // The first `width` cells of a row become `ch` in the pen, as the screen alignment test
    // fills them (the row no longer wraps); from `from` on only, when the cells before are
    // such already.
    void fillRow(int row, int width, char32_t ch, int from = 0);
    // `count` glyphs `ch`, `width` columns wide, from (row, col) on in the pen, as putting
    // each would make them; they must fit on the row.
    void fillCells(int row, int col, int count, char32_t ch, int width);
    void cursorMoved(int row, int col);
    // Moves a rectangle by `downward` rows (positive: the content moves up). Handles full-width
    // rectangles and returns false for narrower ones, which the caller breaks into moves and erases.
    bool scroll(int top, int bottom, int left, int right, int downward);
    void moveRect(int destTop, int destLeft, int srcTop, int srcLeft, int height, int width);
    void erase(int top, int bottom, int left, int right);
    // Resizes both screens. A new width rewraps the main screen's lines and the scrollback (the
    // alternate screen's program redraws itself); rows leaving the top of the main screen go to
    // the scrollback and rows gained come back from it. Takes where the cursor is and returns
    // where it must go to stay on the same text.
    struct CursorPosition {
        int row = 0;
        int col = 0;
    };
    CursorPosition resize(int rows, int columns, CursorPosition cursor);
    // Whether the last glyph filled the row up to the margin and the cursor waits after it.
    bool cursorAtMargin(CursorPosition cursor) const;
    // The next glyph goes to the first column of `row`: the row the text waiting at the margin
    // is on wraps, when it is the one before, as when the glyph lands there.
    void markPendingWrap(int row);
    void setAlternateScreen(bool on);
    bool isAlternateScreen() const { return m_active == &m_alt; }
    void clearScrollback();
    void setScrollbackLimit(int limit) { m_scrollback.setLimit(limit); }
    const TerminalScrollback &scrollback() const { return m_scrollback; }

    // Reading.
    const TerminalLine &row(int r) const
    {
        // Rows are brought up to date as they are read: what a scroll or clear left for later.
        TerminalLine &line = current(*m_active, slot(r));
        line.settle();
        return line;
    }
    qint64 firstLineId() const { return m_scrollback.dropped(); }
    qint64 screenTopId() const { return m_scrollback.dropped() + m_scrollback.count(); }
    qint64 lastLineId() const { return screenTopId() + m_rows - 1; }
    // The line with that number: a screen row, or a scrollback line unpacked into `scratch`.
    const TerminalLine &line(qint64 id, TerminalLine &scratch) const;
    bool isWrapped(qint64 id) const;
    QString lineText(qint64 id) const;
    QString text(TerminalRange range) const;
    TerminalRange wordAt(TerminalPoint p) const;
    TerminalRange logicalLineAt(TerminalPoint p) const;
    // The next match of `needle` after `from` (before it when backward), wrapping around the
    // whole text once. Matches may run across wrapped rows.
    std::optional<TerminalRange> find(const QString &needle, TerminalPoint from, bool backward,
                                      Qt::CaseSensitivity cs = Qt::CaseInsensitive) const;

    // Counts every change, so a view can tell whether it has anything new to paint.
    quint64 changeCount() const { return m_changes; }

private:
    struct Buffer {
        std::vector<TerminalLine> lines;
        int top = 0; // the ring's first row
        // Rows from `writtenTop` up to `writtenEnd` may hold something; the others are blank in
        // the background `fill` and do not wrap, so that scrolling them away costs nothing per row.
        int writtenTop = 0;
        int writtenEnd = 0;
        TerminalColor fill;
        // Counts the clears left for later. A line stamped with the current count is up to date;
        // one of an earlier count is cleared when next used, in the colour of the range clear
        // covering its slot when that came after its stamp, else in `fill` when it is older than
        // `base` (the last clear of every row at once).
        uint64_t epoch = 0;
        uint64_t base = 0;
        struct RangeClear {
            int first = 0; // slots, not rows: turning the ring leaves them in place
            int end = 0;
            TerminalColor colour;
            uint64_t stamp = 0;
        };
        // Disjoint and by slot: a newer clear cuts what it covers out of the older ones, as no
        // line there can need those any more.
        std::vector<RangeClear> clears;
    };

    int slot(int r) const
    {
        int i = m_active->top + r;
        return i >= m_rows ? i - m_rows : i;
    }
    TerminalLine &current(Buffer &buffer, int slot) const
    {
        TerminalLine &line = buffer.lines[size_t(slot)];
        if (line.epoch != buffer.epoch) [[unlikely]]
            catchUp(buffer, slot, line);
        return line;
    }
    void catchUp(const Buffer &buffer, int slot, TerminalLine &line) const;
    // Every line of the buffer brought up to date, so that lines can change slots.
    void applyClears(Buffer &buffer) const;
    // The full-width rows of [top, bottom) become blanks in the pen's background, lazily.
    void clearRange(int top, int bottom);
    // Puts a clear of newer stamp than all others in place among them.
    static void insertClear(Buffer &buffer, const Buffer::RangeClear &clear);
    TerminalLine &rowRef(int r) { return current(*m_active, slot(r)); }
    // Every row of the buffer up to date and settled, for work that reads them whole.
    void settleAll(Buffer &buffer) const;
    void touch(int top, int end)
    {
        Buffer &b = *m_active;
        if (b.writtenTop >= b.writtenEnd) {
            b.writtenTop = top;
            b.writtenEnd = end;
        } else {
            b.writtenTop = top < b.writtenTop ? top : b.writtenTop;
            b.writtenEnd = end > b.writtenEnd ? end : b.writtenEnd;
        }
    }
    void touchAll(Buffer &buffer) const
    {
        buffer.writtenTop = 0;
        buffer.writtenEnd = m_rows;
    }
    // The rows of [top, bottom) to the scrollback, the blank ones as a count.
    void pushRows(int top, int bottom);
    // Clears the rows of [top, bottom) in the pen's background: those written only, when the others are so already.
    void clearRows(int top, int bottom);
    void putCell(const uint32_t *chars, int width, int row, int col);
    void putConcealed(int width, int row, int col);
    void repairWideEdge(TerminalLine &line, int col) const;
    void putWideOrCombining(TerminalLine &line, const uint32_t *chars, int width, int col);
    void clearRow(TerminalLine &line) { line.clearDeferred(m_cols, m_pen.bg); }
    void linearize(Buffer &buffer);
    CursorPosition rewrapMain(int columns, std::optional<CursorPosition> cursor);
    void cutOrPad(Buffer &buffer, int columns);
    void resizeRows(Buffer &buffer, int rows, bool keepHistory, bool restoreHistory, int cursorRow, int &delta);
    qint64 logicalStart(qint64 id) const;
    // Text of the logical line starting at `id`, the point of every UTF-16 unit, and the id after it.
    qint64 logicalText(qint64 id, std::u16string &text, std::vector<TerminalPoint> &points) const;

    int m_rows;
    int m_cols;
    Buffer m_main;
    Buffer m_alt;
    Buffer *m_active = &m_main;
    TerminalScrollback m_scrollback;
    TerminalPen m_pen;
    quint64 m_changes = 0;

    // Whether the last glyph ended at the right margin, so that a glyph at the start of the next
    // row with no cursor movement between means the child's text wrapped.
    bool m_wrapPending = false;
    int m_wrapRow = 0;
    int m_wrapCol = 0;
    int m_wrapEnd = 0;
};

} // namespace obre
