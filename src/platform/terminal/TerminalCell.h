#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace obre {

// A colour as the child asked for it: the default colour, an entry of the 256-colour
// palette, or a 24-bit value. Packed in 32 bits so a cell stays 16 bytes.
class TerminalColor {
public:
    enum class Kind : uint8_t { Default = 0, Indexed = 1, Rgb = 2 };

    constexpr TerminalColor() = default;
    static constexpr TerminalColor indexed(uint8_t index) { return TerminalColor((1u << 24) | index); }
    static constexpr TerminalColor rgb(uint8_t r, uint8_t g, uint8_t b)
    {
        return TerminalColor((2u << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | b);
    }

    constexpr Kind kind() const { return Kind(m_value >> 24); }
    constexpr bool isDefault() const { return m_value == 0; }
    constexpr uint8_t index() const { return uint8_t(m_value); }
    constexpr uint8_t red() const { return uint8_t(m_value >> 16); }
    constexpr uint8_t green() const { return uint8_t(m_value >> 8); }
    constexpr uint8_t blue() const { return uint8_t(m_value); }
    constexpr uint32_t raw() const { return m_value; }
    static constexpr TerminalColor fromRaw(uint32_t raw) { return TerminalColor(raw); }

    constexpr bool operator==(const TerminalColor &) const = default;

private:
    constexpr explicit TerminalColor(uint32_t value)
        : m_value(value)
    {
    }
    uint32_t m_value = 0;
};

namespace TerminalAttr {
enum : uint8_t {
    Bold = 1 << 0,
    Italic = 1 << 1,
    Underline = 1 << 2,
    Inverse = 1 << 3,
    Strike = 1 << 4,
    Blink = 1 << 5,
    Faint = 1 << 6,
    // Concealed text is stored as blanks; the mark keeps the cells apart from plain blanks.
    Conceal = 1 << 7,
};
}

struct TerminalPen {
    TerminalColor fg;
    TerminalColor bg;
    uint8_t attrs = 0;
    bool operator==(const TerminalPen &) const = default;
};

struct TerminalCell {
    enum Flag : uint8_t { HasCombining = 1 };

    char32_t ch = 0; // 0: blank (never written, or erased)
    TerminalColor fg;
    TerminalColor bg;
    uint8_t attrs = 0;
    uint8_t width = 1; // 2: a wide character; 0: the right half of the wide character before it
    uint8_t flags = 0;

    bool isBlank() const { return (ch == 0 || ch == U' ') && width == 1 && attrs == 0 && bg.isDefault(); }
    TerminalPen pen() const { return {fg, bg, attrs}; }
    bool operator==(const TerminalCell &) const = default;
};
static_assert(sizeof(TerminalCell) == 16);

// One row of cells. `wrapped` marks a row whose text runs on into the next row because the
// child wrote past the right margin, so copy and search join the two.
struct TerminalLine {
    std::vector<TerminalCell> cells;
    // Combining marks by column; rare, so kept out of the cells.
    std::vector<std::pair<int, std::u32string>> combining;
    bool wrapped = false;
    // Cells outside [start, used) are known to be blanks in the background `fill` (the default
    // one, mostly), so clearing and packing look only between; with `used` at or before
    // `start` the whole row is.
    int start = 0;
    int used = 0;
    TerminalColor fill;
    // The blanks outside [start, used) may still carry the background of an earlier fill (all
    // else in them is blank): a row cleared in a new colour then costs what was written on it,
    // not its width. Only the screen's own rows are left so; it settles a row before handing it out.
    bool unsettled = false;
    // Which of its buffer's whole-screen clears the row has seen; the screen's bookkeeping.
    uint64_t epoch = 0;

    // Blanks in `background` throughout; a row blank in it already costs what was written on it.
    void clear(int columns, TerminalColor background);
    // The same, leaving the blanks outside what was written unsettled when the colour changes.
    void clearDeferred(int columns, TerminalColor background);
    // The blanks take the fill's background.
    void settle()
    {
        if (unsettled) [[unlikely]]
            settleAll();
    }
    // Those of [begin, end) only, the row staying unsettled elsewhere.
    void settle(int begin, int end);
    // Cells from `begin` to `end` may now hold something (the caller has written them).
    void markUsed(int begin, int end)
    {
        if (used <= start) {
            start = begin;
            used = end;
        } else {
            // Blanks between the old cells and the new join them: they must be right.
            if (unsettled) [[unlikely]] {
                if (end < start)
                    settle(end, start);
                if (begin > used)
                    settle(used, begin);
            }
            start = begin < start ? begin : start;
            used = end > used ? end : used;
        }
    }
    void markUsed(int end) { markUsed(0, end); }
    std::u32string combiningAt(int col) const;
    void setCombining(int col, std::u32string marks);
    void removeCombining(int fromCol, int toCol);
    // Codepoints of the row, blanks as spaces, the right halves of wide characters skipped;
    // `columnOfChar` receives the column of every UTF-16 unit appended (when given).
    void appendText(std::u16string &out, std::vector<int> *columnOfChar, bool trimRight) const;

private:
    void settleAll();
};

} // namespace obre
