#include "kubernetes/models/Service.h"
#include "kubernetes/store/K8sKinds.h"

namespace obre {

namespace {

K8sRow serviceRow(const kube::Service &service, const QDateTime &now)
{
    const auto &meta = service.metadata;
    K8sRow row =
        kinds::baseRow(service.id(), meta ? meta->name : std::nullopt, meta ? meta->namespaceName : std::nullopt);
    const auto &spec = service.spec;
    kinds::add(row, row.name);
    kinds::add(row, row.namespaceName);
    kinds::add(row, service.effectiveType());
    kinds::add(row, spec ? kinds::text(spec->clusterIP) : QString());
    kinds::add(row, service.externalAddress());
    kinds::add(row, service.portsText());
    kinds::add(row, spec && spec->sessionAffinity ? *spec->sessionAffinity : QStringLiteral("None"));
    kinds::addAge(row, service.age(now), meta ? meta->creationTimestamp : std::nullopt);
    return row;
}

} // namespace

namespace {

K8sKindTable servicesTable()
{
    using namespace kinds;
    return K8sKindTable::of<kube::Service>(
        QStringLiteral("services.v2"), QStringLiteral("No services found"), K8sFilterRule::namespaceAndSearch,
        {flexName(), namespaceColumn(), column("type", "TYPE", 96, 70), column("clusterIP", "CLUSTER-IP", 110, 70),
         column("externalIP", "EXTERNAL", 120, 70), column("ports", "PORTS", 150, 80),
         column("affinity", "AFFINITY", 78, 60), ageColumn()},
        &serviceRow);
}

} // namespace

K8sKindDescriptor servicesKind()
{
    return describeKind<kube::Service>({.resource = K8sResource::services,
                                        .api = {{}, QStringLiteral("v1"), QStringLiteral("services")},
                                        .logName = QStringLiteral("svcs"),
                                        .tier = K8sRefreshTier::core,
                                        .watched = true,
                                        .editsInYaml = true,
                                        .table = servicesTable()});
}

} // namespace obre
