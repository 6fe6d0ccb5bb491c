#include "kubernetes/ui/overview/K8sCrashLoopList.h"

#include "kubernetes/ui/workspace/PodCompactRow.h"
#include "kubernetes/workspace/K8sOverviewPods.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <algorithm>

namespace obre {

K8sCrashLoopList::K8sCrashLoopList(const K8sOverviewPods &pods, QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_pods(pods)
    , m_rowHeight(podCompactRowHeight())
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(m_rowHeight);
    connect(&pods, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int) {
        updateRange();
        repaintFrom(first);
    });
    connect(&pods, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &, int first, int) {
        updateRange();
        repaintFrom(first);
    });
    connect(&pods, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                repaintRows(topLeft.row(), bottomRight.row());
            });
    const auto whole = [this] {
        updateRange();
        viewport()->update();
    };
    connect(&pods, &QAbstractItemModel::modelReset, this, whole);
    connect(&pods, &QAbstractItemModel::layoutChanged, this, whole);
    updateRange();
}

std::pair<int, int> K8sCrashLoopList::rowsInSight() const
{
    const int rows = m_pods.rowCount();
    const int top = verticalScrollBar()->value();
    const int first = top / m_rowHeight;
    const int last = std::min(rows - 1, (top + viewport()->height() - 1) / m_rowHeight);
    if (rows == 0 || viewport()->height() <= 0 || first > last)
        return {-1, -1};
    return {first, last};
}

void K8sCrashLoopList::updateRange()
{
    QScrollBar *bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    bar->setRange(0, std::max(0, m_pods.rowCount() * m_rowHeight - viewport()->height()));
}

void K8sCrashLoopList::repaintFrom(int first)
{
    const int top = first * m_rowHeight - verticalScrollBar()->value();
    if (top < viewport()->height())
        viewport()->update(0, std::max(0, top), viewport()->width(), viewport()->height() - std::max(0, top));
}

void K8sCrashLoopList::repaintRows(int first, int last)
{
    const auto [shownFirst, shownLast] = rowsInSight();
    first = std::max(first, shownFirst);
    last = std::min(last, shownLast);
    if (shownFirst < 0 || first > last)
        return;
    const int top = first * m_rowHeight - verticalScrollBar()->value();
    viewport()->update(0, top, viewport()->width(), (last - first + 1) * m_rowHeight);
}

void K8sCrashLoopList::paintEvent(QPaintEvent *event)
{
    const auto [shownFirst, shownLast] = rowsInSight();
    if (shownFirst < 0)
        return;
    QPainter painter(viewport());
    // The rounded corners of the table it stands in clip its rows.
    if (const QWidget *frame = parentWidget()) {
        QPainterPath inner;
        inner.addRoundedRect(QRectF(frame->rect()).adjusted(1, 1, -1, -1).translated(
                                 -QPointF(viewport()->mapTo(frame, QPoint(0, 0)))),
                             6.5, 6.5);
        painter.setClipPath(inner);
    }
    const QRect dirty = event->rect();
    const int offset = verticalScrollBar()->value();
    const int first = std::max(shownFirst, (dirty.top() + offset) / m_rowHeight);
    const int last = std::min(shownLast, (dirty.bottom() + offset) / m_rowHeight);
    for (int row = first; row <= last; ++row) {
        const QRect rect(0, row * m_rowHeight - offset, viewport()->width(), m_rowHeight);
        painter.fillRect(rect, row % 2 == 0 ? QColor(0x25, 0x25, 0x25) : QColor(0x1E, 0x1E, 0x1E));
        paintPodCompactRow(painter, rect, m_pods.podAt(row));
    }
}

void K8sCrashLoopList::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateRange();
}

void K8sCrashLoopList::scrollContentsBy(int, int)
{
    viewport()->update();
}

} // namespace obre

#include "moc_K8sCrashLoopList.cpp"
