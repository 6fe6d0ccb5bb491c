/*
 * Turns rows of one width into packed rows of another. Rows given to add are gathered into one
 * logical line; when a row does not run on, split lays that line out in the new width and empties
 * it, and finish does the same for a line still open at the end. Marks set with markNextRow travel
 * along: first as a column in the coming row, then as an index in the logical line, and at last as
 * the row and column where split placed them.
 */
#include "platform/terminal/TerminalReflow.h"

#include <algorithm>

namespace obre {

namespace {

bool isSpaceLike(const TerminalCell &cell)
{
    return (cell.ch == 0 || cell.ch == U' ') && cell.width == 1 && !(cell.flags & TerminalCell::HasCombining);
}

} // namespace

TerminalReflow::TerminalReflow(int oldColumns, int newColumns)
    : m_oldCols(oldColumns)
    , m_newCols(newColumns)
{
}

void TerminalReflow::add(TerminalScrollback::Packed row)
{
    const int cells = TerminalScrollback::cellCount(row);
    // Passed on packed only when nothing depends on its cells: no line open before it, no mark
    // waiting, no wrap after it, and a length that fits.
    if (!m_open && m_nextRowMarks.empty() && !TerminalScrollback::isWrapped(row) && cells <= m_newCols) {
        m_rows.push_back(std::move(row));
        return;
    }
    TerminalScrollback::unpack(row, std::max(m_oldCols, cells), m_scratch);
    append(m_scratch);
}

void TerminalReflow::add(const TerminalLine &row)
{
    append(row);
}

int TerminalReflow::markNextRow(int col)
{
    m_marks.push_back({col, {}});
    m_nextRowMarks.push_back(int(m_marks.size()) - 1);
    return int(m_marks.size()) - 1;
}

void TerminalReflow::finish()
{
    if (m_open || !m_lineMarks.empty())
        split();
}

void TerminalReflow::append(const TerminalLine &row)
{
    const auto &cells = row.cells;
    int take = int(cells.size());
    // A row that wraps keeps its trailing blanks, since more text of the same line follows them.
    // One that ends the line is trimmed back to its last cell that is not blank or carries a mark.
    if (row.wrapped) {
        take = std::min(take, m_oldCols);
    } else {
        if (row.fill.isDefault())
            take = std::min(take, row.used);
        while (take > 0 && cells[size_t(take - 1)].isBlank()
               && !(cells[size_t(take - 1)].flags & TerminalCell::HasCombining))
            --take;
    }
    if (m_spacer && take > 0 && cells[0].width == 2)
        m_logical.cells.pop_back();
    const int base = int(m_logical.cells.size());
    // Marks become indices in the logical line: column 5 of a row joined after 80 cells turns into
    // 85.
    for (int m : m_nextRowMarks) {
        m_marks[size_t(m)].col += base;
        m_lineMarks.push_back(m);
    }
    m_nextRowMarks.clear();
    m_logical.cells.insert(m_logical.cells.end(), cells.begin(), cells.begin() + take);
    for (const auto &[col, marks] : row.combining)
        if (col < take)
            m_logical.combining.emplace_back(base + col, marks);
    m_open = row.wrapped;
    m_spacer = row.wrapped && take > 0 && cells[size_t(take - 1)].isBlank();
    if (!m_open)
        split();
}

void TerminalReflow::split()
{
    const auto &cells = m_logical.cells;
    auto &combining = m_logical.combining;
    const int n = int(cells.size());
    // Blanks after the text (a coloured line end, say) stop at the margin instead of wrapping.
    int textEnd = n;
    while (textEnd > 0 && isSpaceLike(cells[size_t(textEnd - 1)]))
        --textEnd;
    // The list may be out of column order, as moveRect in TerminalScreen appends to it, and the
    // single pass with nextCombining needs it sorted.
    std::sort(combining.begin(), combining.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    size_t nextCombining = 0;

    int pos = 0;
    // The body runs once even for an empty logical line, which still has to give a row.
    do {
        m_out.clear(m_newCols, {});
        const int row = int(m_rows.size());
        int col = 0;
        while (col < m_newCols && pos < n) {
            TerminalCell cell = cells[size_t(pos)];
            int span = 1; // logical cells taken
            if (cell.width == 0) {
                cell.ch = 0, cell.width = 1; // a right half without its left half
            } else if (cell.width == 2) {
                if (pos + 1 < n && cells[size_t(pos + 1)].width == 0)
                    span = 2;
                if (span == 1 || m_newCols == 1) {
                    cell.width = 1;
                } else if (col + 2 > m_newCols) {
                    break; // the whole character moves to the next row
                }
            }
            for (int m : m_lineMarks) {
                Mark &mark = m_marks[size_t(m)];
                // A mark on the right half of a wide character lands one column after the left
                // half; min keeps it on the row when there is only one column.
                if (mark.col >= pos && mark.col < pos + span)
                    mark.at = {row, std::min(col + mark.col - pos, m_newCols - 1)};
            }
            m_out.cells[size_t(col)] = cell;
            if (cell.width == 2)
                m_out.cells[size_t(col + 1)] = cells[size_t(pos + 1)];
            while (nextCombining < combining.size() && combining[nextCombining].first < pos)
                ++nextCombining;
            if (nextCombining < combining.size() && combining[nextCombining].first == pos)
                m_out.setCombining(col, combining[nextCombining].second);
            else
                m_out.cells[size_t(col)].flags &= ~TerminalCell::HasCombining;
            col += cell.width;
            pos += span;
        }
        m_out.markUsed(col);
        const int placedEnd = pos;
        const int lastCol = col;
        if (col == m_newCols && pos >= textEnd)
            pos = n;
        m_out.wrapped = pos < n;
        if (m_out.wrapped) {
            m_rows.push_back(TerminalScrollback::pack(m_out));
            continue;
        }
        // Marks past the text (a cursor after a prompt's blanks) keep their distance from it,
        // on rows of their own when it runs past the margin.
        const int lastRow = int(m_rows.size());
        int extraRows = 0;
        for (int m : m_lineMarks)
            if (m_marks[size_t(m)].col >= placedEnd)
                extraRows = std::max(extraRows, (lastCol + m_marks[size_t(m)].col - placedEnd) / m_newCols);
        m_out.wrapped = extraRows > 0;
        m_rows.push_back(TerminalScrollback::pack(m_out));
        for (int k = 1; k <= extraRows; ++k) {
            m_out.clear(m_newCols, {});
            m_out.wrapped = k < extraRows;
            m_rows.push_back(TerminalScrollback::pack(m_out));
        }
        for (int m : m_lineMarks) {
            Mark &mark = m_marks[size_t(m)];
            if (mark.col >= placedEnd) {
                // With 10 columns, text ending at column 8 and a mark 5 cells past it, need is 13:
                // the mark lands one row down, at column 3.
                const int need = lastCol + mark.col - placedEnd;
                mark.at = {lastRow + need / m_newCols, need % m_newCols};
            }
        }
    } while (pos < n);
    m_lineMarks.clear();
    m_logical.cells.clear();
    combining.clear();
    m_open = false;
    m_spacer = false;
}

} // namespace obre
