/*
 * Gathers the Helm, RBAC and custom resource additions to the cluster workspace in one value: each
 * call extends the same hooks object, Helm and custom resources with services of the window, RBAC
 * with none.
 */
#include "app/ui/KubernetesWorkspaceHooks.h"

#include "modules/AppStateServices.h"
#include "helm/ui/HelmWorkspaceHooks.h"
#include "kubernetes/ui/crd/CRDWorkspaceHooks.h"
#include "kubernetes/ui/rbac/RBACWorkspaceHooks.h"

namespace obre {

K8sWorkspaceHooks kubernetesWorkspaceHooks(const AppStateServices &services)
{
    K8sWorkspaceHooks hooks;
    HelmWorkspaceServices helm;
    helm.catalog = services.helmCatalog;
    helm.documentation = services.helmDocumentation;
    helm.install = services.helmInstall;
    helm.releases = services.helmReleases;
    helm.icons = services.helmIcons;
    addHelmWorkspaceHooks(hooks, std::move(helm));
    addRBACCreationHooks(hooks);
    addCustomResourceHooks(hooks, services.kubernetesCRDs);
    return hooks;
}

} // namespace obre
