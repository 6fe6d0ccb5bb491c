#pragma once

#include "kubernetes/models/K8sResource.h"
#include "kubernetes/models/Ingress.h"
#include "kubernetes/workspace/K8sPodScope.h"
#include "kubernetes/workspace/K8sScale.h"
#include "kubernetes/workspace/PortForwardForm.h"

#include <functional>
#include <map>
#include <optional>

namespace obre {

struct K8sRow;

// What a single click on a kind's row does.
enum class K8sRowClick {
    inspect, // highlights the row and opens it in the inspector
    none,    // nothing: the highlight and the inspector stay as they were
    webUI,   // opens the object's web UI, leaving the highlight and the inspector alone
};

// What a kind's rows offer beyond the menu every kind shares: each maker reads the row's live
// object (of the kind's model) and its row, and gives what its entry opens, or nothing when
// this object has none. A kind without a maker has no such entry.
struct K8sRowWiring {
    template<typename T>
    using Maker = std::function<std::optional<T>(const void *object, const K8sRow &row)>;

    Maker<K8sPodScope> viewPods;        // "View Pods": the pods table narrowed to these
    Maker<PortForwardForm> portForward; // the "Add Port Forward" form, prefilled
    Maker<PendingScale> scale;          // the scale sheet's request
    Maker<kube::Ingress> webUI;         // the object whose address "Open Web UI" opens
    K8sRowClick click = K8sRowClick::inspect;
};

// The wiring of every kind that has one, by the navigation's resource. Each kind family adds
// its own entries from its own file.
class K8sRowWirings {
public:
    void add(K8sResource resource, K8sRowWiring wiring);
    // Null for a kind with nothing beyond the shared menu.
    const K8sRowWiring *find(K8sResource resource) const;
    // What a click on the kind's rows does; a kind without wiring inspects.
    K8sRowClick click(K8sResource resource) const;

    // Every family's entries.
    static K8sRowWirings builtIn();

private:
    std::map<K8sResource, K8sRowWiring> m_wirings;
};

void addCoreRowWirings(K8sRowWirings &wirings);
void addWorkloadRowWirings(K8sRowWirings &wirings);
void addNetworkingRowWirings(K8sRowWirings &wirings);

} // namespace obre
