#pragma once

#include <QLayout>
#include <QList>

namespace obre {

// The Activity page's filter bar: the search field (the first item) and the menus on one line
// while they fit with the search field at least `minSearchWidth` wide; in a narrower page the
// search field takes a line of its own and the menus wrap under it at their whole widths, so no
// menu label is cut.
class FilterBarLayout : public QLayout {
public:
    static constexpr int minSearchWidth = 220;

    explicit FilterBarLayout(QWidget *parent, int spacing);
    ~FilterBarLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;

private:
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> m_items;
};

// Equal cards in as many columns as fit at `minCardWidth` (at most all of them on one line);
// the rest wrap onto further lines.
class CardGridLayout : public QLayout {
public:
    explicit CardGridLayout(QWidget *parent, int spacing, int minCardWidth);
    ~CardGridLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;

private:
    int columnsFor(int width) const;
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> m_items;
    int m_minCardWidth;
};

} // namespace obre
