#include "activity/ui/LogColumns.h"

#include "activity/ui/ActivityStyle.h"
#include "platform/ui/Symbols.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <utility>

namespace obre {

using namespace ActivityStyle;

void LogColumnWidths::set(int &width, int value)
{
    width = std::clamp(value, minColumnWidth, maxColumnWidth);
    emit changed();
}

LogColumnLayout LogColumnWidths::fitted(int lineWidth) const
{
    LogColumnLayout fit{date, status, target, user};
    int excess = fit.date + fit.status + fit.target + fit.user + minSubjectWidth + lineChrome - lineWidth;
    // The target and the user give way first; the date keeps room for "Today at 12:00" and
    // the status for its word as long as it can.
    const std::pair<int *, int> steps[] = {{&fit.target, 80},          {&fit.user, 80},
                                           {&fit.date, 110},           {&fit.status, 70},
                                           {&fit.target, minColumnWidth}, {&fit.user, minColumnWidth},
                                           {&fit.status, minColumnWidth}, {&fit.date, minColumnWidth}};
    for (const auto &[width, floor] : steps) {
        if (excess <= 0)
            break;
        const int give = std::clamp(*width - floor, 0, excess);
        *width -= give;
        excess -= give;
    }
    return fit;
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

void LogColumnHeaderRow::setRowInset(int inset)
{
    if (std::exchange(m_rowInset, inset) != inset)
        update();
}

void LogColumnHeaderRow::layoutCells(QList<Cell> &cells, QList<Handle> &handles) const
{
    // The rows' geometry, so titles stand over their columns: each handle's line takes the place
    // of a row's 1-point separator, and its 8-point grip reaches into the gaps either side.
    constexpr int gap = 18;
    const int h = height();
    // A handle takes the pointer over 8 by 26 points around its line.
    const auto grip = [h](int lineX) { return QRect(lineX - 4, (h - 26) / 2, 8, 26); };
    const int rowWidth = width() - m_rowInset;
    int right = rowWidth - 14 - 16 - gap; // the chevron's place
    const auto fixedFromRight = [&](int w) {
        const QRect r(right - w, 0, w, h);
        right -= w + gap;
        return r;
    };
    const LogColumnLayout fit = m_widths.fitted(rowWidth);
    const QRect user = fixedFromRight(fit.user);
    const QRect targetHandle = grip(fixedFromRight(1).left());
    const QRect target = fixedFromRight(fit.target);
    const QRect statusHandle = grip(fixedFromRight(1).left());
    const QRect status = fixedFromRight(fit.status);
    const QRect divider = grip(fixedFromRight(1).left());
    int left = 14;
    const QRect date(left, 0, fit.date, h);
    left += fit.date + gap;
    const QRect dateHandle = grip(left);
    left += 1 + gap + 30 + gap;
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
        // The chevron keeps its size inside the cell; a title that leaves it no room is cut short.
        const int chevronRoom = active ? 5 + 10 : 0;
        const QFontMetrics metrics(f);
        const QString text =
            metrics.elidedText(title(cell.column), Qt::ElideRight, std::max(0, cell.rect.width() - chevronRoom));
        p.drawText(cell.rect, Qt::AlignVCenter | Qt::AlignLeft, text);
        if (active) {
            const int x = cell.rect.left() + metrics.horizontalAdvance(text) + 5;
            Symbols::icon(m_newestFirst ? QStringLiteral("chevron.down") : QStringLiteral("chevron.up"), hex(primary))
                .paint(&p, QRect(x, (height() - 10) / 2, 10, 10));
        }
    }
    for (const Handle &handle : handles)
        p.fillRect(QRect(handle.rect.left() + 4, (height() - 20) / 2, 1, 20), QColor(255, 255, 255, 89));
}

void LogColumnHeaderRow::mousePressEvent(QMouseEvent *event)
{
    QList<Cell> cells;
    QList<Handle> handles;
    layoutCells(cells, handles);
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    for (const Handle &handle : handles)
        if (!handle.fixed && handle.rect.contains(at)) {
            m_dragging = handle.width;
            m_dragStartX = at.x();
            return;
        }
    // A title is a button: it acts when the press is released over it.
    for (const Cell &cell : cells)
        if (cell.rect.contains(at))
            m_pressedTitle = cell.column;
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
    if (event->button() != Qt::LeftButton)
        return;
    if (const auto pressed = std::exchange(m_pressedTitle, std::nullopt)) {
        QList<Cell> cells;
        QList<Handle> handles;
        layoutCells(cells, handles);
        for (const Cell &cell : cells)
            if (cell.column == *pressed && cell.rect.contains(event->position().toPoint()))
                clickTitle(cell.column);
        return;
    }
    if (!m_dragging)
        return;
    int *width = std::exchange(m_dragging, nullptr);
    m_widths.set(*width, *width + int(event->position().x()) - m_dragStartX);
}

void LogColumnHeaderRow::clickTitle(ActivitySortColumn column)
{
    if (column == m_column)
        m_newestFirst = !m_newestFirst;
    else {
        m_column = column;
        m_newestFirst = true;
    }
    update();
    emit sortChanged(m_column, m_newestFirst);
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
