/*
 * Places a list of widgets under one another without a QLayout. Changes arrive as a LayoutRequest
 * event or a resize, and both end in place(), which sets the geometries. The size hints compute
 * the same total through contentHeight(), so the two calculations must stay in step.
 */
#include "monitoring/ui/workspace/MonitoringRowStack.h"

#include <QCoreApplication>
#include <QEvent>

namespace obre {

MonitoringRowStack::MonitoringRowStack(int margin, int spacing, QWidget *parent)
    : QWidget(parent)
    , m_margin(margin)
    , m_spacing(spacing)
{
}

void MonitoringRowStack::setEntries(QList<QWidget *> entries)
{
    m_entries = std::move(entries);
    // QWidget::setParent makes a widget invisible, so an entry moved into a stack already on
    // screen must be shown afterwards to get a place.
    for (QWidget *entry : std::as_const(m_entries))
        if (entry->parentWidget() != this)
            entry->setParent(this);
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
    updateGeometry();
}

int MonitoringRowStack::entryHeight(QWidget *entry, int width) const
{
    const int height = entry->hasHeightForWidth() ? entry->heightForWidth(width) : entry->sizeHint().height();
    // setGeometry() would enforce these limits anyway; applying them here keeps the next row's
    // position in line with the real height.
    return std::clamp(height, entry->minimumHeight(), entry->maximumHeight());
}

int MonitoringRowStack::contentHeight(int width) const
{
    int height = 0;
    bool first = true;
    for (QWidget *entry : m_entries)
        if (!entry->isHidden()) {
            // Spacing goes before every shown row but the first. With margin 4, spacing 3 and rows
            // of 36 and 54, the result is 4 + 36 + 3 + 54 + 4 = 101.
            height += entryHeight(entry, width) + (first ? 0 : m_spacing);
            first = false;
        }
    return m_margin + height + m_margin;
}

QSize MonitoringRowStack::sizeHint() const
{
    int width = 0;
    for (QWidget *entry : m_entries)
        if (!entry->isHidden())
            width = std::max(width, entry->sizeHint().width());
    // The height is for the current width, not for the width being hinted.
    return {width, contentHeight(this->width())};
}

QSize MonitoringRowStack::minimumSizeHint() const
{
    return {0, contentHeight(width())};
}

bool MonitoringRowStack::event(QEvent *event)
{
    // Posted (and merged into one) whenever an entry is shown, hidden or changes its size.
    if (event->type() == QEvent::LayoutRequest)
        place();
    return QWidget::event(event);
}

void MonitoringRowStack::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void MonitoringRowStack::place()
{
    const int width = this->width();
    int y = m_margin;
    bool first = true;
    for (QWidget *entry : std::as_const(m_entries)) {
        if (entry->isHidden())
            continue;
        if (!first)
            y += m_spacing;
        first = false;
        const int height = entryHeight(entry, width);
        entry->setGeometry(0, y, width, height);
        y += height;
    }
    const int total = y + m_margin;
    // Asking for new geometry only when the total changes keeps a resize by the holder from
    // setting off another round.
    if (total != m_placedHeight) {
        m_placedHeight = total;
        // Whoever holds the stack sizes it from its hints.
        updateGeometry();
    }
}

} // namespace obre

#include "moc_MonitoringRowStack.cpp"
