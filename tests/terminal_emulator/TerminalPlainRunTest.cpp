// Runs of plain text written straight into the screen, over wide characters, combining marks
// and blanks of other colours, in every pen: cell by cell as the parser leaves them. And line
// feeds in plain text, which the screen carries out on the bottom row.
#include "TerminalRowChecks.h"
#include "TestRegistry.h"
#include "platform/terminal/TerminalEngine.h"
#include "platform/terminal/TerminalUtf8.h"

#include <QTest>

#include <memory>

using namespace obre;

namespace {

// Fed whole and in pieces of a few bytes (which cut characters and sequences), as fed a byte at
// a time, where every glyph is the parser's.
void verifyAsFedBytewise(const QByteArray &bytes, int rows, int columns)
{
    // This engine is the reference for all the piece sizes below, so it is fed once and compared
    // three times. Both engines keep up to 100 lines of scrollback, so lines that left the screen
    // are compared too.
    TerminalEngine bytewise(rows, columns);
    bytewise.setScrollbackLimit(100);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytewise.feed(QByteArrayView(bytes).sliced(i, 1));
    // Three-byte characters drift against pieces of five, and two letters before one shift it
    // against pieces of three: "ab" and a wide character arrive as two letters with one byte, then
    // the other two bytes.
    for (const qsizetype piece : {bytes.size(), qsizetype(5), qsizetype(3)}) {
        TerminalEngine fed(rows, columns);
        fed.setScrollbackLimit(100);
        for (qsizetype i = 0; i < bytes.size(); i += piece)
            fed.feed(QByteArrayView(bytes).sliced(i, std::min(piece, bytes.size() - i)));
        const QByteArray where = "in pieces of " + QByteArray::number(piece) + ": ";
        const QByteArray difference = screenDifference(fed.screen(), bytewise.screen());
        QVERIFY2(difference.isEmpty(), where + difference);
        // A failed QVERIFY2 leaves only this helper, not the test slot that called it, so callers
        // should do nothing after it that relies on success.
        QVERIFY2(fed.cursor().col == bytewise.cursor().col && fed.cursor().row == bytewise.cursor().row,
                 where + "cursor");
        verifyRowsWellFormed(fed.screen(), where + bytes);
    }
}

// The same output with a NUL inside every SGR: the parser carries that out as nothing, and
// the sequence goes the parser's way.
QByteArray withSgrForParser(const QByteArray &bytes)
{
    // For example, ESC [ 3 1 m becomes ESC [ NUL 3 1 m. Text and other sequences are copied
    // unchanged, so both streams should leave the same screen.
    QByteArray out;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        out += bytes[i];
        if (bytes[i] != '\x1b' || i + 1 >= bytes.size() || bytes[i + 1] != '[')
            continue;
        qsizetype end = i + 2;
        // Only digits, semicolons and colons count as parameters. A marker such as ? or >, a space
        // or a control ends the scan before the m, and that sequence gets no NUL.
        while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';' || bytes[end] == ':'))
            ++end;
        if (end < bytes.size() && bytes[end] == 'm') {
            out += '[';
            out += '\0';
            // The bracket has just been written, so it is skipped here; the parameters and the m
            // are copied by the next turns of the outer loop.
            ++i;
        }
    }
    return out;
}

// The screen, the cursor and the pen the parser reports (DECRQSS) after `bytes`.
struct PenOutcome {
    std::unique_ptr<TerminalEngine> engine;
    // Replies are appended in the order they come, so an answer to a query inside the bytes would
    // stand before the DECRQSS one.
    QByteArray report;
};

// The piece must be above zero, as the loop advances by it. One larger than the input gives a
// single feed, because the length is cut to what is left.
PenOutcome penOutcome(const QByteArray &bytes, qsizetype piece)
{
    PenOutcome outcome{std::make_unique<TerminalEngine>(4, 20), {}};
    TerminalEngine &engine = *outcome.engine;
    engine.setScrollbackLimit(100);
    engine.setOutputHandler([&outcome](QByteArrayView reply) { outcome.report += reply; });
    for (qsizetype i = 0; i < bytes.size(); i += piece)
        engine.feed(QByteArrayView(bytes).sliced(i, std::min(piece, bytes.size() - i)));
    // Asked last, after all the bytes, so the answer describes the pen they leave behind and not
    // one from the middle.
    engine.feed("\x1bP$qm\x1b\\");
    return outcome;
}

// Both ends are included, from the oldest scrollback line still kept to the bottom row.
QStringList allLines(const TerminalScreen &s)
{
    QStringList lines;
    for (qint64 id = s.firstLineId(); id <= s.lastLineId(); ++id)
        lines << s.lineText(id);
    return lines;
}

} // namespace

// Qt fills a table from each _data slot and runs the slot of the same name once per row. Most
// tests compare two engines fed the same output by different routes; the scan test and the line
// feed test also have fixed expected results.
class TerminalPlainRunTest : public QObject {
    Q_OBJECT
private slots:
    // The scans for the end of printable ASCII and for the next control stop at the first byte
    // outside their range wherever it falls in a word, and at the end given.
    void textScansStopAtTheFirstByteOutside()
    {
        // With eight-byte words this is two whole words and a tail of five bytes, so the stop byte
        // falls at every place in a word and in the tail as well.
        constexpr size_t size = 21;
        // The values sit on both sides of each limit: 0x1f and 0x20, 0x7e and 0x7f, and bytes with
        // the high bit set, which a signed comparison would take for negative.
        for (const unsigned char stop : {0x00, 0x0a, 0x1f, 0x20, 0x7e, 0x7f, 0x80, 0xc3, 0xff}) {
            const bool printable = stop >= 0x20 && stop <= 0x7e;
            for (size_t at = 0; at < size; ++at) {
                QByteArray text(qsizetype(size), 'a');
                text[qsizetype(at)] = char(stop);
                if (at + 1 < size)
                    text[qsizetype(at + 1)] = '\x01'; // the scan must not skip the first for a later one
                const QByteArray where = "byte " + QByteArray::number(stop, 16) + " at " + QByteArray::number(at);
                // Starting at 0, 3, 6 and so on changes how the scan lines up with the words.
                for (size_t from = 0; from <= at; from += 3) {
                    const size_t ascii = utf8::printableEnd(text.constData(), from, size);
                    const size_t control = utf8::controlAt(text.constData(), from, size);
                    // With 0x7e at 5 the scan passes it and ends at 6, on the 0x01; with 0x7f it
                    // ends at 5. At the last index nothing follows, so a printable byte gives 21,
                    // the size.
                    QVERIFY2(ascii == (printable ? std::min(at + 1, size) : at), where);
                    // Only bytes below 0x20 stop this scan: 0x7f and 0x80 are passed over, and the
                    // 0x01 after them ends it.
                    QVERIFY2(control == (stop < 0x20 ? at : std::min(at + 1, size)), where);
                    // The end given now lies just before the stop byte, which must not affect the
                    // result. Where from equals at, the range is empty and the answer is its
                    // start.
                    QVERIFY2(utf8::printableEnd(text.constData(), from, at) == at, where);
                    QVERIFY2(utf8::controlAt(text.constData(), from, at) == at, where);
                }
            }
        }
    }

    // Fed whole, the runs take the direct path; one byte at a time, the parser's.
    void runsLandAsTheParserLeavesThem_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Six characters of two columns fill the 12-column row exactly, so the carriage return
        // after them goes back to the start of that same row.
        const QByteArray wide = "\xe8\x8a\x82\xe7\x82\xb9\xe8\x8a\x82\xe7\x82\xb9\xe8\x8a\x82\xe7\x82\xb9"; // 6 wide
        const QByteArray marked = QByteArray("e\xcc\x81").repeated(10);
        QTest::newRow("over wide characters") << wide + "\rabcdefghij";
        // Columns count from 1, so the ten letters take columns 2 to 11. They cut the first wide
        // character and the sixth, whose other halves lie outside the run.
        QTest::newRow("from the right half of a wide character") << wide + "\x1b[1;2Habcdefghij";
        QTest::newRow("over combining marks") << marked + "\rabcdefghijk";
        QTest::newRow("in colours over a coloured row")
            << QByteArray("\x1b[44m\x1b[2K\x1b[38;5;100;48;2;1;2;3mabcdefghij\x1b[1;4mklmnop");
        QTest::newRow("concealed over wide characters") << wide + "\r\x1b[8;31mabcdefghij\x1b[28mklmn";
        QTest::newRow("up to the margin and past it") << QByteArray("0123456789abcdefghijklmnopqrstuvwxyz!?");
        QTest::newRow("after a row filled to the margin") << QByteArray("0123456789ab") + "cdefghijklmnop";
        // One repeat prints 100 glyphs, eight full rows and four cells of a ninth, on a screen of
        // three rows.
        QTest::newRow("across several rows into the scrollback")
            << QByteArray("0123456789abcdefghijklmnopqrstuvwxyz!?ABCDEFGHIJKLMNOPQRSTUVWXYZ\x1b[32m0123456789abcdefgh"
                          "ijklmnopqrstuvwxyz\r\n")
                   .repeated(3);
        QTest::newRow("between line feeds into the scrollback")
            << (wide + "\n\x1b[7mabcdefghijk\r\n" + marked + "\n\x1b[mlmnopqrstu\n").repeated(3);
        // Each inserted letter shifts the row by one column, so after an odd number of them a wide
        // character would have one half beyond the margin.
        QTest::newRow("in insert mode over wide characters") << wide + "\r\x1b[4habcdefghij";
        // The run's second glyph lands on the last cell the row holds, a marked one.
        QTest::newRow("onto the row's last cell") << QByteArray("abcde\xcc\x81\x1b[1;4Hxyzwvutsrq");
    }
    void runsLandAsTheParserLeavesThem()
    {
        QFETCH(QByteArray, bytes);
        TerminalEngine whole(3, 12), bytewise(3, 12);
        whole.setScrollbackLimit(100);
        bytewise.setScrollbackLimit(100);
        whole.feed(bytes);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytewise.feed(QByteArrayView(bytes).sliced(i, 1));
        const QByteArray difference = screenDifference(whole.screen(), bytewise.screen());
        QVERIFY2(difference.isEmpty(), difference);
        QCOMPARE(QPoint(whole.cursor().col, whole.cursor().row), QPoint(bytewise.cursor().col, bytewise.cursor().row));
        verifyRowsWellFormed(whole.screen(), bytes);
    }

    void textOutsideAsciiLandsAsTheParserLeavesIt_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray wide = "\xe8\x8a\x82\xe7\x82\xb9"; // two CJK characters, two columns each
        const QByteArray cyrillic = "\xd0\xbe\xd1\x88\xd0\xb8\xd0\xb1\xd0\xba\xd0\xb0";
        const QByteArray acute = "\xcc\x81";
        QTest::newRow("narrow and wide between ASCII") << "ab" + wide + "cd" + cyrillic + wide + "ef" + wide + "gh";
        QTest::newRow("wide characters only") << wide.repeated(8);
        // Seventeen letters and one wide character take 19 of the 20 columns, leaving a single
        // column for the next wide character.
        QTest::newRow("a wide character on the last column")
            << "abcdefghijklmnopq" + wide + "rs" + wide.repeated(6);
        QTest::newRow("a wide character across the margin") << "abcdefghijklmnopqrs" + wide.repeated(6);
        QTest::newRow("combining marks inside a run")
            << "abcde" + acute + "fgh" + wide + acute + "ij\r\n" + cyrillic + acute + acute + "klmnopqr";
        QTest::newRow("a combining mark starting a run") << acute + "abcdefghij" + wide + "klm";
        QTest::newRow("emoji, a joiner and a variation selector")
            << QByteArray("ok \xe2\x9c\x85 go \xf0\x9f\x94\xa5hot \xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x92\xbb"
                          " \xe2\x9d\xa4\xef\xb8\x8f love \xe2\x80\x8b zero");
        QTest::newRow("bytes that are no UTF-8")
            << "abcd" + wide + "\xff" + wide + "efgh\xc3(ijkl\xe8\x8a" + wide + "mnop\xed\xa0\x80qrst\xc0\xafuvwxyz";
        // The literal is split because a hex escape takes in all the hex digits that follow:
        // \x9b31 would be read as one escape.
        QTest::newRow("a C1 control written as UTF-8") << "abcd" + wide + "\xc2\x9b" + "31mefgh" + wide + "ijkl";
        QTest::newRow("colours in the middle")
            << "abc" + wide + "\x1b[31m" + cyrillic + wide + "\x1b[1;48;5;20m" + wide + "xyz\x1b[m" + cyrillic + wide;
        QTest::newRow("concealed wide characters") << "ab\x1b[8m" + wide.repeated(5) + "cd\x1b[28m" + wide.repeated(3);
        QTest::newRow("wide characters at the margins of a run over several rows")
            << ("abcdefghijklmnopq" + wide + cyrillic + "rstuvwxyz0123456789" + wide.repeated(3) + "ABCDEFGHIJKLMNOPQRS"
                + wide + "TUVWXYZ" + cyrillic.repeated(3) + wide.repeated(9) + "abc\r\n")
                   .repeated(3);
        // Twenty letters fill the row and leave the cursor waiting to wrap, so the first wide
        // character must carry out that wrap.
        QTest::newRow("after a pending wrap")
            << QByteArray("abcdefghijklmnopqrst") + wide.repeated(5) + cyrillic + "\r\n" + cyrillic.repeated(4);
        // Eighteen letters and one wide character fill the row; the other fifteen arrive at the
        // margin and may not move on to the next row.
        QTest::newRow("autowrap off") << "\x1b[?7l" + cyrillic.repeated(3) + wide.repeated(8) + "\r\n" + wide.repeated(12);
        QTest::newRow("in insert mode over wide characters")
            << wide.repeated(9) + "\r\x1b[4h" + cyrillic + wide + "ab" + cyrillic;
        QTest::newRow("in a scroll region, into the scrollback")
            << ("\x1b[2;3r\x1b[3;1H" + cyrillic + wide + "abc" + wide + "\n" + wide.repeated(11) + "\r\n"
                + cyrillic.repeated(4) + "\n")
                   .repeated(3)
            + "\x1b[r" + (wide + cyrillic + "\n").repeated(5);
        // A double-width row holds half the columns, ten here, so both texts run past its end.
        QTest::newRow("double-width rows") << "\x1b#6" + cyrillic + wide.repeated(3) + "\r\n\x1b#3" + wide.repeated(4);
        // The repeat takes the glyph printed last, so a run written without the parser must still
        // leave that glyph known to it.
        QTest::newRow("a repeat of the last glyph") << "ab" + wide.repeated(4) + "\x1b[3b" + cyrillic + "\x1b[2b";
    }
    void textOutsideAsciiLandsAsTheParserLeavesIt()
    {
        QFETCH(QByteArray, bytes);
        verifyAsFedBytewise(bytes, 3, 20);
    }

    // SGR carried out on the pen without the parser leaves every cell, the cursor, and the pen
    // the parser reports as the parser alone would, fed whole or cut anywhere.
    void penSequencesLandAsTheParserLeavesThem_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("in the middle of runs") << QByteArray("abcdefghij\x1b[31mklmnopqrst\x1b[0muvwxyz\x1b[1mABCDEFG");
        QTest::newRow("256 colours and 24-bit")
            << QByteArray("\x1b[38;5;208;48;2;1;2;3mabcdefghij\x1b[48;5;17;38;2;250;251;252mklmnop"
                          "\x1b[38;5;0;48;5;255mqrs\x1b[39mtu\x1b[49mvw\x1b[97;100mxy\x1b[37;47mz");
        QTest::newRow("sub-parameters after colons")
            << QByteArray("\x1b[38:5:100mabcdefghij\x1b[4:3mklmnop\x1b[38:2::10:20:30mqrstuvwx\x1b[24;31mABCDEFGH");
        // An empty parameter counts as 0, a reset. In 5;;7 the blink is dropped again and only
        // inverse stays; in 31;0;4 only the underline does.
        QTest::newRow("resets")
            << QByteArray("\x1b[1;4;7;31;42mabcdefghij\x1b[mklm\x1b[1;2;3mnop\x1b[0;32mqrst\x1b[;33muvw\x1b[00;1mxyz"
                          "\x1b[31;0;4mABC\x1b[5;;7mDEF");
        // 22 ends both bold and faint, so ST is printed with neither.
        QTest::newRow("attributes on and off")
            << QByteArray("\x1b[1;3;4;5;7;9mabcdefghij\x1b[22;23;24;25;27;29mklmnopqr\x1b[2;8mhidden\x1b[22;28mshown"
                          "\x1b[1;2m\x1b[22mST");
        QTest::newRow("invalid and unknown parameters")
            << QByteArray("\x1b[38;5mabcdefgh\x1b[38;5;300mijkl\x1b[38;2;1;2mmnop\x1b[48;2;256;0;0mqrst\x1b[38;6;1mxyz"
                          "\x1b[99;31muvw\x1b[1;6;21;53;32mABCD\x1b[38;5;;1mEF\x1b[38;2;1;;3mGH\x1b[58;5;3;35mIJ"
                          "\x1b[123456;34mKL\x1b[>4;1mMN\x1b[?1mOP\x1b[1 mQR");
        // ESC 7 saves bold red after "ab". ESC 8 brings back that pen and position, so klmnop
        // overwrites cdefgh in bold red, not on the blue background set in between.
        QTest::newRow("a saved cursor keeps its pen")
            << QByteArray("\x1b[1;31mab\x1b" "7\x1b[0;44mcdefghij\x1b" "8klmnop\x1b[s\x1b[4mqr\x1b[32mst\x1b[uuvwxyz");
        QTest::newRow("erases and scrolls in the pen's background")
            << QByteArray("\x1b[44mabc\x1b[2K\x1b[45mdefghijkl\x1b[J\x1b[0mmn\x1b[46m\x1b[2Jop\x1b[2J\x1b[42m\x1b[2J")
                   + QByteArray("\x1b[41mline of text\r\n\x1b[43mnext one\x1b[0m\r\n").repeated(4);
        QTest::newRow("soft and hard resets")
            << QByteArray("\x1b[1;31mabc\x1b[!pdefghij\x1b[32mklm\x1b" "cnopq\x1b[35mrst");
        QTest::newRow("the alternate screen")
            << QByteArray("\x1b[1;35mabc\x1b[?1049h\x1b[0;36mdefghijk\x1b[?1049llmnop\x1b[?1049h\x1b[mq\x1b[?1049lr");
        // The cursor is saved after 14 letters, but the row then becomes double-width and holds
        // ten, so the saved column lies past its end.
        QTest::newRow("the cursor past the end of a double-width row")
            << QByteArray("abcdefghijklmn\x1b" "7\x1b#6\x1b[0mw\x1b" "8n\x1b[1mo\x1b#5\x1b[4mpq");
        QTest::newRow("a restored cursor outside the margins in origin mode")
            << QByteArray("\x1b[4;5Hab\x1b" "7\x1b[1;2r\x1b[?6h\x1b" "8\x1b[32mcd\x1b[?6l\x1b[1mef");
        // A control inside a sequence is carried out at once and the sequence goes on: the
        // carriage return moves the cursor, then 31 applies. The unfinished 34 is dropped when the
        // next ESC arrives.
        QTest::newRow("controls inside and a repeat")
            << QByteArray("ab\x1b[3\r1mcdefghijkl\x1b[32mm\x1b[4b\x1b[\b33mnop\x1b[34;\x1b[35mqrs");
        QByteArray many;
        // The last change, for i = 599, is 37;44. ESC 7 must save that pen for Z to be printed in
        // it after the reset before Y.
        for (int i = 0; i < 600; ++i)
            many += "\x1b[3" + QByteArray::number(i % 8) + ";4" + QByteArray::number(i % 7) + "mX";
        QTest::newRow("more than the parser is told at once") << many + "\x1b" "7\x1b[0mY\x1b" "8Z";
    }
    void penSequencesLandAsTheParserLeavesThem()
    {
        QFETCH(QByteArray, bytes);
        // The NULs make this stream longer than the input. In the row of 600 changes they number
        // 601, more than the 64 spare bytes, so there the reference itself arrives in two feeds.
        const PenOutcome parser = penOutcome(withSgrForParser(bytes), bytes.size() + 64);
        for (const qsizetype piece : {bytes.size(), qsizetype(7), qsizetype(3), qsizetype(1)}) {
            const PenOutcome fed = penOutcome(bytes, piece);
            const QByteArray where = "in pieces of " + QByteArray::number(piece) + ": ";
            const QByteArray difference = screenDifference(fed.engine->screen(), parser.engine->screen());
            QVERIFY2(difference.isEmpty(), where + difference);
            QVERIFY2(fed.engine->cursor().col == parser.engine->cursor().col
                         && fed.engine->cursor().row == parser.engine->cursor().row,
                     where + "cursor");
            // The screen's pen and the one the parser reports are checked apart, since either
            // could fall behind while the cells printed so far still match.
            QVERIFY2(fed.engine->screen().pen() == parser.engine->screen().pen(), where + "pen");
            QCOMPARE(fed.report, parser.report);
        }
    }

    // The screen's own line feeds on the bottom row: LF, VT and FF scroll there, other
    // controls among them do not.
    void lineFeedsOnTheBottomRow_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        // A line feed keeps the column, so "two" starts at column 3. The carriage returns put the
        // later words at column 0, and the form feed is what scrolls.
        QTest::newRow("LF, VT and FF") << QByteArray("one\ntwo\r\vthree\r\ffour")
                                       << QStringList{"one", "   two", "three", "four"};
        // TW overwrites the start of "two", two backspaces return to column 0 and the tab goes to
        // column 8, where the o lands.
        QTest::newRow("carriage returns and other controls")
            << QByteArray("one\r\ntwo\rTW\b\b\t\x07o\r\nthree\x0e\x0fx\r\n")
            << QStringList{"one", "TWo     o", "threex", ""};
        // A line feed after a full row drops the waiting wrap: it moves down once and stays on the
        // last column, where m is printed, and n then wraps.
        QTest::newRow("after a row filled to the margin")
            << QByteArray("abcdefghijkl\nmn\r\nopqrstuvwxyz\r\n") << QStringList{"abcdefghijkl", "           m", "n", "opqrstuvwxyz", ""};
        // "one" and "two" leave the region at row 2 and are lost instead of entering the
        // scrollback, because the region does not begin at the top row.
        QTest::newRow("in a scroll region")
            << QByteArray("top\x1b[2;3r\x1b[3;1Hone\ntwo\r\nthree\vfour")
            << QStringList{"top", "three", "     four"};
        // The backspace inside the cut sequence still counts: it moves the cursor from column 11
        // to 10, and the x lands there one row down.
        QTest::newRow("IND cutting a CSI with a control inside")
            << QByteArray("one\ntwo\nthree\x1b[1\b\x1b" "Dx") << QStringList{"one", "   two", "      three", "          x"};
    }
    void lineFeedsOnTheBottomRow()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        TerminalEngine engine(3, 12);
        engine.setScrollbackLimit(100);
        engine.feed(bytes);
        QStringList trimmed = allLines(engine.screen());
        // Trailing blanks are cut so that the expected texts need not give a line's stored width.
        // Leading ones stay, as they show the column where the text began.
        for (QString &line : trimmed)
            while (line.endsWith(QLatin1Char(' ')))
                line.chop(1);
        QCOMPARE(trimmed, lines);
        verifyAsFedBytewise(bytes, 3, 12);
    }
};

OBRE_TEST(TerminalPlainRunTest)
#include "TerminalPlainRunTest.moc"
