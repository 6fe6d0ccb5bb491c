/*
 * Turns pointer events from the table's viewport and other watched widgets into one hovered row,
 * and cross-fades its highlight. The event filter stores the pointer's place in viewport
 * coordinates, then follow() asks the table which row lies there, starts the fade and emits
 * rowChanged. Scrolling and row changes call follow() again with the stored place, since the rows
 * can move under a pointer that stays still. The table needs its model before a K8sRowHover is
 * built, because the model's signals are connected in the constructor.
 */
#include "kubernetes/ui/workspace/K8sRowHover.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableView>

namespace obre {

K8sRowFade::K8sRowFade(int durationMs, QObject *parent)
    : QObject(parent)
{
    m_progress.setDuration(durationMs);
    m_progress.setStartValue(0.0);
    m_progress.setEndValue(1.0);
    m_progress.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&m_progress, &QVariantAnimation::valueChanged, this, [this] { emit stepped(m_row, m_previous); });
    // One more step after the animation has stopped: isRunning() is then false, and strength()
    // gives 1 for the new row and 0 for the one left.
    connect(&m_progress, &QVariantAnimation::finished, this, [this] { emit stepped(m_row, m_previous); });
}

void K8sRowFade::moveTo(int row)
{
    if (row == m_row)
        return;
    m_progress.stop();
    m_previous = m_row;
    m_row = row;
    m_progress.start();
}

double K8sRowFade::strength(int row) const
{
    // -1 stands for no row and would otherwise match m_row or m_previous. At 25 ms of a 100 ms
    // move the eased progress is 0.125, so the new row shows 0.125 and the old one 0.875.
    if (row < 0)
        return 0.0;
    const double done = isRunning() ? m_progress.currentValue().toDouble() : 1.0;
    if (row == m_row)
        return done;
    if (row == m_previous)
        return 1.0 - done;
    return 0.0;
}

K8sRowHover::K8sRowHover(QTableView *table)
    : QObject(table)
    , m_table(table)
{
    watch(table->viewport());
    connect(table->verticalScrollBar(), &QScrollBar::valueChanged, this, &K8sRowHover::follow);
    if (QAbstractItemModel *model = table->model()) {
        for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            connect(model, signal, this, &K8sRowHover::follow);
        connect(model, &QAbstractItemModel::layoutChanged, this, &K8sRowHover::follow);
        connect(model, &QAbstractItemModel::modelReset, this, &K8sRowHover::follow);
    }
}

void K8sRowHover::watch(QWidget *area)
{
    area->setMouseTracking(true);
    area->installEventFilter(this);
}

bool K8sRowHover::eventFilter(QObject *watched, QEvent *event)
{
    auto *area = static_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::Enter:
        pointerAt(area, static_cast<QEnterEvent *>(event)->position().toPoint());
        break;
    case QEvent::MouseMove:
        pointerAt(area, static_cast<QMouseEvent *>(event)->position().toPoint());
        break;
    case QEvent::Leave:
    case QEvent::Hide:
        pointerLeft(area);
        break;
    default:
        break;
    }
    return false;
}

void K8sRowHover::pointerAt(QWidget *area, const QPoint &local)
{
    m_area = area;
    // The way through global coordinates gives a point in the strip beside the rows the same y
    // scale as one in the viewport, which rowAt() expects.
    m_at = m_table->viewport()->mapFromGlobal(area->mapToGlobal(local));
    follow();
}

void K8sRowHover::pointerLeft(QWidget *area)
{
    if (area != m_area)
        return;
    // The pointer may be passing into the next area, whose enter comes right after this leave:
    // the row is let go only when no area took it over, so it never blinks off on the way.
    QMetaObject::invokeMethod(
        this,
        [this, left = QPointer(area)] {
            // If the widget was destroyed in the meantime, both pointers are null and compare
            // equal, so the row is still let go.
            if (m_area != left)
                return;
            m_area = nullptr;
            m_at.reset();
            follow();
        },
        Qt::QueuedConnection);
}

void K8sRowHover::follow()
{
    const int row = m_at ? m_table->rowAt(m_at->y()) : -1;
    if (row == m_row)
        return;
    const int previous = m_row;
    // Stored before the signals go out, so that a slot reading row() gets the new row.
    m_row = row;
    m_fade.moveTo(row);
    emit rowChanged(row, previous);
}

} // namespace obre

#include "moc_K8sRowHover.cpp"
