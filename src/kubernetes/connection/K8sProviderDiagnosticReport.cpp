/*
 * Reduces a report to one blocking answer; missing optional tools and an absent Google Cloud state
 * do not count.
 */
#include "kubernetes/connection/K8sProviderDiagnosticReport.h"

#include <algorithm>

namespace obre {

bool K8sProviderDiagnosticReport::isBlocking() const
{
    const bool toolMissing =
        std::ranges::any_of(depChecks, [](const K8sDepCheck &c) { return c.required && !c.isFound(); });
    return toolMissing || (gcpAuthState && !gcpAuthState->activeAccount);
}

} // namespace obre
