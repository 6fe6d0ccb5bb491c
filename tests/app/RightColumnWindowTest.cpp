#include "AppTestSupport.h"
#include "TestRegistry.h"
#include "app/ui/ContentView.h"
#include "appstate/AppState.h"
#include "workspace/rightcolumn/ui/WebDashboardPanel.h"

#include <QTest>

using namespace obre;

// The window's dashboard column follows the selected tab with the panels the window registers.
class RightColumnWindowTest : public QObject {
    Q_OBJECT

    static QStringList shownPanels(ContentView &view)
    {
        QStringList shown;
        for (const char *name : {"WebDashboardPanel", "DashboardUnavailableView", "DashboardNoSessionView"})
            for (QWidget *w : view.findChildren<QWidget *>(name))
                if (w->isVisibleTo(&view))
                    shown << w->objectName();
        return shown;
    }

private slots:
    void columnFollowsTheSelectedTab()
    {
        auto view = std::make_unique<ContentView>(apptest::makeAppState(), nullptr, ContentView::Options{});
        AppState &state = view->appState();
        view->resize(1280, 800);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        state.navigation().setDashboardVisible(true);
        const QUuid web = state.openWebTab(QUrl("https://grafana.internal/"), "Grafana");
        state.tabs().setSelectedTabId(web);
        QTRY_COMPARE(shownPanels(*view), QStringList{"WebDashboardPanel"});
        apptest::shoot(*view, "web-column-1280x800");
        apptest::openTerminalTab(state, apptest::localSession("here"));
        QTRY_COMPARE(shownPanels(*view), QStringList{"DashboardUnavailableView"});
        state.tabs().setSelectedTabId(std::nullopt);
        QTRY_COMPARE(shownPanels(*view), QStringList{"DashboardNoSessionView"});
    }
};

OBRE_TEST(RightColumnWindowTest)
#include "RightColumnWindowTest.moc"
