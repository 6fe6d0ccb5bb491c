/*
 * Builds one kind's table page and supplies the figures its live columns show and sort by. Rows
 * pass from the store through the feed into the model, while the model calls back into liveFigure
 * for a cell and liveKey for a sort. Those two read shared state: the metrics handed to setMetrics
 * and the counts kept by followCounts. They announce nothing themselves, so whatever changes that
 * state must then call liveFiguresChanged on the model.
 */
#include "kubernetes/ui/workspace/K8sKindPage.h"

#include "kubernetes/workspace/K8sEmptyReason.h"

#include "kubernetes/metrics/KubernetesMetricsEngine.h"
#include "kubernetes/ui/workspace/K8sResourceTableView.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/workspace/K8sKindFeed.h"
#include "kubernetes/workspace/K8sResourceTableModel.h"

#include <QTimer>
#include <QVBoxLayout>

namespace obre {

K8sKindPage::K8sKindPage(KubernetesStore &store, const QUuid &clusterId, const K8sKindTable &kind,
                         K8sColumnLayout &layout, K8sPerfMonitor *perf, QWidget *parent)
    : QWidget(parent)
    , m_model(new K8sResourceTableModel(kind, this))
    , m_proxy(new K8sResourceFilterProxy(perf, this))
    , m_feed(new K8sKindFeed(store, clusterId, *m_model, this))
    , m_view(new K8sResourceTableView(m_model, m_proxy, layout, perf, this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_view);
    // Both callbacks can run before setMetrics: with m_metrics null, a metrics column gets no
    // figure and a key of 0.0.
    m_model->setLiveFigures(
        [this](const K8sRow &row, K8sUsageFigure usage) { return liveFigure(row, usage); });
    m_model->setLiveKeys([this](K8sUsageFigure usage) { return liveKey(usage); });
    if (K8sCountFigures::serves(kind))
        followCounts(store, clusterId);
    // An empty page says why: out of reach, no access, not served, not listed yet, or its rows
    // still being made.
    const K8sResource resource = kind.resource;
    // Reads the feed and the store afresh on each call, and a feed still reading wins over the
    // store's reason. The id is copied because the constructor's reference may not outlive the
    // call; the store is held by reference and must outlive the page.
    const auto reason = [this, &store, clusterId, resource] {
        m_view->setRowsPending(m_feed->isReading());
        m_view->setEmptyReason(m_feed->isReading() ? QStringLiteral("loading…")
                                                   : k8sEmptyReason(store.state(clusterId), resource));
    };
    // The signals below report later changes alone, so the state at opening is read here.
    reason();
    connect(m_feed, &K8sKindFeed::readingChanged, this, reason);
    connect(&store, &KubernetesStore::clusterStateChanged, this, [reason, clusterId](const QUuid &changed) {
        if (changed == clusterId)
            reason();
    });
    connect(&store, &KubernetesStore::clusterStateRemoved, this, [reason, clusterId](const QUuid &changed) {
        if (changed == clusterId)
            reason();
    });
}

void K8sKindPage::followCounts(KubernetesStore &store, const QUuid &clusterId)
{
    m_counts.emplace();
    m_counts->recount(store.state(clusterId));
    // Changes come in bursts; one recount after each burst.
    auto *recount = new QTimer(this);
    recount->setSingleShot(true);
    // A timer of interval 0 waits for the event loop, and start() on a running timer restarts it:
    // three lists changed in one pass give three starts and one recount.
    recount->setInterval(0);
    connect(recount, &QTimer::timeout, this, [this, &store, clusterId] {
        // Count first, then tell the model: it reads the figures back through liveFigure and would
        // otherwise get the old ones.
        m_counts->recount(store.state(clusterId));
        m_model->liveFiguresChanged({});
    });
    connect(&store, &KubernetesStore::kindRowsChanged, this,
            [recount, clusterId](const QUuid &changed, K8sResource kind, const K8sRowChanges &) {
                if (changed == clusterId && kind != K8sResource::events)
                    recount->start();
            });
}

void K8sKindPage::setMetrics(ClusterMetrics *metrics)
{
    if (!metrics)
        return;
    m_metrics = metrics;
    connect(metrics, &ClusterMetrics::nodeMetricsChanged, m_model, &K8sResourceTableModel::liveFiguresChanged);
    connect(metrics, &ClusterMetrics::podMetricsChanged, m_model, &K8sResourceTableModel::liveFiguresChanged);
    // The status helps decide between an empty cell and the "metrics not available" text, so cells
    // are refreshed even where no figure changed.
    connect(metrics, &ClusterMetrics::statusChanged, m_model, [this] { m_model->liveFiguresChanged({}); });
    // Figures that arrived before these connections raise no further signal.
    m_model->liveFiguresChanged({});
}

bool K8sKindPage::metricsUnavailable() const
{
    // Being unavailable is not enough: until the count reaches the threshold, CPU and memory cells
    // without a figure stay empty.
    return m_metrics && !m_metrics->isAvailable()
           && m_metrics->unavailableCount() >= KubernetesMetricsEngine::unavailableThreshold;
}

std::optional<K8sResourceTableModel::LiveFigure> K8sKindPage::liveFigure(const K8sRow &row,
                                                                        K8sUsageFigure usage) const
{
    using Figure = K8sResourceTableModel::LiveFigure;
    switch (usage) {
    case K8sUsageFigure::none:
        return std::nullopt;
    case K8sUsageFigure::nodeCpu:
    case K8sUsageFigure::nodeMemory:
    case K8sUsageFigure::nodeDisk: {
        const auto node = m_metrics ? m_metrics->node(row.name) : std::nullopt;
        // A node can be known and still lack one measure; that gives no figure rather than a bar
        // at zero.
        const auto bar = [](bool has, const QString &text, double fraction) -> std::optional<Figure> {
            if (!has)
                return std::nullopt;
            return Figure{text, fraction, true, std::nullopt};
        };
        std::optional<Figure> figure;
        if (node && usage == K8sUsageFigure::nodeCpu)
            figure = bar(node->hasCpu(), node->cpuRaw, node->cpuPercent);
        else if (node && usage == K8sUsageFigure::nodeMemory)
            figure = bar(node->hasMemory(), node->memoryRaw, node->memPercent);
        else if (node)
            figure = bar(node->hasDiskMetrics, node->diskRaw, node->diskPercent);
        // A dash alone reads as zero or as not yet known; once metrics-server has failed for
        // good, the CPU and memory cells say so.
        if (!figure && usage != K8sUsageFigure::nodeDisk && metricsUnavailable()) {
            // Disk is left out of this case, so a missing disk figure leaves its cell empty even
            // then.
            K8sCellStyle muted;
            muted.opacity = 70;
            muted.size = 95;
            muted.weight = K8sCellStyle::regular;
            return Figure{QStringLiteral("metrics not available"), 0, false, muted};
        }
        return figure;
    }
    case K8sUsageFigure::podCpu:
    case K8sUsageFigure::podMemory: {
        const auto pod = m_metrics ? m_metrics->pod(row.namespaceName, row.name) : std::nullopt;
        if (!pod)
            return std::nullopt;
        if (usage == K8sUsageFigure::podCpu)
            return Figure{pod->cpuRaw, double(pod->cpuMilli), false, std::nullopt};
        return Figure{pod->memoryRaw, double(pod->memBytes), false, std::nullopt};
    }
    default:
        return m_counts ? m_counts->figure(row, usage) : std::nullopt;
    }
}

K8sResourceTableModel::LiveKey K8sKindPage::liveKey(K8sUsageFigure usage) const
{
    using Key = K8sResourceTableModel::LiveKey;
    const bool metricsColumn = usage == K8sUsageFigure::nodeCpu || usage == K8sUsageFigure::nodeMemory
        || usage == K8sUsageFigure::nodeDisk || usage == K8sUsageFigure::podCpu || usage == K8sUsageFigure::podMemory;
    // An empty key means the column has no metrics key. The constant 0.0 below differs: it is a
    // metrics column whose rows all tie until metrics are set.
    if (!metricsColumn)
        return Key();
    if (!m_metrics)
        return [](const K8sOrderRow &) { return 0.0; };
    switch (usage) {
    case K8sUsageFigure::nodeCpu:
    case K8sUsageFigure::nodeMemory:
    case K8sUsageFigure::nodeDisk:
        // The key owns a copy of the figures and does not touch the page, so a poll cannot change
        // the order halfway through a sort. Later figures need a new key.
        return [nodes = m_metrics->nodeMetrics(), usage](const K8sOrderRow &row) {
            const auto node = nodes.constFind(row.name);
            // A node without figures sorts as 0.0, level with a true zero, although liveFigure
            // gives it no figure.
            if (node == nodes.cend())
                return 0.0;
            if (usage == K8sUsageFigure::nodeCpu)
                return node->hasCpu() ? node->cpuPercent : 0.0;
            if (usage == K8sUsageFigure::nodeMemory)
                return node->hasMemory() ? node->memPercent : 0.0;
            return node->hasDiskMetrics ? node->diskPercent : 0.0;
        };
    case K8sUsageFigure::podCpu:
    case K8sUsageFigure::podMemory:
        return [pods = m_metrics->podMetrics(), usage](const K8sOrderRow &row) {
            const auto pod = pods.constFind(ClusterMetrics::podKey(row.namespaceName, row.name));
            if (pod == pods.cend())
                return 0.0;
            return double(usage == K8sUsageFigure::podCpu ? pod->cpuMilli : pod->memBytes);
        };
    default:
        return Key();
    }
}

} // namespace obre

#include "moc_K8sKindPage.cpp"
