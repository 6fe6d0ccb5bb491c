// Runs of plain text written straight into the screen, over wide characters, combining marks
// and blanks of other colours, in every pen: cell by cell as the parser leaves them.
#include "TerminalRowChecks.h"
#include "TestRegistry.h"
#include "platform/terminal/TerminalEngine.h"

#include <QTest>

using namespace obre;

class TerminalPlainRunTest : public QObject {
    Q_OBJECT
private slots:
    // Fed whole, the runs take the direct path; one byte at a time, the parser's.
    void runsLandAsTheParserLeavesThem_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray wide = "\xe8\x8a\x82\xe7\x82\xb9\xe8\x8a\x82\xe7\x82\xb9\xe8\x8a\x82\xe7\x82\xb9"; // 6 wide
        const QByteArray marked = QByteArray("e\xcc\x81").repeated(10);
        QTest::newRow("over wide characters") << wide + "\rabcdefghij";
        QTest::newRow("from the right half of a wide character") << wide + "\x1b[1;2Habcdefghij";
        QTest::newRow("over combining marks") << marked + "\rabcdefghijk";
        QTest::newRow("in colours over a coloured row")
            << QByteArray("\x1b[44m\x1b[2K\x1b[38;5;100;48;2;1;2;3mabcdefghij\x1b[1;4mklmnop");
        QTest::newRow("concealed over wide characters") << wide + "\r\x1b[8;31mabcdefghij\x1b[28mklmn";
        QTest::newRow("up to the margin and past it") << QByteArray("0123456789abcdefghijklmnopqrstuvwxyz!?");
        QTest::newRow("after a row filled to the margin") << QByteArray("0123456789ab") + "cdefghijklmnop";
        QTest::newRow("between line feeds into the scrollback")
            << (wide + "\n\x1b[7mabcdefghijk\r\n" + marked + "\n\x1b[mlmnopqrstu\n").repeated(3);
        QTest::newRow("in insert mode over wide characters") << wide + "\r\x1b[4habcdefghij";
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
};

OBRE_TEST(TerminalPlainRunTest)
#include "TerminalPlainRunTest.moc"
