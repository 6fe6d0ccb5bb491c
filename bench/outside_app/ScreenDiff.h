#pragma once

// Where two pictures of one window differ, for finding a terminal's cells from outside: the
// echo of a key at a prompt changes exactly the cell the cursor stood on and the next one.

#include <QImage>
#include <QRect>

#include <optional>

namespace obre::bench {

// The smallest rectangle holding every pixel that differs between `before` and `after` (of the
// same size), leaving out the pixels `unsteady` marks (non-zero), which change by themselves;
// none when nothing differs or the sizes do not match.
inline std::optional<QRect> changedBox(const QImage &before, const QImage &after, const QImage &unsteady = {})
{
    if (before.size() != after.size() || before.isNull())
        return std::nullopt;
    const QImage a = before.convertToFormat(QImage::Format_RGB32);
    const QImage b = after.convertToFormat(QImage::Format_RGB32);
    const bool masked = unsteady.size() == before.size();
    const QImage mask = masked ? unsteady.convertToFormat(QImage::Format_RGB32) : QImage();
    int left = a.width(), top = a.height(), right = -1, bottom = -1;
    for (int y = 0; y < a.height(); ++y) {
        const auto *ra = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *rb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        const auto *rm = masked ? reinterpret_cast<const QRgb *>(mask.constScanLine(y)) : nullptr;
        for (int x = 0; x < a.width(); ++x) {
            if (((ra[x] ^ rb[x]) & 0xffffff) == 0 || (rm && (rm[x] & 0xffffff) != 0))
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0)
        return std::nullopt;
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// Marks in `unsteady` (made when null) every pixel that differs between the two pictures.
inline void markUnsteady(QImage &unsteady, const QImage &before, const QImage &after)
{
    if (before.size() != after.size())
        return;
    if (unsteady.size() != before.size()) {
        unsteady = QImage(before.size(), QImage::Format_RGB32);
        unsteady.fill(0);
    }
    const QImage a = before.convertToFormat(QImage::Format_RGB32);
    const QImage b = after.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < a.height(); ++y) {
        const auto *ra = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *rb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        auto *rm = reinterpret_cast<QRgb *>(unsteady.scanLine(y));
        for (int x = 0; x < a.width(); ++x)
            if (((ra[x] ^ rb[x]) & 0xffffff) != 0)
                rm[x] = 0xffffffff;
    }
}

// A terminal's grid found from the box a key's echo changed at a prompt of `promptColumns`
// characters on the first row, where the cursor is a block: the echo fills the cursor's old
// cell and the cursor moves to the next, so the box is two cells wide and one high.
struct CellGrid {
    QRect firstCell; // the top-left cell, in window coordinates
    int cellWidth = 0;
    int cellHeight = 0;

    QRect cell(int column, int row) const
    {
        return {firstCell.x() + column * cellWidth, firstCell.y() + row * cellHeight, cellWidth, cellHeight};
    }
    QRect area(int columns, int rows) const
    {
        return {firstCell.topLeft(), QSize(columns * cellWidth, rows * cellHeight)};
    }
};

inline std::optional<CellGrid> gridFromEcho(const QRect &echoBox, int promptColumns)
{
    if (echoBox.width() < 4 || echoBox.height() < 4)
        return std::nullopt;
    const int cellWidth = (echoBox.width() + 1) / 2;
    const int x = echoBox.x() - promptColumns * cellWidth;
    if (x < 0)
        return std::nullopt;
    return CellGrid{QRect(x, echoBox.y(), cellWidth, echoBox.height()), cellWidth, echoBox.height()};
}

} // namespace obre::bench
