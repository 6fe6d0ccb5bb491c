#pragma once

// The generated log the terminal benches cat and feed: coloured lines as a busy
// `kubectl logs -f` prints them, with 256-colour and 24-bit runs (foreground and background),
// CJK, emoji, combining marks, and every 17th line long enough to wrap several times.

#include <QByteArray>

#include <iterator>
#include <random>

namespace obre::bench {

inline const char *const kLogWords[] = {
    "request", "handled", "upstream", "timeout", "connection", "pool",  "retry",  "pod/api-7f9c", "GET",    "/v1/orders",
    "200",     "latency_ms=", "user=", "bytes=", "cache",      "miss",  "réplica", "节点",        "shard",  "commit",
    "🚀",      "café",    "✅ ok",    "データ",  "🔥hot",      "naïve", "ошибка", "状态"};
inline constexpr int kLogWordCount = int(std::size(kLogWords));
inline const char *const kLogLevels[] = {"\x1b[32mINFO\x1b[0m ", "\x1b[33mWARN\x1b[0m ", "\x1b[1;31mERROR\x1b[0m",
                                         "\x1b[2mDEBUG\x1b[0m"};

inline QByteArray mixedLog(qsizetype bytes)
{
    std::mt19937 rng(42);
    QByteArray out;
    out.reserve(bytes + 4096);
    for (int line = 1; out.size() < bytes; ++line) {
        out += "2026-12-16T12:00:" + QByteArray::number(10 + line % 50) + "Z ";
        out += kLogLevels[rng() % 4];
        out += " \x1b[36msvc-" + QByteArray::number(rng() % 20) + "\x1b[0m ";
        const int words = line % 17 == 0 ? 120 : 6 + int(rng() % 14);
        for (int w = 0; w < words; ++w) {
            if (rng() % 23 == 0)
                out += "\x1b[38;5;" + QByteArray::number(rng() % 256) + "m";
            else if (rng() % 41 == 0)
                out += "\x1b[38;2;" + QByteArray::number(rng() % 256) + ";" + QByteArray::number(rng() % 256) + ";"
                    + QByteArray::number(rng() % 256) + "m";
            else if (rng() % 97 == 0)
                out += "\x1b[48;5;" + QByteArray::number(rng() % 256) + "m";
            out += kLogWords[rng() % kLogWordCount];
            if (rng() % 31 == 0)
                out += "e\xcc\x81"; // e with a combining acute accent
            out += QByteArray::number(rng() % 10000);
            out += ' ';
            if (rng() % 29 == 0)
                out += "\x1b[0m";
        }
        out += "\x1b[0m\n";
    }
    out.truncate(bytes);
    // The cut may split a character or a sequence: end cleanly.
    while (!out.isEmpty() && (uchar(out.back()) & 0x80))
        out.chop(1);
    out += "\x1b[0m\n";
    return out;
}

// The same text with every byte outside ASCII removed.
inline QByteArray asciiOnly(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (char c : text) {
        if (!(uchar(c) & 0x80))
            out += c;
    }
    return out;
}

} // namespace obre::bench
