#pragma once

#include "kubernetes/metrics/PrometheusEngine.h"

#include <QWidget>

namespace obre {

// One node's hour of CPU from Prometheus: usage and requests as line-and-area series, the
// allocatable and total CPU as dashed rules, value labels on the right, times below and a
// legend. Draws what it is given; reads nothing else and changes nothing.
//
// A widget cannot paint past its own edges, so the view is wider than its plot by
// `sideOverhang` on either side: the time row's first and last labels, centred on the plot's
// edges, show whole in that room instead of being cut in half. Its owner takes the room out
// of its own padding.
class PrometheusChartView : public QWidget {
    Q_OBJECT
public:
    static constexpr int timeRowHeight = 16;
    static constexpr int legendTopPadding = 4;
    static constexpr int legendRowHeight = 14;
    static constexpr int sideOverhang = 12;

    explicit PrometheusChartView(NodePromData data = {}, int plotHeight = 140, QWidget *parent = nullptr);

    void setData(NodePromData data);
    const NodePromData &data() const { return m_data; }
    int plotHeight() const { return m_plotHeight; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    NodePromData m_data;
    int m_plotHeight;
};

} // namespace obre
