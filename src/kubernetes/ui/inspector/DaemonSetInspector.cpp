/*
 * Builds the inspector content of a DaemonSet: header, figures, selector, metadata, a status
 * section and events. The replica counts and the health colour are worked out once and used in
 * both the figures and the status rows, so the two cannot disagree. Counts that the cluster may
 * leave out carry a separate presence flag, which decides whether they are shown at all.
 */
#include "kubernetes/models/WorkloadHealth.h"
#include "kubernetes/ui/inspector/InspStyle.h"
#include "kubernetes/ui/inspector/InspectorRows.h"
#include "kubernetes/ui/inspector/K8sInspectorRegistry.h"

namespace obre {

namespace {

using kube::DaemonSet;

InspectorContent daemonSetContent(const DaemonSet &daemonSet, const K8sInspectorContext &context)
{
    const kube::ReplicaCounts counts = kube::replicaCounts(daemonSet);
    const QColor health = kube::isFullyReady(daemonSet) ? InspStyle::healthy : InspStyle::warning;
    const auto &status = daemonSet.status;
    // Presence is kept apart from the value, so that an unreported count can be told from a
    // reported 0, which the plain numbers below cannot do.
    const bool hasAvailable = status && status->numberAvailable;
    const bool hasUnavailable = status && status->numberUnavailable;
    const qint64 available = hasAvailable ? *status->numberAvailable : 0;
    const qint64 unavailable = hasUnavailable ? *status->numberUnavailable : 0;

    InspectorContent content;
    content.header.title = daemonSet.name();
    content.header.statusDotColor = health;
    content.header.iconSystemName = QStringLiteral("square.grid.3x3");
    content.header.actions = {insp::yamlAction(context.openYaml)};
    content.header.chips = {{kube::namespaceOrDefault(daemonSet.metadata), InspStyle::accent}};
    insp::setHeaderAge(content.header, daemonSet.metadata, context.now);
    content.header.plainHover = true;

    content.figures = {{QStringLiteral("Desired"), counts.desired, InspStyle::valueColor},
                       {QStringLiteral("Ready"), counts.ready, health}};
    if (hasAvailable)
        content.figures.append({QStringLiteral("Available"), available, InspStyle::valueColor});
    // A figure is added only for a real shortfall: with 0 unavailable there is none, though the
    // status section below still lists the 0 if it was reported.
    if (unavailable >= 1)
        content.figures.append({QStringLiteral("Unavail"), unavailable, InspStyle::error});

    QList<InspBlock> &blocks = content.blocks;
    insp::appendIdentityRows(blocks, daemonSet.metadata, context.now);
    // The conditional yields a temporary optional, and binding it to a const reference keeps it
    // alive to the end of the function.
    const auto &selector = daemonSet.spec ? daemonSet.spec->selector : std::nullopt;
    // The tests run from the outside in, as each dereference needs the one before it; an empty
    // label map gets no row.
    if (selector && selector->matchLabels && !selector->matchLabels->isEmpty()) {
        InspRowData row = insp::row(QStringLiteral("Selector"), kube::labelPairsText(selector->matchLabels));
        row.valueLines = 2;
        blocks.append(row);
    }
    insp::appendMetadataMaps(blocks, daemonSet.metadata);

    blocks.append(InspSectionTitle{QStringLiteral("STATUS")});
    blocks.append(insp::row(QStringLiteral("Desired"), QString::number(counts.desired)));
    blocks.append(insp::colouredRow(QStringLiteral("Ready"), QString::number(counts.ready), health));
    if (hasAvailable)
        blocks.append(insp::row(QStringLiteral("Available"), QString::number(available)));
    if (hasUnavailable) {
        // A reported 0 stays in the default colour, and 1 or more turns the row to the error
        // colour.
        InspRowData row = insp::row(QStringLiteral("Unavailable"), QString::number(unavailable));
        if (unavailable >= 1)
            row.color = InspStyle::error;
        blocks.append(row);
    }
    blocks.append(insp::eventsOf(DaemonSet::kind, daemonSet.metadata));
    return content;
}

} // namespace

K8sInspectorDescriptor daemonSetInspector()
{
    return inspectorOf<DaemonSet>(K8sResource::daemonSets, &daemonSetContent);
}

} // namespace obre
