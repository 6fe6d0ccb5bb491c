#include "kubernetes/models/Service.h"
#include "kubernetes/store/K8sKinds.h"
#include "kubernetes/store/K8sNetworkCells.h"

namespace obre {

namespace {

using kube::Service;

// The chip's label: a headless service reads "Headless" whatever its type.
QString serviceTypeLabel(const Service &service)
{
    if (service.spec && service.spec->clusterIP == u"None")
        return QStringLiteral("Headless");
    return service.effectiveType();
}

QRgb serviceTypeColor(const Service &service)
{
    const QString type = service.effectiveType();
    if (type == u"LoadBalancer")
        return kinds::cell::link;
    if (type == u"NodePort")
        return kinds::cell::warning;
    if (type == u"ExternalName")
        return kinds::cell::gpu;
    if (type == u"ClusterIP" && service.spec && service.spec->clusterIP == u"None")
        return 0xFF94A3B8;
    return 0xFF64748B;
}

K8sRow serviceRow(const Service &service, const QDateTime &now)
{
    using namespace kinds;
    const auto &meta = service.metadata;
    K8sRow row = baseRow(service.id(), meta ? meta->name : std::nullopt, meta ? meta->namespaceName : std::nullopt);
    const auto &spec = service.spec;
    addNameMarked(row,
                  service.isExternallyExposed() ? std::optional(symbolRun("network", cell::link, 80, 85)) : std::nullopt,
                  QStringLiteral("Externally exposed"));
    add(row, row.namespaceName);
    styleLink(row);
    const QString type = serviceTypeLabel(service);
    // A headless service shows as such but sorts among the services of its own type.
    add(row, type, service.effectiveType());
    setRuns(row, {typeChip(type, serviceTypeColor(service))});
    const QString clusterIP = spec ? text(spec->clusterIP) : QString();
    add(row, clusterIP.isEmpty() ? QStringLiteral("\u2014") : clusterIP, clusterIP);
    style(row, cell::secondary, 105, K8sCellStyle::regular);
    addPresent(row, service.externalAddress());
    add(row, service.portsText());
    style(row, cell::secondary, 105, K8sCellStyle::regular);
    const QString selector = service.selectorText();
    setTooltip(row, selector.isEmpty() ? QStringLiteral("no selector") : QStringLiteral("selector: ") + selector);
    const QString affinity = spec && spec->sessionAffinity ? *spec->sessionAffinity : QStringLiteral("None");
    add(row, affinity);
    if (affinity == u"None")
        style(row, cell::muted, 100, K8sCellStyle::medium, 55);
    else
        style(row, cell::secondary, 100, K8sCellStyle::medium);
    addAge(row, meta ? meta->creationTimestamp : std::nullopt, now);
    styleAge(row);
    return row;
}

} // namespace

namespace {

K8sKindTable servicesTable()
{
    using namespace kinds;
    // The type chip sits in the middle of its column.
    K8sColumn type = column("type", "TYPE", 96, 70);
    type.alignment = Qt::AlignCenter;
    return K8sKindTable::of<kube::Service>(
        QStringLiteral("services.v2"), QStringLiteral("No services found"), K8sFilterRule::namespaceAndSearch,
        {flexName(), namespaceColumn(), type, column("clusterIP", "CLUSTER-IP", 110, 70),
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
