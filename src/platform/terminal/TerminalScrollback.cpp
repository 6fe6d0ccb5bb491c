#include "platform/terminal/TerminalScrollback.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace obre {

namespace {

// Layout of a packed line:
//   header: uint16 cells, uint16 runs, uint8 charBytes, uint8 flags, uint16 combiningBytes,
//           uint16 lead
//   fill:   { uint32 bg, uint16 charEnd, uint16 pad }, only for a line blank in a colour
//   runs:   { uint16 startCol, uint8 attrs, uint8 pad, uint32 fg, uint32 bg } * runs
//   chars:  (charEnd - lead) * charBytes, from column `lead` on (0: right half of a wide
//           character); `charEnd` is `cells` for a line without fill
//   combining: { uint16 col, uint16 count, char32 marks[count] } ...
// The `lead` cells before the characters are blanks never written, kept as their count: a
// glyph far out on a wide row costs what it takes, not the row's width. On a line with fill
// those and the cells from `charEnd` to `cells` are blanks in the fill's background, so that
// a row erased in a colour packs to a few bytes, whatever its width.
struct Header {
    uint16_t cells;
    uint16_t runs;
    uint8_t charBytes;
    uint8_t flags;
    uint16_t combiningBytes;
    uint16_t lead;
};
struct Run {
    uint16_t start;
    uint8_t attrs;
    uint8_t pad;
    uint32_t fg;
    uint32_t bg;
};
struct Fill {
    uint32_t bg;
    uint16_t charEnd;
    uint16_t pad;
};
static_assert(sizeof(Header) == 10 && sizeof(Run) == 12 && sizeof(Fill) == 8);
enum : uint8_t { PackedWrapped = 1, PackedFilled = 2 };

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
    return p ? readAt<Header>(p) : Header{0, 0, 1, 0, 0, 0};
}

Fill fillOf(const uint8_t *p, const Header &h)
{
    return h.flags & PackedFilled ? readAt<Fill>(p + sizeof(Header)) : Fill{0, h.cells, 0};
}

const uint8_t *runsOf(const uint8_t *p, const Header &h)
{
    return p + sizeof(Header) + (h.flags & PackedFilled ? sizeof(Fill) : 0);
}

size_t packedSize(const Header &h, const Fill &f)
{
    return sizeof(Header) + (h.flags & PackedFilled ? sizeof(Fill) : 0) + size_t(h.runs) * sizeof(Run)
        + size_t(f.charEnd - h.lead) * h.charBytes + h.combiningBytes;
}

size_t packedSize(const uint8_t *p)
{
    if (!p)
        return 0;
    const Header h = headerOf(p);
    return packedSize(h, fillOf(p, h));
}

bool samePacked(const uint8_t *a, const uint8_t *b)
{
    if (!a || !b)
        return a == b;
    const size_t size = packedSize(a);
    return size == packedSize(b) && std::memcmp(a, b, size) == 0;
}

std::unique_ptr<uint8_t[]> copyPacked(const uint8_t *p)
{
    if (!p)
        return nullptr;
    const size_t size = packedSize(p);
    auto copy = std::make_unique_for_overwrite<uint8_t[]>(size);
    std::memcpy(copy.get(), p, size);
    return copy;
}

// A line of `columns` blanks in `background`.
std::unique_ptr<uint8_t[]> packBlank(int columns, TerminalColor background)
{
    if (background.isDefault())
        return nullptr;
    const Header h{uint16_t(columns), 0, 1, PackedFilled, 0, 0};
    const Fill f{background.raw(), 0, 0};
    auto data = std::make_unique_for_overwrite<uint8_t[]>(packedSize(h, f));
    std::memcpy(data.get(), &h, sizeof h);
    std::memcpy(data.get() + sizeof h, &f, sizeof f);
    return data;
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

// Packs `line` into the bytes `storageFor(size)` hands out; null for a blank line that does
// not wrap, which takes none.
template<typename Storage>
uint8_t *packLine(const TerminalLine &line, Storage &&storageFor)
{
    const auto &cells = line.cells;
    const bool filled = !line.fill.isDefault();
    int n = std::min(int(cells.size()), line.used);
    int lead = 0;
    if (!filled) {
        // The cells before `start` are blanks already.
        const int first = std::clamp(line.start, 0, std::max(n, 0));
        while (n > first && cells[size_t(n - 1)].isBlank()
               && !(cells[size_t(n - 1)].flags & TerminalCell::HasCombining))
            --n;
        if (n <= first)
            n = 0;
        if (n == 0 && !line.wrapped)
            return nullptr;
        lead = std::clamp(line.start, 0, n);
        while (lead < n && cells[size_t(lead)] == TerminalCell{})
            ++lead;
    } else {
        // Only the cells between the blanks in the fill's colour at either end are kept.
        TerminalCell blank;
        blank.bg = line.fill;
        n = std::max(n, 0);
        lead = std::clamp(line.start, 0, n);
        while (n > lead && cells[size_t(n - 1)] == blank)
            --n;
        while (lead < n && cells[size_t(lead)] == blank)
            ++lead;
        if (lead == n)
            lead = n = 0;
    }
    // One pass over the cells collects the runs and how wide the characters are; a second
    // writes the characters into the packed line (every line that scrolls off passes here).
    thread_local std::vector<Run> runScratch;
    runScratch.clear();
    // Blanks are stored as spaces so that 0 can mark the right half of a wide character.
    // (Without branches: which cells are blanks or right halves follows no pattern.)
    const auto charOf = [](const TerminalCell &c) {
        return char32_t(-char32_t(c.width != 0)) & (c.ch | char32_t(c.ch == 0) << 5);
    };
    static_assert(U' ' == 1u << 5);
    const TerminalCell *const first = cells.data() + lead;
    const TerminalCell *const last = cells.data() + n;
    // Every character's bits together: below 0x100 (0x10000) exactly when the widest is.
    char32_t bits = 0;
    // A cell's colours and attributes as one value: a run's end costs one comparison.
    const auto penOf = [](const TerminalCell &c) {
        uint64_t colours;
        std::memcpy(&colours, &c.fg, sizeof colours);
        return std::pair(colours, c.attrs);
    };
    static_assert(offsetof(TerminalCell, bg) == offsetof(TerminalCell, fg) + 4);
    for (const TerminalCell *c = first; c < last;) {
        const auto pen = penOf(*c);
        runScratch.push_back(Run{uint16_t(c - cells.data()), c->attrs, 0, c->fg.raw(), c->bg.raw()});
        do {
            bits |= c->ch; // a blank's space and a right half's 0 change nothing
            ++c;
        } while (c < last && penOf(*c) == pen);
    }
    const int runs = int(runScratch.size());
    const uint8_t charBytes = bits < 0x100 ? 1 : bits < 0x10000 ? 2 : 4;
    size_t combiningBytes = 0;
    for (const auto &[col, marks] : line.combining)
        if (col < n)
            combiningBytes += 4 + 4 * marks.size();
    combiningBytes = std::min<size_t>(combiningBytes, 0xFFFF);

    const uint8_t flags = uint8_t((line.wrapped ? PackedWrapped : 0) | (filled ? PackedFilled : 0));
    const int total = filled ? int(cells.size()) : n;
    Header h{uint16_t(total), uint16_t(runs), charBytes, flags, uint16_t(combiningBytes), uint16_t(lead)};
    const Fill f{line.fill.raw(), uint16_t(n), 0};
    uint8_t *const p = storageFor(packedSize(h, f));
    std::memcpy(p, &h, sizeof h);
    if (filled)
        std::memcpy(p + sizeof h, &f, sizeof f);
    uint8_t *runOut = const_cast<uint8_t *>(runsOf(p, h));
    if (runs > 0) // a blank line has no runs, and an unused scratch vector no storage
        std::memcpy(runOut, runScratch.data(), size_t(runs) * sizeof(Run));
    uint8_t *charOut = runOut + size_t(runs) * sizeof(Run);
    const int stored = n - lead;
    switch (charBytes) {
    case 1:
        for (int i = 0; i < stored; ++i)
            charOut[i] = uint8_t(charOf(first[i]));
        break;
    case 2:
        for (int i = 0; i < stored; ++i) {
            const uint16_t v = uint16_t(charOf(first[i]));
            std::memcpy(charOut + 2 * i, &v, 2);
        }
        break;
    default:
        for (int i = 0; i < stored; ++i) {
            const uint32_t v = uint32_t(charOf(first[i]));
            std::memcpy(charOut + 4 * i, &v, 4);
        }
    }
    uint8_t *combOut = charOut + size_t(stored) * charBytes;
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
    return p;
}

void unpackInto(const uint8_t *p, int columns, TerminalLine &out)
{
    const Header h = headerOf(p);
    const Fill f = p ? fillOf(p, h) : Fill{0, h.cells, 0};
    out.cells.assign(size_t(columns), TerminalCell{});
    out.unsettled = false;
    out.fill = TerminalColor::fromRaw(f.bg);
    const int cells = std::min<int>(h.cells, columns);
    const int n = std::min<int>(f.charEnd, columns);
    out.used = n;
    out.start = std::min<int>(h.lead, n);
    if (!out.fill.isDefault()) {
        TerminalCell blank;
        blank.bg = out.fill;
        std::fill(out.cells.begin(), out.cells.begin() + out.start, blank);
        std::fill(out.cells.begin() + std::max(n, out.start), out.cells.begin() + cells, blank);
        // Cells past the line's own width are default blanks.
        if (cells < columns)
            out.used = columns;
        else if (out.used <= out.start)
            out.start = out.used = 0;
    }
    out.combining.clear();
    out.wrapped = h.flags & PackedWrapped;
    if (!p)
        return;
    const uint8_t *runs = runsOf(p, h);
    const uint8_t *chars = runs + size_t(h.runs) * sizeof(Run);
    int run = -1;
    int nextRunStart = h.runs > 0 ? readAt<Run>(runs).start : INT32_MAX;
    Run current{};
    for (int i = h.lead; i < n; ++i) {
        while (i >= nextRunStart) {
            ++run;
            current = readAt<Run>(runs + size_t(run) * sizeof(Run));
            nextRunStart = run + 1 < h.runs ? readAt<Run>(runs + size_t(run + 1) * sizeof(Run)).start : INT32_MAX;
        }
        TerminalCell &c = out.cells[size_t(i)];
        c.fg = TerminalColor::fromRaw(current.fg);
        c.bg = TerminalColor::fromRaw(current.bg);
        c.attrs = current.attrs;
        const char32_t ch = charAt(chars, h.charBytes, i - h.lead);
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
    const uint8_t *comb = chars + size_t(f.charEnd - h.lead) * h.charBytes;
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

const uint8_t *TerminalScrollback::at(int index) const
{
    // Without runs of blank lines each block is one line.
    if (m_blocks.size() == size_t(m_count))
        return m_blocks[size_t(index)].line;
    const qint64 id = m_dropped + index;
    const auto after = std::upper_bound(m_blocks.begin(), m_blocks.end(), id,
                                        [](qint64 value, const Block &block) { return value < block.first; });
    return std::prev(after)->line;
}

namespace {
constexpr size_t kFirstChunkBytes = 4096;
constexpr size_t kChunkBytes = 64 * 1024;
} // namespace

uint8_t *TerminalScrollback::reserve(size_t size)
{
    if (!m_chunks.empty()) {
        Chunk &newest = m_chunks.back();
        if (newest.size - newest.used >= size)
            return newest.data.get() + newest.used;
        // Only the newest chunk may hold no line: one too small for this one goes.
        if (newest.lines == 0)
            m_chunks.pop_back();
    }
    // A short scrollback takes little; a long one comes in chunks of kChunkBytes.
    const size_t wanted = std::max(size, std::min(kChunkBytes, kFirstChunkBytes << std::min<size_t>(m_chunks.size(), 4)));
    Chunk chunk;
    if (m_spareChunk.data && m_spareChunk.size >= wanted) {
        chunk = std::move(m_spareChunk);
        m_spareChunk = Chunk{};
    } else {
        chunk.data = std::make_unique_for_overwrite<uint8_t[]>(wanted);
        chunk.size = wanted;
    }
    chunk.used = 0;
    chunk.lines = 0;
    m_chunks.push_back(std::move(chunk));
    return m_chunks.back().data.get();
}

void TerminalScrollback::appendReserved(uint8_t *line, qint64 count)
{
    // A line joins the run of the same line before it.
    if (m_blocks.empty() || !samePacked(m_blocks.back().line, line)) {
        if (line) {
            Chunk &newest = m_chunks.back();
            newest.used += packedSize(line);
            ++newest.lines;
        }
        m_blocks.push_back(Block{line, m_dropped + m_count});
    }
    m_count += int(count);
}

void TerminalScrollback::append(const uint8_t *line, qint64 count)
{
    uint8_t *stored = nullptr;
    if (line) {
        const size_t size = packedSize(line);
        stored = reserve(size);
        std::memcpy(stored, line, size);
    }
    appendReserved(stored, count);
}

void TerminalScrollback::releaseFront(const uint8_t *line)
{
    if (!line)
        return;
    // Lines lie in the chunks in the order of the blocks, and every chunk before the
    // newest holds one: the oldest line is in the first chunk.
    --m_chunks.front().lines;
    while (m_chunks.size() > 1 && m_chunks.front().lines == 0) {
        if (m_chunks.front().size >= m_spareChunk.size)
            m_spareChunk = std::move(m_chunks.front());
        m_chunks.pop_front();
    }
    if (m_chunks.front().lines == 0)
        m_chunks.front().used = 0;
}

void TerminalScrollback::releaseBack(const uint8_t *line)
{
    if (!line)
        return;
    if (m_chunks.size() > 1 && m_chunks.back().lines == 0)
        m_chunks.pop_back();
    Chunk &newest = m_chunks.back();
    --newest.lines;
    // The newest line is the last one written into its chunk.
    newest.used = newest.lines > 0 ? size_t(line - newest.data.get()) : 0;
    if (newest.lines == 0 && m_chunks.size() > 1)
        m_chunks.pop_back();
}

void TerminalScrollback::dropOldest(qint64 count)
{
    m_dropped += count;
    m_count -= int(count);
    while (!m_blocks.empty()) {
        const qint64 next = m_blocks.size() > 1 ? m_blocks[1].first : m_dropped + m_count;
        if (next > m_dropped) {
            m_blocks.front().first = m_dropped; // what is left of a run
            break;
        }
        releaseFront(m_blocks.front().line);
        m_blocks.pop_front();
    }
}

void TerminalScrollback::setLimit(int limit)
{
    limit = std::max(0, limit);
    if (m_count > limit)
        dropOldest(m_count - limit);
    m_limit = limit;
    if (m_limit == 0) { // nothing is kept any more: neither is room for it
        std::deque<Chunk>().swap(m_chunks);
        m_spareChunk = Chunk{};
    }
}

void TerminalScrollback::push(const TerminalLine &line)
{
    if (m_limit == 0) {
        ++m_dropped;
        return;
    }
    if (m_count == m_limit)
        dropOldest(1);
    appendReserved(packLine(line, [this](size_t size) { return reserve(size); }), 1);
}

void TerminalScrollback::push(Packed line)
{
    if (m_limit == 0) {
        ++m_dropped;
        return;
    }
    if (m_count == m_limit)
        dropOldest(1);
    append(line.get(), 1);
}

void TerminalScrollback::pushBlank(qint64 count, int columns, TerminalColor background)
{
    if (count <= 0)
        return;
    if (m_limit == 0) {
        m_dropped += count;
        return;
    }
    Packed line = packBlank(std::clamp(columns, 1, kMaxColumns), background);
    if (count >= m_limit) {
        dropAll(count - m_limit);
        append(line.get(), m_limit);
        return;
    }
    if (const qint64 over = m_count + count - m_limit; over > 0)
        dropOldest(over);
    append(line.get(), count);
}

std::vector<TerminalScrollback::Packed> TerminalScrollback::takeAll()
{
    std::vector<Packed> lines;
    lines.reserve(size_t(m_count));
    for (size_t k = 0; k < m_blocks.size(); ++k) {
        const qint64 next = k + 1 < m_blocks.size() ? m_blocks[k + 1].first : m_dropped + m_count;
        for (qint64 id = m_blocks[k].first; id < next; ++id)
            lines.push_back(copyPacked(m_blocks[k].line));
    }
    m_blocks.clear();
    m_chunks.clear();
    m_count = 0;
    return lines;
}

TerminalScrollback::Packed TerminalScrollback::pack(const TerminalLine &line)
{
    Packed packed;
    packLine(line, [&packed](size_t size) {
        packed = std::make_unique_for_overwrite<uint8_t[]>(size);
        return packed.get();
    });
    return packed;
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
    unpackInto(at(index), columns, out);
}

bool TerminalScrollback::isWrapped(int index) const
{
    return headerOf(at(index)).flags & PackedWrapped;
}

void TerminalScrollback::appendText(int index, int columns, std::u16string &out, std::vector<int> *columnOfChar,
                                    bool trimRight) const
{
    const uint8_t *p = at(index);
    if (!p)
        return;
    const Header h = headerOf(p);
    if (h.combiningBytes > 0) {
        TerminalLine line;
        unpackInto(p, std::min<int>(h.cells, columns), line);
        line.appendText(out, columnOfChar, trimRight);
        return;
    }
    const uint8_t *chars = runsOf(p, h) + size_t(h.runs) * sizeof(Run);
    const int lead = h.lead;
    const int cells = std::min<int>(h.cells, columns);
    int end = std::min<int>(fillOf(p, h).charEnd, columns);
    if (trimRight)
        while (end > lead && charAt(chars, h.charBytes, end - 1 - lead) == U' ')
            --end;
    if (trimRight && end <= lead)
        return;
    for (int i = 0; i < std::min(lead, end); ++i) {
        out.push_back(u' ');
        if (columnOfChar)
            columnOfChar->push_back(i);
    }
    for (int i = lead; i < end; ++i) {
        char32_t ch = charAt(chars, h.charBytes, i - lead);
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
    // The blanks in a colour after the characters.
    for (int i = end; !trimRight && i < cells; ++i) {
        out.push_back(u' ');
        if (columnOfChar)
            columnOfChar->push_back(i);
    }
}

bool TerminalScrollback::popNewest(int columns, TerminalLine &out)
{
    if (m_count == 0)
        return false;
    Block &newest = m_blocks.back();
    unpackInto(newest.line, columns, out);
    --m_count;
    if (newest.first == m_dropped + m_count) {
        releaseBack(newest.line);
        m_blocks.pop_back();
    }
    return true;
}

void TerminalScrollback::clear()
{
    m_dropped += m_count;
    std::deque<Block>().swap(m_blocks);
    std::deque<Chunk>().swap(m_chunks);
    m_spareChunk = Chunk{};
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
    for (const Block &block : m_blocks)
        total += packedSize(block.line);
    return total;
}

} // namespace obre
