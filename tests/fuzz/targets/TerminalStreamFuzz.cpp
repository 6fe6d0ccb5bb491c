// A host's output into the terminal engine, with the window resized between chunks. The input
// is the output itself; byte 0xFF (never part of UTF-8) and the byte after it are an action
// instead: 0x00-0x3F resize (the low three bits pick the rows, the next three the columns,
// from the tables below), 0x40-0x7F end a chunk, 0x80-0xBF clear the scrollback, 0xC0-0xFF set
// its limit. The first byte picks the starting size the same way.
#include "FuzzTarget.h"
#include "platform/terminal/TerminalEngine.h"

#include <QByteArrayView>

#include <array>

namespace obre::fuzz::terminal_stream {

namespace {

constexpr std::array<int, 8> rowChoices{1, 2, 3, 24, 50, 100, 200, 400};
constexpr std::array<int, 8> columnChoices{1, 2, 3, 10, 80, 200, 500, 1000};
// Sizes come from the user's window, not from the host: a few are enough to reach every path.
constexpr int maxResizes = 8;

Verdict cursorInside(const TerminalEngine &engine, const char *after)
{
    const TerminalCursor cursor = engine.cursor();
    if (cursor.row < 0 || cursor.row >= engine.rows() || cursor.col < 0 || cursor.col >= engine.columns())
        return QStringLiteral("after %1 the cursor is at row %2, column %3 of a %4x%5 screen")
            .arg(QLatin1StringView(after))
            .arg(cursor.row)
            .arg(cursor.col)
            .arg(engine.rows())
            .arg(engine.columns());
    return {};
}

// Every row as wide as the screen, wide characters with both halves, nothing outside what a
// row holds but blanks in its fill (a row erased in a colour keeps it as the fill).
Verdict rowsWellFormed(const TerminalScreen &screen)
{
    for (int r = 0; r < screen.rows(); ++r) {
        const TerminalLine &line = screen.row(r);
        TerminalCell blank;
        blank.bg = line.fill;
        if (int(line.cells.size()) != screen.columns())
            return QStringLiteral("row %1 has %2 cells on a screen %3 wide")
                .arg(r)
                .arg(line.cells.size())
                .arg(screen.columns());
        for (int c = 0; c < screen.columns(); ++c) {
            const TerminalCell &cell = line.cells[size_t(c)];
            if (cell.width == 0 && (c == 0 || line.cells[size_t(c - 1)].width != 2))
                return QStringLiteral("row %1, column %2: the right half of no wide character").arg(r).arg(c);
            if (cell.width == 2 && (c + 1 >= screen.columns() || line.cells[size_t(c + 1)].width != 0))
                return QStringLiteral("row %1, column %2: a wide character without its right half").arg(r).arg(c);
            if ((c >= line.used || c < line.start || line.used <= line.start) && !(cell == blank))
                return QStringLiteral("row %1, column %2: a cell past the row's end").arg(r).arg(c);
        }
    }
    for (qint64 id = screen.firstLineId(); id <= screen.lastLineId(); ++id)
        screen.lineText(id);
    return {};
}

} // namespace

Verdict fuzzOne(const uint8_t *data, size_t size)
{
    const auto sizeFrom = [](uint8_t choice) {
        return std::pair{rowChoices[choice & 7], columnChoices[(choice >> 3) & 7]};
    };
    const auto [rows, columns] = sizeFrom(size ? data[0] : 0x23);
    TerminalEngine engine(rows, columns);
    engine.setScrollbackLimit(100);
    engine.setOutputHandler([](QByteArrayView) {});

    const char *bytes = reinterpret_cast<const char *>(data);
    size_t chunkStart = size ? 1 : 0;
    int resizes = 0;
    const auto feedTo = [&](size_t end) -> Verdict {
        if (end > chunkStart)
            engine.feed(QByteArrayView(bytes + chunkStart, qsizetype(end - chunkStart)));
        return cursorInside(engine, "output");
    };
    for (size_t i = chunkStart; i < size; ++i) {
        if (data[i] != 0xFF)
            continue;
        if (Verdict v = feedTo(i); !v.isEmpty())
            return v;
        chunkStart = i + 2;
        if (i + 1 >= size)
            break;
        const uint8_t action = data[++i];
        if (action < 0x40) {
            if (resizes++ >= maxResizes)
                continue;
            const auto [newRows, newColumns] = sizeFrom(action);
            engine.resize(newRows, newColumns);
            if (engine.rows() != newRows || engine.columns() != newColumns)
                return QStringLiteral("resized to %1x%2, the screen is %3x%4")
                    .arg(newRows)
                    .arg(newColumns)
                    .arg(engine.rows())
                    .arg(engine.columns());
            if (Verdict v = cursorInside(engine, "a resize"); !v.isEmpty())
                return v;
        } else if (action < 0x80) {
            // The end of a chunk: nothing more to do.
        } else if (action < 0xC0) {
            engine.clearScrollback();
        } else {
            engine.setScrollbackLimit((action & 0x3F) * 10);
        }
    }
    if (chunkStart < size)
        if (Verdict v = feedTo(size); !v.isEmpty())
            return v;
    return rowsWellFormed(engine.screen());
}

} // namespace obre::fuzz::terminal_stream

OBRE_FUZZ_TARGET(terminal_stream, .timeoutSeconds = 5, .maxLength = 65536)
