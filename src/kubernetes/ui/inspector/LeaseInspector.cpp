/*
 * Builds what the inspector shows for one Lease: a header with YAML and Delete actions, then rows
 * for identity, owner, holder, duration and renewal, the metadata maps and an events query.
 * leaseContent appends these in display order and only describes the panel; the deletion waits
 * until the action's change is called with the service. leaseInspector wraps the function in a
 * descriptor.
 */
#include "core/OBRETime.h"
#include "kubernetes/models/Lease.h"
#include "kubernetes/ui/inspector/InspLinkRow.h"
#include "kubernetes/ui/inspector/InspStyle.h"
#include "kubernetes/ui/inspector/InspectorRows.h"
#include "kubernetes/ui/inspector/K8sInspectorRegistry.h"

namespace obre {

namespace {

using kube::Lease;

// The controlling owner reference, else the first one.
std::optional<kube::OwnerReference> ownerOf(const Lease &lease)
{
    // The conditional yields a new optional, not a reference into the lease. Binding it to a const
    // reference keeps that copy alive to the end of the function, and the owner found is returned
    // by value.
    const auto &owners = lease.metadata ? lease.metadata->ownerReferences : std::nullopt;
    if (!owners || owners->isEmpty())
        return std::nullopt;
    // A missing controller flag counts as false. With owner A unflagged and B flagged true, B is
    // returned; with neither flagged, A.
    for (const kube::OwnerReference &owner : *owners)
        if (owner.controller.value_or(false))
            return owner;
    return owners->first();
}

InspectorContent leaseContent(const Lease &lease, const K8sInspectorContext &context)
{
    const QString name = kube::nameOrEmpty(lease.metadata);
    const QString namespaceName = kube::namespaceOrDefault(lease.metadata);
    const auto &spec = lease.spec;

    InspectorContent content;
    content.header.title = QStringLiteral("Lease: ") + name;
    content.header.subtitle = namespaceName;
    // The panel shows the lease as given and passes no verdict on whether it has run out.
    content.header.statusDotColor = InspStyle::healthy;
    content.header.iconSystemName = QStringLiteral("clock.arrow.circlepath");
    InspectorAction yaml = insp::yamlAction(context.openYaml);
    yaml.icon = QStringLiteral("doc.text");
    InspectorAction remove;
    remove.id = QStringLiteral("delete");
    remove.title = QStringLiteral("Delete");
    remove.icon = QStringLiteral("trash");
    remove.role = InspectorActionRole::destructive;
    // Asked of the action service, which confirms naming the lease, applies the PROD gate and
    // keeps an audit record.
    remove.change = [target = K8sActionTarget{context.clusterId, QLatin1StringView(Lease::kind), namespaceName, name}](
                        KubernetesActionService &service) { return service.deleteObject(target); };
    content.header.actions = {yaml, remove};

    QList<InspBlock> &blocks = content.blocks;
    insp::appendLinkedIdentityRows(blocks, lease.metadata, context.now, context.clusterId, context.navigator);
    if (const auto owner = ownerOf(lease)) {
        // An owner of kind Node gets a link even if the cluster's node list lacks it; one of
        // another or missing kind gets a link when its name is a known node.
        const QString ownerName = owner->name.value_or(QString());
        if (owner->kind == u"Node" || insp::isKnownNode(context, ownerName))
            blocks.append(insp::nodeLinkRow(context, QStringLiteral("Controlled By"), ownerName));
        else
            blocks.append(insp::row(QStringLiteral("Controlled By"), owner->kind.value_or(QString()) + u' ' + ownerName));
    }
    // A missing spec, a missing identity and an empty string all end as the dash. A kubelet's
    // heartbeat lease carries its node's name here, hence the test for a known node.
    const QString holder = spec ? spec->holderIdentity.value_or(QString()) : QString();
    if (holder.isEmpty())
        blocks.append(insp::row(QStringLiteral("Holder Identity"), QStringLiteral("—")));
    else if (insp::isKnownNode(context, holder))
        blocks.append(insp::nodeLinkRow(context, QStringLiteral("Holder Identity"), holder));
    else
        blocks.append(insp::monoRow(QStringLiteral("Holder Identity"), holder));
    // Zero and absent are not told apart: both read as the dash.
    const qint64 duration = spec ? spec->leaseDurationSeconds.value_or(0) : 0;
    blocks.append(insp::monoRow(QStringLiteral("Lease Duration Seconds"),
                          duration != 0 ? QString::number(duration) : QStringLiteral("—")));
    const QString renewed = spec ? spec->renewTime.value_or(QString()) : QString();
    InspRowData renew =
        insp::row(QStringLiteral("Renew Time"), OBRETime::text(renewed, OBRETime::Style::relative, context.now));
    renew.tooltip = OBRETime::text(renewed, OBRETime::Style::full, context.now);
    blocks.append(renew);
    // A value above 0 proves the optional is set, so it can be dereferenced. Without transitions
    // there is no row.
    if (spec && spec->leaseTransitions.value_or(0) > 0)
        blocks.append(insp::monoRow(QStringLiteral("Lease Transitions"), QString::number(*spec->leaseTransitions)));
    insp::appendMetadataMaps(blocks, lease.metadata);
    InspEventsQuery events = insp::eventsOf(Lease::kind, lease.metadata);
    events.showEmptyState = true;
    blocks.append(events);
    return content;
}

} // namespace

K8sInspectorDescriptor leaseInspector()
{
    K8sInspectorDescriptor descriptor = inspectorOf<Lease>(K8sResource::leases, &leaseContent);
    // The holder's node link follows the cluster's node list.
    descriptor.readsClusterLists = true;
    return descriptor;
}

} // namespace obre
