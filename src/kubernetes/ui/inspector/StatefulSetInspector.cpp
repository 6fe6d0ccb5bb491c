#include "kubernetes/models/WorkloadHealth.h"
#include "kubernetes/ui/inspector/InspStyle.h"
#include "kubernetes/ui/inspector/InspectorRows.h"
#include "kubernetes/ui/inspector/K8sInspectorRegistry.h"

namespace obre {

namespace {

InspectorContent statefulSetContent(const kube::StatefulSet &statefulSet, const K8sInspectorContext &context)
{
    const kube::ReplicaCounts counts = kube::replicaCounts(statefulSet);
    const bool hasCurrent = statefulSet.status && statefulSet.status->currentReplicas;
    const qint64 current = hasCurrent ? *statefulSet.status->currentReplicas : 0;
    // Stricter than the tables: a set scaled to 0, or one that names no replica count, is amber.
    const bool healthy = kube::isFullyReady(counts.desired, counts.ready);
    const QColor health = healthy ? InspStyle::healthy : InspStyle::warning;

    InspectorContent content;
    content.header.title = kube::nameOrEmpty(statefulSet.metadata);
    content.header.statusDotColor = health;
    content.header.iconSystemName = QStringLiteral("cylinder.split.1x2");
    content.header.actions = {insp::yamlAction(context.openYaml)};
    content.header.plainHover = true;
    content.header.chips = {{kube::namespaceOrDefault(statefulSet.metadata), InspStyle::accent}};
    insp::setHeaderAge(content.header, statefulSet.metadata, context.now);

    content.figures = {{QStringLiteral("Desired"), counts.desired, InspStyle::primary},
                       {QStringLiteral("Ready"), counts.ready, health}};
    if (hasCurrent)
        content.figures.append({QStringLiteral("Current"), current, InspStyle::valueColor});

    QList<InspBlock> &blocks = content.blocks;
    insp::appendIdentityRows(blocks, statefulSet.metadata, context.now);
    const QString service = statefulSet.spec ? statefulSet.spec->serviceName.value_or(QString()) : QString();
    if (!service.isEmpty())
        blocks.append(insp::row(QStringLiteral("Service"), service));
    insp::appendMetadataMaps(blocks, statefulSet.metadata);

    blocks.append(InspSectionTitle{QStringLiteral("REPLICAS")});
    blocks.append(insp::row(QStringLiteral("Desired"), QString::number(counts.desired)));
    blocks.append(insp::colouredRow(QStringLiteral("Ready"), QString::number(counts.ready), health));
    if (hasCurrent)
        blocks.append(insp::row(QStringLiteral("Current"), QString::number(current)));
    blocks.append(insp::eventsOf(kube::StatefulSet::kind, statefulSet.metadata));
    return content;
}

} // namespace

K8sInspectorDescriptor statefulSetInspector()
{
    return inspectorOf<kube::StatefulSet>(K8sResource::statefulSets, &statefulSetContent);
}

} // namespace obre
