/*
 * Feeds byte streams to a TerminalEngine and compares the screen, cursor, scrollback, replies and
 * signals that result with what is expected. Table-driven tests come in pairs: one slot fills the
 * table, the other runs once for each row of it. Many tests feed the same bytes whole and in small
 * pieces on fresh engines, because a whole run can take shortcuts that single bytes do not, and
 * both must end alike. Others check the scrollback against a plain list of lines, or random output
 * against the well-formedness check shared with other tests.
 */
#include "platform/terminal/TerminalEngine.h"
#include "TerminalRowChecks.h"
#include "TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

#include <deque>
#include <random>
#include <thread>

using namespace obre;

namespace {

// Collects one string for each visible row, top to bottom. Trailing blanks are gone from the
// strings, as the expected lists show: a ten-column row holding one compares equal to those three
// letters, and an untouched row is an empty string.
QStringList screenRows(const TerminalEngine &e)
{
    QStringList rows;
    const TerminalScreen &s = e.screen();
    // Line ids go on counting as lines scroll off and are not reset to zero, so the loop has to
    // start at the screen's top id. Lower ids belong to the scrollback.
    for (qint64 id = s.screenTopId(); id <= s.lastLineId(); ++id)
        rows << s.lineText(id);
    return rows;
}

// Gives a single line's text with its trailing blanks trimmed, which is what the last argument
// asks for. Two lines whose blank ends are stored differently therefore compare equal; tests that
// care about the blanks look at the cells.
QString lineText(const TerminalLine &line)
{
    std::u16string text;
    line.appendText(text, nullptr, true);
    return QString::fromStdU16String(text);
}

// Feeds the bytes in pieces of chunk bytes, or in one call when chunk is zero or less. Seven bytes
// in pieces of three go in as 3, 3 and 1. A cut may fall inside an escape sequence or a UTF-8
// character, and the engine has to carry the first half over to the next call.
void feedAll(TerminalEngine &e, const QByteArray &bytes, int chunk)
{
    if (chunk <= 0) {
        e.feed(bytes);
        return;
    }
    // The range given to sliced() must lie inside the view, so the last piece is shortened to the
    // bytes that are left.
    for (qsizetype i = 0; i < bytes.size(); i += chunk)
        e.feed(QByteArrayView(bytes).sliced(i, std::min<qsizetype>(chunk, bytes.size() - i)));
}

} // namespace

// QtTest runs the private slots as tests. A slot whose name ends in _data is run first for the
// slot it is named after and only fills that one's table.
class TerminalEngineTest : public QObject {
    Q_OBJECT
private slots:
    // Recorded output → the screen's rows and the cursor, fed whole and one byte at a time.
    void screenFromRecordedOutput_data()
    {
        // The names given here are what QFETCH looks up in the test below, and the types must
        // match both there and in the rows. QtTest finds a mismatch when it runs, not the
        // compiler.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QPoint>("cursor"); // x = column, y = row

        // Two CR LF pairs leave the cursor at column 0 of row 2. The point is column first, the
        // reverse of the order in cursor sequences.
        QTest::newRow("plain lines") << QByteArray("one\r\ntwo\r\n") << QStringList{"one", "two", "", ""}
                                     << QPoint(0, 2);
        // Sequences count from 1 and name the row first: 3;5 is row 2, column 4, where X lands.
        // From 2;2 one step right is column 2 of row 1; Z goes there and leaves the cursor at
        // column 3.
        QTest::newRow("cursor addressing") << QByteArray("\x1b[3;5HX\x1b[1;1HY\x1b[2;2H\x1b[1CZ")
                                           << QStringList{"Y", "  Z", "    X", ""} << QPoint(3, 1);
        // K clears from the cursor to the end of the row, so bbbb keeps its first two letters. 1K
        // clears from the start of the row through the cursor's own cell, so cccc loses one letter
        // even at column 0.
        QTest::newRow("erase line and screen") << QByteArray("aaaa\r\nbbbb\r\ncccc\x1b[2;3H\x1b[K\x1b[3;1H\x1b[1K")
                                               << QStringList{"aaaa", "bb", " ccc", ""} << QPoint(0, 2);
        // J clears the rest of the cursor's row and the rows below it but does not move the
        // cursor, which stays at column 1 of row 1.
        QTest::newRow("erase display below")
            << QByteArray("aaaa\r\nbbbb\r\ncccc\x1b[2;2H\x1b[J") << QStringList{"aaaa", "b", "", ""} << QPoint(1, 1);
        QTest::newRow("wrap at the margin")
            << QByteArray("0123456789abc") << QStringList{"0123456789", "abc", "", ""} << QPoint(3, 1);
        // Two blanks go in at column 1 and give a, two blanks, bcdef. Column 6 now holds the e, so
        // deleting one character there takes the e and pulls the f left.
        QTest::newRow("insert and delete characters") << QByteArray("abcdef\x1b[1;2H\x1b[2@\x1b[1;7H\x1b[1P")
                                                      << QStringList{"a  bcdf", "", "", ""} << QPoint(6, 0);
        // The line feed comes on the region's last row, so only rows 1 and 2 scroll: the 1 is
        // lost, the 2 moves up, and top and bottom stay. Resetting the margins also sends the
        // cursor home, hence 0, 0.
        QTest::newRow("scroll region keeps the rows outside")
            << QByteArray("top\r\n1\r\n2\r\nbottom\x1b[2;3r\x1b[3;1H\n\x1b[r") << QStringList{"top", "2", "", "bottom"}
            << QPoint(0, 0);
        // On the top row a reverse index has no row to go up to, so the screen moves down by one
        // and d falls off the bottom.
        QTest::newRow("reverse index at the top")
            << QByteArray("a\r\nb\r\nc\r\nd\x1b[H\x1bM") << QStringList{"", "a", "b", "c"} << QPoint(0, 0);
        // A double-width row has half the columns, so the alignment pattern puts five E on the
        // first row and ten on the others.
        QTest::newRow("screen alignment on a double-width row")
            << QByteArray("\x1b#6\x1b#8") << QStringList{"EEEEE", "EEEEEEEEEE", "EEEEEEEEEE", "EEEEEEEEEE"}
            << QPoint(0, 0);
        // The cursor starts on row 3 at column 1. Three reverse indexes bring it to row 0, the
        // other two push the text down two rows, and the column is kept, so x has a blank before
        // it.
        QTest::newRow("reverse indexes up to the top and past it")
            << QByteArray("a\r\nb\r\nc\r\nd\x1bM\x1bM\x1bM\x1bM\x1bMx") << QStringList{" x", "", "a", "b"}
            << QPoint(2, 0);
        QTest::newRow("wide characters take two cells")
            << QByteArray("\xe4\xb8\xad\xe6\x96\x87x") << QStringList{"中文x", "", "", ""} << QPoint(5, 0);
        // Nine digits leave one free column, and the character needs two. It moves to the next row
        // whole, and the last column stays blank.
        QTest::newRow("wide character that does not fit wraps")
            << QByteArray("012345678\xe4\xb8\xad") << QStringList{"012345678", "中", "", ""} << QPoint(2, 1);
        // The accent takes no column of its own, so the cursor stands at 2 after the e and the
        // exclamation mark.
        QTest::newRow("combining mark joins its base")
            << QByteArray("e\xcc\x81!") << QStringList{"e\u0301!", "", "", ""} << QPoint(2, 0);
        // The emoji is one character of two cells, and two UTF-16 units in the string; the cursor
        // counts cells, so it ends at 3.
        QTest::newRow("emoji outside the BMP")
            << QByteArray("\xf0\x9f\x98\x80x") << QStringList{QString::fromUtf8("\xf0\x9f\x98\x80x"), "", "", ""}
            << QPoint(3, 0);
        // The x lands on the right half of the character. Half a wide character cannot stay, so
        // its left cell turns blank.
        QTest::newRow("overwriting half of a wide character blanks it")
            << QByteArray("\xe4\xb8\xad\x1b[1;2Hx") << QStringList{" x", "", "", ""} << QPoint(2, 0);
        // Tab stops stand every eight columns, so b lands at column 8.
        QTest::newRow("tabs") << QByteArray("a\tb") << QStringList{"a       b", "", "", ""} << QPoint(9, 0);
        // The parser adds up digits without bounds.
        QTest::newRow("numbers past the largest") << QByteArray("\x1b[99999999999999999999;3HX\x1b[99999999999Gy")
                                                  << QStringList{"", "", "", "  X      y"} << QPoint(9, 3);
        // Each longest start of a character that is not one shows as one U+FFFD; a character
        // the output ends in waits for the rest.
        QTest::newRow("bytes that are no UTF-8")
            << QByteArray("a\xff" "b\xc0\xaf\xed\xa0\x80\xe4\xb8\r\n\xf4\x90\x80\xf0\x9f\x98")
            << QStringList{"a\ufffdb\ufffd\ufffd\ufffd\ufffd\ufffd\ufffd", "\ufffd\ufffd\ufffd", "", ""}
            << QPoint(3, 1);
    }
    void screenFromRecordedOutput()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, rows);
        QFETCH(QPoint, cursor);
        // Zero feeds all bytes at once; one and three cut the sequences and multibyte characters
        // at different places. Each size gets a fresh engine, so no state carries over from one
        // run to the next.
        for (int chunk : {0, 1, 3}) {
            TerminalEngine e(4, 10);
            feedAll(e, bytes, chunk);
            QCOMPARE(screenRows(e), rows);
            QCOMPARE(QPoint(e.cursor().col, e.cursor().row), cursor);
        }
    }

    // Runs of plain text after sequences that change what text does: taken whole (the fast
    // path for plain text) they land as they do one byte at a time.
    void plainTextAfterModesAndSequences_data()
    {
        // The same three columns as the table before, for a screen of three rows and 40 columns.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QPoint>("cursor");
        // Everything from the apostrophe to the plus sign is an intermediate byte and the q ends
        // the sequence, so the text starts at the semicolon: 13 characters.
        QTest::newRow("escape sequence with intermediates")
            << QByteArray("\x1b'.+q;XG#8abcdefgh") << QStringList{";XG#8abcdefgh", "", ""} << QPoint(13, 0);
        QTest::newRow("control string") << QByteArray("\x1bPq#0;2;0;0;0#0~~~~~~~~~~~~-\x1b\\visible text here")
                                        << QStringList{"visible text here", "", ""} << QPoint(17, 0);
        // Strings opened by ESC _, ESC X and ESC ^ print nothing. The second ends at the bell, so
        // the blank after it is ordinary text and the row reads as two words, 12 columns in all.
        QTest::newRow("application program command")
            << QByteArray("\x1b_Gf=100,a=T;iVBORw0KGgo\x1b\\visible\x1bXsos\x07 \x1b^pm\x1b\\text")
            << QStringList{"visible text", "", ""} << QPoint(12, 0);
        // The line feed acts although it sits inside the string: the cursor goes down a row and
        // keeps column 2. The string goes on to its terminator, and cd lands after two blanks.
        QTest::newRow("line feed inside a control string")
            << QByteArray("ab\x1bPq#0\n~~\x1b\\cd") << QStringList{"ab", "  cd", ""} << QPoint(4, 1);
        // Row 0 lies outside the margins, yet insert mode shifts its text all the same: the 14 new
        // characters push the 16 old ones right.
        QTest::newRow("insert mode above the scrolling region")
            << QByteArray("0123456789abcdef\x1b[2;3r\x1b[H\x1b[4hINSERTED-TEXT-")
            << QStringList{"INSERTED-TEXT-0123456789abcdef", "", ""} << QPoint(14, 0);
        // The parser takes ESC, intermediates and [ as the start of a CSI.
        QTest::newRow("a CSI after an escape intermediate")
            << QByteArray("\x1b'[2Cabcdefghij\x1b(]0;x\x07klmnopqrs") << QStringList{"  abcdefghijklmnopqrs", "", ""}
            << QPoint(21, 0);
        QTest::newRow("insert mode") << QByteArray("0123456789abcdef\r\x1b[4hINSERTED-TEXT-")
                                     << QStringList{"INSERTED-TEXT-0123456789abcdef", "", ""} << QPoint(14, 0);
        // The empty parameter keeps the 4 after it from taking effect, so insert mode stays on.
        // The 13 letters push the digits right; with the mode off they would replace all ten.
        QTest::newRow("insert mode reset with a missing parameter first")
            << QByteArray("0123456789\r\x1b[4h\x1b[;4lINSERTED-TEXT") << QStringList{"INSERTED-TEXT0123456789", "", ""}
            << QPoint(13, 0);
        // The 48 characters fill the 40 columns and leave eight for the next row.
        QTest::newRow("a run past the margin wraps")
            << QByteArray("0123456789012345678901234567890123456789abcdefgh")
            << QStringList{"0123456789012345678901234567890123456789", "abcdefgh", ""} << QPoint(8, 1);
        // The cursor is saved on row 2, below the region of two rows set after it. Bringing it
        // back puts it on row 2 again, and the text is written there, not inside the margins.
        QTest::newRow("origin mode with the cursor below the region")
            << QByteArray("\x1b[3;1H\x1b" "7\x1b[1;2r\x1b[?6h\x1b" "8abcdefghijkl")
            << QStringList{"", "", "abcdefghijkl"} << QPoint(12, 2);
    }
    void plainTextAfterModesAndSequences()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, rows);
        QFETCH(QPoint, cursor);
        // Zero takes the run of text whole, one takes it a byte at a time; the same expected rows
        // serve for both.
        for (int chunk : {0, 1}) {
            TerminalEngine e(3, 40);
            feedAll(e, bytes, chunk);
            QCOMPARE(screenRows(e), rows);
            QCOMPARE(QPoint(e.cursor().col, e.cursor().row), cursor);
        }
    }

    // Sequences a remote host can send that the parser underneath cannot take: too many
    // parameters corrupt its memory, and repeating a character before any was printed never
    // ends. They are dropped whole, and the text around them still arrives.
    void hostileSequencesAreDroppedWhole_data()
    {
        // Just the top row is compared here. A sequence that was only partly dropped would show in
        // it as stray digits, semicolons or a final letter.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("row");

        QTest::newRow("17 parameters") << QByteArray("\x1b[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1mx") << "x";
        // Separators alone make parameters: one semicolon stands for two empty ones, two for
        // three. A sequence can pass the limit without a single digit in it.
        QTest::newRow("19 empty parameters") << QByteArray("a\x1b[;;;;;;;;;;;;;;;;;;mb") << "ab";
        QTest::newRow("40 parameters") << QByteArray("\x1b[" + QByteArray("1;").repeated(40) + "mx") << "x";
        // Colons split a parameter into parts, 18 of them here, and each part needs room just as
        // one after a semicolon does.
        QTest::newRow("colon sub-parameters count too")
            << QByteArray("\x1b[38:2:1:2:3:4:5:6:7:8:9:1:2:3:4:5:6:7mx") << "x";
        QTest::newRow("after an unfinished ESC #") << QByteArray("\x1b#\x1b[;1;5:;0;;;1;5:3:8;4;1:;9;1;6Bx") << "x";
        // The line feed acts between ESC and the bracket, but the sequence goes on after it.
        // Counting has to go on too, or the 21 parameters would reach the parser.
        QTest::newRow("with a line feed between ESC and [")
            << QByteArray("\x1b\n[" + QByteArray("1;").repeated(20) + "mx") << "x";
        // The first CSI has no final byte; the next ESC ends it. Its parameters must vanish, and
        // the short sequence that cut it off must not be taken for part of it.
        QTest::newRow("cut short by another sequence")
            << QByteArray("\x1b[" + QByteArray("1;").repeated(30) + "\x1b[31mx") << "x";
        QTest::newRow("16 parameters still apply") << QByteArray("\x1b[0;1;0;1;0;1;0;1;0;1;0;1;0;1;0;31mx") << "x";
        // CSI b prints the last character again. With none printed there is nothing to repeat, and
        // x lands in the first column.
        QTest::newRow("repeat before any character") << QByteArray("\x1b[bx") << "x";
        QTest::newRow("repeat after a bell") << QByteArray("\x07\x1b[3bx") << "x";
        // A mark that has no base does not count as a printed character, so this repeat has
        // nothing to work on either.
        QTest::newRow("repeat after a lone combining mark") << QByteArray("\xcc\x81\x1b[2bx") << "x";
        QTest::newRow("repeat after a zero-width space") << QByteArray("\xe2\x80\x8b\x1b[2bx") << "x";
        // One b is printed and three are added, which makes four after the a.
        QTest::newRow("repeat after a character") << QByteArray("ab\x1b[3b") << "abbbb";
        // The count must not overflow into a small or negative number: then fewer than ten a would
        // stand in the ten columns.
        QTest::newRow("repeat with a huge count") << QByteArray("a\x1b[99999999999999999999b") << "aaaaaaaaaa";
        QTest::newRow("C1 controls as UTF-8, one in insert mode") << QByteArray("a\xc2\x85"
                                                                                "b\x1b[4h\xc2\x88"
                                                                                "5\xc2\xa9")
                                                                  << "ab5©";
        // The zero-width space leaves nothing to repeat, but the alignment pattern fills the
        // screen with E before the repeat comes. The row has to be all E afterwards.
        QTest::newRow("repeat after a screen alignment test") << QByteArray("\xe2\x80\x8b\x1b#8\x1b[b") << "EEEEEEEEEE";
        QTest::newRow("repeat after a screen alignment test with a line feed in it")
            << QByteArray("\xe2\x80\x8b\x1b#\n8\x1b[b") << "EEEEEEEEEE";
        // The character breaks the CSI off and is not shown itself. The J is then a plain letter,
        // and nothing is erased.
        QTest::newRow("a character inside a CSI") << QByteArray("a\x1b[2\xe4\xb8\xad" "Jb") << "aJb";
        // The designation is broken off in the same way: the 0 is printed, and the q stays a
        // letter and does not become a line.
        QTest::newRow("a character inside a character set designation") << QByteArray("a\x1b(\xc3\xa9" "0q") << "a0q";
        // The reset clears the a from the screen but not the memory of it, so the repeat of two
        // prints two.
        QTest::newRow("repeat survives a reset") << QByteArray("a\x1b"
                                                               "c"
                                                               "\x1b[2b")
                                                 << "aa";
    }
    void hostileSequencesAreDroppedWhole()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, row);
        // The sequences must be recognised wherever the cut falls, as the bytes of one may be
        // spread over many calls.
        for (int chunk : {0, 1, 3}) {
            TerminalEngine e(2, 10);
            feedAll(e, bytes, chunk);
            QCOMPARE(e.screen().lineText(e.screen().screenTopId()), row);
        }
    }

    // Output whose work grows with the screen or a count rather than with its bytes, repeated:
    // the screen ends as it does when each repeat is carried out (one byte at a time, where no
    // repeat is seen coming), and a thousand repeats cost no more than the few that fill the
    // screen twice over.
    void repeatsThatChangeNothingAreLeftOut_data()
    {
        // The setup runs once and is not counted as work; the unit is what gets repeated.
        QTest::addColumn<QByteArray>("setup");
        QTest::addColumn<QByteArray>("unit");

        // Fills the screen with E and puts the cursor at row 2, column 4, so that the first erase,
        // scroll or shift has something to change.
        const QByteArray filled = "\x1b#8\x1b[3;5H";
        QTest::newRow("screen alignment") << QByteArray("\x1b[3;5H") << QByteArray("\x1b#8");
        QTest::newRow("erase display") << filled << QByteArray("\x1b[2J");
        QTest::newRow("erase line and display") << filled << QByteArray("\x1b[2K\x1b[J");
        QTest::newRow("132-column switch") << filled << QByteArray("\x1b[?3h\x1b[?3l");
        QTest::newRow("alternate screen") << filled << QByteArray("\x1b[?1049h\x1b[?1049l");
        QTest::newRow("alternate screen without saving") << filled << QByteArray("\x1b[?1047h\x1b[?1047l");
        // The count is far larger than the six rows. The first scroll empties the screen, and
        // after it neither direction has anything left to move.
        QTest::newRow("scroll up and down") << filled << QByteArray("\x1b[65535S\x1b[65535T");
        QTest::newRow("insert and delete lines") << filled << QByteArray("\x1b[65535L\x1b[65535M");
        QTest::newRow("insert and delete characters") << filled << QByteArray("\x1b[65535@\x1b[65535P");
        QTest::newRow("tabs forward and back") << filled << QByteArray("\x1b[65535I\x1b[65535Z");
        QTest::newRow("tab stop set and cleared") << filled << QByteArray("\x1bH\x1b[3g");
        // One unit asks for 65536 characters on a screen of 240 cells, so printing each of them in
        // 1000 units would take over 65 million writes.
        QTest::newRow("repeat after a character") << QByteArray() << QByteArray("a\x1b[65535b");
        QTest::newRow("repeat after a wide character") << QByteArray() << QByteArray("\xe4\xb8\xad\x1b[65535b");
        QTest::newRow("repeat after a repeat") << QByteArray("a") << QByteArray("\x1b[65535b");
        QTest::newRow("reset") << filled
                               << QByteArray("\x1b"
                                             "c");
        // The cursor needs two steps to the top row. Six more push every row of E off the bottom,
        // and from then on a reverse index moves only blank rows.
        QTest::newRow("reverse index") << filled << QByteArray("\x1bM");
    }
    // Three engines get the same setup: few shows what 14 repeats cost, many takes 1000, and
    // bytewise takes 60 a byte at a time as the reference. Comparing 60 repeats with 1000 works
    // only while both leave the same rows and cursor, so a unit added to the table must settle by
    // then.
    void repeatsThatChangeNothingAreLeftOut()
    {
        QFETCH(QByteArray, setup);
        QFETCH(QByteArray, unit);
        // Brings an engine to the common start and returns its change count at that point, so the
        // work of the setup can be taken off later.
        auto make = [&](TerminalEngine &e) {
            e.setScrollbackLimit(100);
            e.setOutputHandler([](QByteArrayView) {});
            e.feed(setup);
            return e.screen().changeCount();
        };
        TerminalEngine few(6, 40), many(6, 40), bytewise(6, 40);
        // One starting count serves for both few and many, as both ran the same setup on screens
        // of the same size.
        const quint64 before = make(few);
        make(many);
        make(bytewise);
        few.feed(unit.repeated(14));
        many.feed(unit.repeated(1000));
        // Sixty repeats are used here because this engine carries each one out in full; the point
        // is the final state, not the cost.
        const QByteArray some = unit.repeated(60);
        for (qsizetype i = 0; i < some.size(); ++i)
            bytewise.feed(some.sliced(i, 1));
        QCOMPARE(screenRows(many), screenRows(bytewise));
        QCOMPARE(QPoint(many.cursor().col, many.cursor().row), QPoint(bytewise.cursor().col, bytewise.cursor().row));
        verifyRowsWellFormed(many.screen(), "after the repeats");
        const quint64 fewWork = few.screen().changeCount() - before;
        const quint64 manyWork = many.screen().changeCount() - before;
        // The limit does not depend on the number of repeats. If 14 repeats made 28 changes, 1000
        // may make 64 at most, while carrying each one out would make about 2000. The 8 allows for
        // small counts.
        QVERIFY2(manyWork <= 2 * fewWork + 8,
                 qPrintable(QString("%1 changes for 1000 repeats, %2 for 14").arg(manyWork).arg(fewWork)));
    }

    // A wipe of the whole screen, some text, the same wipe again: the screen ends as when each
    // wipe is carried out whole (one byte at a time), and where the text only wrote cells
    // the work follows the text, not the screen's height.
    void wipesBetweenTextCostTheText_data()
    {
        QTest::addColumn<QByteArray>("setup");
        QTest::addColumn<QByteArray>("unit");
        // Where cheap is false, only the result is compared; the work may then grow with the
        // height of the screen.
        QTest::addColumn<bool>("cheap");

        QTest::newRow("screen alignment and a character") << QByteArray() << QByteArray("\x1b#8x") << true;
        QTest::newRow("screen alignment and text that wraps")
            << QByteArray("\x1b[1;7H") << QByteArray("\x1b#8abcdefghijkl") << true;
        // An erase leaves the cursor where it is, so the text moves on with every unit. A hundred
        // times two letters is 200 cells, 20 rows of ten, and the bottom of the 200 rows is not
        // reached.
        QTest::newRow("erase display and text in colour")
            << QByteArray("\x1b[41;33m") << QByteArray("\x1b[2Jab") << true;
        // Each unit fills a row exactly, so the next one begins with a wrap. A hundred of them
        // take 100 rows, half of the screen.
        QTest::newRow("erase display and text up to the edge")
            << QByteArray() << QByteArray("\x1b[2J0123456789") << true;
        QTest::newRow("in a scrolling region")
            << QByteArray("\x1b[5;8r\x1b[5;1H") << QByteArray("\x1b#8abcdefghijkl") << false;
        QTest::newRow("without autowrap") << QByteArray("\x1b[?7l") << QByteArray("\x1b[2Jabcdefghijkl") << false;
        QTest::newRow("in insert mode") << QByteArray("\x1b[4h") << QByteArray("\x1b#8abc") << false;
        QTest::newRow("on a double-width row") << QByteArray("\x1b#6") << QByteArray("\x1b#8abc") << false;
        // The text starts on the last row, so every wrap scrolls the screen and there is more to
        // do than writing cells.
        QTest::newRow("at the bottom") << QByteArray("\x1b[200;1H") << QByteArray("\x1b[2Jabcdefghijkl") << false;
    }
    void wipesBetweenTextCostTheText()
    {
        QFETCH(QByteArray, setup);
        QFETCH(QByteArray, unit);
        QFETCH(bool, cheap);
        // The height is what makes a wipe expensive: 100 wipes of 200 rows would be 20000 row
        // changes if each were carried out.
        constexpr int kRows = 200;
        constexpr int kRepeats = 100;
        TerminalEngine whole(kRows, 10), bytewise(kRows, 10);
        whole.feed(setup);
        bytewise.feed(setup);
        const quint64 before = whole.screen().changeCount();
        const QByteArray stream = unit.repeated(kRepeats);
        whole.feed(stream);
        // One byte a call shows the engine no second wipe ahead, so this run does them all and is
        // the reference.
        for (qsizetype i = 0; i < stream.size(); ++i)
            bytewise.feed(stream.sliced(i, 1));
        QCOMPARE(screenRows(whole), screenRows(bytewise));
        QCOMPARE(QPoint(whole.cursor().col, whole.cursor().row),
                 QPoint(bytewise.cursor().col, bytewise.cursor().row));
        // Equal top ids mean that both engines pushed the same number of lines off the screen.
        QCOMPARE(whole.screen().screenTopId(), bytewise.screen().screenTopId());
        for (int r = 0; r < kRows; ++r) {
            // The rows were equal as trimmed text already. The cells add colours, attributes and
            // trailing blanks, which that comparison does not see.
            QVERIFY2(whole.screen().row(r).cells == bytewise.screen().row(r).cells, qPrintable(QString::number(r)));
            QCOMPARE(whole.screen().row(r).wrapped, bytewise.screen().row(r).wrapped);
        }
        verifyRowsWellFormed(whole.screen(), "after the wipes");
        // The count before the stream is subtracted, so the setup's changes do not weigh in.
        const quint64 work = whole.screen().changeCount() - before;
        // For the alignment pattern and one letter the unit has four bytes, so the limit is 100
        // times 8 plus 400, or 1200 changes. Wiping 200 rows each time would pass it many times
        // over.
        if (cheap)
            QVERIFY2(work <= quint64(kRepeats * (unit.size() + 4) + 2 * kRows), qPrintable(QString::number(work)));
    }

    // Scrolls, inserted or deleted lines, line feeds and wraps on the bottom row, with text
    // between them, as the screen carries them out without the parser: the screen, the cursor
    // and the scrollback (its lines, their numbers and its limit) end as when the parser does
    // every one (origin mode, once set, keeps every sequence and all text with the parser). Fed
    // whole and in pieces, on screens short, tall (where wraps are taken too), narrow and wide,
    // with scrollbacks that hold more than a screen and less.
    void scrollsBetweenTextLandAsTheParserLeavesThem_data()
    {
        // The setup is fed once; the unit is repeated 25 times, so its later rounds start from
        // whatever the earlier ones left.
        QTest::addColumn<QByteArray>("setup");
        QTest::addColumn<QByteArray>("unit");

        QTest::newRow("SU and a character") << QByteArray() << QByteArray("\x1b[65535Sx");
        QTest::newRow("SD and a character") << QByteArray() << QByteArray("\x1b[65535Tx");
        QTest::newRow("IL and a character") << QByteArray() << QByteArray("\x1b[65535Lx");
        QTest::newRow("DL and text that wraps") << QByteArray() << QByteArray("\x1b[65535Mabcdefghijklm");
        QTest::newRow("SU of two rows after text") << QByteArray("\x1b#8") << QByteArray("ab\r\n\x1b[2S");
        QTest::newRow("SD of two rows and line feeds") << QByteArray("\x1b#8") << QByteArray("\x1b[2Tc\n\n\n");
        // The unit deletes the top row, writes over what moved up and goes down to row 8 or the
        // last row, whichever comes first. On short screens the next round starts at the bottom.
        QTest::newRow("DL of a row at the top") << QByteArray("\x1b#8") << QByteArray("\x1b[H\x1b[Mz\x1b[9;1H");
        QTest::newRow("IL and DL below the top") << QByteArray("\x1b#8\x1b[2;1H") << QByteArray("\x1b[3Lq\x1b[2Mr");
        // Only rows 1 and 2 may move here, and what leaves the region must not reach the
        // scrollback, which takes lines from the top of the screen.
        QTest::newRow("in a scrolling region") << QByteArray("\x1b#8\x1b[2;3r") << QByteArray("\x1b[65535Sx\x1b[Ty");
        QTest::newRow("in a region from the top") << QByteArray("\x1b#8\x1b[1;2r") << QByteArray("x\x1b[S\x1b[3Lw");
        QTest::newRow("in a background colour") << QByteArray("\x1b[44m") << QByteArray("\x1b[65535Sx\x1b[2Ty");
        QTest::newRow("SD in a background colour") << QByteArray("\x1b[44m") << QByteArray("\x1b[65535Tx");
        QTest::newRow("IL and DL in a background colour")
            << QByteArray("\x1b[44m") << QByteArray("\x1b[65535Lx\x1b[65535My");
        QTest::newRow("IL in a background colour below the top")
            << QByteArray("\x1b[44m\x1b[2;1H") << QByteArray("\x1b[65535Lx\x1b[2Sy");
        // The unit clears in four ways: the whole row, cells from the cursor on, the row up to the
        // cursor, and the whole display. All of them must leave blanks in the blue of the setup.
        QTest::newRow("erases in a background colour")
            << QByteArray("\x1b[44m") << QByteArray("\x1b[2Kx\x1b[65535Xy\x1b[1Kz\x1b[65535Sw\x1b[2Jv");
        QTest::newRow("background colours changing")
            << QByteArray() << QByteArray("\x1b[44m\x1b[65535Sx\x1b[45m\x1b[3Ty\x1b[m\x1b[2Sz\x1b[46m\x1b[K");
        QTest::newRow("text over blanks in a colour")
            << QByteArray("\x1b[44m\x1b[65535S\x1b[m") << QByteArray("ab\x1b[4Ccd\x1b[41m\x1b[S");
        QTest::newRow("at the margin") << QByteArray("\x1b[1;99H") << QByteArray("x\x1b[65535Sy");
        QTest::newRow("with a double-width row") << QByteArray() << QByteArray("\x1b#6x\x1b[65535S\x1b[T");
        QTest::newRow("wide characters and marks")
            << QByteArray() << QByteArray("\xe4\xb8\xad" "e\xcc\x81\x1b[65535S\x1b[L");
        QTest::newRow("on the alternate screen") << QByteArray("\x1b[?1049h") << QByteArray("\x1b[65535Sx\x1b[T");
        // A carriage return inside a sequence, a part after a colon and a missing first parameter
        // each affect how many rows are scrolled. The shortcut has to read that number just as the
        // parser does.
        QTest::newRow("parameters with controls and sub-parameters")
            << QByteArray() << QByteArray("\x1b[3\rSx\x1b[2:1Sy\x1b[;2Tz");

        // Moving down 999 rows stops at the last one, so the same bytes reach the bottom of each
        // size below, the tallest of which has 300 rows.
        const QByteArray bottom = "\x1b[999B";
        QTest::newRow("line feeds at the bottom") << bottom << QByteArray("x\n");
        QTest::newRow("line feeds in a background colour") << "\x1b[41m" + bottom << QByteArray("ab\n\x1b[K");
        QTest::newRow("VT, FF and text at the bottom") << bottom << QByteArray("ab\v\fc");
        QTest::newRow("IND and NEL at the bottom") << bottom << QByteArray("x\x1b" "Dyz\x1b" "E");
        QTest::newRow("IND with a control inside") << bottom << QByteArray("xy\x1b\r" "D");
        QTest::newRow("NEL cutting a CSI short") << bottom << QByteArray("xy\x1b[\x1b" "Ez");
        QTest::newRow("IND cutting an escape short") << bottom << QByteArray("xy\x1b\x1b" "Dz");
        QTest::newRow("NEL cutting a CSI short") << bottom << QByteArray("xy\x1b[\x1b" "Ez");
        QTest::newRow("IND cutting an escape short") << bottom << QByteArray("xy\x1b\x1b" "Dz");
        QTest::newRow("line feeds in a region") << QByteArray("\x1b#8\x1b[1;2r\x1b[2;1H") << QByteArray("xy\n\x1b" "D");
        QTest::newRow("line feeds below the region") << QByteArray("\x1b#8\x1b[1;2r") + bottom << QByteArray("x\n");
        // The margins change between two line feeds: the first scrolls the screen from its bottom
        // row, the second meets the end of the region. What was known about the margins at the
        // start of the output no longer holds in the middle of it.
        QTest::newRow("region set between line feeds") << bottom << QByteArray("x\n\x1b[1;2r\x1b[2;1Hy\n\x1b[r\x1b[999B");
        QTest::newRow("text wrapping at the bottom") << bottom << QByteArray("lorem ipsum dolor ");
        QTest::newRow("in insert mode") << "\x1b[4h" + bottom << QByteArray("lorem ipsum ");
        QTest::newRow("wide characters wrapping") << bottom << QByteArray("ab\xe4\xb8\xad\n");
        QTest::newRow("without autowrap") << "\x1b[?7l" + bottom << QByteArray("lorem ipsum\n");
        // Moving right 999 columns stops at the last one. The x written there has autowrap off,
        // and the mode is on again before y comes.
        QTest::newRow("autowrap off and on again") << bottom << QByteArray("\x1b[?7l\x1b[999Cx\x1b[?7hyz\n");
        QTest::newRow("newline mode") << "\x1b[20h" + bottom << QByteArray("ab\n");
        QTest::newRow("newline mode set and reset") << "\x1b[20h\x1b[20l" + bottom << QByteArray("ab\n");
        QTest::newRow("line feeds at the margin") << bottom << QByteArray("\x1b[999Cx\ny\n\nz");
        // The double width belongs to the main screen and has to be there again when the alternate
        // screen is left, although nothing in the unit names it.
        QTest::newRow("a double-width row on the main screen")
            << QByteArray("\x1b#6") << QByteArray("\x1b[?1049h\x1b[999B\n\n\x1b[?1049l\x1b[999Bx\n\x1b[65535S");
        // What comes between a glyph at the margin and the next: the next wraps or not.
        for (const char *between : {"\x1b[K", "\x1b[1K", "\x1b[P", "\x1b[@", "\x1b[X", "\x1b[C", "\x1b[0C",
                                    "\x1b[999;999H", "\x1b" "7\x1b" "8", "\x1b[S", "\x1b" "D", "\x1b" "E", "\r",
                                    "\x1b[4h", "\x1b[m"})
            QTest::newRow(qPrintable("at the margin, then " + QByteArray(between).toPercentEncoding()))
                << bottom << "\x1b[999Cx" + QByteArray(between) + "yz";
    }
    // Runs each row of the table over all combinations of size, scrollback limit and piece length,
    // 36 in all, with an engine and a reference made anew for each. The where text names the
    // combination, as the row's name alone would not tell which one failed.
    void scrollsBetweenTextLandAsTheParserLeavesThem()
    {
        QFETCH(QByteArray, setup);
        QFETCH(QByteArray, unit);
        const QByteArray stream = unit.repeated(25);
        for (const QSize &size : {QSize(10, 6), QSize(3, 40), QSize(40, 3), QSize(5, 1), QSize(3, 300), QSize(9, 257)}) {
            // Seven lines are fewer than the 40, 257 and 300 rows of the tall screens, so a single
            // scroll of one of those pushes off more than the scrollback may keep.
            for (int limit : {1000, 7}) {
                for (int chunk : {0, 1, 7}) {
                    TerminalEngine reference(size.height(), size.width());
                    reference.setScrollbackLimit(limit);
                    // Leaves origin mode off, as it was, but makes this engine give everything to
                    // the parser from here on. Without it both engines would take the same
                    // shortcuts, and a mistake in them would go unseen.
                    reference.feed("\x1b[?6h\x1b[?6l");
                    reference.feed(setup);
                    // In the same pieces: where output is cut decides what a combining mark joins.
                    feedAll(reference, stream, chunk);
                    const QByteArray where = QByteArray::number(size.width()) + "x" + QByteArray::number(size.height())
                        + ", scrollback of " + QByteArray::number(limit) + ", pieces of " + QByteArray::number(chunk);
                    TerminalEngine e(size.height(), size.width());
                    e.setScrollbackLimit(limit);
                    e.feed(setup);
                    feedAll(e, stream, chunk);
                    const TerminalScreen &s = e.screen(), &r = reference.screen();
                    QVERIFY2(screenRows(e) == screenRows(reference), where);
                    QVERIFY2(e.cursor().row == reference.cursor().row && e.cursor().col == reference.cursor().col,
                             where);
                    // The ids tell how many lines were pushed and how many of them were dropped at
                    // the limit, even where the kept lines happen to read the same.
                    QVERIFY2(s.firstLineId() == r.firstLineId() && s.screenTopId() == r.screenTopId(), where);
                    // Two buffers, because a line of each engine is held at the same time and a
                    // second call with a shared buffer could overwrite the first line.
                    TerminalLine mine, theirs;
                    for (qint64 id = s.firstLineId(); id <= s.lastLineId(); ++id) {
                        const TerminalLine &a = s.line(id, mine), &b = r.line(id, theirs);
                        QVERIFY2(a.cells == b.cells && a.combining == b.combining && a.wrapped == b.wrapped,
                                 where + ", line " + QByteArray::number(id));
                    }
                    verifyRowsWellFormed(s, where);
                    // Text after them goes on as it would.
                    e.feed("\x1b[H\x1b[2Lend\x1b[S");
                    // The reference gets the same closing bytes, so a pending wrap, a cursor or a
                    // margin left wrong by the shortcuts shows now, even if the rows were equal
                    // before.
                    reference.feed("\x1b[H\x1b[2Lend\x1b[S");
                    QVERIFY2(screenRows(e) == screenRows(reference), where);
                    QVERIFY2(s.screenTopId() == r.screenTopId(), where);
                }
            }
        }
    }

    // A screen erased in a background colour, then rows scrolled, inserted, deleted or erased
    // in it, with a character between: every cell of every line, on the screen and in the scrollback, is a blank or
    // that character in the colour, the scrollback holds up to its limit of such lines, and
    // the same blank line over and over is stored once.
    void blanksInAColourKeepItThroughScrollsAndErases_data()
    {
        QTest::addColumn<QByteArray>("unit");
        // Tells whether the unit sends lines into the scrollback. SD and the erases do not: rows
        // pushed off the bottom or cleared in place are lost.
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("SU") << QByteArray("\x1b[65535Sx") << true;
        QTest::newRow("SU of two rows") << QByteArray("\x1b[2Sx") << true;
        QTest::newRow("SD") << QByteArray("\x1b[65535Tx") << false;
        QTest::newRow("IL and DL") << QByteArray("\x1b[65535Lx\x1b[65535Mx") << true;
        QTest::newRow("EL") << QByteArray("\x1b[2Kx") << false;
        QTest::newRow("EL to the left and ECH") << QByteArray("\x1b[1Kx\x1b[65535Xx") << false;
        QTest::newRow("ED") << QByteArray("\x1b[2Jx") << false;
        QTest::newRow("line feeds") << QByteArray("x\n\n") << true;
    }
    // Starts from a screen blanked in blue and checks every cell of every line after 60 units. The
    // second half leaves the engine out and measures how much a scrollback stores for equal blank
    // lines.
    void blanksInAColourKeepItThroughScrollsAndErases()
    {
        QFETCH(QByteArray, unit);
        QFETCH(bool, scrolls);
        const TerminalColor blue = TerminalColor::indexed(4);
        for (const QSize &size : {QSize(8, 5), QSize(1, 1), QSize(300, 2), QSize(2, 300)}) {
            TerminalEngine e(size.height(), size.width());
            e.setScrollbackLimit(25);
            e.feed("\x1b[44m\x1b[2J");
            feedAll(e, unit.repeated(60), 0);
            const QByteArray where = QByteArray::number(size.width()) + "x" + QByteArray::number(size.height());
            const TerminalScreen &s = e.screen();
            verifyRowsWellFormed(s, where);
            // The full history is expected on short screens only. The line feeds of 60 units go
            // down 120 rows, so on the screen of 300 rows they do not reach the bottom.
            if (scrolls && size.height() <= 5)
                QVERIFY2(s.scrollback().count() == 25, where);
            TerminalLine scratch;
            for (qint64 id = s.firstLineId(); id <= s.lastLineId(); ++id) {
                const TerminalLine &line = s.line(id, scratch);
                // A blank may be stored as no character or as a space. Both count as blank here,
                // but the background has to be blue in either case.
                for (const TerminalCell &cell : line.cells)
                    QVERIFY2(cell.bg == blue && (cell.ch == 0 || cell.ch == U' ' || cell.ch == U'x'),
                             where + ", line " + QByteArray::number(id - s.screenTopId()));
            }
        }
        TerminalScrollback scrollback(10000);
        TerminalLine blank;
        // A line of 500 cells with the blue as its fill, the same kind that pushBlank makes below
        // from a width and a colour.
        blank.clear(500, blue);
        for (int i = 0; i < 5000; ++i)
            scrollback.push(blank);
        // The 3000 lines given as a count join the 5000 pushed one by one. Together they may take
        // less than 100 bytes, which rules out storing anything for each line.
        scrollback.pushBlank(3000, 500, blue);
        QCOMPARE(scrollback.count(), 8000);
        QVERIFY2(scrollback.packedBytes() < 100, qPrintable(QString::number(scrollback.packedBytes())));
    }

    // Both ways to set a width are cut to 65535 columns: the 70000 given at construction and the
    // 80000 of the resize. A line of exactly that length must then survive being stored.
    void theWidthIsCappedAtWhatAStoredLineCanHold()
    {
        TerminalEngine e(1, 70000);
        QCOMPARE(e.columns(), 65535);
        e.resize(1, 80000);
        QCOMPARE(e.columns(), 65535);
        // The x fill the only row without wrapping. The line feed pushes that row into the
        // scrollback, where it must come back complete.
        e.feed(QByteArray(65535, 'x') + "\r\ny");
        const TerminalScreen &s = e.screen();
        QCOMPARE(s.scrollback().count(), 1);
        QCOMPARE(s.lineText(s.firstLineId()), QString(65535, 'x'));
    }

    // Each row prints one x with the pen that its sequences set. Colours are compared as raw
    // numbers and the attributes as one bit mask, so an attribute too many fails as well as one
    // missing.
    void coloursAndAttributes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<uint>("fg");
        QTest::addColumn<uint>("bg");
        QTest::addColumn<int>("attrs");

        const uint def = TerminalColor().raw();
        QTest::newRow("default") << QByteArray("x") << def << def << 0;
        QTest::newRow("ansi red on green")
            << QByteArray("\x1b[31;42mx") << TerminalColor::indexed(1).raw() << TerminalColor::indexed(2).raw() << 0;
        // Codes 90 to 97 and 100 to 107 stand for palette entries 8 to 15, so 97 is entry 15 and
        // 100 is entry 8.
        QTest::newRow("bright colours") << QByteArray("\x1b[97;100mx") << TerminalColor::indexed(15).raw()
                                        << TerminalColor::indexed(8).raw() << 0;
        QTest::newRow("256 palette") << QByteArray("\x1b[38;5;208;48;5;17mx") << TerminalColor::indexed(208).raw()
                                     << TerminalColor::indexed(17).raw() << 0;
        QTest::newRow("24-bit") << QByteArray("\x1b[38;2;1;2;3;48;2;250;251;252mx") << TerminalColor::rgb(1, 2, 3).raw()
                                << TerminalColor::rgb(250, 251, 252).raw() << 0;
        QTest::newRow("bold italic underline inverse strike")
            << QByteArray("\x1b[1;3;4;7;9mx") << def << def
            << int(TerminalAttr::Bold | TerminalAttr::Italic | TerminalAttr::Underline | TerminalAttr::Inverse
                   | TerminalAttr::Strike);
        QTest::newRow("reset after colour") << QByteArray("\x1b[1;31m\x1b[0mx") << def << def << 0;
        QTest::newRow("faint") << QByteArray("\x1b[2mx") << def << def << int(TerminalAttr::Faint);
        QTest::newRow("bold and faint") << QByteArray("\x1b[1;2mx") << def << def
                                        << int(TerminalAttr::Bold | TerminalAttr::Faint);
        // There is one code, 22, to end both bold and faint, so it must clear the two bits
        // together.
        QTest::newRow("normal intensity ends both") << QByteArray("\x1b[1;2m\x1b[22mx") << def << def << 0;
        QTest::newRow("reset ends faint") << QByteArray("\x1b[2m\x1b[mx") << def << def << 0;
        // This 2 is the number of a palette entry, not the code for faint. Whatever looks for
        // faint has to step over the arguments of 38 and 48; the next row does the same with the
        // parts of a 24-bit colour.
        QTest::newRow("palette entry 2 is not faint")
            << QByteArray("\x1b[38;5;2mx") << TerminalColor::indexed(2).raw() << def << 0;
        QTest::newRow("24-bit twos are not faint")
            << QByteArray("\x1b[48;2;2;2;2mx") << def << TerminalColor::rgb(2, 2, 2).raw() << 0;
        // Code 39 resets the foreground alone, and the blue background set together with the red
        // has to stay.
        QTest::newRow("default foreground keeps background")
            << QByteArray("\x1b[31;44m\x1b[39mx") << def << TerminalColor::indexed(4).raw() << 0;
    }
    void coloursAndAttributes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(uint, fg);
        QFETCH(uint, bg);
        QFETCH(int, attrs);
        TerminalEngine e(4, 10);
        e.feed(bytes);
        // Colour sequences take no column, so the x is in the first cell whatever came before it.
        const TerminalCell &cell = e.screen().row(0).cells[0];
        QCOMPARE(cell.ch, U'x');
        QCOMPARE(cell.fg.raw(), fg);
        QCOMPARE(cell.bg.raw(), bg);
        QCOMPARE(int(cell.attrs), attrs);
    }

    // Concealed text may be a password: it never reaches a cell, so neither the screen, the
    // scrollback, copy nor search can give it back.
    void concealedTextIsBlankInTheCells()
    {
        // Two rows and two line ends: the first moves down, the second scrolls the text into the
        // scrollback, and the checks read it from there.
        TerminalEngine e(2, 20);
        e.feed("pw: \x1b[8mhunter2\xe4\xb8\xad\x1b[28m ok\r\n\r\n");
        const TerminalScreen &s = e.screen();
        // The 11 blanks are the space after the colon, seven letters, two cells of the wide
        // character and the space before ok. Concealed text keeps its width and loses its
        // characters.
        QCOMPARE(s.lineText(s.firstLineId()), "pw:" + QString(11, ' ') + "ok");
        TerminalLine scratch;
        const TerminalLine &line = s.line(s.firstLineId(), scratch);
        // The attribute is still on the blank cells, from column 4 to 12. Column 14 is the o
        // written after the attribute was ended.
        QVERIFY(line.cells[4].attrs & TerminalAttr::Conceal);
        QVERIFY(!(line.cells[14].attrs & TerminalAttr::Conceal));
        QVERIFY(!s.find("hunter", {s.firstLineId(), 0}, false));
    }

    // Modes and saved state, checked against what xterm shows for the same bytes.
    void savedStateAndModes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QPoint>("cursor");

        // Line drawing is on when the cursor is saved, and ASCII is chosen before ab is printed.
        // Restoring brings back column 0 and line drawing, so q becomes a line over the a and the
        // b stays.
        QTest::newRow("DECRC brings back line drawing") << QByteArray("\x1b(0\x1b"
                                                                      "7\x1b(Bab\x1b"
                                                                      "8q")
                                                        << QStringList{"─b", ""} << QPoint(1, 0);
        // The other way round: ASCII is saved, two lines are drawn, and the x after restoring is a
        // plain letter over the first of them.
        QTest::newRow("DECRC brings back ASCII") << QByteArray("\x1b"
                                                               "7\x1b(0qq\x1b"
                                                               "8x")
                                                 << QStringList{"x─", ""} << QPoint(1, 0);
        // What is saved here is the shift, not a set: G1 holds line drawing and is shifted in.
        // After the shift back the q is a letter; once restored, x is drawn as a vertical line
        // over it.
        QTest::newRow("DECRC brings back the shift to G1") << QByteArray("\x1b)0\x0e\x1b"
                                                                         "7\x0fq\x1b"
                                                                         "8x")
                                                           << QStringList{"│", ""} << QPoint(1, 0);
        QTest::newRow("save and restore by CSI s and u")
            << QByteArray("\x1b(0\x1b[s\x1b(Bq\x1b[uq") << QStringList{"─", ""} << QPoint(1, 0);
        // The reset throws away the saved line drawing as well. Restoring then gives ASCII, even
        // though line drawing was chosen again just before.
        QTest::newRow("DECRC after a reset brings back ASCII") << QByteArray("\x1b(0\x1b"
                                                                             "7\x1b"
                                                                             "c\x1b(0\x1b"
                                                                             "8q")
                                                               << QStringList{"q", ""} << QPoint(1, 0);
        // Under line drawing the underscore is an empty cell that still takes a column. Back in
        // ASCII the same byte prints an underscore.
        QTest::newRow("line drawing 0x5F is a blank") << QByteArray("\x1b(0q_q\x1b(B_") << QStringList{"─ ─_", ""}
                                                      << QPoint(4, 0);
        QTest::newRow("line drawing 0x5F shifted in as G1")
            << QByteArray("\x1b)0_\x0e_\x0f_") << QStringList{"_ _", ""} << QPoint(3, 0);
        QTest::newRow("DECRC on the alternate screen after switching to it twice")
            << QByteArray("\x1b(0\x1b[?1049h\x1b[?1049h\x1b(B\x1b"
                          "8q")
            << QStringList{"─", ""} << QPoint(1, 0);
        QTest::newRow("DECCOLM set clears and homes")
            << QByteArray("abc\r\ndef\x1b[?3hX") << QStringList{"X", ""} << QPoint(1, 0);
        QTest::newRow("DECCOLM reset clears and homes")
            << QByteArray("abc\r\ndef\x1b[?3lX") << QStringList{"X", ""} << QPoint(1, 0);
        // With margins around the second row alone, its line feed would scroll the a away. As the
        // switch resets them, the whole screen scrolls and the a moves up to the first row.
        QTest::newRow("DECCOLM resets the margins")
            << QByteArray("\x1b[2;2r\x1b[?3h\x1b[2;1Ha\r\nb") << QStringList{"a", "b"} << QPoint(1, 1);
    }
    void savedStateAndModes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, rows);
        QFETCH(QPoint, cursor);
        for (int chunk : {0, 1, 2}) {
            TerminalEngine e(2, 10);
            feedAll(e, bytes, chunk);
            QCOMPARE(screenRows(e), rows);
            QCOMPARE(QPoint(e.cursor().col, e.cursor().row), cursor);
        }
    }

    // Bringing back a cursor nothing saved, as a VT510 does: home, the default pen, the cursor
    // shown. The clears and text after it are in the default colours, on every size.
    void restoringACursorNeverSavedGivesTheDefaults_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The first half of each of these streams restores a cursor, and the second half clears or
        // writes. A pen picked up from a state that was not saved would show in the cells.
        QTest::newRow("leave the alternate screen, DECCOLM") << QByteArray("\x1b[?1049l\x1b[?3h");
        QTest::newRow("leave the alternate screen, DECCOLM reset") << QByteArray("\x1b[?1049l\x1b[?3l");
        QTest::newRow("leave the alternate screen, ED") << QByteArray("\x1b[?1049l\x1b[2J");
        QTest::newRow("leave the alternate screen, EL, text") << QByteArray("\x1b[?1049l\x1b[Kab");
        QTest::newRow("DECRC, ED") << QByteArray("xy\x1b"
                                                 "8\x1b[2J");
        QTest::newRow("SCORC, EL") << QByteArray("xy\x1b[u\x1b[K");
        QTest::newRow("mode 1048 reset, text") << QByteArray("\x1b[?1048lab");
        QTest::newRow("modes 1047 and 47 reset, DECCOLM") << QByteArray("\x1b[?1047l\x1b[?47l\x1b[?3h");
        QTest::newRow("on the alternate screen") << QByteArray("\x1b[?1047h\x1b"
                                                               "8\x1b[?3h\x1b[Kab");
        QTest::newRow("after a full reset") << QByteArray("\x1b"
                                                          "c\x1b[?1049l\x1b[?3h");
    }
    void restoringACursorNeverSavedGivesTheDefaults()
    {
        QFETCH(QByteArray, bytes);
        // One row of 200 columns, a common size, a single cell and a very small screen; the
        // streams have to fit all of them.
        for (const QSize &size : {QSize(200, 1), QSize(80, 24), QSize(1, 1), QSize(3, 2)}) {
            TerminalEngine e(size.height(), size.width());
            e.feed(bytes);
            const QByteArray where = QByteArray::number(size.width()) + "x" + QByteArray::number(size.height());
            verifyRowsWellFormed(e.screen(), where);
            for (int r = 0; r < e.rows(); ++r) {
                // The colour of a row is kept as its fill and in its cells, so both are checked: a
                // wrong one could sit in either.
                QVERIFY2(e.screen().row(r).fill.isDefault(), where);
                for (const TerminalCell &cell : e.screen().row(r).cells)
                    QVERIFY2(cell.pen() == TerminalPen{}, where + ", row " + QByteArray::number(r));
            }
            QVERIFY2(e.cursor().visible, where);
        }
    }

    // Clearing uses the current background. The last cell of the last row was not written by any
    // text and still comes out in palette entry 4.
    void erasedCellsTakeTheBackgroundColour()
    {
        TerminalEngine e(2, 4);
        e.feed("\x1b[44m\x1b[2J");
        QCOMPARE(e.screen().row(1).cells[3].bg, TerminalColor::indexed(4));
    }

    // Five lines on three rows leave two in the scrollback. They are read back cell by cell, since
    // equal text would not show that a colour or a cell width was lost.
    void scrolledLinesKeepTheirCellsInTheScrollback()
    {
        TerminalEngine e(3, 20);
        e.feed("\x1b[31mred\x1b[0m plain\r\n\xe4\xb8\xad wide\r\ne\xcc\x81\r\nl4\r\nl5");
        const TerminalScreen &s = e.screen();
        QCOMPARE(s.scrollback().count(), 2);
        QCOMPARE(s.lineText(s.firstLineId()), "red plain");
        QCOMPARE(s.lineText(s.firstLineId() + 1), "中 wide");
        TerminalLine scratch;
        const TerminalLine &first = s.line(s.firstLineId(), scratch);
        QCOMPARE(first.cells[0].fg, TerminalColor::indexed(1));
        // Column 4 is the p of plain, after the reset, so it has the default colour again.
        QCOMPARE(first.cells[4].fg, TerminalColor());
        const TerminalLine &wide = s.line(s.firstLineId() + 1, scratch);
        // A wide character has width 2 in its first cell; the cell it covers has width 0. Both
        // must survive the storing.
        QCOMPARE(int(wide.cells[0].width), 2);
        QCOMPARE(int(wide.cells[1].width), 0);
        QCOMPARE(screenRows(e), (QStringList{"e\u0301", "l4", "l5"}));
    }

    // Blank lines pushed as a count (in the default background or a colour), lines packed from
    // where their text starts, blanks in a line's fill colour around it, the same line pushed
    // again and again: every line reads back as it was pushed (text, colours, wide cells, wrap),
    // in order, with the count and the numbers of dropped lines right, through limits cut
    // inside runs, lines taken back from the newest end and clears. Wide lines under a long
    // limit fill many chunks of storage, some lines more than a chunk's room.
    void scrollbackKeepsEveryLineThroughRunsOfBlanks_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("maxLimit");
        QTest::addColumn<int>("steps");
        QTest::newRow("narrow, a few lines") << 12 << 14 << 3000;
        QTest::newRow("wide, hundreds of lines") << 400 << 300 << 1500;
    }

    // Carries out the same random steps on the scrollback and on a plain list of lines, then
    // compares all lines after each step. The list is the rule for what should be kept, so a new
    // kind of step must change both of them.
    void scrollbackKeepsEveryLineThroughRunsOfBlanks()
    {
        QFETCH(int, columns);
        QFETCH(int, maxLimit);
        QFETCH(int, steps);
        const int kColumns = columns;
        // A fixed seed makes each run take the same steps, so the step number in a failure message
        // can be reached again.
        std::mt19937 rng(7);
        TerminalScrollback scrollback(9);
        std::deque<TerminalLine> expected;
        qint64 dropped = 0;
        int limit = 9;
        // Applies the limit to the list by dropping the oldest lines and counts them. With 12
        // lines and a limit of 9, three go and the number of dropped lines grows by three.
        auto keepLimit = [&] {
            for (; int(expected.size()) > limit; ++dropped)
                expected.pop_front();
        };
        // One time in three a colour from palette entries 1 to 3, otherwise the default, so that
        // neighbouring lines often share a fill.
        auto colour = [&] { return rng() % 3 == 0 ? TerminalColor::indexed(int(1 + rng() % 3)) : TerminalColor(); };
        TerminalLine last;
        // The line to push again has to exist before the first step, which may well be a repeat;
        // it starts as a blank line in the default colour.
        last.clear(kColumns, {});
        for (int step = 0; step < steps; ++step) {
            // Of the 22 values, 8 push a line with text, 6 push blanks, 2 take a line back, 3
            // change the limit, 1 may clear and 2 repeat the last line pushed.
            const unsigned op = rng() % 22;
            if (op >= 20) {
                const int n = 1 + int(rng() % 3);
                for (int k = 0; k < n; ++k) {
                    scrollback.push(last);
                    expected.push_back(last);
                }
            } else if (op < 8) {
                // Text from some column on, as the screen writes it, on blanks in a colour or not.
                TerminalLine line;
                line.clear(kColumns, colour());
                // The text covers at least one cell and ends at the width at most: with 12 columns
                // and a start at 11, the end is 12.
                const int from = int(rng() % kColumns), to = from + 1 + int(rng() % (kColumns - from));
                for (int c = from; c < to; ++c) {
                    line.cells[size_t(c)].ch = U'a' + char32_t(rng() % 26);
                    if (rng() % 4 == 0)
                        line.cells[size_t(c)].bg = TerminalColor::indexed(int(rng() % 8));
                }
                // A wide character needs two cells of the text's range. The first takes width 2,
                // and the second is emptied, with width 0, as the screen leaves such a pair.
                if (to - from >= 2 && rng() % 3 == 0) {
                    line.cells[size_t(from)].ch = kColumns > 100 && rng() % 2 ? U'😀' : U'中';
                    line.cells[size_t(from)].width = 2;
                    line.cells[size_t(from + 1)] = TerminalCell{0, {}, {}, 0, 0, 0};
                }
                // The cells were set directly, so the line has to be told which columns are in use
                // before it is pushed.
                line.markUsed(from, to);
                line.wrapped = rng() % 4 == 0;
                scrollback.push(line);
                expected.push_back(line);
                last = line;
            } else if (op < 14) {
                // Mostly none to three lines, one time in five up to 29. A count of zero must add
                // nothing.
                const int n = rng() % 5 == 0 ? int(rng() % 30) : int(rng() % 4);
                TerminalLine blank;
                blank.clear(kColumns, colour());
                scrollback.pushBlank(n, kColumns, blank.fill);
                for (int k = 0; k < n; ++k)
                    expected.push_back(blank);
                last = blank;
            } else if (op < 16) {
                TerminalLine out;
                // Taking a line back from an empty scrollback must say so by returning false. A
                // line taken back does not count as dropped, so the counter is left alone here.
                QCOMPARE(scrollback.popNewest(kColumns, out), !expected.empty());
                if (!expected.empty()) {
                    QCOMPARE(lineText(out), lineText(expected.back()));
                    expected.pop_back();
                }
            } else if (op < 19) {
                // The limit can be 0, which must empty the scrollback and keep the next lines out
                // of it.
                limit = int(rng() % unsigned(maxLimit));
                scrollback.setLimit(limit);
            } else if (rng() % 4 == 0) {
                scrollback.clear();
                // Cleared lines count as dropped, so the ids of later lines go on from where they
                // were.
                dropped += qint64(expected.size());
                expected.clear();
            }
            // Runs after each kind of step, as both a push and a lower limit can leave too many
            // lines.
            keepLimit();
            const QByteArray where = "step " + QByteArray::number(step);
            QVERIFY2(scrollback.count() == int(expected.size()) && scrollback.dropped() == dropped, where);
            TerminalLine out;
            for (int i = 0; i < scrollback.count(); ++i) {
                const TerminalLine &want = expected[size_t(i)];
                // The same output line is used for all the indexes, so unpacking has to overwrite
                // whatever the line before left in it.
                scrollback.unpack(i, kColumns, out);
                std::u16string text, trimmed, wantText, wantTrimmed;
                std::vector<int> columns, wantColumns;
                scrollback.appendText(i, kColumns, text, nullptr, false);
                scrollback.appendText(i, kColumns, trimmed, &columns, true);
                // The plain line gives its text in the same two forms, once whole and once trimmed
                // with the column of each character, to compare with what is read from storage.
                want.appendText(wantText, nullptr, false);
                want.appendText(wantTrimmed, &wantColumns, true);
                // Untrimmed, the text may stop after its last cell that is not blank.
                const bool untrimmed = wantText.starts_with(text)
                    && std::all_of(wantText.begin() + qsizetype(text.size()), wantText.end(),
                                   [](char16_t c) { return c == u' '; });
                QVERIFY2(lineText(out) == lineText(want) && untrimmed && trimmed == wantTrimmed
                             && columns == wantColumns && scrollback.isWrapped(i) == want.wrapped
                             && out.wrapped == want.wrapped,
                         where + ", line " + QByteArray::number(i));
                for (int c = 0; c < kColumns; ++c) {
                    // A blank that was pushed without a character may come back as a space. Width
                    // and background must be equal in every column.
                    const TerminalCell &a = out.cells[size_t(c)], &b = want.cells[size_t(c)];
                    QVERIFY2(a.width == b.width && a.bg == b.bg && (a.ch == b.ch || (a.ch == U' ' && b.ch == 0)),
                             where + ", line " + QByteArray::number(i) + ", column " + QByteArray::number(c));
                }
            }
        }
    }

    // The first line a thread packs into the scrollback is blank: nothing to copy, and the
    // packing scratch space holds no storage yet (the sanitizer build fails on a null source).
    void aBlankFirstLineScrollsOffOnAFreshThread()
    {
        QStringList history;
        // The engine lives and dies on a thread of its own, so nothing an earlier test packed is
        // there to help. The list is read only after join(), when that thread has finished with
        // it.
        std::thread([&history] {
            TerminalEngine e(2, 10);
            // The four lines are blank, blank, ab and cd. Two rows hold the last two, so both
            // blank ones go into the scrollback.
            e.feed("\r\n\r\nab\r\ncd");
            const TerminalScreen &s = e.screen();
            for (qint64 id = s.firstLineId(); id < s.screenTopId(); ++id)
                history << s.lineText(id);
        }).join();
        QCOMPARE(history, (QStringList{"", ""}));
    }

    void scrollbackKeepsTheNewestLinesUpToItsLimit()
    {
        TerminalEngine e(5, 20);
        e.setScrollbackLimit(100);
        for (int i = 0; i < 1000; ++i)
            e.feed(QByteArray::number(i) + "\r\n");
        const TerminalScreen &s = e.screen();
        QCOMPARE(s.scrollback().count(), 100);
        // 996 lines left the screen (the cursor sits on the empty last row); the first 896 fell off.
        QCOMPARE(s.firstLineId(), 896);
        QCOMPARE(s.lineText(s.firstLineId()), "896");
        QCOMPARE(s.lineText(s.screenTopId()), "996");
        // Lowering the limit drops the oldest 90 of the 100 lines at once, which moves the first
        // one from 896 to 986.
        e.setScrollbackLimit(10);
        QCOMPARE(s.scrollback().count(), 10);
        QCOMPARE(s.lineText(s.firstLineId()), "986");
        // A scroll of more rows than it keeps at once: the same lines, the same numbers.
        e.feed("\x1b[H\x1b[2Ja\r\nb\r\nc\r\nd\r\ne\x1b[5S");
        e.setScrollbackLimit(3);
        // The alignment pattern fills all five rows, and the scroll pushes five lines of E into a
        // scrollback that keeps three.
        e.feed("f\x1b[H\x1b#8\x1b[5S");
        QCOMPARE(s.scrollback().count(), 3);
        QCOMPARE(s.firstLineId(), 1003);
        QCOMPARE(s.lineText(s.firstLineId()), "EEEEEEEEEEEEEEEEEEEE");
        QCOMPARE(s.screenTopId(), 1006);
    }

    void eraseScrollbackClearsOnlyTheHistory()
    {
        for (int chunk : {0, 1}) {
            TerminalEngine e(3, 10);
            feedAll(e, "a\r\nb\r\nc\r\nd\r\ne\x1b[3J", chunk);
            // The history held a and b when the erase came; the three rows on the screen are not
            // touched.
            QCOMPARE(e.screen().scrollback().count(), 0);
            QCOMPARE(screenRows(e), (QStringList{"c", "d", "e"}));
            // Output after the erase lands in a fresh history.
            e.feed("\r\nf");
            // One more line end pushes the c off the screen, and it becomes the only line of the
            // history.
            QCOMPARE(e.screen().scrollback().count(), 1);
            QCOMPARE(e.screen().lineText(e.screen().firstLineId()), "c");
        }
    }

    void alternateScreenLeavesTheMainScreenAndHistoryAlone()
    {
        TerminalEngine e(3, 20);
        // Counts the switches: one on entering and one on leaving, two in all when it is read
        // below.
        QSignalSpy alt(&e, &TerminalEngine::alternateScreenChanged);
        e.feed("prompt$ vim");
        e.feed("\x1b[?1049h\x1b[Hfull\r\nscreen\r\napp\r\nscrolls\r\nmore");
        QVERIFY(e.isAlternateScreen());
        // Five lines go through three rows. The two that scroll off are lost, because the
        // alternate screen must not add to the history.
        QCOMPARE(screenRows(e), (QStringList{"app", "scrolls", "more"}));
        QCOMPARE(e.screen().scrollback().count(), 0);
        e.feed("\x1b[?1049l");
        QVERIFY(!e.isAlternateScreen());
        QCOMPARE(screenRows(e), (QStringList{"prompt$ vim", "", ""}));
        // Leaving puts the cursor back after the 11 characters of the prompt line, wherever the
        // other screen had moved it.
        QCOMPARE(QPoint(e.cursor().col, e.cursor().row), QPoint(11, 0));
        QCOMPARE(alt.count(), 2);
        // A second visit starts from a clean screen.
        e.feed("\x1b[?1049h");
        QCOMPARE(screenRows(e), (QStringList{"", "", ""}));
    }

    void splitUtf8AcrossFeeds()
    {
        const QByteArray text = "h\xc3\xa9llo \xe4\xb8\x96\xe7\x95\x8c \xf0\x9f\x8c\x8d";
        TerminalEngine e(2, 20);
        // Each call brings a single byte, so the last character, four bytes long, is complete only
        // at the fourth.
        for (char byte : text)
            e.feed(QByteArrayView(&byte, 1));
        QCOMPARE(e.screen().lineText(e.screen().screenTopId()), QString::fromUtf8(text));
    }

    void oneHugeChunkIsTakenWhole()
    {
        TerminalEngine e(5, 80);
        QByteArray big(6 * 1024 * 1024, 'x');
        big += "\r\nend";
        e.feed(big);
        QCOMPARE(e.screen().lineText(e.screen().screenTopId() + 4), "end");
        // The x number 6291456, which is 16 more than a multiple of 80, so the last row of them
        // holds 16. The five bytes added behind make the remainder 21, which is why 5 comes off
        // again.
        QCOMPARE(e.screen().lineText(e.screen().screenTopId() + 3), QString(big.size() % 80 - 5, 'x'));
        QCOMPARE(e.screen().lineText(e.screen().screenTopId() + 2), QString(80, 'x'));
    }

    void wrappedLinesJoinAndBreakAtRealLineEnds()
    {
        TerminalEngine e(4, 10);
        e.feed("0123456789abcdefghij\r\nnext");
        const TerminalScreen &s = e.screen();
        const qint64 top = s.screenTopId();
        QVERIFY(s.isWrapped(top));
        // Exactly the width: the next row starts only after CR LF, so no wrap.
        QVERIFY(!s.isWrapped(top + 1));
        QVERIFY(!s.isWrapped(top + 2));
        // Both ends of the range are included, and column 9 is the last. The wrapped pair is
        // joined without a break; the real line end gives the newline.
        QCOMPARE(s.text({{top, 0}, {top + 2, 9}}), "0123456789abcdefghij\nnext");
        // The wrap mark survives scrolling into the scrollback.
        e.feed("\r\n\r\n\r\n\r\n");
        QVERIFY(s.isWrapped(s.firstLineId()));
        // Asking from the middle of the second row has to find the start of the text one row
        // further up.
        QCOMPARE(s.text(s.logicalLineAt({s.firstLineId() + 1, 3})), "0123456789abcdefghij");
        // So does that of a row of nothing but spaces, whose cells are not kept.
        e.feed(QByteArray(10, ' ') + "wrapped\r\n\r\n\r\n\r\n");
        // Four line ends follow the word that wrapped on the bottom row, so the word stands just
        // above the screen and the row of spaces one line higher.
        QVERIFY(s.isWrapped(s.screenTopId() - 2));
        QCOMPARE(s.text(s.logicalLineAt({s.screenTopId() - 1, 2})), QString(10, QLatin1Char(' ')) + "wrapped");
    }

    void shrinkingPushesRowsAboveTheCursorIntoHistoryAndGrowingBringsThemBack()
    {
        TerminalEngine e(5, 10);
        e.feed("l1\r\nl2\r\nl3\r\nl4\r\nl5");
        // The cursor is on the last row, so there is nothing blank below it to give up, and l1 and
        // l2 go into the history.
        e.resize(3, 10);
        QCOMPARE(screenRows(e), (QStringList{"l3", "l4", "l5"}));
        QCOMPARE(e.screen().scrollback().count(), 2);
        QCOMPARE(e.cursor().row, 2);
        e.feed("!");
        QCOMPARE(e.screen().lineText(e.screen().lastLineId()), "l5!");
        e.resize(5, 10);
        // Both lines return from the history, and the mark typed while the screen was small is
        // still on the last line.
        QCOMPARE(screenRows(e), (QStringList{"l1", "l2", "l3", "l4", "l5!"}));
        QCOMPARE(e.cursor().row, 4);
        // Blank rows below the cursor go before any text does.
        TerminalEngine f(5, 10);
        f.feed("only");
        f.resize(2, 4);
        QCOMPARE(screenRows(f), (QStringList{"only", ""}));
        QCOMPARE(f.screen().scrollback().count(), 0);
        // The text fills the narrower row, so the cursor after it starts the next.
        QCOMPARE(f.cursor().row, 1);
        QCOMPARE(f.cursor().col, 0);
    }

    // A new width rewraps the text as if the terminal had always had it: what the child's
    // text ran across is joined and split again, in the scrollback too.
    void resizeRewrapsLines_data()
    {
        QTest::addColumn<QSize>("before"); // width × height
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("after");
        // These bytes are fed after the resize; they show where the next output lands, not just
        // where the cursor is said to be.
        QTest::addColumn<QByteArray>("then");
        QTest::addColumn<QStringList>("history");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QPoint>("cursor");

        QTest::newRow("narrowing wraps a long line")
            << QSize(10, 3) << QByteArray("0123456789\r\nab") << QSize(5, 3) << QByteArray() << QStringList{}
            << QStringList{"01234", "56789", "ab"} << QPoint(2, 2);
        // Twelve characters take three rows of five. At ten columns they are one full row and two
        // letters, and the mark goes on after those.
        QTest::newRow("widening joins a wrapped run")
            << QSize(5, 3) << QByteArray("0123456789ab") << QSize(10, 3) << QByteArray("!") << QStringList{}
            << QStringList{"0123456789", "ab!", ""} << QPoint(3, 1);
        // The digits fill the new width exactly. The cursor belongs after them, so the x starts
        // the next row; abc stays in the history because both rows are needed.
        QTest::newRow("text typed at the margin goes on in the next row")
            << QSize(5, 2) << QByteArray("abc\r\n0123456789") << QSize(10, 2) << QByteArray("x") << QStringList{"abc"}
            << QStringList{"0123456789", "x"} << QPoint(1, 1);
        // The digits took two rows and now take one, so a row is free and abc comes back from the
        // history.
        QTest::newRow("widening brings rows back from the scrollback")
            << QSize(5, 2) << QByteArray("abc\r\n01234567") << QSize(10, 2) << QByteArray() << QStringList{}
            << QStringList{"abc", "01234567"} << QPoint(8, 1);
        QTest::newRow("the scrollback rewraps too")
            << QSize(10, 2) << QByteArray("0123456789abcdef\r\nl2\r\nl3") << QSize(8, 2) << QByteArray()
            << QStringList{"01234567", "89abcdef"} << QStringList{"l2", "l3"} << QPoint(2, 1);
        // Eleven characters need two rows of six, one more than before, so the a at the top has to
        // leave.
        QTest::newRow("narrowing pushes the text above the cursor into the scrollback")
            << QSize(10, 3) << QByteArray("a\r\nb\r\n0123456789a") << QSize(6, 3) << QByteArray("x") << QStringList{"a"}
            << QStringList{"b", "012345", "6789ax"} << QPoint(5, 2);
        QTest::newRow("a cursor after a row the text now fills goes to the next row")
            << QSize(10, 3) << QByteArray("0123456789ab") << QSize(6, 3) << QByteArray("x") << QStringList{}
            << QStringList{"012345", "6789ab", "x"} << QPoint(1, 2);
        QTest::newRow("blank rows below take the growth first")
            << QSize(10, 4) << QByteArray("0123456789ab\x1b[H") << QSize(6, 4) << QByteArray() << QStringList{}
            << QStringList{"012345", "6789ab", "", ""} << QPoint(0, 0);
        // At five columns only one is left after abcd. The wide character goes to the next row as
        // a whole and is not split at the cut.
        QTest::newRow("a wide character at the cut moves whole")
            << QSize(10, 2)
            << QByteArray("abcd\xe4\xb8\xad"
                          "ef")
            << QSize(5, 2) << QByteArray() << QStringList{} << QStringList{"abcd", "中ef"} << QPoint(4, 1);
        // On six columns the character left the last one blank when it wrapped. That blank is not
        // text, so it must be gone when the row is joined again.
        QTest::newRow("the blank it left goes when it fits again")
            << QSize(6, 2)
            << QByteArray("abcde\xe4\xb8\xad"
                          "f")
            << QSize(10, 2) << QByteArray() << QStringList{} << QStringList{"abcde中f", ""} << QPoint(8, 0);
        // The blank after the dollar sign is the last thing on the row and could be taken for an
        // empty end. The cursor stands behind it, so it has to stay, and ls fills the four
        // columns.
        QTest::newRow("a cursor after a prompt stays after it")
            << QSize(10, 2) << QByteArray("$ ") << QSize(4, 2) << QByteArray("ls") << QStringList{}
            << QStringList{"$ ls", ""} << QPoint(3, 0);
        // The erase coloured the row to its end, but those cells hold no text. Wrapping them would
        // add a blue row between ab and the dollar sign.
        QTest::newRow("a coloured line end is cut at the margin, not wrapped")
            << QSize(10, 2) << QByteArray("\x1b[44mab\x1b[K\x1b[0m\r\n$") << QSize(5, 2) << QByteArray()
            << QStringList{} << QStringList{"ab", "$"} << QPoint(1, 1);
        // The resize happens while the alternate screen is shown. The main screen's 12 characters
        // need three rows of five, so the first is in the history on return.
        QTest::newRow("the alternate screen is cut, the main screen rewraps")
            << QSize(10, 2) << QByteArray("0123456789ab\x1b[?1049h0123456789") << QSize(5, 2)
            << QByteArray("\x1b[?1049l") << QStringList{"01234"} << QStringList{"56789", "ab"} << QPoint(2, 1);
    }
    void resizeRewrapsLines()
    {
        QFETCH(QSize, before);
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, after);
        QFETCH(QByteArray, then);
        QFETCH(QStringList, history);
        QFETCH(QStringList, rows);
        QFETCH(QPoint, cursor);
        TerminalEngine e(before.height(), before.width());
        e.feed(bytes);
        e.resize(after.height(), after.width());
        e.feed(then);
        const TerminalScreen &s = e.screen();
        QStringList kept;
        // The ids below the screen's top are the history, oldest first.
        for (qint64 id = s.firstLineId(); id < s.screenTopId(); ++id)
            kept << s.lineText(id);
        QCOMPARE(kept, history);
        QCOMPARE(screenRows(e), rows);
        QCOMPARE(QPoint(e.cursor().col, e.cursor().row), cursor);
    }

    // Narrowing and widening again gives back every line as it was.
    void rewrappingThereAndBackKeepsTheText()
    {
        std::mt19937 rng(3);
        TerminalEngine e(6, 30);
        QByteArray out;
        for (int i = 0; i < 60; ++i) {
            QByteArray line;
            // Up to 69 characters, some of them two columns wide, on a screen of 30 columns: some
            // lines are empty, and others run over several rows.
            for (int n = int(rng() % 70); n > 0; --n)
                line += rng() % 9 == 0 ? QByteArray("\xe4\xb8\xad") : QByteArray(1, char('a' + rng() % 26));
            out += line + "\r\n";
        }
        e.feed(out);
        // Reads everything from the oldest line to the last cell as text. Wrapped rows are joined
        // in it, so the result does not depend on the width.
        auto logicalLines = [&] {
            const TerminalScreen &s = e.screen();
            return s.text({{s.firstLineId(), 0}, {s.lastLineId(), s.columns() - 1}});
        };
        const QString text = logicalLines();
        // Every width starts from the result of the one before, so losses would add up. One column
        // is narrower than a wide character, 45 is wider than the start, and the last is the first
        // width again.
        for (int width : {7, 13, 1, 2, 45, 30}) {
            e.resize(6, width);
            QCOMPARE(logicalLines(), text);
        }
    }

    void resizeDuringAFullScreenProgramKeepsTheShellTextInHistory()
    {
        TerminalEngine e(4, 10);
        e.feed("s1\r\ns2\r\ns3\r\n$ top\x1b[?1049h\x1b[Happ");
        // The shrink must also be applied to the main screen, which is hidden here: s1 and s2 go
        // into its history while the alternate screen is shown.
        e.resize(2, 10);
        e.feed("\x1b[?1049l");
        const TerminalScreen &s = e.screen();
        QCOMPARE(s.scrollback().count(), 2);
        QCOMPARE(s.lineText(s.firstLineId()), "s1");
        QCOMPARE(screenRows(e), (QStringList{"s3", "$ top"}));
    }

    void aCursorSavedBeforeTheScreenShrankComesBackOnIt()
    {
        TerminalEngine e(4, 7);
        // The cursor is saved at row 2, column 4. The resize below leaves a single row of three
        // columns, so neither number is valid any more.
        e.feed("\n\n\x1b[5G\x1b"
               "7");
        e.resize(1, 3);
        e.feed("hh\x1b"
               "8x");
        // Back at the saved place as far as the screen allows: the last column.
        QCOMPARE(QPoint(e.cursor().col, e.cursor().row), QPoint(2, 0));
        QCOMPARE(e.screen().row(0).cells[2].ch, U'x');
        e.resize(29, 75);
        e.feed("\x1b[?1049h\x1b[29;75H\x1b[?1049l\x1b[?1048h");
        e.resize(2, 5);
        // The place saved was on a screen of 29 rows and 75 columns. Only that it comes back
        // inside the new one is checked.
        e.feed("\x1b[?1048l!");
        QVERIFY(e.cursor().row < 2 && e.cursor().col < 5);
        // Reported where the parser put it, before anything is written there.
        e.resize(3, 2);
        e.feed("\x1b[3;2H\x1b[?1048h");
        e.resize(1, 1);
        e.feed("\x1b[?1048l");
        // Row 2, column 1 was saved, and one cell is left, so 0, 0 is the only place there is.
        QCOMPARE(QPoint(e.cursor().col, e.cursor().row), QPoint(0, 0));
    }

    // Output after which the parser's own cursor had left the screen (and a tab stop set there
    // wrote outside its memory): chunks, then a resize to the last size, then more chunks.
    void theParsersCursorStaysOnTheScreen_data()
    {
        QTest::addColumn<QSize>("size"); // width = columns, height = rows
        QTest::addColumn<QByteArrayList>("before");
        QTest::addColumn<QSize>("resized");
        QTest::addColumn<QByteArrayList>("after");

        // Double width halves the columns of a row, and half of one column is none. The cursor
        // must still end at column 0.
        QTest::newRow("double width on one column")
            << QSize(1, 2) << QByteArrayList{"\x1b#6"} << QSize(1, 2) << QByteArrayList{"\x1b[22m"};
        QTest::newRow("double height on one column, top half")
            << QSize(1, 2) << QByteArrayList{"\x1b#3"} << QSize(1, 2) << QByteArrayList{"\x1b[m"};
        QTest::newRow("double height on one column, bottom half")
            << QSize(1, 2) << QByteArrayList{"\x1b#4"} << QSize(1, 2) << QByteArrayList{"\x1b[m"};
        // The row was two columns wide when it was set and loses all of them to the resize.
        QTest::newRow("narrowed to one column under a double-width row")
            << QSize(4, 2) << QByteArrayList{"ab\x1b#6"} << QSize(1, 2) << QByteArrayList{};
        QTest::newRow("narrowed to one column under double-height rows")
            << QSize(3, 2) << QByteArrayList{"\x1b#3\r\n\x1b#4"} << QSize(1, 2) << QByteArrayList{};
        QTest::newRow("double width in a random stream")
            << QSize(1, 1) << QByteArrayList{"\x1b[3;2;8:8;;7;pyyyyyy\x1b[@\x1b#6(\x1b" "E\x1b#6"} << QSize(1, 1)
            << QByteArrayList{"\x1b[22m", "u"};
        // The parser's decoder, led astray by bytes that are no UTF-8, printed a glyph -1 wide.
        QTest::newRow("a broken character, then one cut at the end of a chunk")
            << QSize(2, 1) << QByteArrayList{"\xfa\x1b[?", "1048l", "\xc2", "abc\x96"} << QSize(2, 1)
            << QByteArrayList{};
        // Inside an escape sequence the parser passed over such bytes or left the sequence.
        QTest::newRow("a byte from 0x80 on between ESC and its final byte")
            << QSize(5, 1) << QByteArrayList{"\x1b[5G\x1b" "7"} << QSize(2, 1) << QByteArrayList{"\x1b", "\x0f\x93" "8"};
        // Column 4 is saved on five columns. Whatever the 8 does once the screen has two, the
        // cursor has to be at column 0 or 1.
        QTest::newRow("a character between ESC and its final byte")
            << QSize(5, 1) << QByteArrayList{"\x1b[5G\x1b" "7"} << QSize(2, 1) << QByteArrayList{"\x1b\xc3\xa9" "8"};
        QTest::newRow("bytes from 0x80 on inside a CSI")
            << QSize(5, 1) << QByteArrayList{} << QSize(5, 1) << QByteArrayList{"\x1b[\x9b\xc2\x85\x1b[;3;81"};
        // The resize's own sequences once ended the string inside the parser, which then took
        // the rest as text: U+009C printed -1 columns wide.
        QTest::newRow("an OSC left open across a resize to one column")
            << QSize(80, 24) << QByteArrayList{"\x1b]"} << QSize(1, 24) << QByteArrayList{"\xc2\x9c"};
        QTest::newRow("a DCS left open across a resize to one column")
            << QSize(80, 24) << QByteArrayList{"\x1bPq"} << QSize(1, 24) << QByteArrayList{"\xc2\x9c\x1b\\"};
        QTest::newRow("an OSC after an escape intermediate, open across a resize")
            << QSize(80, 24) << QByteArrayList{"\x1b ]"} << QSize(1, 24) << QByteArrayList{"\xc2\x9c"};
    }
    void theParsersCursorStaysOnTheScreen()
    {
        QFETCH(QSize, size);
        QFETCH(QByteArrayList, before);
        QFETCH(QSize, resized);
        QFETCH(QByteArrayList, after);
        TerminalEngine e(size.height(), size.width());
        e.setOutputHandler([](QByteArrayView) {});
        for (const QByteArray &chunk : before)
            e.feed(chunk);
        e.resize(resized.height(), resized.width());
        for (const QByteArray &chunk : after)
            e.feed(chunk);
        // Checked before anything else is fed, as later output could bring a stray cursor back
        // onto the screen.
        QVERIFY(e.cursor().col >= 0 && e.cursor().col < resized.width());
        QVERIFY(e.cursor().row >= 0 && e.cursor().row < resized.height());
        // A tab stop, then a character at the row's start.
        e.feed("\x1bH\x1b[Gx");
        // CSI G goes to the first column, so after the x the cursor is at column 1, or still at 0
        // when there is only one column.
        QCOMPARE(e.cursor().col, std::min(1, resized.width() - 1));
        QCOMPARE(e.screen().row(e.cursor().row).cells[0].ch, U'x');
        verifyRowsWellFormed(e.screen(), "after the output");
        // Growing and shrinking again makes the engine carry its tab stops through two sizes
        // before the next one is set.
        e.resize(3, 5);
        e.resize(resized.height(), resized.width());
        // A stop is set where the cursor is, y is written in the last column, and then all stops
        // are cleared. The tab finds none and stays at the last column.
        e.feed("\x1bH\x1b[99Cy\x1b[3g\t");
        QCOMPARE(e.cursor().col, resized.width() - 1);
        verifyRowsWellFormed(e.screen(), "after the resizes");
    }

    void resizeDropsTheScrollingMargins()
    {
        // Margins that no longer fit once used to make the parser move memory by a negative size.
        TerminalEngine e(5, 4);
        // The region starts at row 4 of five. One row is left after the resize, so it lies wholly
        // outside the screen.
        e.feed("nn\x1b[4r");
        e.resize(1, 2);
        e.feed("\x1b[63880S7");
        // The scroll asks for far more rows than the one there is. It empties the screen, and the
        // 7 is all that remains.
        QCOMPARE(screenRows(e), QStringList{"7"});
        // Margins that still fit go too: the whole screen scrolls.
        TerminalEngine f(4, 4);
        f.feed("a\r\nb\r\nc\x1b[2;3r");
        f.resize(3, 4);
        f.feed("\x1b[3;1H\nd");
        // With margins still at rows 2 and 3 the a would stay on top and the b would be lost. Here
        // the a leaves, as the whole screen scrolls.
        QCOMPARE(screenRows(f), (QStringList{"b", "c", "d"}));
    }

    // Shrinking may take rows from below the cursor only: pushing rows off the top would carry the
    // cursor's own row into the history, and the X would land elsewhere.
    void resizeWhileTheCursorSitsOnTheTopRowKeepsItOnScreen()
    {
        TerminalEngine e(6, 10);
        e.feed("a\r\nb\r\nc\r\nd\x1b[H");
        e.resize(2, 10);
        QCOMPARE(e.cursor().row, 0);
        e.feed("X");
        QCOMPARE(e.screen().lineText(e.screen().screenTopId()), "X");
    }

    void titlesAndWorkingDirectoryReports_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("directories");

        QTest::newRow("title with BEL") << QByteArray("\x1b]0;user@host: ~\x07") << "user@host: ~" << QStringList{};
        QTest::newRow("title with ST") << QByteArray("\x1b]2;vim\x1b\\") << "vim" << QStringList{};
        QTest::newRow("long UTF-8 title") << (QByteArray("\x1b]2;") + QByteArray(300, 'x') + "\xc3\xa9\x07")
                                          << QString(300, 'x') + "é" << QStringList{};
        // The control bytes 01 and 7F inside the string are left out and do not end it; the b
        // after them still belongs to the title.
        QTest::newRow("control characters leave the title") << QByteArray("\x1b]2;a\x01\x7f"
                                                                          "b\x07")
                                                            << "ab" << QStringList{};
        QTest::newRow("OSC 7") << QByteArray("\x1b]7;file://web1/var/log\x07") << QString()
                               << QStringList{"file://web1/var/log"};
        QTest::newRow("two OSC 7 in one chunk") << QByteArray("\x1b]7;file:///a\x1b\\text\x1b]7;file:///b\x07")
                                                << QString() << QStringList{"file:///a", "file:///b"};
        // The byte 18 cancels the string, so no title is set, and the next one must be read from
        // its start as usual.
        QTest::newRow("cancelled OSC") << QByteArray("\x1b]2;abc\x18\x1b]7;file:///ok\x07") << QString()
                                       << QStringList{"file:///ok"};
        // A string of more than 5000 bytes must vanish whole: a cut-off path would be reported as
        // a directory that nobody sent.
        QTest::newRow("oversized OSC is dropped")
            << (QByteArray("\x1b]7;file:///") + QByteArray(5000, 'p') + "\x07") << QString() << QStringList{};
    }
    void titlesAndWorkingDirectoryReports()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, title);
        QFETCH(QStringList, directories);
        for (int chunk : {0, 1, 7}) {
            TerminalEngine e(3, 20);
            QSignalSpy titles(&e, &TerminalEngine::titleChanged);
            QSignalSpy dirs(&e, &TerminalEngine::currentDirectoryReported);
            // The word after follows every stream. If the end of a string were missed, the word
            // would be swallowed, and the check on the row would fail.
            feedAll(e, bytes + "after", chunk);
            QCOMPARE(e.title(), title);
            // One title gives one signal, however many pieces it came in; with no title there must
            // be none.
            QCOMPARE(titles.count(), title.isEmpty() ? 0 : 1);
            QStringList got;
            for (const auto &args : dirs)
                got << args.first().toString();
            QCOMPARE(got, directories);
            // Nothing of the OSC string is printed.
            QVERIFY(e.screen().lineText(e.screen().screenTopId()).contains("after"));
            QVERIFY(!e.screen().lineText(e.screen().screenTopId()).contains("file"));
        }
    }

    // Requests for a setting's state (DECRQSS) and a mode's (DECRQM): the parser's answers to
    // the ones it knows, the answer for an unknown one to the rest (the parser formatted that
    // from an invalid pointer), whole or one byte at a time.
    void statusRequestsAreAnswered_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("answer");

        // The digit after P tells whether the setting is known: 1 with its value, 0 and nothing
        // more for an unknown one.
        const QByteArray unknown = "\x1bP0$r\x1b\\";
        QTest::newRow("graphic rendition") << QByteArray("\x1bP$qm\x1b\\") << QByteArray("\x1bP1$rm\x1b\\");
        QTest::newRow("scrolling margins") << QByteArray("\x1b[2;3r\x1bP$qr\x1b\\") << QByteArray("\x1bP1$r2;3r\x1b\\");
        QTest::newRow("cursor style, ended by BEL")
            << QByteArray("\x1b[4 q\x1bP$q q\x07") << QByteArray("\x1bP1$r4 q\x1b\\");
        QTest::newRow("unknown setting") << QByteArray("\x1bP$qx\x1b\\") << unknown;
        QTest::newRow("unknown setting ended by BEL") << QByteArray("\x1bP$qx\x07") << unknown;
        // Both letters are known when asked alone, but together they name no setting, so the
        // request has to be matched whole.
        QTest::newRow("two known finals") << QByteArray("\x1bP$qmr\x1b\\") << unknown;
        QTest::newRow("nothing asked") << QByteArray("\x1bP$q\x1b\\") << unknown;
        QTest::newRow("a long request") << ("\x1bP$q" + QByteArray(300, 'm') + "\x1b\\") << unknown;
        // ESC, blank, G switches the answers to 8-bit controls: the opening is then the single
        // byte 90 and the end the single byte 9C.
        QTest::newRow("8-bit controls") << QByteArray("\x1b G\x1bP$qx\x1b\\")
                                        << QByteArray("\x90"
                                                      "0$r\x9c");
        QTest::newRow("cancelled") << QByteArray("\x1bP$qx\x18") << QByteArray();
        // The next sequence cuts the request short before its end, so only that sequence is
        // answered.
        QTest::newRow("cut short by a device attributes request")
            << QByteArray("\x1bP$qx\x1b[c") << QByteArray("\x1b[?1;2c");
        QTest::newRow("a line feed inside") << QByteArray("\x1bP$q\nm\x1b\\") << QByteArray("\x1bP1$rm\x1b\\");
        QTest::newRow("terminfo request") << QByteArray("\x1bP+q544e\x1b\\") << QByteArray();
        QTest::newRow("after an escape intermediate") << QByteArray("\x1b(P$qx\x1b\\") << unknown;
        // The screen has ten columns, so a left margin at 12 cannot hold. The answer names the
        // full width, 1 to 10, not what was sent.
        QTest::newRow("left margin past the edge")
            << QByteArray("\x1b[?69h\x1b[12;s\x1bP$qs\x1b\\") << QByteArray("\x1bP1$r1;10s\x1b\\");
        // In the answer, 1 after the semicolon means the mode is set and 0 that it is not
        // recognised. The cursor is shown at the start, so mode 25 is set.
        QTest::newRow("mode") << QByteArray("\x1b[?25$p") << QByteArray("\x1b[?25;1$y");
        QTest::newRow("mode left out") << QByteArray("\x1b[?$p") << QByteArray("\x1b[?0;0$y");
        // The number is cut to 65535 before it is sent back, so it cannot overflow on its way into
        // the answer.
        QTest::newRow("mode past the largest") << QByteArray("\x1b[?99999999999$p") << QByteArray("\x1b[?65535;0$y");
    }
    void statusRequestsAreAnswered()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, answer);
        for (int chunk : {0, 1, 3}) {
            TerminalEngine e(4, 10);
            QByteArray out;
            // The bytes are appended, so the answer is compared whole however many calls deliver
            // it.
            e.setOutputHandler([&](QByteArrayView b) { out.append(b); });
            feedAll(e, bytes + "after", chunk);
            QCOMPARE(out, answer);
            // One request has a line feed inside, which moves the text down, so the row is taken
            // from the cursor. Trimming removes the blanks before a word that starts further
            // right.
            QCOMPARE(e.screen().lineText(e.screen().screenTopId() + e.cursor().row).trimmed(), "after");
        }
    }

    void repliesAndInputReachTheChild_data()
    {
        QTest::addColumn<QByteArray>("setup");
        // A small language for the input: a key name, a character after ctrl+, text after paste:,
        // a row and column after click:, or nothing when the setup alone causes the reply.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QByteArray>("sent");

        QTest::newRow("device attributes") << QByteArray("\x1b[c") << "" << QByteArray("\x1b[?1;2c");
        // The cursor is at row 1, column 1, counted from 0. The report counts from 1 and gives the
        // row first.
        QTest::newRow("cursor position report") << QByteArray("ab\r\nc\x1b[6n") << "" << QByteArray("\x1b[2;2R");
        QTest::newRow("arrow") << QByteArray() << "up" << QByteArray("\x1b[A");
        QTest::newRow("arrow in application mode") << QByteArray("\x1b[?1h") << "up" << QByteArray("\x1bOA");
        // The modifier is sent as a number one higher than its bits; Ctrl is 4, which makes 5.
        QTest::newRow("ctrl arrow") << QByteArray() << "ctrl+right" << QByteArray("\x1b[1;5C");
        QTest::newRow("F1") << QByteArray() << "f1" << QByteArray("\x1bOP");
        QTest::newRow("F5") << QByteArray() << "f5" << QByteArray("\x1b[15~");
        QTest::newRow("shift tab") << QByteArray() << "shift+tab" << QByteArray("\x1b[Z");
        QTest::newRow("backspace") << QByteArray() << "backspace" << QByteArray("\x7f");
        QTest::newRow("ctrl c") << QByteArray() << "ctrl+c" << QByteArray("\x03");
        // The length is given because the string would otherwise end at its own zero byte and be
        // empty.
        QTest::newRow("ctrl space") << QByteArray() << "ctrl+ " << QByteArray("\0", 1);
        QTest::newRow("alt as meta") << QByteArray() << "alt+b"
                                     << QByteArray("\x1b"
                                                   "b");
        QTest::newRow("alt not as meta") << QByteArray() << "altplain+b" << QByteArray("b");
        // A lone line feed and a CR LF pair each become a single carriage return, as the Enter key
        // would send.
        QTest::newRow("plain paste") << QByteArray() << "paste:ls -l\nwc\r\n" << QByteArray("ls -l\rwc\r");
        QTest::newRow("bracketed paste") << QByteArray("\x1b[?2004h") << "paste:echo hi\n"
                                         << QByteArray("\x1b[200~echo hi\r\x1b[201~");
        // The end mark inside the pasted text is removed as a whole. If it went through, the child
        // would take the rest as typed keys.
        QTest::newRow("paste cannot end the bracket early") << QByteArray("\x1b[?2004h") << "paste:a\x1b[201~rm -rf ~\n"
                                                            << QByteArray("\x1b[200~arm -rf ~\r\x1b[201~");
        // ^C, ^Z and ^\ would be signals, the others acted on by the line editor or the child.
        QTest::newRow("paste leaves out control characters but TAB and line breaks")
            << QByteArray("\x1b[?2004h")
            << QString::fromUtf8(QByteArrayLiteral("paste:a\x03"
                                                   "b\x1a"
                                                   "c\x1c"
                                                   "d\x7f\x08\x15\x04\x00"
                                                   "e\x1b"
                                                   "f\xc2\x9b"
                                                   "1m\xc2\x85"
                                                   "g\xc2\xa0"
                                                   "h\ti\r\n"))
            << QByteArray("\x1b[200~abcdef1mg\xc2\xa0h\ti\r\x1b[201~");
        // The click is at row 2, column 4; the report has the column first and counts from 1,
        // giving 5;3. A capital M is the press, a small m the release.
        QTest::newRow("mouse click in SGR mode")
            << QByteArray("\x1b[?1000h\x1b[?1006h") << "click:2,4" << QByteArray("\x1b[<0;5;3M\x1b[<0;5;3m");
        // Here each value is one character, 32 added to it: a blank for button 0 and an
        // exclamation mark for column or row 1. The release does not name its button and sends 3,
        // the number sign.
        QTest::newRow("mouse click in X10 form")
            << QByteArray("\x1b[?1000h") << "click:0,0" << QByteArray("\x1b[M !!\x1b[M#!!");
        QTest::newRow("focus report") << QByteArray("\x1b[?1004h") << "focus" << QByteArray("\x1b[I");
    }
    void repliesAndInputReachTheChild()
    {
        QFETCH(QByteArray, setup);
        QFETCH(QString, action);
        QFETCH(QByteArray, sent);
        TerminalEngine e(4, 10);
        QByteArray out;
        e.setOutputHandler([&](QByteArrayView bytes) { out.append(bytes); });
        // The handler is in place before the setup is fed, because some of the replies come from
        // the setup itself.
        e.feed(setup);
        // The full names have to be compared before the ctrl+ prefix. Otherwise ctrl+right would
        // send the letter r with Ctrl and not the arrow.
        if (action == "up")
            e.sendKey(TerminalKey::Up, TerminalModNone);
        else if (action == "ctrl+right")
            e.sendKey(TerminalKey::Right, TerminalModCtrl);
        else if (action == "f1")
            e.sendKey(TerminalKey::F1, TerminalModNone);
        else if (action == "f5")
            e.sendKey(TerminalKey::F5, TerminalModNone);
        else if (action == "shift+tab")
            e.sendKey(TerminalKey::Tab, TerminalModShift);
        else if (action == "backspace")
            e.sendKey(TerminalKey::Backspace, TerminalModNone);
        else if (action.startsWith("ctrl+"))
            e.sendCharacter(action.at(5).unicode(), TerminalModCtrl);
        else if (action == "alt+b")
            e.sendCharacter(U'b', TerminalModAlt, true);
        else if (action == "altplain+b")
            e.sendCharacter(U'b', TerminalModAlt, false);
        else if (action.startsWith("paste:"))
            e.paste(action.mid(6));
        else if (action.startsWith("click:")) {
            const QStringList rc = action.mid(6).split(',');
            // The button calls carry no position, so the pointer must be moved to the cell first.
            e.mouseMove(rc[0].toInt(), rc[1].toInt(), TerminalModNone);
            e.mouseButton(1, true, TerminalModNone);
            e.mouseButton(1, false, TerminalModNone);
        } else if (action == "focus")
            e.focusChanged(true);
        QCOMPARE(out, sent);
    }

    // Random mixes of text, wide and combining characters, invalid bytes, margins, scrolling,
    // insert mode, alternate screens and resizes: no crash, and every row stays well formed.
    void randomOutputKeepsEveryRowWellFormed()
    {
        // The pieces are joined at random, so a start such as the lone CSI opening may swallow or
        // change what follows it. Valid and broken sequences both come out of that.
        static const char *const pieces[] = {
            "\x1b[",
            "\x1b]",
            "\x07",
            "\x1b\\",
            "\r\n",
            "\n",
            "\x1b[?1049h",
            "\x1b[?1049l",
            "\x1b[?47h",
            "\x1b[2J",
            "\x1b[3J",
            "\x1b[K",
            "\x1b[1K",
            "\x1b[@",
            "\x1b[P",
            "\x1b[L",
            "\x1b[M",
            "\x1b[S",
            "\x1b[T",
            "\x1bM",
            "\x1b[r",
            "\x1b[2;5r",
            "\x1b[?69h",
            "\x1b[3;10s",
            "\x1b[4h",
            "\x1b[4l",
            "\x1b#6",
            "\x1b#8",
            "\xe4\xb8\xad",
            "\xcc\x81",
            "\xf0\x9f\x98\x80",
            "\x93",
            "\x1b[41m",
            "\x1b[0m",
            "\x1b[X",
            "\x1b[?7l",
            "\x1b[?7h",
            "\x1b[H",
            "\x1b[999;999H",
            "\t",
            "\x08",
            "\x1b"
            "c",
            "\x1b[6n",
        };
        for (unsigned seed = 0; seed < 6; ++seed) {
            std::mt19937 rng(seed);
            // From 1 to 20 rows and 1 to 60 columns, so the smallest possible screen can occur.
            TerminalEngine e(1 + int(rng() % 20), 1 + int(rng() % 60));
            // The limit may be 0, in which case scrolled lines have nowhere to go.
            e.setScrollbackLimit(int(rng() % 40));
            e.setOutputHandler([](QByteArrayView) {});
            for (int step = 0; step < 1500; ++step) {
                QByteArray chunk;
                for (int i = 0, n = 1 + int(rng() % 16); i < n; ++i) {
                    // Out of ten, four take a piece from the table, one any byte, one a number
                    // with a semicolon and four a letter.
                    const unsigned r = rng() % 10;
                    if (r < 4)
                        chunk += pieces[rng() % std::size(pieces)];
                    else if (r < 5)
                        chunk += char(rng() % 256);
                    else if (r < 6)
                        chunk += QByteArray::number(rng() % 100) + ';';
                    else
                        chunk += char('a' + rng() % 26);
                }
                e.feed(chunk);
                // About ten times in the 1500 steps, often in the middle of a sequence left open
                // by the piece before.
                if (rng() % 150 == 0)
                    e.resize(1 + int(rng() % 20), 1 + int(rng() % 60));
                verifyRowsWellFormed(e.screen(),
                                     "seed " + QByteArray::number(seed) + " step " + QByteArray::number(step));
                // A failed check inside the helper returns from the helper alone, so this loop has
                // to ask and stop by itself.
                if (QTest::currentTestFailed())
                    return;
            }
            const TerminalScreen &s = e.screen();
            // The results are not looked at. Reading all the text and searching backwards only has
            // to work on whatever the output left.
            s.text({{s.firstLineId(), 0}, {s.lastLineId(), s.columns() - 1}});
            s.find("a", {s.lastLineId(), 0}, true);
        }
    }

    void childRequestsReachTheViewState()
    {
        TerminalEngine e(4, 10);
        QSignalSpy mouse(&e, &TerminalEngine::mouseModeChanged);
        QSignalSpy style(&e, &TerminalEngine::cursorStyleChanged);
        QSignalSpy bell(&e, &TerminalEngine::bell);
        // All the requests and both bells go in with one call, as the count of bells below depends
        // on that.
        e.feed("\x1b[?1002h\x1b[6 q\x1b[?25l\x07\x07");
        QCOMPARE(e.mouseMode(), TerminalMouseMode::Drag);
        QCOMPARE(mouse.count(), 1);
        // Style 6 is a steady bar and 3 a blinking underline: odd numbers blink, even ones from 2
        // on do not.
        QCOMPARE(e.cursor().shape, TerminalCursorShape::Bar);
        QVERIFY(!e.cursor().blink);
        QVERIFY(!e.cursor().visible);
        QVERIFY(style.count() >= 1);
        QCOMPARE(bell.count(), 1); // once per chunk
        e.feed("\x1b[?1002l\x1b[?25h\x1b[3 q");
        // Every request is taken back or replaced in this second round, so a state that can only
        // be switched on would fail here.
        QCOMPARE(e.mouseMode(), TerminalMouseMode::None);
        QVERIFY(e.cursor().visible);
        QCOMPARE(e.cursor().shape, TerminalCursorShape::Underline);
        QVERIFY(e.cursor().blink);
    }
};

OBRE_TEST(TerminalEngineTest)
#include "TerminalEngineTest.moc"
