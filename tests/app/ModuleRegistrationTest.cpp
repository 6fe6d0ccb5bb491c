#include "AppTestSupport.h"
#include "TestRegistry.h"

#include "app/ActivityRailItems.h"
#include "app/MenuCommands.h"
#include "modules/SidebarSections.h"
#include "app/BuiltInTabKinds.h"
#include "app/ui/SettingsWindow.h"
#include "security/ui/SecuritySettingsView.h"
#include "terminal/ui/TerminalSettingsView.h"

#include <QTest>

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
        const QList<TabKind> expected{TabKind::terminal,   TabKind::sftp,           TabKind::localFiles,
                                      TabKind::web,        TabKind::dashboard,      TabKind::kubernetes,
                                      TabKind::kubernetesYAML, TabKind::localTextFile, TabKind::rdp};
        QCOMPARE(kinds, expected);
        QCOMPARE(TabKindRegistry::builtIn().kindsPlacedIn(TabPlacement::files),
                 (QList<TabKind>{TabKind::sftp, TabKind::localFiles}));
    }

    // Every section as it was described before, in the same order.
    void sectionsKeepTheirOrderAndFacts()
    {
        using S = SidebarSection;
        using V = ViewKey;
        struct Expected {
            S section;
            QString title;
            QString icon;
            QList<ViewKey> views;
            bool showsSessionTabs;
            RailButton rail;
            QString menuTitle;
        };
        const QList<Expected> expected{
            {S::sessions, u"Sessions"_s, u"server.rack"_s, {V::sessionListPanel, V::sharedSSHHostsSection}, true,
             RailButton::section, {}},
            {S::files, u"File Browser"_s, u"folder"_s, {V::sessionListPanel}, true, RailButton::none, {}},
            {S::tunnels, u"Tunnels"_s, u"arrow.left.arrow.right"_s, {V::tunnelsSidebarPanel}, false,
             RailButton::section, {}},
            {S::runbooks, u"Runbooks (legacy)"_s, u"point.3.connected.trianglepath.dotted"_s,
             {V::automationOperationCatalog}, false, RailButton::none, u"Automation Operations"_s},
            {S::runbooksV2, u"Runbooks"_s, u"gearshape.arrow.trianglehead.2.clockwise.rotate.90"_s,
             {V::runbooksV2Sidebar}, false, RailButton::section, {}},
            {S::issues, u"Issues"_s, u"exclamationmark.triangle.fill"_s, {V::issuesSidebarPanel}, false,
             RailButton::tool, {}},
            {S::monitoring, u"Monitoring"_s, u"chart.bar.xaxis"_s, {V::monitoringSidebar}, false,
             RailButton::section, {}},
            {S::history, u"History"_s, u"clock.arrow.circlepath"_s, {V::historySidebarPanel}, false,
             RailButton::tool, {}},
            {S::kubernetes, u"Kubernetes"_s, u"shippingbox"_s, {V::kubernetesSidebarPanel}, false, RailButton::none,
             {}},
        };
        const QList<SidebarSectionDescriptor> &sections = SidebarSectionRegistry::builtIn().all();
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
        QCOMPARE(rail, (QList<SidebarSection>{SidebarSection::sessions, SidebarSection::tunnels,
                                              SidebarSection::runbooksV2, SidebarSection::monitoring,
                                              SidebarSection::issues, SidebarSection::history}));
        QCOMPARE(railItems({}).last().action, RailItem::Action::search);

        QStringList shown;
        for (const MenuCommand &command : menuCommands())
            if (command.kind == MenuCommand::Kind::showSection)
                shown << command.title + u" → "_s + command.target;
        QCOMPARE(shown, QStringList{u"Automation Operations → runbooks"_s});
    }

    // The Settings window: Security, then Terminal, each its area's page.
    void settingsPagesKeepTheirOrder()
    {
        SettingsWindow window(apptest::settingsPages());
        QCOMPARE(window.count(), 2);
        QCOMPARE(window.tabText(0), u"Security"_s);
        QCOMPARE(window.tabText(1), u"Terminal"_s);
        QVERIFY(qobject_cast<SecuritySettingsView *>(window.widget(0)));
        QVERIFY(qobject_cast<TerminalSettingsView *>(window.widget(1)));
        QVERIFY(!window.tabIcon(0).isNull());
        QVERIFY(!window.tabIcon(1).isNull());
    }

    // Registries order what they are given by its order, whatever the order of registration;
    // equal orders keep theirs.
    void registriesOrderTheirEntries()
    {
        TabKindRegistry kinds;
        QVERIFY(kinds.add(rdpTabKind(), 30));
        QVERIFY(kinds.add(terminalTabKind(), 10));
        QVERIFY(kinds.add(webTabKind(), 30));
        QVERIFY(kinds.add(sftpTabKind(), 20));
        QVERIFY(!kinds.add(sftpTabKind(), 5));
        QList<TabKind> order;
        for (const TabKindDescriptor &descriptor : kinds.all())
            order.append(descriptor.kind);
        QCOMPARE(order, (QList<TabKind>{TabKind::terminal, TabKind::sftp, TabKind::rdp, TabKind::web}));

        SettingsPages pages;
        pages.add({20, u"B"_s, {}, {}});
        pages.add({10, u"A"_s, {}, {}});
        pages.add({20, u"C"_s, {}, {}});
        QStringList titles;
        for (const SettingsPage &page : pages.all())
            titles << page.title;
        QCOMPARE(titles, (QStringList{u"A"_s, u"B"_s, u"C"_s}));
    }
};

OBRE_TEST(ModuleRegistrationTest)
#include "ModuleRegistrationTest.moc"
