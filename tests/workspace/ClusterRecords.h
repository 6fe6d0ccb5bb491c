#pragma once

#include "kubernetes/connection/KubernetesClusterRecord.h"

namespace obre::test {

// A saved cluster whose context and cluster names are both `context`.
inline KubernetesClusterRecord clusterIn(const QString &context, EnvironmentID environment,
                                         const QString &subgroup = {}, bool starred = false)
{
    KubernetesClusterRecord c;
    c.contextName = context;
    c.clusterName = context;
    c.environmentId = environment;
    c.subgroup = subgroup;
    c.isStarred = starred;
    return c;
}

} // namespace obre::test
