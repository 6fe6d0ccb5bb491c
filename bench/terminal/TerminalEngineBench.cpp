// Engine throughput (parser, screen and scrollback, no view) over generated mixed output, and
// the heap an idle engine holds with a full scrollback of 200-column lines.
#include "TerminalLogs.h"
#include "platform/terminal/TerminalEngine.h"

#include <benchmark/benchmark.h>
#include <vterm.h>

#include <malloc.h>

#include <QByteArray>

#include <memory>
#include <random>

using namespace obre;

namespace {

const char *const kLevels[] = {"\x1b[32mINFO\x1b[0m ", "\x1b[33mWARN\x1b[0m ", "\x1b[1;31mERROR\x1b[0m",
                               "\x1b[2mDEBUG\x1b[0m"};
const char *const kWords[] = {"request",      "handled", "upstream",   "timeout", "connection",  "pool",  "retry",
                              "pod/api-7f9c", "GET",     "/v1/orders", "200",     "latency_ms=", "user=", "bytes=",
                              "cache",        "miss",    "réplica",    "节点",    "shard",       "commit"};

// Coloured log lines, long lines that wrap several times, 256-colour and 24-bit runs, and
// the odd full-screen redraw, as a busy `kubectl logs -f` or build would print.
QByteArray mixedOutput(qsizetype minimumBytes)
{
    std::mt19937 rng(42);
    QByteArray out;
    out.reserve(minimumBytes + 4096);
    int line = 0;
    while (out.size() < minimumBytes) {
        ++line;
        out += "2026-12-16T12:" + QByteArray::number(10 + line % 50) + ":" + QByteArray::number(10 + line % 49) + "."
            + QByteArray::number(100 + line % 900) + "Z ";
        out += kLevels[rng() % 4];
        out += " \x1b[36msvc-" + QByteArray::number(rng() % 20) + "\x1b[0m ";
        const int words = line % 17 == 0 ? 120 : 6 + int(rng() % 14); // some lines wrap
        for (int w = 0; w < words; ++w) {
            if (rng() % 23 == 0)
                out += "\x1b[38;5;" + QByteArray::number(rng() % 256) + "m";
            else if (rng() % 41 == 0)
                out += "\x1b[38;2;" + QByteArray::number(rng() % 256) + ";" + QByteArray::number(rng() % 256) + ";"
                    + QByteArray::number(rng() % 256) + "m";
            out += kWords[rng() % 20];
            out += QByteArray::number(rng() % 10000);
            out += ' ';
            if (rng() % 29 == 0)
                out += "\x1b[0m";
        }
        out += "\x1b[0m\r\n";
        if (line % 5000 == 0)
            out += "\x1b[H\x1b[2J"; // a clear now and then
    }
    return out;
}

const QByteArray &output()
{
    static const QByteArray data = mixedOutput(50 * 1024 * 1024);
    return data;
}

// A fresh engine of 50 by 200 cells fed `data` in pieces of `chunk` bytes.
void feedInPieces(const QByteArray &data, qsizetype chunk)
{
    TerminalEngine engine(50, 200);
    for (qsizetype i = 0; i < data.size(); i += chunk)
        engine.feed(QByteArrayView(data).sliced(i, std::min(chunk, data.size() - i)));
    benchmark::DoNotOptimize(engine.screen().changeCount());
}

void BM_EngineThroughput(benchmark::State &state)
{
    const QByteArray &data = output();
    const qsizetype chunk = state.range(0);
    for (auto _ : state) {
        feedInPieces(data, chunk);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * data.size());
    state.counters["MB"] = double(data.size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_EngineThroughput)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The log the terminal tab bench cats (emoji, combining marks, backgrounds besides the above),
// in the pieces the session's worker parses at a time.
void BM_EngineThroughputTabLog(benchmark::State &state)
{
    static const QByteArray data = bench::mixedLog(50 * 1024 * 1024);
    constexpr qsizetype chunk = 32 * 1024;
    for (auto _ : state) {
        feedInPieces(data, chunk);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * data.size());
}
BENCHMARK(BM_EngineThroughputTabLog)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The same log as `cat` on a terminal hands it over: the line discipline turns each line feed
// into a carriage return and a line feed.
void BM_EngineThroughputTabLogAsCat(benchmark::State &state)
{
    static const QByteArray data = bench::mixedLog(50 * 1024 * 1024).replace("\n", "\r\n");
    constexpr qsizetype chunk = 32 * 1024;
    for (auto _ : state) {
        feedInPieces(data, chunk);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * data.size());
}
BENCHMARK(BM_EngineThroughputTabLogAsCat)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The same at 80 by 24 cells, where the log wraps into far more rows and, the scrollback full
// after the first megabyte or so, every row that scrolls off drops the oldest.
void BM_EngineThroughputTabLogAsCat80(benchmark::State &state)
{
    static const QByteArray data = bench::mixedLog(50 * 1024 * 1024).replace("\n", "\r\n");
    constexpr qsizetype chunk = 32 * 1024;
    for (auto _ : state) {
        TerminalEngine engine(24, 80);
        for (qsizetype i = 0; i < data.size(); i += chunk)
            engine.feed(QByteArrayView(data).sliced(i, std::min(chunk, data.size() - i)));
        benchmark::DoNotOptimize(engine.screen().changeCount());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * data.size());
}
BENCHMARK(BM_EngineThroughputTabLogAsCat80)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The same log with everything outside ASCII left out, as the terminal tab bench cats it too.
void BM_EngineThroughputTabLogAscii(benchmark::State &state)
{
    static const QByteArray data = bench::asciiOnly(bench::mixedLog(50 * 1024 * 1024));
    constexpr qsizetype chunk = 32 * 1024;
    for (auto _ : state) {
        feedInPieces(data, chunk);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * data.size());
}
BENCHMARK(BM_EngineThroughputTabLogAscii)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The ceiling: libvterm's state layer with callbacks that do nothing.
void BM_ParserAlone(benchmark::State &state)
{
    const QByteArray &data = output();
    static const VTermStateCallbacks nothing = {
        [](VTermGlyphInfo *, VTermPos, void *) { return 1; },
        [](VTermPos, VTermPos, int, void *) { return 1; },
        [](VTermRect, int, int, void *) { return 1; },
        [](VTermRect, VTermRect, void *) { return 1; },
        [](VTermRect, int, void *) { return 1; },
        [](void *) { return 1; },
        [](VTermAttr, VTermValue *, void *) { return 1; },
        [](VTermProp, VTermValue *, void *) { return 1; },
        [](void *) { return 1; },
        [](int, int, VTermPos *, void *) { return 1; },
        [](int, const VTermLineInfo *, const VTermLineInfo *, void *) { return 1; },
    };
    for (auto _ : state) {
        VTerm *vt = vterm_new(50, 200);
        vterm_set_utf8(vt, 1);
        VTermState *vts = vterm_obtain_state(vt);
        vterm_state_set_callbacks(vts, &nothing, nullptr);
        vterm_state_reset(vts, 1);
        for (qsizetype i = 0; i < data.size(); i += 4096)
            vterm_input_write(vt, data.constData() + i, size_t(std::min<qsizetype>(4096, data.size() - i)));
        vterm_free(vt);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * data.size());
}
BENCHMARK(BM_ParserAlone)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

size_t heapInUse()
{
    malloc_trim(0);
    return mallinfo2().uordblks;
}

// 10,000 full 200-column log lines in the scrollback, compared with an engine that has none.
void BM_IdleScrollbackMemory(benchmark::State &state)
{
    QByteArray lines;
    std::mt19937 rng(7);
    for (int i = 0; i < 10050; ++i) {
        QByteArray text = "2026-12-16T12:00:00." + QByteArray::number(100 + i % 900) + "Z ";
        text += kLevels[i % 4];
        text += " node-" + QByteArray::number(i % 97) + " ";
        while (text.size() < 230)
            text += QByteArray(kWords[rng() % 20]) + ' ';
        // Exactly 200 columns of visible text: cut the plain tail.
        QByteArray visible = text;
        visible.replace(QByteArray("\x1b[32m"), "")
            .replace("\x1b[33m", "")
            .replace("\x1b[1;31m", "")
            .replace("\x1b[2m", "")
            .replace("\x1b[0m", "");
        const qsizetype extra = text.size() - visible.size();
        lines += text.left(200 + extra) + "\r\n";
    }
    double emptyBytes = 0, fullBytes = 0, packedBytes = 0;
    for (auto _ : state) {
        const size_t before = heapInUse();
        auto empty = std::make_unique<TerminalEngine>(50, 200);
        const size_t withEmpty = heapInUse();
        auto full = std::make_unique<TerminalEngine>(50, 200);
        full->feed(lines);
        const size_t withFull = heapInUse();
        emptyBytes = double(withEmpty - before);
        fullBytes = double(withFull - withEmpty);
        packedBytes = double(full->screen().scrollback().packedBytes());
        benchmark::DoNotOptimize(full->screen().scrollback().count());
        if (full->screen().scrollback().count() != 10000)
            state.SkipWithError("scrollback not full");
    }
    state.counters["empty_engine_MB"] = emptyBytes / 1e6;
    state.counters["full_engine_MB"] = fullBytes / 1e6;
    state.counters["above_empty_MB"] = (fullBytes - emptyBytes) / 1e6;
    state.counters["packed_lines_MB"] = packedBytes / 1e6;
}
BENCHMARK(BM_IdleScrollbackMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
