/*
 * Makes a content view for each test and takes its AppState as the window's model, then works the
 * areas' views and services and reads the outcome back from that model. Views come from the
 * built-in ViewRegistry under a parent widget inside the window, and are driven by calling their
 * callbacks, clicking a button or calling a method. Two tests destroy the window halfway to check
 * what outlives it. The Kubernetes tests replace the store's clusters and put the former list back
 * through a scope guard.
 */
#include "AppTestSupport.h"
#include "TestRegistry.h"

#include "app/ui/ContentView.h"
#include "appstate/AppState.h"
#include "files/ui/LocalFileBrowserView.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/ui/sidebar/KubernetesSidebarPanel.h"
#include "kubernetes/ui/tabs/KubernetesYAMLTabView.h"
#include "kubernetes/workspace/KubernetesWindow.h"
#include "model/WorkspaceTab.h"
#include "modules/ViewKeys.h"
#include "modules/ui/ViewRegistry.h"
#include "rdp/ui/RDPModule.h"
#include "sftp/FileBrowserWindow.h"
#include "web/WebWindow.h"
#include "window/WindowModel.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>

using namespace obre;
using namespace Qt::StringLiterals;

// The views of the areas act on the window they are made in.
class AreaViewsTest : public QObject {
    Q_OBJECT

private slots:
    // A local-files browser reports its folder and the text files it opens to its window's model.
    void localFilesBrowserActsOnItsWindow()
    {
        const auto window = apptest::makeContentView();
        AppState &model = window->appState();
        const Session session = apptest::localSession(u"Here"_s);
        const WorkspaceTab tab = WorkspaceTab::make(session.id, session, TabKind::localFiles);
        // The parent lives on the stack but is a child of the window, so it has to be declared
        // after it: it is then destroyed first and leaves the window's children, where the other
        // order would have the window delete a stack object.
        QWidget parent(window.get());
        auto *browser = qobject_cast<LocalFileBrowserView *>(
            ViewRegistry::builtIn().make(ViewKey::localFileBrowser, &tab, &parent));
        QVERIFY(browser);
        QVERIFY(browser->onPathChanged && browser->onOpenTextFile);

        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        browser->onPathChanged(folder.path());
        QCOMPARE(model.files().localFilePaths.value(session.id), QUrl::fromLocalFile(folder.path()));

        const QString file = folder.filePath(u"notes.txt"_s);
        QFile text(file);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.close();
        browser->onOpenTextFile(file);
        const QList<WorkspaceTab> tabs = model.tabs().activeTabs();
        // textFile() is tested before it is read, since a tab of another kind need not have one.
        QVERIFY(std::any_of(tabs.cbegin(), tabs.cend(), [&file](const WorkspaceTab &t) {
            return t.textFile() && t.textFile()->path == file;
        }));
    }

    // An RDP tab's services save into their window's saved sessions, and do nothing once that
    // window is gone.
    void rdpServicesSaveIntoTheirWindowWhileItLasts()
    {
        auto window = apptest::makeContentView();
        AppState &model = window->appState();
        Session session = apptest::localSession(u"Desk"_s);
        session.type = SessionType::rdp;
        session.host = u"127.0.0.1"_s;
        model.addSession(session);

        const RDPTabServices services = windowRDPServices(model.actions());
        QVERIFY(services.saveSession && services.tunnels);
        // The id stays the same and only the name changes, so the saved session is looked up by id
        // and the new name shows that the save reached it.
        session.name = u"Desk renamed"_s;
        services.saveSession(session);
        const QList<Session> &saved = model.inventory().sessions();
        const auto found = std::find_if(saved.cbegin(), saved.cend(), [&](const Session &s) { return s.id == session.id; });
        QVERIFY(found != saved.cend());
        QCOMPARE(found->name, u"Desk renamed"_s);

        // From here model, saved and found refer to destroyed objects and must not be used. The
        // services are kept on purpose: saving has to return without touching the window, and the
        // tunnels have to come back empty.
        window.reset();
        services.saveSession(session);
        QVERIFY(services.tunnels().isEmpty());
    }

    // The areas' views find every area's part of their window through the window's model (a
    // part it did not offer would leave their clicks doing nothing), and what a callback keeps
    // of the model goes null with it.
    void windowModelOffersEachAreasPart()
    {
        auto window = apptest::makeContentView();
        AppState &state = window->appState();
        WindowModel &model = state;
        // Both sides are compared as QObject pointers, because the address of a base part can
        // differ from that of the whole object. The KubernetesWindow check below converts its
        // pointer for the same reason.
        QCOMPARE(&model.object(), static_cast<QObject *>(&state));
        QCOMPARE(windowPort<KubernetesWindow>(model), static_cast<KubernetesWindow *>(&state));
        const FileBrowserWindow *browsers = windowPort<FileBrowserWindow>(model);
        QVERIFY(browsers);
        // Addresses are compared, not contents: the port has to lead to this window's own files
        // object, not to an equal one.
        QCOMPARE(&browsers->files(), &state.files());
        const WebWindow *web = windowPort<WebWindow>(model);
        QVERIFY(web);
        QCOMPARE(&web->webMirror(), &state.webMirror());
        QCOMPARE(windowPort<WebWindow>(static_cast<WindowModel *>(nullptr)), nullptr);

        // The pointer is taken while the window lives and read again after the reset, when the
        // plain reference model already dangles.
        const WindowModelPointer kept(&model);
        QCOMPARE(kept.get(), &model);
        window.reset();
        QVERIFY(!kept.get());
    }

    // The YAML tab's close button closes its tab as the tab strip does: a pinned tab stays open.
    void yamlTabCloseButtonKeepsAPinnedTab()
    {
        const auto window = apptest::makeContentView();
        AppState &model = window->appState();
        KubernetesStore *store = model.services().kubernetesStore;
        QVERIFY(store);
        const QList<KubernetesClusterRecord> before = store->clusters();
        // A failed QVERIFY returns from the test at once, so the clusters are put back by a guard.
        // It is declared after the window and thus runs while the window still exists.
        const auto restore = qScopeGuard([&] { store->setClusters(before); });
        KubernetesClusterRecord record;
        record.contextName = record.clusterName = u"alpha"_s;
        store->setClusters({record});
        model.openKubernetesYAMLTab(record.id, u"alpha"_s, u"/api/v1/namespaces/a/pods/p"_s, u"Pod"_s, u"p"_s, u"a"_s,
                                    u"kind: Pod"_s);
        const QList<WorkspaceTab> tabs = model.tabs().activeTabs();
        const auto yaml = std::ranges::find_if(tabs, [](const WorkspaceTab &t) { return t.yaml() != nullptr; });
        QVERIFY(yaml != tabs.cend());
        const WorkspaceTab tab = *yaml;
        // Asks the model anew at each call, by id, since a tab's position can change; a negative
        // index means that the tab is gone.
        const auto isOpen = [&model, id = tab.id] { return model.tabs().indexOfTab(id) >= 0; };
        QWidget parent(window.get());
        auto *view = qobject_cast<KubernetesYAMLTabView *>(
            ViewRegistry::builtIn().make(ViewKey::kubernetesYAMLTab, &tab, &parent));
        QVERIFY(view);
        auto *close = view->header()->findChild<QToolButton *>(u"YAMLTabClose"_s);
        QVERIFY(close);

        model.tabs().setPinnedTabIds({tab.id});
        close->click();
        // That something does not happen cannot be polled for, so events run for 50 ms to let a
        // delayed close show itself before the tab is checked.
        QTest::qWait(50);
        QVERIFY(isOpen());

        // The same button and the same click now close the tab, which shows that the pin alone
        // kept it open before.
        model.tabs().setPinnedTabIds({});
        close->click();
        QTRY_VERIFY(!isOpen());
    }

    // A click on a cluster in the Kubernetes sidebar selects the cluster's workspace tab, made
    // on the first click only, and gives the sidebar back to the sessions.
    void kubernetesSidebarClickSelectsTheClusterTab()
    {
        const auto window = apptest::makeContentView();
        AppState &model = window->appState();
        KubernetesStore *store = model.services().kubernetesStore;
        QVERIFY(store);
        const QList<KubernetesClusterRecord> before = store->clusters();
        const auto restore = qScopeGuard([&] { store->setClusters(before); });
        KubernetesClusterRecord record;
        record.contextName = record.clusterName = u"alpha"_s;
        store->setClusters({record});
        QWidget parent(window.get());
        auto *panel = qobject_cast<KubernetesSidebarPanel *>(
            ViewRegistry::builtIn().make(ViewKey::kubernetesSidebarPanel, nullptr, &parent));
        QVERIFY(panel);
        const auto clusterTabs = [&model] {
            const QList<WorkspaceTab> tabs = model.tabs().activeTabs();
            return std::count_if(tabs.cbegin(), tabs.cend(),
                                 [](const WorkspaceTab &t) { return t.kind() == TabKind::kubernetes; });
        };
        // The first pass makes the tab and the second has to reuse it, so the count is 1 both
        // times. The section is set back to kubernetes in each pass; otherwise the last check
        // would be met in the second pass by what the first one left behind.
        for (int click = 0; click < 2; ++click) {
            model.navigation().setSidebarSection(SidebarSection::kubernetes);
            panel->selectClusterRoot(record);
            QCOMPARE(clusterTabs(), 1);
            // The cluster's tab carries the id of the cluster record itself, which is how a second
            // click can find it.
            QCOMPARE(model.tabs().selectedTabId(), std::optional(record.id));
            QCOMPARE(model.navigation().sidebarSection(), SidebarSection::sessions);
        }
    }
};

OBRE_TEST(AreaViewsTest)
#include "AreaViewsTest.moc"
