/*
 * Turns a Service into the header and rows of its inspector, and makes the descriptor for the
 * services resource. Most rows come from the Service itself; its endpoint slices are looked up in
 * the cluster state by namespace and label. Each slice found becomes a row that can open that
 * slice through the navigator. Optional parts leave out their title along with their rows.
 */
#include "kubernetes/models/EndpointSlice.h"
#include "kubernetes/models/Service.h"
#include "kubernetes/store/KubernetesClusterRuntimeState.h"
#include "kubernetes/ui/inspector/InspStyle.h"
#include "kubernetes/ui/inspector/InspectorRows.h"
#include "kubernetes/ui/inspector/K8sInspectorRegistry.h"
#include "kubernetes/workspace/K8sNavigation.h"

namespace obre {

namespace {

// "80/TCP→ 8080  node:30080".
QString portValue(const kube::ServicePort &port)
{
    // A missing port number shows as "?" and a missing protocol as TCP, the default in Kubernetes.
    // Port 53 with protocol UDP and nothing else gives "53/UDP".
    QString value = (port.port ? QString::number(*port.port) : QStringLiteral("?")) + u'/'
        + port.protocol.value_or(QStringLiteral("TCP"));
    // Added only when the target is set and has a text form.
    if (port.targetPort)
        if (const std::optional<QString> target = port.targetPort->stringValue())
            value += QStringLiteral("\u2192 ") + *target;
    if (port.nodePort)
        value += QStringLiteral("  node:") + QString::number(*port.nodePort);
    return value;
}

InspectorContent serviceContent(const kube::Service &service, const K8sInspectorContext &context)
{
    // An empty state in place of a missing one: the search for slices then finds none, and the
    // rest is built as usual.
    static const KubernetesClusterRuntimeState noState;
    const KubernetesClusterRuntimeState &state = context.state ? *context.state : noState;
    const QString name = kube::nameOrEmpty(service.metadata);
    const QString namespaceName = kube::namespaceOrDefault(service.metadata);
    const auto &spec = service.spec;
    const QString type = service.effectiveType();
    // Kubernetes marks a headless Service with the literal address "None". A Service whose address
    // is absent is not headless by this test.
    const bool headless = spec && spec->clusterIP == QStringLiteral("None");
    const QString external = service.externalAddress();

    InspectorContent content;
    content.header.title = name;
    content.header.statusDotColor = InspStyle::healthy;
    content.header.iconSystemName = QStringLiteral("network");
    content.header.actions = {insp::yamlAction(context.openYaml)};
    // The chip shows "Headless" in place of the type, while the Type row below keeps both, as in
    // "Headless (ClusterIP)".
    content.header.chips = {{namespaceName, InspStyle::accent},
                            {headless ? QStringLiteral("Headless") : type,
                             service.isExternallyExposed() ? InspStyle::warning : InspStyle::tertiary}};
    insp::setHeaderAge(content.header, service.metadata, context.now);
    content.header.compact = true;

    QList<InspBlock> &blocks = content.blocks;
    insp::appendLinkedIdentityRows(blocks, service.metadata, context.now, context.clusterId, context.navigator);
    blocks.append(insp::row(QStringLiteral("Type"), headless ? QStringLiteral("Headless (") + type + u')' : type));
    // An absent address and an empty one both end up as a dash. A headless Service still shows its
    // "None" here.
    const QString clusterIP = spec ? spec->clusterIP.value_or(QString()) : QString();
    blocks.append(insp::monoRow(QStringLiteral("Cluster IP"), clusterIP.isEmpty() ? QStringLiteral("\u2014") : clusterIP));
    if (!external.isEmpty())
        blocks.append(insp::monoRow(QStringLiteral("External IP"), external));
    blocks.append(insp::row(QStringLiteral("Session affinity"),
                            spec ? spec->sessionAffinity.value_or(QStringLiteral("None")) : QStringLiteral("None")));
    if (spec && spec->externalName && !spec->externalName->isEmpty())
        blocks.append(insp::monoRow(QStringLiteral("External name"), *spec->externalName));

    if (spec && spec->ports && !spec->ports->isEmpty()) {
        blocks.append(InspSectionTitle{QStringLiteral("PORTS")});
        for (const kube::ServicePort &port : *spec->ports) {
            // The label for a port without a name, so that its row is not left blank: an unnamed
            // port 80 is listed as "80".
            const QString number = port.port ? QString::number(*port.port) : QStringLiteral("?");
            blocks.append(insp::entryRow(port.name.value_or(number), portValue(port)));
        }
    }
    // Its slices are those the endpoint controller labels with its name, in its namespace;
    // a Service without a selector has none of the controller's.
    if (spec && spec->selector && !spec->selector->isEmpty()) {
        blocks.append(InspSectionTitle{QStringLiteral("SELECTOR")});
        for (auto it = spec->selector->cbegin(); it != spec->selector->cend(); ++it)
            blocks.append(insp::entryRow(it.key(), it.value()));
        // The title waits for the first matching slice, so a Service with a selector but no slices
        // yet shows no empty section.
        bool titled = false;
        for (const kube::EndpointSlice &slice : state.list<kube::EndpointSlice>()) {
            // Names are unique only within a namespace, so the label alone could also pick up
            // slices of a Service of the same name elsewhere.
            const QString sliceNamespace = kube::namespaceOrDefault(slice.metadata);
            if (sliceNamespace != namespaceName
                || kube::labelsOf(slice.metadata).value(QStringLiteral("kubernetes.io/service-name")) != name)
                continue;
            if (!titled)
                blocks.append(InspSectionTitle{QStringLiteral("ENDPOINT SLICES")});
            titled = true;
            const QString sliceName = kube::nameOrEmpty(slice.metadata);
            // A slice without an endpoint list counts as 0. With two of three endpoints ready and
            // no address type given, the row reads "2/3 ready  ·  IPv4".
            const qint64 total = slice.endpoints ? slice.endpoints->size() : 0;
            InspRowData sliceRow = insp::linkRow(
                sliceName,
                QStringLiteral("%1/%2 ready  \u00B7  ").arg(slice.readyEndpointCount()).arg(total)
                    + slice.addressType.value_or(QStringLiteral("IPv4")),
                context.navigator, [sliceName, sliceNamespace, clusterId = context.clusterId](K8sNavigator &nav) {
                    nav.openEndpointSliceReference(sliceName, sliceNamespace, clusterId);
                });
            sliceRow.monospaced = true;
            blocks.append(sliceRow);
        }
    }
    insp::appendMetadataMaps(blocks, service.metadata);
    blocks.append(insp::eventsOf(kube::Service::kind, service.metadata));
    return content;
}

} // namespace

K8sInspectorDescriptor serviceInspector()
{
    K8sInspectorDescriptor descriptor = inspectorOf<kube::Service>(K8sResource::services, &serviceContent);
    // Set because the ENDPOINT SLICES section is read from the cluster's lists, not from the
    // Service.
    descriptor.readsClusterLists = true;
    return descriptor;
}

} // namespace obre
