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
    return inspectorOf<kube::ClusterRoleBinding>(K8sResource::clusterRoleBindings, &clusterRoleBindingContent);
}

} // namespace obre
