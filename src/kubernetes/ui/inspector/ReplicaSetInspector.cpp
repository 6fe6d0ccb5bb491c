/*
 * Turns a ReplicaSet into the header, figures and rows of its inspector, and makes the descriptor
 * that ties this builder to the replicaSets resource. The content comes from the object and the
 * context alone, and the blocks appear in the order they are appended, with the events last.
 */
#include "kubernetes/models/WorkloadHealth.h"
#include "kubernetes/ui/inspector/InspStyle.h"
#include "kubernetes/ui/inspector/InspectorRows.h"
#include "kubernetes/ui/inspector/K8sInspectorRegistry.h"

namespace obre {

namespace {

using kube::ReplicaSet;

// The name of the first owner reference; empty when there is none or it has no name.
QString ownerName(const ReplicaSet &replicaSet)
{
    // The conditional makes a temporary optional, which the reference keeps alive until the
    // function returns. Missing metadata and a missing owner list both end up as nullopt here.
    const auto &owners = replicaSet.metadata ? replicaSet.metadata->ownerReferences : std::nullopt;
    if (!owners || owners->isEmpty())
        return {};
    return owners->first().name.value_or(QString());
}

InspectorContent replicaSetContent(const ReplicaSet &replicaSet, const K8sInspectorContext &context)
{
    const kube::ReplicaCounts counts = kube::replicaCounts(replicaSet);
    // One colour for the status dot, the Ready figure and the Ready row, so the three cannot
    // disagree.
    const QColor health = kube::isFullyReady(replicaSet) ? InspStyle::healthy : InspStyle::warning;
    const QString owner = ownerName(replicaSet);

    InspectorContent content;
    content.header.title = kube::nameOrEmpty(replicaSet.metadata);
    content.header.statusDotColor = health;
    content.header.iconSystemName = QStringLiteral("square.on.square");
    content.header.actions = {insp::yamlAction(context.openYaml)};
    content.header.chips = {{kube::namespaceOrDefault(replicaSet.metadata), InspStyle::accent}};
    // An owner without a name counts as no owner: both this chip and the "Owned By" row below are
    // left out.
    if (!owner.isEmpty())
        content.header.chips.append({QStringLiteral("⤴ ") + owner, InspStyle::tertiary});
    insp::setHeaderAge(content.header, replicaSet.metadata, context.now);
    content.header.plainHover = true;

    content.figures = {{QStringLiteral("Desired"), counts.desired, InspStyle::valueColor},
                       {QStringLiteral("Ready"), counts.ready, health}};

    QList<InspBlock> &blocks = content.blocks;
    insp::appendIdentityRows(blocks, replicaSet.metadata, context.now);
    if (!owner.isEmpty())
        blocks.append(insp::row(QStringLiteral("Owned By"), owner));
    insp::appendMetadataMaps(blocks, replicaSet.metadata);

    // Repeats the two figures as rows, from the same counts, so both places show equal numbers.
    blocks.append(InspSectionTitle{QStringLiteral("REPLICAS")});
    blocks.append(insp::row(QStringLiteral("Desired"), QString::number(counts.desired)));
    blocks.append(insp::colouredRow(QStringLiteral("Ready"), QString::number(counts.ready), health));
    blocks.append(insp::eventsOf(ReplicaSet::kind, replicaSet.metadata));
    return content;
}

} // namespace

K8sInspectorDescriptor replicaSetInspector()
{
    return inspectorOf<ReplicaSet>(K8sResource::replicaSets, &replicaSetContent);
}

} // namespace obre
