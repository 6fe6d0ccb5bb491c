#pragma once

#include "monitoring/dashboard/HostDashboardRules.h"
#include "platform/ui/Motion.h"

#include <QAbstractButton>

#include <functional>

namespace obre {

// One of the overview's clickable metric cards: title, large value, usage bar and detail.
class DashboardMetricCard : public QAbstractButton {
public:
    DashboardMetricCard(DashboardCardData data, std::function<void()> action, QWidget *parent = nullptr);

    const DashboardCardData &data() const { return m_data; }
    // A new reading: a changed value crossfades from the one shown.
    void setData(DashboardCardData data);
    // 0 … 1: how far the value shown has come in over the one before.
    const MotionValue &valueMotion() const { return m_valueIn; }
    // The value fading out while a change moves; empty once it is done.
    QString leavingValueText() const { return m_valueIn.isMoving() ? m_leavingValue : QString(); }
    bool isHovered() const { return m_hovered; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {10, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    DashboardCardData m_data;
    bool m_hovered = false;
    QString m_leavingValue;
    bool m_leavingDimmed = false;
    MotionValue m_valueIn{Motion::easeInOut(0.2)};
};

} // namespace obre
