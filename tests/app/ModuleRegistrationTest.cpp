/*
 * Runs QtTest checks over the registries that the areas' modules fill, then over the modules'
 * start-up itself. The first tests compare the built-in tab kinds, sidebar sections and Settings
 * pages with tables written out by hand, and show the real windows to see what is drawn from them.
 * Later tests build registries, service roots and module hosts of their own, so that order and
 * ownership can be checked apart from the shared state. The last part starts this same program
 * again as a child process, where a second test class throws on purpose, and reads what the child
 * wrote before it died.
 */
#include "AppTestSupport.h"
#include "SaveShot.h"
#include "TestRegistry.h"

#include "app/ActivityRailItems.h"
#include "app/AppInfo.h"
#include "app/MenuCommands.h"
#include "app/ui/AppModules.h"
#include "app/ui/ContentView.h"
#include "app/ui/SettingsWindow.h"
#include "app/ui/ShellModule.h"
#include "appstate/AppServices.h"
#include "app/ui/chrome/ActivityRail.h"
#include "automation/ui/AutomationModule.h"
#include "files/ui/FilesModule.h"
#include "helm/ui/HelmModule.h"
#include "kubernetes/client/K8sDebugLog.h"
#include "kubernetes/metrics/KubernetesMetricsEngine.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/workspace/KubernetesCRDEngine.h"
#include "logging/SIEMSettings.h"
#include "logging/SyslogExporter.h"
#include "kubernetes/ui/KubernetesModule.h"
#include "modules/SidebarSections.h"
#include "modules/TabKinds.h"
#include "platform/UserDefaults.h"
#include "rdp/ui/RDPModule.h"
#include "runbooks/drivers/RunbookDriverRegistry.h"
#include "runbooks/ui/RunbooksModule.h"
#include "security/ui/SecuritySettingsView.h"
#include "sftp/ui/SFTPModule.h"
#include "terminal/ui/TerminalModule.h"
#include "terminal/ui/TerminalSettingsView.h"
#include "web/ui/WebModule.h"

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QTest>

#include <stdexcept>
#include <thread>

using namespace obre;
using namespace Qt::StringLiterals;

// The areas' modules register the tab kinds, sidebar sections and Settings pages; the window
// shows them as it did when one list in the centre named them all.
class ModuleRegistrationTest : public QObject {
    Q_OBJECT
private slots:
    // The kinds in the order the layers and menus read them, though the modules that register
    // them start in another order (the cluster kinds' module before the web tab's).
    void tabKindsKeepTheirOrder()
    {
        QList<TabKind> kinds;
        for (const TabKindDescriptor &descriptor : TabKindRegistry::builtIn().all())
            kinds.append(descriptor.kind);
        // Whole lists are compared, so a kind that is added, dropped or moved fails here. A new
        // kind needs its place in this list and a row in the facts table below.
        const QList<TabKind> expected{
            TabKind::terminal,   TabKind::sftp,           TabKind::localFiles,    TabKind::web, TabKind::dashboard,
            TabKind::kubernetes, TabKind::kubernetesYAML, TabKind::localTextFile, TabKind::rdp};
        QCOMPARE(kinds, expected);
        // The filtered list keeps the registry's order: SFTP comes before local files here, as it
        // does in the full list.
        QCOMPARE(TabKindRegistry::builtIn().kindsPlacedIn(TabPlacement::files),
                 (QList<TabKind>{TabKind::sftp, TabKind::localFiles}));
    }

    // Each kind's facts, chip and crumbs as the one list in the centre described them, now
    // that each area's module describes its own.
    void tabKindsKeepTheirFacts_data()
    {
        QTest::addColumn<TabKind>("kind");
        // Thirteen fields joined by "|", so that one comparison covers them all. Enums are written
        // as their int values, which means that reordering enumerators changes the rows. For the
        // terminal, "0|0|1|1|0|1|1|0|1||0" reads: opens 0, placement 0, toolbar, terminal,
        // navigation 0, splits, duplicates, no drawer, column 1, no tint, and no tab title on the
        // chip.
        QTest::addColumn<QString>("facts");
        QTest::addColumn<int>("view");
        QTest::addColumn<int>("pane"); // -1: none
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QStringList>("crumbs");
        // title|icon|opens|placement|toolbar|terminal|navigation|splits|duplicates|drawer|column|tint|chip title
        QTest::newRow("terminal") << TabKind::terminal << u"Terminal|terminal|0|0|1|1|0|1|1|0|1||0"_s
                                  << int(ViewKey::terminalTab) << -1 << u"applelogo"_s
                                  << QStringList{u"Sessions"_s, u"LOCAL"_s, u"session db-1 inner"_s, u"Terminal"_s};
        // Shares its view with local files; only the pane tells the two apart. The session's crumb
        // closes the path here, hence "last", while in the terminal row "Terminal" follows it,
        // hence "inner".
        QTest::newRow("sftp") << TabKind::sftp << u"SFTP|externaldrive|1|1|1|0|1|1|0|0|1|#64B5F6|0"_s
                              << int(ViewKey::filesWorkspace) << int(ViewKey::sftpBrowser) << u"folder.fill"_s
                              << QStringList{u"Files"_s, u"LOCAL"_s, u"session db-1 last"_s};
        // The crumbs name neither the group nor the session, though the tab is made with both.
        QTest::newRow("local files") << TabKind::localFiles << u"Local Files|folder|1|1|1|0|2|1|0|0|0|#8E8E93|0"_s
                                     << int(ViewKey::filesWorkspace) << int(ViewKey::localFileBrowser)
                                     << u"folder.fill"_s << QStringList{u"Files"_s, u"My Files"_s};
        QTest::newRow("web") << TabKind::web << u"Web|globe|2|2|1|0|3|1|0|0|2||0"_s << int(ViewKey::webWorkspace) << -1
                             << u"globe"_s << QStringList{u"Sessions"_s, u"Web Tab"_s};
        QTest::newRow("dashboard") << TabKind::dashboard << u"Dashboard|chart.bar|3|3|1|0|0|1|1|0|0|#A78BFA|0"_s
                                   << int(ViewKey::hostDashboardWorkspace) << -1 << u"chart.bar.fill"_s
                                   << QStringList{u"Sessions"_s, u"My Computer Dashboard"_s};
        // The one row with the cluster drawer flag set. Its chip symbol differs from its icon, so
        // it has to come from chipSymbol and not from the fallback to the icon.
        QTest::newRow("cluster") << TabKind::kubernetes << u"Kubernetes|shippingbox|4|7|0|0|0|0|1|1|4|#38BDF8|0"_s
                                 << int(ViewKey::kubernetesClusterWorkspace) << -1 << u"square.3.layers.3d"_s
                                 << QStringList{u"Sessions"_s, u"db-1"_s};
        // The last crumb ends in its separator because the tab is made from a session and a kind
        // alone, with no resource to name.
        QTest::newRow("yaml") << TabKind::kubernetesYAML << u"YAML|doc.text|5|4|0|0|0|0|1|0|0|#38BDF8|0"_s
                              << int(ViewKey::kubernetesYAMLTab) << -1 << u"doc.text"_s
                              << QStringList{u"Sessions"_s, u"cluster"_s, u"Resource · "_s};
        // The one row whose last flag is 1: its chip shows the tab's title.
        QTest::newRow("text file") << TabKind::localTextFile << u"Text File|doc.plaintext|6|5|0|0|0|0|1|0|0|#8E8E93|1"_s
                                   << int(ViewKey::localTextFileTab) << -1 << u"doc.plaintext"_s
                                   << QStringList{u"Sessions"_s, u"My Computer"_s, u"Untitled"_s};
        // Opens is 0 as for the terminal, so that value does not identify a kind; placement, 6
        // against 0, differs.
        QTest::newRow("rdp") << TabKind::rdp << u"Remote Desktop|display|0|6|0|0|0|0|1|0|3||0"_s
                             << int(ViewKey::rdpSession) << -1 << u"display"_s
                             << QStringList{u"Sessions"_s, u"My Computer"_s};
    }
    void tabKindsKeepTheirFacts()
    {
        // QFETCH finds a column by the variable's name and type, so these must match the addColumn
        // calls of the _data function.
        QFETCH(TabKind, kind);
        QFETCH(QString, facts);
        QFETCH(int, view);
        QFETCH(int, pane);
        QFETCH(QString, chip);
        QFETCH(QStringList, crumbs);
        const TabKindDescriptor &d = TabKindRegistry::builtIn().of(kind);
        const auto flag = [](bool on) { return on ? u"1"_s : u"0"_s; };
        // The order of this list must be that of the facts column. A field added to the descriptor
        // goes unchecked until it is added both here and in the nine rows.
        const QStringList described{d.title,
                                    d.icon,
                                    QString::number(int(d.opens)),
                                    QString::number(int(d.placement)),
                                    flag(d.showsSessionToolbar),
                                    flag(d.isTerminal),
                                    QString::number(int(d.navigation)),
                                    flag(d.splits),
                                    flag(d.duplicates),
                                    flag(d.showsClusterDrawer),
                                    QString::number(int(d.dashboardColumn)),
                                    d.chipTint,
                                    flag(d.chipShowsTabTitle)};
        QCOMPARE(described.join(u'|'), facts);
        QCOMPARE(int(d.view), view);
        // An empty optional becomes -1, the value the rows use for "no pane". SFTP gives the int
        // of ViewKey::sftpBrowser, the web tab gives -1.
        QCOMPARE(d.paneView ? int(*d.paneView) : -1, pane);

        // The name and group set here are where "db-1" and "LOCAL" in the crumbs column come from.
        Session session = apptest::localSession(u"db-1"_s);
        session.group = u"LOCAL"_s;
        const WorkspaceTab tab = WorkspaceTab::make(QUuid::createUuid(), session, kind);
        // A kind may leave chipSymbol unset and is then drawn with its plain icon. Where chip and
        // icon are equal, as for the web tab's globe, the row passes either way.
        QCOMPARE(d.chipSymbol ? d.chipSymbol(tab) : d.icon, chip);
        QVERIFY(d.breadcrumbs);
        // The session's own crumb is the window's; the kinds only place it.
        const SessionCrumb sessionCrumb = [](const Session &s, bool isLast) {
            WorkspaceBreadcrumbItem item;
            item.title = u"session "_s + s.name + (isLast ? u" last"_s : u" inner"_s);
            return item;
        };
        QStringList titles;
        for (const WorkspaceBreadcrumbItem &crumb : d.breadcrumbs(tab, sessionCrumb))
            titles << crumb.title;
        QCOMPARE(titles, crumbs);
    }

    // Every section as it was described before, in the same order.
    void sectionsKeepTheirOrderAndFacts()
    {
        using S = SidebarSection;
        using V = ViewKey;
        // Filled by position in the table below, so the order of the fields matters.
        struct Expected {
            S section;
            QString title;
            QString icon;
            QList<ViewKey> views;
            bool showsSessionTabs;
            // Whether the section has a button on the rail and of which sort. The next test shows
            // the effect: none leaves it out, and the tool buttons come after the section buttons.
            RailButton rail;
            // Empty for a section without an item of its own in the menu. An empty QString equals
            // a null one, so {} in the table matches both.
            QString menuTitle;
        };
        const QList<Expected> expected{
            {S::sessions,
             u"Sessions"_s,
             u"server.rack"_s,
             {V::sessionListPanel, V::sharedSSHHostsSection},
             true,
             RailButton::section,
             {}},
            {S::files, u"File Browser"_s, u"folder"_s, {V::fileBrowserSessionList}, true, RailButton::none, {}},
            {S::tunnels,
             u"Tunnels"_s,
             u"arrow.left.arrow.right"_s,
             {V::tunnelsSidebarPanel},
             false,
             RailButton::section,
             {}},
            {S::runbooks,
             u"Runbooks (legacy)"_s,
             u"point.3.connected.trianglepath.dotted"_s,
             {V::automationOperationCatalog},
             false,
             RailButton::none,
             u"Automation Operations"_s},
            {S::runbooksV2,
             u"Runbooks"_s,
             u"gearshape.arrow.trianglehead.2.clockwise.rotate.90"_s,
             {V::runbooksV2Sidebar},
             false,
             RailButton::section,
             {}},
            {S::issues,
             u"Issues"_s,
             u"exclamationmark.triangle.fill"_s,
             {V::issuesSidebarPanel},
             false,
             RailButton::tool,
             {}},
            {S::monitoring,
             u"Monitoring"_s,
             u"chart.bar.xaxis"_s,
             {V::monitoringSidebar},
             false,
             RailButton::section,
             {}},
            {S::history,
             u"History"_s,
             u"clock.arrow.circlepath"_s,
             {V::historySidebarPanel},
             false,
             RailButton::tool,
             {}},
            {S::kubernetes,
             u"Kubernetes"_s,
             u"shippingbox"_s,
             {V::kubernetesSidebarPanel},
             false,
             RailButton::none,
             {}},
        };
        const QList<SidebarSectionDescriptor> &sections = SidebarSectionRegistry::builtIn().all();
        // Checked before the loop, since the loop indexes both lists with the same i.
        QCOMPARE(sections.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            const SidebarSectionDescriptor &d = sections[i];
            const Expected &e = expected[i];
            QCOMPARE(d.section, e.section);
            QCOMPARE(d.title, e.title);
            QCOMPARE(d.icon, e.icon);
            QCOMPARE(d.sidebarViews, e.views);
            QCOMPARE(d.showsSessionTabs, e.showsSessionTabs);
            QCOMPARE(int(d.rail), int(e.rail));
            QCOMPARE(d.menuTitle, e.menuTitle);
        }
        // Compared apart from the table because Expected has no field for a shortcut.
        QCOMPARE(SidebarSectionRegistry::builtIn().of(S::runbooks).menuShortcut,
                 QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    }

    // What the window draws from them: the rail top to bottom and the View menu's section item.
    void railAndMenuShowTheSameSections()
    {
        QList<SidebarSection> rail;
        for (const RailItem &item : railItems({}))
            if (item.action == RailItem::Action::selectSection)
                rail.append(item.section);
        // This is not simply the registry's order. There issues stands before monitoring, but
        // issues and history are tool buttons and follow the four section buttons. Files, the
        // legacy runbooks and Kubernetes have RailButton::none and are absent.
        QCOMPARE(rail,
                 (QList<SidebarSection>{SidebarSection::sessions, SidebarSection::tunnels, SidebarSection::runbooksV2,
                                        SidebarSection::monitoring, SidebarSection::issues, SidebarSection::history}));
        QCOMPARE(railItems({}).last().action, RailItem::Action::search);

        // The window's own rail: its buttons' names top to bottom.
        const auto view = apptest::makeContentView();
        view->resize(1000, 650);
        view->show();
        // The window must be on screen before its picture is saved further down.
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        auto *activityRail = view->findChild<ActivityRail *>();
        QVERIFY(activityRail);
        QStringList names;
        // Buttons are known by their tool tips. There are seven: the six sections from above and
        // the search item, which the earlier loop left out because its action is not
        // selectSection.
        for (const RailItemButton *button : activityRail->buttons())
            names << button->toolTip();
        QCOMPARE(names,
                 (QStringList{u"Sessions"_s, u"Tunnels"_s, u"Runbooks"_s, u"Monitoring"_s, u"Issues"_s, u"History"_s,
                              u"Search (Ctrl+Shift+F)"_s}));
        test::saveShot(*view, u"registered-sections-window"_s);

        QStringList shown;
        for (const MenuCommand &command : menuCommands())
            if (command.kind == MenuCommand::Kind::showSection)
                shown << command.title + u" → "_s + command.target;
        // Of the nine sections only the legacy runbooks have a menu title, so one item is
        // expected. The target is the section's name as text.
        QCOMPARE(shown, QStringList{u"Automation Operations → runbooks"_s});
    }

    // The Settings window: Security, then Terminal, each its area's page.
    void settingsPagesKeepTheirOrder()
    {
        SettingsWindow window(apptest::settingsPages());
        QCOMPARE(window.count(), 2);
        QCOMPARE(window.tabText(0), u"Security"_s);
        QCOMPARE(window.tabText(1), u"Terminal"_s);
        // qobject_cast gives null for another class, so this checks that the page under the title
        // is really the area's own view.
        QVERIFY(qobject_cast<SecuritySettingsView *>(window.widget(0)));
        QVERIFY(qobject_cast<TerminalSettingsView *>(window.widget(1)));
        QVERIFY(!window.tabIcon(0).isNull());
        QVERIFY(!window.tabIcon(1).isNull());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        test::saveShot(window, u"registered-settings-pages"_s);
    }

    // The SIEM settings are made with the Security page, not with the list of pages the program
    // starts with: a CA file put in place after the start shows on the page opened after it.
    void siemSettingsAreMadeWithTheSecurityPage()
    {
        // A failed check returns from the test before the removal at its end, so a certificate
        // left by an earlier run is cleared here first.
        SIEMSettings::removeCustomCA();
        // The provider below captures this and the counter by reference. Both are declared before
        // the pages and the window, and so outlive them.
        std::unique_ptr<SIEMSettings> siem;
        int made = 0;
        AppServices &services = apptest::root();
        const SettingsPages pages = obre::settingsPages(
            appModules(), {&services.credentials(),
                           [&]() -> SIEMSettings & {
                               // Counts the calls, not the constructions: a second call would
                               // return the same object but still raise the count to 2.
                               ++made;
                               if (!siem)
                                   siem = std::make_unique<SIEMSettings>(UserDefaults::standard(), SyslogExporter::shared());
                               return *siem;
                           },
                           &services.terminalPreferences(), &services.vaultSettings(), &services.securityPolicy()});
        // Building the list must not call the provider. The certificate is installed only after
        // this check, so settings made too early would not have seen it.
        QCOMPARE(made, 0);
        QVERIFY(SIEMSettings::installCustomCA("-----BEGIN CERTIFICATE-----\n"));
        {
            // The inner scope destroys the window, and the page in it, before the certificate is
            // removed.
            SettingsWindow window(pages);
            QCOMPARE(made, 1);
            auto *ca = window.findChild<QLabel *>(u"SIEMCALabel"_s);
            QVERIFY(ca);
            QCOMPARE(ca->text(), u"Custom CA installed"_s);
        }
        SIEMSettings::removeCustomCA();
    }

    // Registries order what they are given by its order, whatever the order of registration;
    // equal orders keep theirs.
    void registriesOrderTheirEntries()
    {
        // A registry of its own, so the entries added here never reach the built-in one that the
        // other tests read.
        TabKindRegistry kinds;
        QVERIFY(kinds.add(rdpTabKind(), 30));
        QVERIFY(kinds.add(terminalTabKind(), 10));
        QVERIFY(kinds.add(webTabKind(), 30));
        QVERIFY(kinds.add(sftpTabKind(), 20));
        // A kind can be registered once. The second add is refused and changes nothing: had it
        // taken effect, SFTP would lead the list with order 5 and not stand second with 20.
        QVERIFY(!kinds.add(sftpTabKind(), 5));
        QList<TabKind> order;
        for (const TabKindDescriptor &descriptor : kinds.all())
            order.append(descriptor.kind);
        // RDP and the web tab both have order 30, and RDP was added first, so it stays in front.
        QCOMPARE(order, (QList<TabKind>{TabKind::terminal, TabKind::sftp, TabKind::rdp, TabKind::web}));

        SettingsPages pages;
        pages.add({20, u"B"_s, {}, {}});
        pages.add({10, u"A"_s, {}, {}});
        pages.add({20, u"C"_s, {}, {}});
        QStringList titles;
        for (const SettingsPage &page : pages.all())
            titles << page.title;
        // B and C share order 20 and keep the order they were added in; A was added second but has
        // order 10 and moves to the front.
        QCOMPARE(titles, (QStringList{u"A"_s, u"B"_s, u"C"_s}));
    }

    // The areas' start-up work reaches the services of the root it is given, not those of
    // another: the runbook drivers the runbooks and automation areas add serve that root's runs,
    // and the window's bundle names that root's saved clusters.
    void areasStartOverTheRootTheyAreGiven()
    {
        // A second root beside apptest::root(), so that work done on the wrong one can be told
        // apart.
        AppServices root;
        AppStateServices services;
        const AppModule modules[] = {runbooksModule(), kubernetesModule(), helmModule(), automationModule(),
                                     filesModule()};
        ModuleContext context{*qApp, services, root, nullptr, [] { return static_cast<AppState *>(nullptr); }};
        {
            ModuleHost host(modules, context);
            // The callback replaces the whole bundle with this root's, so anything put into
            // services before it runs is lost.
            host.start([&root](AppStateServices &gathered) { gathered = root.bundle(); });

            using Kind = RunbookResolvedTarget::Kind;
            QVERIFY(root.runbookDrivers().serves(RunbookRuntime::kubectl, Kind::kubernetesCluster));
            QVERIFY(root.runbookDrivers().sshOptions().enableControlMaster);
            // The shared root must stay without the driver. This holds only as long as no other
            // test in the process starts these modules over it.
            QVERIFY(!apptest::root().runbookDrivers().serves(RunbookRuntime::kubectl, Kind::kubernetesCluster));
            // Compares addresses: the bundle must point at this root's own store, not at one with
            // equal contents.
            QCOMPARE(services.kubernetesStore, &root.kubernetesStore());
            QVERIFY(services.kubernetesActions);
            QVERIFY(services.automationOperations);
            QVERIFY(services.helmReleases);
            // The window's local-files tabs measure folders in the pool the files area keeps.
            QVERIFY(services.folderSizes);
            // Called while the root and the services still exist; the host itself goes at the end
            // of this scope.
            host.quitting();
        }
    }

    // A cluster's connection reaches the usage figures first, then the custom resources, then
    // Prometheus: when Prometheus starts, the other two already follow the cluster.
    void aConnectionStartsMetricsThenCustomResourcesThenPrometheus()
    {
        AppServices root;
        AppStateServices services;
        const AppModule modules[] = {kubernetesModule()};
        ModuleContext context{*qApp, services, root, nullptr, [] { return static_cast<AppState *>(nullptr); }};
        ModuleHost host(modules, context);
        host.start([&root](AppStateServices &gathered) { gathered = root.bundle(); });
        QVERIFY(services.kubernetesCRDs);

        const QUuid cluster = QUuid::createUuid();
        // Stays empty until Prometheus logs its start, then keeps that first reading; the handler
        // returns early on later entries.
        std::optional<std::pair<bool, bool>> seenAtPrometheus; // metrics polling, custom resources following
        // Context object for the connection below. The log is shared and outlives this test, while
        // the handler refers to locals. Being declared after them, the guard is destroyed first
        // and cuts the connection, even when a failed check returns early.
        QObject guard;
        K8sDebugLog &log = K8sDebugLog::shared();
        connect(&log, &K8sDebugLog::entriesChanged, &guard, [&] {
            if (seenAtPrometheus || log.entries().isEmpty())
                return;
            // Reads only the newest entry, so it relies on the signal coming for the start line
            // before another line is added. "[Prometheus] start" would match both conditions; a
            // Prometheus line about something else would not.
            const QString line = log.entries().last().message;
            if (line.startsWith(u"[Prometheus]"_s) && line.contains(u"] start"_s))
                seenAtPrometheus = std::pair(root.kubernetesMetrics().cluster(cluster).isPolling(),
                                             services.kubernetesCRDs->clusterId() == cluster);
        });
        // The signal is emitted by hand with a made-up id, so no real cluster is needed.
        emit root.kubernetesStore().clusterConnected(cluster);
        // No event loop runs between the emit and this check, so the handlers must have run
        // directly, within the emit. A queued connection on the way would leave the optional
        // empty.
        QVERIFY(seenAtPrometheus);
        // Had Prometheus started before the custom resources, the pair would be (true, false).
        QCOMPARE(*seenAtPrometheus, std::pair(true, true));
        host.quitting();
    }

    // An exception nobody catches, once the shell has started, leaves its type, text and call
    // stack on standard output before the process ends.
    void anUncaughtExceptionIsWrittenOutBeforeTheEnd()
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Without this variable the child's test skips itself, and the child would not end in a
        // crash.
        env.insert("OBRE_UNCAUGHT_EXCEPTION_CHILD", "1");
        // The test library's own crash report (a debugger's stack dump) is not what is tested.
        env.insert("QTEST_DISABLE_STACK_DUMP", "1");
        env.insert("QTEST_DISABLE_CORE_DUMP", "1");
        child.setProcessEnvironment(env);
        // The child's error output goes straight to this process's own. What is read below is
        // therefore standard output alone, and a report written to the error channel would not
        // pass.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The same executable, with the name of the test class below as its argument.
        child.start(QCoreApplication::applicationFilePath(), {"UncaughtExceptionChild"});
        QVERIFY(child.waitForStarted());
        QVERIFY2(child.waitForFinished(120000), "the child did not end");
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        const QStringList out = QString::fromLocal8Bit(child.readAllStandardOutput()).split('\n');
        // indexOf on a list looks for an entry equal to the whole line. The test library's own
        // output may stand before or after it, but the line itself must match exactly.
        const qsizetype at = out.indexOf("[TLS-CRASH-DIAG-FATAL] uncaught NSException name=std::runtime_error "
                                         "reason='disk gone' userInfo={}");
        QVERIFY2(at >= 0, qPrintable(out.join('\n')));
        // value() gives an empty string past the end of the list, so output that was cut short
        // fails the check and does not stop the test with an assertion.
        QCOMPARE(out.value(at + 1), "Stack:");
        // The frames differ from machine to machine, so only the form is checked: the indent and
        // at least one character after it.
        QVERIFY(out.value(at + 2).startsWith("   ") && out.value(at + 2).size() > 3);
    }

    // An exception with no reason still gets its line: "<nil>" between the quotes, then
    // "Stack:" and each frame on a line of its own, led by three spaces.
    void anExceptionWithoutAReasonIsWrittenWithNil()
    {
        // Called directly with two invented frames, so the text can be compared in full, which the
        // child's real stack does not allow. The null pointer is the missing reason.
        QCOMPARE(uncaughtExceptionLine(u"unknown"_s, nullptr, u"{}"_s, {u"0 obre main"_s, u"1 libc start"_s}),
                 u"[TLS-CRASH-DIAG-FATAL] uncaught NSException name=unknown reason='<nil>' userInfo={}\n"
                 "Stack:\n"
                 "   0 obre main\n"
                 "   1 libc start"_s);
    }
};

// Started by anUncaughtExceptionIsWrittenOutBeforeTheEnd: starts the shell, then throws where
// nothing catches.
class UncaughtExceptionChild : public QObject {
    Q_OBJECT
private slots:
    void throwWhereNothingCatches()
    {
        // An ordinary run of the tests reaches this class too, and the throw would end that whole
        // process. The variable is set only for the child.
        if (qEnvironmentVariableIsEmpty("OBRE_UNCAUGHT_EXCEPTION_CHILD"))
            QSKIP("started by anUncaughtExceptionIsWrittenOutBeforeTheEnd only");
        AppServices root;
        AppStateServices services;
        const AppModule modules[] = {shellModule()};
        ModuleContext context{*qApp, services, root, nullptr, [] { return static_cast<AppState *>(nullptr); }};
        ModuleHost host(modules, context);
        // Must come before the throw, since the report is expected only once the shell module has
        // started.
        host.start([&root](AppStateServices &gathered) { gathered = root.bundle(); });
        // An exception that leaves a thread's function ends in std::terminate, and no catch block
        // on the main thread, the test library's included, can see it. The join keeps this
        // function from going on, and from destroying a thread still running, before that happens.
        std::thread([] { throw std::runtime_error("disk gone"); }).join();
    }
};

// Both classes use Q_OBJECT inside a .cpp file, so the moc output has to be included after them.
// The second name is also the argument the parent test passes to the child, so the two must stay
// the same.
OBRE_TEST(ModuleRegistrationTest)
OBRE_TEST(UncaughtExceptionChild)
#include "ModuleRegistrationTest.moc"
