#pragma once

#include "monitoring/dashboard/HostDashboardRules.h"

#include <QAbstractButton>
#include <QFont>
#include <QStringList>

#include <functional>

class QVariantAnimation;

namespace obre {

// One of the column's usage cards: symbol and name, a large value, a fill bar and a detail of
// at most two lines. Sized for a card half a narrow column wide: the value shrinks to 80 %
// before it is cut, and the detail wraps. With an action the whole card is one click target.
class DashUsageCard : public QAbstractButton {
    Q_OBJECT
public:
    DashUsageCard(DashboardCardData data, std::function<void()> action, QWidget *parent = nullptr);

    const DashboardCardData &data() const { return m_data; }
    // A new reading for the same card; a changed value fades in over the previous one.
    void setData(DashboardCardData data);
    // 0 … 1 while a changed value fades in; 1 when it is settled.
    double valueProgress() const { return m_valueProgress; }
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
    QFont valueFontFor(double width) const { return valueFontFor(m_data.valueText, width); }
    QFont valueFontFor(const QString &value, double width) const;
    QString shownValueFor(const QString &value) const;
    QStringList detailLinesFor(double width) const;

    static constexpr int padding = 10;
    static constexpr int spacing = 5;
    static constexpr int barHeight = 4;

    DashboardCardData m_data;
    std::function<void()> m_action;
    bool m_hovered = false;
    QString m_previousValue;
    double m_valueProgress = 1;
    QVariantAnimation *m_valueFade = nullptr;
};

} // namespace obre
