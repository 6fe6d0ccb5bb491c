#pragma once

#include <functional>

namespace obre {

class EditorHostView;
class HelmCatalogService;
class HelmChartDocumentationService;
class HelmIconCache;
class HelmInstallService;
class HelmReleaseDataService;
class K8sWorkspaceHooks;

// The window's Helm services, made once beside the window and shared by its workspaces.
struct HelmWorkspaceServices {
    HelmCatalogService *catalog = nullptr;
    HelmChartDocumentationService *documentation = nullptr;
    HelmInstallService *install = nullptr;
    HelmReleaseDataService *releases = nullptr;
    HelmIconCache *icons = nullptr;
    std::function<EditorHostView *()> makeEditor; // none: the code editor page
};

// Gives the cluster workspaces the chart catalog as their Charts page, and the chart and
// release inspectors in their inspector pane. Nothing is added without every service.
void addHelmWorkspaceHooks(K8sWorkspaceHooks &hooks, HelmWorkspaceServices services);

} // namespace obre
