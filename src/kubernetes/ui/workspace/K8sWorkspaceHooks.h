#pragma once

#include "kubernetes/models/K8sResource.h"
#include "kubernetes/ui/inspector/K8sInspectorPane.h"
#include "kubernetes/workspace/K8sRowMenu.h"

#include <functional>
#include <map>

class QWidget;

namespace obre {

class KubernetesClusterWorkspaceView;

// Pages and inspector panels that libraries above the cluster workspace give it, by the
// navigation's resource: the workspace asks here before it makes a page or an inspector of
// its own. The app layer fills them; a workspace without them shows its own pages only.
class K8sWorkspaceHooks {
public:
    // A page factory makes its page (never null) each time its resource is selected; the page
    // goes when another resource is selected.
    using PageFactory = std::function<QWidget *(KubernetesClusterWorkspaceView &workspace, QWidget *parent)>;
    using InspectorFactory =
        std::function<K8sHookedInspector(KubernetesClusterWorkspaceView &workspace, QWidget *parent)>;

    // Replaces the create button's sample editor for a kind, e.g. with a form.
    using CreateAction = std::function<void(KubernetesClusterWorkspaceView &workspace)>;

    // The row menu of a kind whose entries need services above the workspace; `object` is the
    // row's object of the kind's model.
    using RowMenuFactory = std::function<QList<K8sMenuDef>(KubernetesClusterWorkspaceView &workspace,
                                                           const void *object, const K8sRowHooks &hooks)>;

    void addPage(K8sResource resource, PageFactory factory);
    void addRowMenu(K8sResource resource, RowMenuFactory factory);
    const RowMenuFactory *rowMenu(K8sResource resource) const;
    void addCreate(K8sResource resource, CreateAction action);
    const CreateAction *create(K8sResource resource) const;
    void addInspector(K8sResource resource, InspectorFactory factory);
    const PageFactory *page(K8sResource resource) const;
    const InspectorFactory *inspector(K8sResource resource) const;

private:
    std::map<K8sResource, PageFactory> m_pages;
    std::map<K8sResource, InspectorFactory> m_inspectors;
    std::map<K8sResource, CreateAction> m_creates;
    std::map<K8sResource, RowMenuFactory> m_rowMenus;
};

} // namespace obre
