// The tunnels sidebar: route lines and duplicates, the master bar's counts and switch, the
// cards' states, switch, duplicate and delete, the empty state and the window's requests.
#include "AppStateHarness.h"
#include "SaveShot.h"
#include "TestRegistry.h"

#include "logging/AuditLogStore.h"
#include "platform/UserDefaults.h"
#include "tunnels/ConnectivityRegistry.h"
#include "tunnels/TunnelCardRules.h"
#include "tunnels/ui/TunnelCardView.h"
#include "tunnels/ui/TunnelMasterControlBar.h"
#include "tunnels/ui/TunnelsSidebarPanel.h"

#include <QSignalSpy>
#include <QTest>

using namespace obre;
using namespace obre::test;

namespace {

TunnelConfig savedTunnel(const QString &label, const QString &port, const QUuid &sessionId = {})
{
    TunnelConfig t;
    t.label = label;
    t.localPort = port;
    t.destinationAddress = QStringLiteral("db");
    t.destinationPort = QStringLiteral("5432");
    if (!sessionId.isNull())
        t.targetSessionId = sessionId;
    t.targetSessionName = QStringLiteral("bastion");
    return t;
}

// A window model whose tunnels the registry lists at once.
struct Window {
    AppStateHarness harness;
    UserDefaults defaults{harness.folder.filePath(QStringLiteral("defaults.conf"))};
    AuditLogStore audit{std::nullopt, defaults};
    ConnectivityRegistry registry{harness.tunnels, harness.tunnelManager};
    std::unique_ptr<AppState> state;

    Window()
    {
        AppStateServices services = harness.services();
        services.audit = &audit;
        services.connectivity = &registry;
        state = std::make_unique<AppState>(services);
        registry.setDebounce(std::chrono::milliseconds(0));
        registry.wireUp();
    }
    void setState(const QUuid &id, TunnelLifecycleState s)
    {
        harness.tunnelManager.lifecycleStates.insert(id, s);
        emit harness.tunnelManager.lifecycleStatesChanged();
        registry.rebuild();
    }
};

} // namespace

class TunnelSidebarTest : public QObject {
    Q_OBJECT

private slots:
    void routeLines_data()
    {
        QTest::addColumn<bool>("direct");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("sshPort");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("expected");
        QTest::newRow("destination") << false << "" << "22" << "db" << ":1080 \u2192 db:5432";
        QTest::newRow("session") << false << "" << "22" << "" << ":1080 \u2192 bastion";
        QTest::newRow("direct user") << true << "ops" << "22" << "" << ":1080 \u2192 ops@jump";
        QTest::newRow("direct port") << true << "" << "2222" << "" << ":1080 \u2192 jump:2222";
    }
    void routeLines()
    {
        QFETCH(bool, direct);
        QFETCH(QString, user);
        QFETCH(QString, sshPort);
        QFETCH(QString, destination);
        TunnelConfig t = savedTunnel(QStringLiteral("t"), QStringLiteral("1080"));
        t.destinationAddress = destination;
        t.useDirectHost = direct;
        t.directHost = QStringLiteral("jump");
        t.directUsername = user;
        t.directSSHPort = sshPort;
        QTEST(tunnelRouteText(t), "expected");
    }

    void duplicates()
    {
        const TunnelConfig web = savedTunnel(QStringLiteral("Web"), QStringLiteral("8080"));
        const TunnelConfig other = savedTunnel(QStringLiteral("other"), QStringLiteral("8081"));
        const TunnelConfig first = duplicateTunnel(web, {web, other});
        QCOMPARE(first.label, QStringLiteral("Web Copy"));
        QCOMPARE(first.localPort, QStringLiteral("8082"));
        QVERIFY(first.id != web.id);
        QVERIFY(!first.autoStart);
        const TunnelConfig second = duplicateTunnel(web, {web, other, first});
        QCOMPARE(second.label, QStringLiteral("Web Copy 2"));
        QCOMPARE(second.localPort, QStringLiteral("8083"));
        QCOMPARE(duplicateTunnel(savedTunnel(QStringLiteral("top"), QStringLiteral("65534")), {}).localPort,
                 QStringLiteral("65534"));
        QCOMPARE(duplicateTunnel(savedTunnel(QStringLiteral("none"), QStringLiteral("x")), {}).localPort,
                 QStringLiteral("1"));
    }

    void masterBarCountsAndSwitch()
    {
        Window w;
        const Session bastion = makeSession(QStringLiteral("bastion"), SessionType::ssh);
        w.state->inventory().setSessions({bastion});
        const TunnelConfig a = savedTunnel(QStringLiteral("a"), QStringLiteral("1"), bastion.id);
        const TunnelConfig b = savedTunnel(QStringLiteral("b"), QStringLiteral("2"), QUuid::createUuid());
        const TunnelConfig c = savedTunnel(QStringLiteral("c"), QStringLiteral("3"), bastion.id);
        w.harness.tunnels.setTunnels({a, b, c});
        w.registry.rebuild();
        TunnelMasterControlBar bar(*w.state);
        w.setState(a.id, TunnelLifecycleState::active());
        w.setState(b.id, TunnelLifecycleState::failed(QStringLiteral("x")));
        QCOMPARE(bar.summaryText(), QStringLiteral("1 on \u00B7 1 off \u00B7 1 err"));
        QVERIFY(bar.switchIsOn());

        // On: the failed and stopped ones start, each through its own session only.
        bar.startAll();
        QCOMPARE(w.harness.tunnelManager.starts.size(), 2);
        QCOMPARE(w.harness.tunnelManager.starts[0].first.id, b.id);
        QVERIFY(!w.harness.tunnelManager.starts[0].second); // its session is gone: no namesake
        QCOMPARE(w.harness.tunnelManager.starts[1].second->id, bastion.id);

        // Off: the running one stops and its saved flag is cleared.
        bar.stopAll();
        QCOMPARE(w.harness.tunnelManager.stops, (QList<QPair<QUuid, bool>>{{a.id, true}}));

        w.setState(a.id, TunnelLifecycleState::starting());
        w.setState(b.id, TunnelLifecycleState::starting());
        w.setState(c.id, TunnelLifecycleState::failed(QStringLiteral("x")));
        QCOMPARE(bar.summaryText(), QStringLiteral("Updating\u2026"));
        QVERIFY(!bar.switchIsEnabled());
    }

    void cardsFollowTheManager()
    {
        Window w;
        const TunnelConfig t = savedTunnel(QStringLiteral("db"), QStringLiteral("15432"));
        w.harness.tunnels.setTunnels({t});
        TunnelCardView card(t, *w.state);
        QVERIFY(!card.state()); // no entry reads as stopped
        QVERIFY(!card.isTunnelRunning());
        w.setState(t.id, TunnelLifecycleState{TunnelLifecycleState::Case::reconnecting, 3, {}});
        QVERIFY(card.isTunnelRunning());
        QStringList asked;
        card.ask = [&](const QString &, const QString &message, const QStringList &) {
            asked << message;
            return QStringLiteral("Cancel");
        };
        card.confirmDelete();
        QCOMPARE(asked.first(),
                 QStringLiteral("The tunnel is currently running. It will be stopped and then permanently removed."));
        QCOMPARE(w.harness.tunnels.tunnels().size(), 1);

        card.setTunnelRunning(false);
        QCOMPARE(w.harness.tunnelManager.stops.last(), (QPair<QUuid, bool>{t.id, true}));
        emit card.clicked(); // the panel's business: a bare card selects nothing
        QVERIFY(!card.isSelected());
    }

    void panelEmptyStateRequestsAndCards()
    {
        Window w;
        TunnelsSidebarPanel panel(*w.state);
        QVERIFY(panel.showsEmptyState());
        QVERIFY(!panel.masterBar()->isVisibleTo(&panel));

        // Another part of the window asks for a new tunnel: the wizard opens for a new one.
        w.state->navigation().setAddingTunnel(true);
        QVERIFY(!w.state->navigation().isAddingTunnel());
        QVERIFY(w.state->navigation().isShowingTunnelWizard());
        QVERIFY(!w.state->navigation().editingTunnelId());
        w.state->navigation().closeTunnelWizard();

        TunnelConfig t = savedTunnel(QStringLiteral("web"), QStringLiteral("8080"));
        w.harness.tunnels.setTunnels({t});
        w.registry.rebuild();
        QTRY_COMPARE(panel.cards().size(), 1);
        QVERIFY(!panel.showsEmptyState());
        TunnelCardView *card = panel.cards().first();
        emit card->clicked();
        QVERIFY(card->isSelected());

        // Duplicate: a stopped copy, audited, and the wizard opens on it.
        card->duplicateTunnel();
        QCOMPARE(w.harness.tunnels.tunnels().size(), 2);
        const TunnelConfig copy = w.harness.tunnels.tunnels().last();
        QCOMPARE(copy.label, QStringLiteral("web Copy"));
        QCOMPARE(w.state->navigation().editingTunnelId(), std::optional<QUuid>(copy.id));
        QCOMPARE(w.audit.recentEvents().first().action, QStringLiteral("tunnel.duplicated"));
        w.registry.rebuild();
        QTRY_COMPARE(panel.cards().size(), 2);

        // Delete from a card: the record goes, the selection stays as it was.
        card = panel.cards().first();
        card->ask = [](const QString &, const QString &, const QStringList &) { return QStringLiteral("Delete"); };
        card->confirmDelete();
        QCOMPARE(w.harness.tunnels.tunnels().size(), 1);
        QCOMPARE(w.audit.recentEvents().first().action, QStringLiteral("tunnel.deleted"));
        QCOMPARE(w.state->navigation().selectedConnectivity()->id, t.id);
        w.registry.rebuild();
        QTRY_COMPARE(panel.cards().size(), 1);
    }

    void screenshots()
    {
        Window w;
        const Session bastion = makeSession(QStringLiteral("bastion"), SessionType::ssh);
        w.state->inventory().setSessions({bastion});
        {
            TunnelsSidebarPanel empty(*w.state);
            empty.resize(250, 500);
            empty.show();
            QVERIFY(QTest::qWaitForWindowExposed(&empty));
            test::saveShot(empty, QStringLiteral("tunnels-sidebar-empty"));
        }
        TunnelConfig running = savedTunnel(QStringLiteral("postgres"), QStringLiteral("15432"), bastion.id);
        TunnelConfig failed = savedTunnel(QStringLiteral("redis"), QStringLiteral("16379"), bastion.id);
        failed.destinationAddress = QStringLiteral("cache.internal");
        failed.destinationPort = QStringLiteral("6379");
        TunnelConfig stopped = savedTunnel(QStringLiteral("socks"), QStringLiteral("1080"));
        stopped.type = TunnelForwardingType::dynamic;
        stopped.destinationAddress.clear();
        stopped.useDirectHost = true;
        stopped.directHost = QStringLiteral("jump.example.net");
        stopped.directUsername = QStringLiteral("ops");
        w.harness.tunnels.setTunnels({running, failed, stopped});
        w.setState(running.id, TunnelLifecycleState::active());
        w.setState(failed.id,
                   TunnelLifecycleState::failed(QStringLiteral("Local port 16379 is already in use by another program.")));
        TunnelsSidebarPanel panel(*w.state);
        w.state->navigation().setSelectedConnectivity(ConnectivitySelection{ConnectivitySelection::Kind::ssh, running.id});
        panel.resize(250, 500);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QTRY_COMPARE(panel.cards().size(), 3);
        QCoreApplication::processEvents();
        test::saveShot(panel, QStringLiteral("tunnels-sidebar"));
    }
};

OBRE_TEST(TunnelSidebarTest)
#include "TunnelSidebarTest.moc"
