/*
 * Builds the inspector content of a Deployment, from header and figures down to a replicas
 * section, conditions and events. One readiness test sets the health colour, which the status dot,
 * the health chip and both places showing the ready count all reuse. Missing status numbers fall
 * back to 0, except where their absence itself decides whether a figure or row is shown.
 */
#include "kubernetes/models/WorkloadHealth.h"
#include "kubernetes/ui/inspector/InspStyle.h"
#include "kubernetes/ui/inspector/InspectorRows.h"
#include "kubernetes/ui/inspector/K8sInspectorRegistry.h"

namespace obre {

namespace {

InspectorContent deploymentContent(const kube::Deployment &deployment, const K8sInspectorContext &context)
{
    const QString name = kube::nameOrEmpty(deployment.metadata);
    const QString namespaceName = kube::namespaceOrDefault(deployment.metadata);
    const kube::ReplicaCounts counts = kube::replicaCounts(deployment);
    const auto &status = deployment.status;
    const qint64 available = status ? status->availableReplicas.value_or(0) : 0;
    // The updated count has its own flag because a reported 0 is worth showing, as at the start of
    // a rollout, while an unreported one is left out of both the figures and the rows.
    const bool hasUpdated = status && status->updatedReplicas;
    const qint64 updated = hasUpdated ? *status->updatedReplicas : 0;
    // Unlike the updated count, a missing value and a reported 0 are treated alike here: neither
    // gives a figure or a row.
    const qint64 unavailable = status ? status->unavailableReplicas.value_or(0) : 0;
    // Healthy only when it wants at least one replica and has that many ready, as the table
    // rows tell it: one scaled to 0, or without a wanted count, is not shown green.
    const bool healthy = kube::isFullyReady(deployment.spec ? deployment.spec->replicas : std::nullopt,
                                            status ? status->readyReplicas : std::nullopt);
    // With 3 replicas wanted and 3 ready the chip reads "Healthy"; with 3 wanted and 2 ready it
    // reads "Degraded" in the warning colour, and so it does with 0 wanted.
    const QColor health = healthy ? InspStyle::healthy : InspStyle::warning;

    InspectorContent content;
    content.header.title = name;
    content.header.statusDotColor = health;
    content.header.iconSystemName = QStringLiteral("square.3.layers.3d");
    content.header.actions = {insp::yamlAction(context.openYaml)};
    content.header.plainHover = true;
    content.header.chips = {{namespaceName, InspStyle::accent},
                            {healthy ? QStringLiteral("Healthy") : QStringLiteral("Degraded"), health}};
    insp::setHeaderAge(content.header, deployment.metadata, context.now);

    content.figures = {{QStringLiteral("Desired"), counts.desired, InspStyle::valueColor},
                       {QStringLiteral("Ready"), counts.ready, health},
                       {QStringLiteral("Available"), available, InspStyle::valueColor}};
    if (hasUpdated)
        content.figures.append({QStringLiteral("Updated"), updated, InspStyle::valueColor});
    if (unavailable >= 1)
        content.figures.append({QStringLiteral("Unavail"), unavailable, InspStyle::error});

    QList<InspBlock> &blocks = content.blocks;
    insp::appendIdentityRows(blocks, deployment.metadata, context.now);
    const auto &spec = deployment.spec;
    // Each step of the chain guards the next dereference, so a missing spec or strategy simply
    // leaves the row out.
    if (spec && spec->strategy && spec->strategy->type)
        blocks.append(insp::row(QStringLiteral("Strategy"), *spec->strategy->type));
    // A row is made only for a non-empty matchLabels map, so that the label "Selector" never
    // stands beside an empty value.
    if (spec && spec->selector && spec->selector->matchLabels && !spec->selector->matchLabels->isEmpty()) {
        QStringList pairs;
        const kube::Labels &labels = *spec->selector->matchLabels;
        // Each label becomes one key=value pair, app with the value web giving "app=web", and the
        // pairs are then joined by a comma and a space.
        for (auto it = labels.cbegin(); it != labels.cend(); ++it)
            pairs << it.key() + u'=' + it.value();
        InspRowData selector = insp::row(QStringLiteral("Selector"), pairs.join(QStringLiteral(", ")));
        // Selectors with several labels can be long, so the value is given two lines.
        selector.valueLines = 2;
        blocks.append(selector);
    }
    insp::appendMetadataMaps(blocks, deployment.metadata);

    blocks.append(InspSectionTitle{QStringLiteral("REPLICAS")});
    blocks.append(insp::row(QStringLiteral("Desired"), QString::number(counts.desired)));
    blocks.append(insp::colouredRow(QStringLiteral("Ready"), QString::number(counts.ready), health));
    blocks.append(insp::row(QStringLiteral("Available"), QString::number(available)));
    if (hasUpdated)
        blocks.append(insp::row(QStringLiteral("Updated"), QString::number(updated)));
    if (unavailable > 0)
        blocks.append(insp::colouredRow(QStringLiteral("Unavailable"), QString::number(unavailable), InspStyle::error));
    if (status && status->observedGeneration)
        blocks.append(insp::row(QStringLiteral("Generation"), QString::number(*status->observedGeneration)));

    // The section is appended even when the status has no conditions, and is then empty. Type and
    // status fall back to empty text, while reason and message are passed on as optionals.
    InspConditionsSection conditions;
    if (status && status->conditions)
        for (const kube::DeploymentCondition &condition : *status->conditions)
            conditions.conditions.append({condition.type.value_or(QString()), condition.status.value_or(QString()),
                                          condition.reason, condition.message});
    blocks.append(conditions);
    blocks.append(insp::eventsOf(kube::Deployment::kind, deployment.metadata));
    return content;
}

} // namespace

K8sInspectorDescriptor deploymentInspector()
{
    return inspectorOf<kube::Deployment>(K8sResource::deployments, &deploymentContent);
}

} // namespace obre
