#pragma once

#include "monitoring/dashboard/HostDashboardRules.h"

#include <QAbstractButton>
#include <QFont>
#include <QStringList>

#include <functional>

namespace obre {

// One of the column's usage cards: symbol and name, a large value, a fill bar and a detail of
// at most two lines. Sized for a card half a narrow column wide: the value shrinks to 80 %
// before it is cut, and the detail wraps. With an action the whole card is one click target.
class DashUsageCard : public QAbstractButton {
    Q_OBJECT
public:
    DashUsageCard(DashboardCardData data, std::function<void()> action, QWidget *parent = nullptr);

    const DashboardCardData &data() const { return m_data; }
    bool isClickable() const { return bool(m_action); }
    bool isHovered() const { return m_hovered; }

    // The value as drawn at the card's width: its font and its text, cut only when even the
    // smallest size does not fit.
    QFont valueFont() const { return valueFontFor(innerWidth(width())); }
    QString shownValue() const;
    // The detail as drawn at the card's width.
    QStringList detailLines() const { return detailLinesFor(innerWidth(width())); }
    // The value and the detail whole, shown as the tooltip while the card cuts either; else empty.
    QString cutTextTip() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    static double innerWidth(int width) { return width - 2 * padding; }
    QFont valueFontFor(double width) const;
    QStringList detailLinesFor(double width) const;

    static constexpr int padding = 10;
    static constexpr int spacing = 5;
    static constexpr int barHeight = 4;

    DashboardCardData m_data;
    std::function<void()> m_action;
    bool m_hovered = false;
};

} // namespace obre
