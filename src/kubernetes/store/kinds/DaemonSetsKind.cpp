#include "kubernetes/models/DaemonSet.h"
#include "kubernetes/store/K8sKinds.h"

namespace obre {

namespace {

K8sKindTable daemonSetsTable()
{
    return replicaKind<kube::DaemonSet>(
        QStringLiteral("daemonsets"), QStringLiteral("No DaemonSets found"),
        {{kinds::column("desired", "DESIRED", 60, 48), +[](K8sRow &row, const kube::DaemonSet &o) {
              kinds::addCount(row, o.status ? o.status->desiredNumberScheduled.value_or(0) : 0);
              kinds::style(row, kinds::cell::secondary);
          }}},
        {}, kinds::column("ready", "READY", 60, 48), K8sCellStyle::medium, true);
}

} // namespace

K8sKindDescriptor daemonSetsKind()
{
    return describeKind<kube::DaemonSet>(
        {.resource = K8sResource::daemonSets,
         .api = {QStringLiteral("apps"), QStringLiteral("v1"), QStringLiteral("daemonsets")},
         .logName = QStringLiteral("ds"),
         .tier = K8sRefreshTier::core,
         .watched = true,
         .editsInYaml = true,
         .table = daemonSetsTable()});
}

} // namespace obre
