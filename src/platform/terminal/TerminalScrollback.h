#pragma once

#include "platform/terminal/TerminalCell.h"

#include <QtGlobal>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace obre {

// Lines that scrolled off the top of the screen, oldest first, at most `limit` of them.
// Each line is packed into one run of bytes: its characters at 1, 2 or 4 bytes each (the
// narrowest that holds them), runs of equal colours and attributes, trailing blanks
// dropped; a blank line that does not wrap takes none, and a run of the same line is kept
// as the line once and its count. A screen's worth of cells costs 16 bytes each; a scrollback cell about one.
// The packed lines follow each other in chunks of storage, oldest first, so that a full
// scrollback dropping its oldest line for each new one costs no allocation per line.
class TerminalScrollback {
public:
    // The widest line a packed line can hold.
    static constexpr int kMaxColumns = 0xFFFF;

    explicit TerminalScrollback(int limit = 10000);

    int count() const { return m_count; }
    int limit() const { return m_limit; }
    // Keeps the newest lines when the limit shrinks.
    void setLimit(int limit);
    // Lines ever dropped off the front (limit or clear); the stable number of line 0.
    qint64 dropped() const { return m_dropped; }

    void push(const TerminalLine &line);
    // `count` blank lines that do not wrap, at the cost of one: in the default background, or
    // `columns` wide in `background`.
    void pushBlank(qint64 count, int columns = 0, TerminalColor background = {});
    // Index 0 is the oldest line. `columns` pads or cuts the cells.
    void unpack(int index, int columns, TerminalLine &out) const;
    bool isWrapped(int index) const;
    // The text of the line's first `columns` cells.
    void appendText(int index, int columns, std::u16string &out, std::vector<int> *columnOfChar, bool trimRight) const;
    // Takes the newest line out again (the screen grows back into the scrollback).
    bool popNewest(int columns, TerminalLine &out);
    void clear();
    // Drops every line, counting `more` lines pushed and dropped besides: what pushing more
    // than the limit leaves before the last `limit` of them.
    void dropAll(qint64 more);

    // Bytes held by the packed lines (not counting the index of pointers or the chunks' room).
    size_t packedBytes() const;

    // One line in its packed form, for rewrapping without unpacking lines that keep their shape.
    using Packed = std::unique_ptr<uint8_t[]>;
    static Packed pack(const TerminalLine &line);
    static void unpack(const Packed &line, int columns, TerminalLine &out);
    static int cellCount(const Packed &line);
    static bool isWrapped(const Packed &line);
    // Moves every line out, oldest first; the count of dropped lines stays.
    std::vector<Packed> takeAll();
    // Appends a packed line, dropping the oldest when full.
    void push(Packed line);

private:
    // A line, repeated up to the next block's `first` (empty: a blank line).
    // `first` is the line's stable number.
    struct Block {
        const uint8_t *line;
        qint64 first;
    };
    // Storage for packed lines; `lines` counts the blocks whose line lies in it.
    struct Chunk {
        std::unique_ptr<uint8_t[]> data;
        size_t size = 0;
        size_t used = 0;
        int lines = 0;
    };
    const uint8_t *at(int index) const;
    // Room for `size` bytes at the end of the newest chunk, for the line appended next.
    uint8_t *reserve(size_t size);
    // Appends the line last written into reserve(): kept, or given back as the same line
    // as the one before it.
    void appendReserved(uint8_t *line, qint64 count);
    void append(const uint8_t *line, qint64 count);
    void dropOldest(qint64 count);
    // The line of a block leaving the front or the back.
    void releaseFront(const uint8_t *line);
    void releaseBack(const uint8_t *line);

    std::deque<Block> m_blocks;
    std::deque<Chunk> m_chunks; // every one holds a line but when it is the only one
    Chunk m_spareChunk;
    int m_count = 0;
    int m_limit;
    qint64 m_dropped = 0;
};

} // namespace obre
