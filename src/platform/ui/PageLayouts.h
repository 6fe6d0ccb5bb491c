#pragma once

#include <QLayout>
#include <QList>
#include <QString>

namespace obre {

// A layout that keeps its items in a list and places them all in one `arrange` pass, which
// also answers the height a width needs. `arrange` sees the rect inside the contents margins.
class ArrangedLayout : public QLayout {
public:
    ArrangedLayout(QWidget *parent, int spacing);
    ~ArrangedLayout() override;

    void addItem(QLayoutItem *item) override { m_items.append(item); }
    void insertWidget(int index, QWidget *widget);
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;

protected:
    // Places the items in `rect` when `apply`; returns the height they take.
    virtual int arrange(const QRect &rect, bool apply) const = 0;

    QList<QLayoutItem *> m_items;
};

// The Activity page's filter bar: the search field (the first item) and the menus on one line
// while they fit with the search field at least `minSearchWidth` wide; in a narrower page the
// search field takes a line of its own and the menus wrap under it at their whole widths, so no
// menu label is cut.
class FilterBarLayout : public ArrangedLayout {
public:
    static constexpr int minSearchWidth = 220;

    using ArrangedLayout::ArrangedLayout;
    QSize sizeHint() const override;
    QSize minimumSize() const override;

protected:
    int arrange(const QRect &rect, bool apply) const override;
};

// Equal cards in as many columns as fit at `minCardWidth`, or at the widest card's own minimum
// width when that is more (at most all of them on one line); the rest wrap onto further lines.
// Every card is as tall as the tallest needs at the width.
class CardGridLayout : public ArrangedLayout {
public:
    CardGridLayout(QWidget *parent, int spacing, int minCardWidth);
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    // The cards are never taller than the tallest needs, so the grid takes no spare height from
    // its column: that height would only open a gap under the cards.
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

protected:
    int arrange(const QRect &rect, bool apply) const override;

private:
    int cardMinimum() const;
    int m_minCardWidth;
};

// Items side by side at their preferred widths, centred on their line, the next line begun when
// an item would pass the right edge. An item wider than a whole line gets the line, down to its
// minimum width (an eliding label shortens its text).
class FlowRowLayout : public ArrangedLayout {
public:
    using ArrangedLayout::ArrangedLayout;
    QSize sizeHint() const override;
    QSize minimumSize() const override;

protected:
    int arrange(const QRect &rect, bool apply) const override;
};

// Thin scroll bars for a dark page: a rounded handle of `handleColor` on no track, no arrows.
QString thinScrollBarStyle(QLatin1StringView handleColor);

} // namespace obre
