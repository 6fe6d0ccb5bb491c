/*
 * Turns an Ingress into inspector content: a header with status dot and chips, then a flat list of
 * blocks in display order. ingressInspector pairs the resource with ingressContent, which fills in
 * the summary itself and leaves the per-path rows to appendRules. Both use serviceLink for a
 * backend with a named service, so a click opens that service through the navigator in the
 * Ingress's own namespace and cluster. Spec fields are optional, so they are tested or given a
 * placeholder before being shown.
 */
#include "kubernetes/models/Ingress.h"
#include "kubernetes/ui/inspector/InspStyle.h"
#include "kubernetes/ui/inspector/InspectorRows.h"
#include "kubernetes/ui/inspector/K8sInspectorRegistry.h"
#include "kubernetes/workspace/K8sNavigation.h"

namespace obre {

namespace {

QString orDash(const QString &text)
{
    return text.isEmpty() ? insp::dash() : text;
}

// The click handler holds copies of the names and the cluster id, because it runs after the
// arguments are gone; the navigator is passed in at the call.
InspRowData serviceLink(const QString &label, const QString &value, const QString &service,
                        const QString &namespaceName, const K8sInspectorContext &context)
{
    InspRowData link = insp::linkRow(label, value, context.navigator,
                                     [service, namespaceName, clusterId = context.clusterId](K8sNavigator &nav) {
                                         nav.openServiceReference(service, namespaceName, clusterId);
                                     });
    link.monospaced = true;
    return link;
}

// Requires spec.rules to be set, since it is dereferenced unchecked. Each path becomes one row:
// host shop, path /cart, service web, port 80 and type Prefix give the label "shop /cart" and the
// value "→ web:80  (Prefix)".
void appendRules(QList<InspBlock> &blocks, const kube::IngressSpec &spec, const QString &namespaceName,
                 const K8sInspectorContext &context)
{
    blocks.append(InspSectionTitle{QStringLiteral("RULES")});
    for (const kube::IngressRule &rule : *spec.rules) {
        // A rule without HTTP paths adds no row here, though the Rules count still includes it.
        if (!rule.http || !rule.http->paths)
            continue;
        for (const kube::IngressHTTPPath &path : *rule.http->paths) {
            const QString label = rule.host.value_or(QStringLiteral("<any>")) + u' '
                + path.path.value_or(QStringLiteral("/"));
            // A missing backend and a backend without a service both end up as an empty optional,
            // leaving one case to test below.
            const auto &service = path.backend ? path.backend->service : std::nullopt;
            QString port = QStringLiteral("?");
            // The number wins over the name; with neither, the question mark stays.
            if (service && service->port) {
                if (service->port->number)
                    port = QString::number(*service->port->number);
                else if (service->port->name)
                    port = *service->port->name;
            }
            const QString type = path.pathType && !path.pathType->isEmpty()
                ? QStringLiteral("  (") + *path.pathType + u')'
                : QString();
            // A missing name and an empty one are treated alike: there is nothing to open, so the
            // row is plain text.
            const QString serviceName = service ? service->name.value_or(QString()) : QString();
            if (!serviceName.isEmpty())
                blocks.append(serviceLink(label, QStringLiteral("\u2192 ") + serviceName + u':' + port + type,
                                          serviceName, namespaceName, context));
            else
                blocks.append(insp::entryRow(label, QStringLiteral("\u2192 ?:") + port + type, 2));
        }
    }
}

InspectorContent ingressContent(const kube::Ingress &ingress, const K8sInspectorContext &context)
{
    const QString name = kube::nameOrEmpty(ingress.metadata);
    const QString namespaceName = kube::namespaceOrDefault(ingress.metadata);
    const auto &spec = ingress.spec;
    const QString className = spec ? spec->ingressClassName.value_or(QString()) : QString();
    // True only for a non-empty list, which also makes dereferencing spec->tls in the TLS section
    // valid.
    const bool tls = spec && spec->tls && !spec->tls->isEmpty();
    const QString addresses = ingress.addressesText();

    InspectorContent content;
    content.header.title = name;
    content.header.statusDotColor = addresses.isEmpty() ? InspStyle::warning : InspStyle::healthy;
    content.header.iconSystemName = QStringLiteral("arrow.turn.down.right");
    content.header.actions = {insp::yamlAction(context.openYaml)};
    content.header.chips = {{namespaceName, InspStyle::accent},
                            className.isEmpty() ? InspChip{QStringLiteral("<no class>"), InspStyle::warning}
                                                : InspChip{className, InspStyle::tertiary},
                            tls ? InspChip{QStringLiteral("TLS"), QColor(0x22, 0xC5, 0x5E)}
                                : InspChip{QStringLiteral("plaintext"), InspStyle::tertiary}};
    insp::setHeaderAge(content.header, ingress.metadata, context.now);
    content.header.compact = true;

    QList<InspBlock> &blocks = content.blocks;
    insp::appendLinkedIdentityRows(blocks, ingress.metadata, context.now, context.clusterId, context.navigator);
    blocks.append(insp::row(QStringLiteral("Class"), orDash(className)));
    blocks.append(insp::monoRow(QStringLiteral("Address"), orDash(addresses)));
    blocks.append(insp::monoRow(QStringLiteral("Hosts"), orDash(ingress.hosts().join(QStringLiteral(", "))), 3));
    blocks.append(insp::row(QStringLiteral("Rules"), QString::number(spec && spec->rules ? spec->rules->size() : 0)));
    blocks.append(insp::row(QStringLiteral("Paths"), QString::number(ingress.pathCount())));
    // A default backend that names no service is left out rather than shown with a dash.
    if (spec && spec->defaultBackend && spec->defaultBackend->service) {
        const QString service = spec->defaultBackend->service->name.value_or(QString());
        if (!service.isEmpty())
            blocks.append(serviceLink(QStringLiteral("Default backend"), QStringLiteral("Service/") + service, service,
                                      namespaceName, context));
    }
    // Leaves out the RULES title when there are no rules, and meets the precondition of
    // appendRules.
    if (spec && spec->rules && !spec->rules->isEmpty())
        appendRules(blocks, *spec, namespaceName, context);
    if (tls) {
        blocks.append(InspSectionTitle{QStringLiteral("TLS")});
        for (const kube::IngressTLS &entry : *spec->tls)
            blocks.append(insp::entryRow(entry.secretName.value_or(QStringLiteral("<no secret>")),
                                         orDash(entry.hosts.value_or(QStringList()).join(QStringLiteral(", "))), 2));
    }
    insp::appendMetadataMaps(blocks, ingress.metadata);
    blocks.append(insp::eventsOf(kube::Ingress::kind, ingress.metadata));
    return content;
}

} // namespace

K8sInspectorDescriptor ingressInspector()
{
    return inspectorOf<kube::Ingress>(K8sResource::ingresses, &ingressContent);
}

} // namespace obre
