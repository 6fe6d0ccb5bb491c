/*
 * Places child widgets for three kinds of page layout and works out the height each needs at a
 * given width. Both answers come from the same arrange pass: heightForWidth runs it without
 * applying, setGeometry applies it to the real rect, so the measured height and the placement
 * agree. A change to wrapping or spacing therefore belongs in arrange, and anything that moves a
 * widget there must stay behind `apply`. The size hints are computed separately and describe the
 * items on a single line.
 */
#include "platform/ui/PageLayouts.h"

#include <QWidget>

#include <algorithm>

namespace obre {

ArrangedLayout::ArrangedLayout(QWidget *parent, int spacing)
    : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(spacing);
}

ArrangedLayout::~ArrangedLayout()
{
    // The layout owns its items but not their widgets, which stay with their parent.
    qDeleteAll(m_items);
}

void ArrangedLayout::insertWidget(int index, QWidget *widget)
{
    // Gives the widget to the layout's parent widget; the item alone would not do that.
    addChildWidget(widget);
    // An index out of range is clamped: with three items, -1 inserts at the front and 99 at the
    // end.
    m_items.insert(std::clamp(index, 0, int(m_items.size())), new QWidgetItem(widget));
    invalidate();
}

QLayoutItem *ArrangedLayout::takeAt(int index)
{
    // The item passes to the caller, who must delete it. Null past the end is what stops the usual
    // loop that empties a layout.
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int ArrangedLayout::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    // The rect has no height because the arrange passes read only its position and width. The
    // margins come off the width first and are added to the result.
    return arrange(QRect(0, 0, width - m.left() - m.right(), 0), false) + m.top() + m.bottom();
}

void ArrangedLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect.marginsRemoved(contentsMargins()), true);
}

QSize FilterBarLayout::sizeHint() const
{
    // The width for one line with the search field at its narrowest: menus of 80 and 100 with a
    // spacing of 8 give 220 + 88 + 108 = 416.
    int width = minSearchWidth;
    int height = 0;
    for (const QLayoutItem *item : m_items.mid(1)) {
        width += spacing() + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    return {width, height};
}

QSize FilterBarLayout::minimumSize() const
{
    int width = 0;
    for (const QLayoutItem *item : m_items.mid(1))
        width = std::max(width, item->sizeHint().width());
    // The bar can shrink to its widest menu, so the height is that of the wrapped form at this
    // width.
    return {width, heightForWidth(width)};
}

int FilterBarLayout::arrange(const QRect &rect, bool apply) const
{
    if (m_items.isEmpty())
        return 0;
    QLayoutItem *search = m_items.first();
    const QList<QLayoutItem *> menus = m_items.mid(1);
    int menusWidth = 0;
    int lineHeight = search->sizeHint().height();
    for (const QLayoutItem *menu : menus) {
        // Each menu counts the gap before it, which includes the one between the search field and
        // the first menu.
        menusWidth += spacing() + menu->sizeHint().width();
        lineHeight = std::max(lineHeight, menu->sizeHint().height());
    }
    int x = rect.x();
    int y = rect.y();
    // With menus taking 196 in all, a width of 416 still holds one line and 415 wraps. On one line
    // the search field takes all the spare width.
    if (rect.width() >= minSearchWidth + menusWidth) {
        const int searchWidth = rect.width() - menusWidth;
        if (apply)
            search->setGeometry(QRect(x, y + (lineHeight - search->sizeHint().height()) / 2, searchWidth,
                                      search->sizeHint().height()));
        x += searchWidth + spacing();
    } else {
        if (apply)
            search->setGeometry(QRect(x, y, rect.width(), search->sizeHint().height()));
        y += search->sizeHint().height() + spacing();
        // The search field has its own line now, so its height must not stretch the menu lines.
        lineHeight = 0;
        for (const QLayoutItem *menu : menus)
            lineHeight = std::max(lineHeight, menu->sizeHint().height());
    }
    for (QLayoutItem *menu : menus) {
        const QSize hint = menu->sizeHint();
        // The first menu on a line is never wrapped, even when it is too wide, as that would leave
        // an empty line above it.
        if (x > rect.x() && x + hint.width() > rect.x() + rect.width()) {
            x = rect.x();
            y += lineHeight + spacing();
        }
        if (apply)
            menu->setGeometry(QRect(QPoint(x, y + (lineHeight - hint.height()) / 2), hint));
        x += hint.width() + spacing();
    }
    return y + lineHeight - rect.y();
}

CardGridLayout::CardGridLayout(QWidget *parent, int spacing, int minCardWidth)
    : ArrangedLayout(parent, spacing)
    , m_minCardWidth(minCardWidth)
{
}

int CardGridLayout::cardMinimum() const
{
    // The column count is based on this, so a card's own minimum width is kept as long as the page
    // has room for one such card.
    int width = m_minCardWidth;
    for (const QLayoutItem *item : m_items)
        width = std::max(width, item->minimumSize().width());
    return width;
}

QSize CardGridLayout::sizeHint() const
{
    const int n = int(m_items.size());
    int height = 0;
    for (const QLayoutItem *item : m_items)
        height = std::max(height, item->sizeHint().height());
    const QMargins m = contentsMargins();
    // All cards on one line: three at 200 with a spacing of 12 want 624, plus margins. The max
    // keeps an empty grid from counting a gap of -1.
    return {n * cardMinimum() + std::max(0, n - 1) * spacing() + m.left() + m.right(), height + m.top() + m.bottom()};
}

QSize CardGridLayout::minimumSize() const
{
    // The height of one line: the height a width needs comes from heightForWidth. The height
    // of one card per line here would hold a scroll area's page at that height however wide.
    const QMargins m = contentsMargins();
    return {cardMinimum() + m.left() + m.right(), sizeHint().height()};
}

int CardGridLayout::arrange(const QRect &rect, bool apply) const
{
    // Also guards the clamp below, whose upper bound would be 0 without cards.
    if (m_items.isEmpty())
        return 0;
    const int n = int(m_items.size());
    // n columns have only n - 1 gaps, so one spacing is added to the width: for cards of 200 and a
    // gap of 12, 624 gives 636 / 212 = 3 columns, where 624 / 212 would give 2.
    const int columns = std::clamp((rect.width() + spacing()) / (cardMinimum() + spacing()), 1, n);
    // Rounded up: 7 cards in 3 columns take 3 rows.
    const int rows = (n + columns - 1) / columns;
    // The division drops the remainder, so a few pixels, fewer than the columns, can stay free on
    // the right.
    const int cardWidth = (rect.width() - (columns - 1) * spacing()) / columns;
    int cardHeight = 0;
    // Measured at the final card width, since wrapped text grows taller as a card gets narrower.
    for (const QLayoutItem *item : m_items)
        cardHeight = std::max(cardHeight, item->hasHeightForWidth() ? item->heightForWidth(cardWidth)
                                                                    : item->sizeHint().height());
    if (apply)
        for (int i = 0; i < m_items.size(); ++i)
            m_items[i]->setGeometry(QRect(rect.x() + (i % columns) * (cardWidth + spacing()),
                                          rect.y() + (i / columns) * (cardHeight + spacing()), cardWidth,
                                          cardHeight));
    return rows * cardHeight + (rows - 1) * spacing();
}

QSize FlowRowLayout::sizeHint() const
{
    int width = 0;
    int height = 0;
    for (const QLayoutItem *item : m_items) {
        // A hidden widget's item is empty and takes neither width nor a gap.
        if (item->isEmpty())
            continue;
        width += (width > 0 ? spacing() : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

QSize FlowRowLayout::minimumSize() const
{
    int width = 0;
    for (const QLayoutItem *item : m_items)
        if (!item->isEmpty())
            width = std::max(width, item->minimumSize().width());
    const QMargins m = contentsMargins();
    // The margins are added before the call because heightForWidth takes them off again.
    width += m.left() + m.right();
    return {width, heightForWidth(width)};
}

int FlowRowLayout::arrange(const QRect &rect, bool apply) const
{
    // Lines of (item, width); each line as tall as its tallest item.
    QList<QList<std::pair<QLayoutItem *, int>>> lines(1);
    int x = 0;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const int width = std::min(item->sizeHint().width(), rect.width());
        // In a width of 300 with a spacing of 8, items of 150 and 120 fill 278, and one of 60
        // would reach 346, so it starts the next line. A line without items always accepts one.
        if (!lines.last().isEmpty() && x + spacing() + width > rect.width()) {
            lines.emplace_back();
            x = 0;
        }
        // Must come before the append, as the gap depends on whether the line is still empty.
        x += (lines.last().isEmpty() ? 0 : spacing()) + width;
        // The minimum wins over the cap above, so an item that can't shrink enough may pass the
        // right edge.
        lines.last().append({item, std::max(width, item->minimumSize().width())});
    }
    int y = rect.y();
    for (const auto &line : lines) {
        if (line.isEmpty())
            continue;
        const auto heightOf = [](const QLayoutItem *item, int width) {
            return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
        };
        int height = 0;
        for (const auto &[item, width] : line)
            height = std::max(height, heightOf(item, width));
        int left = rect.x();
        for (const auto &[item, width] : line) {
            if (apply) {
                const int itemHeight = heightOf(item, width);
                item->setGeometry(QRect(left, y + (height - itemHeight) / 2, width, itemHeight));
            }
            left += width + spacing();
        }
        y += height + spacing();
    }
    // Takes off the gap after the last line; with nothing visible the result would be -spacing,
    // hence the max.
    return std::max(0, y - spacing() - rect.y());
}

QString thinScrollBarStyle(QLatin1StringView handleColor)
{
    // The radius is half the bar's thickness, which makes the handle's ends round; change the two
    // together.
    return QStringLiteral("QScrollBar { background: transparent; border: none; }"
                          "QScrollBar:vertical { width: 8px; }"
                          "QScrollBar:horizontal { height: 8px; }"
                          "QScrollBar::handle { background: %1; border-radius: 4px; }"
                          "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }")
        .arg(handleColor);
}

} // namespace obre
