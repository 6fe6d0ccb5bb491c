#pragma once

namespace obre {

class K8sWorkspaceHooks;

// The create button of the Roles, Cluster Roles, Role Bindings, Cluster Role Bindings and
// Service Accounts tables opens the creation sheet of its kind in place of a sample manifest.
void addRBACCreationHooks(K8sWorkspaceHooks &hooks);

} // namespace obre
