/*
 * Stacks the sidebar's entries at full width, each at its own height, skipping hidden ones.
 * setEntries() only stores the list and posts a LayoutRequest; place() does the positioning when
 * that event or a resize arrives. It reports a changed total through updateGeometry(), and the
 * holder then reads the size hints.
 */
#include "monitoring/ui/workspace/MonitoringSidebarColumn.h"

#include <QCoreApplication>
#include <QEvent>

namespace obre {

namespace monitoringsidebarcolumn_detail {
// Used by both contentHeight() and place(), so the hinted and the placed height stay equal.
constexpr int topMargin = 4;
constexpr int bottomMargin = 4;
constexpr int spacing = 3;
} // namespace monitoringsidebarcolumn_detail

using namespace monitoringsidebarcolumn_detail;

MonitoringSidebarColumn::MonitoringSidebarColumn(QWidget *parent)
    : QWidget(parent)
{
}

void MonitoringSidebarColumn::setEntries(QList<QWidget *> entries)
{
    m_entries = std::move(entries);
    for (QWidget *entry : std::as_const(m_entries))
        if (entry->parentWidget() != this)
            entry->setParent(this);
    // Posted rather than placed directly, so rows shown or hidden later in the same turn are
    // covered by the same pass.
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
    updateGeometry();
}

int MonitoringSidebarColumn::entryHeight(QWidget *entry, int width) const
{
    const int height = entry->hasHeightForWidth() ? entry->heightForWidth(width) : entry->sizeHint().height();
    return std::clamp(height, entry->minimumHeight(), entry->maximumHeight());
}

int MonitoringSidebarColumn::contentHeight(int width) const
{
    int height = 0;
    bool first = true;
    // isHidden() concerns the entry itself. isVisible() would also be false while the column is
    // off screen, and the height would then collapse to the margins.
    for (QWidget *entry : m_entries)
        if (!entry->isHidden()) {
            height += entryHeight(entry, width) + (first ? 0 : spacing);
            first = false;
        }
    return topMargin + height + bottomMargin;
}

QSize MonitoringSidebarColumn::sizeHint() const
{
    int width = 0;
    for (QWidget *entry : m_entries)
        if (!entry->isHidden())
            width = std::max(width, entry->sizeHint().width());
    return {width, contentHeight(this->width())};
}

QSize MonitoringSidebarColumn::minimumSizeHint() const
{
    // A minimum width of 0 lets the sidebar become narrower than its rows' hints, while the full
    // height is still required.
    return {0, contentHeight(width())};
}

bool MonitoringSidebarColumn::event(QEvent *event)
{
    // Posted (and merged into one) whenever an entry is shown, hidden or changes its size.
    if (event->type() == QEvent::LayoutRequest)
        place();
    return QWidget::event(event);
}

void MonitoringSidebarColumn::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void MonitoringSidebarColumn::place()
{
    const int width = this->width();
    int y = topMargin;
    bool first = true;
    for (QWidget *entry : std::as_const(m_entries)) {
        // A hidden entry takes no spacing either: of rows 40, 40 and 36 with the second hidden,
        // the total is 4 + 40 + 3 + 36 + 4 = 87.
        if (entry->isHidden())
            continue;
        if (!first)
            y += spacing;
        first = false;
        const int height = entryHeight(entry, width);
        entry->setGeometry(0, y, width, height);
        y += height;
    }
    const int total = y + bottomMargin;
    // m_placedHeight starts at -1, which no total equals, so the first pass always reports its
    // height.
    if (total != m_placedHeight) {
        m_placedHeight = total;
        // The scroll area sizes the column from its hints.
        updateGeometry();
    }
}

} // namespace obre

#include "moc_MonitoringSidebarColumn.cpp"
