#include "platform/terminal/TerminalScrollback.h"

#include <algorithm>
#include <cstring>

namespace obre {

namespace {

// Layout of a packed line:
//   header: uint16 cells, uint16 runs, uint8 charBytes, uint8 flags, uint16 combiningBytes
//   runs:   { uint16 startCol, uint8 attrs, uint8 pad, uint32 fg, uint32 bg } * runs
//   chars:  cells * charBytes (0: right half of a wide character)
//   combining: { uint16 col, uint16 count, char32 marks[count] } ...
struct Header {
    uint16_t cells;
    uint16_t runs;
    uint8_t charBytes;
    uint8_t flags;
    uint16_t combiningBytes;
};
struct Run {
    uint16_t start;
    uint8_t attrs;
    uint8_t pad;
    uint32_t fg;
    uint32_t bg;
};
static_assert(sizeof(Header) == 8 && sizeof(Run) == 12);
enum : uint8_t { PackedWrapped = 1 };

template<typename T>
T readAt(const uint8_t *p)
{
    T value;
    std::memcpy(&value, p, sizeof(T));
    return value;
}

// A blank line that does not wrap is kept as no data at all.
Header headerOf(const uint8_t *p)
{
    return p ? readAt<Header>(p) : Header{0, 0, 1, 0, 0};
}

size_t packedSize(const Header &h)
{
    return sizeof(Header) + size_t(h.runs) * sizeof(Run) + size_t(h.cells) * h.charBytes + h.combiningBytes;
}

char32_t charAt(const uint8_t *chars, int charBytes, int i)
{
    switch (charBytes) {
    case 1:
        return chars[i];
    case 2:
        return readAt<uint16_t>(chars + 2 * i);
    default:
        return readAt<uint32_t>(chars + 4 * i);
    }
}

std::unique_ptr<uint8_t[]> packLine(const TerminalLine &line)
{
    const auto &cells = line.cells;
    int n = std::min(int(cells.size()), line.used);
    while (n > 0 && cells[size_t(n - 1)].isBlank() && !(cells[size_t(n - 1)].flags & TerminalCell::HasCombining))
        --n;
    if (n == 0 && !line.wrapped)
        return nullptr;
    // One pass over the cells collects the runs and the characters; the packed line is then
    // filled from these (every line that scrolls off passes here).
    thread_local std::vector<Run> runScratch;
    thread_local std::vector<char32_t> charScratch;
    runScratch.clear();
    charScratch.resize(size_t(n));
    char32_t widest = 0;
    uint32_t fg = 0, bg = 0;
    uint8_t attrs = 0;
    for (int i = 0; i < n; ++i) {
        const TerminalCell &c = cells[size_t(i)];
        if (i == 0 || c.fg.raw() != fg || c.bg.raw() != bg || c.attrs != attrs) {
            fg = c.fg.raw();
            bg = c.bg.raw();
            attrs = c.attrs;
            runScratch.push_back(Run{uint16_t(i), attrs, 0, fg, bg});
        }
        // Blanks are stored as spaces so that 0 can mark the right half of a wide character.
        const char32_t ch = c.width == 0 ? 0 : (c.ch == 0 ? U' ' : c.ch);
        charScratch[size_t(i)] = ch;
        widest = std::max(widest, ch);
    }
    const int runs = int(runScratch.size());
    const uint8_t charBytes = widest < 0x100 ? 1 : widest < 0x10000 ? 2 : 4;
    size_t combiningBytes = 0;
    for (const auto &[col, marks] : line.combining)
        if (col < n)
            combiningBytes += 4 + 4 * marks.size();
    combiningBytes = std::min<size_t>(combiningBytes, 0xFFFF);

    Header h{uint16_t(n), uint16_t(runs), charBytes, uint8_t(line.wrapped ? PackedWrapped : 0),
             uint16_t(combiningBytes)};
    auto data = std::make_unique_for_overwrite<uint8_t[]>(packedSize(h));
    uint8_t *p = data.get();
    std::memcpy(p, &h, sizeof h);
    uint8_t *runOut = p + sizeof(Header);
    if (runs > 0) // a blank line has no runs, and an unused scratch vector no storage
        std::memcpy(runOut, runScratch.data(), size_t(runs) * sizeof(Run));
    uint8_t *charOut = runOut + size_t(runs) * sizeof(Run);
    const char32_t *chars = charScratch.data();
    switch (charBytes) {
    case 1:
        for (int i = 0; i < n; ++i)
            charOut[i] = uint8_t(chars[i]);
        break;
    case 2:
        for (int i = 0; i < n; ++i) {
            const uint16_t v = uint16_t(chars[i]);
            std::memcpy(charOut + 2 * i, &v, 2);
        }
        break;
    default:
        std::memcpy(charOut, chars, 4 * size_t(n));
    }
    uint8_t *combOut = charOut + size_t(n) * charBytes;
    const uint8_t *combEnd = combOut + combiningBytes;
    for (const auto &[col, marks] : line.combining) {
        if (col >= n || combOut + 4 + 4 * marks.size() > combEnd)
            continue;
        const uint16_t c16 = uint16_t(col), count = uint16_t(marks.size());
        std::memcpy(combOut, &c16, 2);
        std::memcpy(combOut + 2, &count, 2);
        std::memcpy(combOut + 4, marks.data(), 4 * marks.size());
        combOut += 4 + 4 * marks.size();
    }
    return data;
}

void unpackInto(const uint8_t *p, int columns, TerminalLine &out)
{
    const Header h = headerOf(p);
    out.cells.assign(size_t(columns), TerminalCell{});
    out.used = std::min<int>(h.cells, columns);
    out.combining.clear();
    out.wrapped = h.flags & PackedWrapped;
    if (!p)
        return;
    const uint8_t *runs = p + sizeof(Header);
    const uint8_t *chars = runs + size_t(h.runs) * sizeof(Run);
    const int n = std::min<int>(h.cells, columns);
    int run = -1;
    int nextRunStart = h.runs > 0 ? readAt<Run>(runs).start : INT32_MAX;
    Run current{};
    for (int i = 0; i < n; ++i) {
        while (i >= nextRunStart) {
            ++run;
            current = readAt<Run>(runs + size_t(run) * sizeof(Run));
            nextRunStart = run + 1 < h.runs ? readAt<Run>(runs + size_t(run + 1) * sizeof(Run)).start : INT32_MAX;
        }
        TerminalCell &c = out.cells[size_t(i)];
        c.fg = TerminalColor::fromRaw(current.fg);
        c.bg = TerminalColor::fromRaw(current.bg);
        c.attrs = current.attrs;
        const char32_t ch = charAt(chars, h.charBytes, i);
        if (ch == 0) {
            c.width = 0;
            if (i > 0)
                out.cells[size_t(i - 1)].width = 2;
        } else {
            c.ch = ch;
        }
    }
    // A wide character cut by a narrower screen loses its right half: show a blank instead.
    if (n > 0 && out.cells[size_t(n - 1)].width == 2 && n == columns)
        out.cells[size_t(n - 1)] = TerminalCell{};
    const uint8_t *comb = chars + size_t(h.cells) * h.charBytes;
    const uint8_t *combEnd = comb + h.combiningBytes;
    while (comb + 4 <= combEnd) {
        const int col = readAt<uint16_t>(comb);
        const int count = readAt<uint16_t>(comb + 2);
        std::u32string marks(size_t(count), U'\0');
        std::memcpy(marks.data(), comb + 4, 4 * size_t(count));
        comb += 4 + 4 * count;
        if (col < n) {
            out.cells[size_t(col)].flags |= TerminalCell::HasCombining;
            out.combining.emplace_back(col, std::move(marks));
        }
    }
}

} // namespace

TerminalScrollback::TerminalScrollback(int limit)
    : m_limit(std::max(0, limit))
{
}

void TerminalScrollback::setLimit(int limit)
{
    limit = std::max(0, limit);
    if (limit == m_limit)
        return;
    std::vector<Packed> kept;
    const int keep = std::min(m_count, limit);
    kept.reserve(size_t(keep));
    for (int i = m_count - keep; i < m_count; ++i)
        kept.push_back(std::move(m_ring[size_t((m_head + i) % m_ring.size())]));
    m_dropped += m_count - keep;
    m_ring = std::move(kept);
    m_head = 0;
    m_count = keep;
    m_limit = limit;
}

void TerminalScrollback::push(const TerminalLine &line)
{
    if (m_limit == 0) {
        ++m_dropped;
        return;
    }
    push(packLine(line));
}

void TerminalScrollback::push(Packed line)
{
    if (m_limit == 0) {
        ++m_dropped;
        return;
    }
    if (m_count < m_limit) {
        if (size_t(m_count) == m_ring.size()) {
            m_ring.push_back(std::move(line));
        } else {
            m_ring[size_t((m_head + m_count) % m_ring.size())] = std::move(line);
        }
        ++m_count;
        return;
    }
    // Full: the oldest slot takes the new line.
    m_ring[size_t(m_head)] = std::move(line);
    m_head = (m_head + 1) % int(m_ring.size());
    ++m_dropped;
}

std::vector<TerminalScrollback::Packed> TerminalScrollback::takeAll()
{
    std::vector<Packed> lines;
    lines.reserve(size_t(m_count));
    for (int i = 0; i < m_count; ++i)
        lines.push_back(std::move(m_ring[size_t((m_head + i) % m_ring.size())]));
    m_ring.clear();
    m_head = 0;
    m_count = 0;
    return lines;
}

TerminalScrollback::Packed TerminalScrollback::pack(const TerminalLine &line)
{
    return packLine(line);
}

void TerminalScrollback::unpack(const Packed &line, int columns, TerminalLine &out)
{
    unpackInto(line.get(), columns, out);
}

int TerminalScrollback::cellCount(const Packed &line)
{
    return headerOf(line.get()).cells;
}

bool TerminalScrollback::isWrapped(const Packed &line)
{
    return headerOf(line.get()).flags & PackedWrapped;
}

void TerminalScrollback::unpack(int index, int columns, TerminalLine &out) const
{
    unpackInto(at(index).get(), columns, out);
}

bool TerminalScrollback::isWrapped(int index) const
{
    return headerOf(at(index).get()).flags & PackedWrapped;
}

void TerminalScrollback::appendText(int index, int columns, std::u16string &out, std::vector<int> *columnOfChar,
                                    bool trimRight) const
{
    const uint8_t *p = at(index).get();
    if (!p)
        return;
    const Header h = headerOf(p);
    if (h.combiningBytes > 0) {
        TerminalLine line;
        unpackInto(p, std::min<int>(h.cells, columns), line);
        line.appendText(out, columnOfChar, trimRight);
        return;
    }
    const uint8_t *chars = p + sizeof(Header) + size_t(h.runs) * sizeof(Run);
    int end = std::min<int>(h.cells, columns);
    if (trimRight)
        while (end > 0 && charAt(chars, h.charBytes, end - 1) == U' ')
            --end;
    for (int i = 0; i < end; ++i) {
        char32_t ch = charAt(chars, h.charBytes, i);
        if (ch == 0)
            continue;
        if (ch >= 0x10000) {
            ch -= 0x10000;
            out.push_back(char16_t(0xD800 + (ch >> 10)));
            out.push_back(char16_t(0xDC00 + (ch & 0x3FF)));
            if (columnOfChar)
                columnOfChar->insert(columnOfChar->end(), 2, i);
        } else {
            out.push_back(char16_t(ch));
            if (columnOfChar)
                columnOfChar->push_back(i);
        }
    }
}

bool TerminalScrollback::popNewest(int columns, TerminalLine &out)
{
    if (m_count == 0)
        return false;
    const size_t slot = size_t((m_head + m_count - 1) % m_ring.size());
    unpackInto(m_ring[slot].get(), columns, out);
    m_ring[slot].reset();
    --m_count;
    return true;
}

void TerminalScrollback::clear()
{
    m_dropped += m_count;
    m_ring.clear();
    m_ring.shrink_to_fit();
    m_head = 0;
    m_count = 0;
}

void TerminalScrollback::dropAll(qint64 more)
{
    clear();
    m_dropped += more;
}

size_t TerminalScrollback::packedBytes() const
{
    size_t total = 0;
    for (int i = 0; i < m_count; ++i)
        if (at(i))
            total += packedSize(headerOf(at(i).get()));
    return total;
}

} // namespace obre
