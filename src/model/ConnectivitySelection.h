/*
 * Pairs a kind with an id, so equal UUIDs of different kinds stay distinct selections.
 */
#pragma once

#include <QHashFunctions>
#include <QUuid>

namespace obre {

// The item selected in the connectivity sidebar.
struct ConnectivitySelection {
    enum class Kind { ssh, kubernetes, kubernetesWebUI };

    Kind kind = Kind::ssh;
    QUuid id;

    static ConnectivitySelection kubernetesWebUI(const QUuid &id) { return {Kind::kubernetesWebUI, id}; }

    bool operator==(const ConnectivitySelection &) const = default;
};

// Mixes in both fields that equality compares, so equal selections hash alike.
inline size_t qHash(const ConnectivitySelection &selection, size_t seed = 0)
{
    return qHashMulti(seed, int(selection.kind), selection.id);
}

} // namespace obre
