#pragma once

#include <QByteArrayView>

#include <cstddef>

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
