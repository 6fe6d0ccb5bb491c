#pragma once

#include "kubernetes/metrics/MetricFigures.h"
#include "kubernetes/metrics/PrometheusEngine.h"
#include "kubernetes/models/Node.h"
#include "kubernetes/models/Pod.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <optional>

namespace obre {

class InspText;

// One usage card of a node: used over capacity, a share bar with its percentage, a caption.
class NodeResourceCard : public QWidget {
    Q_OBJECT
public:
    NodeResourceCard(const QString &label, const kube::NodeMetricsSnapshot::Dimension &dimension, const QColor &tint,
                     const std::optional<QString> &unavailableHint, QWidget *parent = nullptr,
                     std::optional<double> fillBefore = std::nullopt);
    QString valueText() const;
    // The share of the bar drawn now, which moves to the card's figure after a change.
    double shownFill() const;
    QString percentText() const;
    QString valueTooltip() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    InspText *m_value;
    InspText *m_percent;
    QWidget *m_valueBlock;
    QWidget *m_bar;
};

// Keeps a bar's share under a key and gives the one kept at the drawing before.
using FillExchange = std::function<std::optional<double>(const QString &key, double fill)>;

// CPU, memory and disk cards of a node in one band.
QWidget *makeNodeResourceCards(const kube::NodeMetricsSnapshot &snapshot, bool prometheusConnected,
                               QWidget *parent, const FillExchange &exchange = {});

// One pod of the node's table: name, namespace, status, CPU and memory; a click opens it.
class NodePodRow : public QAbstractButton {
    Q_OBJECT
public:
    NodePodRow(const kube::Pod &pod, const std::optional<kube::PodMetricState> &metrics, QWidget *parent = nullptr);
    QStringList cells() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QList<InspText *> m_cells;
    bool m_hovered = false;
};

// The column titles and one row per pod; `open` is called with a clicked pod.
QWidget *makeNodePodsTable(const QList<kube::Pod> &pods,
                           const std::function<std::optional<kube::PodMetricState>(const kube::Pod &)> &metrics,
                           std::function<void(const kube::Pod &)> open, QWidget *parent);

// The taint lines: key, value and the effect chip.
QWidget *makeTaintRows(const QList<kube::Taint> &taints, QWidget *parent);

// "METRICS" with its refresh button, the data source, and the node's CPU chart (or the
// loading or no-data line).
class NodeChartSection : public QWidget {
    Q_OBJECT
public:
    NodeChartSection(const std::optional<NodePromData> &data, const QString &statusLabel,
                     std::function<void()> refresh, QWidget *parent = nullptr);
    QAbstractButton *refreshButton() const { return m_refresh; }
    // The placeholder's text; empty while the chart shows.
    QString placeholderText() const { return m_placeholder; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QAbstractButton *m_refresh;
    QString m_placeholder;
};

} // namespace obre
