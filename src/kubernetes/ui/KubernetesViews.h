#pragma once

#include "kubernetes/ui/sidebar/KubernetesSidebarPanel.h"
#include "modules/ui/ViewRegistry.h"

class QObject;

namespace obre {

class K8sSidebarSelection;
struct AppStateServices;
class WindowModel;

// The sidebar's services out of a window's bundle; what it does in the window is left to set.
KubernetesSidebarPanel::Services kubernetesSidebarServices(const AppStateServices &services,
                                                           K8sSidebarSelection &selection);

// The Kubernetes sidebar section: the cluster list over the window's store, opening clusters
// and pages in the window's tabs, deleting through the window's action service.
ViewRegistry::Factory kubernetesSidebarViewFactory(std::function<WindowModel *(QObject *)> windowModel);

// A YAML tab: the tab's object on its cluster, applied through the window's action service.
ViewRegistry::Factory kubernetesYAMLTabViewFactory(std::function<WindowModel *(QObject *)> windowModel);

} // namespace obre
