// Widths are asked of the parser itself, once per character and kept, so that text written
// without it lands exactly as it would have put it.
#include "platform/terminal/TerminalGlyphWidth.h"

#include <vterm.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace obre::glyph {

namespace {


// A one-row parser for asking about single characters: ask feeds it one and the putglyph callback
// records what came out. The parser holds this object's address as user data, so the object must
// not be copied.
struct Probe {
    VTerm *vt = nullptr;
    VTermState *state = nullptr;
    int glyphs = 0;
    int width = 0;

    Probe()
    {
        vt = vterm_new(1, 8);
        vterm_set_utf8(vt, 1);
        state = vterm_obtain_state(vt);
        // Static because the state keeps a pointer to this table and does not copy it.
        static const VTermStateCallbacks callbacks = [] {
            VTermStateCallbacks made{};
            made.putglyph = [](VTermGlyphInfo *info, VTermPos pos, void *user) {
                Probe *self = static_cast<Probe *>(user);
                ++self->glyphs;
                const bool plain = pos.row == 0 && pos.col == 0 && info->chars[0] != 0 && info->chars[1] == 0
                    && (info->width == 1 || info->width == 2);
                self->width = plain ? info->width : 0;
                return 1;
            };
            return made;
        }();
        vterm_state_set_callbacks(state, &callbacks, this);
    }
    ~Probe() { vterm_free(vt); }
    Probe(const Probe &) = delete;
    Probe &operator=(const Probe &) = delete;

    int ask(char32_t ch)
    {
        // Puts the cursor back at 0,0, where the callback expects the glyph, and drops what the
        // previous character left behind.
        vterm_state_reset(state, 1);
        char bytes[4];
        size_t length = 0;
        // Encodes ch as UTF-8: U+00E9 takes the second branch and becomes 0xc3 0xa9.
        if (ch < 0x80) {
            bytes[length++] = char(ch);
        } else if (ch < 0x800) {
            bytes[length++] = char(0xc0 | ch >> 6);
            bytes[length++] = char(0x80 | (ch & 0x3f));
        } else if (ch < 0x10000) {
            bytes[length++] = char(0xe0 | ch >> 12);
            bytes[length++] = char(0x80 | (ch >> 6 & 0x3f));
            bytes[length++] = char(0x80 | (ch & 0x3f));
        } else {
            bytes[length++] = char(0xf0 | ch >> 18);
            bytes[length++] = char(0x80 | (ch >> 12 & 0x3f));
            bytes[length++] = char(0x80 | (ch >> 6 & 0x3f));
            bytes[length++] = char(0x80 | (ch & 0x3f));
        }
        glyphs = 0;
        width = 0;
        vterm_input_write(vt, bytes, length);
        return glyphs == 1 ? width : 0;
    }
};

} // namespace

std::array<std::atomic<uint8_t>, 0x110000> g_knownWidths{};

int askWidth(char32_t ch)
{
    // Indexed without a check, so ch must be below 0x110000; plainWidth tests that before calling.
    std::atomic<uint8_t> &known = g_knownWidths[ch];
    thread_local Probe probe;
    const int width = probe.ask(ch);
    // Relaxed is enough: the byte stands alone, and threads asking at once store the same answer.
    // A width of 0 is kept as 1 and so not asked again.
    known.store(uint8_t(width + 1), std::memory_order_relaxed);
    return width;
}

} // namespace obre::glyph
