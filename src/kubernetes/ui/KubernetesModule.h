#pragma once

#include "modules/ui/AppModule.h"

namespace obre {

struct TabKindDescriptor;

// Kubernetes clusters: the store's environment, usage figures, port forwards, web UIs and the window's workspace
// services.
AppModule kubernetesModule();

// The area's tab kinds.
TabKindDescriptor kubernetesTabKind();
TabKindDescriptor kubernetesYAMLTabKind();

} // namespace obre
