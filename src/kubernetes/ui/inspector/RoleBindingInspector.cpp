/*
 * Passes a RoleBinding's metadata, subjects and role reference to the shared insp::bindingContent,
 * and makes the descriptor that ties this to the roleBindings resource.
 */
#include "kubernetes/models/RoleBinding.h"
#include "kubernetes/ui/inspector/BindingSubjectViews.h"
#include "kubernetes/ui/inspector/K8sInspectorRegistry.h"

namespace obre {

namespace {

InspectorContent roleBindingContent(const kube::RoleBinding &binding, const K8sInspectorContext &context)
{
    return insp::bindingContent(binding.metadata, binding.subjects, binding.roleRef, false, context);
}

} // namespace

K8sInspectorDescriptor roleBindingInspector()
{
    return inspectorOf<kube::RoleBinding>(K8sResource::roleBindings, &roleBindingContent);
}

} // namespace obre
