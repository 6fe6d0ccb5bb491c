/*
 * Turns a PodDisruptionBudget into the header and the list of blocks that the inspector shows, and
 * offers this to the registry through pdbInspector. pdbContent does the work in one pass, and the
 * order in which it appends blocks is the order of the list. It keeps no state: everything comes
 * from the budget and the context passed in.
 */
#include "kubernetes/models/PodDisruptionBudget.h"
#include "kubernetes/ui/inspector/InspStyle.h"
#include "kubernetes/ui/inspector/InspectorRows.h"
#include "kubernetes/ui/inspector/K8sInspectorRegistry.h"

namespace obre {

namespace {

using kube::PodDisruptionBudget;


// The selector as the API reads it: an empty one covers every pod of the namespace, a
// missing one none. Expressions are not listed.
void appendSelector(QList<InspBlock> &blocks, const PodDisruptionBudget &budget)
{
    // The conditional makes a temporary copy, and binding it to the reference keeps it alive to
    // the end of the function. A budget without a spec is treated like one without a selector.
    const auto &selector = budget.spec ? budget.spec->selector : std::nullopt;
    if (selector && selector->matchLabels && !selector->matchLabels->isEmpty()) {
        blocks.append(InspSectionTitle{QStringLiteral("SELECTOR")});
        for (auto it = selector->matchLabels->cbegin(); it != selector->matchLabels->cend(); ++it)
            blocks.append(insp::entryRow(it.key(), it.value()));
        return;
    }
    // Reached only when there are no labels to list. A selector made of expressions alone matches
    // some pods, so neither text below would be true of it.
    switch (budget.reach()) {
    case PodDisruptionBudget::Reach::everyPod:
        blocks.append(InspSectionTitle{QStringLiteral("SELECTOR")});
        blocks.append(insp::entryRow(QStringLiteral("—"), QStringLiteral("<empty selector — matches every pod in the namespace>"), 2));
        break;
    case PodDisruptionBudget::Reach::noPods:
        blocks.append(InspSectionTitle{QStringLiteral("SELECTOR")});
        blocks.append(insp::entryRow(QStringLiteral("—"), QStringLiteral("<no selector — matches no pods>"), 2));
        break;
    // No section at all, not even the title.
    case PodDisruptionBudget::Reach::selected:
        break;
    }
}

InspectorContent pdbContent(const PodDisruptionBudget &budget, const K8sInspectorContext &context)
{
    const auto &status = budget.status;
    // Reads one counter through a member pointer. A missing status and an unset field both give 0,
    // so the rows below are always filled.
    const auto count = [&status](std::optional<qint64> kube::PDBStatus::*field) {
        return status ? ((*status).*field).value_or(0) : 0;
    };
    // The verdicts of the budgets' table rows.
    const bool blocking = budget.isBlocking();
    // Blocking is tested before tight, so a budget that is both reads "blocking" in the error
    // colour. The word and the colour test in the same order and must stay in step.
    const QString word = blocking ? QStringLiteral("blocking") : budget.isTight() ? QStringLiteral("tight")
                                                                                 : QStringLiteral("ready");
    const QColor color = blocking ? InspStyle::error : budget.isTight() ? InspStyle::warning : InspStyle::passing;

    InspectorContent content;
    content.header.title = kube::nameOrEmpty(budget.metadata);
    content.header.statusDotColor = color;
    content.header.iconSystemName = QStringLiteral("umbrella.fill");
    content.header.actions = {insp::yamlAction(context.openYaml)};
    content.header.chips = {{kube::namespaceOrDefault(budget.metadata), InspStyle::accent}, {word, color}};
    insp::setHeaderAge(content.header, budget.metadata, context.now);
    content.header.compact = true;

    QList<InspBlock> &blocks = content.blocks;
    insp::appendLinkedIdentityRows(blocks, budget.metadata, context.now, context.clusterId, context.navigator);
    blocks.append(insp::monoRow(QStringLiteral("Min available"), budget.minAvailableText()));
    blocks.append(insp::monoRow(QStringLiteral("Max unavailable"), budget.maxUnavailableText()));
    blocks.append(insp::row(QStringLiteral("Current healthy"), QString::number(count(&kube::PDBStatus::currentHealthy))));
    blocks.append(insp::row(QStringLiteral("Desired healthy"), QString::number(count(&kube::PDBStatus::desiredHealthy))));
    const qint64 allowed = count(&kube::PDBStatus::disruptionsAllowed);
    InspRowData allowedRow = insp::row(QStringLiteral("Disruptions allowed"), QString::number(allowed));
    // This looks at the number alone and not at the verdict above, so a budget that has no status
    // yet also gets a coloured 0.
    if (allowed == 0)
        allowedRow.color = InspStyle::error;
    blocks.append(allowedRow);
    blocks.append(insp::row(QStringLiteral("Expected pods"), QString::number(count(&kube::PDBStatus::expectedPods))));
    if (blocking) {
        InspRowData effective =
            insp::colouredRow(QStringLiteral("Effective"), QStringLiteral("Would BLOCK voluntary evictions (drain)"), InspStyle::error);
        // The sentence is longer than the other values, so it may take two lines.
        effective.valueLines = 2;
        blocks.append(effective);
    }
    appendSelector(blocks, budget);
    insp::appendMetadataMaps(blocks, budget.metadata);
    blocks.append(insp::eventsOf(PodDisruptionBudget::kind, budget.metadata));
    return content;
}

} // namespace

K8sInspectorDescriptor pdbInspector()
{
    // Ties the resource to its model type and to the function that builds its content; this is the
    // one entry point the rest of the program sees.
    return inspectorOf<PodDisruptionBudget>(K8sResource::pdbs, &pdbContent);
}

} // namespace obre
