#include "AppTestSupport.h"
#include "FakeRDPDriver.h"
#include "TestRegistry.h"
#include "app/ui/ContentView.h"
#include "appstate/AppState.h"
#include "logging/AuditLogStore.h"
#include "platform/LocalAuthenticator.h"
#include "platform/UserDefaults.h"
#include "rdp/RDPSessionManager.h"
#include "rdp/ui/RDPInfoPanel.h"
#include "rightcolumn/ui/WebDashboardPanel.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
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

    // An RDP tab's column shows the connection's details, idle until its connection starts, then
    // the live panel of that connection, which follows its state.
    void rdpColumnFollowsTheConnection()
    {
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath("rdp-column.ini"));
        AuditLogStore audit(std::nullopt, defaults);
        QList<test::FakeRDPDriver *> drivers;
        RDPSessionManager manager(RDPSessionManager::Options{[&drivers](RDPTrustStore &) {
                                                                 auto driver = std::make_unique<test::FakeRDPDriver>();
                                                                 drivers.append(driver.get());
                                                                 return driver;
                                                             },
                                                             &audit, std::nullopt});
        AppStateServices services = apptest::services();
        services.rdpSessions = &manager;
        services.audit = &audit;
        ContentView view(std::make_unique<AppState>(services), nullptr, ContentView::Options{});
        AppState &state = view.appState();
        view.resize(1000, 650);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        Session desk;
        desk.id = QUuid::createUuid();
        desk.name = "Desk 01";
        desk.type = SessionType::rdp;
        desk.host = "127.0.0.1";
        desk.port = 3389;
        desk.username = "bob";
        state.addSession(desk);
        state.openSession(desk);
        // In the smallest window the column shows when opened by hand.
        state.navigation().setDashboardVisible(false);
        state.navigation().setDashboardVisible(true);
        const auto shown = [&view]<class T>(const char *name, T *) -> T * {
            for (T *w : view.findChildren<T *>(name))
                if (w->isVisibleTo(&view))
                    return w;
            return nullptr;
        };
        const auto notConnected = [&] {
            for (QLabel *label : view.findChildren<QLabel *>())
                if (label->isVisibleTo(&view) && label->text() == "Not connected")
                    return true;
            return false;
        };
        // The status the column's panel shows; none while the column shows no panel.
        const auto columnStatus = [&]() -> QString {
            RDPInfoPanel *panel = shown("RDPInfoPanel", static_cast<RDPInfoPanel *>(nullptr));
            return panel ? panel->statusText() : QString();
        };
        QTRY_VERIFY(shown("RDPPasswordField", static_cast<QLineEdit *>(nullptr)));
        // The tab's engine exists from the start: the column shows its panel, idle.
        QTRY_VERIFY(shown("RDPInfoPanel", static_cast<RDPInfoPanel *>(nullptr)));
        RDPInfoPanel *info = shown("RDPInfoPanel", static_cast<RDPInfoPanel *>(nullptr));
        QVERIFY(!notConnected());
        QVERIFY(info->statusText() != "Connected");
        QCOMPARE(info->value("Host"), QString("127.0.0.1:3389"));

        shown("RDPPasswordField", static_cast<QLineEdit *>(nullptr))->setText("pw");
        shown("RDPConnectButton", static_cast<QPushButton *>(nullptr))->click();
        QTRY_COMPARE(drivers.size(), 1);
        QTRY_COMPARE(drivers.last()->connects, 1);
        drivers.last()->onEvent(RDPSessionEvent::of(RDPSessionEvent::Kind::connected));
        QTRY_COMPARE(columnStatus(), QString("Connected"));
        // The column's panel offers the remote actions of the connection it shows.
        QTRY_VERIFY(shown("RDPInfoPanel", static_cast<RDPInfoPanel *>(nullptr))->showsActions());
        QPushButton *lock = shown("RDPInfoAction:Lock", static_cast<QPushButton *>(nullptr));
        QVERIFY(lock);
        lock->click();
        QTRY_VERIFY(!audit.recentEvents().isEmpty() && audit.recentEvents().first().action == "rdp_remote_lock");
        QCOMPARE(audit.recentEvents().first().result, AuditResult::success);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        apptest::shoot(view, "rdp-column-connected");

        // A reconnect makes a new engine; the column follows it rather than the old one.
        drivers.last()->onEvent(RDPSessionEvent::of(RDPSessionEvent::Kind::disconnected));
        QPushButton *again = nullptr;
        QTRY_VERIFY((again = shown("RDPReconnectButton", static_cast<QPushButton *>(nullptr))));
        QTRY_COMPARE(columnStatus(), QString("Disconnected"));
        again->click();
        QTRY_COMPARE(drivers.size(), 2);
        // The password was used once: the new attempt asks for it again.
        QTRY_VERIFY(drivers.last()->connects == 1 || shown("RDPPasswordField", static_cast<QLineEdit *>(nullptr)));
        if (drivers.last()->connects == 0) {
            shown("RDPPasswordField", static_cast<QLineEdit *>(nullptr))->setText("pw");
            shown("RDPConnectButton", static_cast<QPushButton *>(nullptr))->click();
        }
        QTRY_COMPARE(drivers.last()->connects, 1);
        drivers.last()->onEvent(RDPSessionEvent::of(RDPSessionEvent::Kind::connected));
        QTRY_COMPARE(columnStatus(), QString("Connected"));
        apptest::closeAllTabs(state);
    }

    // A connected desktop has most of the row: in the smallest window neither the window's
    // column nor the tab's own details take it from the picture; each lies over its edge.
    void rdpPictureKeepsTheRow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1000x650") << QSize(1000, 650);
        QTest::newRow("1600x1000") << QSize(1600, 1000);
    }

    void rdpPictureKeepsTheRow()
    {
        QFETCH(QSize, size);
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath("rdp-row.ini"));
        AuditLogStore audit(std::nullopt, defaults);
        QList<test::FakeRDPDriver *> drivers;
        RDPSessionManager manager(RDPSessionManager::Options{[&drivers](RDPTrustStore &) {
                                                                 auto driver = std::make_unique<test::FakeRDPDriver>();
                                                                 drivers.append(driver.get());
                                                                 return driver;
                                                             },
                                                             &audit, std::nullopt});
        AppStateServices services = apptest::services();
        services.rdpSessions = &manager;
        services.audit = &audit;
        ContentView view(std::make_unique<AppState>(services), nullptr, ContentView::Options{});
        AppState &state = view.appState();
        view.resize(size);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        Session desk;
        desk.id = QUuid::createUuid();
        desk.name = "Desk 02";
        desk.type = SessionType::rdp;
        desk.host = "127.0.0.1";
        desk.port = 3389;
        desk.username = "bob";
        state.addSession(desk);
        state.openSession(desk);
        const auto shown = [&view](const char *name) -> QWidget * {
            for (QWidget *w : view.findChildren<QWidget *>(name))
                if (w->isVisibleTo(&view))
                    return w;
            return nullptr;
        };
        QTRY_VERIFY(shown("RDPPasswordField"));
        // The password prompt has the keyboard: what the user types goes into its field.
        view.activateWindow();
        QTRY_COMPARE(QApplication::focusWidget(), shown("RDPPasswordField"));
        QTest::keyClicks(QApplication::focusWidget(), "pw");
        QCOMPARE(static_cast<QLineEdit *>(shown("RDPPasswordField"))->text(), QString("pw"));
        static_cast<QPushButton *>(shown("RDPConnectButton"))->click();
        QTRY_COMPARE(drivers.size(), 1);
        QTRY_COMPARE(drivers.last()->connects, 1);
        drivers.last()->onEvent(RDPSessionEvent::of(RDPSessionEvent::Kind::connected));
        QTRY_VERIFY(shown("RDPDesktopArea"));
        QTest::qWait(600); // the column's slide
        for (int i = 0; i < 3; ++i)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QWidget *area = shown("RDPDesktopArea");
        const int left = area->mapTo(&view, QPoint(0, 0)).x();
        const auto share = [&] { return double(area->width()) / (view.width() - left); };
        apptest::shoot(view, QStringLiteral("rdp-row-%1x%2").arg(size.width()).arg(size.height()));
        QVERIFY2(share() >= 0.6, qPrintable(QString::number(area->width())));

        // The tab's own details, opened: beside a wide picture, over a narrow one.
        const int before = area->width();
        static_cast<QPushButton *>(shown("RDPInfoButton"))->click();
        QWidget *details = nullptr;
        QTRY_VERIFY((details = area->parentWidget()->findChild<QWidget *>("RDPInfoPanel", Qt::FindDirectChildrenOnly))
                    && details->isVisible());
        for (int i = 0; i < 3; ++i)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        apptest::shoot(view, QStringLiteral("rdp-row-details-%1x%2").arg(size.width()).arg(size.height()));
        QVERIFY2(area->width() >= 600, qPrintable(QString::number(area->width())));
        const int detailsLeft = details->mapTo(&view, QPoint(0, 0)).x();
        if (before - details->width() >= 600)
            QCOMPARE(detailsLeft, left + area->width());
        else
            QCOMPARE(area->width(), before);
        QVERIFY(detailsLeft + details->width() <= view.width());
        apptest::closeAllTabs(state);
    }

    void refusedProdTerminalStaysWhole_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1000x650") << QSize(1000, 650);
        QTest::newRow("1600x1000") << QSize(1600, 1000);
    }

    // A refused PROD terminal's message is centred in the part of the tab the column leaves,
    // whether the column stands beside the tab or lies over its trailing edge.
    void refusedProdTerminalStaysWhole()
    {
        QFETCH(QSize, size);
        LocalAuthenticator::setShared(std::make_unique<FakeLocalAuthenticator>(LocalAuthResult::Cancelled));
        const auto restore = qScopeGuard([] { LocalAuthenticator::setShared(nullptr); });
        ContentView view(apptest::makeAppState(), nullptr, ContentView::Options{});
        AppState &state = view.appState();
        view.resize(size);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        Session prod = apptest::sshSession("Primary DB", "127.0.0.1", 1, "ops");
        prod.environment = EnvironmentID::prod;
        state.addSession(prod);
        apptest::openTerminalTab(state, prod);
        const auto shownMessage = [&view]() -> QLabel * {
            for (auto *label : view.findChildren<QLabel *>("ProdGateMessage"))
                if (label->isVisibleTo(&view) && label->text() == "PROD authentication required")
                    return label;
            return nullptr;
        };
        QTRY_VERIFY(shownMessage());
        // The column: the window's child that holds the dashboard container, at its right edge.
        const auto column = [&view]() -> QWidget * {
            for (QWidget *w : view.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                if (w->isVisible() && w->findChild<QWidget *>("RightDashboardContainer"))
                    return w;
            return nullptr;
        };
        if (!column())
            view.toggleDashboardShortcut(); // opened by hand where it had folded away
        QTRY_VERIFY(column());
        QTest::qWait(600); // the column's slide
        for (int i = 0; i < 3; ++i)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        apptest::shoot(view, QStringLiteral("prod-refused-column-%1x%2").arg(size.width()).arg(size.height()));

        QLabel *message = shownMessage();
        QVERIFY(message);
        const QWidget *stack = view.findChild<QWidget *>("WorkspaceStack");
        const int stackLeft = stack->mapTo(&view, QPoint(0, 0)).x();
        const int columnLeft = column()->x();
        QCOMPARE(columnLeft + column()->width(), view.width());
        QVERIFY2(columnLeft < view.width() - 200, "the column is open");
        const QRect text = message->rect().translated(message->mapTo(&view, QPoint(0, 0)));
        const QString where = QStringLiteral("text %1..%2, uncovered %3..%4")
                                  .arg(text.left()).arg(text.right()).arg(stackLeft).arg(columnLeft);
        QVERIFY2(text.left() >= stackLeft && text.right() < columnLeft, qPrintable(where));
        QVERIFY2(std::abs(text.center().x() - (stackLeft + columnLeft) / 2) <= 12, qPrintable(where));
        apptest::closeAllTabs(state);
    }
};

OBRE_TEST(RightColumnWindowTest)
#include "RightColumnWindowTest.moc"
