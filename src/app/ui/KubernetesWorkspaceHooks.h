#pragma once

#include "kubernetes/ui/workspace/K8sWorkspaceHooks.h"

namespace obre {

struct AppStateServices;

// The pages and inspector panels the areas above the cluster workspace give it, over the
// window's services.
K8sWorkspaceHooks kubernetesWorkspaceHooks(const AppStateServices &services);

} // namespace obre
