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
    qDeleteAll(m_items);
}

QLayoutItem *ArrangedLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int ArrangedLayout::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    return arrange(QRect(0, 0, width - m.left() - m.right(), 0), false) + m.top() + m.bottom();
}

void ArrangedLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect.marginsRemoved(contentsMargins()), true);
}

QSize FilterBarLayout::sizeHint() const
{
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
        menusWidth += spacing() + menu->sizeHint().width();
        lineHeight = std::max(lineHeight, menu->sizeHint().height());
    }
    int x = rect.x();
    int y = rect.y();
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
        lineHeight = 0;
        for (const QLayoutItem *menu : menus)
            lineHeight = std::max(lineHeight, menu->sizeHint().height());
    }
    for (QLayoutItem *menu : menus) {
        const QSize hint = menu->sizeHint();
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

QSize CardGridLayout::sizeHint() const
{
    const int n = int(m_items.size());
    const int height = m_items.isEmpty() ? 0 : m_items.first()->sizeHint().height();
    const QMargins m = contentsMargins();
    return {n * m_minCardWidth + std::max(0, n - 1) * spacing() + m.left() + m.right(), height + m.top() + m.bottom()};
}

QSize CardGridLayout::minimumSize() const
{
    const QMargins m = contentsMargins();
    const int width = m_minCardWidth + m.left() + m.right();
    return {width, heightForWidth(width)};
}

int CardGridLayout::arrange(const QRect &rect, bool apply) const
{
    if (m_items.isEmpty())
        return 0;
    const int n = int(m_items.size());
    const int columns = std::clamp((rect.width() + spacing()) / (m_minCardWidth + spacing()), 1, n);
    const int rows = (n + columns - 1) / columns;
    const int cardHeight = m_items.first()->sizeHint().height();
    const int cardWidth = (rect.width() - (columns - 1) * spacing()) / columns;
    if (apply)
        for (int i = 0; i < m_items.size(); ++i)
            m_items[i]->setGeometry(QRect(rect.x() + (i % columns) * (cardWidth + spacing()),
                                          rect.y() + (i / columns) * (cardHeight + spacing()), cardWidth,
                                          cardHeight));
    return rows * cardHeight + (rows - 1) * spacing();
}

QString thinScrollBarStyle(QLatin1StringView handleColor)
{
    return QStringLiteral("QScrollBar { background: transparent; border: none; }"
                          "QScrollBar:vertical { width: 8px; }"
                          "QScrollBar:horizontal { height: 8px; }"
                          "QScrollBar::handle { background: %1; border-radius: 4px; }"
                          "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }")
        .arg(handleColor);
}

} // namespace obre
