#pragma once

#include "modules/ui/AppModule.h"

namespace obre {

// Kubernetes clusters: the store's environment, usage figures, port forwards, web UIs and the window's workspace
// services.
AppModule kubernetesModule();

} // namespace obre
