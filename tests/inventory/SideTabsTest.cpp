#include "InventoryFixture.h"
#include "TestRegistry.h"

#include "appstate/TabTitles.h"
#include "model/TunnelsStore.h"

#include <QtTest>

using namespace obre;
using namespace obre::test;

Q_DECLARE_METATYPE(obre::MonitoringSection)

namespace {

QString titleOf(const InventoryWindow &w, const WorkspaceTab &tab)
{
    return tabTitle(tab, w.state->inventory(), w.state->services().tunnelsStore->tunnels());
}

} // namespace

class SideTabsTest : public QObject {
    Q_OBJECT
private slots:
    void webTabTitle_data()
    {
        QTest::addColumn<QString>("placeholder");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("pageTitle");
        QTest::addColumn<QString>("expected");
        QTest::newRow("generic title") << "metrics"
                                       << "http://127.0.0.1:3000/" << QString::fromUtf8(" LOADING\u2026 ") << "metrics";
        QTest::newRow("title naming the label") << "metrics"
                                                << "http://127.0.0.1:3000/"
                                                << "Metrics - Home"
                                                << "Metrics - Home";
        QTest::newRow("label and title") << "db01"
                                         << "http://127.0.0.1:3000/"
                                         << "Sign in" << QString::fromUtf8("db01 \u00B7 Sign in");
        // Compared as the user's language does: ß is written SS in capitals.
        QTest::newRow("title naming the label in capitals")
            << QString::fromUtf8("stra\u00DFe") << "http://127.0.0.1:3000/"
            << "STRASSE monitor"
            << "STRASSE monitor";
        QTest::newRow("host and port") << ""
                                       << "http://127.0.0.1:8080/x"
                                       << ""
                                       << "127.0.0.1:8080";
        QTest::newRow("host only") << ""
                                   << "http://10.0.0.5/"
                                   << ""
                                   << "10.0.0.5";
        QTest::newRow("no host") << ""
                                 << "file:///tmp/x"
                                 << ""
                                 << "Web";
    }
    void webTabTitle()
    {
        QFETCH(QString, placeholder);
        QFETCH(QString, url);
        QFETCH(QString, pageTitle);
        QFETCH(QString, expected);
        InventoryWindow w;
        const QUuid id = w.state->openWebTab(QUrl(url), placeholder);
        w.state->tabs().setWebPageTitle(pageTitle, id);
        QCOMPARE(titleOf(w, w.state->tabs().activeTabs().last()), expected);
    }

    void otherTabTitles()
    {
        InventoryWindow w;
        const Session s = sessionIn("db", "DEV");
        QCOMPARE(titleOf(w, makeTab(TabKind::dashboard, s)), QStringLiteral("db Dashboard"));
        QCOMPARE(titleOf(w, makeTab(TabKind::sftp, s)), QStringLiteral("db"));
        QCOMPARE(titleOf(w, makeTab(TabKind::rdp, s)), QStringLiteral("db"));
    }

    void webTabLabelFollowsTheTunnel()
    {
        InventoryWindow w;
        Session target = sessionIn("db-1", "PROD");
        w.seed({target});
        const TunnelConfig tunnel = tunnelTo("pg", target.id);
        w.h.tunnels.setTunnels({tunnel});
        const QUuid id = w.state->openWebTab(QUrl("http://127.0.0.1:5432/"), "placeholder", tunnel.id);
        const WorkspaceTab tab = w.state->tabs().activeTabs().last();
        QCOMPARE(tab.web()->destinationAddress, std::optional<QString>("127.0.0.1"));
        QCOMPARE(tab.web()->targetSessionId, std::optional<QUuid>(target.id));
        QCOMPARE(titleOf(w, tab), QStringLiteral("db-1"));

        target.name = "db-renamed";
        w.state->updateSession(target);
        QCOMPARE(titleOf(w, w.state->tabs().activeTabs().last()), QStringLiteral("db-renamed"));
        w.state->deleteTunnel(tunnel.id);
        QCOMPARE(titleOf(w, w.state->tabs().activeTabs().last()), QStringLiteral("placeholder"));
        QCOMPARE(w.state->tabs().activeTabs().last().id, id);
    }

    // A linked tunnel whose target session is not among the sessions names the tab by what it
    // remembers of the target, then by its own label, then leaves it to the tab.
    void webTabLabelWithoutTheTargetSession_data()
    {
        QTest::addColumn<QString>("targetName");
        QTest::addColumn<QString>("tunnelLabel");
        QTest::addColumn<QString>("expected");
        QTest::newRow("target's name") << "old-db" << "pg" << "old-db";
        QTest::newRow("tunnel's label") << "" << "pg" << "pg";
        QTest::newRow("tab's own name") << "" << "" << "placeholder";
    }
    void webTabLabelWithoutTheTargetSession()
    {
        QFETCH(QString, targetName);
        QFETCH(QString, tunnelLabel);
        QFETCH(QString, expected);
        InventoryWindow w;
        TunnelConfig tunnel = tunnelTo(tunnelLabel, QUuid::createUuid());
        tunnel.targetSessionName = targetName;
        w.h.tunnels.setTunnels({tunnel});
        w.state->openWebTab(QUrl("http://127.0.0.1:5432/"), "placeholder", tunnel.id);
        QCOMPARE(titleOf(w, w.state->tabs().activeTabs().last()), expected);
    }

    void openWebTabFocusesTheSameURL()
    {
        InventoryWindow w;
        ConsoleCapture console;
        const QUuid first = w.state->openWebTab(QUrl("http://user:secret@127.0.0.1:8080/a"), "First");
        w.state->navigation().setSidebarSection(SidebarSection::tunnels);
        const QUuid again = w.state->openWebTab(QUrl("http://user:secret@127.0.0.1:8080/a"), "Second");
        const QUuid slash = w.state->openWebTab(QUrl("http://user:secret@127.0.0.1:8080/a/"), "Third");
        QCOMPARE(again, first);
        QVERIFY(slash != first);
        QCOMPARE(w.state->tabs().activeTabs().size(), 3);
        QCOMPARE(w.state->navigation().sidebarSection(), SidebarSection::sessions);
        const QStringList lines = console.lines();
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.first(), QStringLiteral("Activity: Web tab opened: http://127.0.0.1:8080/a [First]"));
    }

    // The line names the address as it is written, escapes and all, only without its user.
    void activityLineKeepsTheEncodedAddress()
    {
        InventoryWindow w;
        ConsoleCapture console;
        w.state->openWebTab(QUrl("http://ops@127.0.0.1:8080/caf%C3%A9?q=a%20b"), "Cafe");
        QCOMPARE(console.lines(),
                 QStringList{"Activity: Web tab opened: http://127.0.0.1:8080/caf%C3%A9?q=a%20b [Cafe]"});
    }

    void kubernetesWebUITabs()
    {
        InventoryWindow w;
        KubernetesWebUIContext context;
        context.clusterName = "prod-eu";
        context.namespace_ = "monitoring";
        context.resourceName = "grafana";
        context.displayName = "Grafana";
        context.strategy = WebUIAccessStrategy::direct(QUrl("https://grafana.example"));
        ConsoleCapture console;
        const QUuid a = QUuid::createUuid();
        w.state->openKubernetesWebUITab(a, QUrl("https://grafana.example"), context);
        w.state->openKubernetesWebUITab(QUuid::createUuid(), QUrl("https://grafana.example"), context);
        QCOMPARE(w.state->tabs().activeTabs().size(), 3);
        QCOMPARE(w.state->webMirror().webTabState(a)->kubernetesContext(), std::optional<KubernetesWebUIContext>(context));

        w.state->webMirror().webTabState(a)->hasLoadedSuccessfully = true;
        KubernetesWebUIContext forwarded = context;
        forwarded.strategy = WebUIAccessStrategy::portForward("grafana", 80, 41000);
        w.state->switchKubernetesWebUIStrategy(a, QUrl("http://127.0.0.1:41000/"), forwarded);
        QCOMPARE(w.state->tabs().activeTabs().at(1).web()->url, std::optional<QUrl>(QUrl("http://127.0.0.1:41000/")));
        QVERIFY(!w.state->webMirror().webTabState(a)->hasLoadedSuccessfully);
        QCOMPARE(
            console.lines().first(),
            QString::fromUtf8("Activity: K8s Web UI tab opened: [prod-eu] monitoring/grafana \u2014 via direct URL"));
        QCOMPARE(console.lines().last(),
                 QString::fromUtf8("Activity: K8s Web UI tab swapped strategy: monitoring/grafana \u2192 via kubectl "
                                   "port-forward (127.0.0.1:41000 \u2192 svc/grafana:80)"));
    }

    void monitoringSections_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<MonitoringSection>("requested");
        QTest::addColumn<MonitoringSection>("shown");
        using K = MonitoringTarget::Kind;
        using S = MonitoringSection;
        QTest::newRow("global cpu") << int(K::global) << S::cpu << S::overview;
        QTest::newRow("global issues") << int(K::global) << S::issues << S::issues;
        QTest::newRow("rdp runtime") << int(K::rdp) << S::runtime << S::runtime;
        QTest::newRow("host stream") << int(K::host) << S::stream << S::overview;
        QTest::newRow("host thermal") << int(K::host) << S::thermal << S::thermal;
        QTest::newRow("tunnel cpu") << int(K::tunnel) << S::cpu << S::overview;
        QTest::newRow("port forward connectivity")
            << int(K::kubernetesPortForward) << S::connectivity << S::connectivity;
    }
    void monitoringSections()
    {
        QFETCH(int, target);
        QFETCH(MonitoringSection, requested);
        QFETCH(MonitoringSection, shown);
        InventoryWindow w;
        const std::optional<QUuid> selected = w.state->tabs().selectedTabId();
        w.state->openMonitoring(MonitoringTarget{MonitoringTarget::Kind(target), QUuid::createUuid()}, requested);
        QCOMPARE(w.state->navigation().selectedMonitoringSection(), shown);
        QCOMPARE(w.state->navigation().sidebarSection(), SidebarSection::monitoring);
        QCOMPARE(w.state->tabs().selectedTabId(), selected);
    }

    void monitoringFromADashboard()
    {
        InventoryWindow w;
        const QUuid host = QUuid::createUuid();
        w.state->openMonitoring(host, DashboardSection::raw);
        QCOMPARE(w.state->navigation().selectedMonitoringTarget(), MonitoringTarget::host(host));
        QCOMPARE(w.state->navigation().selectedMonitoringSection(), MonitoringSection::raw);
    }

    void fileBrowserTabs()
    {
        InventoryWindow w;
        const Session ssh = sessionIn("db", "DEV");
        w.state->openSession(ssh);
        w.state->openSFTPTab(ssh);
        const QUuid sftp = *w.state->tabs().selectedTabId();
        QVERIFY(sftp != ssh.id);
        QCOMPARE(w.state->tabs().activeTabs().size(), 3);
        w.state->openSession(ssh);
        w.state->openSFTPTab(ssh);
        QCOMPARE(*w.state->tabs().selectedTabId(), sftp);
        QCOMPARE(w.state->tabs().activeTabs().size(), 3);
        QVERIFY(w.state->files().sessionFilesOpen.contains(ssh.id));

        w.state->openLocalFilesTab(ssh); // not a local session
        w.state->openSFTPTab(w.local());
        QCOMPARE(w.state->tabs().activeTabs().size(), 3);
        w.state->openLocalFilesTab(w.local());
        QCOMPARE(w.state->tabs().activeTabs().last().kind(), TabKind::localFiles);
    }

    void sessionsButtonReturnsToTerminals()
    {
        InventoryWindow w;
        const Session a = sessionIn("a", "DEV");
        const Session b = sessionIn("b", "DEV");
        w.state->openSFTPTab(a);
        const QUuid sftpA = *w.state->tabs().selectedTabId();
        w.state->openSFTPTab(b);
        const QUuid sftpB = *w.state->tabs().selectedTabId();

        // Split of two file browsers: both panes become the sessions' terminals.
        w.state->tabs().startSplit(sftpA, SplitPaneMode::tab);
        w.state->tabs().setSplitRightPane(sftpB);
        w.state->selectSessionsSection();
        QCOMPARE(w.state->tabs().splitState()->leftSessionId, a.id);
        QCOMPARE(w.state->tabs().splitState()->rightSessionId, std::optional<QUuid>(b.id));

        // A file browser and a terminal: only the selected tab counts.
        w.state->tabs().setSplitRightPane(a.id);
        w.state->tabs().setSelectedTabId(sftpB);
        w.state->selectSessionsSection();
        QCOMPARE(w.state->tabs().selectedTabId(), std::optional<QUuid>(b.id));

        w.state->navigation().setSidebarSection(SidebarSection::issues);
        w.state->selectSessionsSection();
        QCOMPARE(w.state->navigation().sidebarSection(), SidebarSection::sessions);
    }

    void yamlTabs()
    {
        InventoryWindow w;
        KubernetesClusterRecord record;
        record.contextName = "prod-ctx";
        record.environmentId = EnvironmentID::prod;
        w.h.kubernetes.setClusters({record});
        const QString path = "/api/v1/namespaces/a/pods/p";

        w.state->openKubernetesYAMLTab(record.id, "Prod", path, "Pod", "p", "a", QString("first"));
        const QUuid opened = *w.state->tabs().selectedTabId();
        // A second request for the object focuses its tab again, from wherever the user is.
        w.state->tabs().setSelectedTabId(w.state->tabs().activeTabs().first().id);
        w.state->navigation().setSidebarSection(SidebarSection::issues);
        w.state->openKubernetesYAMLTab(record.id, "Prod", path, "Pod", "p", "a", QString("second"));
        QCOMPARE(w.state->tabs().selectedTabId(), std::optional<QUuid>(opened));
        QCOMPARE(w.state->navigation().sidebarSection(), SidebarSection::sessions);
        w.state->openKubernetesYAMLTab(QUuid::createUuid(), "Gone", path, "Pod", "p", "a", std::nullopt);
        QCOMPARE(w.state->tabs().activeTabs().size(), 3);
        const WorkspaceTab first = w.state->tabs().activeTabs().at(1);
        QCOMPARE(first.yaml()->initialText, std::optional<QString>("first"));
        QCOMPARE(first.session.name, QString::fromUtf8("Pod \u00B7 p"));
        QCOMPARE(first.cluster()->environmentLabel, std::optional<QString>("PROD"));
        QCOMPARE(first.cluster()->contextName, std::optional<QString>("prod-ctx"));
        const WorkspaceTab unknown = w.state->tabs().activeTabs().at(2);
        QCOMPARE(unknown.cluster()->environmentLabel, std::optional<QString>(QString()));
        QVERIFY(!unknown.cluster()->contextName);

        K8sYAMLTabRequest create{record.id, "Prod", "", "Deployment", "", "", true, QString("kind: Deployment"), {}};
        w.state->openKubernetesYAMLTab(create);
        w.state->openKubernetesYAMLTab(create);
        QCOMPARE(w.state->tabs().activeTabs().size(), 5);
        const WorkspaceTab made = w.state->tabs().activeTabs().last();
        QVERIFY(made.yaml()->isCreate);
        QCOMPARE(made.session.name, QString::fromUtf8("Create \u00B7 Deployment"));
        QCOMPARE(made.yaml()->resourceName, std::optional<QString>("(new)"));
        QCOMPARE(made.yaml()->namespace_, std::optional<QString>(QString()));
        QVERIFY(!made.yaml()->path);

        K8sYAMLTabRequest noTemplate = create;
        noTemplate.templateText.reset();
        noTemplate.path = "/apis/apps/v1/x";
        w.state->openKubernetesYAMLTab(noTemplate);
        QVERIFY(!w.state->tabs().activeTabs().last().yaml()->isCreate);
        QCOMPARE(w.state->tabs().activeTabs().last().yaml()->path, std::optional<QString>("/apis/apps/v1/x"));
    }

    void textFileTabs()
    {
        InventoryWindow w;
        w.state->navigation().setSidebarSection(SidebarSection::files);
        w.state->openLocalTextFile(QUrl::fromLocalFile("/tmp/notes.txt"));
        w.state->openLocalTextFile(QUrl::fromLocalFile("/tmp/notes.txt"));
        QCOMPARE(w.state->tabs().activeTabs().size(), 2);
        const WorkspaceTab tab = w.state->tabs().activeTabs().last();
        QCOMPARE(tab.textFile()->path, std::optional<QString>("/tmp/notes.txt"));
        QCOMPARE(tab.session, w.local());
        QCOMPARE(w.state->navigation().sidebarSection(), SidebarSection::sessions);
        // With no local session saved, a placeholder of the tab's own id.
        w.state->inventory().setSessions({});
        w.state->openLocalTextFile(QUrl::fromLocalFile("/tmp/other.txt"));
        const WorkspaceTab placeholder = w.state->tabs().activeTabs().last();
        QCOMPARE(placeholder.textFile()->path, std::optional<QString>("/tmp/other.txt"));
        QCOMPARE(placeholder.session.name, QString("My Computer"));
        QCOMPARE(placeholder.session.id, placeholder.id);
    }
};

OBRE_TEST(SideTabsTest)
#include "SideTabsTest.moc"
