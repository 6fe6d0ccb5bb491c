#include "RunProgram.h"
#include "SaveShot.h"
#include "TestRegistry.h"
#include "WorkspaceFixture.h"
#include "WrittenAudit.h"

#include "kubernetes/client/KubernetesAPIClient.h"
#include "kubernetes/ui/K8sBottomDrawer.h"
#include "kubernetes/ui/KubernetesExecPanel.h"
#include "kubernetes/workspace/K8sOperations.h"
#include "kubernetes/workspace/KubernetesActionService.h"
#include "logging/AppLogger.h"
#include "platform/LocalAuthenticator.h"
#include "security/SecurityPolicy.h"

#include <QComboBox>
#include <QCoroTask>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>
#include <QTest>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

// kubectl standing in for the cluster: every shell is present.
constexpr const char *presentKubectl = "#!/bin/sh\nexit 0\n";

struct OpenedTerminal {
    QString title;
    TerminalProgram program;
};

// The workspace fixture with an action service whose kubectl is the stub and whose PROD gate
// asks `gate`; terminal tabs it opens are collected in `opened`.
struct ExecFixture {
    WorkspaceFixture f;
    QTemporaryDir folder;
    WrittenAudit written;
    std::unique_ptr<KubernetesAPIClient> client;
    K8sOperations operations;
    AppLogger logger;
    SecurityPolicy policy{written.defaults};
    FakeLocalAuthenticator gate{LocalAuthResult::Allowed};
    KubernetesActionService actions;
    QList<OpenedTerminal> opened;

    explicit ExecFixture(EnvironmentID environment = EnvironmentID::dev)
        : f(environment)
    {
        if (!writeExecutable(folder.filePath(u"kubectl"_s), presentKubectl))
            qFatal("stub kubectl not written");
        KubernetesConnectionParams params;
        params.recordId = f.record.id;
        params.serverURL = QUrl(u"http://127.0.0.1:9"_s);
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

    KubernetesClusterWorkspaceView &open()
    {
        auto services = f.services();
        services.actions = &actions;
        services.client = [this](const QUuid &) { return client.get(); };
        services.openTerminal = [this](const QString &title, TerminalProgram program) {
            opened << OpenedTerminal{title, std::move(program)};
        };
        f.view = std::make_unique<KubernetesClusterWorkspaceView>(f.record.id, services);
        f.view->resize(1200, 760);
        return *f.view;
    }
};

QString afterDashes(const QStringList &arguments)
{
    return arguments.mid(arguments.indexOf(u"--"_s) + 1).join(u' ');
}

} // namespace

// The drawer's Exec tab and the pod's shell entries open kubectl exec on a terminal tab.
class KubernetesExecPanelTest : public QObject {
    Q_OBJECT
private slots:
    void rowMenuOpensTheExecTabAndConnectOpensATerminal()
    {
        ExecFixture x;
        KubernetesClusterWorkspaceView &view = x.open();
        const QString id = x.f.pod(u"db-0"_s)->id();
        // Before a pod is inspected the tab says so.
        x.f.store.setDrawerOpen(true);
        view.drawer()->selectTab(K8sDrawerTab::exec);
        auto *page = qobject_cast<QStackedWidget *>(view.drawer()->page(K8sDrawerTab::exec));
        QCOMPARE(page->currentIndex(), 0);

        for (const K8sMenuDef &entry : view.rowMenu(K8sResource::pods, id))
            if (entry.title == u"Shell / Exec"_s)
                entry.handler();
        QCOMPARE(view.drawer()->tab(), K8sDrawerTab::exec);
        QCOMPARE(page->currentIndex(), 1);
        KubernetesExecPanel *panel = view.drawer()->execPanel();
        QCOMPARE(panel->containerPicker()->currentText(), u"postgres"_s);
        QCOMPARE(panel->commandField()->text(), u"/bin/sh"_s);
        QCOMPARE(panel->commandField()->placeholderText(), u"auto"_s);
        QCOMPARE(panel->statusLabel()->text(), u"Not connected"_s);

        QSignalSpy finished(panel, &KubernetesExecPanel::openFinished);
        panel->commandField()->setText(u"/bin/bash  -l"_s); // two spaces: no empty argument
        QTest::mouseClick(panel->connectButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, hang);
        QCOMPARE(finished.first().first().toBool(), true);
        QCOMPARE(x.opened.size(), 1);
        QCOMPARE(x.opened.first().title, u"exec: db-0/postgres"_s);
        const TerminalCommand &command = x.opened.first().program.command;
        QCOMPARE(command.program, x.folder.filePath(u"kubectl"_s));
        QVERIFY(command.arguments.contains(u"-it"_s));
        QVERIFY(command.arguments.contains(u"--container=postgres"_s));
        QCOMPARE(afterDashes(command.arguments), u"/bin/bash -l"_s);
        QCOMPARE(command.environment.value(u"TERM"_s), u"xterm-256color"_s);
        QVERIFY(panel->statusLabel()->text().startsWith(u"Shell opened in a terminal tab"_s));
        view.show();
        saveShot(*view.drawer(), u"drawer-exec"_s);

        // Reconnecting the tab runs the same shell again only after the same checks.
        QVERIFY(QCoro::waitFor(x.opened.first().program.admitRerun()));
        QCOMPARE(x.written.events().last().action, u"kubectl_exec_started"_s);

        // The tab's kubectl ends: its end is audited.
        x.opened.first().program.onExit(0);
        QCOMPARE(x.written.events().last().action, u"kubectl_exec_closed"_s);
        QCOMPARE(x.written.events().last().result, AuditResult::success);
    }

    // A container's shell button in the inspector opens that container's shell at once.
    void containerShellOpensAtOnce()
    {
        ExecFixture x;
        KubernetesClusterWorkspaceView &view = x.open();
        view.openInInspector(K8sResource::pods, x.f.pod(u"db-0"_s)->id());
        view.openExecOfInspected(u"postgres"_s);
        QTRY_COMPARE_WITH_TIMEOUT(x.opened.size(), 1, hang);
        QVERIFY(x.opened.first().program.command.arguments.contains(u"--container=postgres"_s));
    }

    void refusalsShowInTheStatusLine()
    {
        ExecFixture x(EnvironmentID::prod);
        x.gate.result = LocalAuthResult::Refused;
        KubernetesClusterWorkspaceView &view = x.open();
        view.openInInspector(K8sResource::pods, x.f.pod(u"db-0"_s)->id());
        view.openExecOfInspected();
        KubernetesExecPanel *panel = view.drawer()->execPanel();
        QSignalSpy finished(panel, &KubernetesExecPanel::openFinished);
        panel->connectExec();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, hang);
        QCOMPARE(finished.first().first().toBool(), false);
        QVERIFY(x.opened.isEmpty());
        QCOMPARE(panel->statusLabel()->text(), u"PROD authentication was not approved."_s);
        QVERIFY(panel->statusLabel()->styleSheet().contains(u"#f87171"_s));
        QVERIFY(panel->connectButton()->isEnabled());
        QCOMPARE(panel->connectButton()->text(), u"Connect"_s);
        view.show();
        saveShot(*view.drawer(), u"drawer-exec-refused"_s);

        // A reconnect of an exec tab opened earlier passes the gate again.
        x.gate.result = LocalAuthResult::Allowed;
        panel->connectExec();
        QTRY_COMPARE_WITH_TIMEOUT(x.opened.size(), 1, hang);
        x.gate.result = LocalAuthResult::Refused;
        QVERIFY(!QCoro::waitFor(x.opened.first().program.admitRerun()));
        QCOMPARE(x.gate.reasons.size(), 3);
    }
};

OBRE_TEST(KubernetesExecPanelTest)
#include "KubernetesExecPanelTest.moc"
