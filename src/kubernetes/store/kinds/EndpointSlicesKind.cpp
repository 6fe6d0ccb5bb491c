#include "kubernetes/models/EndpointSlice.h"
#include "kubernetes/store/K8sKinds.h"
#include "kubernetes/store/K8sNetworkCells.h"

namespace obre {

namespace {

using kube::EndpointSlice;

QString sliceLabel(const EndpointSlice &slice, const char *key)
{
    return kube::labelsOf(slice.metadata).value(QLatin1StringView(key));
}

void sliceNameCell(K8sRow &row, const EndpointSlice &slice, const QDateTime &)
{
    kinds::addNameMarked(
        row, slice.hasTopologyHints() ? std::optional(kinds::symbolRun("scope", kinds::cell::gpu, 85)) : std::nullopt,
        QStringLiteral("Topology hints present (zonal routing)"));
    kinds::elideMiddle(row);
}

void sliceAddressTypeCell(K8sRow &row, const EndpointSlice &slice, const QDateTime &)
{
    const QString type = slice.addressType.value_or(QStringLiteral("IPv4"));
    const QRgb tint = type == u"IPv6" ? kinds::cell::gpu : type == u"FQDN" ? kinds::cell::warning : kinds::cell::link;
    kinds::add(row, type);
    kinds::setRuns(row, {kinds::typeChip(type, tint)});
}

// Amber for a slice without endpoints; red with none ready, green with all, amber between.
void sliceEndpointsCell(K8sRow &row, const EndpointSlice &slice, const QDateTime &)
{
    const qint64 total = slice.endpoints ? slice.endpoints->size() : 0;
    const qint64 ready = slice.readyEndpointCount();
    const QRgb color = total == 0 ? kinds::cell::warning
        : ready == 0              ? kinds::cell::error
        : ready == total          ? kinds::cell::active
                                  : kinds::cell::warning;
    kinds::addReadyOf(row, ready, total, color);
    // Sorted by the slice's size, ready or not.
    row.sortKeys.last() = total;
}

// A slice is also found by the service it belongs to.
K8sKindTable endpointSlicesTable()
{
    using namespace kinds;
    auto table = K8sKindTable::cells<EndpointSlice>(
        QStringLiteral("endpointslices"), QStringLiteral("No EndpointSlices found"), K8sFilterRule::serviceSearch,
        {{flexName(), &sliceNameCell},
         namespaceCell<EndpointSlice>(),
         {column("addrType", "ADDRESS", 70, 55), &sliceAddressTypeCell},
         {column("endpoints", "ENDPOINTS", 84, 60), &sliceEndpointsCell},
         {column("ports", "PORTS", 120, 60),
          +[](K8sRow &row, const EndpointSlice &slice, const QDateTime &) { addPresent(row, slice.portSummary()); }},
         {column("service", "SERVICE", 140, 80),
          +[](K8sRow &row, const EndpointSlice &slice, const QDateTime &) {
              addPresent(row, sliceLabel(slice, "kubernetes.io/service-name"), K8sCellStyle::medium);
              elideMiddle(row);
          }},
         {column("managedBy", "MANAGED BY", 160, 80),
          +[](K8sRow &row, const EndpointSlice &slice, const QDateTime &) {
              addPresent(row, sliceLabel(slice, "endpointslice.kubernetes.io/managed-by"));
              elideMiddle(row);
          }},
         ageCell<EndpointSlice>()});
    table.row = [inner = table.row](const void *object, const QDateTime &now) {
        K8sRow row = inner(object, now);
        row.searchAlias = sliceLabel(*static_cast<const EndpointSlice *>(object), "kubernetes.io/service-name");
        return row;
    };
    return table;
}

} // namespace

K8sKindDescriptor endpointSlicesKind()
{
    return describeKind<EndpointSlice>(
        {.resource = K8sResource::endpointSlices,
         .api = {QStringLiteral("discovery.k8s.io"), QStringLiteral("v1"), QStringLiteral("endpointslices")},
         .logName = QStringLiteral("endpointSlices"),
         .tier = K8sRefreshTier::further,
         .table = endpointSlicesTable()});
}

} // namespace obre
