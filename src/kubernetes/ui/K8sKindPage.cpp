/*
 * Assembles the page for one resource kind from a table model, a filter proxy, a feed from the
 * store and the table view on top. Live usage figures are optional and are attached by
 * setMetrics(), which gives the model a lookup function and has metric changes announced through
 * the model.
 */
#include "kubernetes/ui/K8sKindPage.h"

#include "kubernetes/metrics/KubernetesMetricsEngine.h"
#include "kubernetes/ui/K8sResourceTableView.h"
#include "kubernetes/workspace/K8sKindFeed.h"
#include "kubernetes/workspace/K8sResourceTableModel.h"

#include <QVBoxLayout>

namespace obre {

K8sKindPage::K8sKindPage(KubernetesStore &store, const QUuid &clusterId, const K8sKindTable &kind,
                         K8sColumnLayout &layout, K8sPerfMonitor *perf, QWidget *parent)
    : QWidget(parent)
    , m_model(new K8sResourceTableModel(kind, this))
    , m_proxy(new K8sResourceFilterProxy(this))
    , m_feed(new K8sKindFeed(store, clusterId, *m_model, this))
    , m_view(new K8sResourceTableView(m_model, m_proxy, layout, perf, this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_view);
}

void K8sKindPage::setMetrics(ClusterMetrics *metrics)
{
    // Without metrics the model gets no lookup and no connections are made.
    if (!metrics)
        return;
    using Figure = K8sResourceTableModel::LiveFigure;
    // The lookup holds the bare pointer and reads the metrics each time it is called, so the
    // metrics object must outlive the model's use of it.
    m_model->setLiveFigures([metrics](const K8sRow &row, K8sUsageFigure usage) -> std::optional<Figure> {
        switch (usage) {
        case K8sUsageFigure::nodeCpu:
        case K8sUsageFigure::nodeMemory:
        case K8sUsageFigure::nodeDisk: {
            // Nodes are looked up by name alone, while pods below also need their namespace, as
            // pod names repeat across namespaces.
            const auto node = metrics->node(row.name);
            if (!node)
                return std::nullopt;
            if (usage == K8sUsageFigure::nodeCpu)
                return Figure{node->cpuRaw, node->cpuPercent};
            if (usage == K8sUsageFigure::nodeMemory)
                return Figure{node->memoryRaw, node->memPercent};
            return Figure{node->diskRaw, node->diskPercent};
        }
        case K8sUsageFigure::podCpu:
        case K8sUsageFigure::podMemory: {
            const auto pod = metrics->pod(row.namespaceName, row.name);
            if (!pod)
                return std::nullopt;
            // Pods pair the display text with an absolute amount, where nodes pair it with a
            // percentage, so the two kinds of number must not be compared.
            if (usage == K8sUsageFigure::podCpu)
                return Figure{pod->cpuRaw, double(pod->cpuMilli)};
            return Figure{pod->memoryRaw, double(pod->memBytes)};
        }
        case K8sUsageFigure::none:
            break;
        }
        // Reached for columns without a usage figure.
        return std::nullopt;
    });
    connect(metrics, &ClusterMetrics::nodeMetricsChanged, m_model, &K8sResourceTableModel::liveFiguresChanged);
    connect(metrics, &ClusterMetrics::podMetricsChanged, m_model, &K8sResourceTableModel::liveFiguresChanged);
}

} // namespace obre

#include "moc_K8sKindPage.cpp"
