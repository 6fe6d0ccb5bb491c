// Whole screens scrolled away in a background colour that changes between the scrolls: what
// the screen and the scrollback hold afterwards, cell by cell.
#include "TerminalRowChecks.h"
#include "TestRegistry.h"
#include "platform/terminal/TerminalEngine.h"

#include <QTest>

#include <algorithm>
#include <random>

using namespace obre;

namespace {

// A line of one background: its text, a space for a blank cell.
struct PlainLine {
    QString text;
    TerminalColor bg;
};

QByteArray lineDifference(const TerminalLine &line, const PlainLine &expected)
{
    if (line.wrapped || !line.combining.empty())
        return "wrapped or marked";
    if (line.cells.size() != size_t(expected.text.size()))
        return "width " + QByteArray::number(qsizetype(line.cells.size()));
    for (int c = 0; c < int(line.cells.size()); ++c) {
        TerminalCell cell;
        cell.bg = expected.bg;
        cell.ch = expected.text[c] == u' ' ? 0 : expected.text[c].unicode();
        if (!(line.cells[size_t(c)] == cell))
            return "column " + QByteArray::number(c);
    }
    return {};
}

// Every row read, as a view would: nothing is left for later between two changes.
void readEveryRow(const TerminalScreen &s)
{
    for (int r = 0; r < s.rows(); ++r)
        s.row(r);
}

} // namespace

class TerminalColourScrollTest : public QObject {
    Q_OBJECT
private slots:
    // The screen's whole content scrolled, inserted or deleted away in one colour, a character,
    // the same in another colour, a character: the lines that left hold the first colour, the
    // screen the second.
    void alternatingColoursBetweenScrolls_data()
    {
        QTest::addColumn<QByteArray>("unit");
        QTest::addColumn<QList<PlainLine>>("lines"); // the scrollback's, then the screen's

        const TerminalColor blue = TerminalColor::indexed(4), magenta = TerminalColor::indexed(5);
        const QList<PlainLine> screen = {{" x ", magenta}, {"   ", magenta}};
        QTest::newRow("SU") << QByteArray("\x1b[44m\x1b[65535Sx\x1b[45m\x1b[65535Sx")
                            << QList<PlainLine>{{"   ", {}}, {"   ", {}}, {"x  ", blue}, {"   ", blue}} + screen;
        QTest::newRow("SU of the screen's height")
            << QByteArray("\x1b[44m\x1b[2Sx\x1b[45m\x1b[2Sx")
            << QList<PlainLine>{{"   ", {}}, {"   ", {}}, {"x  ", blue}, {"   ", blue}} + screen;
        QTest::newRow("SD") << QByteArray("\x1b[44m\x1b[65535Tx\x1b[45m\x1b[65535Tx") << screen;
        QTest::newRow("IL") << QByteArray("\x1b[44m\x1b[65535Lx\x1b[45m\x1b[65535Lx") << screen;
        QTest::newRow("SU then SD") << QByteArray("\x1b[44m\x1b[65535Sx\x1b[45m\x1b[65535Tx")
                                    << QList<PlainLine>{{"   ", {}}, {"   ", {}}} + screen;
        QTest::newRow("back to the default colour")
            << QByteArray("\x1b[44m\x1b[65535Tx\x1b[m\x1b[65535Tx") << QList<PlainLine>{{" x ", {}}, {"   ", {}}};
    }
    void alternatingColoursBetweenScrolls()
    {
        QFETCH(QByteArray, unit);
        QFETCH(QList<PlainLine>, lines);
        TerminalEngine e(2, 3);
        e.setScrollbackLimit(100);
        e.feed(unit);
        const TerminalScreen &s = e.screen();
        QCOMPARE(s.lastLineId() - s.firstLineId() + 1, qint64(lines.size()));
        TerminalLine scratch;
        for (qint64 id = s.firstLineId(); id <= s.lastLineId(); ++id) {
            const QByteArray difference = lineDifference(s.line(id, scratch), lines[id - s.firstLineId()]);
            QVERIFY2(difference.isEmpty(), "line " + QByteArray::number(id - s.screenTopId()) + ": " + difference);
        }
        verifyRowsWellFormed(s, unit);
    }

    // Seeded random writes, erases, moves, fills, partial scrolls, regions emptied by scrolls
    // that reach their end, and whole-screen scrolls of up to the screen's height, in pens that change colour, on two screens: the one scrolls
    // all its rows at once and is read only now and then, the other scrolls a row at a time
    // and has every row read after every change, so that nothing waits to be done there.
    // Their text, colours and wraps, screen and scrollback, stay the same.
    void wholeScreenScrollsLeaveWhatRowByRowScrollsDo()
    {
        static const uint32_t glyphs[][3] = {{U'a', 0, 0}, {U'Z', 0, 0}, {0x4E2D, 0, 0}, {U'e', 0x301, 0}};
        const TerminalColor colours[] = {
            {}, TerminalColor::indexed(4), TerminalColor::indexed(5), TerminalColor::rgb(1, 2, 3)};
        for (unsigned seed = 0; seed < 60; ++seed) {
            std::mt19937 rng(seed);
            int rows = 2 + int(rng() % 9), cols = 1 + int(rng() % 30);
            const int limit = int(rng() % 3 == 0 ? rng() % 4 : 50);
            TerminalScreen whole(rows, cols, limit), stepwise(rows, cols, limit);
            for (int step = 0; step < 300; ++step) {
                const unsigned op = rng() % 18;
                const int r = int(rng() % unsigned(rows)), c = int(rng() % unsigned(cols));
                const int r2 = int(rng() % unsigned(rows + 1)), c2 = int(rng() % unsigned(cols + 1));
                const int n = 1 + int(rng() % unsigned(rows));
                const TerminalPen pen{colours[rng() % 4], colours[rng() % 4], uint8_t(rng() % 3 == 0 ? 1 : 0)};
                const auto &glyph = glyphs[rng() % std::size(glyphs)];
                const unsigned rare = rng() % 16;
                const int newRows = 2 + int(rng() % 9), newCols = 1 + int(rng() % 30);
                for (TerminalScreen *s : {&whole, &stepwise}) {
                    if (op < 4) {
                        // Mostly whole-screen scrolls, in a new colour now and then.
                        if (op == 0)
                            s->setPen(pen);
                        const int times = s == &whole ? 1 : n;
                        for (int i = 0; i < times; ++i)
                            s->scroll(0, rows, 0, cols, (s == &whole ? n : 1) * (op % 2 ? -1 : 1));
                    } else if (op < 8) {
                        s->putGlyph(glyph, glyph[0] == 0x4E2D ? 2 : 1, r, c);
                    } else if (op < 9) {
                        s->setPen(pen);
                    } else if (op < 11) {
                        s->erase(r, r2 > r ? r2 : r + 1, op == 9 ? 0 : c, op == 9 || c2 <= c ? cols : c2);
                    } else if (op < 13) {
                        s->fillRow(r, c2, U'E');
                    } else if (op < 14) {
                        s->fillCells(r, c, std::max(1, (cols - c) / 2), U'f', 1);
                    } else if (op < 15) {
                        s->scroll(std::min(r, r2), std::max(r, r2), 0, cols, 1);
                    } else if (op >= 16) {
                        // A region emptied by a count reaching its end, as IL and DL from a row
                        // in the middle do, or SU and SD in a scrolling region.
                        if (op == 17)
                            s->setPen(pen);
                        const int top = std::min(r, r2), bottom = rare % 2 ? rows : std::max(r, r2);
                        const int sign = c % 2 ? -1 : 1;
                        if (s == &whole)
                            s->scroll(top, bottom, 0, cols, sign * (bottom - top + int(rare)));
                        else
                            for (int i = top; i < bottom; ++i)
                                s->scroll(top, bottom, 0, cols, sign);
                    } else if (rare == 0) {
                        s->setAlternateScreen(!s->isAlternateScreen());
                    } else if (rare == 1) {
                        s->resize(newRows, newCols, {0, 0});
                    }
                }
                rows = whole.rows();
                cols = whole.columns();
                readEveryRow(stepwise);
                if (step % 25 == 24 || step == 299) {
                    const QByteArray where = "seed " + QByteArray::number(seed) + " step " + QByteArray::number(step);
                    const QByteArray difference = screenDifference(whole, stepwise);
                    QVERIFY2(difference.isEmpty(), where + ": " + difference);
                    verifyRowsWellFormed(whole, where);
                }
            }
        }
    }

    // Rows to the bottom or to a region's end cleared in pens that change colour, on screens up
    // to thousands of rows tall, none read between: ranges stepping down the screen, each
    // inside the one before as IL and DL from row after row make them, others across them, and
    // short ones anywhere, enough at times for thousands of them to wait; text is written and
    // the ring turned now and then. The screen that clears them as ranges holds what one
    // erasing the same rows at once does.
    void rangesClearedOverEarlierOnesLeaveWhatErasingThemDoes()
    {
        const TerminalColor colours[] = {
            {}, TerminalColor::indexed(4), TerminalColor::indexed(5), TerminalColor::rgb(1, 2, 3)};
        static const uint32_t glyph[] = {U'a', 0};
        for (unsigned seed = 0; seed < 12; ++seed) {
            std::mt19937 rng(seed);
            // Small screens; tall ones cleared mostly stepping down; tall ones cleared mostly a few rows at a time.
            const int kind = int(seed % 3);
            const int rows = kind == 0 ? 20 + int(rng() % 60) : 1500 * kind + int(rng() % 1500);
            const int cols = 1 + int(rng() % 4);
            TerminalScreen ranges(rows, cols, 30), erased(rows, cols, 30);
            const int stride = 1 + int(rng() % unsigned(std::max(1, rows / 10)));
            const unsigned stepping = kind == 2 ? 0 : 7;
            int stepTop = 1;
            for (int step = 0; step < 6000; ++step) {
                const unsigned op = rng() % 16;
                int top = 0, bottom = 0;
                if (op < stepping) {
                    top = stepTop;
                    stepTop = stepTop + stride < rows ? stepTop + stride : 1 + int(rng() % unsigned(stride));
                    bottom = rng() % 2 ? rows : top + 1 + int(rng() % unsigned(rows - top));
                } else if (op < 11) {
                    top = 1 + int(rng() % unsigned(rows - 1));
                    bottom = std::min(rows, top + 1 + int(rng() % 3));
                }
                const TerminalPen pen{{}, colours[rng() % 4], 0};
                const int r = int(rng() % unsigned(rows)), c = int(rng() % unsigned(cols));
                const int n = 1 + int(rng() % 8);
                const int beyond = int(rng() % 3), sign = rng() % 2 ? -1 : 1;
                for (TerminalScreen *s : {&ranges, &erased}) {
                    if (bottom > top) {
                        // No glyph waits at the margin to wrap: the scroll lets it go, the erase would not.
                        s->cursorMoved(-1, -1);
                        s->setPen(pen);
                        if (s == &ranges)
                            s->scroll(top, bottom, 0, cols, sign * (bottom - top + beyond));
                        else
                            s->erase(top, bottom, 0, cols);
                    } else if (op < 13) {
                        s->putGlyph(glyph, 1, r, c);
                    } else if (op < 14) {
                        // The ring turns, so that ranges of rows wrap around its end.
                        for (int i = 0, times = s == &ranges ? 1 : n; i < times; ++i)
                            s->scroll(0, rows, 0, cols, s == &ranges ? n : 1);
                    } else if (op < 15) {
                        s->row(r);
                    } else {
                        s->setPen(pen);
                    }
                }
                if (step % 200 == 199) {
                    const QByteArray where = "seed " + QByteArray::number(seed) + " step " + QByteArray::number(step);
                    const QByteArray difference = screenDifference(ranges, erased);
                    QVERIFY2(difference.isEmpty(), where + ": " + difference);
                }
            }
            verifyRowsWellFormed(ranges, "seed " + QByteArray::number(seed));
        }
    }
};

OBRE_TEST(TerminalColourScrollTest)
#include "TerminalColourScrollTest.moc"
