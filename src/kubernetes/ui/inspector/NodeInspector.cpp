/*
 * Assembles the node panel: header with actions, usage, properties, capacity, taints, pods and
 * events. nodeContent calls the helpers in display order, and those after the header append to one
 * block list. Plain rows are finished at once, while charts, cards and tables go in as
 * InspWidgetBlock lambdas that run later with an InspBuild; these copy the node data they need,
 * because they run after nodeContent has returned. Cordon, uncordon and drain are handed over as
 * functions too and reach the action service when called.
 */
#include "kubernetes/metrics/KubernetesMetricsEngine.h"
#include "kubernetes/metrics/PrometheusEngine.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/ui/inspector/InspRows.h"
#include "kubernetes/ui/inspector/InspStyle.h"
#include "kubernetes/ui/inspector/InspectorRows.h"
#include "kubernetes/ui/inspector/K8sInspectorRegistry.h"
#include "kubernetes/ui/inspector/NodeFacts.h"
#include "kubernetes/ui/inspector/NodeInspectorWidgets.h"
#include "kubernetes/workspace/K8sNavigation.h"
#include "kubernetes/workspace/KubernetesActionService.h"

#include <QPointer>
#include <QTimer>

namespace obre {

namespace {

// Cordon and drain clicked while the cluster has no live connection do nothing at all: no
// operation is listed and nothing is reported.
QCoro::Task<K8sActionResult> nothingChanged()
{
    // A coroutine with the same task type as the service calls, so the change lambdas can return
    // either one. The result is default-constructed.
    co_return K8sActionResult();
}

void fillHeader(InspHeader &header, const kube::Node &node, const K8sInspectorContext &context)
{
    const QString name = kube::nameOrEmpty(node.metadata);
    const bool cordoned = nodefacts::isCordoned(node);
    header.title = name;
    // Readiness alone sets the dot: a cordoned node that is ready keeps the healthy colour and
    // shows its cordon as a chip.
    header.statusDotColor = node.readyState() ? InspStyle::healthy : InspStyle::error;
    header.iconSystemName = QStringLiteral("server.rack");
    header.chips = {{nodefacts::rolesText(node), InspStyle::tertiary}};
    if (cordoned)
        header.chips.append({QStringLiteral("SchedulingDisabled"), InspStyle::warning});
    if (const qint64 gpus = node.gpuCount(); gpus >= 1)
        header.chips.append({QStringLiteral("GPU \u00D7") + QString::number(gpus), QColor(0xA8, 0x55, 0xF7)});
    insp::setHeaderAge(header, node.metadata, context.now);

    InspectorAction yaml = insp::yamlAction(context.openYaml);
    yaml.icon = QStringLiteral("doc.text");
    header.actions = {yaml};
    // The shell is offered only for a node with an internal address, though the address itself is
    // not passed on. The handler tests its copied callback on the click and gives an empty
    // namespace, as nodes have none.
    if (nodefacts::internalIP(node)) {
        InspectorAction shell;
        shell.id = QStringLiteral("shell");
        shell.title = QStringLiteral("Shell");
        shell.icon = QStringLiteral("terminal");
        shell.tooltip = QStringLiteral("Open debug shell on ") + name;
        shell.handler = [open = context.openDebugShell, name] {
            if (open)
                open(QStringLiteral("Node"), QString(), name);
        };
        header.actions.append(shell);
    }
    const QUuid clusterId = context.clusterId;
    InspectorAction cordon;
    cordon.id = QStringLiteral("cordon");
    cordon.title = cordoned ? QStringLiteral("Uncordon") : QStringLiteral("Cordon");
    cordon.icon = cordoned ? QStringLiteral("play.fill") : QStringLiteral("pause.fill");
    cordon.role = InspectorActionRole::warning;
    cordon.tooltip = cordoned ? QStringLiteral("Mark ") + name + QStringLiteral(" schedulable again")
                              : QStringLiteral("Mark ") + name + QStringLiteral(" unschedulable");
    // cordoned is captured as it was when the button was made, so the click does what the title
    // says: under "Uncordon" the node is uncordoned even if its state has changed since. The
    // connection, by contrast, is asked for at the click.
    cordon.change = [clusterId, name, cordoned](KubernetesActionService &service) {
        if (!service.isConnected(clusterId))
            return nothingChanged();
        return cordoned ? service.uncordon(clusterId, name) : service.cordon(clusterId, name);
    };
    header.actions.append(cordon);
    InspectorAction drain;
    drain.id = QStringLiteral("drain");
    drain.title = QStringLiteral("Drain");
    drain.icon = QStringLiteral("arrow.down.circle");
    drain.role = InspectorActionRole::destructive;
    drain.tooltip = QStringLiteral("Evict workloads from ") + name;
    drain.change = [clusterId, name](KubernetesActionService &service) {
        if (!service.isConnected(clusterId))
            return nothingChanged();
        return service.drain(clusterId, name);
    };
    header.actions.append(drain);
}

void appendMetricSections(QList<InspBlock> &blocks, const kube::Node &node, const K8sInspectorContext &context)
{
    const QString name = kube::nameOrEmpty(node.metadata);
    // A QPointer turns null when the engine is destroyed. The widget lambda may run after that, so
    // it tests the pointer again rather than rely on connected, which tells only how things stood
    // when the content was made.
    QPointer<PrometheusEngine> prometheus = context.prometheus;
    const bool connected = prometheus && prometheus->isConnected(context.clusterId);
    if (connected) {
        const QUuid clusterId = context.clusterId;
        const KubernetesStore *store = context.store;
        blocks.append(InspWidgetBlock{[prometheus, clusterId, name, store](const InspBuild &build) -> QWidget * {
            if (!prometheus)
                return nullptr;
            // The load depends on this being the first showing. Since a load redraws the panel,
            // starting one on each build would make every load cause the next.
            if (build.firstShown && build.firstShown(QStringLiteral("chart"))) {
                const QStringList clusterNodes =
                    store ? kube::nodeNames(store->state(clusterId).list<kube::Node>()) : QStringList();
                // After the panel is drawn: a load publishes, which redraws the panel.
                QTimer::singleShot(0, prometheus, [prometheus, clusterId, name, clusterNodes] {
                    // The timer has the engine as its context object, so Qt drops the call if the
                    // engine is destroyed first. That is why there is no null test here.
                    prometheus->logChartOpened(name, clusterId, clusterNodes);
                    prometheus->fetchChartData(name, clusterId);
                });
            }
            // Held in a local because found points into it until the record is copied out. A node
            // without a record passes nullopt, so the section is built all the same and gets the
            // status label.
            const QHash<QString, NodePromData> data = prometheus->nodeData(clusterId);
            const auto found = data.constFind(name);
            return new NodeChartSection(found != data.cend() ? std::optional(*found) : std::nullopt,
                                        prometheus->statusLabel(clusterId),
                                        [prometheus, clusterId, name] {
                                            // Once the click is over: the stale record redraws
                                            // the panel, and with it this section.
                                            QTimer::singleShot(0, prometheus, [prometheus, clusterId, name] {
                                                prometheus->markChartStale(clusterId, name);
                                                prometheus->fetchChartData(name, clusterId);
                                            });
                                        },
                                        build.parent);
        }});
    }
    // Without a metrics engine or a reading, state is empty and the snapshot has only the node to
    // go by. The cards are added in any case, unlike the chart, which needs a Prometheus
    // connection.
    const std::optional<kube::NodeMetricState> state =
        context.metrics ? context.metrics->nodeMetrics(context.clusterId, name) : std::nullopt;
    const kube::NodeMetricsSnapshot snapshot(state, node);
    blocks.append(InspWidgetBlock{[snapshot, connected](const InspBuild &build) -> QWidget * {
        return makeNodeResourceCards(snapshot, connected, build.parent, build.exchange);
    }});
}

void appendProperties(QList<InspBlock> &blocks, const kube::Node &node, const K8sInspectorContext &context)
{
    blocks.append(InspSectionTitle{QStringLiteral("PROPERTIES")});
    blocks.append(insp::createdRow(node.metadata, context.now));
    blocks.append(insp::row(QStringLiteral("Name"), kube::nameOrEmpty(node.metadata)));
    // A copy, since one side of the conditional is nullopt. The const reference extends its life
    // to the end of the function, which also keeps infoText's capture by reference valid.
    const auto &info = node.status ? node.status->nodeInfo : std::nullopt;
    // Reads one member chosen by pointer; *info.*field parses as (*info).*field. The fallback
    // covers both a node without nodeInfo and a field without a value.
    const auto infoText = [&info](std::optional<QString> kube::NodeSystemInfo::*field, const QString &fallback) {
        return info ? (*info.*field).value_or(fallback) : fallback;
    };
    blocks.append(insp::row(QStringLiteral("OS"), infoText(&kube::NodeSystemInfo::osImage, QString())));
    blocks.append(insp::row(QStringLiteral("Kernel"), infoText(&kube::NodeSystemInfo::kernelVersion, kube::kNoFigure)));
    blocks.append(insp::row(QStringLiteral("Arch"), infoText(&kube::NodeSystemInfo::architecture, QString())));
    blocks.append(
        insp::row(QStringLiteral("Runtime"), infoText(&kube::NodeSystemInfo::containerRuntimeVersion, QString())));
    blocks.append(insp::row(QStringLiteral("Kubelet"), infoText(&kube::NodeSystemInfo::kubeletVersion, QString())));
    if (node.status && node.status->addresses && !node.status->addresses->isEmpty()) {
        // Missing types and addresses are replaced by kNoFigure here, so the widget receives plain
        // strings only.
        QList<std::pair<QString, QString>> addresses;
        for (const kube::NodeAddress &address : *node.status->addresses)
            addresses.append({address.type.value_or(kube::kNoFigure), address.address.value_or(kube::kNoFigure)});
        blocks.append(InspWidgetBlock{[addresses](const InspBuild &build) -> QWidget * {
            return new InspMultiValueRow(QStringLiteral("Addresses"), addresses, build.parent);
        }});
    }
    // Appended even when the node reports no conditions. A missing type or status becomes an empty
    // string, while reason and message are passed on as they are.
    InspConditionsSection conditions;
    if (node.status && node.status->conditions)
        for (const kube::NodeCondition &condition : *node.status->conditions)
            conditions.conditions.append({condition.type.value_or(QString()), condition.status.value_or(QString()),
                                          condition.reason, condition.message});
    blocks.append(conditions);
    insp::appendMetadataMaps(blocks, node.metadata);
}

void appendFactRows(QList<InspBlock> &blocks, const QString &title, const QList<nodefacts::FactRow> &rows)
{
    blocks.append(InspSectionTitle{title});
    for (const nodefacts::FactRow &fact : rows) {
        InspRowData row = insp::row(fact.label, fact.value);
        // Replaces whatever insp::row set, even with an unset colour. Of the facts shown here only
        // the GPU row brings a colour of its own.
        row.color = fact.color;
        blocks.append(row);
    }
}

void appendPods(QList<InspBlock> &blocks, const kube::Node &node, const K8sInspectorContext &context)
{
    const QString name = kube::nameOrEmpty(node.metadata);
    // The title's count and the table's rows come from this one list, so they match. Without a
    // store the section stays, titled "PODS (0)".
    const QList<kube::Pod> pods =
        context.store ? nodefacts::podsOnNode(context.store->state(context.clusterId).list<kube::Pod>(), name)
                      : QList<kube::Pod>();
    blocks.append(InspSectionTitle{QStringLiteral("PODS (%1)").arg(pods.size())});
    const KubernetesMetricsEngine *metrics = context.metrics;
    const QUuid clusterId = context.clusterId;
    // The navigator is held weakly because a click can come after it is gone, and then does
    // nothing. Metrics are looked up when the table asks for a pod, not stored with the list.
    blocks.append(InspWidgetBlock{[pods, metrics, clusterId, navigator = QPointer(context.navigator)](
                                      const InspBuild &build) -> QWidget * {
        return makeNodePodsTable(
            pods,
            [metrics, clusterId](const kube::Pod &pod) -> std::optional<kube::PodMetricState> {
                if (!metrics)
                    return std::nullopt;
                return metrics->podMetrics(clusterId, kube::namespaceOrDefault(pod.metadata),
                                           kube::nameOrEmpty(pod.metadata));
            },
            // Only a pod the cluster still has is shown.
            [navigator, clusterId](const kube::Pod &pod) {
                if (navigator)
                    navigator->openOwnerReference(QStringLiteral("Pod"), kube::nameOrEmpty(pod.metadata),
                                                  kube::namespaceOrDefault(pod.metadata), clusterId);
            },
            build.parent);
    }});
}

InspectorContent nodeContent(const kube::Node &node, const K8sInspectorContext &context)
{
    InspectorContent content;
    fillHeader(content.header, node, context);
    QList<InspBlock> &blocks = content.blocks;
    appendMetricSections(blocks, node, context);
    appendProperties(blocks, node, context);
    appendFactRows(blocks, QStringLiteral("CAPACITY"), nodefacts::capacityRows(node));
    // CAPACITY above needs no such test, because capacityRows has its CPU and Memory rows for any
    // node. ALLOCATABLE and TAINTS are left out, title included, when the node gives no data for
    // them.
    if (node.status && node.status->allocatable && !node.status->allocatable->isEmpty())
        appendFactRows(blocks, QStringLiteral("ALLOCATABLE"), nodefacts::allocatableRows(*node.status->allocatable));
    if (node.spec && node.spec->taints && !node.spec->taints->isEmpty()) {
        blocks.append(InspSectionTitle{QStringLiteral("TAINTS")});
        blocks.append(InspWidgetBlock{[taints = *node.spec->taints](const InspBuild &build) -> QWidget * {
            return makeTaintRows(taints, build.parent);
        }});
    }
    appendPods(blocks, node, context);
    InspEventsQuery events = insp::eventsOf(kube::Node::kind, node.metadata);
    events.namespaceName.clear(); // a node belongs to no namespace
    // The kubelet reports a node's events with the node's name as the involved object's uid,
    // never its metadata uid: matched by uid, they would all be left out.
    events.uid.clear();
    blocks.append(events);
    return content;
}

} // namespace

K8sInspectorDescriptor nodeInspector()
{
    return inspectorOf<kube::Node>(K8sResource::nodes, &nodeContent);
}

} // namespace obre
