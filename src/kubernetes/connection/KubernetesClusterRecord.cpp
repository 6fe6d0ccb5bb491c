#include "kubernetes/connection/KubernetesClusterRecord.h"
