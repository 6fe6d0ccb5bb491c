#include "kubernetes/store/KubernetesClusterRuntimeState.h"

#include <utility>

namespace obre {

QString K8sKindLoad::displayText() const
{
    switch (state) {
    case State::notLoaded:
    case State::loaded:
        return {};
    case State::noAccess:
        return QStringLiteral("no access");
    case State::notServed:
        return QStringLiteral("not served by this server");
    case State::failed:
        return error;
    }
    return {};
}

const K8sObjectRows &KubernetesClusterRuntimeState::rows(K8sKind kind) const
{
    const K8sObjectRows *found = nullptr;
    [&]<std::size_t... I>(std::index_sequence<I...>)
    {
        ((std::size_t(kind) == I ? (found = &std::get<I>(m_lists), 0) : 0), ...);
    }
    (std::make_index_sequence<k8sKindCount>{});
    return *found;
}

bool KubernetesClusterRuntimeState::removeObject(K8sKind kind, const QString &id)
{
    bool removed = false;
    [&]<std::size_t... I>(std::index_sequence<I...>)
    {
        ((std::size_t(kind) == I ? (removed = std::get<I>(m_lists).remove(id), 0) : 0), ...);
    }
    (std::make_index_sequence<k8sKindCount>{});
    return removed;
}

} // namespace obre
