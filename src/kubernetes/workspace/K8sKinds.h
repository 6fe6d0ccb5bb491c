#pragma once

#include "kubernetes/workspace/K8sKindTable.h"

namespace obre {

// One function per kind file.
K8sKindTable podsKind();
K8sKindTable deploymentsKind();
K8sKindTable statefulSetsKind();
K8sKindTable daemonSetsKind();
K8sKindTable replicaSetsKind();
K8sKindTable jobsKind();
K8sKindTable cronJobsKind();
K8sKindTable servicesKind();
K8sKindTable nodesKind();
K8sKindTable eventsKind();
// The kinds shown by name, namespace and age.
QList<K8sKindTable> basicKinds();

} // namespace obre
