#include "activity/ui/LogColumns.h"

#include "activity/ui/ActivityStyle.h"
#include "platform/ui/Symbols.h"

#include <QMouseEvent>
#include <QPainter>

namespace obre {

using namespace ActivityStyle;

void LogColumnWidths::set(int &width, int value)
{
    width = std::clamp(value, minColumnWidth, maxColumnWidth);
    emit changed();
}

namespace {
QString title(ActivitySortColumn column)
{
    switch (column) {
    case ActivitySortColumn::date:
        return QStringLiteral("DATE");
    case ActivitySortColumn::subject:
        return QStringLiteral("SUBJECT");
    case ActivitySortColumn::status:
        return QStringLiteral("STATUS");
    case ActivitySortColumn::target:
        return QStringLiteral("TARGET");
    case ActivitySortColumn::user:
        break;
    }
    return QStringLiteral("USER");
}
} // namespace

LogColumnHeaderRow::LogColumnHeaderRow(LogColumnWidths &widths, QWidget *parent)
    : QWidget(parent)
    , m_widths(widths)
{
    setObjectName(QStringLiteral("LogColumnHeaderRow"));
    setFixedHeight(34);
    setMouseTracking(true);
    connect(&m_widths, &LogColumnWidths::changed, this, qOverload<>(&QWidget::update));
}

void LogColumnHeaderRow::setSort(ActivitySortColumn column, bool newestFirst)
{
    m_column = column;
    m_newestFirst = newestFirst;
    update();
}

void LogColumnHeaderRow::layoutCells(QList<Cell> &cells, QList<Handle> &handles) const
{
    constexpr int gap = 18;
    const int h = height();
    int right = width() - 14 - 16 - gap; // the chevron's place
    const auto fixedFromRight = [&](int w) {
        const QRect r(right - w, 0, w, h);
        right -= w + gap;
        return r;
    };
    const QRect user = fixedFromRight(m_widths.user);
    const QRect targetHandle = fixedFromRight(8);
    const QRect target = fixedFromRight(m_widths.target);
    const QRect statusHandle = fixedFromRight(8);
    const QRect status = fixedFromRight(m_widths.status);
    const QRect divider = fixedFromRight(8);
    int left = 14;
    const QRect date(left, 0, m_widths.date, h);
    left += m_widths.date + gap;
    const QRect dateHandle(left, 0, 8, h);
    left += 8 + gap + 30 + gap;
    const QRect subject(left, 0, std::max(0, right + gap - left - gap), h);
    cells = {{ActivitySortColumn::date, date},
             {ActivitySortColumn::subject, subject},
             {ActivitySortColumn::status, status},
             {ActivitySortColumn::target, target},
             {ActivitySortColumn::user, user}};
    handles = {{&m_widths.date, dateHandle, false},
               {nullptr, divider, true},
               {&m_widths.status, statusHandle, false},
               {&m_widths.target, targetHandle, false}};
}

void LogColumnHeaderRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), hex("#1F2126"));
    p.fillRect(QRect(0, height() - 1, width(), 1), hex(border));
    p.fillRect(QRectF(0, 0, width(), 0.5), hex(border));
    QList<Cell> cells;
    QList<Handle> handles;
    layoutCells(cells, handles);
    for (const Cell &cell : cells) {
        const bool active = cell.column == m_column;
        QFont f = textFont(13, QFont::DemiBold);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
        p.setFont(f);
        p.setPen(hex(active ? primary : secondary));
        const QString text = title(cell.column);
        p.drawText(cell.rect, Qt::AlignVCenter | Qt::AlignLeft, text);
        if (active) {
            const int x = cell.rect.left() + QFontMetrics(f).horizontalAdvance(text) + 5;
            Symbols::icon(m_newestFirst ? QStringLiteral("chevron.down") : QStringLiteral("chevron.up"), hex(primary))
                .paint(&p, QRect(x, (height() - 10) / 2, 10, 10));
        }
    }
    for (const Handle &handle : handles)
        p.fillRect(QRect(handle.rect.center().x(), (height() - 20) / 2, 1, 20), QColor(255, 255, 255, 89));
}

void LogColumnHeaderRow::mousePressEvent(QMouseEvent *event)
{
    QList<Cell> cells;
    QList<Handle> handles;
    layoutCells(cells, handles);
    const QPoint at = event->position().toPoint();
    for (const Handle &handle : handles)
        if (!handle.fixed && handle.rect.contains(at)) {
            m_dragging = handle.width;
            m_dragStartX = at.x();
            return;
        }
    for (const Cell &cell : cells) {
        if (!cell.rect.contains(at))
            continue;
        if (cell.column == m_column)
            m_newestFirst = !m_newestFirst;
        else {
            m_column = cell.column;
            m_newestFirst = true;
        }
        update();
        emit sortChanged(m_column, m_newestFirst);
        return;
    }
}

void LogColumnHeaderRow::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging)
        return; // the width changes once, when the drag ends
    QList<Cell> cells;
    QList<Handle> handles;
    layoutCells(cells, handles);
    bool onHandle = false;
    for (const Handle &handle : handles)
        onHandle |= !handle.fixed && handle.rect.contains(event->position().toPoint());
    setCursor(onHandle ? Qt::SplitHCursor : Qt::ArrowCursor);
}

void LogColumnHeaderRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    int *width = std::exchange(m_dragging, nullptr);
    m_widths.set(*width, *width + int(event->position().x()) - m_dragStartX);
}

void LogColumnHeaderRow::dragHandle(ActivitySortColumn column, int dx)
{
    int *width = column == ActivitySortColumn::date ? &m_widths.date
        : column == ActivitySortColumn::status      ? &m_widths.status
        : column == ActivitySortColumn::target      ? &m_widths.target
                                                    : nullptr;
    if (width)
        m_widths.set(*width, *width + dx);
}

} // namespace obre

#include "moc_LogColumns.cpp"
