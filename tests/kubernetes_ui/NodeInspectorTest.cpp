/*
 * Exercises the node inspector at three depths: the content value that nodeInspector().content()
 * returns for a hand-made node, single cards, rows and chart sections built on their own, and
 * whole panes driven by mouse clicks. The deeper tests run against a fixture store, a served
 * cluster or a running Prometheus, and wait for each asynchronous step before checking the next.
 * Tests with a _data twin run once per row and fetch its columns by name. Each test builds its own
 * nodes and fixtures, so the tests do not depend on the order in which they run.
 */
#include "../kubernetes_store/MetricsFixture.h"
#include "PrometheusFixture.h"
#include "RuleRows.h"
#include "SaveShot.h"
#include "TestRegistry.h"
#include "WorkspaceFixture.h"
#include "kubernetes/metrics/PrometheusEngine.h"
#include "kubernetes/ui/inspector/InspChips.h"
#include "kubernetes/ui/inspector/InspPanelHeader.h"
#include "kubernetes/ui/inspector/InspRows.h"
#include "kubernetes/ui/inspector/InspStyle.h"
#include "kubernetes/ui/inspector/InspText.h"
#include "kubernetes/ui/inspector/InspectorAction.h"
#include "kubernetes/ui/inspector/InspectorPanel.h"
#include "kubernetes/ui/inspector/K8sInspectorPane.h"
#include "kubernetes/ui/inspector/K8sInspectorRegistry.h"
#include "kubernetes/ui/inspector/NodeFacts.h"
#include "kubernetes/ui/inspector/NodeInspectorWidgets.h"
#include "kubernetes/ui/inspector/PrometheusChartView.h"
#include "kubernetes/workspace/K8sInspectorStore.h"
#include "platform/ui/ProgressArc.h"

#include <QJsonArray>
#include <QTest>

#include <cmath>
#include <limits>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

// Metadata is optional, so it is filled in before the name is written through it. Spec and status
// stay unset: a test that needs them has to assign an empty one first, and the bare result doubles
// as the case of a node that reports nothing.
kube::Node node(const QString &name)
{
    kube::Node made;
    made.metadata = kube::ObjectMeta{};
    made.metadata->name = name;
    return made;
}

// Joins id and title so that one comparison checks the order of the actions as well as both texts.
// The title matters because cordoning and uncordoning share the id "cordon" and differ only as
// "cordon:Cordon" and "cordon:Uncordon".
QStringList actionIds(const InspectorContent &content)
{
    QStringList ids;
    for (const InspectorAction &action : content.header.actions)
        ids << action.id + u':' + action.title;
    return ids;
}

// Keeps the texts in header order and drops the colours, so a comparison covers which chips exist
// and where they stand, not how they look.
QStringList nodeChips(const InspectorContent &content)
{
    QStringList texts;
    for (const InspChip &chip : content.header.chips)
        texts << chip.text;
    return texts;
}

// The id of a node of the store's live list.
QString nodeId(const KubernetesStore &store, const QUuid &clusterId, const QString &name)
{
    // The first match wins, and a name that is not in the list gives an empty id. Callers
    // therefore need a store whose nodes have already been listed, or they would ask the inspector
    // for an object with no id.
    for (const kube::Node &each : store.state(clusterId).list<kube::Node>())
        if (kube::nameOrEmpty(each.metadata) == name)
            return each.id();
    return {};
}

// The percent argument is a fraction, so 0.125 stands for 12.5 %. The three texts are fixed and do
// not follow it, which lets a test expect "3 / 4" whatever share it passes.
kube::NodeMetricsSnapshot::Dimension dimension(double percent, bool hasData = true)
{
    kube::NodeMetricsSnapshot::Dimension made;
    made.percent = percent;
    made.hasData = hasData;
    made.usedText = u"3"_s;
    made.capText = u"4"_s;
    made.display = u"3 / 4"_s;
    return made;
}

} // namespace

// The node inspector: header, figures, the pods on the node, and the cordon and drain it
// asks of the action service.
class NodeInspectorTest : public QObject {
    Q_OBJECT

private slots:
    // Builds the header for a node that reports nothing and then for one with roles, a cordon,
    // GPUs, an address and a Ready condition. Since the shell is inserted before the cordon, index
    // 1 is Cordon for the first node and Shell for the second.
    void headerChipsAndActions()
    {
        kube::Node plain = node(u"worker-1"_s);
        K8sInspectorContext context;
        InspectorContent content = nodeInspector().content(&plain, context);
        // Without any role label the node still gets a chip, the fallback "worker".
        QCOMPARE(nodeChips(content), QStringList{u"worker"_s});
        QCOMPARE(actionIds(content), (QStringList{u"yaml:YAML"_s, u"cordon:Cordon"_s, u"drain:Drain"_s}));
        QCOMPARE(content.header.actions.at(1).tooltip, std::optional<QString>(u"Mark worker-1 unschedulable"_s));
        QCOMPARE(content.header.actions.at(1).icon, std::optional<QString>(u"pause.fill"_s));
        // No Ready condition counts as not ready, so the dot is red even though nothing reports a
        // failure.
        QCOMPARE(content.header.statusDotColor->name().toUpper(), u"#F87171"_s);

        kube::Node busy = node(u"worker-1"_s);
        // The third label carries the role prefix in the middle of its key, so it must not produce
        // a role "x". The chip is expected to read "control-plane, master" although the labels are
        // written here with master first.
        busy.metadata->labels = kube::Labels{{u"node-role.kubernetes.io/master"_s, u""_s},
                                             {u"node-role.kubernetes.io/control-plane"_s, u""_s},
                                             {u"example.com/node-role.kubernetes.io/x"_s, u""_s}};
        busy.spec = kube::NodeSpec{};
        busy.spec->unschedulable = true;
        busy.status = kube::NodeStatus{};
        busy.status->capacity = kube::Labels{{u"nvidia.com/gpu"_s, u"2"_s}};
        busy.status->addresses = QList<kube::NodeAddress>{{u"Hostname"_s, u"w1"_s}, {u"InternalIP"_s, u"10.0.0.4"_s}};
        kube::NodeCondition ready;
        ready.type = u"Ready"_s;
        ready.status = u"True"_s;
        busy.status->conditions = QList<kube::NodeCondition>{ready};
        QStringList commands;
        // Records every terminal request, so that the empty list at the end proves the shell did
        // not take this way. The recorder holds a reference to the local list, and both live until
        // the end of the test.
        context.runInTerminal = [&commands](const QString &title, const QStringList &program) {
            commands << title + u'|' + program.join(u'|');
        };
        // The debug shell creates a pod on the node: it goes to the action service, which
        // asks first, never straight to a terminal.
        QStringList debugged;
        context.openDebugShell = [&debugged](const QString &kind, const QString &namespaceName, const QString &name) {
            debugged << kind + u'|' + namespaceName + u'|' + name;
        };
        content = nodeInspector().content(&busy, context);
        // One chip for all roles, one for the cordon and one for the GPUs, whose count is the
        // capacity "2" of nvidia.com/gpu. The fallback "worker" is gone once real roles exist.
        QCOMPARE(nodeChips(content), (QStringList{u"control-plane, master"_s, u"SchedulingDisabled"_s, u"GPU ×2"_s}));
        QCOMPARE(actionIds(content),
                 (QStringList{u"yaml:YAML"_s, u"shell:Shell"_s, u"cordon:Uncordon"_s, u"drain:Drain"_s}));
        QStringList icons;
        for (const InspectorAction &action : content.header.actions)
            icons << action.icon.value_or(QString());
        QCOMPARE(icons, (QStringList{u"doc.text"_s, u"terminal"_s, u"play.fill"_s, u"arrow.down.circle"_s}));
        // What each action says on hover.
        QStringList tooltips;
        // An action without a tooltip enters the list as "-", which keeps the positions in step
        // with the actions and tells a missing tooltip from an empty one.
        for (const InspectorAction &action : content.header.actions)
            tooltips << action.tooltip.value_or(u"-"_s);
        QCOMPARE(tooltips, (QStringList{u"-"_s, u"Open debug shell on worker-1"_s, u"Mark worker-1 schedulable again"_s,
                                        u"Evict workloads from worker-1"_s}));
        QCOMPARE(content.header.statusDotColor->name().toUpper(), u"#34C759"_s);
        // Cordon and drain are changes for the action service, never handlers of their own.
        QVERIFY(content.header.actions.at(2).change && !content.header.actions.at(2).handler);
        QCOMPARE(content.header.actions.at(3).role, InspectorActionRole::destructive);
        // Shell does have a handler of its own, so it can be called directly. The namespace
        // between the bars comes out empty because a node belongs to none.
        content.header.actions.at(1).handler();
        QCOMPARE(debugged, QStringList{u"Node||worker-1"_s});
        QVERIFY(commands.isEmpty());
    }

    // The Shell is offered by the first "InternalIP" address, and only when it holds one.
    void shellFollowsTheInternalAddress_data()
    {
        QTest::addColumn<QList<kube::NodeAddress>>("addresses");
        QTest::addColumn<bool>("offered");
        using A = kube::NodeAddress;
        QTest::newRow("internal") << QList<A>{{u"Hostname"_s, u"w1"_s}, {u"InternalIP"_s, u"10.0.0.4"_s}} << true;
        // An address whose type is unset must not pass for an internal one, even though its value
        // looks usable.
        QTest::newRow("typeless address never matches") << QList<A>{{std::nullopt, u"10.0.0.4"_s}} << false;
        // The first internal entry decides. Its address is unset, so no shell is offered, and the
        // good address in the second entry is not used instead.
        QTest::newRow("internal entry without an address")
            << QList<A>{{u"InternalIP"_s, std::nullopt}, {u"InternalIP"_s, u"10.0.0.4"_s}} << false;
        QTest::newRow("external only") << QList<A>{{u"ExternalIP"_s, u"1.2.3.4"_s}} << false;
    }
    void shellFollowsTheInternalAddress()
    {
        QFETCH(QList<kube::NodeAddress>, addresses);
        QFETCH(bool, offered);
        kube::Node shown = node(u"worker-1"_s);
        shown.status = kube::NodeStatus{};
        shown.status->addresses = addresses;
        // The context is default-built and has no openDebugShell set, so the outcome depends on
        // the addresses alone. Whether the Shell button appears does not tell whether an opener
        // was supplied.
        const InspectorContent content = nodeInspector().content(&shown, K8sInspectorContext{});
        QCOMPARE(actionIds(content).contains(u"shell:Shell"_s), offered);
    }

    // The node's events are those about a node of its name, in any namespace; the kubelet's
    // give the node's name as the uid, and they are the node's all the same.
    void eventsOfTheNode()
    {
        kube::Node shown = node(u"worker-1"_s);
        // This uid differs from every uid in the events below. A query that compared uids would
        // find nothing, so the two expected matches can only come from the name.
        shown.metadata->uid = u"6f1c2b7e-node"_s;
        K8sInspectorContext context;
        const InspectorContent content = nodeInspector().content(&shown, context);
        // The events query is expected as the last block. The lookup gives null when that block is
        // of another kind, hence the check before the query is read.
        const auto *query = std::get_if<InspEventsQuery>(&content.blocks.last());
        QVERIFY(query);
        QVERIFY(!query->showEmptyState);
        const auto about = [](const QString &name, const std::optional<QString> &uid, const QString &reason) {
            kube::KubeEvent event;
            event.involvedObject = kube::ObjectReference();
            event.involvedObject->kind = u"Node"_s;
            event.involvedObject->name = name;
            event.involvedObject->uid = uid;
            event.reason = reason;
            return event;
        };
        // Two events name worker-1, one with the node's name as uid and one with no uid at all,
        // and both must be found in their given order. The worker-2 event shows that being about
        // some node is not enough.
        const QList<kube::KubeEvent> events{about(u"worker-1"_s, u"worker-1"_s, u"NodeNotReady"_s),
                                            about(u"worker-2"_s, u"worker-2"_s, u"OtherNode"_s),
                                            about(u"worker-1"_s, std::nullopt, u"Rebooted"_s)};
        QStringList reasons;
        for (const kube::KubeEvent &found : inspectorEvents(events, *query))
            reasons << found.reason.value_or(QString());
        QCOMPARE(reasons, (QStringList{u"NodeNotReady"_s, u"Rebooted"_s}));
    }

    // Covers the fact rows without any widget. The order of rows is part of the contract, since
    // the checks address them by index: CPU, memory, pods, then the GPU row.
    void capacityRows()
    {
        kube::Node n = node(u"n"_s);
        n.status = kube::NodeStatus{};
        n.status->capacity = kube::Labels{{u"cpu"_s, u"4"_s}, {u"memory"_s, u"8Gi"_s}, {u"pods"_s, u"110"_s},
                                          {u"nvidia.com/gpu"_s, u"4"_s}};
        const QList<nodefacts::FactRow> rows = nodefacts::capacityRows(n);
        QCOMPARE(rows.size(), 4);
        // Memory is converted to two decimals, 8Gi becoming "8.00 GiB", and an ordinary row
        // carries no colour. Only the GPU row is checked for one.
        QCOMPARE(rows.at(1), (nodefacts::FactRow{u"Memory"_s, u"8.00 GiB"_s, std::nullopt}));
        QCOMPARE(rows.at(2).label, u"Max Pods"_s);
        QCOMPARE(rows.at(3).value, u"4 × nvidia.com/gpu"_s);
        QCOMPARE(rows.at(3).color->name().toUpper(), u"#A855F7"_s);
        // Ephemeral storage shows as the node reports it, unlike memory.
        n.status->capacity->insert(u"ephemeral-storage"_s, u"203070420Ki"_s);
        // The new row lands at index 2, between memory and the pod limit, and so moves "Max Pods"
        // from 2 to 3. The value keeps its Ki suffix unchanged.
        QCOMPARE(nodefacts::capacityRows(n).at(2), (nodefacts::FactRow{u"Ephemeral"_s, u"203070420Ki"_s, std::nullopt}));
        // The quantity parser reads fractions and every suffix; below one byte stays as typed.
        QCOMPARE(nodefacts::memoryText(u"1.5Gi"_s), u"1.50 GiB"_s);
        // 2Ti is 2 × 2^40, or 2199023255552 bytes. The LL suffix is needed because shifting a
        // 32-bit int by 40 is undefined.
        QCOMPARE(nodefacts::memoryText(u"2Ti"_s), kube::formatBytes(2LL << 40));
        QCOMPARE(nodefacts::memoryText(u"0"_s), u"0"_s);
        QCOMPARE(nodefacts::memoryText(QString()), QString());
        // Quantities the node does not report get no row, so the missing CPU leaves two rows
        // instead of three. A memory of "0" is a reported value and keeps its row, and the pod row
        // is labelled "Pods" here, not "Max Pods".
        const QList<nodefacts::FactRow> allocatable =
            nodefacts::allocatableRows(kube::Labels{{u"memory"_s, u"0"_s}, {u"pods"_s, u"100"_s}});
        QCOMPARE(allocatable, (QList<nodefacts::FactRow>{{u"Memory"_s, u"0"_s, std::nullopt},
                                                        {u"Pods"_s, u"100"_s, std::nullopt}}));
    }

    // Shares are fractions and may exceed 1. The rows pin the text and the tint separately,
    // because the two disagree at the edges: an infinite share has no readable text and is still
    // red.
    void usageCards_data()
    {
        QTest::addColumn<double>("percent");
        QTest::addColumn<bool>("hasData");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("tint");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        // 0.125 is exact in binary, so this is a true half: 12.5 has to become 13, where rounding
        // halves to the even neighbour would give 12.
        QTest::newRow("12.5 rounds up") << 0.125 << true << u"13%"_s << u"#3B82F6"_s;
        QTest::newRow("0.4") << 0.004 << true << u"0%"_s << u"#3B82F6"_s;
        QTest::newRow("0.7 keeps the tint") << 0.7 << true << u"70%"_s << u"#3B82F6"_s;
        // Pins the colour steps from both sides: 0.7 still has the card's own tint, 0.9 is amber
        // and 0.95 is already red.
        QTest::newRow("0.9 amber") << 0.9 << true << u"90%"_s << u"#F59E0B"_s;
        QTest::newRow("0.95 red") << 0.95 << true << u"95%"_s << u"#F87171"_s;
        QTest::newRow("disk above full") << 1.2 << true << u"120%"_s << u"#F87171"_s;
        // Every ordered comparison with NaN is false, so no threshold is reached and the base tint
        // stays.
        QTest::newRow("not a number") << nan << true << u"—"_s << u"#3B82F6"_s;
        QTest::newRow("infinite") << inf << true << u"—"_s << u"#F87171"_s;
        // The share of 0.5 would read "50%", but hasData is false and overrides it, so a stale or
        // default share is not shown as a figure.
        QTest::newRow("no data") << 0.5 << false << u"—"_s << u"#3B82F6"_s;
    }
    void usageCards()
    {
        QFETCH(double, percent);
        QFETCH(bool, hasData);
        QFETCH(QString, shown);
        QFETCH(QString, tint);
        const auto figures = dimension(percent, hasData);
        QCOMPARE(nodefacts::percentText(figures), shown);
        // The tint function gets the card's own blue as its base and replaces it only when the
        // share is high. It takes the bare share, without hasData.
        QCOMPARE(nodefacts::cardTint(percent, QColor(0x3B, 0x82, 0xF6)).name().toUpper(), tint);
        // The bar must stay drawable for each row, including 1.2, NaN and infinity. A NaN fill
        // would fail here too, since both comparisons would be false.
        const double fill = nodefacts::barFill(figures);
        QVERIFY(fill >= 0 && fill <= 1);
        NodeResourceCard card(u"Disk"_s, figures, QColor(tint), u"kubelet /stats/summary unavailable"_s);
        QCOMPARE(card.percentText(), shown);
        // The percentage stands against the bar's end, however many digits it has.
        QCOMPARE(card.findChild<InspText *>(u"percent"_s)->alignment(), Qt::AlignRight);
        // The hint passed as last argument appears only when there is no data. With data the
        // tooltip is the display text, even for the NaN and infinite rows whose percentage is a
        // dash.
        QCOMPARE(card.valueTooltip(), hasData ? u"3 / 4"_s : u"kubelet /stats/summary unavailable"_s);
    }

    // A card without figures says why: Prometheus is still loading them, or the cluster has no
    // metrics-server.
    void cardHintsSayWhereFiguresComeFrom()
    {
        for (const bool prometheus : {true, false}) {
            QWidget parent;
            // The snapshot is built from no metrics and an empty node, so the cards have no
            // figures to show. A new parent in each round keeps the count at three, since it takes
            // its cards with it when it is destroyed.
            makeNodeResourceCards(kube::NodeMetricsSnapshot(std::nullopt, kube::Node{}), prometheus, &parent);
            const QList<NodeResourceCard *> cards = parent.findChildren<NodeResourceCard *>();
            QCOMPARE(cards.size(), 3);
            const QString hint = prometheus ? u"Loading from Prometheus…"_s : u"metrics-server not available"_s;
            QCOMPARE(cards.at(0)->valueTooltip(), hint);
            QCOMPARE(cards.at(1)->valueTooltip(), hint);
        }
    }

    // Without the node's chart data the section spins while it loads; data without CPU-usage
    // points (requests do not count) says so; usage points draw the chart.
    void chartPlaceholders_data()
    {
        QTest::addColumn<int>("data"); // 0: none, 1: requests only, 2: usage
        QTest::addColumn<QString>("placeholder");
        QTest::addColumn<bool>("spinner");
        QTest::addColumn<bool>("chart");
        QTest::newRow("no data yet") << 0 << u"Loading chart data…"_s << true << false;
        QTest::newRow("requests without usage") << 1 << u"No Prometheus data for this node"_s << false << false;
        QTest::newRow("usage") << 2 << QString() << false << true;
    }
    // Exactly one of the two faces must show: a placeholder text, with or without spinner, or the
    // chart. The spinner separates "still loading" from "loaded but nothing to draw", which would
    // otherwise look alike to the user.
    void chartPlaceholders()
    {
        QFETCH(int, data);
        QFETCH(QString, placeholder);
        QFETCH(bool, spinner);
        QFETCH(bool, chart);
        // Left empty for data 0, which is not the same as an assigned record without points: the
        // first means nothing has arrived yet, the second that an answer came without usage.
        std::optional<NodePromData> shown;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        if (data > 0) {
            shown = NodePromData{};
            shown->cpuRequests.points = {{now.addSecs(-60), 1.0}, {now, 1.5}};
            if (data == 2)
                shown->cpuUsage.points = {{now.addSecs(-60), 0.5}, {now, 0.75}};
        }
        NodeChartSection section(shown, u"monitoring / prometheus:9090"_s, {});
        QCOMPARE(section.placeholderText(), placeholder);
        QCOMPARE(bool(section.findChild<ProgressArc *>(u"chartSpinner"_s)), spinner);
        QCOMPARE(bool(section.findChild<PrometheusChartView *>()), chart);
        // The refresh symbol is a bare symbol: no help tag of its own.
        QVERIFY(section.refreshButton()->toolTip().isEmpty());
    }

    // The chart section, its source caption and the band of cards close with a hairline of half
    // a point, which still takes its pixel on a screen of one pixel per point.
    void sectionsCloseWithHairlines()
    {
        NodeChartSection section(std::nullopt, u"monitoring / prometheus:9090"_s, {});
        // The section is never shown, so Qt would leave its layout pending. Sizing it and
        // activating the layout by hand gives the caption its geometry before its hairline is
        // counted.
        section.resize(240, section.sizeHint().height());
        section.layout()->activate();
        InspRuledRow *caption = section.findChild<InspRuledRow *>();
        QVERIFY(caption);
        QCOMPARE(ruleDeviceRows(*caption), 1);
        QCOMPARE(ruleDeviceRows(*caption, 1), 1);
        QWidget parent;
        QWidget *band = makeNodeResourceCards(kube::NodeMetricsSnapshot(std::nullopt, kube::Node{}), false, &parent);
        QCOMPARE(ruleDeviceRows(*band), 1);
        QCOMPARE(ruleDeviceRows(*band, 1), 1);
        QCOMPARE(ruleDeviceRows(section), 1);
        QCOMPARE(ruleDeviceRows(section, 1), 1);
    }

    // A taint's effect is a tight semibold capsule, unlike the header's status chips.
    void taintEffectChip()
    {
        // The parent is a local declared first and owns the list, so the row and its chip stay
        // valid for all checks below.
        QWidget parent;
        QWidget *list = makeTaintRows({kube::Taint{u"dedicated"_s, u"gpu"_s, u"NoSchedule"_s}}, &parent);
        auto *effect = list->findChild<InspStatusChip *>(u"effect"_s);
        QVERIFY(effect);
        QCOMPARE(effect->text(), u"NoSchedule"_s);
        QCOMPARE(effect->color(), InspStyle::warning);
        QCOMPARE(effect->font().weight(), QFont::DemiBold);
        const QFontMetrics metrics(effect->font());
        // The capsule is the text plus 8 in width and 2 in height: a text measuring 70 by 14 gives
        // 78 by 16. Measuring with the chip's own font keeps the check independent of the fonts
        // installed.
        QCOMPARE(effect->sizeHint(), QSize(metrics.horizontalAdvance(u"NoSchedule"_s) + 8, metrics.height() + 2));
        auto *row = list->findChild<InspRuledRow *>();
        QVERIFY(row && row->minimumHeight() >= 30);
        list->resize(320, 30);
        saveShot(*list, u"inspector-node-taints"_s);
    }

    // A new poll moves a card's bar from its last share to the new one in an ease-out of
    // 0.45 s; another node starts at its own share.
    void cardBarsEaseToNewFigures()
    {
        InspectorPanel panel({});
        panel.resize(360, 400);
        // InspectorPanel has a show() of its own that takes content and hides the inherited one,
        // so the call that makes the widget visible has to name QWidget.
        panel.QWidget::show();
        // Shows one set of cards with the given CPU share and returns the first card, or null if
        // none was built. The sameObject flag tells the panel whether this is a new poll of the
        // same node or another node.
        const auto showCpu = [&panel](double percent, bool sameObject) {
            InspectorContent content;
            kube::NodeMetricsSnapshot snapshot(std::nullopt, kube::Node{});
            snapshot.cpu = dimension(percent);
            // The snapshot is captured by value because the block keeps this builder, and a
            // reference would tie it to a local of the lambda. The exchange is handed on with the
            // parent so that new cards can take over from the old ones.
            content.blocks.append(InspWidgetBlock{[snapshot](const InspBuild &build) -> QWidget * {
                return makeNodeResourceCards(snapshot, false, build.parent, build.exchange);
            }});
            panel.show(content, sameObject, QDateTime::currentDateTimeUtc());
            return panel.body()->findChildren<NodeResourceCard *>().value(0);
        };
        QCOMPARE(showCpu(0.2, false)->shownFill(), 0.2);
        NodeResourceCard *card = showCpu(0.8, true);
        // The card is new but has to start at the share its predecessor showed, 0.2, and not jump
        // to 0.8.
        QCOMPARE(card->shownFill(), 0.2);
        // 150 ms is a third of the 0.45 s run, so the bar must be strictly between its ends. A bar
        // that jumps, or one that never moves, fails here.
        QTest::qWait(150);
        QVERIFY(card->shownFill() > 0.2 && card->shownFill() < 0.8);
        // Compares for equality, so the animation has to finish on the exact value and not merely
        // near it. The limit of 2 s leaves slow machines ample time beyond the 0.45 s.
        QVERIFY(QTest::qWaitFor([card] { return card->shownFill() == 0.8; }, 2000));
        QCOMPARE(showCpu(0.5, false)->shownFill(), 0.5);
    }

    // A pod row's cells: a crash loop wins over the phase, only "Running" is green, and what
    // a pod lacks has its fallback.
    void podRowCells_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("withMetrics");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QColor>("statusColor");
        // A fragment with a leading comma, to be spliced into the status object right after the
        // phase. The closing braces are added where it is used.
        const QByteArray waiting =
            R"(,"containerStatuses":[{"name":"a","state":{"waiting":{"reason":"CrashLoopBackOff"}}}])";
        QTest::newRow("running") << QByteArray(R"({"metadata":{"name":"web","namespace":"shop"},"status":{"phase":"Running"}})")
                                 << true << QStringList{u"web"_s, u"shop"_s, u"Running"_s, u"120m"_s, u"64 MiB"_s}
                                 << InspStyle::healthy;
        QTest::newRow("crash loop while running")
            << QByteArray(R"({"metadata":{"name":"web"},"status":{"phase":"Running")" + waiting + "}}") << false
            << QStringList{u"web"_s, u"default"_s, u"CrashLoop"_s, u"—"_s, u"—"_s} << InspStyle::error;
        // Finished, failed and waiting pods share the warning colour. Failed is deliberately in
        // the list: the error colour is expected for the crash loop, not for this phase.
        for (const char *phase : {"Succeeded", "Failed", "Pending"})
            QTest::newRow(phase) << (R"({"metadata":{"name":"j"},"status":{"phase":")" + QByteArray(phase) + R"("}})")
                                 << false << QStringList{u"j"_s, u"default"_s, QString::fromLatin1(phase), u"—"_s, u"—"_s}
                                 << InspStyle::warning;
        // An empty object still decodes to a pod, with neither metadata nor status. The name cell
        // is then empty, while namespace and status have fallback words.
        QTest::newRow("no status") << QByteArray("{}") << false
                                   << QStringList{QString(), u"default"_s, u"Unknown"_s, u"—"_s, u"—"_s}
                                   << InspStyle::warning;
    }
    void podRowCells()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, withMetrics);
        QFETCH(QStringList, cells);
        QFETCH(QColor, statusColor);
        const auto pod = kube::decodeObject<kube::Pod>(json);
        QVERIFY(pod);
        std::optional<kube::PodMetricState> metrics;
        // The raw texts reach the cells unchanged, "120m" and "64 MiB". With no metrics at all
        // both cells show a dash.
        if (withMetrics) {
            metrics = kube::PodMetricState{};
            metrics->cpuRaw = u"120m"_s;
            metrics->memoryRaw = u"64 MiB"_s;
        }
        const NodePodRow row(*pod, metrics);
        QCOMPARE(row.cells(), cells);
        QCOMPARE(row.toolTip(), u"Inspect pod "_s + cells.first());
        // The texts are found in the order of the cells, name, namespace, status, so index 2 is
        // the status. Adding a text before it in the row would shift this lookup.
        QCOMPARE(row.findChildren<InspText *>().at(2)->color(), statusColor);
    }

    // The node's pods from the live list; a row opens its pod in the inspector.
    void podsOnTheNode()
    {
        WorkspaceFixture f;
        KubernetesClusterWorkspaceView &view = f.open();
        view.show();
        // Goes through the view by object id, so the whole path from store to pane is covered. An
        // empty id from the lookup would leave the checks below without a node to read.
        view.openInInspector(K8sResource::nodes, nodeId(f.store, f.record.id, u"node-a"_s));
        InspectorPanel *panel = view.inspectorPane()->panel();
        QVERIFY(panel);
        QStringList titles;
        for (InspSectionHeader *header : panel->body()->findChildren<InspSectionHeader *>())
            titles << header->title();
        // The count in the last title has to agree with the four rows compared next.
        QCOMPARE(titles, (QStringList{u"PROPERTIES"_s, u"CAPACITY"_s, u"ALLOCATABLE"_s, u"PODS (4)"_s}));
        const QList<NodePodRow *> rows = panel->body()->findChildren<NodePodRow *>();
        QStringList names;
        for (const NodePodRow *row : rows)
            names << row->cells().first();
        QCOMPARE(names, (QStringList{u"web-7d4b9c6f5-2xkqp"_s, u"cart-5f6d8b7c9-qq4rn"_s, u"debug-shell"_s,
                                     u"coredns-76f75df574-4hxbn"_s}));
        QCOMPARE(rows.at(2)->cells().mid(1), (QStringList{u"default"_s, u"Pending"_s, u"—"_s, u"—"_s}));
        saveShot(*view.inspectorPane(), u"inspector-node"_s);
        // Opening the node may already have raised the counter, so the click is measured against
        // its value now.
        const int shown = f.inspectorShown;
        QTest::mouseClick(rows.at(1), Qt::LeftButton);
        QCOMPARE(f.inspectorShown, shown + 1);
        QCOMPARE(f.inspector.inspected()->resource, K8sResource::pods);
        QCOMPARE(f.inspector.inspected()->id, f.pod(u"cart-5f6d8b7c9-qq4rn"_s)->id());
    }

    // A real Prometheus behind the service proxy: the chart loads when the section shows, and
    // its refresh marks the node's record stale (its chart kept) and loads it again.
    void chartFromARealPrometheus()
    {
        if (!PrometheusFixture::available())
            QSKIP("prometheus and prometheus-node-exporter are not installed (scripts/install-deps)");
        PrometheusFixture prometheus;
        const auto started = prometheus.start();
        // The error text is read only when the start failed, because a successful result holds no
        // error to read.
        QVERIFY2(started, qPrintable(started ? QString() : started.error()));
        MetricsFixture f(1, false);
        // The handler is registered under namespace, service and port before the cluster connects,
        // so that the service is already reachable when the engine goes looking for it.
        f.cluster().server.server.services.insert(u"monitoring/prometheus-operated:9090"_s, prometheus.handler());
        f.connect();
        QVERIFY(f.waitFor([&] { return f.store.state(f.id()).list<kube::Node>().size() == 2; }));
        f.prometheus.start(f.id());
        // Polling has to be running before the pane opens the node. The log line expected below
        // says promConnected=true and names the data source, which an earlier opening could not
        // do.
        QVERIFY(f.waitFor([&] { return f.prometheus.isPolling(f.id()); }));

        // The services struct holds only pointers, so the store and the inspector are declared
        // before the pane. Locals are destroyed in reverse order, and the pane goes first.
        K8sInspectorStore inspector(f.store);
        K8sInspectorPane::Services services;
        services.store = &f.store;
        services.inspector = &inspector;
        services.metrics = &f.metrics;
        services.prometheus = &f.prometheus;
        K8sInspectorPane pane(f.id(), services);
        pane.resize(360, 900);
        pane.show();
        inspector.inspect({f.id(), K8sResource::nodes, nodeId(f.store, f.id(), u"node-a"_s)});
        // The panel may not exist yet on the first rounds, so it is tested before its body is
        // searched. The chart view appearing is the sign that data arrived and was drawn.
        QVERIFY(f.waitFor([&] { return pane.panel() && pane.panel()->body()->findChild<PrometheusChartView *>(); }));
        // One line names the node, the cluster, the data source and the cluster's nodes; the
        // reference queries for the node follow it, ten lines and a closing note.
        const QString open = u"[NodeInspector] OPEN node='node-a' inspectorClusterId="_s
            + f.id().toString(QUuid::WithoutBraces).toUpper().left(8)
            + u" promConnected=true datasource=monitoring / prometheus-operated:9090 k8sNodes=[node-a,node-b]"_s;
        const qsizetype at = f.lines.indexOf(open);
        QVERIFY2(at >= 0, qPrintable(f.lines.filter(u"[NodeInspector] OPEN"_s).join(u'\n')));
        const QStringList block = f.lines.mid(at + 1, 11);
        // mid() returns fewer lines when the log ends early, so the length is checked before
        // first() and last() are used. Of the eleven lines the first names the node, the nine
        // after it each filter by it, and the last is the note.
        QCOMPARE(block.size(), 11);
        QVERIFY(block.first().contains(u"'node-a'"_s));
        QCOMPARE(block.mid(1, 9).filter(u"node=\"node-a\""_s).size(), 9);
        QVERIFY(block.last().contains(u"cgroups v2"_s));
        QCOMPARE(f.loggedCount(u"] CHART DONE 'node-a'"_s), 1);
        auto *section = pane.panel()->body()->findChild<NodeChartSection *>();
        QVERIFY(!f.prometheus.nodeData(f.id()).value(u"node-a"_s).cpuUsage.points.isEmpty());
        saveShot(pane, u"inspector-node-chart"_s);

        // The stale state lasts only until the reload answers, so a check after the reload would
        // miss it. Both flags therefore latch inside the engine's signal: once set they stay set,
        // however often the cluster changes.
        bool cleared = false;
        bool emptied = false;
        QObject::connect(&f.prometheus, &PrometheusEngine::clusterChanged, &pane, [&] {
            const NodePromData data = f.prometheus.nodeData(f.id()).value(u"node-a"_s);
            cleared = cleared || !data.fetchedAt;
            emptied = emptied || data.cpuUsage.points.isEmpty();
        });
        QTest::mouseClick(section->refreshButton(), Qt::LeftButton);
        // One load was logged when the pane opened, so a count of two means the reload has
        // finished and the flags can be judged.
        QVERIFY(f.waitFor([&] { return f.loggedCount(u"] CHART DONE 'node-a'"_s) == 2; }));
        QVERIFY(cleared);
        QVERIFY(!emptied);
        QVERIFY(pane.panel()->body()->findChild<PrometheusChartView *>());
    }

    // Cordon and drain go to the action service: the unschedulable patch, evictions of all
    // but DaemonSet pods, the refused ones reported in the panel, one drain at a time.
    void nodeChangesGoThroughTheService()
    {
        // The view is assembled by hand here because it needs an action service and a client, both
        // leading to the served cluster. The inspected node comes from the workspace fixture's
        // store, and the writes are read back from the server.
        ServedCluster served;
        WorkspaceFixture f;
        FixtureActions actions(f.store, [&] { return served.client.get(); });
        auto services = f.services();
        services.actions = &actions.service;
        services.client = [&](const QUuid &) { return served.client.get(); };
        KubernetesClusterWorkspaceView view(f.record.id, services);
        view.resize(1200, 760);
        view.show();
        view.openInInspector(K8sResource::nodes, nodeId(f.store, f.record.id, u"node-a"_s));
        InspectorPanel *panel = view.inspectorPane()->panel();
        QVERIFY(panel);
        // Looks the button up afresh for every click, so no pointer is kept across a header that
        // may be rebuilt. An id that is not in the header gives null.
        const auto button = [panel](const QString &id) -> InspHeaderActionButton * {
            for (InspHeaderActionButton *each : panel->header()->actionButtons())
                if (each->action().id == id)
                    return each;
            return nullptr;
        };
        // Counts recorded requests by method and by the end of the path. A count, unlike a search,
        // also catches a request that was sent twice.
        const auto writes = [&served](const QByteArray &method, const QString &suffix) {
            return std::count_if(served.server.writes.cbegin(), served.server.writes.cend(),
                                 [&](const auto &w) { return w.method == method && w.path.endsWith(suffix); });
        };

        QTest::mouseClick(button(u"cordon"_s), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(writes("PATCH", u"/api/v1/nodes/node-a"_s), 1, hang);
        // A reference into the server's list of writes, so its contents are checked at once,
        // before further requests are added.
        const auto &patch = served.server.writes.last();
        QCOMPARE(patch.body.value(u"spec"_s).toObject().value(u"unschedulable"_s).toBool(), true);
        QCOMPARE(actions.asked, QStringList{u"Cordon Node \"node-a\"? / "_s}); // confirmed first

        // A DaemonSet's pod on the node, which a drain leaves alone.
        served.server.upsert(QJsonObject{
            {u"apiVersion"_s, u"v1"_s},
            {u"kind"_s, u"Pod"_s},
            {u"metadata"_s,
             QJsonObject{{u"name"_s, u"agent-x1"_s},
                         {u"namespace"_s, u"kube-system"_s},
                         {u"ownerReferences"_s,
                          QJsonArray{QJsonObject{{u"apiVersion"_s, u"apps/v1"_s}, {u"kind"_s, u"DaemonSet"_s},
                                                 {u"name"_s, u"agent"_s}, {u"uid"_s, u"ds-1"_s},
                                                 {u"controller"_s, true}}}}}},
            {u"spec"_s, QJsonObject{{u"nodeName"_s, u"node-a"_s},
                                    {u"containers"_s, QJsonArray{QJsonObject{{u"name"_s, u"agent"_s}}}}}},
            {u"status"_s, QJsonObject{{u"phase"_s, u"Running"_s}}}});
        // Set before the drain starts, so that every eviction it sends is refused and the panel
        // has something to report.
        served.server.blockEvictions = true;
        const qsizetype asked = actions.asked.size();
        // Both clicks are delivered without waiting in between, so the second arrives while the
        // first drain is still under way.
        QTest::mouseClick(button(u"drain"_s), Qt::LeftButton);
        QTest::mouseClick(button(u"drain"_s), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(panel->notice().contains(u"evict"_s, Qt::CaseInsensitive), hang);
        // The second click found the first drain running: refused before asking.
        QCOMPARE(actions.asked.size(), asked + 1);
        // The questions asked before the drain stay in the list, so the drain's own question sits
        // at the index that was the size before the clicks.
        QVERIFY(actions.asked.at(asked).contains(u"node-a"_s));
        QCOMPARE(writes("POST", u"/pods/agent-x1/eviction"_s), 0);
        QCOMPARE(writes("POST", u"/pods/cart-5f6d8b7c9-qq4rn/eviction"_s), 1);
        // All the pods chosen for eviction were refused, so the two figures must be equal. The
        // skipped figure is separate and is checked as a minimum, so further pods that a drain
        // passes over do not break the test.
        QCOMPARE(actions.service.lastDrain().refused, actions.service.lastDrain().selected);
        QVERIFY(actions.service.lastDrain().skipped >= 1);
        saveShot(*view.inspectorPane(), u"inspector-node-drain-refused"_s);
    }

    // Without a live connection the node's changes do nothing at all: no confirmation, no
    // operation listed, no error to show.
    void nodeChangesWithoutAConnectionDoNothing()
    {
        WorkspaceFixture f;
        // The client lookup answers null, which is how a cluster without a live connection looks
        // to the service.
        FixtureActions actions(f.store, [] { return nullptr; });
        kube::Node cordoned = node(u"worker-1"_s);
        cordoned.spec = kube::NodeSpec{};
        cordoned.spec->unschedulable = true;
        K8sInspectorContext context;
        context.clusterId = f.record.id;
        // The second node is already cordoned, so the same id "cordon" is tried once as Cordon and
        // once as Uncordon.
        for (const kube::Node &shown : {node(u"worker-1"_s), cordoned}) {
            const InspectorContent content = nodeInspector().content(&shown, context);
            for (const InspectorAction &action : content.header.actions) {
                if (action.id != u"cordon" && action.id != u"drain")
                    continue;
                std::optional<K8sActionResult> finished;
                // The action counts as accepted although nothing will be done. Its result may come
                // later, and the callback writes to a local of this round, so the wait below must
                // end before the next round starts.
                QVERIFY(runInspectorAction(action, &actions.service,
                                           [&finished](const K8sActionResult &result) { finished = result; }));
                QTRY_VERIFY_WITH_TIMEOUT(finished.has_value(), hang);
                // Two layers are checked: the outer optional says that the callback ran, the inner
                // value that it brought a success and not an error.
                QVERIFY2(finished->has_value(), qPrintable(action.title));
            }
        }
        QVERIFY(actions.asked.isEmpty());
        QVERIFY(actions.service.operations().operations().isEmpty());
    }
};

// The class carries Q_OBJECT inside a source file, so the moc include has to come after its
// definition.
OBRE_TEST(NodeInspectorTest)
#include "NodeInspectorTest.moc"
