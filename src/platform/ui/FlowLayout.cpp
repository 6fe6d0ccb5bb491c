/*
 * Lays widgets out in wrapping rows. The arithmetic sits in two static functions that walk the
 * same list of sizes: measure() gives the height the rows take and place() gives each item's
 * rectangle. heightForWidth() answers from the first and setGeometry() applies the second, both
 * fed by hints(), so their wrap conditions must stay the same or rows would overrun the height
 * that was granted.
 */
#include "platform/ui/FlowLayout.h"

#include <QWidget>

namespace obre {

FlowLayout::FlowLayout(int spacing, QWidget *parent)
    : QLayout(parent)
    , m_spacing(spacing)
{
    // measure() and place() leave margins out of their sums, so the layout starts with none.
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // QLayout leaves its items to the subclass: takeAt() hands each one over until it returns
    // null, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

QSize FlowLayout::measure(const QList<QSize> &items, std::optional<int> width, int spacing)
{
    const int available = width.value_or(widthWithoutProposal);
    int x = 0;
    int top = 0;
    int rowHeight = 0;
    for (const QSize &item : items) {
        // With width 100, spacing 10 and items 40x20, 50x30 and 30x20, the second ends exactly at
        // 100 and stays; the third wraps to top 40, giving a height of 60.
        if (x > 0 && x + item.width() > available) {
            top += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        x += item.width() + spacing;
        rowHeight = std::max(rowHeight, item.height());
    }
    return {available, top + rowHeight};
}

QList<QRect> FlowLayout::place(const QList<QSize> &items, const QRect &bounds, int spacing)
{
    QList<QRect> out;
    // Right edge as a coordinate past the last pixel, so an item ending exactly there fits.
    const int right = bounds.x() + bounds.width();
    int x = bounds.x();
    int top = bounds.y();
    int rowHeight = 0;
    for (const QSize &item : items) {
        if (x + item.width() > right && x > bounds.x()) {
            top += rowHeight + spacing;
            x = bounds.x();
            rowHeight = 0;
        }
        out.append(QRect(QPoint(x, top), item));
        x += item.width() + spacing;
        rowHeight = std::max(rowHeight, item.height());
    }
    return out;
}

void FlowLayout::addItem(QLayoutItem *item) { m_items.append(item); }
int FlowLayout::count() const { return int(m_items.size()); }
// value() gives null past the end, which is how Qt's walks over a layout know to stop.
QLayoutItem *FlowLayout::itemAt(int index) const { return m_items.value(index); }

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

QList<QSize> FlowLayout::hints() const
{
    QList<QSize> sizes;
    for (QLayoutItem *item : m_items)
        sizes.append(item->sizeHint());
    return sizes;
}

QSize FlowLayout::sizeHint() const { return measure(hints(), std::nullopt, m_spacing); }

QSize FlowLayout::minimumSize() const
{
    // Narrower is fine: rows wrap; the height follows the width through heightForWidth.
    int widest = 0;
    for (const QSize &size : hints())
        widest = std::max(widest, size.width());
    return {widest, 0};
}

int FlowLayout::heightForWidth(int width) const { return measure(hints(), width, m_spacing).height(); }

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QList<QRect> places = place(hints(), rect, m_spacing);
    for (qsizetype i = 0; i < m_items.size(); ++i)
        m_items[i]->setGeometry(places[i]);
}

} // namespace obre
