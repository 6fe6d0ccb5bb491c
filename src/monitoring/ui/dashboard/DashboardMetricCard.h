#pragma once

#include "monitoring/dashboard/HostDashboardRules.h"

#include <QAbstractButton>

#include <functional>

namespace obre {

// One of the overview's clickable metric cards: title, large value, usage bar and detail.
class DashboardMetricCard : public QAbstractButton {
public:
    DashboardMetricCard(DashboardCardData data, std::function<void()> action, QWidget *parent = nullptr);

    const DashboardCardData &data() const { return m_data; }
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
};

} // namespace obre
