/*
 * Feeds short scripts into small terminal engines and checks what their screens answer about text:
 * where a search lands, which word or logical line surrounds a point, and what a range copies.
 * Points pair a line id with a cell column, and a range includes its end cell. Tests hold the
 * screen by reference, so later output or a resize shows through it. Each test builds its own
 * engine, so no state passes between them.
 */
#include "TestRegistry.h"
#include "platform/terminal/TerminalEngine.h"

#include <QTest>

using namespace obre;

// Search, word and line selection and copied text, over screen and scrollback.
class TerminalTextTest : public QObject {
    Q_OBJECT
private:
    // 4 rows of 12 columns; "alpha", "beta", "gamma" lines go into the scrollback.
    static void fill(TerminalEngine &e)
    {
        // Seven rows result: the 21-character word splits after 12 cells into "long-word-th" and
        // "at-wraps!". With four rows on screen, the first three lines scroll off, the word takes
        // first + 3 and first + 4, and "ALPHA end" is first + 5. Changing this text shifts the
        // line offsets used below.
        e.feed("alpha one\r\nbeta Alpha\r\ngamma\r\nlong-word-that-wraps!\r\nALPHA end\r\n$ ");
    }

private slots:
    void findWalksForwardAndBackwardAndWrapsAround()
    {
        TerminalEngine e(4, 12);
        fill(e);
        const TerminalScreen &s = e.screen();
        const qint64 first = s.firstLineId();
        QCOMPARE(s.lineText(first), "alpha one");

        // The starting point itself is skipped: "alpha" sits at {first, 0}, yet the hit is "Alpha"
        // one line down. Passing the last hit's start therefore steps to the next one.
        auto hit = s.find("alpha", {first, 0}, false);
        QVERIFY(hit);
        QCOMPARE(hit->start, (TerminalPoint{first + 1, 5}));
        QCOMPARE(hit->end, (TerminalPoint{first + 1, 9}));
        hit = s.find("alpha", hit->start, false);
        QCOMPARE(hit->start.line, s.lastLineId() - 1); // "ALPHA end" on the screen
        hit = s.find("alpha", hit->start, false);
        QCOMPARE(hit->start, (TerminalPoint{first, 0})); // wrapped around to the oldest line

        hit = s.find("alpha", {first, 0}, true);
        QCOMPARE(hit->start.line, s.lastLineId() - 1); // backward from the top wraps to the end
        hit = s.find("alpha", hit->start, true);
        QCOMPARE(hit->start, (TerminalPoint{first + 1, 5}));

        // Only the lowercase "alpha" matches now, so the search goes full circle back to where it
        // began.
        QCOMPARE(s.find("alpha", {first, 0}, false, Qt::CaseSensitive)->start, (TerminalPoint{first, 0}));
        QVERIFY(!s.find("nothing here", {first, 0}, false));
        QVERIFY(!s.find("", {first, 0}, false));
        // A single match is found again from itself.
        hit = s.find("gamma", {first, 0}, false);
        QCOMPARE(s.find("gamma", hit->start, false), hit);
        QCOMPARE(s.find("gamma", hit->start, true), hit);
    }

    void findMatchesAcrossAWrappedRow()
    {
        TerminalEngine e(4, 12);
        fill(e);
        const TerminalScreen &s = e.screen();
        const auto hit = s.find("wraps!", {s.firstLineId(), 0}, false);
        QVERIFY(hit);
        QVERIFY(s.isWrapped(hit->start.line - 1));
        QCOMPARE(s.text(*hit), "wraps!");
        // The match begins at column 10 of one row and ends at column 4 of the next; the copy has
        // no line break there.
        const auto across = s.find("that-wr", {s.firstLineId(), 0}, false);
        QVERIFY(across);
        QCOMPARE(across->end.line, across->start.line + 1);
        QCOMPARE(s.text(*across), "that-wr");
    }

    void findCountsWideCharactersAsTwoCells()
    {
        TerminalEngine e(2, 20);
        e.feed("\xe4\xb8\xad\xe6\x96\x87 ok");
        // The first wide character fills columns 0 and 1, the second 2 and 3, the blank 4 and "o"
        // 5.
        const auto hit = e.screen().find("文 o", {e.screen().screenTopId(), 0}, false);
        QVERIFY(hit);
        QCOMPARE(hit->start.col, 2);
        QCOMPARE(hit->end.col, 5);
    }

    void wordAndLineSelection_data()
    {
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("word");
        QTest::newRow("inside a path") << 8 << "/var/log/syslog";
        QTest::newRow("start of a word") << 0 << "tail";
        QTest::newRow("run of blanks") << 5 << "-f";
        QTest::newRow("punctuation on its own") << 26 << "|";
    }
    void wordAndLineSelection()
    {
        QFETCH(int, col);
        QFETCH(QString, word);
        TerminalEngine e(2, 40);
        e.feed("tail -f /var/log/syslog   | x");
        const TerminalScreen &s = e.screen();
        QCOMPARE(s.text(s.wordAt({s.screenTopId(), col})), word);
    }

    // A selection made earlier may reach past either end of the text once output has pushed
    // its first lines out of the scrollback: the lost part is left out.
    void copyingASelectionThatLeftTheTextKeepsWhatRemains()
    {
        TerminalEngine e(2, 12);
        e.setScrollbackLimit(2);
        e.feed("first line\r\nsecond\r\nthird\r\nfourth");
        const TerminalScreen &s = e.screen();
        // Line ids are not renumbered when old lines drop out, so this range keeps meaning the
        // same text. Two scrollback lines plus two rows hold exactly the four lines fed, and each
        // further line evicts one.
        const TerminalRange selection{{s.firstLineId(), 6}, {s.firstLineId() + 1, 2}};
        QCOMPARE(s.text(selection), "line\nsec");
        e.feed("\r\nfifth");
        QCOMPARE(s.lineText(s.firstLineId()), "second");
        QCOMPARE(s.text(selection), "sec");
        e.feed("\r\nsixth\r\nseventh");
        QCOMPARE(s.text(selection), "");
        // Past the last line the same holds.
        QCOMPARE(s.text({{s.lastLineId(), 4}, {s.lastLineId() + 3, 1}}), "nth");
    }

    void findAfterTheTerminalBecameNarrowerStaysInsideTheRows()
    {
        TerminalEngine e(2, 20);
        // At 20 columns "needle" starts at column 16, which a 10-column row does not have.
        e.feed("0123456789abcdefneedle\r\nx\r\ny");
        e.resize(2, 10);
        const TerminalScreen &s = e.screen();
        const auto hit = s.find("needle", {s.lastLineId(), 0}, true);
        QVERIFY(hit);
        QVERIFY(hit->start.col < s.columns() && hit->end.col < s.columns());
        QCOMPARE(s.text(*hit), "needle");
    }

    void copiedTextTrimsTrailingBlanksAndKeepsLineBreaks()
    {
        TerminalEngine e(4, 12);
        fill(e);
        const TerminalScreen &s = e.screen();
        const qint64 first = s.firstLineId();
        QCOMPARE(s.text({{first, 6}, {first + 1, 3}}), "one\nbeta");
        // Reversed ends give the same text.
        QCOMPARE(s.text({{first + 1, 3}, {first, 6}}), "one\nbeta");
        // Asking on the word's second row still yields the range from its first.
        const TerminalRange line = s.logicalLineAt({first + 4, 2});
        QCOMPARE(s.text(line), "long-word-that-wraps!");
        QCOMPARE(line.start.line, first + 3);
    }
};

OBRE_TEST(TerminalTextTest)
#include "TerminalTextTest.moc"
