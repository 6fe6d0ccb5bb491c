/*
 * Describes the pod inspector as data: a header with chips, tiles and a menu, followed by a list
 * of blocks. podInspector registers podContent for the pods resource; podContent fills the header,
 * then the property rows, the container cards and the events, and the order of appending is the
 * order of the blocks. Plain rows are made at once, while the tolerations row and the cards are
 * closures that build their widget when given an InspBuild. Closures hold copies of what they
 * need, because the pod and context passed in are references that may be gone when they run.
 */
#include "kubernetes/metrics/KubernetesMetricsEngine.h"
#include "kubernetes/ui/inspector/InspRows.h"
#include "kubernetes/ui/inspector/InspStyle.h"
#include "kubernetes/ui/inspector/InspectorRows.h"
#include "kubernetes/ui/inspector/K8sInspectorRegistry.h"
#include "kubernetes/ui/inspector/PodFacts.h"
#include "kubernetes/ui/inspector/PodForwardSheet.h"
#include "kubernetes/ui/inspector/PodInspectorWidgets.h"
#include "kubernetes/workspace/KubernetesPortForwardManager.h"

#include <QPointer>

namespace obre {

namespace {

InspectorAction tile(const QString &id, const QString &title, const QString &icon, const QColor &tint,
                     std::function<void()> handler)
{
    InspectorAction action;
    action.id = id;
    action.title = title;
    action.icon = icon;
    action.tint = tint;
    // A tile acts through `handler` and leaves `change` unset, as it opens or shows something
    // without altering the pod.
    action.handler = std::move(handler);
    return action;
}

InspectorAction menuEntry(const QString &id, const QString &title, std::function<void()> handler)
{
    InspectorAction action;
    action.id = id;
    action.title = title;
    action.role = InspectorActionRole::secondary;
    action.handler = std::move(handler);
    return action;
}

// A change of the pod through the action service, which confirms, gates and audits it.
InspectorAction podChange(const QString &id, const QString &title, InspectorActionRole role,
                          std::function<QCoro::Task<K8sActionResult>(KubernetesActionService &)> change)
{
    InspectorAction action;
    action.id = id;
    action.title = title;
    action.role = role;
    // Fills `change` instead of `handler`: the call is made with the action service it is handed,
    // so nothing here can reach the cluster on its own.
    action.change = std::move(change);
    return action;
}

void fillHeader(InspHeader &header, const kube::Pod &pod, const K8sInspectorContext &context)
{
    const QString name = kube::nameOrEmpty(pod.metadata);
    const QString namespaceName = kube::namespaceOrDefault(pod.metadata);
    const QColor status = podfacts::statusColor(pod);
    header.title = name;
    header.statusDotColor = status;
    header.iconSystemName = QStringLiteral("shippingbox.fill");
    header.chips = {{namespaceName, InspStyle::secondary, true}, {podfacts::statusText(pod), status}};
    // The status text doesn't mention an OOM kill, so it gets its own chip. A running pod that was
    // killed so shows a red "Running" and a red "OOMKilled".
    if (pod.wasOOMKilled())
        header.chips.append({QStringLiteral("OOMKilled"), InspStyle::error});
    insp::setHeaderAge(header, pod.metadata, context.now);

    // Single members are copied out so that the [=] closures below capture just these; naming
    // `context` inside them would copy the whole of it.
    const K8sKubectlTarget kubectl = context.kubectl;
    const auto openDebugShell = context.openDebugShell;
    const auto openDrawer = context.openDrawer;
    const auto copyText = context.copyText;
    header.tiles = {
        tile(QStringLiteral("shell"), QStringLiteral("Shell"), QStringLiteral("terminal"), InspStyle::healthy,
             [=] {
                 // The callback may be unset, and calling an empty std::function throws. A click
                 // then does nothing.
                 if (openDebugShell)
                     openDebugShell(QStringLiteral("Pod"), namespaceName, name);
             }),
        tile(QStringLiteral("logs"), QStringLiteral("Logs"), QStringLiteral("scroll"), InspStyle::accent,
             [=] {
                 if (openDrawer)
                     openDrawer(K8sDrawerTab::logs);
             }),
        tile(QStringLiteral("forward"), QStringLiteral("Forward"), QStringLiteral("arrow.left.arrow.right"),
             InspStyle::secondary,
             [pod, clusterId = context.clusterId, store = context.store, forwards = QPointer(context.portForwards),
              host = QPointer(context.host), openDrawer] {
                 // The manager and the host widget are held by QPointer, as either may be
                 // destroyed before the click. A null host opens the sheet without parent, and
                 // without a manager addForward returns early. The pod is a copy, so the sheet
                 // offers the ports known when the header was filled.
                 PodForwardSheet::Services services{store, forwards, openDrawer};
                 PodForwardSheet::present(pod, clusterId, services, host);
             }),
        tile(QStringLiteral("yaml"), QStringLiteral("YAML"), QStringLiteral("doc.badge.gearshape"),
             InspStyle::secondary, context.openYaml),
    };
    const QUuid clusterId = context.clusterId;
    // Restart and delete make the same call, deletePod, and differ in id, title and role.
    // Kubernetes has no restart for a pod: it comes back only if a controller, such as a
    // ReplicaSet, creates a replacement. The empty entries stand between the copy commands, the
    // two warning actions and the destructive one.
    header.menu = {
        menuEntry(QStringLiteral("copyLogs"), QStringLiteral("Copy kubectl logs"),
                  [=] {
                      if (copyText)
                          copyText(podLogsCommand(kubectl, name, namespaceName));
                  }),
        menuEntry(QStringLiteral("copyExec"), QStringLiteral("Copy kubectl exec"),
                  [=] {
                      if (copyText)
                          copyText(podExecCommand(kubectl, name, namespaceName));
                  }),
        std::nullopt,
        podChange(QStringLiteral("restart"), QStringLiteral("Restart Pod"), InspectorActionRole::warning,
                  [=](KubernetesActionService &service) { return service.deletePod(clusterId, namespaceName, name); }),
        podChange(QStringLiteral("evict"), QStringLiteral("Evict Pod"), InspectorActionRole::warning,
                  [=](KubernetesActionService &service) { return service.evictPod(clusterId, namespaceName, name); }),
        std::nullopt,
        podChange(QStringLiteral("delete"), QStringLiteral("Delete Pod"), InspectorActionRole::destructive,
                  [=](KubernetesActionService &service) { return service.deletePod(clusterId, namespaceName, name); }),
    };
}

void appendProperties(QList<InspBlock> &blocks, const kube::Pod &pod, const K8sInspectorContext &context)
{
    insp::appendIdentityRows(blocks, pod.metadata, context.now);
    insp::appendMetadataMaps(blocks, pod.metadata);
    // Empty for a pod without a controlling owner, which then has no such row.
    const QString owner = pod.controllerOwner();
    if (!owner.isEmpty())
        blocks.append(insp::row(QStringLiteral("Controlled By"), owner));
    blocks.append(insp::colouredRow(QStringLiteral("Status"), podfacts::statusText(pod), podfacts::statusColor(pod)));
    const auto &spec = pod.spec;
    const auto &status = pod.status;
    // A pod that isn't scheduled yet has no node. This row stays with a placeholder, unlike the
    // address rows below, which are left out when empty.
    const QString node = spec ? spec->nodeName.value_or(QString()) : QString();
    blocks.append(insp::row(QStringLiteral("Node"), node.isEmpty() ? kube::kNoFigure : node));
    // Drops missing and empty values alike, so a pod that has no address yet shows no blank row.
    const auto monoRow = [&blocks](const QString &label, const std::optional<QString> &value) {
        if (!value || value->isEmpty())
            return;
        InspRowData made = insp::row(label, *value);
        made.monospaced = true;
        blocks.append(made);
    };
    monoRow(QStringLiteral("Pod IP"), status ? status->podIP : std::nullopt);
    monoRow(QStringLiteral("Host IP"), status ? status->hostIP : std::nullopt);
    if (status && status->qosClass && !status->qosClass->isEmpty()) {
        InspRowData qos = insp::row(QStringLiteral("QoS Class"), *status->qosClass);
        // Classes without a colour of their own, such as "BestEffort", leave it unset.
        qos.color = podfacts::qosColor(*status->qosClass);
        blocks.append(qos);
    }
    if (spec && spec->seldom && spec->seldom->priorityClassName && !spec->seldom->priorityClassName->isEmpty())
        blocks.append(insp::row(QStringLiteral("Priority Class"), *spec->seldom->priorityClassName));
    // Kubernetes gives pods the account "default" when none is named, so the row appears only for
    // a different one.
    if (spec && spec->serviceAccountName && !spec->serviceAccountName->isEmpty() &&
        *spec->serviceAccountName != u"default")
        blocks.append(insp::row(QStringLiteral("Service Account"), *spec->serviceAccountName));
    InspConditionsSection conditions;
    if (status && status->conditions)
        for (const kube::PodCondition &condition : *status->conditions)
            conditions.conditions.append(
                {condition.type.value_or(QString()), condition.status.value_or(QString()), std::nullopt, std::nullopt});
    // Appended even when the pod reports no conditions; the section is then empty.
    blocks.append(conditions);
    const QList<kube::Toleration> tolerations = spec ? spec->tolerations.value_or(QList<kube::Toleration>()) : QList<kube::Toleration>();
    if (!tolerations.isEmpty())
        blocks.append(InspWidgetBlock{[tolerations](const InspBuild &build) -> QWidget * {
            return makeTolerationsRow(tolerations, build);
        }});
}

InspectorContent podContent(const kube::Pod &pod, const K8sInspectorContext &context)
{
    InspectorContent content;
    fillHeader(content.header, pod, context);
    QList<InspBlock> &blocks = content.blocks;
    appendProperties(blocks, pod, context);

    blocks.append(InspSectionTitle{QStringLiteral("CONTAINERS")});
    // Read once and shared, so all cards of this content show figures from the same moment. Empty
    // without a metrics engine.
    const std::optional<kube::PodMetricState> metrics =
        context.metrics ? context.metrics->podMetrics(context.clusterId, kube::namespaceOrDefault(pod.metadata),
                                                      kube::nameOrEmpty(pod.metadata))
                        : std::nullopt;
    const QList<kube::Container> containers =
        pod.spec ? pod.spec->containers.value_or(QList<kube::Container>()) : QList<kube::Container>();
    for (const kube::Container &container : containers) {
        // Each card gets the whole pod and its metrics, and finds its own status and figures in
        // them by container name.
        PodContainerCard::Input input{pod, container, metrics, context.kubectl, context.runInTerminal,
                                      context.openShell};
        blocks.append(InspWidgetBlock{[input](const InspBuild &build) -> QWidget * {
            // The card passes build.parent to QWidget, which makes that parent its owner.
            return new PodContainerCard(input, build);
        }});
    }
    blocks.append(insp::eventsOf(kube::Pod::kind, pod.metadata));
    return content;
}

} // namespace

K8sInspectorDescriptor podInspector()
{
    // Ties the typed builder to its resource; podContent itself deals with a kube::Pod and needs
    // no conversion.
    return inspectorOf<kube::Pod>(K8sResource::pods, &podContent);
}

} // namespace obre
