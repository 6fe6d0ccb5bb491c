#pragma once

#include "platform/terminal/TerminalScreen.h"

#include <QTest>

#include <algorithm>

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

// Everything a reader sees of the two screens' text, from the oldest scrollback line on.
inline QByteArray screenDifference(const obre::TerminalScreen &a, const obre::TerminalScreen &b)
{
    if (a.firstLineId() != b.firstLineId() || a.screenTopId() != b.screenTopId() || a.rows() != b.rows()
        || a.columns() != b.columns())
        return "line numbers or size";
    obre::TerminalLine scratchA, scratchB;
    for (qint64 id = a.firstLineId(); id <= a.lastLineId(); ++id) {
        const obre::TerminalLine &la = a.line(id, scratchA);
        const obre::TerminalLine &lb = b.line(id, scratchB);
        if (la.cells != lb.cells || la.combining != lb.combining || la.wrapped != lb.wrapped) {
            const QByteArray where = "line " + QByteArray::number(id - a.screenTopId());
            for (size_t c = 0; c < std::min(la.cells.size(), lb.cells.size()); ++c)
                if (!(la.cells[c] == lb.cells[c]))
                    return where + ", column " + QByteArray::number(qsizetype(c));
            return where + (la.wrapped != lb.wrapped ? ", wrapped or not" : ", marks");
        }
    }
    return {};
}
