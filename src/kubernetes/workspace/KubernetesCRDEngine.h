#pragma once

#include "kubernetes/workspace/CustomResourceValues.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QUuid>

#include <functional>
#include <optional>

namespace obre {

class KubernetesAPIClient;

// The custom resource definitions of the cluster it follows, grouped by API group, and the
// instance lists of definitions, fetched on demand. It follows the cluster last given to
// refresh(): switching clusters empties the lists at once, so one cluster's definitions never
// show under another. Only the newest load publishes: one overtaken by a refresh or cancelled
// changes nothing and leaves no error. Instance lists are cached per cluster, definition and
// namespace. UI thread; requests run on the event loop.
class KubernetesCRDEngine : public QObject {
    Q_OBJECT
public:
    // The API client of a connected cluster, null otherwise.
    using ClientLookup = std::function<KubernetesAPIClient *(const QUuid &clusterId)>;

    explicit KubernetesCRDEngine(ClientLookup client, QObject *parent = nullptr);

    // Follows the cluster and loads its definitions, unless it follows it already and its list
    // is loaded or loading; a failed or unreachable load is tried again.
    void refresh(const QUuid &clusterId);
    // A cluster that has just connected: loaded when no cluster is followed yet, or when it is
    // the followed one (a load that failed or found it not connected is tried again). Another
    // cluster's connection does not take the engine from the browser that shows its lists.
    void clusterConnected(const QUuid &clusterId);
    // Drops the running load: it publishes nothing, and no error.
    void cancel();

    std::optional<QUuid> clusterId() const { return m_clusterId; }
    const QList<CRDGroup> &groups() const { return m_groups; }
    const QList<kube::CustomResourceDefinition> &allCRDs() const { return m_allCRDs; }
    // The followed cluster's list has been loaded.
    bool isLoaded() const { return m_loaded; }
    bool isLoading() const { return m_loading; }
    const std::optional<QString> &loadError() const { return m_loadError; }

    // Fetches the instances of a definition of the followed cluster, of one namespace or of all
    // (none, "" or "all"). A failure is written to the debug log; the cached list stays.
    QCoro::Task<> fetchInstances(kube::CustomResourceDefinition crd, std::optional<QString> namespaceName);
    // The last fetched list of a definition in a namespace of a cluster; none before a fetch.
    std::optional<QList<DynamicResource>> instances(const QUuid &clusterId, const kube::CustomResourceDefinition &crd,
                                                    const std::optional<QString> &namespaceName) const;

signals:
    // The groups, the definitions, the loaded flag or the error changed.
    void changed();
    void instancesChanged(const QUuid &clusterId, const QString &crdName);
    // A load's request came back; `published` is false for one overtaken or cancelled meanwhile.
    void loadSettled(const QUuid &clusterId, bool published);

private:
    QCoro::Task<> load(QUuid clusterId, quint64 generation);
    // Cluster, definition and namespace ("" for all, and for every list of a cluster-wide one).
    static QString cacheKey(const QUuid &clusterId, const kube::CustomResourceDefinition &crd,
                            const std::optional<QString> &namespaceName);

    ClientLookup m_client;
    std::optional<QUuid> m_clusterId;
    QList<CRDGroup> m_groups;
    QList<kube::CustomResourceDefinition> m_allCRDs;
    bool m_loaded = false;
    bool m_loading = false;
    std::optional<QString> m_loadError;
    quint64 m_generation = 0;
    QHash<QString, QList<DynamicResource>> m_cache;
    QHash<QString, quint64> m_fetchSequence; // the newest fetch of a cache key
    quint64 m_nextFetch = 0;
};

} // namespace obre
