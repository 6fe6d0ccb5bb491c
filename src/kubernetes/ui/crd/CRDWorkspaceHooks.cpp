/*
 * Registers a page factory that builds the browser for the workspace's cluster and lets it copy
 * text to the system clipboard.
 */
#include "kubernetes/ui/crd/CRDWorkspaceHooks.h"

#include "kubernetes/ui/workspace/K8sWorkspaceHooks.h"
#include "kubernetes/ui/workspace/K8sWorkspaceState.h"
#include "kubernetes/ui/workspace/KubernetesClusterWorkspaceView.h"
#include "kubernetes/ui/crd/KubernetesCRDView.h"

#include <QClipboard>
#include <QGuiApplication>

namespace obre {

void addCustomResourceHooks(K8sWorkspaceHooks &hooks, KubernetesCRDEngine *engine)
{
    // Without an engine no page is added.
    if (!engine)
        return;
    // The factory keeps the bare pointer, so the engine must outlive the hooks.
    hooks.addPage(K8sResource::crdDefinitions, [engine](KubernetesClusterWorkspaceView &workspace, QWidget *parent) {
        return new KubernetesCRDView(
            workspace.state().clusterId(), *engine,
            [](const QString &text) { QGuiApplication::clipboard()->setText(text); }, parent);
    });
}

} // namespace obre
