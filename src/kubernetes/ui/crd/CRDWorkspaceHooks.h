#pragma once

namespace obre {

class K8sWorkspaceHooks;
class KubernetesCRDEngine;

// Gives the cluster workspaces the custom-resource browser as their Definitions page.
void addCustomResourceHooks(K8sWorkspaceHooks &hooks, KubernetesCRDEngine *engine);

} // namespace obre
