#pragma once

#include "kubernetes/connection/K8sProviderDiagnosticReport.h"
#include "kubernetes/models/NamespaceChoice.h"
#include "kubernetes/connection/KubeconfigSnapshot.h"
#include "kubernetes/connection/KubernetesClusterRecord.h"
#include "kubernetes/models/ClusterSummary.h"
#include "kubernetes/models/K8sResource.h"
#include "kubernetes/store/K8sObjectList.h"

#include <QDateTime>
#include <QString>

#include <QHash>
#include <QList>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace obre {

// Whether a kind's list holds what the server has.
struct K8sKindLoad {
    enum class State { notLoaded, loaded, noAccess, notServed, failed };

    State state = State::notLoaded;
    QString error; // why the last list failed (`failed`)

    // "no access" for a kind the credentials may not list, "not served by this server" for one
    // the server does not offer (404), the reason of any other failure.
    QString displayText() const;
    bool operator==(const K8sKindLoad &) const = default;
};

// The registered kind whose objects decode as `T` (K8sKindRegistry).
K8sResource k8sKindOfSlot(int listSlot);
template<typename T>
K8sResource k8sKindOf()
{
    return k8sKindOfSlot(k8sListSlot<T>());
}
// Kept current between full refreshes by a watch stream.
bool k8sKindIsWatched(K8sResource kind);

// One slot of a state's lists; copies of a state copy the lists (sharing their objects).
class K8sListHolder {
public:
    K8sListHolder() = default;
    K8sListHolder(const K8sListHolder &other)
        : m_list(other.m_list ? other.m_list->clone() : nullptr)
    {
    }
    K8sListHolder(K8sListHolder &&) noexcept = default;
    K8sListHolder &operator=(const K8sListHolder &other)
    {
        if (this != &other)
            m_list = other.m_list ? other.m_list->clone() : nullptr;
        return *this;
    }
    K8sListHolder &operator=(K8sListHolder &&) noexcept = default;

    K8sObjectRows *get() const { return m_list.get(); }
    void reset(std::unique_ptr<K8sObjectRows> list) { m_list = std::move(list); }

private:
    std::unique_ptr<K8sObjectRows> m_list;
};

// Everything known of one connected (or once connected) cluster. A cluster the store holds
// no state for reads as a default-constructed value.
struct KubernetesClusterRuntimeState {
    ClusterConnectionStatus connectionStatus;
    kube::ClusterSummary summary;
    std::optional<QString> lastError;
    bool isLoading = false;
    // The state always holds every namespace; the workspace narrows what it shows on its own
    // (kube::everyNamespace is its choice of all of them).
    QString activeNamespace = QStringLiteral("all");
    std::optional<QDateTime> lastRefreshed;
    std::optional<K8sProviderDiagnosticReport> providerDiagnostic;
    // The live kubeconfig names another server for the context; the imported one is still used.
    std::optional<KubeconfigDrift> kubeconfigDrift;

    // The list of every object of model type `T`; empty before any arrived.
    template<typename T>
    const K8sObjectList<T> &list() const
    {
        const int slot = k8sListSlot<T>();
        if (slot < int(m_lists.size()) && m_lists[slot].get())
            return static_cast<const K8sObjectList<T> &>(*m_lists[slot].get());
        static const K8sObjectList<T> empty;
        return empty;
    }
    // The list of a registered kind, whatever its model type.
    const K8sObjectRows &rows(K8sResource kind) const;
    // A copy whose lists are only those of the model types given (sharing their objects), for a
    // worker that reads no other: while it lives, the store's other lists stay their own, and
    // changing them copies nothing.
    template<typename... T>
    KubernetesClusterRuntimeState withListsOf() const
    {
        KubernetesClusterRuntimeState copy = *this;
        const std::array<int, sizeof...(T)> kept{k8sListSlot<T>()...};
        for (int slot = 0; slot < int(copy.m_lists.size()); ++slot)
            if (std::find(kept.begin(), kept.end(), slot) == kept.end())
                copy.m_lists[slot].reset(nullptr);
        return copy;
    }

    const K8sKindLoad &load(K8sResource kind) const;

private:
    friend class KubernetesStore;
    friend class K8sStateWriter;

    template<typename T>
    K8sObjectList<T> &mutableList()
    {
        const int slot = k8sListSlot<T>();
        if (slot >= int(m_lists.size()))
            m_lists.resize(slot + 1);
        if (!m_lists[slot].get())
            m_lists[slot].reset(std::make_unique<K8sObjectList<T>>());
        return static_cast<K8sObjectList<T> &>(*m_lists[slot].get());
    }

    bool removeObject(K8sResource kind, const QString &id);

    std::vector<K8sListHolder> m_lists; // by list slot
    QHash<K8sResource, K8sKindLoad> m_loads;
    // The generations of the lists the published applications were grouped from.
    std::vector<quint64> m_groupedGenerations;
};

} // namespace obre
