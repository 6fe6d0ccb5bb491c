/*
 * Builds the inspector content of an Endpoints object by first summing its ready and not-ready
 * addresses over the subsets, then listing each subset in detail. The ready total drives the
 * status dot, the chip and the "Ready" row together. The link to the service needs no lookup,
 * since an Endpoints object shares its service's name and namespace.
 */
#include "kubernetes/models/Endpoints.h"
#include "kubernetes/ui/inspector/InspStyle.h"
#include "kubernetes/ui/inspector/InspectorRows.h"
#include "kubernetes/ui/inspector/K8sInspectorRegistry.h"
#include "kubernetes/workspace/K8sNavigation.h"

namespace obre {

namespace {

// Counts the entries that carry an IP. A missing list counts as 0, and an entry without an IP is
// left out of the total, although the subset listing still shows it with "?".
qint64 withAddress(const std::optional<QList<kube::EndpointAddress>> &addresses)
{
    return addresses ? std::ranges::count_if(*addresses, [](const kube::EndpointAddress &a) { return a.ip.has_value(); })
                     : 0;
}

QString addressValue(const kube::EndpointAddress &address)
{
    QString value = address.ip.value_or(QStringLiteral("?"));
    if (address.targetRef && address.targetRef->name)
        value += QStringLiteral("  \u2192  ") + *address.targetRef->name;
    return value;
}

InspectorContent endpointsContent(const kube::Endpoints &endpoints, const K8sInspectorContext &context)
{
    const QString name = kube::nameOrEmpty(endpoints.metadata);
    const QString namespaceName = kube::namespaceOrDefault(endpoints.metadata);
    // Both totals run over all subsets: two subsets with 2 and 1 ready addresses give "3 ready".
    // Without subsets both stay 0.
    qint64 ready = 0;
    qint64 notReady = 0;
    if (endpoints.subsets)
        for (const kube::EndpointSubset &subset : *endpoints.subsets) {
            ready += withAddress(subset.addresses);
            notReady += withAddress(subset.notReadyAddresses);
        }
    // One ready address is enough for the healthy colour, however many are not ready; those get a
    // warning row of their own further down.
    const QColor health = ready > 0 ? InspStyle::healthy : InspStyle::error;

    InspectorContent content;
    content.header.title = name;
    content.header.statusDotColor = health;
    content.header.iconSystemName = QStringLiteral("dot.radiowaves.right");
    content.header.actions = {insp::yamlAction(context.openYaml)};
    content.header.chips = {{namespaceName, InspStyle::accent},
                            {ready > 0 ? QString::number(ready) + QStringLiteral(" ready")
                                       : QStringLiteral("no ready endpoints"),
                             health}};
    insp::setHeaderAge(content.header, endpoints.metadata, context.now);
    content.header.compact = true;

    QList<InspBlock> &blocks = content.blocks;
    insp::appendLinkedIdentityRows(blocks, endpoints.metadata, context.now, context.clusterId, context.navigator);
    blocks.append(insp::colouredRow(QStringLiteral("Ready"), QString::number(ready), health));
    if (notReady > 0)
        blocks.append(insp::colouredRow(QStringLiteral("Not ready"), QString::number(notReady), InspStyle::warning));
    // The object's own name serves as the service name here. The closure copies what it needs, as
    // it may run after this function has returned.
    InspRowData service = insp::linkRow(QStringLiteral("Linked service"), QStringLiteral("Service/") + name,
                                        context.navigator,
                                        [name, namespaceName, clusterId = context.clusterId](K8sNavigator &nav) {
                                            nav.openServiceReference(name, namespaceName, clusterId);
                                        });
    service.monospaced = true;
    blocks.append(service);
    if (endpoints.subsets && !endpoints.subsets->isEmpty()) {
        blocks.append(InspSectionTitle{QStringLiteral("SUBSETS")});
        int number = 0;
        for (const kube::EndpointSubset &subset : *endpoints.subsets) {
            QStringList ports;
            // value_or hands back a list by value, which the range-based loop keeps alive while it
            // runs, so a missing list is just an empty loop.
            for (const kube::EndpointPort &port : subset.ports.value_or(QList<kube::EndpointPort>()))
                if (port.port)
                    ports << QString::number(*port.port) + u'/' + port.protocol.value_or(QStringLiteral("TCP"));
            // Subsets have no name, so they are numbered from 1 in list order; the increment comes
            // first, turning the initial 0 into "Subset 1 ports".
            blocks.append(insp::entryRow(QStringLiteral("Subset %1 ports").arg(++number),
                                         ports.isEmpty() ? QStringLiteral("\u2014") : ports.join(QStringLiteral(", "))));
            for (const kube::EndpointAddress &address : subset.addresses.value_or(QList<kube::EndpointAddress>()))
                blocks.append(insp::entryRow(QStringLiteral("ready"), addressValue(address)));
            for (const kube::EndpointAddress &address :
                 subset.notReadyAddresses.value_or(QList<kube::EndpointAddress>()))
                blocks.append(insp::entryRow(QStringLiteral("not-ready"), addressValue(address)));
        }
    }
    insp::appendMetadataMaps(blocks, endpoints.metadata);
    blocks.append(insp::eventsOf(kube::Endpoints::kind, endpoints.metadata));
    return content;
}

} // namespace

K8sInspectorDescriptor endpointsInspector()
{
    return inspectorOf<kube::Endpoints>(K8sResource::endpoints, &endpointsContent);
}

} // namespace obre
