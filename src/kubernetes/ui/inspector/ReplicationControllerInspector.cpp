/*
 * Turns a ReplicationController into the header, figures and rows of its inspector, and makes the
 * descriptor for the replicationControllers resource. One verdict, settled or not, colours the
 * dot, the health chip and the Ready figure. Sections whose data is absent or empty are left out
 * with their titles, but an empty selector gets a row of its own.
 */
#include "kubernetes/models/ReplicationController.h"
#include "kubernetes/ui/inspector/InspStyle.h"
#include "kubernetes/ui/inspector/InspectorRows.h"
#include "kubernetes/ui/inspector/K8sInspectorRegistry.h"

namespace obre {

namespace {

using kube::ReplicationController;


InspectorContent controllerContent(const ReplicationController &controller, const K8sInspectorContext &context)
{
    // The verdict of the controllers' table rows.
    const bool healthy = controller.isSettled();
    const QColor health = healthy ? InspStyle::passing : InspStyle::warning;
    const auto &status = controller.status;
    // Read once and used twice: for the summary row near the top and for the SELECTOR section,
    // which must agree on whether it is empty.
    const kube::Labels selector = controller.selector();

    InspectorContent content;
    content.header.title = kube::nameOrEmpty(controller.metadata);
    content.header.statusDotColor = health;
    content.header.iconSystemName = QStringLiteral("rectangle.stack.badge.minus");
    content.header.actions = {insp::yamlAction(context.openYaml)};
    content.header.chips = {{kube::namespaceOrDefault(controller.metadata), InspStyle::accent},
                            {healthy ? QStringLiteral("Healthy") : QStringLiteral("Degraded"), health},
                            {QStringLiteral("legacy"), InspStyle::tertiary}};
    insp::setHeaderAge(content.header, controller.metadata, context.now);
    content.header.compact = true;

    // Current and Avail are read straight from the status. A controller without a status, or with
    // one that lacks the field, shows 0 for them.
    content.figures = {{QStringLiteral("Desired"), controller.desiredReplicas(), InspStyle::valueColor},
                       {QStringLiteral("Current"), status ? status->replicas.value_or(0) : 0, InspStyle::valueColor},
                       {QStringLiteral("Ready"), controller.readyReplicas(), health},
                       {QStringLiteral("Avail"), status ? status->availableReplicas.value_or(0) : 0,
                        InspStyle::valueColor}};
    content.figuresAboveScroll = true;

    QList<InspBlock> &blocks = content.blocks;
    insp::appendLinkedIdentityRows(blocks, controller.metadata, context.now, context.clusterId, context.navigator);
    // An empty selector is spelled out in the error colour instead of leaving a blank value, and
    // the SELECTOR section further down is then skipped.
    if (selector.isEmpty()) {
        InspRowData empty = insp::colouredRow(QStringLiteral("Selector"), QStringLiteral("<empty — matches no pods>"), InspStyle::error);
        empty.valueLines = 2;
        blocks.append(empty);
    } else {
        blocks.append(insp::monoRow(QStringLiteral("Selector"), controller.selectorText(), 2));
    }

    // A copy held by the reference until the function ends, so the lookups below may point into
    // it.
    const auto &templateSpec = controller.spec ? controller.spec->templateSpec : std::nullopt;
    // Any link of the chain may be absent: the template, its spec or the list of containers. Each
    // gap ends in an empty list, which drops the POD TEMPLATE section.
    const QList<kube::Container> containers = templateSpec && templateSpec->spec && templateSpec->spec->containers
        ? *templateSpec->spec->containers
        : QList<kube::Container>();
    if (!containers.isEmpty()) {
        blocks.append(InspSectionTitle{QStringLiteral("POD TEMPLATE")});
        for (const kube::Container &container : containers)
            blocks.append(insp::entryRow(container.name, container.image.value_or(QStringLiteral("—")), 2));
    }
    // One row for each label, while the summary row above holds the whole selector as one text.
    if (!selector.isEmpty()) {
        blocks.append(InspSectionTitle{QStringLiteral("SELECTOR")});
        for (auto it = selector.cbegin(); it != selector.cend(); ++it)
            blocks.append(insp::entryRow(it.key(), it.value(), 1));
    }
    insp::appendMetadataMaps(blocks, controller.metadata);
    blocks.append(insp::eventsOf(ReplicationController::kind, controller.metadata));
    return content;
}

} // namespace

K8sInspectorDescriptor replicationControllerInspector()
{
    return inspectorOf<ReplicationController>(K8sResource::replicationControllers, &controllerContent);
}

} // namespace obre
