/*
 * Checks the pod inspector at three levels: the content computed from a pod, single widgets built
 * from such content, and a whole workspace view over a fixture cluster. The helpers below build
 * pods field by field, leaving optional parts absent where a test needs a fallback. Widget tests
 * hand an InspBuild to the card or row under test; its callbacks decide which expandable rows
 * start open and remember what the user toggles. Workspace tests open the pod db-0, click tiles or
 * trigger menu actions, and then look at the recorded confirmations, the server's writes, the
 * drawer or the opened terminals. Those effects may arrive through the event loop, so such checks
 * retry until a timeout.
 */
#include "InspectedContent.h"
#include "RuleRows.h"
#include "SaveShot.h"
#include "TestRegistry.h"
#include "WorkspaceFixture.h"
#include "kubernetes/ui/drawer/K8sBottomDrawer.h"
#include "kubernetes/ui/inspector/InspActionBar.h"
#include "kubernetes/ui/inspector/InspChips.h"
#include "kubernetes/ui/inspector/InspPanelHeader.h"
#include "kubernetes/ui/inspector/InspRows.h"
#include "kubernetes/ui/inspector/InspShapes.h"
#include "kubernetes/ui/inspector/AutoSparkline.h"
#include "kubernetes/ui/inspector/InspText.h"
#include "kubernetes/ui/inspector/InspectorPanel.h"
#include "kubernetes/ui/inspector/K8sInspectorPane.h"
#include "kubernetes/ui/inspector/K8sInspectorRegistry.h"
#include "kubernetes/ui/inspector/K8sNavLinks.h"
#include "kubernetes/ui/inspector/K8sShellCommands.h"
#include "kubernetes/ui/inspector/PodFacts.h"
#include "kubernetes/ui/inspector/PodForwardSheet.h"
#include "kubernetes/ui/inspector/PodInspectorWidgets.h"
#include "model/TerminalProgram.h"
#include "platform/ui/Symbols.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

// Gives a status whose state has only its waiting part set. The reason is present even when the
// string passed is empty; a test that needs it absent has to reset it.
kube::ContainerStatus waiting(const QString &container, const QString &reason)
{
    kube::ContainerStatus status;
    status.name = container;
    status.state = kube::ContainerState{};
    status.state->waiting = kube::ContainerStateWaiting{};
    status.state->waiting->reason = reason;
    return status;
}

// Builds api-7d9 in the namespace shop. With neither a phase nor statuses the pod gets no status
// object at all, which is a different case from a status without a phase.
kube::Pod podWith(std::optional<QString> phase, QList<kube::ContainerStatus> statuses = {})
{
    kube::Pod pod;
    pod.metadata = kube::ObjectMeta{};
    pod.metadata->name = u"api-7d9"_s;
    pod.metadata->namespaceName = u"shop"_s;
    if (phase || !statuses.isEmpty()) {
        pod.status = kube::PodStatus{};
        pod.status->phase = phase;
        pod.status->containerStatuses = statuses;
    }
    return pod;
}

// Arguments left out stay absent in the port, so a test can tell a missing name from an empty one
// and a missing number from zero.
kube::ContainerPort port(std::optional<qint64> number, std::optional<QString> name = {},
                         std::optional<QString> protocol = {})
{
    kube::ContainerPort made;
    made.containerPort = number;
    made.name = name;
    made.protocol = protocol;
    return made;
}

// An empty port list leaves the container's ports absent instead of storing an empty list.
kube::Container container(const QString &name, QList<kube::ContainerPort> ports = {})
{
    kube::Container made;
    made.name = name;
    if (!ports.isEmpty())
        made.ports = ports;
    return made;
}

kube::Pod podWithContainers(QList<kube::Container> containers)
{
    kube::Pod pod = podWith(u"Running"_s);
    pod.spec = kube::PodSpec{};
    pod.spec->containers = containers;
    return pod;
}

// Writes each chip as its text and its upper-case colour, such as "shop #A0A0A0". QColor::name()
// leaves out the alpha, so the opacity isn't part of the comparison.
QStringList chipTexts(const InspectorContent &content)
{
    QStringList texts;
    for (const InspChip &chip : content.header.chips)
        texts << chip.text + u' ' + chip.color.name().toUpper();
    return texts;
}

// The display text is merely the number; the tests here use the sample's value.
kube::MetricSample sample(double value)
{
    return kube::makeSample(value, QString::number(value));
}

// The db-0 pod open in the inspector of a shown workspace.
InspectorPanel *inspectDbPod(KubernetesClusterWorkspaceView &view, WorkspaceFixture &f)
{
    // The view gets a real size and is shown before the pod is opened, so that its widgets are
    // laid out when a test clicks them. Callers check the returned panel for null.
    view.resize(1200, 760);
    view.show();
    view.openInInspector(K8sResource::pods, f.pod(u"db-0"_s)->id());
    return view.inspectorPane()->panel();
}

} // namespace

// The pod inspector: status, commands, the port-forward sheet, the container cards, and the
// changes it asks of the action service.
class PodInspectorTest : public QObject {
    Q_OBJECT

private slots:
    // The pod's node is plain text, whether or not the cluster lists that node: no link opens
    // it from the pod.
    void nodeRowIsPlainText()
    {
        WorkspaceFixture f;
        auto &view = f.open();
        view.resize(1200, 760);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.openInInspector(K8sResource::pods, f.pod(QStringLiteral("db-0"))->id());
        K8sInspectorPane *pane = view.inspectorPane();
        QVERIFY(pane);
        InspRow *node = nullptr;
        // The lambda runs again on each try, as the row may not exist yet. The assignment keeps
        // the row that was found for the checks after the macro.
        QTRY_VERIFY((node = [pane]() -> InspRow * {
            for (InspRow *row : pane->findChildren<InspRow *>())
                if (row->label()->text() == u"Node"_s)
                    return row;
            return nullptr;
        }()));
        QCOMPARE(node->value()->text(), QStringLiteral("node-b"));
        // Three ways to a link are ruled out: the row acting as one, a NodeLink widget, and a
        // navigation row with the object name "link:Node".
        QVERIFY(!node->isLink());
        QVERIFY(!pane->findChild<NodeLink *>());
        QVERIFY(!pane->findChild<InspNavRow *>(u"link:Node"_s));
        saveShot(*pane, QStringLiteral("inspector-pod-node"));
    }

    void statusDotAndChips_data()
    {
        QTest::addColumn<kube::Pod>("pod");
        QTest::addColumn<QString>("dot");
        QTest::addColumn<QStringList>("chips");
        // The kill stands in lastState and state stays absent, so this container's trouble lies in
        // its past while the pod's phase is still Running.
        kube::ContainerStatus oom;
        oom.name = u"app"_s;
        oom.lastState = kube::ContainerState{};
        oom.lastState->terminated = kube::ContainerStateTerminated{};
        oom.lastState->terminated->reason = u"OOMKilled"_s;
        // The waiting reason takes the place of the phase: there is one status chip,
        // "CrashLoopBackOff", and no "Running" beside it.
        QTest::newRow("crash loop while running")
            << podWith(u"Running"_s, {waiting(u"app"_s, u"CrashLoopBackOff"_s)}) << u"#F87171"_s
            << QStringList{u"shop #A0A0A0"_s, u"CrashLoopBackOff #F87171"_s};
        // An earlier OOM kill doesn't replace the phase. "Running" stays but turns red, and the
        // kill adds a chip of its own.
        QTest::newRow("running, once OOM-killed")
            << podWith(u"Running"_s, {oom}) << u"#F87171"_s
            << QStringList{u"shop #A0A0A0"_s, u"Running #F87171"_s, u"OOMKilled #F87171"_s};
        QTest::newRow("pending") << podWith(u"Pending"_s) << u"#F59E0B"_s
                                 << QStringList{u"shop #A0A0A0"_s, u"Pending #F59E0B"_s};
        QTest::newRow("succeeded") << podWith(u"Succeeded"_s) << u"#6E6E6E"_s
                                   << QStringList{u"shop #A0A0A0"_s, u"Succeeded #6E6E6E"_s};
        // This pod has no status object, so both the text "Unknown" and the grey come from
        // fallbacks.
        QTest::newRow("no status") << podWith(std::nullopt) << u"#6E6E6E"_s
                                   << QStringList{u"shop #A0A0A0"_s, u"Unknown #6E6E6E"_s};
    }
    void statusDotAndChips()
    {
        QFETCH(kube::Pod, pod);
        QFETCH(QString, dot);
        QFETCH(QStringList, chips);
        // The content is computed from the pod and an empty context, without a workspace or a
        // cluster.
        const InspectorContent content = podInspector().content(&pod, K8sInspectorContext{});
        QCOMPARE(content.header.statusDotColor->name().toUpper(), dot);
        QCOMPARE(chipTexts(content), chips);
        // Shell, Logs, Forward and YAML, each with its symbol drawn.
        QStringList tiles;
        for (const InspectorAction &tile : content.header.tiles) {
            tiles << tile.title + u' ' + tile.icon.value_or(QString());
            // A tile without an icon or with an unknown symbol name gives an empty resource path,
            // and the failure message then names the tile.
            QVERIFY2(!Symbols::resourcePath(tile.icon.value_or(QString())).isEmpty(), qPrintable(tiles.last()));
        }
        QCOMPARE(tiles, (QStringList{u"Shell terminal"_s, u"Logs scroll"_s, u"Forward arrow.left.arrow.right"_s,
                                     u"YAML doc.badge.gearshape"_s}));
        // The "Status" row says the same in the same colour.
        for (const InspBlock &block : content.blocks)
            if (const auto *row = std::get_if<InspRowData>(&block); row && row->label == u"Status")
                QCOMPARE(row->color->name().toUpper(), dot);
    }

    // Every name from the cluster is quoted for the shell, and the command names the
    // cluster's own kubeconfig snapshot and context.
    void commandTexts_data()
    {
        QTest::addColumn<QString>("made");
        QTest::addColumn<QString>("expected");
        // The path holds a blank and the context an apostrophe, so the prefix shared by the rows
        // below already needs quoting.
        const K8sKubectlTarget target{u"/home/u/.obre/kube snapshots/c1.yaml"_s, u"it's-prod"_s};
        // A single quote can't be escaped inside single quotes. The quoting closes the string,
        // adds \' and opens it again, so it's-prod becomes 'it'\''s-prod'; the backslash is
        // doubled here for C++ only.
        const QString prefix = u"kubectl --kubeconfig '/home/u/.obre/kube snapshots/c1.yaml' --context 'it'\\''s-prod'"_s;
        // The commands meant for a running shell end in a line feed, which submits them. The two
        // copied ones further down have none, so pasting doesn't start them.
        QTest::newRow("debug") << podDebugCommand(target, u"api-0"_s, u"shop"_s)
                               << prefix + u" debug -it 'api-0' -n 'shop' --image=busybox\n"_s;
        // Each name is quoted on its own: the semicolon and the tilde stay inside the namespace
        // argument, and the apostrophe in the container name is split in the same way as in the
        // context.
        QTest::newRow("container shell, hostile names")
            << containerShellCommand(target, u"a b"_s, u"x;rm -rf ~"_s, u"we'b"_s)
            << prefix + u" exec -it 'a b' -n 'x;rm -rf ~' -c 'we'\\''b' -- sh\n"_s;
        QTest::newRow("copied logs") << podLogsCommand(target, u"api-0"_s, u"default"_s)
                                     << prefix + u" logs 'api-0' -n 'default' -f"_s;
        // Single quotes also stop command substitution, so $(id) reaches kubectl as plain text.
        QTest::newRow("copied exec") << podExecCommand(target, u"$(id)"_s, u"shop"_s)
                                     << prefix + u" exec -it '$(id)' -n 'shop' -- /bin/sh"_s;
        // An empty name still has to fill its place as ''. If it vanished, -n would directly
        // follow -it and the command would have no pod argument.
        QTest::newRow("empty name stays an argument") << podDebugCommand(target, QString(), u"default"_s)
                                                      << prefix + u" debug -it '' -n 'default' --image=busybox\n"_s;
        // The quotes enclose the whole "node/worker 1", not only the name after the slash, so the
        // blank doesn't split the target.
        QTest::newRow("node debug") << nodeDebugCommand(target, u"worker 1"_s)
                                    << prefix + u" debug 'node/worker 1' -it --image=busybox\n"_s;
        // An empty target leaves out both options instead of passing them with empty values, so
        // kubectl falls back to its own configuration.
        QTest::newRow("no snapshot or context") << nodeDebugCommand({}, u"worker-1"_s)
                                                << u"kubectl debug 'node/worker-1' -it --image=busybox\n"_s;
    }
    void commandTexts()
    {
        QFETCH(QString, made);
        QFETCH(QString, expected);
        QCOMPARE(made, expected);
    }

    // The shells a terminal tab runs: one argument per name, whatever the name holds.
    void shellArguments_data()
    {
        QTest::addColumn<QStringList>("made");
        QTest::addColumn<QStringList>("expected");
        const K8sKubectlTarget target{u"/home/u/.obre/kube snapshots/c1.yaml"_s, u"it's-prod"_s};
        // The path and the context stand here as they are. Each list element is one argument
        // already, and quotes would become part of the value.
        const QStringList prefix{u"kubectl"_s, u"--kubeconfig"_s, target.kubeconfig, u"--context"_s, target.context};
        // The same kind of names as in the quoted commands, but unchanged: no quotes are added and
        // the namespace with blanks stays a single element.
        QTest::newRow("pod debug, hostile names")
            << podDebugArguments(target, u"$(id)"_s, u"x;rm -rf ~"_s)
            << prefix + QStringList{u"debug"_s, u"-it"_s, u"$(id)"_s, u"-n"_s, u"x;rm -rf ~"_s, u"--image=busybox"_s};
        QTest::newRow("container shell")
            << containerShellArguments(target, u"a b"_s, u"shop"_s, u"we'b"_s)
            << prefix + QStringList{u"exec"_s, u"-it"_s, u"a b"_s, u"-n"_s, u"shop"_s, u"-c"_s, u"we'b"_s, u"--"_s, u"sh"_s};
        // With an empty target the list starts with kubectl followed directly by the subcommand,
        // with no empty option values in between.
        QTest::newRow("node debug without snapshot or context")
            << nodeDebugArguments({}, u"worker 1"_s)
            << QStringList{u"kubectl"_s, u"debug"_s, u"node/worker 1"_s, u"-it"_s, u"--image=busybox"_s};
    }
    void shellArguments()
    {
        QFETCH(QStringList, made);
        QFETCH(QStringList, expected);
        QCOMPARE(made, expected);
    }

    void portChoices()
    {
        // The five ports cover one rule each: a missing protocol becomes TCP, an empty name is
        // left out and "udp" is written in capitals, a port without a number is dropped, and a
        // repeated number and protocol in one container are merged.
        const kube::Pod pod = podWithContainers(
            {container(u"app"_s, {port(9090, u"metrics"_s), port(53, u""_s, u"udp"_s), port(std::nullopt, u"x"_s),
                                  port(9090, u"again"_s, u"TCP"_s)}),
             container(u"side"_s, {port(9090)})});
        QStringList labels;
        for (const podfacts::PortChoice &choice : podfacts::portChoices(pod))
            labels << choice.label();
        // Of the two 9090 entries in "app" the first wins, so its name "metrics" is shown and
        // "again" is not. The 9090 in "side" stays, because the container is part of what makes a
        // choice distinct.
        QCOMPARE(labels, (QStringList{u"9090 · metrics · TCP  (app)"_s, u"53 · UDP  (app)"_s,
                                      u"9090 · TCP  (side)"_s}));

        // Equal choices hash alike; a change to any one field, or a name present but empty
        // instead of absent, moves the hash.
        const podfacts::PortChoice choice{u"app.9090.TCP"_s, u"app"_s, 9090, u"metrics"_s, u"TCP"_s};
        QCOMPARE(qHash(choice), qHash(podfacts::PortChoice(choice)));
        // Each entry changes one field of a fresh copy, so a field left out of the hash fails
        // under its own name. The lambdas capture nothing and therefore convert to plain function
        // pointers.
        const std::pair<const char *, void (*)(podfacts::PortChoice &)> changes[] = {
            {"id", [](podfacts::PortChoice &c) { c.id = u"app.9091.TCP"_s; }},
            {"containerName", [](podfacts::PortChoice &c) { c.containerName = u"side"_s; }},
            {"port", [](podfacts::PortChoice &c) { c.port = 9091; }},
            {"portName", [](podfacts::PortChoice &c) { c.portName = u"web"_s; }},
            {"portName absent", [](podfacts::PortChoice &c) { c.portName = std::nullopt; }},
            {"proto", [](podfacts::PortChoice &c) { c.proto = u"UDP"_s; }},
        };
        for (const auto &[field, change] : changes) {
            podfacts::PortChoice changed = choice;
            change(changed);
            QVERIFY2(qHash(changed) != qHash(choice), field);
        }
        // A default QString inside the optional still counts as a present name, so these two
        // copies differ only in whether there is a name.
        podfacts::PortChoice unnamed = choice, emptyName = choice;
        unnamed.portName = std::nullopt;
        emptyName.portName = QString();
        QVERIFY(qHash(unnamed) != qHash(emptyName));
    }

    // Typed ports follow the rule of every port the user types: digits only, 1 to 65535.
    void forwardPortRule_data()
    {
        QTest::addColumn<QString>("local");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("8080") << u"8080"_s << true;
        QTest::newRow("1") << u"1"_s << true;
        QTest::newRow("65535") << u"65535"_s << true;
        QTest::newRow("65536") << u"65536"_s << false;
        QTest::newRow("70000") << u"70000"_s << false;
        QTest::newRow("0") << u"0"_s << false;
        QTest::newRow("-5") << u"-5"_s << false;
        // QString::toInt would read both "+8080" and " 8080" as 8080, so the rule can't rest on
        // that conversion alone.
        QTest::newRow("+8080") << u"+8080"_s << false;
        QTest::newRow("abc") << u"abc"_s << false;
        QTest::newRow("leading blank") << u" 8080"_s << false;
        // An empty field isn't replaced by a default: it makes the forward impossible to add.
        QTest::newRow("empty") << QString() << false;
    }
    void forwardPortRule()
    {
        QFETCH(QString, local);
        QFETCH(bool, accepted);
        const kube::Pod pod = podWithContainers({container(u"app"_s, {port(8080)})});
        // The sheet starts with the pod's single port chosen, so the remote side is settled and
        // the typed local port alone decides.
        podfacts::ForwardSheet sheet = podfacts::resetForwardSheet(pod);
        sheet.localPort = local;
        QCOMPARE(podfacts::canAddForward(sheet, podfacts::portChoices(pod)), accepted);
        // The same rule for the remote port of a pod without declared ports.
        const kube::Pod bare = podWithContainers({container(u"app"_s)});
        podfacts::ForwardSheet typed = podfacts::resetForwardSheet(bare);
        // With no declared port the local port starts at 8080 and the label is the pod's name
        // without a port number.
        QCOMPARE(typed.localPort, u"8080"_s);
        QCOMPARE(typed.label, u"api-7d9"_s);
        // The local port is valid at this moment. Only the missing remote port blocks adding.
        QVERIFY(!podfacts::canAddForward(typed, {}));
        // The local port keeps its valid 8080, so the answer below depends on the remote port
        // alone.
        typed.manualRemotePort = local;
        QCOMPARE(podfacts::canAddForward(typed, {}), accepted);
    }

    // The sheet saves a stopped forward of the pod and shows the drawer's port forwards;
    // picking another port rewrites the local port and the label.
    void forwardSheetAddsAForward()
    {
        WorkspaceFixture f;
        const kube::Pod pod = podWithContainers({container(u"app"_s, {port(8080), port(9090, u"metrics"_s)})});
        // Declared before the sheet, whose callback holds a reference to it, so the list outlives
        // the sheet.
        QList<K8sDrawerTab> shown;
        PodForwardSheet sheet(pod, f.record.id, {&f.store, &f.forwards, [&shown](K8sDrawerTab tab) { shown << tab; }});
        // The first declared port is chosen from the start and fills both the local port and the
        // label.
        QCOMPARE(sheet.localPortField()->text(), u"8080"_s);
        QCOMPARE(sheet.labelField()->text(), u"api-7d9:8080"_s);
        // A number typed by hand isn't kept when another port is picked: selecting row 1 replaces
        // 18080 with 9090.
        sheet.localPortField()->setText(u"18080"_s);
        sheet.portList()->setCurrentRow(1);
        QCOMPARE(sheet.localPortField()->text(), u"9090"_s);
        QCOMPARE(sheet.labelField()->text(), u"api-7d9:9090"_s);
        // Above 65535, so the button has to turn off while the remote port is still valid.
        sheet.localPortField()->setText(u"99999"_s);
        QVERIFY(!sheet.addButton()->isEnabled());
        // Different from the remote port on purpose: 19090 and 9090 in the saved forward show that
        // the two aren't swapped.
        sheet.localPortField()->setText(u"19090"_s);
        // A cleared label doesn't block adding. The saved forward gets the pod's name and its
        // remote port, here "api-7d9:9090".
        sheet.labelField()->clear();
        saveShot(sheet, u"pod-forward-sheet"_s);
        QVERIFY(sheet.addButton()->isEnabled());
        QTest::mouseClick(sheet.addButton(), Qt::LeftButton);
        const QList<kube::KubernetesPortForward> forwards = f.forwards.forwards(f.record.id);
        QCOMPARE(forwards.size(), 1);
        const kube::KubernetesPortForward &added = forwards.first();
        QCOMPARE(added.targetKind, u"pod"_s);
        QCOMPARE(added.targetName, u"api-7d9"_s);
        QCOMPARE(added.namespaceName, u"shop"_s);
        QCOMPARE(added.localPort, 19090);
        QCOMPARE(added.remotePort, 9090);
        QCOMPARE(added.label, u"api-7d9:9090"_s);
        // Adding only stores the forward; it isn't started by the sheet.
        QVERIFY(!added.isRunning);
        // The callback ran exactly once, with the drawer's port forwards tab, and the dialog
        // closed as accepted.
        QCOMPARE(shown, QList<K8sDrawerTab>{K8sDrawerTab::portForwards});
        QCOMPARE(sheet.result(), int(QDialog::Accepted));
    }

    // The port chooser by what the pod declares: no port gives the message and a remote port
    // field (Add Forward waits for a remote port), one port a fixed row (Add Forward at once).
    // A pod without a namespace is forwarded in "default".
    void forwardSheetChooserByDeclaredPorts()
    {
        WorkspaceFixture f;
        kube::Pod bare = podWithContainers({container(u"app"_s)});
        // The helper sets a namespace on each pod, so it has to be removed here to reach the
        // fallback.
        bare.metadata->namespaceName.reset();
        PodForwardSheet none(bare, f.record.id, {&f.store, &f.forwards, [](K8sDrawerTab) {}});
        QStringList texts;
        // The message is found among the QLabel children, while the namespace line is an InspText
        // and is collected separately below.
        for (const QLabel *label : none.findChildren<QLabel *>())
            texts << label->text();
        QVERIFY(texts.contains(u"This pod doesn't declare any container ports. Enter the remote port manually."_s));
        QStringList shown;
        for (const InspText *text : none.findChildren<InspText *>())
            shown << text->text();
        QVERIFY2(shown.contains(u"namespace: default"_s), qPrintable(shown.join(u'|')));
        // Only one of the three choosers exists at a time. The accessors of the other two return
        // null.
        QVERIFY(none.remotePortField() && !none.portList() && !none.findChild<QLabel *>(u"onlyPort"_s));
        QCOMPARE(none.remotePortField()->placeholderText(), u"Remote port"_s);
        QCOMPARE(std::pair(none.localPortField()->text(), none.labelField()->text()), std::pair(u"8080"_s, u"api-7d9"_s));
        QVERIFY(!none.addButton()->isEnabled());
        // The value 0 is a number but lies below the allowed range of 1 to 65535, so the button
        // stays off as it does for the empty field.
        none.remotePortField()->setText(u"0"_s);
        QVERIFY(!none.addButton()->isEnabled());
        none.remotePortField()->setText(u"5432"_s);
        QVERIFY(none.addButton()->isEnabled());
        // The label was filled with the bare pod name. Once cleared, it is rebuilt on saving from
        // the pod's name and the typed remote port, giving "api-7d9:5432" and not the local 8080.
        none.labelField()->clear();
        QTest::mouseClick(none.addButton(), Qt::LeftButton);
        const QList<kube::KubernetesPortForward> forwards = f.forwards.forwards(f.record.id);
        QCOMPARE(forwards.size(), 1);
        QCOMPARE(std::tuple(forwards.first().namespaceName, forwards.first().remotePort, forwards.first().label),
                 std::tuple(u"default"_s, 5432, u"api-7d9:5432"_s));

        // With a single declared port there is nothing to pick. The row is a label, both fields
        // are filled from the port, and the button is enabled without any input.
        PodForwardSheet one(podWithContainers({container(u"app"_s, {port(9090, u"metrics"_s)})}), f.record.id,
                            {&f.store, &f.forwards, [](K8sDrawerTab) {}});
        const QLabel *only = one.findChild<QLabel *>(u"onlyPort"_s);
        QVERIFY(only && !one.portList() && !one.remotePortField());
        QCOMPARE(only->text(), u"9090 · metrics · TCP  (app)"_s);
        QCOMPARE(std::pair(one.localPortField()->text(), one.labelField()->text()), std::pair(u"9090"_s, u"api-7d9:9090"_s));
        QVERIFY(one.addButton()->isEnabled());
    }

    // The label is saved exactly as typed, blanks included.
    void forwardLabelIsKeptAsTyped()
    {
        WorkspaceFixture f;
        const kube::Pod pod = podWithContainers({container(u"app"_s, {port(8080)})});
        PodForwardSheet sheet(pod, f.record.id, {&f.store, &f.forwards, [](K8sDrawerTab) {}});
        // The leading blank and the two trailing ones differ in number, so trimming at either end
        // would show in the saved label.
        sheet.labelField()->setText(u" api edge  "_s);
        QTest::mouseClick(sheet.addButton(), Qt::LeftButton);
        const QList<kube::KubernetesPortForward> forwards = f.forwards.forwards(f.record.id);
        QCOMPARE(forwards.size(), 1);
        QCOMPARE(forwards.first().label, u" api edge  "_s);
        QCOMPARE(forwards.first().localPort, 8080);
    }

    // The unfolded tolerations list one per line, in spec order: the key ("*" without one, an
    // empty key stays empty), operator and value only when set, the effect chip; each line
    // ruled by a hairline, as the container's header line.
    // PROPERTIES: the rows a pod has facts for, in their order, with the fallbacks of missing
    // facts; the QoS colour only for the exact class names; conditions with type and status
    // only; a Tolerations row only when there are tolerations.
    void propertyRows_data()
    {
        // Each expected row is written as label=value, so one list checks the order, the presence
        // and the text of the rows together.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("qosColor");
        QTest::addColumn<int>("tolerationRows");
        // Some rows are always there: a dash stands for an unknown creation time or node, the name
        // stays empty, and the namespace and status have their own fallbacks. Rows for addresses,
        // classes and accounts are missing without a value.
        QTest::newRow("nothing known")
            << QByteArray("{}")
            << QStringList{u"Created=—"_s, u"Name="_s, u"Namespace=default"_s, u"Status=Unknown"_s, u"Node=—"_s}
            << QString() << 0;
        // The three tolerations make one row, not three; their number appears as its badge. The
        // conditions entry carries a reason and a message so that the test can prove they are
        // dropped.
        QTest::newRow("every fact")
            << QByteArray(R"({"metadata":{"name":"api","namespace":"shop",
                    "ownerReferences":[{"kind":"ReplicaSet","name":"api-7d","controller":true}]},
                "spec":{"nodeName":"node-a","priorityClassName":"high","serviceAccountName":"builder",
                    "tolerations":[{"operator":"Exists"},{"key":"a"},{"key":"b","effect":"NoSchedule"}]},
                "status":{"phase":"Running","podIP":"10.0.0.5","hostIP":"192.168.1.2","qosClass":"Guaranteed",
                    "conditions":[{"type":"Ready","status":"True","reason":"Why","message":"Because"}]}})")
            << QStringList{u"Created=—"_s,          u"Name=api"_s,          u"Namespace=shop"_s,
                           u"Controlled By=ReplicaSet/api-7d"_s, u"Status=Running"_s, u"Node=node-a"_s,
                           u"Pod IP=10.0.0.5"_s,    u"Host IP=192.168.1.2"_s, u"QoS Class=Guaranteed"_s,
                           u"Priority Class=high"_s, u"Service Account=builder"_s}
            << u"#34C759"_s << 1;
        // The first owner is passed over because it isn't marked as the controller. The second one
        // is, but has no kind, which leaves "/orphan". Blank strings count as missing, and the
        // service account "default" gets no row.
        QTest::newRow("defaults and blanks")
            << QByteArray(R"({"metadata":{"ownerReferences":[{"kind":"Job","name":"j"},{"name":"orphan","controller":true}]},
                "spec":{"nodeName":"","priorityClassName":"","serviceAccountName":"default","tolerations":[]},
                "status":{"podIP":"","qosClass":"Burstable"}})")
            << QStringList{u"Created=—"_s, u"Name="_s, u"Namespace=default"_s, u"Controlled By=/orphan"_s,
                           u"Status=Unknown"_s, u"Node=—"_s, u"QoS Class=Burstable"_s}
            << u"#F59E0B"_s << 0;
        // A single owner isn't promoted to controller: without the flag there is no "Controlled
        // By" row. BestEffort is a known class that has no colour.
        QTest::newRow("owner not controlling, best effort")
            << QByteArray(R"({"metadata":{"ownerReferences":[{"kind":"Job","name":"j"}]},
                "status":{"phase":"Pending","qosClass":"BestEffort"}})")
            << QStringList{u"Created=—"_s, u"Name="_s, u"Namespace=default"_s, u"Status=Pending"_s, u"Node=—"_s,
                           u"QoS Class=BestEffort"_s}
            << QString() << 0;
        // The class is shown as the cluster wrote it but stays uncoloured, and the status takes
        // the waiting reason over the phase.
        QTest::newRow("class in other case, crash loop")
            << QByteArray(R"({"status":{"phase":"Running","qosClass":"guaranteed",
                "containerStatuses":[{"name":"web","state":{"waiting":{"reason":"CrashLoopBackOff"}}}]}})")
            << QStringList{u"Created=—"_s, u"Name="_s, u"Namespace=default"_s, u"Status=CrashLoopBackOff"_s,
                           u"Node=—"_s, u"QoS Class=guaranteed"_s}
            << QString() << 0;
    }
    void propertyRows()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, rows);
        QFETCH(QString, qosColor);
        QFETCH(int, tolerationRows);
        const kube::Pod pod = decodedObject<kube::Pod>(json);
        const InspectorContent content = contentOf(K8sResource::pods, pod);
        QCOMPARE(rowsUnder(content, u"PROPERTIES"_s), rows);
        const auto status = propertyRow(content, u"Status"_s);
        // Compared with the shared function instead of a fixed colour, so the row can't drift from
        // the rule that podfacts applies.
        QCOMPARE(status->color, std::optional(podfacts::statusColor(pod)));
        const auto qos = propertyRow(content, u"QoS Class"_s);
        // A missing QoS row and a row without a colour both become the empty string, which is what
        // the table expects for either.
        QCOMPARE(qos && qos->color ? qos->color->name().toUpper() : QString(), qosColor);
        for (const char *mono : {"Pod IP", "Host IP"})
            if (const auto row = propertyRow(content, QLatin1StringView(mono)))
                QVERIFY(row->monospaced);

        // The conditions entry is there even when empty, and carries no reason or message.
        qsizetype conditionsAt = -1;
        // Both positions start at -1, so a block that isn't there fails the checks after the loop.
        // Indexes are needed because the order of the blocks is part of what is tested.
        qsizetype containersAt = -1;
        for (qsizetype i = 0; i < content.blocks.size(); ++i) {
            if (const auto *conditions = std::get_if<InspConditionsSection>(&content.blocks[i])) {
                conditionsAt = i;
                for (const InspCondition &condition : conditions->conditions) {
                    // The loop body runs only for pods that have conditions. The table holds one
                    // condition, so a single expected text is enough.
                    QCOMPARE(condition.type + u'=' + condition.status, u"Ready=True"_s);
                    QVERIFY(!condition.reason && !condition.message);
                }
            }
            if (const auto *title = std::get_if<InspSectionTitle>(&content.blocks[i]);
                title && title->title == u"CONTAINERS"_s)
                containersAt = i;
        }
        QVERIFY(conditionsAt >= 0);
        // The CONTAINERS header is drawn also without containers.
        QVERIFY(containersAt > conditionsAt);
        // The tolerations row is the only widget block allowed between the conditions and the
        // CONTAINERS title, so counting there tells whether it was added.
        int widgets = 0;
        for (qsizetype i = conditionsAt + 1; i < containersAt; ++i)
            widgets += std::holds_alternative<InspWidgetBlock>(content.blocks[i]) ? 1 : 0;
        QCOMPARE(widgets, tolerationRows);
        if (tolerationRows) {
            // The parent is declared before the drawn widget, so the widget is destroyed first and
            // takes itself out of the parent's children. The other order would delete it twice.
            QWidget parent;
            InspBuild build;
            build.parent = &parent;
            std::unique_ptr<QWidget> drawn(std::get<InspWidgetBlock>(content.blocks[conditionsAt + 1]).make(build));
            QCOMPARE(drawn->objectName(), u"Tolerations"_s);
            const auto *row = qobject_cast<InspExpandableRow *>(drawn.get());
            QVERIFY(row);
            // The badge counts tolerations, and the one pod that reaches this branch has three.
            QCOMPARE(row->badgeText(), u"3"_s);
        }
    }

    void tolerationLines()
    {
        // Three shapes: no key with an effect, a key with an empty value, and an empty key with
        // nothing else set.
        kube::Toleration any;
        any.operatorName = u"Exists"_s;
        any.effect = u"NoSchedule"_s;
        kube::Toleration keyed;
        keyed.key = u"dedicated"_s;
        keyed.operatorName = u"Equal"_s;
        keyed.value = u""_s;
        kube::Toleration blank;
        blank.key = u""_s;
        QWidget parent;
        InspBuild build;
        build.parent = &parent;
        // Each key is reported as open, so the row is built unfolded and its lines exist without a
        // click.
        build.isOpen = [](const QString &) { return true; };
        InspExpandableRow *row = makeTolerationsRow({any, keyed, blank}, build);
        QStringList lines;
        QList<InspRuledRow *> ruled;
        // The search also finds the ruled row that carries the heading. It is skipped by its first
        // text, while a line whose only text is empty still counts, because its list of texts
        // isn't empty.
        for (InspRuledRow *line : row->findChildren<InspRuledRow *>()) {
            QStringList texts;
            for (const InspText *text : line->findChildren<InspText *>())
                texts << text->text();
            if (texts.isEmpty() || texts.first() == u"Tolerations")
                continue;
            // A widget in the line that isn't an InspText is written as "chip", which makes the
            // presence of the effect visible in the joined string.
            for (QWidget *child : line->findChildren<QWidget *>())
                if (!qobject_cast<InspText *>(child))
                    texts << u"chip"_s;
            lines << texts.join(u'|');
            ruled << line;
        }
        // The empty value of "dedicated" adds no third part, and the blank key leaves a single
        // empty text instead of turning into "*".
        QCOMPARE(lines, (QStringList{u"*|Exists|chip"_s, u"dedicated|Equal"_s, u""_s}));
        // Drawn on its own: the unfolding area sizes its content as it moves.
        std::unique_ptr<InspRuledRow> line(ruled.first());
        // Taking the line out of its parent leaves the unique_ptr as its only owner and lets it be
        // rendered apart from the unfolding area.
        line->setParent(nullptr);
        QCOMPARE(ruleDeviceRows(*line), 1);

        PodContainerCard card({podWithContainers({container(u"web"_s)}), container(u"web"_s), {}, {}, {}, {}}, {});
        card.resize(240, card.sizeHint().height());
        // The card is never shown, so its layout has to be run by hand before the header has a
        // real size to paint in.
        card.layout()->activate();
        InspRuledRow *header = card.findChild<InspRuledRow *>();
        QVERIFY(header);
        // One painted device row is the hairline under the card's header, measured in the same way
        // as for the toleration line.
        QCOMPARE(ruleDeviceRows(*header), 1);
    }

    // An opened "Command" lists every element whole: a long script wraps over as many lines as
    // it needs, with nothing cut off.
    void commandLinesWrapWhole()
    {
        // Four hundred short words joined by "; " make one argument, step0 to step399, far wider
        // than the value column.
        QStringList words;
        for (int i = 0; i < 400; ++i)
            words << u"step%1"_s.arg(i);
        kube::Container job = container(u"job"_s);
        // The command sits in an optional group of rarely used fields, which has to be created
        // before it can be set.
        job.seldom = kube::ContainerSeldom{};
        job.seldom->command = QStringList{u"sh"_s, u"-c"_s, words.join(u"; "_s)};
        QWidget host;
        InspBuild build;
        build.parent = &host;
        build.isOpen = [](const QString &) { return true; };
        auto *card = new PodContainerCard({podWithContainers({job}), job, {}, {}, {}, {}}, build);
        auto *command = card->findChild<InspExpandableRow *>(u"Command"_s);
        QVERIFY(command && command->isExpanded());
        const QList<InspText *> lines = command->contentArea()->findChildren<InspText *>();
        // One text per element of the command: wrapping happens inside the third text and doesn't
        // add widgets.
        QCOMPARE(lines.size(), 3);
        InspText *script = lines.last();
        script->resize(236, script->heightForWidth(236)); // the value column of a 360-wide panel
        const QStringList shown = script->shownLines();
        QVERIFY(shown.size() > 20);
        // The last word proves that the end of the script is there, and the search for an ellipsis
        // that no line in between was shortened.
        QVERIFY(shown.last().endsWith(u"step399"_s));
        QVERIFY(!shown.join(QString()).contains(u'\u2026'));
    }

    void containerCards()
    {
        // The third port has no protocol and is shown as the bare number "8080", not with an
        // assumed "/TCP".
        kube::Container web = container(u"web"_s, {port(80, {}, u"TCP"_s), port(53, {}, u"UDP"_s), port(8080)});
        web.image = u"registry.example/web:1.2"_s;
        web.resources = kube::ResourceRequirements{};
        web.resources->requests = kube::Labels{{u"cpu"_s, u"500m"_s}, {u"memory"_s, u"256Mi"_s}};
        // Only a CPU limit is set, so the card must leave out the memory limit row instead of
        // showing an empty one.
        web.resources->limits = kube::Labels{{u"cpu"_s, u"1"_s}};
        // The second variable has no value of its own, which the opened list shows as a dash.
        web.env = QList<kube::EnvVar>{{u"MODE"_s, u"prod"_s}, {u"TOKEN"_s, std::nullopt}};
        web.seldom = kube::ContainerSeldom{};
        web.seldom->command = QStringList{u"/bin/web"_s, u"--serve"_s};
        web.seldom->args = QStringList{u"--port"_s, u"80"_s};
        // The probe is present with no field set, so the row has to show the defaults: a delay of
        // 0 s, a period of 10 s and 3 failures.
        web.seldom->livenessProbe = kube::Probe{};
        kube::Container side = container(u"side"_s);
        kube::ContainerStatus webStatus = waiting(u"web"_s, u"ImagePullBackOff"_s);
        // Six restarts here and five for the other container stand on either side of the step from
        // amber to red.
        webStatus.restartCount = 6;
        webStatus.ready = true;
        kube::ContainerStatus sideStatus;
        sideStatus.name = u"side"_s;
        sideStatus.restartCount = 5;
        sideStatus.state = kube::ContainerState{};
        sideStatus.state->running = kube::ContainerStateRunning{};
        // Statuses listed in the other order than the pod's containers: matched by name.
        kube::Pod pod = podWithContainers({web, side});
        pod.status->containerStatuses = QList<kube::ContainerStatus>{sideStatus, webStatus};

        kube::PodMetricState metrics;
        metrics.cpuRaw = u"40m"_s;
        metrics.memoryRaw = u"80.00 MiB"_s;
        // Only "web" has figures of its own. They differ from the pod's totals, 12m against 40m,
        // so the tests can see which of the two a card uses.
        metrics.containers = {{u"web"_s, u"12m"_s, u"64.00 MiB"_s, 12, 0}};
        metrics.cpuSamples = {sample(10), sample(40), sample(20)};
        metrics.memorySamples = {sample(5)};

        QStringList commands;
        // Shared by the cards built below. It stands for the memory that carries opened rows from
        // one redraw to the next.
        QSet<QString> open;
        QWidget host;
        InspBuild build;
        build.parent = &host;
        build.isOpen = [&open](const QString &key) { return open.contains(key); };
        // Each toggle updates the set, and isOpen reads it when the next card is built. The row is
        // the connection's context, so the connection ends when the row is deleted.
        build.remember = [&open](InspExpandableRow *row, const QString &key) {
            QObject::connect(row, &InspExpandableRow::toggled, row, [&open, key](bool now) {
                if (now)
                    open.insert(key);
                else
                    open.remove(key);
            });
        };
        // Builds a card for one of the two containers of the same pod. Without openShell the card
        // falls back to the command callback, which records the program's arguments joined by
        // bars.
        const auto card = [&](const kube::Container &shown, std::optional<kube::PodMetricState> m,
                              std::function<void(const QString &)> openShell = {}) {
            return new PodContainerCard({pod, shown, m, {},
                                         [&commands](const QString &, const QStringList &program) {
                                             commands << program.join(u'|');
                                         },
                                         std::move(openShell)},
                                        build);
        };
        const auto value = [](QWidget *card, const QString &label) -> QString {
            for (InspRow *row : card->findChildren<InspRow *>())
                if (row->label()->text() == label)
                    return row->value()->text();
            return u"<none>"_s;
        };

        PodContainerCard *webCard = card(web, metrics);
        webCard->resize(360, 600);
        QCOMPARE(webCard->findChild<InspText *>(u"restarts"_s)->text(), u"6↺"_s);
        QCOMPARE(webCard->findChild<InspText *>(u"restarts"_s)->color().name().toUpper(), u"#F87171"_s);
        QCOMPARE(value(webCard, u"Status"_s), u"ImagePullBackOff"_s);
        QCOMPARE(value(webCard, u"Ports"_s), u"80/TCP  53/UDP  8080"_s);
        QCOMPARE(value(webCard, u"Liveness"_s), u"delay:0s  period:10s  fail:3×"_s);
        // Live usage stands in for the requests; limits stay.
        QCOMPARE(value(webCard, u"CPU req"_s), u"12m"_s);
        QCOMPARE(value(webCard, u"Mem req"_s), u"64.00 MiB"_s);
        QCOMPARE(value(webCard, u"CPU lim"_s), u"1"_s);
        QCOMPARE(value(webCard, u"Mem lim"_s), u"<none>"_s);
        auto *strip = webCard->findChild<PodMetricsStrip *>();
        QVERIFY(strip);
        QCOMPARE(strip->findChild<InspText *>(u"CPU"_s)->text(), u"12m"_s);
        const QList<AutoSparkline *> lines = strip->findChildren<AutoSparkline *>();
        // The largest sample is 40, so the shown values are 10/40, 40/40 and 20/40.
        QCOMPARE(lines.first()->shown(), (QList<double>{0.25, 1.0, 0.5})); // the pod's series
        // Half a point between the columns: one device pixel where a point is two, and still one
        // where a point is one.
        QWidget *divider = strip->findChild<QWidget *>(u"PodMetricsDivider"_s);
        QVERIFY(divider);
        QCOMPARE(test::paintedDeviceColumns(*divider, 2), 1);
        QCOMPARE(test::paintedDeviceColumns(*divider, 1), 1);
        auto *command = webCard->findChild<InspExpandableRow *>(u"Command"_s);
        // The folded row shows only the first element of the command. Opened, it lists the two
        // command elements and the two arguments, which makes four texts.
        QCOMPARE(command->badgeText(), u"/bin/web"_s);
        QTest::mouseClick(command->headerButton(), Qt::LeftButton);
        QCOMPARE(command->contentArea()->findChildren<InspText *>().size(), 4);
        auto *env = webCard->findChild<InspExpandableRow *>(u"Environment"_s);
        QTest::mouseClick(env->headerButton(), Qt::LeftButton);
        // TOKEN comes last in the list and has no value, so its row shows the dash.
        QCOMPARE(env->contentArea()->findChildren<InspKVRow *>().last()->value()->text(), u"—"_s);
        QCOMPARE(webCard->shellButton()->toolTip(), u"Open shell in web"_s);
        QTest::mouseClick(webCard->shellButton(), Qt::LeftButton);
        // The container's name follows -c, and each argument is passed on unquoted as an element
        // of its own.
        QCOMPARE(commands, QStringList{u"kubectl|exec|-it|api-7d9|-n|shop|-c|web|--|sh"_s});
        // Where the workspace opens shells itself (gated, audited), nothing is typed.
        QStringList shells;
        // With openShell given, the click passes on only the container's name, and the count of
        // recorded commands stays at the one from before.
        PodContainerCard *gated = card(web, metrics, [&shells](const QString &container) { shells << container; });
        QTest::mouseClick(gated->shellButton(), Qt::LeftButton);
        QCOMPARE(shells, QStringList{u"web"_s});
        QCOMPARE(commands.size(), 1);
        delete gated;
        // A card drawn on its own has no panel behind it, so the dark background is set here for
        // the screenshot.
        QPalette dark = webCard->palette();
        dark.setColor(QPalette::Window, QColor(0x19, 0x1A, 0x1B));
        webCard->setPalette(dark);
        webCard->setAutoFillBackground(true);
        webCard->resize(360, webCard->sizeHint().height());
        saveShot(*webCard, u"pod-container-card"_s);

        // Redrawn (the next poll): the opened rows stay open, the other card's stay closed.
        PodContainerCard *again = card(web, std::nullopt);
        // This is a new card, so the open row can only come from the remembered key. It gets no
        // metrics either, which brings back the declared 500m and leaves out the strip.
        QVERIFY(again->findChild<InspExpandableRow *>(u"Environment"_s)->isExpanded());
        QCOMPARE(value(again, u"CPU req"_s), u"500m"_s);
        QVERIFY(!again->findChild<PodMetricsStrip *>());

        PodContainerCard *sideCard = card(side, metrics);
        // Five restarts are still amber; with six, the web card was red.
        QCOMPARE(sideCard->findChild<InspText *>(u"restarts"_s)->color().name().toUpper(), u"#F59E0B"_s);
        QCOMPARE(value(sideCard, u"Status"_s), u"Running"_s);
        // No entry of its own: the pod's totals.
        QCOMPARE(sideCard->findChild<PodMetricsStrip *>()->findChild<InspText *>(u"CPU"_s)->text(), u"40m"_s);
        // One sample in each series hides the strip.
        metrics.cpuSamples = {sample(1)};
        // The earlier cards had three CPU samples beside a single memory sample and kept the
        // strip, so one short series isn't enough to hide it.
        QVERIFY(!card(side, metrics)->findChild<PodMetricsStrip *>());
    }

    // A card's "Status" row and readiness dot by the container's status alone: a finished
    // container stays red whatever its reason says, and a pending one has no row at all.
    void containerStateRow_data()
    {
        QTest::addColumn<std::optional<kube::ContainerStatus>>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("dot");
        const auto terminated = [](std::optional<QString> reason) {
            kube::ContainerStatus status;
            status.name = u"web"_s;
            // A finished container marked as ready separates the two colours: the dot follows the
            // ready flag and turns green, while the row follows the state and turns red.
            status.ready = true;
            status.state = kube::ContainerState{};
            status.state->terminated = kube::ContainerStateTerminated{};
            status.state->terminated->reason = reason;
            return status;
        };
        // The state is present, but running, waiting and terminated are all absent.
        kube::ContainerStatus bare;
        bare.name = u"web"_s;
        bare.state = kube::ContainerState{};
        // The helper stores an empty reason. It is reset so that the row has to use its own word,
        // "Waiting".
        kube::ContainerStatus unnamedWait = waiting(u"web"_s, {});
        unnamedWait.state->waiting->reason.reset();
        QTest::newRow("no status: pending") << std::optional<kube::ContainerStatus>() << u"<none>"_s << QString()
                                            << u"#F59E0B"_s;
        QTest::newRow("waiting without reason")
            << std::optional(unnamedWait) << u"Waiting"_s << u"#F59E0B"_s << u"#F59E0B"_s;
        QTest::newRow("completed still red")
            << std::optional(terminated(u"Completed"_s)) << u"Completed"_s << u"#F87171"_s << u"#34C759"_s;
        QTest::newRow("terminated without reason")
            << std::optional(terminated({})) << u"Terminated"_s << u"#F87171"_s << u"#34C759"_s;
        // A state that says nothing still gets a row, with a dash in grey. A missing status gets
        // none. The dot is amber in both cases because neither container is ready.
        QTest::newRow("state of none of the three") << std::optional(bare) << u"—"_s << u"#6E6E6E"_s
                                                    << u"#F59E0B"_s;
    }
    void containerStateRow()
    {
        QFETCH(std::optional<kube::ContainerStatus>, status);
        QFETCH(QString, text);
        QFETCH(QString, color);
        QFETCH(QString, dot);
        // The helper has already created the pod's status, so the container status can be put in
        // directly. Without one, the list stays empty.
        kube::Pod pod = podWithContainers({container(u"web"_s)});
        if (status)
            pod.status->containerStatuses = QList<kube::ContainerStatus>{*status};
        QWidget host;
        InspBuild build;
        build.parent = &host;
        PodContainerCard card({pod, container(u"web"_s), std::nullopt, {}, {}, {}}, build);
        QCOMPARE(card.findChild<InspDot *>()->color().name().toUpper(), dot);
        // No status in the table sets a restart count, so the restart text must not be there.
        QVERIFY(!card.findChild<InspText *>(u"restarts"_s));
        InspRow *shown = nullptr;
        for (InspRow *row : card.findChildren<InspRow *>())
            if (row->label()->text() == u"Status")
                shown = row;
        QCOMPARE(shown ? shown->value()->text() : u"<none>"_s, text);
        if (shown)
            QCOMPARE(shown->value()->color().name().toUpper(), color);
    }

    // Each mount is one line: a long path keeps its end in view, and only a read-only mount
    // carries the "ro" chip.
    void mountLines()
    {
        // The folder part is 26 characters long and repeated six times. The whole path has 176
        // characters, too many for a card 320 wide.
        const QString longPath = u"/var/lib/"_s + u"deeply-nested-data-folder/"_s.repeated(6) + u"config.yaml"_s;
        kube::Container web = container(u"web"_s);
        web.volumeMounts = QList<kube::VolumeMount>{{u"cfg"_s, longPath, true}, {u"tmp"_s, u"/tmp"_s, false}};
        QWidget host;
        InspBuild build;
        build.parent = &host;
        PodContainerCard card({podWithContainers({web}), web, std::nullopt, {}, {}, {}}, build);
        auto *mounts = card.findChild<InspExpandableRow *>(u"Mounts"_s);
        QVERIFY(mounts);
        QTest::mouseClick(mounts->headerButton(), Qt::LeftButton);
        host.resize(320, 600);
        // Sized after the row was opened, so that the height hint includes the mount lines.
        card.resize(320, card.sizeHint().height());
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QList<QWidget *> lines; // each line holds one cylinder symbol
        for (InspSymbol *symbol : mounts->contentArea()->findChildren<InspSymbol *>())
            lines << symbol->parentWidget();
        QCOMPARE(lines.size(), 2);
        QStringList chips;
        QStringList paths;
        for (QWidget *line : lines) {
            // The symbol and the path, and the chip where there is one.
            chips << QString::number(line->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).size());
            // Joined with a bar, so a path that wrapped onto a second line would show up in the
            // comparison.
            paths << line->findChild<InspText *>()->shownLines().join(u'|');
        }
        // The read-only mount has a symbol, a path and a chip, the writable one only the first
        // two.
        QCOMPARE(chips, (QStringList{u"3"_s, u"2"_s}));
        // The ellipsis stands in front, so the file name at the end stays readable.
        QVERIFY2(paths.first().startsWith(u'\u2026') && paths.first().endsWith(u"config.yaml"_s), qPrintable(paths.first()));
        QCOMPARE(paths.last(), u"/tmp"_s);
    }

    // The menu's Delete, Restart and Evict ask the action service: a confirmation naming the
    // pod, then the request; a refused eviction and a lost connection show in the panel.
    void podChangesGoThroughTheService()
    {
        ServedCluster served;
        WorkspaceFixture f;
        bool connected = true;
        // The flag is captured by reference here and in the view's services below, so changing it
        // later cuts off both at once.
        FixtureActions actions(f.store, [&] { return connected ? served.client.get() : nullptr; });
        auto services = f.services();
        services.actions = &actions.service;
        services.client = [&](const QUuid &) { return connected ? served.client.get() : nullptr; };
        KubernetesClusterWorkspaceView view(f.record.id, services);
        view.resize(1200, 760);
        view.show();
        const kube::Pod *db = f.pod(u"db-0"_s);
        view.openInInspector(K8sResource::pods, db->id());
        InspectorPanel *panel = view.inspectorPane()->panel();
        QVERIFY(panel && panel->actionBar() && panel->actionBar()->menu());
        saveShot(*view.inspectorPane(), u"inspector-pod"_s);
        // The namespace is written plainly before the status chip.
        const QWidget *chipRow = view.inspectorPane()->findChild<QWidget *>(u"chips"_s);
        QVERIFY(chipRow);
        // The layout's order is checked through its items: the first is plain text, and the second
        // has to be a status chip.
        const auto *namespaceText = qobject_cast<InspText *>(chipRow->layout()->itemAt(0)->widget());
        QVERIFY(namespaceText);
        QCOMPARE(namespaceText->text(), u"shop"_s);
        QCOMPARE(namespaceText->color().name().toUpper(), u"#A0A0A0"_s);
        QVERIFY(qobject_cast<InspStatusChip *>(chipRow->layout()->itemAt(1)->widget()));
        // Triggers the action by its object name, as a click on the menu item would, without
        // opening the menu.
        const auto trigger = [panel](const QString &id) {
            panel->actionBar()->menu()->findChild<QAction *>(id)->trigger();
        };
        // Counts the write requests with this method and path that the server has received so far.
        // The counts add up over the whole test.
        const auto written = [&served](const QByteArray &method, const QString &path) {
            return std::count_if(served.server.writes.cbegin(), served.server.writes.cend(),
                                 [&](const auto &w) { return w.method == method && w.path == path; });
        };
        const QString podPath = u"/api/v1/namespaces/shop/pods/db-0"_s;

        // The refusal comes first, so that a DELETE sent in spite of it would show as a count of 1
        // here.
        actions.confirmAnswer = false;
        trigger(u"delete"_s);
        QTRY_COMPARE_WITH_TIMEOUT(actions.asked.size(), 1, hang);
        QVERIFY(actions.asked.first().contains(u"db-0"_s));
        QCOMPARE(written("DELETE", podPath), 0);
        QCOMPARE(panel->notice(), QString()); // declining is no error

        actions.confirmAnswer = true;
        trigger(u"restart"_s);
        // Restarting a pod is a DELETE of it. The count goes from 0 to 1 because the declined
        // deletion sent nothing.
        QTRY_COMPARE_WITH_TIMEOUT(written("DELETE", podPath), 1, hang);

        // The request still reaches the server, so the POST is counted; its refusal is what fills
        // the notice afterwards.
        served.server.blockEvictions = true;
        trigger(u"evict"_s);
        QTRY_COMPARE_WITH_TIMEOUT(written("POST", podPath + u"/eviction"_s), 1, hang);
        QTRY_VERIFY_WITH_TIMEOUT(!panel->notice().isEmpty(), hang);

        connected = false;
        trigger(u"delete"_s);
        // The notice of the refused eviction may still be showing, so the check waits for a text
        // about the connection and not just for any notice.
        QTRY_VERIFY_WITH_TIMEOUT(panel->notice().contains(u"connect"_s, Qt::CaseInsensitive), hang);
        // Still the one DELETE from the restart: without a client, the confirmed deletion sends
        // nothing.
        QCOMPARE(written("DELETE", podPath), 1);
    }

    // The menu behind the ellipsis: the two copies, then the pod's changes with Delete last and
    // marked destructive. A copy puts its command on the clipboard without a line feed.
    void moreMenuCopiesThenChanges()
    {
        WorkspaceFixture f;
        KubernetesClusterWorkspaceView &view = f.open();
        InspectorPanel *panel = inspectDbPod(view, f);
        QVERIFY(panel && panel->actionBar() && panel->actionBar()->menu());
        auto *more = panel->actionBar()->findChild<QToolButton *>(u"more"_s);
        QVERIFY(more);
        QCOMPARE(more->size(), QSize(28, 28));
        QCOMPARE(more->iconSize(), QSize(10, 10));
        QStringList items;
        // Separators become bars and an item with an icon gets "(marked)", so one list checks the
        // order, the grouping and the mark on Delete.
        for (const QAction *item : panel->actionBar()->menu()->actions())
            items << (item->isSeparator() ? u"|"_s : item->text() + (item->icon().isNull() ? u""_s : u" (marked)"_s));
        QCOMPARE(items, (QStringList{u"Copy kubectl logs"_s, u"Copy kubectl exec"_s, u"|"_s, u"Restart Pod"_s,
                                     u"Evict Pod"_s, u"|"_s, u"Delete Pod (marked)"_s}));
        const auto copied = [panel](const QString &id) {
            // Cleared first, so that an action which copies nothing gives an empty text and not
            // the command from the call before.
            QGuiApplication::clipboard()->clear();
            panel->actionBar()->menu()->findChild<QAction *>(id)->trigger();
            return QGuiApplication::clipboard()->text();
        };
        const QString logs = copied(u"copyLogs"_s);
        // Only the start and the end are fixed, as the cluster's own options stand between them.
        // The exact ending also proves that no line feed follows.
        QVERIFY2(logs.startsWith(u"kubectl "_s) && logs.endsWith(u" logs 'db-0' -n 'shop' -f"_s), qPrintable(logs));
        const QString exec = copied(u"copyExec"_s);
        QVERIFY2(exec.startsWith(u"kubectl "_s) && exec.endsWith(u" exec -it 'db-0' -n 'shop' -- /bin/sh"_s),
                 qPrintable(exec));
    }

    // YAML opens the drawer on the pod's own document; Logs then turns the open drawer to its
    // Logs tab, on the same pod.
    void yamlAndLogsTilesOpenTheDrawer()
    {
        ServedCluster served;
        WorkspaceFixture f;
        auto services = f.services();
        // The YAML and the logs are read through this client, so the view needs one that reaches
        // the served cluster.
        services.client = [&](const QUuid &) { return served.client.get(); };
        KubernetesClusterWorkspaceView view(f.record.id, services);
        InspectorPanel *panel = inspectDbPod(view, f);
        QVERIFY(panel && panel->actionBar());
        auto *yaml = panel->actionBar()->findChild<QWidget *>(u"yaml"_s);
        auto *logs = panel->actionBar()->findChild<QWidget *>(u"logs"_s);
        QVERIFY(yaml && logs);

        QTest::mouseClick(yaml, Qt::LeftButton);
        // The store says the drawer is open, but the view's drawer widget has to exist as well
        // before its tab can be asked for.
        QTRY_VERIFY_WITH_TIMEOUT(f.store.isDrawerOpen() && view.drawer(), hang);
        const auto session = f.store.activeYAMLSession();
        QVERIFY(session);
        // The session holds the API path of this very pod, so the document can't belong to another
        // one.
        QCOMPARE(session->path, u"/api/v1/namespaces/shop/pods/db-0"_s);
        QCOMPARE(session->resourceKind, u"Pod"_s);
        QTRY_COMPARE_WITH_TIMEOUT(view.drawer()->tab(), K8sDrawerTab::yaml, hang);

        QTest::mouseClick(logs, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(view.drawer()->tab(), K8sDrawerTab::logs, hang);
        QVERIFY(f.store.isDrawerOpen());
        // Showing the tab isn't enough: the server has to see exactly one log stream that is being
        // followed.
        QTRY_COMPARE_WITH_TIMEOUT(served.server.openLogFollows(), 1, hang);
    }

    // The Shell tile adds a debug container to the pod: the action service asks first, and
    // only a confirmed one opens a terminal tab, badged with the cluster's environment.
    void shellAsksBeforeAddingADebugContainer()
    {
        ServedCluster served;
        // The environment's label, STAGING, comes back twice below: as the phrase in the
        // confirmation and as the badge of the terminal.
        WorkspaceFixture f(EnvironmentID::staging);
        FixtureActions actions(f.store, [&] { return served.client.get(); });
        // The lambda is called at once and returns a complete environment, which replaces the one
        // the actions had. The confirmation, the audit log and the kubectl path are then under the
        // test's control.
        actions.service.setEnvironment([&] {
            KubernetesActionService::Environment env;
            env.store = &f.store;
            env.client = [&](const QUuid &) { return served.client.get(); };
            env.audit = &actions.audit;
            env.confirm = [&actions](SafeguardConfirmation asking) -> QCoro::Task<bool> {
                // The phrase to type is recorded together with the title, so one string shows what
                // was asked and which environment it named.
                actions.asked << asking.title + u" / "_s + asking.phrase.value_or(QString());
                const bool answer = actions.confirmAnswer;
                co_return answer;
            };
            // A fixed path keeps the test independent of whether kubectl is installed on the
            // machine.
            env.kubectlPath = [] { return std::optional<QString>(u"/usr/bin/kubectl"_s); };
            return env;
        }());
        auto services = f.services();
        services.actions = &actions.service;
        QStringList typed;
        // Records commands sent to a terminal by the ungated way. The list has to stay empty until
        // the end.
        services.runInTerminal = [&typed](const QString &title, const QStringList &) { typed << title; };
        QList<std::pair<QString, TerminalProgram>> opened;
        services.openTerminal = [&opened](const QString &title, TerminalProgram program) {
            opened.append({title, std::move(program)});
        };
        KubernetesClusterWorkspaceView view(f.record.id, services);
        InspectorPanel *panel = inspectDbPod(view, f);
        QVERIFY(panel && panel->actionBar());
        auto *shell = panel->actionBar()->findChild<QWidget *>(u"shell"_s);
        QVERIFY(shell);

        actions.confirmAnswer = false;
        QTest::mouseClick(shell, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(actions.asked.size(), 1, hang);
        QCOMPARE(actions.asked.first(), u"Debug Pod \"db-0\"? / STAGING"_s);
        // Gives a tab that was opened in spite of the refusal the chance to appear before the list
        // is checked.
        QCoreApplication::processEvents();
        QVERIFY(opened.isEmpty());

        actions.confirmAnswer = true;
        QTest::mouseClick(shell, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, hang);
        QCOMPARE(opened.first().first, u"exec: db-0"_s);
        QCOMPARE(opened.first().second.environmentLabel, std::optional<QString>(u"STAGING"_s));
        QVERIFY(opened.first().second.command.arguments.contains(u"--image=busybox"_s));
        QVERIFY(opened.first().second.admitRerun); // a reconnect asks again
        QVERIFY(typed.isEmpty());
        // Counts the audit events of this one action by their result, so other recorded events
        // don't disturb the numbers.
        const auto audited = [&actions](AuditResult result) {
            return std::count_if(actions.audit.recentEvents().cbegin(), actions.audit.recentEvents().cend(),
                                 [result](const AuditEvent &event) {
                                     return event.action == u"kubectl_debug_started" && event.result == result;
                                 });
        };
        QTRY_COMPARE_WITH_TIMEOUT(audited(AuditResult::started), 1, hang);
        // The declined attempt leaves a trace too: one cancelled event for the first click and one
        // started event for the second.
        QCOMPARE(audited(AuditResult::cancelled), 1);
    }

    // One sample draws only the faint placeholder over the whole strip; the samples 0 and 1 a
    // line from the bottom-left to the top-right corner with the triangle under it filled.
    // A sparkline scales its series to the largest sample, from zero up, and passes a series
    // without a positive sample on as it is.
    void sparklineScalesToItsLargest_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<QList<double>>("shown");
        QTest::newRow("none") << QList<double>{} << QList<double>{};
        QTest::newRow("one") << QList<double>{7} << QList<double>{1};
        // Measured from zero, 50 of 100 is 0.5. If the smallest sample were taken as the bottom,
        // the result would be 0, 1 and 0.5.
        QTest::newRow("from zero, not the smallest") << QList<double>{50, 100, 75} << QList<double>{0.5, 1, 0.75};
        QTest::newRow("spike in the middle") << QList<double>{10, 40, 20} << QList<double>{0.25, 1, 0.5};
        // The largest sample is 0 and can't be divided by, so the series passes through unchanged.
        QTest::newRow("all zero") << QList<double>{0, 0, 0} << QList<double>{0, 0, 0};
        // Dividing by the largest, -1, would turn the values into 2 and 1 and put the lower sample
        // on top.
        QTest::newRow("nothing positive") << QList<double>{-2, -1} << QList<double>{-2, -1};
    }
    void sparklineScalesToItsLargest()
    {
        QFETCH(QList<double>, values);
        QFETCH(QList<double>, shown);
        QCOMPARE(AutoSparkline(values, Qt::blue).shown(), shown);
    }

    // The strip shows the container's own figures over the pod's series: the engine keeps
    // history per pod only.
    void stripFollowsThePodSeries()
    {
        // The pod's totals and the container's figures differ in both CPU and memory, so each text
        // shows which source it was taken from.
        kube::PodMetricState pod;
        pod.cpuRaw = u"300m"_s;
        pod.memoryRaw = u"1.00 GiB"_s;
        pod.cpuSamples = {sample(100), sample(200), sample(400)};
        pod.memorySamples = {sample(1024)};
        kube::ContainerMetricState own;
        own.id = u"web"_s;
        own.cpuRaw = u"120m"_s;
        own.memoryRaw = u"256.00 MiB"_s;
        // The same pod is drawn once with the container's figures and once without. Only the texts
        // may change; the lines stay the same.
        for (const auto &[container, cpu, memory] :
             {std::tuple{std::optional(own), u"120m"_s, u"256.00 MiB"_s},
              std::tuple{std::optional<kube::ContainerMetricState>(), u"300m"_s, u"1.00 GiB"_s}}) {
            const PodMetricsStrip strip(pod, container);
            QCOMPARE(strip.findChild<InspText *>(u"CPU"_s)->text(), cpu);
            QCOMPARE(strip.findChild<InspText *>(u"MEM"_s)->text(), memory);
            const QList<AutoSparkline *> lines = strip.findChildren<AutoSparkline *>();
            QCOMPARE(lines.size(), 2);
            // The CPU line comes first, with 100, 200 and 400 divided by 400. The single memory
            // sample, divided by itself, gives 1.
            QCOMPARE(lines.at(0)->shown(), (QList<double>{0.25, 0.5, 1}));
            QCOMPARE(lines.at(1)->shown(), (QList<double>{1}));
            QCOMPARE(lines.at(0)->sizeHint().height(), 22);
        }
    }

    void sparklineDrawsTheHistory()
    {
        const QColor blue(0, 0, 255);
        const auto render = [&](const QList<double> &values) {
            // Uses the plain view without the scaling, so the values are direct fractions of the
            // height: 0 is the bottom edge and 1 the top.
            SparklineView line(values, blue, 22);
            line.resize(100, 22);
            QImage image(line.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            // DrawChildren alone leaves out the window background, so untouched pixels keep an
            // alpha of 0 and can be told from faint ones.
            line.render(&image, {}, {}, QWidget::DrawChildren);
            return image;
        };
        const QImage one = render({0.5});
        // Two points near opposite corners and one in the middle have the same alpha, 0.05 of 255
        // rounded to 13, so the placeholder covers the strip evenly.
        for (const QPoint at : {QPoint(2, 2), QPoint(50, 11), QPoint(97, 19)})
            QCOMPARE(qAlpha(one.pixel(at)), qRound(0.05 * 255));

        const QImage two = render({0.0, 1.0});
        // The line falls from y 22 at the left edge to 0 at x 100. At x 10 it is near y 20, far
        // below the pixel tested at y 3.
        QCOMPARE(qAlpha(two.pixel(10, 3)), 0);           // above the line: nothing
        QCOMPARE(qAlpha(two.pixel(90, 18)), qRound(0.15 * 255)); // under it: the filled area
        int stroke = 0; // the line crosses the middle column halfway up
        // At x 50 the line is at y 11. Taking the strongest of five pixels allows for its width
        // and for smoothed edges.
        for (int y = 9; y <= 13; ++y)
            stroke = std::max(stroke, qAlpha(two.pixel(50, y)));
        QVERIFY(stroke > 200);
        // At x 20 the line is near y 17.6, so a pixel at y 20 is already inside the filled area.
        QCOMPARE(qAlpha(two.pixel(20, 20)), qRound(0.15 * 255));

        // A value below 0 lies under the bottom edge and is cut off, not laid on the edge: the
        // line from (0, 2h) to (w, 0) enters only halfway across.
        const QImage below = render({-1.0, 1.0});
        // The line starts at y 44 and is still at 33 for x 25, below the image, so nothing is
        // drawn there. Laid on the edge, it would be at 16.5 and the fill would reach this pixel.
        QCOMPARE(qAlpha(below.pixel(25, 20)), 0);
        // At x 90 the line has risen to about y 4.4, so the pixel lies under it and is filled as
        // usual.
        QCOMPARE(qAlpha(below.pixel(90, 20)), qRound(0.15 * 255));
    }
};

OBRE_TEST(PodInspectorTest)
#include "PodInspectorTest.moc"
