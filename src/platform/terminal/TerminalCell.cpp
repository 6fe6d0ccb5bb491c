/*
 * Clears a terminal row, settles its backgrounds, keeps its combining marks and turns it into
 * UTF-16 text. Clearing costs what was written because cells outside [start, used) are already
 * blank. A deferred clear may leave an old background there, which the settle functions later
 * replace with `fill`. Marks live in a side list, and text extraction looks them up only for cells
 * flagged as having some.
 */
#include "platform/terminal/TerminalCell.h"

#include <algorithm>

namespace obre {

void TerminalLine::clear(int columns, TerminalColor background)
{
    if (cells.size() != size_t(columns)) {
        cells.assign(size_t(columns), TerminalCell{});
        // The new cells have the default background, so `fill` must say so for the comparison
        // below to tell whether they need painting.
        fill = {};
        start = used = 0;
    }
    TerminalCell blank;
    blank.bg = background;
    if (background != fill || unsettled)
        std::fill(cells.begin(), cells.end(), blank);
    else if (start < used)
        std::fill(cells.begin() + std::min(start, columns), cells.begin() + std::min(used, columns), blank);
    fill = background;
    start = 0;
    used = 0;
    unsettled = false;
    combining.clear();
    wrapped = false;
}

void TerminalLine::clearDeferred(int columns, TerminalColor background)
{
    if (cells.size() != size_t(columns)) {
        clear(columns, background);
        return;
    }
    if (start < used) {
        TerminalCell blank;
        blank.bg = background;
        std::fill(cells.begin() + start, cells.begin() + used, blank);
    }
    // Never lowered here: even when the colour matches `fill`, outer blanks may still carry an
    // older one.
    if (background != fill)
        unsettled = true;
    fill = background;
    start = 0;
    used = 0;
    combining.clear();
    wrapped = false;
}

// With start 3 and used 6, settling 0 to 10 paints columns 0-2 and 6-9. The written cells keep
// their own backgrounds.
void TerminalLine::settle(int begin, int end)
{
    if (!unsettled)
        return;
    begin = std::max(begin, 0);
    end = std::min(end, int(cells.size()));
    auto paint = [&](int from, int to) {
        for (int c = from; c < to; ++c)
            cells[size_t(c)].bg = fill;
    };
    if (used <= start) {
        paint(begin, end);
    } else {
        paint(begin, std::min(end, start));
        paint(std::max(begin, used), end);
    }
}

void TerminalLine::settleAll()
{
    settle(0, int(cells.size()));
    unsettled = false;
}

std::u32string TerminalLine::combiningAt(int col) const
{
    for (const auto &[c, marks] : combining)
        if (c == col)
            return marks;
    return {};
}

// Replaces marks already at the column. The caller sets HasCombining on the cell, without which
// appendText() skips them.
void TerminalLine::setCombining(int col, std::u32string marks)
{
    for (auto &[c, existing] : combining)
        if (c == col) {
            existing = std::move(marks);
            return;
        }
    combining.emplace_back(col, std::move(marks));
}

void TerminalLine::removeCombining(int fromCol, int toCol)
{
    if (combining.empty())
        return;
    std::erase_if(combining, [&](const auto &entry) { return entry.first >= fromCol && entry.first < toCol; });
    for (int c = std::max(0, fromCol); c < std::min<int>(toCol, int(cells.size())); ++c)
        cells[size_t(c)].flags &= ~TerminalCell::HasCombining;
}

static void appendCodepoint(std::u16string &out, char32_t cp)
{
    if (cp >= 0x10000) {
        // U+1F600 leaves 0xF600, giving the pair D83D DE00.
        cp -= 0x10000;
        out.push_back(char16_t(0xD800 + (cp >> 10)));
        out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(char16_t(cp));
    }
}

void TerminalLine::appendText(std::u16string &out, std::vector<int> *columnOfChar, bool trimRight) const
{
    int end = int(cells.size());
    // Trimming ignores colours, so trailing spaces on a coloured background go too.
    if (trimRight)
        while (end > 0 && (cells[size_t(end - 1)].ch == 0 || cells[size_t(end - 1)].ch == U' ')
               && cells[size_t(end - 1)].width != 0)
            --end;
    for (int c = 0; c < end; ++c) {
        const TerminalCell &cell = cells[size_t(c)];
        if (cell.width == 0)
            continue;
        const size_t before = out.size();
        appendCodepoint(out, cell.ch == 0 ? U' ' : cell.ch);
        if (cell.flags & TerminalCell::HasCombining)
            for (char32_t mark : combiningAt(c))
                appendCodepoint(out, mark);
        // One entry per unit, marks included: a surrogate pair at column 4 adds 4 twice.
        if (columnOfChar)
            columnOfChar->insert(columnOfChar->end(), out.size() - before, c);
    }
}

} // namespace obre
