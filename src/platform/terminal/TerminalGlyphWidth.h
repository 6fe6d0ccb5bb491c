#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

// How the parser lays out a character of the child's output on its own.
namespace obre::glyph {

// The answers so far by codepoint: 0 when not asked yet, else the answer plus one.
extern std::array<std::atomic<uint8_t>, 0x110000> g_knownWidths;
// Asks the parser about a codepoint plainWidth has no answer for yet, and keeps the answer.
int askWidth(char32_t ch);

// The columns (1 or 2) of the glyph the parser makes of `ch` when nothing combines with it;
// 0 when it makes anything else of it (a combining mark, a glyph of no width, a control).
inline int plainWidth(char32_t ch)
{
    if (ch >= g_knownWidths.size() || (ch >= 0xd800 && ch <= 0xdfff) || ch < 0x20 || (ch >= 0x7f && ch < 0xa0))
        return 0;
    if (const uint8_t answer = g_knownWidths[ch].load(std::memory_order_relaxed)) [[likely]]
        return answer - 1;
    return askWidth(ch);
}

// The codepoint of a whole UTF-8 character of `length` bytes (2 to 4).
inline char32_t decode(const unsigned char *p, size_t length)
{
    if (length == 2)
        return char32_t(p[0] & 0x1f) << 6 | char32_t(p[1] & 0x3f);
    if (length == 3)
        return char32_t(p[0] & 0x0f) << 12 | char32_t(p[1] & 0x3f) << 6 | char32_t(p[2] & 0x3f);
    return char32_t(p[0] & 0x07) << 18 | char32_t(p[1] & 0x3f) << 12 | char32_t(p[2] & 0x3f) << 6
        | char32_t(p[3] & 0x3f);
}

} // namespace obre::glyph
