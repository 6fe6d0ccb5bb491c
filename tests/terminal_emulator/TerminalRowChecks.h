#pragma once

#include "platform/terminal/TerminalScreen.h"

#include <QTest>

// Every screen row is as wide as the screen, wide characters keep both halves, and cells past
// a row's used end are blanks in its fill. `where` names the input that broke it.
inline void verifyRowsWellFormed(const obre::TerminalScreen &s, const QByteArray &where)
{
    using obre::TerminalCell;
    for (int r = 0; r < s.rows(); ++r) {
        const obre::TerminalLine &line = s.row(r);
        TerminalCell blank;
        blank.bg = line.fill;
        QVERIFY2(int(line.cells.size()) == s.columns(), where);
        for (int c = 0; c < s.columns(); ++c) {
            const TerminalCell &cell = line.cells[size_t(c)];
            if (cell.width == 0)
                QVERIFY2(c > 0 && line.cells[size_t(c - 1)].width == 2, where);
            if (cell.width == 2)
                QVERIFY2(c + 1 < s.columns() && line.cells[size_t(c + 1)].width == 0, where);
            if (c >= line.used || c < line.start || line.used <= line.start)
                QVERIFY2(cell == blank, where);
        }
    }
}
