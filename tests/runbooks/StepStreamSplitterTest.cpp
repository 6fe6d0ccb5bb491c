/*
 * Feeds fixed byte streams to a StepStreamSplitter in chunks of several sizes and checks that the
 * same pieces and the same held-back rest come out each time. The data slot spells out the
 * expected pieces through small makers, and the test slot replays each row. Output pieces are
 * joined before comparing, because only their boundaries may depend on the chunking.
 */
#include "TestRegistry.h"

#include "runbooks/drivers/StepStreamSplitter.h"

#include <QTest>

using namespace obre;

namespace splitter_test {

using Piece = StepStreamSplitter::Piece;
using Kind = Piece::Kind;

// The hex escape ends at the "o", which is no hex digit, so the mark is ten bytes: one control
// byte and "obre-4a1b".
const QByteArray mark = "\x1fobre-4a1b";

Piece out(const QByteArray &bytes) { return {Kind::output, bytes, 0}; }
Piece ended(int status) { return {Kind::ended, {}, status}; }
Piece began() { return {Kind::began, {}, 0}; }
Piece skipped() { return {Kind::skipped, {}, 0}; }

// Neighbouring output pieces joined, as chunking may cut output anywhere.
QList<Piece> joined(const QList<Piece> &pieces)
{
    QList<Piece> all;
    for (const Piece &piece : pieces) {
        // If "one\n" arrives as four one-byte pieces, they become one; a began, ended or skipped
        // piece between outputs keeps them apart.
        if (piece.kind == Kind::output && !all.isEmpty() && all.last().kind == Kind::output)
            all.last().bytes += piece.bytes;
        else
            all << piece;
    }
    return all;
}

} // namespace splitter_test

using namespace splitter_test;

// A shared shell's stream cut at its marks, however its chunks fall.
class StepStreamSplitterTest : public QObject {
    Q_OBJECT

private slots:
    void cutsAtMarksWhereverChunksEnd_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QList<Piece>>("expected");
        QTest::addColumn<QByteArray>("rest");
        // The newline after B or E0 belongs to the mark, while the one after "one" stays in the
        // output.
        QTest::newRow("two steps") << mark + "B\none\n" + mark + "E0\n" + mark + "B\ntwo\n" + mark + "E3\n"
                                   << QList<Piece>{began(), out("one\n"), ended(0), began(), out("two\n"), ended(3)}
                                   << QByteArray();
        // A mark counts in the middle of a line too.
        QTest::newRow("output without its last newline")
            << mark + "B\nno newline" + mark + "E127\n"
            << QList<Piece>{began(), out("no newline"), ended(127)} << QByteArray();
        QTest::newRow("skipped") << mark + "S\n" + mark + "B\n" + mark + "E0\n"
                                 << QList<Piece>{skipped(), began(), ended(0)} << QByteArray();
        // Words that start like a mark are output.
        QTest::newRow("another word after the mark")
            << mark + "B\n" + mark + "Xfoo\n" + mark + "E9999\n" + mark.left(4) + "x\n" + mark + "E1\n"
            << QList<Piece>{began(), out(mark + "Xfoo\n" + mark + "E9999\n" + mark.left(4) + "x\n"), ended(1)}
            << QByteArray();
        // Only the last four characters differ from this session's mark, so a matching prefix is
        // not enough.
        QTest::newRow("the mark of another session")
            << "\x1fobre-ffff" "E0\n" + mark + "E2\n"
            << QList<Piece>{out("\x1fobre-ffff" "E0\n"), ended(2)} << QByteArray();
        // The five trailing bytes could still grow into a mark, so they are expected in the rest,
        // not as output.
        QTest::newRow("cut short at the end") << mark + "B\nlast" + mark.left(5)
                                              << QList<Piece>{began(), out("last")} << mark.left(5);
    }

    void cutsAtMarksWhereverChunksEnd()
    {
        QFETCH(QByteArray, stream);
        QFETCH(QList<Piece>, expected);
        QFETCH(QByteArray, rest);
        // Size 1 cuts at every byte and 7 is shorter than the mark. A row with an empty stream
        // would give step 0, but its loop would not be entered.
        for (qsizetype size : {stream.size(), qsizetype(1), qsizetype(2), qsizetype(7)}) {
            // Held-back bytes must not carry over from one chunk size to the next.
            StepStreamSplitter splitter(mark);
            QList<Piece> pieces;
            for (qsizetype at = 0; at < stream.size(); at += size)
                pieces << splitter.take(stream.mid(at, size));
            QCOMPARE(joined(pieces), expected);
            QCOMPARE(splitter.rest(), rest);
        }
    }
};

OBRE_TEST(StepStreamSplitterTest)
#include "StepStreamSplitterTest.moc"
