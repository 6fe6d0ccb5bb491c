#pragma once

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>

// UTF-8 in the child's output, as the engine reads it before the parser does.
namespace obre::utf8 {

// What starts at a byte of 0x80 or more in text: a whole character, a C1 control written as
// UTF-8, bytes that are no character (the longest start of one, at least a byte), or the start
// of a character that the bytes end before.
enum class Kind { Character, C1, Broken, Cut };
struct Sequence {
    Kind kind;
    size_t length;
};

// A set of bytes, for the tests the scanner makes of every escape sequence: `in` answers as
// std::strchr(chars, c) != nullptr would (the terminating NUL belongs to the set).
class ByteSet {
public:
    constexpr explicit ByteSet(const char *chars)
    {
        for (;; ++chars) {
            const auto c = static_cast<unsigned char>(*chars);
            m_bits[c >> 6] |= uint64_t(1) << (c & 63);
            if (c == 0)
                break;
        }
    }
    constexpr bool in(char c) const
    {
        const auto b = static_cast<unsigned char>(c);
        return (m_bits[b >> 6] >> (b & 63)) & 1;
    }

private:
    uint64_t m_bits[4] = {};
};

// How long the character a lead byte starts is: 1 for a byte that starts none.
inline size_t sequenceLength(unsigned char lead)
{
    return lead >= 0xc2 && lead <= 0xdf ? 2 : lead >= 0xe0 && lead <= 0xef ? 3 : lead >= 0xf0 && lead <= 0xf4 ? 4 : 1;
}
Sequence sequenceAt(const unsigned char *p, size_t available);
// Where the text in [from, to) stops being whole characters (C1 controls not counted).
size_t wholeTextEnd(const char *data, size_t from, size_t to);
// Where the printable ASCII (0x20 to 0x7e) from `from` on ends, `to` at the latest.
size_t printableEnd(const char *data, size_t from, size_t to);
// The first C0 control (a byte below 0x20) in [from, to), else `to`.
size_t controlAt(const char *data, size_t from, size_t to);
// What goes to the parser for a sequence that stopped whole text: a C1 control written as UTF-8
// is dropped, as xterm shows nothing for it; bytes that are no character show as U+FFFD.
QByteArrayView textFor(const char *bytes, Sequence sequence);

} // namespace obre::utf8
