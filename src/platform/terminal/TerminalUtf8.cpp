#include "platform/terminal/TerminalUtf8.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace obre::utf8 {

Sequence sequenceAt(const unsigned char *p, size_t available)
{
    const unsigned char lead = p[0];
    const size_t length = sequenceLength(lead);
    if (length == 1)
        return {Kind::Broken, 1};
    // The second byte's range rules out overlong forms, surrogates and code points past U+10FFFF.
    unsigned char low = lead == 0xe0 ? 0xa0 : lead == 0xf0 ? 0x90 : 0x80;
    unsigned char high = lead == 0xed ? 0x9f : lead == 0xf4 ? 0x8f : 0xbf;
    for (size_t k = 1; k < length; ++k) {
        if (k >= available)
            return {Kind::Cut, k};
        if (p[k] < low || p[k] > high)
            return {Kind::Broken, k};
        low = 0x80;
        high = 0xbf;
    }
    if (lead == 0xc2 && p[1] <= 0x9f)
        return {Kind::C1, 2};
    return {Kind::Character, length};
}

size_t wholeTextEnd(const char *data, size_t from, size_t to)
{
    static_assert(std::endian::native == std::endian::little);
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    size_t i = from;
    while (i < to) {
        if (to - i >= 8) {
            uint64_t word;
            std::memcpy(&word, p + i, 8);
            const uint64_t high = word & 0x8080808080808080ull;
            if (high == 0) {
                i += 8;
                continue;
            }
            // The ASCII before the first byte from 0x80 on (the bytes are in memory order).
            i += size_t(std::countr_zero(high)) / 8;
        }
        const unsigned char lead = p[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // Two and three bytes whose continuation bytes may take any value: the common case,
        // without the general reading's loop.
        const auto continues = [&](size_t k) { return (p[i + k] & 0xc0) == 0x80; };
        if (lead >= 0xc3 && lead <= 0xdf && to - i >= 2 && continues(1)) {
            i += 2;
            continue;
        }
        if (lead >= 0xe1 && lead <= 0xef && lead != 0xed && to - i >= 3 && continues(1) && continues(2)) {
            i += 3;
            continue;
        }
        const Sequence sequence = sequenceAt(p + i, to - i);
        if (sequence.kind != Kind::Character)
            return i;
        i += sequence.length;
    }
    return i;
}

namespace {

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighs = 0x8080808080808080ull;

// The high bit of every byte below 0x20 is set, and maybe of bytes above one that is: whether
// any is, exactly.
uint64_t controlsIn(uint64_t word)
{
    return (word - kOnes * 0x20) & ~word & kHighs;
}

} // namespace

size_t printableEnd(const char *data, size_t from, size_t to)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    size_t i = from;
    for (; i + 8 <= to; i += 8) {
        uint64_t word;
        std::memcpy(&word, p + i, 8);
        // Bytes from 0x7f on: no carry leaves a byte, as the high bits are cleared first.
        const uint64_t high = (((word & ~kHighs) + kOnes) | word) & kHighs;
        if (controlsIn(word) | high)
            break;
    }
    while (i < to && p[i] >= 0x20 && p[i] <= 0x7e)
        ++i;
    return i;
}

size_t controlAt(const char *data, size_t from, size_t to)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    size_t i = from;
    for (;;) {
        for (; i + 8 <= to; i += 8) {
            uint64_t word;
            std::memcpy(&word, p + i, 8);
            if (controlsIn(word))
                break;
        }
        const size_t stop = std::min(i + 8, to);
        for (; i < stop; ++i)
            if (p[i] < 0x20)
                return i;
        if (i == to)
            return to;
    }
}

QByteArrayView textFor(const char *bytes, Sequence sequence)
{
    if (sequence.kind == Kind::Character)
        return QByteArrayView(bytes, qsizetype(sequence.length));
    return sequence.kind == Kind::Broken ? QByteArrayView("\xef\xbf\xbd") : QByteArrayView();
}

} // namespace obre::utf8
