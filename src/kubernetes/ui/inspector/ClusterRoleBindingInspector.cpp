#include "kubernetes/models/ClusterRoleBinding.h"
#include "kubernetes/ui/inspector/BindingSubjectViews.h"
#include "kubernetes/ui/inspector/K8sInspectorRegistry.h"

namespace obre {

namespace {

InspectorContent clusterRoleBindingContent(const kube::ClusterRoleBinding &binding, const K8sInspectorContext &context)
{
    return insp::bindingContent(binding.metadata, binding.subjects, binding.roleRef, true, context);
}

} // namespace

K8sInspectorDescriptor clusterRoleBindingInspector()
{
    K8sInspectorDescriptor descriptor =
        inspectorOf<kube::ClusterRoleBinding>(K8sResource::clusterRoleBindings, &clusterRoleBindingContent);
    // The cluster role it names may come or go.
    descriptor.readsClusterLists = true;
    return descriptor;
}

} // namespace obre
