#pragma once

#include "kubernetes/store/K8sKindTable.h"
#include "kubernetes/workspace/K8sCountFigures.h"

#include <QUuid>
#include <QWidget>

namespace obre {

class ClusterMetrics;
class K8sColumnLayout;
class K8sKindFeed;
class K8sPerfMonitor;
class K8sResourceFilterProxy;
class K8sResourceTableModel;
class K8sResourceTableView;
class KubernetesStore;

// One kind's table page: the model fed from the store, the filter proxy and the view, with
// the kind's shared column layout.
class K8sKindPage : public QWidget {
    Q_OBJECT
public:
    // `layout`: the kind's, which every page of the kind shares.
    K8sKindPage(KubernetesStore &store, const QUuid &clusterId, const K8sKindTable &kind, K8sColumnLayout &layout,
                K8sPerfMonitor *perf, QWidget *parent = nullptr);

    // The usage columns show and sort by these figures (the page's own cluster's).
    void setMetrics(ClusterMetrics *metrics);

    K8sResourceTableView *table() const { return m_view; }
    K8sResourceTableModel *model() const { return m_model; }
    K8sResourceFilterProxy *proxy() const { return m_proxy; }

private:
    // The namespace and account figures, recounted when the cluster's lists change.
    void followCounts(KubernetesStore &store, const QUuid &clusterId);
    std::optional<K8sResourceTableModel::LiveFigure> liveFigure(const K8sRow &row, K8sUsageFigure usage) const;
    // The keys liveFigure gives a metrics column, from a copy of the figures as they are now.
    K8sResourceTableModel::LiveKey liveKey(K8sUsageFigure usage) const;
    // metrics-server failed three polls in a row: no figures will come until a reconnect.
    bool metricsUnavailable() const;

    ClusterMetrics *m_metrics = nullptr; // the workspace's, which outlives its pages
    std::optional<K8sCountFigures> m_counts;
    K8sResourceTableModel *m_model;
    K8sResourceFilterProxy *m_proxy;
    K8sKindFeed *m_feed;
    K8sResourceTableView *m_view;
};

} // namespace obre
