/*
 * Builds the inspector content of an EndpointSlice: a header with a ready ratio, links to related
 * objects, then ports, endpoints, metadata and events. The owning service and the managing
 * controller are not fields of the slice but are read from its labels. Rows that link elsewhere go
 * through the context's navigator and cluster id, so the jump stays in the cluster being
 * inspected.
 */
#include "kubernetes/models/EndpointSlice.h"
#include "kubernetes/ui/inspector/InspStyle.h"
#include "kubernetes/ui/inspector/InspectorRows.h"
#include "kubernetes/ui/inspector/K8sInspectorRegistry.h"
#include "kubernetes/workspace/K8sNavigation.h"

namespace obre {

namespace {

QString endpointValue(const kube::EndpointSliceEndpoint &endpoint)
{
    QString value = endpoint.addresses.value_or(QStringList()).join(QStringLiteral(", "));
    if (endpoint.targetRef)
        value += QStringLiteral("  \u2192  ") + endpoint.targetRef->kind.value_or(QStringLiteral("?")) + u'/'
            + endpoint.targetRef->name.value_or(QStringLiteral("?"));
    if (endpoint.zone)
        value += QStringLiteral("  \u00B7  zone ") + *endpoint.zone;
    return value;
}

InspectorContent endpointSliceContent(const kube::EndpointSlice &slice, const K8sInspectorContext &context)
{
    const QString name = kube::nameOrEmpty(slice.metadata);
    const QString namespaceName = kube::namespaceOrDefault(slice.metadata);
    // A slice without an address type is shown as IPv4, in the chip and in the row alike.
    const QString addressType = slice.addressType.value_or(QStringLiteral("IPv4"));
    const qint64 ready = slice.readyEndpointCount();
    const qint64 total = slice.endpoints ? slice.endpoints->size() : 0;
    const kube::Labels labels = kube::labelsOf(slice.metadata);

    InspectorContent content;
    content.header.title = name;
    content.header.statusDotColor = InspStyle::healthy;
    content.header.iconSystemName = QStringLiteral("dot.radiowaves.right");
    content.header.actions = {insp::yamlAction(context.openYaml)};
    // The ratio chip has the healthy colour only when both numbers match: 3 of 3 is healthy, 2 of
    // 3 is a warning. The status dot does not depend on the ratio.
    content.header.chips = {{namespaceName, InspStyle::accent},
                            {addressType, InspStyle::secondaryInfo},
                            {QStringLiteral("%1/%2 ready").arg(ready).arg(total),
                             ready == total ? InspStyle::healthy : InspStyle::warning}};
    insp::setHeaderAge(content.header, slice.metadata, context.now);
    content.header.compact = true;

    QList<InspBlock> &blocks = content.blocks;
    insp::appendLinkedIdentityRows(blocks, slice.metadata, context.now, context.clusterId, context.navigator);
    blocks.append(insp::row(QStringLiteral("Address type"), addressType));
    // Kubernetes records the service a slice belongs to in this well-known label. A missing label
    // and an empty one both give empty text, and so a dash instead of a link.
    const QString serviceName = labels.value(QStringLiteral("kubernetes.io/service-name"));
    if (serviceName.isEmpty())
        blocks.append(insp::row(QStringLiteral("Service"), QStringLiteral("\u2014")));
    else {
        // The closure holds its own copies of the name, namespace and cluster id, because the
        // locals are gone by the time the link can be followed.
        InspRowData service = insp::linkRow(QStringLiteral("Service"), QStringLiteral("Service/") + serviceName,
                                            context.navigator,
                                            [serviceName, namespaceName, clusterId = context.clusterId](K8sNavigator &nav) {
                                                nav.openServiceReference(serviceName, namespaceName, clusterId);
                                            });
        service.monospaced = true;
        blocks.append(service);
    }
    const QString managedBy = labels.value(QStringLiteral("endpointslice.kubernetes.io/managed-by"));
    blocks.append(insp::monoRow(QStringLiteral("Managed by"), managedBy.isEmpty() ? QStringLiteral("\u2014") : managedBy));
    blocks.append(slice.hasTopologyHints() ? insp::colouredRow(QStringLiteral("Topology hints"),
                                                               QStringLiteral("present"), InspStyle::secondaryInfo)
                                           : insp::row(QStringLiteral("Topology hints"), QStringLiteral("\u2014")));
    if (slice.ports && !slice.ports->isEmpty()) {
        blocks.append(InspSectionTitle{QStringLiteral("PORTS")});
        for (const kube::EndpointSlicePort &port : *slice.ports) {
            // The number doubles as the label of a port without a name: an unnamed port 80 reads
            // "80" and "80/TCP", one named http reads "http" and "80/TCP". TCP stands in for a
            // missing protocol.
            const QString number = port.port ? QString::number(*port.port) : QStringLiteral("?");
            blocks.append(insp::entryRow(port.name.value_or(number),
                                         number + u'/' + port.protocol.value_or(QStringLiteral("TCP"))));
        }
    }
    if (slice.endpoints && !slice.endpoints->isEmpty()) {
        blocks.append(InspSectionTitle{QStringLiteral("ENDPOINTS")});
        for (const kube::EndpointSliceEndpoint &endpoint : *slice.endpoints) {
            const bool isReady = endpoint.conditions && endpoint.conditions->ready.value_or(false);
            // The readiness word is the row's key, so it can repeat from row to row; the endpoint
            // itself is told by the value, which may take two lines.
            blocks.append(insp::entryRow(isReady ? QStringLiteral("ready") : QStringLiteral("not-ready"),
                                         endpointValue(endpoint), 2));
        }
    }
    insp::appendMetadataMaps(blocks, slice.metadata);
    blocks.append(insp::eventsOf(kube::EndpointSlice::kind, slice.metadata));
    return content;
}

} // namespace

K8sInspectorDescriptor endpointSliceInspector()
{
    return inspectorOf<kube::EndpointSlice>(K8sResource::endpointSlices, &endpointSliceContent);
}

} // namespace obre
