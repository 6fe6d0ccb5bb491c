#pragma once

#include "kubernetes/models/RoleBinding.h"

namespace obre::kube {

using ClusterRoleBinding = BindingOf<K8sResource::clusterRoleBindings>;

} // namespace obre::kube
