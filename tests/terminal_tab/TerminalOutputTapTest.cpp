/*
 * Checks the code that watches terminal output in passing: a parser for working directory reports
 * (OSC 7), the byte search used to walk the output, and the tracking of the alternate screen. The
 * parser keeps state between chunks, because a sequence may be cut anywhere, and its buffer must
 * stay bounded. The screen check is a plain function: the caller passes in the previous state and
 * gets the new one.
 */
#include "TestRegistry.h"
#include "terminal/TerminalOutputTap.h"

#include <QTest>

using namespace obre;

using Reports = QList<WorkingDirectoryReport>;
// Lets a list of reports be a column of a test table.
Q_DECLARE_METATYPE(Reports)

class TerminalOutputTapTest : public QObject {
    Q_OBJECT
private slots:
    void osc7Reports_data()
    {
        QTest::addColumn<QStringList>("chunks");
        QTest::addColumn<Reports>("reports");
        const auto r = [](std::optional<QString> host, QString path) { return WorkingDirectoryReport{host, path}; };
        QTest::newRow("host and path, BEL") << QStringList{"\x1b]7;file://web1/var/log\x07"} << Reports{r("web1", "/var/log")};
        QTest::newRow("no host, ST") << QStringList{"\x1b]7;file:///tmp\x1b\\"} << Reports{r(std::nullopt, "/tmp")};
        // A missing path is reported as the root folder.
        QTest::newRow("host only") << QStringList{"\x1b]7;file://web1\x07"} << Reports{r("web1", "/")};
        QTest::newRow("percent-encoded space") << QStringList{"\x1b]7;file://h/a%20b\x07"} << Reports{r("h", "/a b")};
        // A path that does not decode is reported as it came.
        QTest::newRow("malformed escape keeps the raw path")
            << QStringList{"\x1b]7;file:///a%41%zz\x07"} << Reports{r(std::nullopt, "/a%41%zz")};
        // Decoding is all or nothing: "%41" alone would give "A", but the broken escape after it
        // leaves the whole path raw.
        QTest::newRow("escape cut at the end keeps the raw path")
            << QStringList{"\x1b]7;file:///a%41%4\x07"} << Reports{r(std::nullopt, "/a%41%4")};
        // "%ff" is a well-formed escape, but the byte it gives is not valid UTF-8.
        QTest::newRow("invalid UTF-8 keeps the raw path")
            << QStringList{"\x1b]7;file:///x%ff\x07"} << Reports{r(std::nullopt, "/x%ff")};
        QTest::newRow("split across chunks") << QStringList{"prompt \x1b]7;fi", "le:///srv/da", "ta\x07$ "}
                                             << Reports{r(std::nullopt, "/srv/data")};
        QTest::newRow("opener split") << QStringList{"abc\x1b]", "7;file:///x\x07"} << Reports{r(std::nullopt, "/x")};
        // Decoys come first: "]7;" without an escape character, colour codes, and an OSC of
        // another number. None of them may start or swallow a report.
        QTest::newRow("after brackets and colours")
            << QStringList{"[ok] ]]7; \x1b[32m]\x1b[0m \x1b]8;;\x07 \x1b]7;file:///y\x07"} << Reports{r(std::nullopt, "/y")};
        QTest::newRow("two in one chunk") << QStringList{"\x1b]7;file:///a\x07 \x1b]7;file:///b\x07"}
                                          << Reports{r(std::nullopt, "/a"), r(std::nullopt, "/b")};
        QTest::newRow("not file scheme") << QStringList{"\x1b]7;http://x/y\x07"} << Reports{};
        QTest::newRow("bare scheme") << QStringList{"\x1b]7;file://\x07"} << Reports{r(std::nullopt, "/")};
        // The text ends at the BEL although an ST stands before it, so the ST's two characters
        // remain part of the path.
        QTest::newRow("BEL wins over an earlier ST") << QStringList{"\x1b]7;file:///a\x1b\\b\x07"}
                                                     << Reports{r(std::nullopt, "/a\x1b\\b")};
    }
    void osc7Reports()
    {
        QFETCH(QStringList, chunks);
        QFETCH(Reports, reports);
        // One parser takes the chunks of a row in turn; a new one per chunk would lose a report
        // that is split.
        Osc7Parser parser;
        Reports seen;
        for (const QString &chunk : chunks)
            seen += parser.feed(chunk);
        QCOMPARE(seen, reports);
    }

    void osc7BufferStaysBounded()
    {
        Osc7Parser parser;
        // A report that is opened but never closed is the case in which the buffer could grow
        // without end. 200,000 characters follow, and at most four limits plus one chunk may be
        // held.
        parser.feed("\x1b]7;file:///never-ends");
        for (int i = 0; i < 200; ++i)
            parser.feed(QString(1000, 'x'));
        QVERIFY(parser.buffer().size() <= 4 * Osc7Parser::bufferLimit + 1000);
        parser.clear();
        for (int i = 0; i < 20; ++i)
            parser.feed(QString(1000, 'y'));
        // Without an opener only the last 4 characters are kept, the length of ESC ] 7 ; itself.
        // The next line shows that this leftover does not disturb a report that follows.
        QCOMPARE(parser.buffer().size(), 4);
        QCOMPARE(parser.feed("\x1b]7;file:///ok\x07"), Reports({{std::nullopt, "/ok"}}));
    }

    void alternateScreen_data()
    {
        QTest::addColumn<QString>("chunk");
        QTest::addColumn<bool>("before");
        QTest::addColumn<bool>("after");
        // The last switch in the chunk decides, whichever of the modes 47, 1047 and 1049 it uses.
        QTest::newRow("enter then leave") << "\x1b[?1049h vim \x1b[?1049l" << false << false;
        QTest::newRow("leave then enter") << "\x1b[?1049l\x1b[?1049h" << false << true;
        QTest::newRow("neither keeps true") << "plain" << true << true;
        QTest::newRow("neither keeps false") << "plain" << false << false;
        QTest::newRow("47 enter") << "\x1b[?47h" << false << true;
        QTest::newRow("1047 leave") << "\x1b[?1047l" << true << false;
        QTest::newRow("mixed kinds, enter last") << "\x1b[?47l x \x1b[?1047h" << false << true;
        // Near misses surround the one real switch: an escape without its bracket, another private
        // mode, and a sequence cut off at the end.
        QTest::newRow("among question marks and other modes")
            << "why? \x1b?[?\x1b[?25l\x1b[?1049h? \x1b[?" << false << true;
        // An unfinished sequence changes nothing, so the earlier state stays.
        QTest::newRow("cut before its final byte") << "\x1b[?1049" << true << true;
    }

    // The search the taps walk output with, by the needle's seldom-seen byte.
    void searchByRareByte_data()
    {
        QTest::addColumn<QByteArray>("haystack");
        QTest::addColumn<qsizetype>("from");
        QTest::addColumn<qsizetype>("at");
        QTest::newRow("at the start") << QByteArray("\x1b]7;file://h/") << qsizetype(0) << qsizetype(0);
        QTest::newRow("at the very end") << QByteArray("abc\x1b]7;") << qsizetype(0) << qsizetype(3);
        // The search stops at "]", which occurs here several times without the rest of the needle.
        // The partial matches take up indexes 0 to 10, so the real one starts at 11.
        QTest::newRow("after false anchors") << QByteArray("]]a]7;\x1b]\x1b]7\x1b]7;x") << qsizetype(0) << qsizetype(11);
        QTest::newRow("cut short") << QByteArray("x\x1b]7") << qsizetype(0) << qsizetype(-1);
        QTest::newRow("none") << QByteArray("plain [text] here") << qsizetype(0) << qsizetype(-1);
        // Starting at 1 lands inside the first match, which must not be found from its middle; the
        // second starts at 5.
        QTest::newRow("from past the first") << QByteArray("\x1b]7;a\x1b]7;b") << qsizetype(1) << qsizetype(5);
        QTest::newRow("empty") << QByteArray() << qsizetype(0) << qsizetype(-1);
    }
    void searchByRareByte()
    {
        QFETCH(QByteArray, haystack);
        QFETCH(qsizetype, from);
        QFETCH(qsizetype, at);
        // The 1 is the index of "]" within the needle. The result must be that of the plain
        // indexOf, including -1 when nothing is found, which the next line confirms for the same
        // row.
        QCOMPARE(indexOfByRareByte(haystack, QByteArrayView("\x1b]7;"), 1, from), at);
        QCOMPARE(haystack.indexOf("\x1b]7;", from), at);
    }
    void alternateScreen()
    {
        QFETCH(QString, chunk);
        QFETCH(bool, before);
        QFETCH(bool, after);
        QCOMPARE(alternateScreenAfter(chunk, before), after);
    }
};

OBRE_TEST(TerminalOutputTapTest)
#include "TerminalOutputTapTest.moc"
