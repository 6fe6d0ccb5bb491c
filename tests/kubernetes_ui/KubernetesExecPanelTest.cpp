#include "RunProgram.h"
#include "SaveShot.h"
#include "TestRegistry.h"
#include "WorkspaceFixture.h"
#include "WrittenAudit.h"

#include "kubernetes/client/K8sDebugLog.h"
#include "kubernetes/client/KubernetesAPIClient.h"
#include "kubernetes/ui/drawer/K8sBottomDrawer.h"
#include "kubernetes/ui/drawer/KubernetesExecPanel.h"
#include "kubernetes/workspace/K8sOperations.h"
#include "kubernetes/workspace/KubernetesActionService.h"
#include "kubernetes/workspace/PodExecViewModel.h"
#include "console/AppLogger.h"
#include "platform/LocalAuthenticator.h"
#include "platform/ui/DesignFont.h"
#include "security/SecurityPolicy.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

// kubectl standing in for the cluster on the terminal-tab path: every shell is present.
constexpr const char *presentKubectl = "#!/bin/sh\nexit 0\n";

struct OpenedTerminal {
    QString title;
    TerminalProgram program;
};

// The workspace over the small cluster, with the same cluster served on loopback for the exec
// sessions, an action service writing its audit to a file (kubectl: the stub) whose PROD gate
// asks `gate`, and the terminal tabs it opens collected in `opened`.
struct ExecFixture {
    WorkspaceFixture f;
    KubernetesTestServer server;
    QTemporaryDir folder;
    WrittenAudit written;
    std::unique_ptr<KubernetesAPIClient> client;
    K8sOperations operations;
    AppLogger logger;
    K8sDebugLog debugLog;
    SecurityPolicy policy{written.defaults};
    FakeLocalAuthenticator gate{LocalAuthResult::Allowed};
    KubernetesActionService actions;
    QList<OpenedTerminal> opened;

    explicit ExecFixture(EnvironmentID environment = EnvironmentID::dev)
        : f(environment)
    {
        server.bearerTokens << u"token"_s;
        if (!server.loadFixture(u"small-cluster"_s) || !server.listen())
            qFatal("Kubernetes test server did not start");
        if (!writeExecutable(folder.filePath(u"kubectl"_s), presentKubectl))
            qFatal("stub kubectl not written");
        KubernetesConnectionParams params;
        params.recordId = f.record.id;
        params.serverURL = server.baseUrl();
        params.auth = {KubernetesAuth::BearerToken{u"token"_s}};
        client = std::make_unique<KubernetesAPIClient>(params);
        KubernetesActionService::Environment env;
        env.store = &f.store;
        env.client = [this](const QUuid &) { return client.get(); };
        env.operations = &operations;
        env.audit = &written.audit;
        env.logger = &logger;
        env.prodGate = ProdForwardGate{&policy, &gate};
        env.kubectlPath = [this] { return std::optional<QString>(folder.filePath(u"kubectl"_s)); };
        env.kubeconfigPath = [this](const QUuid &) { return folder.filePath(u"snapshot.yaml"_s); };
        actions.setEnvironment(std::move(env));
    }

    // The view (and a shell still running in its drawer) goes before the services it uses.
    ~ExecFixture() { f.view.reset(); }

    KubernetesClusterWorkspaceView &open()
    {
        auto services = f.services();
        services.actions = &actions;
        services.client = [this](const QUuid &) { return client.get(); };
        services.debugLog = &debugLog;
        services.openTerminal = [this](const QString &title, TerminalProgram program) {
            opened << OpenedTerminal{title, std::move(program)};
        };
        f.view = std::make_unique<KubernetesClusterWorkspaceView>(f.record.id, services);
        f.view->resize(1200, 760);
        return *f.view;
    }

    // The workspace with `pod` inspected and the drawer on its Exec tab.
    KubernetesExecPanel &execTabOf(const QString &pod = u"db-0"_s)
    {
        KubernetesClusterWorkspaceView &view = f.view ? *f.view : open();
        view.openInInspector(K8sResource::pods, f.pod(pod)->id());
        view.openExecOfInspected();
        return *view.drawer()->execPanel();
    }
    PodExecViewModel &vm() { return *f.view->drawer()->execViewModel(); }

    QStringList auditLines()
    {
        QStringList lines;
        for (const AuditEvent &event : written.events())
            lines << event.action + u' ' + toRaw(event.result);
        return lines;
    }
};

QString shown(const KubernetesExecPanel &panel)
{
    return panel.outputView()->toPlainText();
}

} // namespace

// The drawer's Exec tab: a line shell in the inspected pod over the exec WebSocket; the pod's
// container shell buttons open kubectl exec on a terminal tab.
class KubernetesExecPanelTest : public QObject {
    Q_OBJECT
private slots:
    // From the pod's row menu to a running `cat`: a typed line reaches the container and comes
    // back; Kill ends it.
    void rowMenuToALiveShell()
    {
        ExecFixture x;
        KubernetesClusterWorkspaceView &view = x.open();
        x.f.store.setDrawerOpen(true);
        view.drawer()->selectTab(K8sDrawerTab::exec);
        auto *page = qobject_cast<QStackedWidget *>(view.drawer()->page(K8sDrawerTab::exec));
        QCOMPARE(page->currentIndex(), 0); // "Select a pod to open a shell"
        for (const K8sMenuDef &entry : view.rowMenu(K8sResource::pods, x.f.pod(u"db-0"_s)->id()))
            if (entry.title == u"Shell / Exec"_s)
                entry.handler();
        QCOMPARE(view.drawer()->tab(), K8sDrawerTab::exec);
        QCOMPARE(page->currentIndex(), 1);
        KubernetesExecPanel &panel = *view.drawer()->execPanel();
        QCOMPARE(panel.containerPicker()->currentText(), u"postgres"_s);
        QCOMPARE(panel.commandField()->text(), u"/bin/sh"_s);
        QCOMPARE(panel.commandField()->placeholderText(), u"auto"_s);
        QCOMPARE(shown(panel), u"Not connected"_s);
        QCOMPARE(panel.connectButton()->text(), u"Connect"_s);
        QVERIFY(!panel.inputField()->isEnabled());
        QVERIFY(panel.trashButton()->isHidden());

        panel.commandField()->setText(u"cat"_s);
        QTest::mouseClick(panel.connectButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(x.vm().running(), hang);
        QCOMPARE(panel.connectButton()->text(), u"Kill"_s);
        QCOMPARE(shown(panel), u"Connected — type below\n"_s);
        QVERIFY(panel.inputField()->isEnabled());
        panel.inputField()->setText(u"héllo wörld"_s);
        QTest::keyClick(panel.inputField(), Qt::Key_Return);
        QCOMPARE(panel.inputField()->text(), QString());
        QTRY_COMPARE_WITH_TIMEOUT(shown(panel), u"héllo wörld\n"_s, hang);
        QCOMPARE(x.server.execCommands, QList<QStringList>{{u"cat"_s}});
        QVERIFY(!panel.trashButton()->isHidden());
        QVERIFY(panel.outputView()->styleSheet().contains(u"#34c759"_s));
        view.show();
        saveShot(*view.drawer(), u"drawer-exec"_s);

        QTest::mouseClick(panel.connectButton(), Qt::LeftButton);
        QVERIFY(!x.vm().running());
        QCOMPARE(panel.connectButton()->text(), u"Connect"_s);
        QTRY_COMPARE_WITH_TIMEOUT(shown(panel), u"héllo wörld\n\n[session closed]\n"_s, hang);
        QCOMPARE(x.auditLines(), QStringList({u"kubectl_exec_started started"_s, u"kubectl_exec_closed success"_s}));
        QTest::mouseClick(panel.trashButton(), Qt::LeftButton);
        QCOMPARE(shown(panel), u"Not connected"_s);
    }

    // With the command field empty the shells are tried in turn, each only after the one
    // before could not start at all; when none starts the output says so, in the output's
    // colour, and that is audited as a failed start.
    void automaticShell_data()
    {
        QTest::addColumn<QStringList>("missing");
        QTest::addColumn<QStringList>("unrunnable");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<bool>("runs");
        QTest::newRow("no bash: sh") << QStringList{u"/bin/bash"_s} << QStringList{} << 2 << true;
        QTest::newRow("bash not executable: sh") << QStringList{} << QStringList{u"/bin/bash"_s} << 2 << true;
        QTest::newRow("no shell at all") << QStringList{u"/bin/bash"_s, u"/bin/sh"_s, u"/bin/ash"_s, u"busybox"_s}
                                         << QStringList{} << 4 << false;
    }
    void automaticShell()
    {
        QFETCH(QStringList, missing);
        QFETCH(QStringList, unrunnable);
        QFETCH(int, attempts);
        QFETCH(bool, runs);
        ExecFixture x;
        x.server.missingPrograms = QSet<QString>(missing.begin(), missing.end());
        x.server.unrunnablePrograms = QSet<QString>(unrunnable.begin(), unrunnable.end());
        KubernetesExecPanel &panel = x.execTabOf();
        panel.commandField()->clear();
        panel.connectExec();
        const QList<QStringList> order = k8sFallbackShells().mid(0, attempts);
        QTRY_COMPARE_WITH_TIMEOUT(x.server.execCommands, order, hang);
        if (runs) {
            QTRY_VERIFY_WITH_TIMEOUT(x.vm().running() && x.vm().session(), hang);
            QVERIFY(panel.inAutoShellMode());
            QCOMPARE(shown(panel), u"Connected — type below\n"_s);
            // Kill during an automatic attempt tries nothing further.
            panel.toggleConnection();
            QVERIFY(!panel.inAutoShellMode());
            QTRY_VERIFY_WITH_TIMEOUT(shown(panel).endsWith(u"[session closed]\n"_s), hang);
            QCOMPARE(x.server.execCommands.size(), attempts);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(shown(panel), u"[No interactive shell found in container]\n"_s, hang);
        // It reads as output (green), not as a refusal.
        QVERIFY2(panel.outputView()->styleSheet().contains(u"#34c759"_s), qPrintable(panel.outputView()->styleSheet()));
        x.f.view->show();
        saveShot(*x.f.view->drawer(), u"drawer-exec-no-shell"_s);
        QVERIFY(!panel.inAutoShellMode());
        QCOMPARE(panel.connectButton()->text(), u"Connect"_s);
        const QList<AuditEvent> events = x.written.events();
        QCOMPARE(events.last().action, u"kubectl_exec_started"_s);
        QCOMPARE(events.last().result, AuditResult::failure);
        QCOMPARE(events.last().message, u"Exec failed — no interactive shell found in shop/db-0"_s);
        QCOMPARE(events.last().details.value(u"container"_s), u"postgres"_s);
        // The four failed starts record nothing of their own: one event says no shell was found.
        QCOMPARE(x.auditLines().count(u"kubectl_exec_started failure"_s), 1);
    }

    // A shell in a pod of a PROD cluster passes the PROD gate first; a refusal opens nothing.
    void prodShellPassesTheGate()
    {
        ExecFixture x(EnvironmentID::prod);
        x.gate.result = LocalAuthResult::Refused;
        KubernetesExecPanel &panel = x.execTabOf();
        QSignalSpy finished(&panel, &KubernetesExecPanel::connectFinished);
        panel.connectExec();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, hang);
        QCOMPARE(finished.first().first().toBool(), false);
        QCOMPARE(shown(panel), u"[error: PROD authentication was not approved.]\n"_s);
        QVERIFY(x.server.execCommands.isEmpty());
        QCOMPARE(x.auditLines(), QStringList{u"kubectl_exec_started denied"_s});
        x.f.view->show();
        saveShot(*x.f.view->drawer(), u"drawer-exec-refused"_s);

        x.gate.result = LocalAuthResult::Allowed;
        panel.connectExec();
        QTRY_COMPARE_WITH_TIMEOUT(x.server.execCommands, QList<QStringList>{{u"/bin/sh"_s}}, hang);
        QCOMPARE(x.gate.reasons.size(), 2);
        QVERIFY(x.gate.reasons.last().contains(u"shop/db-0"_s));
    }

    // A refusal reads as an error (red, not the shell's green) and belongs to its pod: another
    // pod inspected starts clean.
    void errorIsRedAndStaysWithItsPod()
    {
        ExecFixture x(EnvironmentID::prod);
        x.gate.result = LocalAuthResult::Refused;
        KubernetesExecPanel &panel = x.execTabOf();
        QSignalSpy finished(&panel, &KubernetesExecPanel::connectFinished);
        panel.connectExec();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, hang);
        QVERIFY(shown(panel).startsWith(u"[error: "_s));
        QVERIFY2(panel.outputView()->styleSheet().contains(u"#f87171"_s), qPrintable(panel.outputView()->styleSheet()));
        x.execTabOf(u"web-7d4b9c6f5-2xkqp"_s);
        QCOMPARE(shown(panel), u"Not connected"_s);
        QVERIFY(!panel.outputView()->styleSheet().contains(u"#f87171"_s));
    }

    // The command field, the prompt and the input line are set at ten and a half points.
    void textsAtTheirHalfPointSize()
    {
        ExecFixture x(EnvironmentID::dev);
        KubernetesExecPanel &panel = x.execTabOf();
        QList<QWidget *> texts;
        for (QLineEdit *edit : panel.findChildren<QLineEdit *>())
            texts << edit;
        for (QLabel *label : panel.findChildren<QLabel *>())
            if (label->text() == u"$"_s)
                texts << label;
        QCOMPARE(texts.size(), 3);
        for (QWidget *text : texts) {
            text->ensurePolished();
            QVERIFY2(qAbs(designSize(text->font()) - 10.5) < 0.01, qPrintable(text->styleSheet()));
        }
    }

    // Without a live connection Connect does nothing at all: no message, no operation, no audit.
    void connectWithoutAConnectionDoesNothing()
    {
        ExecFixture x;
        KubernetesExecPanel &panel = x.execTabOf();
        x.client.reset();
        QSignalSpy finished(&panel, &KubernetesExecPanel::connectFinished);
        panel.connectButton()->click();
        QTest::qWait(50);
        QCOMPARE(finished.size(), 0);
        QCOMPARE(shown(panel), u"Not connected"_s);
        QCOMPARE(panel.connectButton()->text(), u"Connect"_s);
        QVERIFY(!x.vm().running());
        QVERIFY(x.operations.operations().isEmpty());
        QVERIFY(x.auditLines().isEmpty());
    }

    // A shell keeps running while another pod is inspected, but typed input never goes into it
    // under the other pod's name.
    void inputReachesOnlyThePodOnShow()
    {
        ExecFixture x;
        KubernetesExecPanel &panel = x.execTabOf();
        panel.commandField()->setText(u"cat"_s);
        panel.connectExec();
        QTRY_VERIFY_WITH_TIMEOUT(x.vm().running(), hang);
        x.execTabOf(u"web-7d4b9c6f5-2xkqp"_s);
        QVERIFY(x.vm().running());
        QVERIFY(!panel.inputField()->isEnabled());
        QVERIFY(panel.inputField()->placeholderText().contains(u"shop/db-0"_s));
        panel.inputField()->setText(u"meant for web"_s);
        panel.sendInput();
        QCOMPARE(panel.inputField()->text(), u"meant for web"_s);

        x.execTabOf(u"db-0"_s);
        QVERIFY(panel.inputField()->isEnabled());
        panel.inputField()->setText(u"for db"_s);
        panel.sendInput();
        QTRY_COMPARE_WITH_TIMEOUT(shown(panel), u"for db\n"_s, hang);

        // The next Connect, from another pod, replaces the session.
        x.execTabOf(u"web-7d4b9c6f5-2xkqp"_s);
        panel.connectExec();
        QTRY_COMPARE_WITH_TIMEOUT(x.server.execCommands.size(), 2, hang);
        QVERIFY(x.vm().running());
        QCOMPARE(x.vm().target(), u"shop/web-7d4b9c6f5-2xkqp"_s);
        QVERIFY(panel.inputField()->isEnabled());
    }

    // A container's shell button in the inspector opens sh in that container as kubectl exec
    // on a terminal tab (not the first shell it has) and leaves the drawer as it was; a refusal
    // opens the Exec tab to show it.
    void containerShellOpensATerminal()
    {
        ExecFixture x;
        KubernetesClusterWorkspaceView &view = x.open();
        view.openInInspector(K8sResource::pods, x.f.pod(u"db-0"_s)->id());
        view.openExecOfInspected(u"postgres"_s);
        QTRY_COMPARE_WITH_TIMEOUT(x.opened.size(), 1, hang);
        QCOMPARE(x.opened.first().title, u"exec: db-0/postgres"_s);
        const QStringList arguments = x.opened.first().program.command.arguments;
        QVERIFY(arguments.contains(u"--container=postgres"_s));
        QCOMPARE(arguments.mid(arguments.size() - 2), (QStringList{u"--"_s, u"sh"_s}));
        QVERIFY(!x.f.store.isDrawerOpen());
        // A reconnect of the tab passes the same checks again; its end is audited.
        QVERIFY(QCoro::waitFor(x.opened.first().program.admitRerun()));
        x.opened.first().program.onExit(0);
        QCOMPARE(x.written.events().last().action, u"kubectl_exec_closed"_s);

        x.f.store.setClusters({}); // the kubeconfig is gone
        view.openExecOfInspected(u"postgres"_s);
        QTRY_VERIFY_WITH_TIMEOUT(shown(*view.drawer()->execPanel()).startsWith(u"[error: "_s), hang);
        QCOMPARE(x.opened.size(), 1);
    }
};

OBRE_TEST(KubernetesExecPanelTest)
#include "KubernetesExecPanelTest.moc"
