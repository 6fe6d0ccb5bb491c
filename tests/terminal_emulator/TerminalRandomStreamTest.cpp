// Seeded random output from a hostile or broken child: escape-heavy bytes in random chunks,
// with resizes, scrollback clears, the alternate screen, copy and search in between. Runs for
// a few seconds (OBRE_TERMINAL_STREAM_SECONDS sets how long; the sanitizer build runs longer).
#include "SeededRandom.h"
#include "TerminalRowChecks.h"
#include "TestRegistry.h"
#include "platform/terminal/TerminalEngine.h"

#include <QTest>

#include <algorithm>
#include <chrono>
#include <random>

using namespace obre;
using namespace obre::test;

namespace {

QByteArray randomSequence(std::mt19937 &rng)
{
    static const char *const fixed[] = {
        "\x1b[?1049h",
        "\x1b[?1049l",
        "\x1b[?47h",
        "\x1b[?47l",
        "\x1b[?1047h",
        "\x1b[?1048h",
        "\x1b[?1048l",
        "\x1b[3J",
        "\x1b[2J",
        "\x1b[J",
        "\x1b[K",
        "\x1b[1K",
        "\x1b[@",
        "\x1b[P",
        "\x1b[L",
        "\x1b[M",
        "\x1b[S",
        "\x1b[T",
        "\x1bM",
        "\x1b"
        "D",
        "\x1b"
        "E",
        "\x1b[r",
        "\x1b[?69h",
        "\x1b[?69l",
        "\x1b[4h",
        "\x1b[4l",
        "\x1b#6",
        "\x1b#8",
        "\x1b[?7l",
        "\x1b[?7h",
        "\x1b[?6h",
        "\x1b[?6l",
        "\x1b[H",
        "\x1b[999;999H",
        "\x1b"
        "c",
        "\x1b"
        "7",
        "\x1b"
        "8",
        "\x1b[s",
        "\x1b[u",
        "\x1b(0",
        "\x1b(B",
        "\x1b)0",
        "\x0e",
        "\x0f",
        "\x1bn",
        "\x1bo",
        "\x1b[?3h",
        "\x1b[?3l",
        "\x1b[!p",
        "\x1b[6n",
        "\x1b[c",
        "\x1b[>c",
        "\x1b[?25l",
        "\x1b[?25h",
        "\x1b[5 q",
        "\x1b[?1000h",
        "\x1b[?1006h",
        "\x1b[?2004h",
        "\x1b]0;t\x07",
        "\x1b]7;file:///x\x1b\\",
        "\x1bP+q544e\x1b\\",
        "\x1b[b",
        "\x1b[0b",
        "\x1b[65535b",
        "\x1b[2m",
        "\x1b[8m",
        "\x1b[28m",
        "\x1b[22m",
        "\x1b[0m",
        "\x1b[38;5;2m",
        "\x1b[48;2;1;2;3m",
        "\x1b[38:2:1:2:3m",
        "\xe4\xb8\xad",
        "\xcc\x81",
        "\xe2\x80\x8b",
        "\xf0\x9f\x98\x80",
        "\r\n",
        "\n",
        "\r",
        "\t",
        "\x08",
        "\x07",
        "\x1b",
        "\x1b[",
        "\x1b]",
        "\x9b",
        "\xc2\x9c",
        "\x1bP$qm\x1b\\",
        "\x1bP$qx\x07",
        "\x1bP",
        "\x1b_Gf=24;AAAA\x1b\\",
        "\x1bX",
        "\x1b[?7$p",
        "\x1b[?$p",
        "\x1b[99999999999999999999;1H",
    };
    // Sequences whose repeats, alone or in pairs, are left out as changing nothing; and scrolls
    // of a whole screen, whose repeats in pairs would add only blank lines to the scrollback and
    // are left out too: those come alone here, since taken one byte at a time no pair is seen
    // coming.
    static const char *const folding[] = {
        "\x1b#8",
        "\x1b[2J",
        "\x1b[J",
        "\x1b[1K",
        "\x1b[65535X",
        "\x1b[65535@",
        "\x1b[65535P",
        "\x1b[65535I",
        "\x1b[65535Z",
        "\x1bH",
        "\x1b[3g",
        "\x1b[g",
        "\x1b[?1049h",
        "\x1b[?1049l",
        "\x1b[?47h",
        "\x1b[?47l",
        "\x1b[?3h",
        "\x1b[?3l",
        "\x1b[4h",
        "\x1b[4l",
        "\x1b[!p",
        "\x1b"
        "c",
        "\x1b[65535b",
        "\x1b[2b",
        "\x1bM",
    };
    static const char *const foldingAlone[] = {
        "\x1b[65535S",
        "\x1b[65535T",
        "\x1b[65535L",
        "\x1b[65535M",
    };
    const unsigned kind = rng() % 9;
    if (kind == 8) {
        if (rng() % 4 == 0)
            return QByteArray(foldingAlone[rng() % std::size(foldingAlone)]).repeated(2 + int(rng() % 5));
        const QByteArray first = folding[rng() % std::size(folding)];
        const QByteArray pair = rng() % 2 ? first : first + folding[rng() % std::size(folding)];
        return pair.repeated(2 + int(rng() % 5));
    }
    if (kind < 4)
        return fixed[rng() % std::size(fixed)];
    if (kind < 6) {
        // A CSI with random parameters, markers and final byte; some far too long.
        QByteArray csi = "\x1b[";
        if (rng() % 4 == 0)
            csi += "?>=<"[rng() % 4];
        const int params = rng() % 6 == 0 ? int(rng() % 40) : int(rng() % 5);
        for (int p = 0; p < params; ++p) {
            if (p > 0)
                csi += rng() % 5 == 0 ? ':' : ';';
            if (rng() % 4 != 0)
                csi += QByteArray::number(rng() % 3 == 0 ? rng() % 100000 : rng() % 10);
        }
        if (rng() % 8 == 0)
            csi += char(0x20 + rng() % 16);
        csi += char(0x40 + rng() % 63);
        return csi;
    }
    if (kind == 6)
        return QByteArray(1, char(rng() % 256));
    return QByteArray(1 + int(rng() % 12), char('a' + rng() % 26));
}

// Printable ASCII, as most output is.
QByteArray plainRun(std::mt19937 &rng)
{
    QByteArray run;
    for (int i = 0, n = 1 + int(rng() % 150); i < n; ++i)
        run += char(0x20 + rng() % 95);
    return run;
}

// What a reader sees of the screen: every line's cells, marks and wrap, the cursor and the pen.
QByteArray screenDifference(const TerminalEngine &a, const TerminalEngine &b)
{
    const TerminalScreen &sa = a.screen();
    const TerminalScreen &sb = b.screen();
    if (sa.firstLineId() != sb.firstLineId() || sa.lastLineId() != sb.lastLineId())
        return "line range";
    TerminalLine scratchA, scratchB;
    for (qint64 id = sa.firstLineId(); id <= sa.lastLineId(); ++id) {
        const TerminalLine &la = sa.line(id, scratchA);
        const TerminalLine &lb = sb.line(id, scratchB);
        if (la.cells != lb.cells || la.combining != lb.combining || la.wrapped != lb.wrapped) {
            QByteArray where = "line " + QByteArray::number(id - sa.screenTopId()) + ": \"" + sa.lineText(id).toUtf8()
                + "\" vs \"" + sb.lineText(id).toUtf8() + '"';
            if (la.wrapped != lb.wrapped)
                where += ", wrapped or not";
            for (size_t c = 0; c < std::min(la.cells.size(), lb.cells.size()); ++c)
                if (!(la.cells[c] == lb.cells[c])) {
                    where += ", column " + QByteArray::number(qsizetype(c));
                    break;
                }
            return where;
        }
    }
    const TerminalCursor ca = a.cursor(), cb = b.cursor();
    if (ca.row != cb.row || ca.col != cb.col || ca.visible != cb.visible)
        return "cursor " + QByteArray::number(ca.row) + ',' + QByteArray::number(ca.col) + " vs "
            + QByteArray::number(cb.row) + ',' + QByteArray::number(cb.col);
    if (!(sa.pen() == sb.pen()) || sa.isAlternateScreen() != sb.isAlternateScreen())
        return "pen or screen";
    return {};
}

} // namespace

class TerminalRandomStreamTest : public QObject {
    Q_OBJECT
private slots:
    void randomStreamsKeepTheTerminalWhole()
    {
        const double seconds = seededRandomSeconds();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        HangWatch watch;
        unsigned seed = 0;
        do {
            std::mt19937 rng(seed);
            TerminalEngine e(1 + int(rng() % 12), 1 + int(rng() % 40));
            e.setScrollbackLimit(int(rng() % 60));
            e.setOutputHandler([](QByteArrayView) {});
            for (int step = 0; step < 400; ++step) {
                watch.step(seed, step);
                QByteArray stream;
                for (int i = 0, n = 1 + int(rng() % 24); i < n; ++i)
                    stream += randomSequence(rng);
                for (qsizetype at = 0; at < stream.size();) {
                    const qsizetype chunk = std::min<qsizetype>(1 + rng() % 9, stream.size() - at);
                    e.feed(QByteArrayView(stream).sliced(at, chunk));
                    at += chunk;
                }
                const unsigned action = rng() % 40;
                if (action == 0)
                    e.resize(1 + int(rng() % 30), 1 + int(rng() % 120));
                else if (action == 1)
                    e.resize(1 + int(rng() % 3), 1 + int(rng() % 3));
                else if (action == 2)
                    e.clearScrollback();
                else if (action == 3)
                    e.setScrollbackLimit(int(rng() % 60));
                const TerminalScreen &s = e.screen();
                const QByteArray where = "seed " + QByteArray::number(seed) + " step " + QByteArray::number(step);
                verifyRowsWellFormed(s, where);
                QVERIFY2(e.cursor().row >= 0 && e.cursor().row < e.rows(), where);
                QVERIFY2(e.cursor().col >= 0 && e.cursor().col < e.columns(), where);
                if (QTest::currentTestFailed())
                    return;
                if (rng() % 10 == 0) {
                    // Copy and search over ranges that may reach outside the text.
                    const qint64 span = s.lastLineId() - s.firstLineId() + 4;
                    const TerminalPoint a{s.firstLineId() - 2 + qint64(rng() % span), int(rng() % 200) - 50};
                    const TerminalPoint b{s.firstLineId() - 2 + qint64(rng() % span), int(rng() % 200) - 50};
                    s.text({a, b});
                    s.find(QString(QChar(char16_t(u'a' + rng() % 3))), a, rng() % 2);
                    s.wordAt(a);
                }
            }
            ++seed;
        } while (std::chrono::steady_clock::now() < deadline);
        qInfo("%u seeds", seed);
    }

    // Output taken in large chunks (where runs of plain text take a fast path) lands exactly as
    // the same bytes taken one at a time, whatever the modes, margins, character sets, pens and
    // line attributes the child set before.
    void largeChunksLandAsSingleBytesDo()
    {
        const double seconds = seededRandomSeconds();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        unsigned seed = 0;
        do {
            std::mt19937 rng(seed);
            const int rows = 1 + int(rng() % 12), columns = 1 + int(rng() % 90);
            TerminalEngine whole(rows, columns), bytewise(rows, columns);
            for (TerminalEngine *e : {&whole, &bytewise}) {
                e->setScrollbackLimit(40);
                e->setOutputHandler([](QByteArrayView) {});
            }
            for (int step = 0; step < 60; ++step) {
                QByteArray stream;
                // ASCII only, and no line-drawing set: the parser shows broken UTF-8, combines
                // marks with the character before them and applies a line-drawing set to ASCII
                // after other text, or not, depending on where the output was cut.
                for (int i = 0, n = 1 + int(rng() % 24); i < n; ++i) {
                    const QByteArray piece = rng() % 2 ? plainRun(rng) : randomSequence(rng);
                    if (std::ranges::all_of(piece, [](char c) { return uchar(c) < 0x80; }) && !piece.endsWith(")0")
                        && !piece.endsWith("(0"))
                        stream += piece;
                }
                for (qsizetype at = 0, end; at < stream.size(); at = end) {
                    end = std::min(at + 1 + qsizetype(rng() % 4096), stream.size());
                    whole.feed(QByteArrayView(stream).sliced(at, end - at));
                }
                for (qsizetype at = 0; at < stream.size(); ++at)
                    bytewise.feed(QByteArrayView(stream).sliced(at, 1));
                const QByteArray difference = screenDifference(whole, bytewise);
                QVERIFY2(difference.isEmpty(), "seed " + QByteArray::number(seed) + " step " + QByteArray::number(step)
                                                   + ": " + difference);
            }
            ++seed;
        } while (std::chrono::steady_clock::now() < deadline);
        qInfo("%u seeds", seed);
    }
};

OBRE_TEST(TerminalRandomStreamTest)
#include "TerminalRandomStreamTest.moc"
