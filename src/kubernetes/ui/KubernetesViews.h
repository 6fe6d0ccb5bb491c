#pragma once

#include "modules/ui/ViewRegistry.h"

class QObject;

namespace obre {

class WindowModel;

// The Kubernetes sidebar section: the cluster list over the window's store, opening clusters
// and pages in the window's tabs, deleting through the window's action service.
ViewRegistry::Factory kubernetesSidebarViewFactory(std::function<WindowModel *(QObject *)> windowModel);

// A YAML tab: the tab's object on its cluster, applied through the window's action service.
ViewRegistry::Factory kubernetesYAMLTabViewFactory(std::function<WindowModel *(QObject *)> windowModel);

} // namespace obre
