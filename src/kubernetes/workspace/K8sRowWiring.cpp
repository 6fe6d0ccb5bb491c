/*
 * Maps resources to their row wiring, filled by the three family functions that builtIn calls and
 * read through find and click.
 */
#include "kubernetes/workspace/K8sRowWiring.h"

namespace obre {

void K8sRowWirings::add(K8sResource resource, K8sRowWiring wiring)
{
    // A later wiring for the same resource replaces the earlier one.
    m_wirings.insert_or_assign(resource, std::move(wiring));
}

const K8sRowWiring *K8sRowWirings::find(K8sResource resource) const
{
    // The pointer refers into the map and must not outlive it.
    const auto it = m_wirings.find(resource);
    return it == m_wirings.end() ? nullptr : &it->second;
}

K8sRowClick K8sRowWirings::click(K8sResource resource) const
{
    const K8sRowWiring *wiring = find(resource);
    return wiring ? wiring->click : K8sRowClick::inspect;
}

K8sRowWirings K8sRowWirings::builtIn()
{
    K8sRowWirings wirings;
    addCoreRowWirings(wirings);
    addWorkloadRowWirings(wirings);
    addNetworkingRowWirings(wirings);
    return wirings;
}

} // namespace obre
