#include "platform/terminal/TerminalEngine.h"
#include "TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

#include <random>

using namespace obre;

namespace {

QStringList screenRows(const TerminalEngine &e)
{
    QStringList rows;
    const TerminalScreen &s = e.screen();
    for (qint64 id = s.screenTopId(); id <= s.lastLineId(); ++id)
        rows << s.lineText(id);
    return rows;
}

void feedAll(TerminalEngine &e, const QByteArray &bytes, int chunk)
{
    if (chunk <= 0) {
        e.feed(bytes);
        return;
    }
    for (qsizetype i = 0; i < bytes.size(); i += chunk)
        e.feed(QByteArrayView(bytes).sliced(i, std::min<qsizetype>(chunk, bytes.size() - i)));
}

} // namespace

class TerminalEngineTest : public QObject {
    Q_OBJECT
private slots:
    // Recorded output → the screen's rows and the cursor, fed whole and one byte at a time.
    void screenFromRecordedOutput_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QPoint>("cursor"); // x = column, y = row

        QTest::newRow("plain lines") << QByteArray("one\r\ntwo\r\n") << QStringList{"one", "two", "", ""}
                                     << QPoint(0, 2);
        QTest::newRow("cursor addressing") << QByteArray("\x1b[3;5HX\x1b[1;1HY\x1b[2;2H\x1b[1CZ")
                                           << QStringList{"Y", "  Z", "    X", ""} << QPoint(3, 1);
        QTest::newRow("erase line and screen") << QByteArray("aaaa\r\nbbbb\r\ncccc\x1b[2;3H\x1b[K\x1b[3;1H\x1b[1K")
                                               << QStringList{"aaaa", "bb", " ccc", ""} << QPoint(0, 2);
        QTest::newRow("erase display below")
            << QByteArray("aaaa\r\nbbbb\r\ncccc\x1b[2;2H\x1b[J") << QStringList{"aaaa", "b", "", ""} << QPoint(1, 1);
        QTest::newRow("wrap at the margin")
            << QByteArray("0123456789abc") << QStringList{"0123456789", "abc", "", ""} << QPoint(3, 1);
        QTest::newRow("insert and delete characters") << QByteArray("abcdef\x1b[1;2H\x1b[2@\x1b[1;7H\x1b[1P")
                                                      << QStringList{"a  bcdf", "", "", ""} << QPoint(6, 0);
        QTest::newRow("scroll region keeps the rows outside")
            << QByteArray("top\r\n1\r\n2\r\nbottom\x1b[2;3r\x1b[3;1H\n\x1b[r") << QStringList{"top", "2", "", "bottom"}
            << QPoint(0, 0);
        QTest::newRow("reverse index at the top")
            << QByteArray("a\r\nb\r\nc\r\nd\x1b[H\x1bM") << QStringList{"", "a", "b", "c"} << QPoint(0, 0);
        QTest::newRow("wide characters take two cells")
            << QByteArray("\xe4\xb8\xad\xe6\x96\x87x") << QStringList{"中文x", "", "", ""} << QPoint(5, 0);
        QTest::newRow("wide character that does not fit wraps")
            << QByteArray("012345678\xe4\xb8\xad") << QStringList{"012345678", "中", "", ""} << QPoint(2, 1);
        QTest::newRow("combining mark joins its base")
            << QByteArray("e\xcc\x81!") << QStringList{"e\u0301!", "", "", ""} << QPoint(2, 0);
        QTest::newRow("emoji outside the BMP")
            << QByteArray("\xf0\x9f\x98\x80x") << QStringList{QString::fromUtf8("\xf0\x9f\x98\x80x"), "", "", ""}
            << QPoint(3, 0);
        QTest::newRow("overwriting half of a wide character blanks it")
            << QByteArray("\xe4\xb8\xad\x1b[1;2Hx") << QStringList{" x", "", "", ""} << QPoint(2, 0);
        QTest::newRow("tabs") << QByteArray("a\tb") << QStringList{"a       b", "", "", ""} << QPoint(9, 0);
    }
    void screenFromRecordedOutput()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, rows);
        QFETCH(QPoint, cursor);
        for (int chunk : {0, 1, 3}) {
            TerminalEngine e(4, 10);
            feedAll(e, bytes, chunk);
            QCOMPARE(screenRows(e), rows);
            QCOMPARE(QPoint(e.cursor().col, e.cursor().row), cursor);
        }
    }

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
        const TerminalCell &cell = e.screen().row(0).cells[0];
        QCOMPARE(cell.ch, U'x');
        QCOMPARE(cell.fg.raw(), fg);
        QCOMPARE(cell.bg.raw(), bg);
        QCOMPARE(int(cell.attrs), attrs);
    }

    void erasedCellsTakeTheBackgroundColour()
    {
        TerminalEngine e(2, 4);
        e.feed("\x1b[44m\x1b[2J");
        QCOMPARE(e.screen().row(1).cells[3].bg, TerminalColor::indexed(4));
    }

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
        QCOMPARE(first.cells[4].fg, TerminalColor());
        const TerminalLine &wide = s.line(s.firstLineId() + 1, scratch);
        QCOMPARE(int(wide.cells[0].width), 2);
        QCOMPARE(int(wide.cells[1].width), 0);
        QCOMPARE(screenRows(e), (QStringList{"e\u0301", "l4", "l5"}));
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
        e.setScrollbackLimit(10);
        QCOMPARE(s.scrollback().count(), 10);
        QCOMPARE(s.lineText(s.firstLineId()), "986");
    }

    void eraseScrollbackClearsOnlyTheHistory()
    {
        for (int chunk : {0, 1}) {
            TerminalEngine e(3, 10);
            feedAll(e, "a\r\nb\r\nc\r\nd\r\ne\x1b[3J", chunk);
            QCOMPARE(e.screen().scrollback().count(), 0);
            QCOMPARE(screenRows(e), (QStringList{"c", "d", "e"}));
            // Output after the erase lands in a fresh history.
            e.feed("\r\nf");
            QCOMPARE(e.screen().scrollback().count(), 1);
            QCOMPARE(e.screen().lineText(e.screen().firstLineId()), "c");
        }
    }

    void alternateScreenLeavesTheMainScreenAndHistoryAlone()
    {
        TerminalEngine e(3, 20);
        QSignalSpy alt(&e, &TerminalEngine::alternateScreenChanged);
        e.feed("prompt$ vim");
        e.feed("\x1b[?1049h\x1b[Hfull\r\nscreen\r\napp\r\nscrolls\r\nmore");
        QVERIFY(e.isAlternateScreen());
        QCOMPARE(screenRows(e), (QStringList{"app", "scrolls", "more"}));
        QCOMPARE(e.screen().scrollback().count(), 0);
        e.feed("\x1b[?1049l");
        QVERIFY(!e.isAlternateScreen());
        QCOMPARE(screenRows(e), (QStringList{"prompt$ vim", "", ""}));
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
        QCOMPARE(s.text({{top, 0}, {top + 2, 9}}), "0123456789abcdefghij\nnext");
        // The wrap mark survives scrolling into the scrollback.
        e.feed("\r\n\r\n\r\n\r\n");
        QVERIFY(s.isWrapped(s.firstLineId()));
        QCOMPARE(s.text(s.logicalLineAt({s.firstLineId() + 1, 3})), "0123456789abcdefghij");
    }

    void shrinkingPushesRowsAboveTheCursorIntoHistoryAndGrowingBringsThemBack()
    {
        TerminalEngine e(5, 10);
        e.feed("l1\r\nl2\r\nl3\r\nl4\r\nl5");
        e.resize(3, 10);
        QCOMPARE(screenRows(e), (QStringList{"l3", "l4", "l5"}));
        QCOMPARE(e.screen().scrollback().count(), 2);
        QCOMPARE(e.cursor().row, 2);
        e.feed("!");
        QCOMPARE(e.screen().lineText(e.screen().lastLineId()), "l5!");
        e.resize(5, 10);
        QCOMPARE(screenRows(e), (QStringList{"l1", "l2", "l3", "l4", "l5!"}));
        QCOMPARE(e.cursor().row, 4);
        // Blank rows below the cursor go before any text does.
        TerminalEngine f(5, 10);
        f.feed("only");
        f.resize(2, 4);
        QCOMPARE(screenRows(f), (QStringList{"only", ""}));
        QCOMPARE(f.screen().scrollback().count(), 0);
        QCOMPARE(f.cursor().row, 0);
        QVERIFY(f.cursor().col <= 3);
    }

    void resizeDuringAFullScreenProgramKeepsTheShellTextInHistory()
    {
        TerminalEngine e(4, 10);
        e.feed("s1\r\ns2\r\ns3\r\n$ top\x1b[?1049h\x1b[Happ");
        e.resize(2, 10);
        e.feed("\x1b[?1049l");
        const TerminalScreen &s = e.screen();
        QCOMPARE(s.scrollback().count(), 2);
        QCOMPARE(s.lineText(s.firstLineId()), "s1");
        QCOMPARE(screenRows(e), (QStringList{"s3", "$ top"}));
    }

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
        QTest::newRow("control characters leave the title") << QByteArray("\x1b]2;a\x01\x7f"
                                                                          "b\x07")
                                                            << "ab" << QStringList{};
        QTest::newRow("OSC 7") << QByteArray("\x1b]7;file://web1/var/log\x07") << QString()
                               << QStringList{"file://web1/var/log"};
        QTest::newRow("two OSC 7 in one chunk") << QByteArray("\x1b]7;file:///a\x1b\\text\x1b]7;file:///b\x07")
                                                << QString() << QStringList{"file:///a", "file:///b"};
        QTest::newRow("cancelled OSC") << QByteArray("\x1b]2;abc\x18\x1b]7;file:///ok\x07") << QString()
                                       << QStringList{"file:///ok"};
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
            feedAll(e, bytes + "after", chunk);
            QCOMPARE(e.title(), title);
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

    void repliesAndInputReachTheChild_data()
    {
        QTest::addColumn<QByteArray>("setup");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QByteArray>("sent");

        QTest::newRow("device attributes") << QByteArray("\x1b[c") << "" << QByteArray("\x1b[?1;2c");
        QTest::newRow("cursor position report") << QByteArray("ab\r\nc\x1b[6n") << "" << QByteArray("\x1b[2;2R");
        QTest::newRow("arrow") << QByteArray() << "up" << QByteArray("\x1b[A");
        QTest::newRow("arrow in application mode") << QByteArray("\x1b[?1h") << "up" << QByteArray("\x1bOA");
        QTest::newRow("ctrl arrow") << QByteArray() << "ctrl+right" << QByteArray("\x1b[1;5C");
        QTest::newRow("F1") << QByteArray() << "f1" << QByteArray("\x1bOP");
        QTest::newRow("F5") << QByteArray() << "f5" << QByteArray("\x1b[15~");
        QTest::newRow("shift tab") << QByteArray() << "shift+tab" << QByteArray("\x1b[Z");
        QTest::newRow("backspace") << QByteArray() << "backspace" << QByteArray("\x7f");
        QTest::newRow("ctrl c") << QByteArray() << "ctrl+c" << QByteArray("\x03");
        QTest::newRow("ctrl space") << QByteArray() << "ctrl+ " << QByteArray("\0", 1);
        QTest::newRow("alt as meta") << QByteArray() << "alt+b"
                                     << QByteArray("\x1b"
                                                   "b");
        QTest::newRow("alt not as meta") << QByteArray() << "altplain+b" << QByteArray("b");
        QTest::newRow("plain paste") << QByteArray() << "paste:ls -l\nwc\r\n" << QByteArray("ls -l\rwc\r");
        QTest::newRow("bracketed paste") << QByteArray("\x1b[?2004h") << "paste:echo hi\n"
                                         << QByteArray("\x1b[200~echo hi\r\x1b[201~");
        QTest::newRow("paste cannot end the bracket early") << QByteArray("\x1b[?2004h") << "paste:a\x1b[201~rm -rf ~\n"
                                                            << QByteArray("\x1b[200~arm -rf ~\r\x1b[201~");
        QTest::newRow("mouse click in SGR mode")
            << QByteArray("\x1b[?1000h\x1b[?1006h") << "click:2,4" << QByteArray("\x1b[<0;5;3M\x1b[<0;5;3m");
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
        e.feed(setup);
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
            "\x1b" "c",
            "\x1b[6n",
        };
        for (unsigned seed = 0; seed < 6; ++seed) {
            std::mt19937 rng(seed);
            TerminalEngine e(1 + int(rng() % 20), 1 + int(rng() % 60));
            e.setScrollbackLimit(int(rng() % 40));
            e.setOutputHandler([](QByteArrayView) {});
            for (int step = 0; step < 1500; ++step) {
                QByteArray chunk;
                for (int i = 0, n = 1 + int(rng() % 16); i < n; ++i) {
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
                if (rng() % 150 == 0)
                    e.resize(1 + int(rng() % 20), 1 + int(rng() % 60));
                const TerminalScreen &s = e.screen();
                for (int r = 0; r < s.rows(); ++r) {
                    const TerminalLine &line = s.row(r);
                    QCOMPARE(int(line.cells.size()), s.columns());
                    for (int c = 0; c < s.columns(); ++c) {
                        const TerminalCell &cell = line.cells[size_t(c)];
                        if (cell.width == 0)
                            QVERIFY2(c > 0 && line.cells[size_t(c - 1)].width == 2,
                                     qPrintable(QString("seed %1 step %2").arg(seed).arg(step)));
                        if (cell.width == 2)
                            QVERIFY2(c + 1 < s.columns() && line.cells[size_t(c + 1)].width == 0,
                                     qPrintable(QString("seed %1 step %2").arg(seed).arg(step)));
                        if (c >= line.used)
                            QVERIFY(cell == TerminalCell{});
                    }
                }
            }
            const TerminalScreen &s = e.screen();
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
        e.feed("\x1b[?1002h\x1b[6 q\x1b[?25l\x07\x07");
        QCOMPARE(e.mouseMode(), TerminalMouseMode::Drag);
        QCOMPARE(mouse.count(), 1);
        QCOMPARE(e.cursor().shape, TerminalCursorShape::Bar);
        QVERIFY(!e.cursor().blink);
        QVERIFY(!e.cursor().visible);
        QVERIFY(style.count() >= 1);
        QCOMPARE(bell.count(), 1); // once per chunk
        e.feed("\x1b[?1002l\x1b[?25h\x1b[3 q");
        QCOMPARE(e.mouseMode(), TerminalMouseMode::None);
        QVERIFY(e.cursor().visible);
        QCOMPARE(e.cursor().shape, TerminalCursorShape::Underline);
        QVERIFY(e.cursor().blink);
    }
};

OBRE_TEST(TerminalEngineTest)
#include "TerminalEngineTest.moc"
