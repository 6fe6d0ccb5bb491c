#include "kubernetes/models/Service.h"
#include "kubernetes/store/K8sKinds.h"

namespace obre {

namespace {

K8sRow serviceRow(const kube::Service &service, const QDateTime &now)
{
    const auto &meta = service.metadata;
    K8sRow row =
        kinds::baseRow(service.id(), meta ? meta->name : std::nullopt, meta ? meta->namespaceName : std::nullopt);
    kinds::add(row, row.name);
    kinds::add(row, row.namespaceName);
    kinds::add(row, service.effectiveType());
    kinds::add(row, service.spec && service.spec->clusterIP ? *service.spec->clusterIP : QString());
    kinds::add(row, service.externalAddress());
    kinds::add(row, service.portsText());
    kinds::addAge(row, service.age(now), meta ? meta->creationTimestamp : std::nullopt);
    return row;
}

} // namespace

namespace {

K8sKindTable servicesTable()
{
    return K8sKindTable::of<kube::Service>(QStringLiteral("No services found"), K8sFilterRule::namespaceAndSearch,
                                           {{QStringLiteral("Name"), 240},
                                            {QStringLiteral("Namespace"), 140},
                                            {QStringLiteral("Type"), 100},
                                            {QStringLiteral("Cluster IP"), 110},
                                            {QStringLiteral("External"), 140},
                                            {QStringLiteral("Ports"), 160},
                                            {QStringLiteral("Age"), 60, Qt::AlignRight | Qt::AlignVCenter}},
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
