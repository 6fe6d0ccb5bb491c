// What 64 KiB of hostile output costs the engine: escape sequences whose work grows with a
// count, the screen's size or a repeat rather than with their bytes, on a common screen and on
// extreme ones (one cell, large, as wide as a line can be, very tall). Each stream is fed in
// 4 KiB reads, as a pseudo-terminal delivers it; the figure is the median of three runs. The
// goal: no stream costs more than 50 ms on any size. Streams of one sequence over and over and
// streams where each screen-wide sequence comes between characters have a summary row each.
#include "BenchSummary.h"
#include "platform/terminal/TerminalEngine.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace obre;

namespace {

constexpr qsizetype kStreamBytes = 64 * 1024;
constexpr double kGoalMs = 50;

struct Stream {
    const char *name;
    QByteArray unit;       // repeated up to 64 KiB
    QByteArray setup = {}; // fed before the clock starts
    bool betweenText = false;
};

struct Size {
    int rows;
    int columns;
};

QByteArray csi(const QByteArray &body)
{
    return "\x1b[" + body;
}

// Every row full of text, so that moving and erasing cells has something to move.
QByteArray filled()
{
    return "\x1b[H\x1b#8\x1b[H";
}

// Ranges of rows to the bottom inserted or deleted away, each starting 1000 rows below the one
// before, in alternating colours: each lies inside the one before.
QByteArray steppingDown(const QByteArray &max, char final)
{
    QByteArray unit;
    for (int k = 0; k < 40; ++k)
        unit += csi(k % 2 ? "45m" : "44m") + csi(QByteArray::number(100 + 1000 * k) + "d") + csi(max + final);
    return unit;
}

// Scrolling regions of two rows, each three rows above the one before, emptied in alternating
// colours: ranges that cover none of the others, thousands of them, each going before the rest.
QByteArray regionsSteppingUp(const QByteArray &max)
{
    QByteArray unit;
    for (int k = 0; k < 2400; ++k)
        unit += csi(k % 2 ? "45m" : "44m")
            + csi(QByteArray::number(7200 - 3 * k) + ";" + QByteArray::number(7201 - 3 * k) + "r") + csi(max + "S");
    return unit;
}

QList<Stream> streams()
{
    const QByteArray max = "65535";
    return {
        {"DECALN", "\x1b#8"},
        {"DECALN and a character", "\x1b#8x", {}, true},
        {"DECCOLM toggles", csi("?3h") + csi("?3l")},
        {"REP after a character", "a" + csi(max + "b")},
        {"REP after REP", csi(max + "b"), "a"},
        {"REP after a wide character", "\xe4\xb8\xad" + csi(max + "b")},
        {"REP without autowrap", csi("?7l") + "a" + csi(max + "b")},
        {"REP in insert mode", "a" + csi(max + "b"), csi("4h") + filled()},
        {"SU and SD", csi(max + "S") + csi(max + "T"), filled()},
        {"SU in the scrolling region", csi(max + "S"), filled() + csi("2;3r")},
        {"SU and a character", csi(max + "S") + "x", {}, true},
        {"SD and a character", csi(max + "T") + "x", {}, true},
        {"SU in a colour, a character", csi(max + "S") + "x", csi("44m"), true},
        {"SD in a colour, a character", csi(max + "T") + "x", csi("44m"), true},
        {"IL in a colour, a character", csi(max + "L") + "x", csi("44m"), true},
        {"DL in a colour, a character", csi(max + "M") + "x", csi("44m"), true},
        {"ED in a colour, a character", csi("2J") + "x", csi("44m"), true},
        {"EL in a colour, a character", csi("2K") + "x", csi("44m"), true},
        {"ECH in a colour, a character", csi(max + "X") + "x", csi("44m"), true},
        {"SU, colours alternating", csi("44m") + csi(max + "S") + "x" + csi("45m") + csi(max + "S") + "x", {}, true},
        {"SD, colours alternating", csi("44m") + csi(max + "T") + "x" + csi("45m") + csi(max + "T") + "x", {}, true},
        {"IL, colours alternating", csi("44m") + csi(max + "L") + "x" + csi("45m") + csi(max + "L") + "x", {}, true},
        {"DL, colours alternating", csi("44m") + csi(max + "M") + "x" + csi("45m") + csi(max + "M") + "x", {}, true},
        {"IL alternating from row 40000", csi("44m") + csi(max + "L") + "x" + csi("45m") + csi(max + "L") + "x", csi("40000d"), true},
        {"DL alternating from row 40000", csi("44m") + csi(max + "M") + "x" + csi("45m") + csi(max + "M") + "x", csi("40000d"), true},
        {"SU alternating in rows 30000 on", csi("44m") + csi(max + "S") + "x" + csi("45m") + csi(max + "S") + "x", csi("30000r") + csi("40000d"), true},
        {"SD alternating in rows 30000 on", csi("44m") + csi(max + "T") + "x" + csi("45m") + csi(max + "T") + "x", csi("30000r") + csi("40000d"), true},
        {"IL stepping down in colours", steppingDown(max, 'L')},
        {"DL stepping down in colours", steppingDown(max, 'M')},
        {"SU of regions stepping up", regionsSteppingUp(max)},
        {"DL and a character", csi(max + "M") + "x", {}, true},
        {"line feeds at the bottom", "x\n", csi(max + "B"), true},
        {"index at the bottom, text", "x\x1b" "D", csi(max + "B"), true},
        {"text wrapping at the bottom", "lorem ipsum dolor sit amet ", csi(max + "B"), true},
        {"IL and DL", csi(max + "L") + csi(max + "M"), filled()},
        {"IL and DL in a region", csi(max + "L") + csi(max + "M"), filled() + csi("2;3r")},
        {"ICH and DCH", csi(max + "@") + csi(max + "P"), filled()},
        {"ICH with margins", csi(max + "@"), filled() + csi("?69h") + csi("2;3s") + csi("1;2H")},
        {"ECH", csi(max + "X"), filled()},
        {"EL", csi("2K"), filled()},
        {"ED", csi("2J"), filled()},
        {"ED and a character", csi("2J") + "x", {}, true},
        {"DECSED", csi("?2J"), filled()},
        {"insert mode text", "a", csi("4h") + filled()},
        {"cursor moves", csi(max + "C") + csi(max + "D") + csi(max + "A") + csi(max + "B")},
        {"HPR, VPR, HPA, VPA", csi(max + "a") + csi(max + "e") + csi(max + "`") + csi(max + "d")},
        {"CNL and CPL", csi(max + "E") + csi(max + "F")},
        {"CHT and CBT", csi(max + "I") + csi(max + "Z")},
        {"tab stops set and cleared", "\x1bH" + csi("3g")},
        {"tabs", "\t"},
        {"DECSTBM", csi("1;" + max + "r")},
        {"DECSLRM", csi("1;" + max + "s"), csi("?69h")},
        {"index at the bottom",
         "\x1b"
         "D",
         filled()},
        {"reverse index at the top", "\x1bM", filled()},
        {"line feeds", "\n"},
        {"alternate screen 1049", csi("?1049h") + csi("?1049l"), filled()},
        {"alternate screen 1047", csi("?1047h") + csi("?1047l"), filled()},
        {"alternate screen 47", csi("?47h") + csi("?47l"), filled()},
        {"DECSC and DECRC",
         "\x1b"
         "7\x1b"
         "8"},
        {"resize requests", csi("8;" + max + ";" + max + "t") + csi("8;1;1t")},
        {"title stack", csi("22t") + csi("23t")},
        {"title", "\x1b]2;title\x07"},
        {"one long OSC", "x", "\x1b]2;"},
        {"one long DCS", "x", "\x1bP"},
        {"DA and DSR", csi("c") + csi(">c") + csi("6n") + csi("5n")},
        {"DECRQSS", "\x1bP$qm\x1b\\\x1bP$qr\x1b\\"},
        {"DECRQM", csi("?1$p") + csi("4$p")},
        {"double width rows", "\x1b#6\x1b#5", filled()},
        {"soft reset", csi("!p")},
        {"hard reset",
         "\x1b"
         "c"},
        {"SGR", csi("1;2;3;4;5;7;8;9;38;2;1;2;3;48;5;9m")},
        {"mixed text", "lorem ipsum \x1b[31mdolor\x1b[0m sit amet\r\n"},
    };
}

QByteArray repeated(const QByteArray &unit)
{
    QByteArray out;
    out.reserve(kStreamBytes + unit.size());
    while (out.size() + unit.size() <= kStreamBytes)
        out += unit;
    return out;
}

double runOnce(const Stream &stream, const QByteArray &bytes, Size size)
{
    TerminalEngine engine(size.rows, size.columns);
    engine.setOutputHandler([](QByteArrayView) {});
    engine.feed(stream.setup);
    const auto start = std::chrono::steady_clock::now();
    for (qsizetype at = 0; at < bytes.size(); at += 4096)
        engine.feed(QByteArrayView(bytes).sliced(at, std::min<qsizetype>(4096, bytes.size() - at)));
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(end - start).count();
}

double median(std::vector<double> values)
{
    std::ranges::sort(values);
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    const std::vector<Size> sizes = {{50, 200}, {1, 1}, {300, 500}, {3, 65535}, {65535, 3}};
    // A stream named on the command line runs alone.
    const QByteArray only = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    constexpr int kRuns = 3;
    std::printf("%-30s", "stream (ms per 64 KiB)");
    for (const Size &s : sizes)
        std::printf("%12s", qPrintable(QString::number(s.rows) + "x" + QString::number(s.columns)));
    std::printf("\n");
    struct Worst {
        double ms = 0;
        QByteArray where;
    } worst[2];
    for (const Stream &stream : streams()) {
        if (!only.isEmpty() && !QByteArray(stream.name).contains(only))
            continue;
        const QByteArray bytes = repeated(stream.unit);
        std::printf("%-30s", stream.name);
        std::fflush(stdout);
        for (const Size &size : sizes) {
            // A run far over the goal is not repeated.
            std::vector<double> runs;
            for (int i = 0; i < kRuns; ++i) {
                runs.push_back(runOnce(stream, bytes, size));
                if (runs.back() > 20 * kGoalMs)
                    break;
            }
            const double ms = median(runs);
            if (Worst &w = worst[stream.betweenText]; ms > w.ms)
                w = {ms,
                     QByteArray(stream.name) + " at " + QByteArray::number(size.rows) + "x"
                         + QByteArray::number(size.columns)};
            std::printf("%12.2f", ms);
            std::fflush(stdout);
        }
        std::printf("\n");
    }
    if (!only.isEmpty())
        return 0;
    const char *const figures[] = {"64 KiB of one hostile sequence over and over, worst stream and screen, ms",
                                   "64 KiB of screen-wide sequences between characters, worst stream and screen, ms"};
    for (int k = 0; k < 2; ++k) {
        std::printf("worst %s: %.2f ms (%s), goal %.0f ms\n", k ? "between characters" : "over and over", worst[k].ms,
                    worst[k].where.constData(), kGoalMs);
        bench::printSummary({figures[k], worst[k].ms, "the goal", kGoalMs, "<= 1.0", worst[k].ms <= kGoalMs});
    }
    return 0;
}
