#include "kubernetes/workspace/KubernetesCRDEngine.h"

#include "kubernetes/client/K8sDebugLog.h"
#include "kubernetes/client/KubernetesAPIClient.h"
#include "kubernetes/models/KubeList.h"
#include "kubernetes/workspace/K8sRowOrder.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

std::expected<kube::KubeList<kube::CustomResourceDefinition>, QString> decodeDefinitions(const QJsonDocument &document)
{
    auto list = kube::decodeList<kube::CustomResourceDefinition>(document.toJson(QJsonDocument::Compact));
    if (!list)
        return std::unexpected(list.error().description());
    return std::move(*list);
}

std::expected<QList<DynamicResource>, QString> decodeInstances(const QJsonDocument &document)
{
    const QJsonValue items = document.object().value("items"_L1);
    if (!items.isArray())
        return std::unexpected(u"the list has no items"_s);
    // One unreadable item makes the whole list unreadable: a list with objects left out would
    // pass for the complete one.
    QList<DynamicResource> resources;
    const QJsonArray array = items.toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        auto resource = DynamicResource::fromJson(array.at(i));
        if (!resource)
            return std::unexpected(u"item %1 is not a readable object"_s.arg(i));
        resources.append(std::move(*resource));
    }
    return resources;
}

} // namespace

KubernetesCRDEngine::KubernetesCRDEngine(ClientLookup client, QObject *parent)
    : QObject(parent)
    , m_client(std::move(client))
{
}

void KubernetesCRDEngine::refresh(const QUuid &clusterId)
{
    if (m_clusterId == clusterId && (m_loading || (m_loaded && !m_loadError)))
        return;
    if (m_clusterId != clusterId) {
        m_clusterId = clusterId;
        m_groups.clear();
        m_allCRDs.clear();
        m_loaded = false;
        m_loadError.reset();
    }
    const quint64 generation = ++m_generation;
    m_loading = true;
    emit changed();
    (void)load(clusterId, generation);
}

void KubernetesCRDEngine::clusterConnected(const QUuid &clusterId)
{
    if (!m_clusterId || *m_clusterId == clusterId)
        refresh(clusterId);
}

void KubernetesCRDEngine::cancel()
{
    if (!m_loading)
        return;
    ++m_generation;
    m_loading = false;
    emit changed();
}

QCoro::Task<> KubernetesCRDEngine::load(QUuid clusterId, quint64 generation)
{
    const QPointer<KubernetesCRDEngine> self(this);
    KubernetesAPIClient *client = m_client ? m_client(clusterId) : nullptr;
    if (!client) {
        // Not connected: nothing to show yet; the next refresh tries again.
        m_loading = false;
        emit changed();
        co_return;
    }
    QCoro::Task<K8sResult<kube::KubeList<kube::CustomResourceDefinition>>> listing =
        client->request<kube::KubeList<kube::CustomResourceDefinition>>(
            u"/apis/apiextensions.k8s.io/v1/customresourcedefinitions"_s, decodeDefinitions,
            u"KubeList<CustomResourceDefinition>"_s);
    const K8sResult<kube::KubeList<kube::CustomResourceDefinition>> listed = co_await listing;
    if (!self)
        co_return;
    if (generation != m_generation) {
        emit loadSettled(clusterId, false); // overtaken or cancelled
        co_return;
    }
    m_loading = false;
    if (!listed) {
        m_loadError = listed.error().description();
    } else {
        m_groups = groupCRDs(listed->items);
        // Definitions of equal names keep the server's order, whatever their groups.
        m_allCRDs = listed->items;
        std::ranges::stable_sort(m_allCRDs, [](const auto &a, const auto &b) {
            return k8sCodePointCompare(crdName(a), crdName(b)) < 0;
        });
        m_loaded = true;
        m_loadError.reset();
    }
    emit changed();
    emit loadSettled(clusterId, true);
}

QCoro::Task<> KubernetesCRDEngine::fetchInstances(kube::CustomResourceDefinition crd,
                                                  std::optional<QString> namespaceName)
{
    if (!m_clusterId)
        co_return;
    const QUuid clusterId = *m_clusterId;
    KubernetesAPIClient *client = m_client ? m_client(clusterId) : nullptr;
    if (!client)
        co_return;
    const QPointer<KubernetesCRDEngine> self(this);
    const QString name = crdName(crd);
    const QString key = cacheKey(clusterId, crd, namespaceName);
    const quint64 sequence = ++m_nextFetch;
    m_fetchSequence.insert(key, sequence);
    QCoro::Task<K8sResult<QList<DynamicResource>>> fetching =
        client->request<QList<DynamicResource>>(crdResourcePath(crd, namespaceName), decodeInstances,
                                                u"KubeList<DynamicResource>"_s);
    const K8sResult<QList<DynamicResource>> fetched = co_await fetching;
    if (!self)
        co_return;
    if (!fetched) {
        K8sDebugLog::shared().log(u"CRD fetch[%1]: %2"_s.arg(name, fetched.error().debugText()),
                                  K8sDebugLog::Level::warn);
        co_return;
    }
    // An older fetch that finishes after a newer one does not put its older list back.
    if (m_fetchSequence.value(key) != sequence)
        co_return;
    m_cache.insert(key, *fetched);
    emit instancesChanged(clusterId, name);
}

std::optional<QList<DynamicResource>> KubernetesCRDEngine::instances(const QUuid &clusterId,
                                                                     const kube::CustomResourceDefinition &crd,
                                                                     const std::optional<QString> &namespaceName) const
{
    const auto found = m_cache.constFind(cacheKey(clusterId, crd, namespaceName));
    if (found == m_cache.cend())
        return std::nullopt;
    return *found;
}

QString KubernetesCRDEngine::cacheKey(const QUuid &clusterId, const kube::CustomResourceDefinition &crd,
                                      const std::optional<QString> &namespaceName)
{
    const bool one = crdIsNamespaced(crd) && namespaceName && !namespaceName->isEmpty() && *namespaceName != u"all";
    return clusterId.toString(QUuid::WithoutBraces) + u'\n' + crdName(crd) + u'\n' + (one ? *namespaceName : QString());
}

} // namespace obre

#include "moc_KubernetesCRDEngine.cpp"
