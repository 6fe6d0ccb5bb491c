/*
 * Looks up a cluster's lists and load states by a kind known only at run time. The registry maps
 * the kind to a list slot, and whatever is absent reads as a shared empty list or a not-loaded
 * state, so callers need no null check.
 */
#include "kubernetes/store/KubernetesClusterRuntimeState.h"

#include "kubernetes/store/K8sKindRegistry.h"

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

namespace {

// What a kind reads before any of its objects arrived.
class NoRows final : public K8sObjectRows {
public:
    qsizetype size() const override { return 0; }
    QString idAt(qsizetype) const override { return {}; }
    std::optional<qsizetype> rowOf(const QString &) const override { return std::nullopt; }
    bool remove(const QString &) override { return false; }
    std::unique_ptr<K8sObjectRows> clone() const override { return std::make_unique<NoRows>(); }
};

K8sObjectRows *slotOf(const std::vector<K8sListHolder> &lists, K8sResource kind)
{
    const K8sKindDescriptor *descriptor = K8sKindRegistry::shared().find(kind);
    // The vector grows only as far as the highest slot used so far, so a registered kind's slot
    // may lie past its end: with 3 lists, slot 5 has none yet.
    if (!descriptor || descriptor->listSlot >= int(lists.size()))
        return nullptr;
    return lists[descriptor->listSlot].get();
}

} // namespace

const K8sObjectRows &KubernetesClusterRuntimeState::rows(K8sResource kind) const
{
    // Shared by every state without the list. A reference to it does not turn into the real list
    // once objects arrive, so ask again then.
    static const NoRows none;
    const K8sObjectRows *list = slotOf(m_lists, kind);
    return list ? *list : none;
}

const K8sKindLoad &KubernetesClusterRuntimeState::load(K8sResource kind) const
{
    static const K8sKindLoad notLoaded;
    // A lookup adds no entry. The reference returned for a found kind points into the hash, so do
    // not keep it across a change to the loads.
    const auto it = m_loads.constFind(kind);
    return it == m_loads.cend() ? notLoaded : *it;
}

bool KubernetesClusterRuntimeState::removeObject(K8sResource kind, const QString &id)
{
    K8sObjectRows *list = slotOf(m_lists, kind);
    // False also when the kind has no list yet; removing never creates one.
    return list && list->remove(id);
}

} // namespace obre
