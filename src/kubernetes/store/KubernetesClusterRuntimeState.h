#pragma once

#include "kubernetes/connection/K8sProviderDiagnosticReport.h"
#include "kubernetes/connection/KubernetesClusterRecord.h"
#include "kubernetes/models/ClusterSummary.h"
#include "kubernetes/store/K8sKind.h"
#include "kubernetes/store/K8sObjectList.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>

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

namespace detail {
template<typename Models>
struct ObjectListsOf;
template<typename... T>
struct ObjectListsOf<std::tuple<T...>> {
    using type = std::tuple<K8sObjectList<T>...>;
};
} // namespace detail

// Everything known of one connected (or once connected) cluster. A cluster the store holds
// no state for reads as a default-constructed value.
struct KubernetesClusterRuntimeState {
    ClusterConnectionStatus connectionStatus;
    kube::ClusterSummary summary;
    std::optional<QString> lastError;
    bool isLoading = false;
    QString activeNamespace = QStringLiteral("all");
    std::optional<QDateTime> lastRefreshed;
    std::optional<K8sProviderDiagnosticReport> providerDiagnostic;

    template<K8sKind Kind>
    const K8sObjectList<K8sModelOf<Kind>> &list() const
    {
        return std::get<int(Kind)>(m_lists);
    }
    template<typename T>
    const K8sObjectList<T> &list() const
    {
        return list<k8sKindOf<T>>();
    }
    const K8sObjectRows &rows(K8sKind kind) const;

    const K8sKindLoad &load(K8sKind kind) const { return m_loads[std::size_t(kind)]; }

private:
    friend class KubernetesStore;
    friend class K8sStateWriter;

    template<K8sKind Kind>
    K8sObjectList<K8sModelOf<Kind>> &mutableList()
    {
        return std::get<int(Kind)>(m_lists);
    }
    template<typename T>
    K8sObjectList<T> &mutableList()
    {
        return mutableList<k8sKindOf<T>>();
    }

    bool removeObject(K8sKind kind, const QString &id);

    typename detail::ObjectListsOf<K8sKindModels>::type m_lists;
    std::array<K8sKindLoad, k8sKindCount> m_loads;
};

} // namespace obre
