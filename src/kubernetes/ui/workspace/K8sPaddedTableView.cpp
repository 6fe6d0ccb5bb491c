#include "kubernetes/ui/workspace/K8sPaddedTableView.h"

#include "kubernetes/ui/workspace/K8sCellPainter.h"

#include <QHeaderView>
#include <QScrollBar>

#include <algorithm>

namespace obre {

int K8sPaddedTableView::cellsLeft() const
{
    return -horizontalHeader()->offset();
}

int K8sPaddedTableView::cellsRight() const
{
    return horizontalHeader()->length() - horizontalHeader()->offset();
}

QModelIndex K8sPaddedTableView::indexAt(const QPoint &point) const
{
    const QModelIndex index = QTableView::indexAt(point);
    if (index.isValid() || !model())
        return index;
    const int row = rowAt(point.y());
    const QHeaderView *header = horizontalHeader();
    if (row < 0 || header->count() == 0)
        return index;
    constexpr int pad = K8sRowStyle::cellHorizontalPadding;
    int column = -1;
    if (point.x() < cellsLeft() && point.x() >= cellsLeft() - pad)
        column = header->logicalIndexAt(cellsLeft());
    else if (point.x() >= cellsRight() && point.x() < cellsRight() + pad)
        column = header->logicalIndexAt(cellsRight() - 1);
    return column < 0 ? index : model()->index(row, column, rootIndex());
}

void K8sPaddedTableView::selectRow(int row)
{
    // For the call alone the header stands where the base expects it, its offset the scroll
    // bar's value, so the leading edge holds the first column in view.
    horizontalHeader()->setOffset(horizontalScrollBar()->value());
    QTableView::selectRow(row);
    alignHeader();
}

void K8sPaddedTableView::alignHeader()
{
    const int offset = horizontalScrollBar()->value() - K8sRowStyle::cellHorizontalPadding;
    if (horizontalHeader()->offset() != offset)
        horizontalHeader()->setOffset(offset);
}

void K8sPaddedTableView::scrollContentsBy(int dx, int dy)
{
    // The base sets the header's offset to the scroll bar's value and moves the rows by dx;
    // the header then goes back to the padding's distance behind them.
    QTableView::scrollContentsBy(dx, dy);
    alignHeader();
}

void K8sPaddedTableView::updateGeometries()
{
    QTableView::updateGeometries();
    if (horizontalScrollMode() == ScrollPerPixel) {
        // The base's range for the cells alone, widened by both insets; the viewport without
        // scroll bars counts when everything fits in it, as the base has it.
        const int content = horizontalHeader()->length() + 2 * K8sRowStyle::cellHorizontalPadding;
        int room = viewport()->width();
        const QSize most = maximumViewportSize();
        if (most.width() >= content && most.height() >= verticalHeader()->length())
            room = most.width();
        QScrollBar *bar = horizontalScrollBar();
        bar->setPageStep(room);
        bar->setRange(0, std::max(0, content - room));
    }
    alignHeader();
}

} // namespace obre

#include "moc_K8sPaddedTableView.cpp"
