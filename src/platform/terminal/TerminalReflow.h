#pragma once

#include "platform/terminal/TerminalScrollback.h"

#include <vector>

namespace obre {

// Rewraps rows for a new width, as the text would have wrapped had the terminal always been
// that wide: rows the child's text ran across are joined into logical lines and split again,
// wide characters move whole to the next row, and packed rows that keep their shape are
// passed on without unpacking.
class TerminalReflow {
public:
    TerminalReflow(int oldColumns, int newColumns);

    // Rows, oldest first.
    void add(TerminalScrollback::Packed row);
    void add(const TerminalLine &row);
    // Follows the cell at `col` of the row added next to where it lands; returns the mark.
    int markNextRow(int col);
    // Ends the last logical line; call once, before reading.
    void finish();

    std::vector<TerminalScrollback::Packed> &rows() { return m_rows; }
    struct Position {
        int row = 0;
        int col = 0;
    };
    Position position(int mark) const { return m_marks[size_t(mark)].at; }

private:
    struct Mark {
        int col = 0; // in its row until the row is added, then in the logical line
        Position at;
    };
    void append(const TerminalLine &row);
    void split();

    int m_oldCols;
    int m_newCols;
    std::vector<TerminalScrollback::Packed> m_rows;
    TerminalLine m_logical; // the logical line being gathered
    bool m_open = false;    // the last row added runs on into the next
    // The last cell gathered is the blank a wide character left at the end of its row when it
    // moved on to the next.
    bool m_spacer = false;
    TerminalLine m_scratch;
    TerminalLine m_out;
    std::vector<Mark> m_marks;
    std::vector<int> m_nextRowMarks;
    std::vector<int> m_lineMarks;
};

} // namespace obre
