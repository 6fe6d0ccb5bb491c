#include "kubernetes/ui/inspector/InspFlowLayout.h"

#include <QWidget>

namespace obre {

InspFlowLayout::InspFlowLayout(int spacing, QWidget *parent)
    : QLayout(parent)
    , m_gap(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

InspFlowLayout::~InspFlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void InspFlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *InspFlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

QSize InspFlowLayout::sizeHint() const
{
    // On one line when nothing limits the width.
    int width = 0;
    int height = 0;
    for (const QLayoutItem *item : m_items) {
        const QSize size = item->sizeHint();
        width += size.width() + (width > 0 ? m_gap : 0);
        height = std::max(height, size.height());
    }
    return {width, height};
}

QSize InspFlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    return size;
}

int InspFlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

void InspFlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int InspFlowLayout::arrange(const QRect &rect, bool place) const
{
    int x = rect.x();
    int y = rect.y();
    int lineHeight = 0;
    for (QLayoutItem *item : m_items) {
        const QSize size = item->sizeHint();
        if (x > rect.x() && x + size.width() > rect.right() + 1) {
            y += lineHeight + m_gap;
            x = rect.x();
            lineHeight = 0;
        }
        if (place)
            item->setGeometry(QRect(QPoint(x, y), size));
        lineHeight = std::max(lineHeight, size.height());
        x += size.width() + m_gap;
    }
    return y + lineHeight - rect.y();
}

} // namespace obre

#include "moc_InspFlowLayout.cpp"
