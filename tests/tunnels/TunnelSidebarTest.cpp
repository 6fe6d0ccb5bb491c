// The tunnels sidebar: route lines and duplicates, the master bar's counts and switch, the
// cards of each kind (states, switch, duplicate, delete, health check), the sections, the
// empty state and the window's requests.
#include "AppStateHarness.h"
#include "FreePort.h"
#include "SaveShot.h"
#include "TestRegistry.h"
#include "console/AppLogger.h"

#include "kubernetes/store/KubernetesStoreFile.h"
#include "kubernetes/workspace/KubernetesPortForwardManager.h"
#include "logging/AuditLogStore.h"
#include "monitoring/health/HealthCheckService.h"
#include "monitoring/ui/HealthCheckSheet.h"
#include "platform/ProcessRunner.h"
#include "platform/UserDefaults.h"
#include "model/ConnectivityRegistry.h"
#include "tunnels/SavedTunnels.h"
#include "tunnels/TunnelCardRules.h"
#include "tunnels/ui/ConnectivityCard.h"
#include "tunnels/ui/KubernetesPortForwardCardView.h"
#include "tunnels/ui/KubernetesWebUICardView.h"
#include "platform/ui/ProgressArc.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/SwitchToggle.h"
#include "tunnels/ui/TunnelCardView.h"
#include "tunnels/ui/TunnelDetailsView.h"
#include "tunnels/ui/TunnelMasterControlBar.h"
#include "tunnels/ui/TunnelTopologyRow.h"
#include "tunnels/ui/TunnelsSidebarPanel.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QMessageBox>
#include <QTimer>
#include <QEnterEvent>
#include <QToolButton>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QPointer>
#include <QTest>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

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

// A stand-in for kubectl: listens on the forward's local port and echoes each connection,
// after saying where it forwards from as kubectl does.
constexpr const char *stubKubectl = R"PY(#!/usr/bin/env python3
import socket, sys, threading
def echo(peer):
    data = peer.recv(65536)
    while data:
        peer.sendall(data)
        data = peer.recv(65536)
    peer.close()
local, _, remote = sys.argv[-1].partition(chr(58))
server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(("127.0.0.1", int(local)))
server.listen(4)
print("Forwarding from 127.0.0.1:%s -> %s" % (local, remote), flush=True)
while True:
    peer, _ = server.accept()
    threading.Thread(target=echo, args=(peer,), daemon=True).start()
)PY";


UnifiedTunnel webUI(const QString &name, TunnelLifecycleState state, int port = 43127)
{
    UnifiedTunnel entry;
    entry.id = QUuid::createUuid();
    entry.label = name;
    entry.localPort = port;
    entry.state = state;
    entry.metadata = KubernetesWebUIMetadata{QUuid::createUuid(), QUuid::createUuid(), QStringLiteral("shop"),
                                             QStringLiteral("service"), QStringLiteral("monitoring"), name,
                                             QStringLiteral("Grafana"), QStringLiteral("port-forward")};
    return entry;
}

// A window model whose tunnels, port forwards and web UIs the registry lists at once.
struct Window {
    AppStateHarness harness;
    UserDefaults defaults{harness.folder.filePath(QStringLiteral("defaults.conf"))};
    AuditLogStore audit{std::nullopt, defaults};
    AppLogger logger;
    ConnectivityRegistry registry;
    KubernetesStore kubernetes;
    KubernetesClusterRecord cluster;
    std::unique_ptr<KubernetesPortForwardManager> forwards;
    QList<UnifiedTunnel> webUIs;
    HealthCheckService health{[this] {
        DiagnosticsSources sources;
        sources.tunnels = &harness.tunnels;
        sources.tunnelStates = &harness.tunnelManager;
        return sources;
    }()};
    std::unique_ptr<AppState> state;

    // `fallbackPort`: the one port a forward whose saved port is taken may go to; none by default.
    explicit Window(std::optional<int> fallbackPort = std::nullopt)
    {
        addSavedTunnels(registry, harness.tunnels, harness.tunnelManager);
        kubernetes.load(KubernetesStoreFile(harness.folder.path()));
        cluster.contextName = cluster.clusterName = QStringLiteral("shop");
        kubernetes.setClusters({cluster});
        const QString kubectl = harness.folder.filePath(QStringLiteral("kubectl"));
        QFile script(kubectl);
        if (script.open(QIODevice::WriteOnly))
            script.write(stubKubectl);
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        KubernetesPortForwardManager::Environment environment(
            [this](const QUuid &) { return std::optional(harness.folder.filePath(QStringLiteral("one.yaml"))); },
            [kubectl] { return std::optional(kubectl); });
        environment.audit = &audit;
        environment.killGrace = std::chrono::milliseconds(300);
        // By default no port to give way to: a forward whose port is taken fails.
        environment.fallbackFirstPort = fallbackPort.value_or(1);
        environment.fallbackLastPort = fallbackPort.value_or(0);
        forwards = std::make_unique<KubernetesPortForwardManager>(kubernetes, environment);

        AppStateServices services = harness.services();
        services.audit = &audit;
        services.logger = &logger;
        services.connectivity = &registry;
        services.kubernetesStore = &kubernetes;
        services.kubernetesPortForwards = forwards.get();
        services.healthChecks = &health;
        state = std::make_unique<AppState>(services);
        registry.addSource([this] { return forwards->unifiedTunnels(); });
        registry.addSource([this] { return webUIs; });
        registry.watch(forwards.get(), &KubernetesPortForwardManager::changed);
        registry.watch(&kubernetes, &KubernetesStore::portForwardsChanged);
        registry.setDebounce(std::chrono::milliseconds(0));
        registry.wireUp();
    }
    kube::KubernetesPortForward addForward(const QString &label, int localPort)
    {
        const auto added = forwards->add(cluster, {label, QString::number(localPort), QStringLiteral("80"),
                                                   QStringLiteral("shop"), QStringLiteral("Service"),
                                                   QStringLiteral("frontend")});
        return added.value_or(kube::KubernetesPortForward{});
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

    static void hover(QWidget *card)
    {
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), card->mapToGlobal(QPointF(10, 10)));
        QApplication::sendEvent(card, &enter);
    }
    // The section title above the card's section: the list's rebuild makes it anew.
    static QWidget *sectionHeaderBeside(QWidget *card)
    {
        for (QWidget *child : card->parentWidget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (!qobject_cast<ConnectivityCard *>(child))
                return child;
        return nullptr;
    }
    // Changes keyed to running take 0.15 s on the ease-in-out curve.
    static void expectRunningMotion(const QList<const MotionValue *> &moving)
    {
        for (const MotionValue *value : moving) {
            QCOMPARE(value->motion().curve, Motion::Curve::easeInOut);
            QCOMPARE(value->motion().durationMs, 150);
        }
    }

    // The entries of the menu a right click opens: "-" for a divider, "!" before a destructive one.
    static QStringList menuOf(QWidget *widget)
    {
        QStringList entries;
        QTimer::singleShot(0, widget, [&entries] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (const QAction *action : menu->actions())
                entries << (action->isSeparator() ? u"-"_s
                                                  : (action->property("destructive").toBool() ? u"!"_s : QString())
                                + action->text());
            menu->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), widget->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(widget, &event);
        return entries;
    }

private slots:
    // The delete alert as the user meets it: the question as its message, the consequence
    // under it, "Delete" first and the default, "Cancel" after it.
    void deleteAlertAsksAndExplains()
    {
        QWidget parent;
        QStringList seen;
        QTimer::singleShot(0, [&seen] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            seen << box->text() << box->informativeText();
            for (QAbstractButton *button : box->buttons())
                seen << button->text();
            seen << box->defaultButton()->text();
            box->reject();
        });
        QVERIFY(!confirmDeletion(&parent, {}, QStringLiteral("Delete \"web\"?"),
                                 QStringLiteral("This will permanently remove the tunnel configuration. This cannot be undone.")));
        QCOMPARE(seen, (QStringList{QStringLiteral("Delete \"web\"?"),
                                    QStringLiteral("This will permanently remove the tunnel configuration. This cannot be undone."),
                                    QStringLiteral("Delete"), QStringLiteral("Cancel"), QStringLiteral("Delete")}));
    }

    void routeLines_data()
    {
        QTest::addColumn<bool>("direct");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("sshPort");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("expected");
        QTest::newRow("destination") << false << ""
                                     << "22"
                                     << "db"
                                     << ":1080 \u2192 db:5432";
        QTest::newRow("session") << false << ""
                                 << "22"
                                 << ""
                                 << ":1080 \u2192 bastion";
        QTest::newRow("direct user") << true << "ops"
                                     << "22"
                                     << ""
                                     << ":1080 \u2192 ops@jump";
        QTest::newRow("direct port") << true << ""
                                     << "2222"
                                     << ""
                                     << ":1080 \u2192 jump:2222";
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
        // A running, auto-started tunnel that opens its page: the copy is stopped and does neither,
        // and keeps every other field.
        TunnelConfig web = savedTunnel(QStringLiteral("Web"), QStringLiteral("8080"));
        web.autoStart = web.isRunning = web.openWebOnStart = true;
        web.useDirectHost = true;
        web.directHost = QStringLiteral("jump");
        const TunnelConfig other = savedTunnel(QStringLiteral("other"), QStringLiteral("8081"));
        const TunnelConfig first = duplicateTunnel(web, {web, other});
        QCOMPARE(first.label, QStringLiteral("Web Copy"));
        QCOMPARE(first.localPort, QStringLiteral("8082"));
        QVERIFY(first.id != web.id);
        QVERIFY(!first.autoStart && !first.isRunning && !first.openWebOnStart);
        TunnelConfig expected = web;
        expected.id = first.id;
        expected.label = first.label;
        expected.localPort = first.localPort;
        expected.autoStart = expected.isRunning = expected.openWebOnStart = false;
        QCOMPARE(first, expected);
        const TunnelConfig second = duplicateTunnel(web, {web, other, first});
        QCOMPARE(second.label, QStringLiteral("Web Copy 2"));
        QCOMPARE(second.localPort, QStringLiteral("8083"));
        QCOMPARE(duplicateTunnel(savedTunnel(QStringLiteral("top"), QStringLiteral("65534")), {}).localPort,
                 QStringLiteral("65534"));
        QCOMPARE(duplicateTunnel(savedTunnel(QStringLiteral("none"), QStringLiteral("x")), {}).localPort,
                 QStringLiteral("1"));
        // A number past every port, even past an int, is kept as the base it is, signless.
        QCOMPARE(duplicateTunnel(savedTunnel(QStringLiteral("huge"), QStringLiteral("+4294967296")), {}).localPort,
                 QStringLiteral("4294967296"));
        // Only digits count as a port: a blank around one makes it no port at all.
        QCOMPARE(duplicateTunnel(savedTunnel(QStringLiteral("padded"), QStringLiteral(" 8080")), {}).localPort,
                 QStringLiteral("1"));
        QCOMPARE(duplicateTunnel(web, {web, savedTunnel(QStringLiteral("padded"), QStringLiteral("8081 "))}).localPort,
                 QStringLiteral("8081"));
    }

    // Each card's menu, entries in order with its dividers; the deleting entry is drawn as one.
    void cardMenus()
    {
        Window w;
        const TunnelConfig t = savedTunnel(QStringLiteral("web"), QStringLiteral("8080"));
        w.harness.tunnels.setTunnels({t});
        TunnelCardView tunnelCard(t, *w.state);
        QCOMPARE(menuOf(&tunnelCard), (QStringList{u"Edit Tunnel"_s, u"-"_s, u"Check Health"_s, u"Duplicate Tunnel"_s,
                                                   u"-"_s, u"!Delete Tunnel"_s}));
        const kube::KubernetesPortForward forward = w.addForward(QStringLiteral("fw"), int(freeLoopbackPort()));
        KubernetesPortForwardCardView forwardCard(forward, *w.state);
        QCOMPARE(menuOf(&forwardCard), QStringList{u"!Delete Port Forward"_s});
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
        // The summary follows the dot, 11 points wide with its halo while anything is on, 7 else.
        bar.resize(320, bar.sizeHint().height());
        bar.show();
        const QLabel *summary = bar.findChild<QLabel *>();
        QTRY_COMPARE(summary->x(), 12 + 11 + 8);

        // On: the failed and stopped ones start, each through its own session, or the session of
        // its stored name when its own is gone.
        bar.startAll();
        QCOMPARE(w.harness.tunnelManager.starts.size(), 2);
        QCOMPARE(w.harness.tunnelManager.starts[0].first.id, b.id);
        QVERIFY(w.harness.tunnelManager.starts[0].second);
        QCOMPARE(w.harness.tunnelManager.starts[0].second->id, bastion.id);
        QCOMPARE(w.harness.tunnelManager.starts[1].second->id, bastion.id);

        // Off: the running one stops and its saved flag is cleared.
        bar.stopAll();
        QCOMPARE(w.harness.tunnelManager.stops, (QList<QPair<QUuid, bool>>{{a.id, true}}));

        w.setState(a.id, TunnelLifecycleState::starting());
        w.setState(b.id, TunnelLifecycleState::starting());
        w.setState(c.id, TunnelLifecycleState::failed(QStringLiteral("x")));
        QCOMPARE(bar.summaryText(), QStringLiteral("Updating\u2026"));
        QVERIFY(!bar.switchIsEnabled());

        // A reconnecting tunnel is on and still moving; a stopped one keeps the counts shown.
        w.setState(a.id, {TunnelLifecycleState::Case::reconnecting, 1, {}});
        QCOMPARE(bar.summaryText(), QStringLiteral("1 on \u00B7 1 err"));
        QVERIFY(bar.switchIsOn());
        QVERIFY(!bar.switchIsEnabled());
        w.setState(a.id, TunnelLifecycleState::stopped());
        QCOMPARE(bar.summaryText(), QStringLiteral("1 off \u00B7 1 err"));
        QVERIFY(!bar.switchIsOn());
        QVERIFY(!bar.switchIsEnabled());
        QTRY_COMPARE(summary->x(), 12 + 7 + 8);
    }

    // A failed tunnel whose session is gone under its id and under its name still goes to the
    // manager, without a session, so that it fails again with the manager's own reason.
    void masterSwitchHandsOverATunnelWithoutASession()
    {
        Window w;
        w.state->inventory().setSessions({makeSession(QStringLiteral("other"), SessionType::ssh)});
        TunnelConfig orphan = savedTunnel(QStringLiteral("orphan"), QStringLiteral("1"), QUuid::createUuid());
        orphan.targetSessionName = QStringLiteral("gone");
        w.harness.tunnels.setTunnels({orphan});
        w.registry.rebuild();
        TunnelMasterControlBar bar(*w.state);
        w.setState(orphan.id, TunnelLifecycleState::failed(QStringLiteral("x")));
        QCOMPARE(bar.summaryText(), QStringLiteral("1 err"));
        bar.startAll();
        QCOMPARE(w.harness.tunnelManager.starts.size(), 1);
        QCOMPARE(w.harness.tunnelManager.starts[0].first.id, orphan.id);
        QVERIFY(!w.harness.tunnelManager.starts[0].second);
    }

    // Port forwards: on starts the stopped ones of clusters still saved (one whose cluster is
    // gone stays stopped, without a word), off stops the running ones; web UI forwards are
    // neither counted nor touched.
    void masterSwitchDrivesPortForwards()
    {
        Window w;
        TunnelMasterControlBar bar(*w.state);
        w.webUIs = {webUI(QStringLiteral("grafana"), TunnelLifecycleState::stopped())};
        w.registry.rebuild();
        QCOMPARE(bar.summaryText(), QString());
        QVERIFY(!bar.switchIsOn());
        QVERIFY(bar.switchIsEnabled());
        bar.startAll();
        QVERIFY(!bar.switchIsOn());

        const kube::KubernetesPortForward shop = w.addForward(QStringLiteral("shop"), int(freeLoopbackPort()));
        KubernetesClusterRecord gone;
        gone.contextName = gone.clusterName = QStringLiteral("gone");
        w.kubernetes.setClusters({w.cluster, gone});
        const auto orphan = w.forwards->add(gone, {QStringLiteral("orphan"), QString::number(freeLoopbackPort()),
                                                   QStringLiteral("80"), QStringLiteral("shop"),
                                                   QStringLiteral("Service"), QStringLiteral("frontend")});
        QVERIFY(orphan);
        w.kubernetes.setClusters({w.cluster});
        w.registry.rebuild();
        QCOMPARE(bar.summaryText(), QStringLiteral("2 off"));
        const auto stateOf = [&](const QUuid &id) {
            for (const UnifiedTunnel &entry : w.registry.unified())
                if (entry.id == id)
                    return entry.state.state;
            return TunnelLifecycleState::Case::failed;
        };
        bar.startAll();
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(shop.id), TunnelLifecycleState::Case::active, 60000);
        QCOMPARE(stateOf(orphan->id), TunnelLifecycleState::Case::stopped);
        QCOMPARE(stateOf(w.webUIs.first().id), TunnelLifecycleState::Case::stopped);
        QTRY_COMPARE(bar.summaryText(), QStringLiteral("1 on \u00B7 1 off"));
        QVERIFY(bar.switchIsOn());
        for (const LogMessage &line : AppLogger::shared().logs())
            QVERIFY2(!line.text.contains(QStringLiteral("orphan")), qPrintable(line.text));

        bar.stopAll();
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(shop.id), TunnelLifecycleState::Case::stopped, 60000);
        QVERIFY(!w.forwards->isRunning(shop.id));
        QTRY_COMPARE(bar.summaryText(), QStringLiteral("2 off"));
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

    // The buttons a card shows under the pointer fade in over 0.12 s and out again when it
    // leaves; a leave midway turns them back from where they are.
    void hoverButtonsFadeWithThePointer_data()
    {
        QTest::addColumn<bool>("forward");
        QTest::newRow("tunnel: edit and delete") << false;
        QTest::newRow("port forward: delete") << true;
    }
    void hoverButtonsFadeWithThePointer()
    {
        QFETCH(bool, forward);
        Window w;
        const TunnelConfig t = savedTunnel(QStringLiteral("db"), QStringLiteral("15432"));
        w.harness.tunnels.setTunnels({t});
        std::unique_ptr<ConnectivityCard> card;
        if (forward)
            card = std::make_unique<KubernetesPortForwardCardView>(w.addForward(QStringLiteral("api"), 18090), *w.state);
        else
            card = std::make_unique<TunnelCardView>(t, *w.state);
        card->resize(250, 60);
        card->show();
        QVERIFY(QTest::qWaitForWindowExposed(card.get()));
        const QList<QToolButton *> buttons = card->findChildren<QToolButton *>();
        QCOMPARE(buttons.size(), forward ? 1 : 2);
        const auto opacity = [&buttons] {
            return static_cast<QGraphicsOpacityEffect *>(buttons.first()->graphicsEffect())->opacity();
        };
        QVERIFY(!buttons.first()->isVisible());
        QCOMPARE(card->hoverMotion().motion().durationMs, 120);

        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), card->mapToGlobal(QPointF(10, 10)));
        QApplication::sendEvent(card.get(), &enter);
        QVERIFY(card->isHovered());
        QVERIFY(card->hoverMotion().isMoving());
        QTRY_VERIFY(buttons.first()->isVisible() && opacity() > 0);
        if (QTest::qWaitFor([&] { return opacity() > 0.3; }, 2000) && opacity() < 1.0)
            test::saveShot(*card, QStringLiteral("tunnel-card-hover-fading-in"));
        QTRY_COMPARE(opacity(), 1.0);
        test::saveShot(*card, QStringLiteral("tunnel-card-hovered"));
        for (QToolButton *button : buttons)
            QVERIFY(button->isVisible());

        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(card.get(), &leave);
        QVERIFY(!card->isHovered());
        QVERIFY(buttons.first()->isVisible()); // fading, not gone at once
        QTRY_VERIFY(!buttons.first()->isVisible());
        QCOMPARE(opacity(), 0.0);

        // Back in, out again before the buttons are whole: no jump either way.
        QApplication::sendEvent(card.get(), &enter);
        QTRY_VERIFY(opacity() > 0);
        const double midway = opacity();
        QApplication::sendEvent(card.get(), &leave);
        QVERIFY(std::abs(opacity() - midway) < 0.3);
        QTRY_VERIFY(!buttons.first()->isVisible());
    }

    // A long reason on a card of the sidebar's width wraps over two lines that stay inside the
    // card, the second ending in "…", with the whole reason on hover; a short one shows whole.
    void failureReasonWrapsThenElides()
    {
        Window w;
        const TunnelConfig t = savedTunnel(QStringLiteral("db"), QStringLiteral("15432"));
        w.harness.tunnels.setTunnels({t});
        const QString reason = QStringLiteral(
            "SSH key not accepted \u2014 the server refused every key your agent and key files offered; add your "
            "public key to the server's authorized_keys, or open a terminal to the host first.");
        w.setState(t.id, TunnelLifecycleState::failed(reason));
        TunnelsSidebarPanel panel(*w.state);
        panel.resize(250, 400);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // The panel makes its cards again as the list changes: look each time.
        const auto statusLine = [&panel]() -> const CardStatusLine * {
            const auto *card = panel.allCards().isEmpty() ? nullptr : qobject_cast<TunnelCardView *>(panel.allCards().first());
            return card ? card->statusLine() : nullptr;
        };
        QTRY_VERIFY(statusLine() && statusLine()->shownLines().size() == 2);
        QCoreApplication::processEvents();
        QWidget *card = panel.allCards().first();
        const CardStatusLine *line = statusLine();
        const QStringList lines = line->shownLines();
        QVERIFY2(lines.last().endsWith(QChar(0x2026)), qPrintable(lines.join('|')));
        QVERIFY(reason.startsWith(lines.first()));
        QCOMPARE(line->toolTip(), reason);
        QCOMPARE(line->text(), reason);
        QLabel *label = nullptr;
        for (QLabel *candidate : line->findChildren<QLabel *>())
            if (!candidate->text().isEmpty())
                label = candidate;
        QVERIFY(label);
        for (const QString &shown : lines)
            QVERIFY2(QFontMetrics(label->font()).horizontalAdvance(shown) <= label->width(), qPrintable(shown));
        // Nothing drawn past the card's frame.
        const QRect inCard(label->mapTo(card, QPoint(0, 0)), label->size());
        QVERIFY2(card->rect().contains(inCard), qPrintable(QStringLiteral("%1,%2 %3x%4 in %5x%6")
                                                              .arg(inCard.x()).arg(inCard.y()).arg(inCard.width())
                                                              .arg(inCard.height()).arg(card->width()).arg(card->height())));
        QCOMPARE(label->height(), QFontMetrics(label->font()).lineSpacing() * 2 + 2);
        test::saveShot(panel, QStringLiteral("tunnel-card-long-reason"));

        // The pointer on the card brings its edit and delete buttons; the reason keeps its lines.
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), card->mapToGlobal(QPointF(10, 10)));
        QApplication::sendEvent(card, &enter);
        QTRY_VERIFY(!card->findChildren<QToolButton *>().isEmpty()
                    && card->findChildren<QToolButton *>().first()->isVisible());
        QCoreApplication::processEvents();
        QCOMPARE(statusLine()->shownLines(), lines);
        test::saveShot(panel, QStringLiteral("tunnel-card-long-reason-hovered"));

        const QString shortReason = QStringLiteral("Local port 15432 is already in use.");
        w.setState(t.id, TunnelLifecycleState::failed(shortReason));
        QTRY_VERIFY(statusLine() && statusLine()->shownLines().join(' ') == shortReason);
        QVERIFY(statusLine()->toolTip().isEmpty());
    }

    void panelEmptyStateRequestsAndCards()
    {
        Window w;
        // A request made while no panel was on screen is answered by the panel that comes,
        // so the flag does not stay set and swallow every later request.
        w.state->navigation().setAddingTunnel(true);
        {
            TunnelsSidebarPanel early(*w.state);
            QVERIFY(!w.state->navigation().isAddingTunnel());
            QVERIFY(w.state->navigation().isShowingTunnelWizard());
        }
        w.state->navigation().closeTunnelWizard();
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
        QVERIFY(w.state->navigation().isShowingTunnelWizard());
        QTRY_VERIFY(!w.logger.logs().isEmpty());
        QCOMPARE(w.logger.logs().last().text, QStringLiteral("Duplicated tunnel 'web' \u2192 'web Copy' (:8081)"));
        QCOMPARE(w.logger.logs().last().source, LogSource::tunnels);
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

    // A port forward's card runs a real (stub) kubectl: the switch starts it, bytes go
    // through its local port, a busy port fails it with the reason under the route, and the
    // confirmed delete ends the child and removes the saved forward.
    // A forward whose saved port is taken runs on the port it gave way to: its card, the
    // details' topology and their browser address name that port.
    void portForwardNamesThePortItGaveWayTo()
    {
        QTcpServer holder;
        QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
        const int fallback = int(freeLoopbackPort());
        Window w(fallback);
        const kube::KubernetesPortForward forward = w.addForward(QStringLiteral("web"), holder.serverPort());
        KubernetesPortForwardCardView card(forward, *w.state);
        card.setForwardRunning(true);
        QTRY_VERIFY_WITH_TIMEOUT(card.state() && card.state()->state == TunnelLifecycleState::Case::active, 20000);
        const QString route = QStringLiteral(":%1 \u2192 service/frontend:80").arg(fallback);
        QVERIFY(std::ranges::any_of(card.findChildren<ElidedLabel *>(),
                                    [&](const ElidedLabel *label) { return label->fullText() == route; }));
        TunnelDetailsView details(w.kubernetes.portForwards().first(), *w.state, {});
        QCOMPARE(details.browserURL(), QUrl(QStringLiteral("http://127.0.0.1:%1").arg(fallback)));
        const auto *topology = details.findChild<TunnelTopologyRow *>();
        QVERIFY(topology);
        QCOMPARE(topology->nodes()[0].subtitle, QStringLiteral("localhost:%1").arg(fallback));
        card.setForwardRunning(false);
        QTRY_VERIFY_WITH_TIMEOUT(w.forwards->findChildren<ProcessRunner *>().isEmpty(), 20000);
    }

    void portForwardCardRunsThroughKubectl()
    {
        Window w;
        const int port = int(freeLoopbackPort());
        const kube::KubernetesPortForward forward = w.addForward(QStringLiteral("web"), port);
        KubernetesPortForwardCardView card(forward, *w.state);
        QCOMPARE(KubernetesPortForwardCardView::routeText(forward),
                 QStringLiteral(":%1 \u2192 service/frontend:80").arg(port));
        QVERIFY(!card.state()); // no entry reads as stopped
        QVERIFY(card.statusText().isEmpty());

        card.setForwardRunning(true);
        QTRY_VERIFY_WITH_TIMEOUT(card.isForwardRunning(), 20000);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(port));
        QVERIFY(socket.waitForConnected(20000));
        QByteArray echoed;
        connect(&socket, &QTcpSocket::readyRead, &socket, [&] { echoed += socket.readAll(); });
        socket.write("ping");
        QVERIFY(socket.waitForBytesWritten(20000));
        QTRY_COMPARE_WITH_TIMEOUT(echoed, QByteArray("ping"), 20000);
        socket.close();

        QStringList asked;
        card.ask = [&](const QString &title, const QString &message, const QStringList &) {
            asked << title << message;
            return QStringLiteral("Cancel");
        };
        card.confirmDelete();
        QCOMPARE(asked, (QStringList{QStringLiteral("Delete \"web\"?"),
                                     QStringLiteral("The port forward is currently running. It will be stopped and "
                                                    "then permanently removed.")}));
        QCOMPARE(w.kubernetes.portForwards().size(), 1);

        // The same local port again, with no other free: the manager refuses it and the card says why.
        const kube::KubernetesPortForward second = w.addForward(QStringLiteral("again"), port);
        KubernetesPortForwardCardView busy(second, *w.state);
        busy.setForwardRunning(true);
        QTRY_COMPARE(busy.state()->state, TunnelLifecycleState::Case::failed);
        QCOMPARE(busy.statusText(), w.forwards->state(second.id).reason);
        QVERIFY(!busy.isForwardRunning());

        card.ask = [](const QString &, const QString &, const QStringList &) { return QStringLiteral("Delete"); };
        card.confirmDelete();
        QCOMPARE(w.kubernetes.portForwards().size(), 1);
        QCOMPARE(w.kubernetes.portForwards().first().id, second.id);
        QVERIFY(!card.state());
        QTRY_VERIFY_WITH_TIMEOUT(w.forwards->findChildren<ProcessRunner *>().isEmpty(), 20000);

        // Its cluster gone, the switch starts nothing.
        w.kubernetes.setClusters({});
        busy.setForwardRunning(true);
        QCOMPARE(busy.state()->state, TunnelLifecycleState::Case::failed);
        QVERIFY(w.forwards->findChildren<ProcessRunner *>().isEmpty());
    }

    // What a port forward's card shows in each state the manager publishes: the tile, the
    // border, the status line, the switch and what the delete alert says of it.
    static QStringList lookOf(KubernetesPortForwardCardView &card)
    {
        QString message;
        card.ask = [&message](const QString &, const QString &informative, const QStringList &) {
            message = informative;
            return QStringLiteral("Cancel");
        };
        card.confirmDelete();
        card.grab(); // the border takes its colour as the card paints
        const SwitchToggle *runSwitch = card.runSwitch();
        return {card.tile()->isSpinning() ? u"spinner"_s : card.tile()->symbol(),
                QString::number(card.tile()->fillMotion().target().toDouble()),
                card.borderMotion().target().value<QColor>().name(QColor::HexArgb),
                card.statusText(),
                runSwitch->isChecked() ? u"on"_s : u"off"_s,
                runSwitch->isEnabled() ? u"enabled"_s : u"disabled"_s,
                message};
    }
    void portForwardCardShowsEachState()
    {
        Window w;
        const int port = int(freeLoopbackPort());
        const kube::KubernetesPortForward forward = w.addForward(QStringLiteral("web"), port);
        KubernetesPortForwardCardView card(forward, *w.state);
        const QString removes = QStringLiteral("This will permanently remove the port forward.");
        const QString stopsFirst =
            QStringLiteral("The port forward is currently running. It will be stopped and then permanently removed.");
        const QStringList idle{u"bolt.slash"_s, u"0.08"_s, u"#ff34373f"_s, QString(), u"off"_s, u"enabled"_s, removes};
        QCOMPARE(lookOf(card), idle); // no entry looks stopped

        // A kubectl that has not said where it listens yet keeps the forward starting.
        const QString kubectl = w.harness.folder.filePath(QStringLiteral("kubectl"));
        QFile script(kubectl);
        QVERIFY(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write("#!/bin/sh\nexec sleep 120\n");
        script.close();
        card.setForwardRunning(true);
        QTRY_VERIFY(card.state());
        QCOMPARE(card.state()->state, TunnelLifecycleState::Case::starting);
        QCOMPARE(lookOf(card), (QStringList{u"spinner"_s, u"0.08"_s, u"#ff34373f"_s, u"Connecting\u2026"_s, u"off"_s,
                                            u"disabled"_s, removes}));
        card.setForwardRunning(false);
        QCOMPARE(card.state()->state, TunnelLifecycleState::Case::stopped);
        QCOMPARE(lookOf(card), idle);
        QTRY_VERIFY_WITH_TIMEOUT(w.forwards->findChildren<ProcessRunner *>().isEmpty(), 20000);

        QVERIFY(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write(stubKubectl);
        script.close();
        card.setForwardRunning(true);
        QTRY_VERIFY_WITH_TIMEOUT(card.isForwardRunning(), 20000);
        QCOMPARE(lookOf(card), (QStringList{u"bolt.fill"_s, u"0.2"_s, u"#593b82f6"_s, QString(), u"on"_s, u"enabled"_s,
                                            stopsFirst}));

        // Another forward on the busy port fails with its reason, its switch off and usable.
        KubernetesPortForwardCardView busy(w.addForward(QStringLiteral("again"), port), *w.state);
        busy.setForwardRunning(true);
        QTRY_VERIFY(busy.state());
        const QString reason = busy.state()->reason;
        QVERIFY(reason.contains(QString::number(port)));
        QCOMPARE(lookOf(busy), (QStringList{u"bolt.slash"_s, u"0.08"_s, u"#73fc8181"_s, reason, u"off"_s,
                                            u"enabled"_s, removes}));

        card.setForwardRunning(false);
        QTRY_VERIFY_WITH_TIMEOUT(w.forwards->findChildren<ProcessRunner *>().isEmpty(), 20000);
    }

    // A web UI's card by state: its route, its one action and its status line.
    void webUICardStates_data()
    {
        QTest::addColumn<TunnelLifecycleState>("state");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("look"); // tile, its fill, border, the spinner in place of a button
        using S = TunnelLifecycleState;
        const QString greyed = QStringLiteral("globe.badge.chevron.backward");
        QTest::newRow("active") << S::active() << ":43127 \u2192 service/grafana"
                                << "Stop"
                                << "" << QStringList{"globe", "0.2", "#5910b981", "no spinner"};
        QTest::newRow("reconnecting") << S{S::Case::reconnecting, 2, {}} << ":43127 \u2192 service/grafana"
                                      << "Stop"
                                      << "" << QStringList{"spinner", "0.2", "#5910b981", "no spinner"};
        QTest::newRow("stopped") << S::stopped() << "\u2014 \u2192 service/grafana"
                                 << "Start"
                                 << "" << QStringList{greyed, "0.08", "#ff34373f", "no spinner"};
        QTest::newRow("starting") << S::starting() << ":43127 \u2192 service/grafana"
                                  << ""
                                  << "Connecting\u2026" << QStringList{"spinner", "0.08", "#ff34373f", "spinner"};
        QTest::newRow("failed") << S::failed(QStringLiteral("Could not allocate local port"))
                                << ":43127 \u2192 service/grafana"
                                << ""
                                << "Could not allocate local port"
                                << QStringList{greyed, "0.08", "#73fc8181", "no spinner"};
    }
    void webUICardStates()
    {
        QFETCH(TunnelLifecycleState, state);
        QFETCH(QString, action);
        Window w;
        const UnifiedTunnel entry = webUI(QStringLiteral("grafana"), state);
        KubernetesWebUICardView card(entry, *w.state);
        QTEST(KubernetesWebUICardView::routeText(entry), "route");
        QCOMPARE(KubernetesWebUICardView::subtitleText(entry), QStringLiteral("shop \u00B7 monitoring \u00B7 via port-forward"));
        QCOMPARE(card.actionTitle(), action);
        QTEST(card.statusText(), "status");
        card.grab(); // the border takes its colour as the card paints
        const auto *spinner = card.findChild<ProgressArc *>();
        QVERIFY(spinner);
        const QStringList look{card.tile()->isSpinning() ? u"spinner"_s : card.tile()->symbol(),
                               QString::number(card.tile()->fillMotion().target().toDouble()),
                               card.borderMotion().target().value<QColor>().name(QColor::HexArgb),
                               spinner->isVisibleTo(&card) ? u"spinner"_s : u"no spinner"_s};
        QTEST(look, "look");
        card.triggerAction();
        QCOMPARE(w.harness.webUI.stops.size(), action == u"Stop" ? 1 : 0);
        QCOMPARE(w.harness.webUI.rebinds, action == u"Start" ? QList<QUuid>{entry.id} : QList<QUuid>{});
    }

    // An entry without web UI details falls back to its label and shows only its port.
    void webUICardWithoutItsDetails()
    {
        Window w;
        UnifiedTunnel entry = webUI(QStringLiteral("grafana"), TunnelLifecycleState::active());
        entry.label = QStringLiteral("metrics board");
        entry.metadata = SshTunnelMetadata{};
        KubernetesWebUICardView card(entry, *w.state);
        QCOMPARE(KubernetesWebUICardView::routeText(entry), QStringLiteral(":43127"));
        QCOMPARE(KubernetesWebUICardView::subtitleText(entry), QStringLiteral("metrics board"));
        QCOMPARE(card.accessibleName(), QStringLiteral("metrics board"));
    }

    // One section per kind, in order, each counting its entries; a click on any card
    // selects that kind's item.
    void panelSections()
    {
        Window w;
        TunnelsSidebarPanel panel(*w.state);
        w.webUIs = {webUI(QStringLiteral("grafana"), TunnelLifecycleState::active())};
        w.registry.rebuild();
        QTRY_COMPARE(panel.sectionTitles(), QStringList{QStringLiteral("KUBERNETES WEB UI 1")});
        const kube::KubernetesPortForward forward = w.addForward(QStringLiteral("web"), int(freeLoopbackPort()));
        const TunnelConfig t = savedTunnel(QStringLiteral("db"), QStringLiteral("15432"));
        w.harness.tunnels.setTunnels({t});
        w.registry.rebuild();
        QTRY_COMPARE(panel.sectionTitles(),
                     (QStringList{QStringLiteral("SSH TUNNELS 1"), QStringLiteral("KUBERNETES PORT FORWARDS 1"),
                                  QStringLiteral("KUBERNETES WEB UI 1")}));
        const QList<ConnectivityCard *> cards = panel.allCards();
        QCOMPARE(cards.size(), 3);
        const QList<ConnectivitySelection> expected{{ConnectivitySelection::Kind::ssh, t.id},
                                                    {ConnectivitySelection::Kind::kubernetes, forward.id},
                                                    ConnectivitySelection::kubernetesWebUI(w.webUIs.first().id)};
        for (qsizetype i = 0; i < cards.size(); ++i) {
            emit cards[i]->clicked();
            QCOMPARE(w.state->navigation().selectedConnectivity(), std::optional(expected[i]));
            QVERIFY(cards[i]->isSelected());
        }
    }

    // A card is selected by a click of the primary button; the secondary one only opens its
    // menu and leaves the selection where it was.
    void onlyAPrimaryClickSelectsACard()
    {
        Window w;
        TunnelsSidebarPanel panel(*w.state);
        w.addForward(QStringLiteral("web"), int(freeLoopbackPort()));
        const TunnelConfig t = savedTunnel(QStringLiteral("db"), QStringLiteral("15432"));
        w.harness.tunnels.setTunnels({t});
        w.registry.rebuild();
        QTRY_COMPARE(panel.allCards().size(), 2);
        for (ConnectivityCard *card : panel.allCards()) {
            w.state->navigation().setSelectedConnectivity(std::nullopt);
            QMouseEvent right(QEvent::MouseButtonPress, QPointF(4, 4), card->mapToGlobal(QPointF(4, 4)),
                              Qt::RightButton, Qt::RightButton, Qt::NoModifier);
            QCoreApplication::sendEvent(card, &right);
            QVERIFY(!w.state->navigation().selectedConnectivity());
            QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(4, 4));
            QCOMPARE(w.state->navigation().selectedConnectivity(), std::optional(card->selection()));
        }
    }

    // An entry whose saved record is missing shows no card but counts in its section's badge;
    // a header stands 8 points lower when a section is shown above it.
    void sectionsCountEntriesWithoutRecords()
    {
        Window w;
        TunnelsSidebarPanel panel(*w.state);
        const auto headerTops = [&panel] {
            QStringList tops;
            for (QLabel *label : panel.findChildren<QLabel *>())
                if (label->text().startsWith(u"SSH TUNNELS"_s) || label->text().startsWith(u"KUBERNETES "_s))
                    tops << label->text() + u' ' + QString::number(label->parentWidget()->layout()->contentsMargins().top());
            return tops;
        };
        UnifiedTunnel unsaved;
        unsaved.id = QUuid::createUuid();
        unsaved.label = QStringLiteral("gone");
        unsaved.metadata = SshTunnelMetadata{};
        UnifiedTunnel unsavedForward;
        unsavedForward.id = QUuid::createUuid();
        unsavedForward.label = QStringLiteral("gone too");
        unsavedForward.metadata = KubernetesForwardMetadata{};
        w.webUIs = {unsaved, webUI(QStringLiteral("grafana"), TunnelLifecycleState::active())};
        w.registry.rebuild();
        QTRY_COMPARE(panel.sectionTitles(),
                     (QStringList{u"SSH TUNNELS 1"_s, u"KUBERNETES WEB UI 1"_s}));
        QCOMPARE(panel.allCards().size(), 1);
        QVERIFY(qobject_cast<KubernetesWebUICardView *>(panel.allCards().first()));
        QCOMPARE(headerTops(), (QStringList{u"SSH TUNNELS 4"_s, u"KUBERNETES WEB UI 12"_s}));

        w.webUIs = {unsavedForward, webUI(QStringLiteral("grafana"), TunnelLifecycleState::active())};
        w.registry.rebuild();
        QTRY_COMPARE(panel.sectionTitles(),
                     (QStringList{u"KUBERNETES PORT FORWARDS 1"_s, u"KUBERNETES WEB UI 1"_s}));
        QCOMPARE(panel.allCards().size(), 1);
        QCOMPARE(headerTops(), (QStringList{u"KUBERNETES PORT FORWARDS 4"_s, u"KUBERNETES WEB UI 12"_s}));

        w.webUIs = {webUI(QStringLiteral("grafana"), TunnelLifecycleState::active())};
        w.registry.rebuild();
        QTRY_COMPARE(panel.sectionTitles(), QStringList{u"KUBERNETES WEB UI 1"_s});
        QCOMPARE(headerTops(), QStringList{u"KUBERNETES WEB UI 4"_s});
        QVERIFY(!panel.showsEmptyState());
    }

    // A web-UI session that stops keeps its card: the card takes the new entry in place, still
    // under the pointer, and its tile and border move to the stopped look over 0.15 s; its
    // selection moves over 0.12 s.
    void webUICardMovesToItsNewState()
    {
        Window w;
        TunnelsSidebarPanel panel(*w.state);
        panel.resize(1000, 650);
        w.webUIs = {webUI(QStringLiteral("grafana"), TunnelLifecycleState::active())};
        w.registry.rebuild();
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QTRY_COMPARE(panel.allCards().size(), 1);
        QPointer<KubernetesWebUICardView> card = qobject_cast<KubernetesWebUICardView *>(panel.allCards().first());
        QVERIFY(card);
        QTRY_COMPARE(card->borderMotion().target().value<QColor>().name(QColor::HexArgb), QStringLiteral("#5910b981"));
        QCOMPARE(card->tile()->fillMotion().target().toDouble(), 0.2);
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), card->mapToGlobal(QPointF(10, 10)));
        QApplication::sendEvent(card, &enter);
        QVERIFY(card->isHovered());

        w.webUIs.first().state = TunnelLifecycleState::stopped();
        w.registry.rebuild();
        QTRY_COMPARE(card ? card->actionTitle() : QString(), QStringLiteral("Start"));
        QCOMPARE(panel.allCards(), QList<ConnectivityCard *>{card.data()});
        QVERIFY(card->isHovered());
        QTRY_COMPARE(card->borderMotion().target().value<QColor>().name(QColor::HexArgb), QStringLiteral("#ff34373f"));
        for (const MotionValue *moving : {&card->borderMotion(), &card->tile()->fillMotion()}) {
            QCOMPARE(moving->motion().curve, Motion::Curve::easeInOut);
            QCOMPARE(moving->motion().durationMs, 150);
        }
        QCOMPARE(card->tile()->fillMotion().target().toDouble(), 0.08);
        QCOMPARE(KubernetesWebUICardView::routeText(card->unified()), QStringLiteral("\u2014 \u2192 service/grafana"));
        QTRY_COMPARE(card->tile()->fillMotion().number(), 0.08);
        test::saveShot(panel, QStringLiteral("tunnels-sidebar-web-ui-stopped"));

        w.state->navigation().setSelectedConnectivity(ConnectivitySelection::kubernetesWebUI(card->unified().id));
        QTRY_COMPARE(card->selectionMotion().target().toDouble(), 1.0);
        QCOMPARE(card->selectionMotion().motion().durationMs, 120);
        QTRY_COMPARE(card->selectionMotion().number(), 1.0);

        // A session gone from the list takes its card with it.
        w.webUIs.clear();
        w.registry.rebuild();
        QTRY_VERIFY(!card);
    }

    // A tunnel that starts keeps its card, still under the pointer: the tile, border, badge and
    // switch move to the running look over 0.15 s, and stopping midway turns them back from
    // where they are. A renamed record shows in the same card, tunnels saved around it come
    // before and after it (on screen and for Tab), and a tunnel gone takes its card with it.
    void tunnelCardMovesToItsNewState()
    {
        Window w;
        const TunnelConfig t = savedTunnel(QStringLiteral("db"), QStringLiteral("15432"));
        w.harness.tunnels.setTunnels({t});
        TunnelsSidebarPanel panel(*w.state);
        panel.resize(1000, 650);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QTRY_COMPARE(panel.cards().size(), 1);
        QPointer<TunnelCardView> card = panel.cards().first();
        QCOMPARE(card->tile()->fillMotion().target().toDouble(), 0.08);
        QCOMPARE(card->runSwitch()->onMotion().number(), 0.0);
        hover(card);
        QPointer<QWidget> header = sectionHeaderBeside(card);

        w.setState(t.id, TunnelLifecycleState::active());
        QTRY_VERIFY(!header); // the list was made again
        QVERIFY(card);
        QCOMPARE(panel.allCards(), QList<ConnectivityCard *>{card.data()});
        QVERIFY(card->isHovered());
        QTRY_COMPARE(card->borderMotion().target().value<QColor>().name(QColor::HexArgb), QStringLiteral("#5934c759"));
        expectRunningMotion({&card->borderMotion(), &card->tile()->fillMotion(), &card->tintMotion(),
                             &card->runSwitch()->onMotion()});
        QCOMPARE(card->tile()->fillMotion().target().toDouble(), 0.2);
        QCOMPARE(card->tintMotion().target().value<QColor>(), QColor(0x34, 0xC7, 0x59));
        QCOMPARE(card->runSwitch()->onMotion().target().toDouble(), 1.0);

        // Turned back before the end: each value goes on from where it is.
        const double fill = card->tile()->fillMotion().number();
        const double knob = card->runSwitch()->onMotion().number();
        w.setState(t.id, TunnelLifecycleState::stopped());
        QCOMPARE(card->tile()->fillMotion().target().toDouble(), 0.08);
        QCOMPARE(card->runSwitch()->onMotion().target().toDouble(), 0.0);
        QCOMPARE(card->tile()->fillMotion().number(), fill);
        QCOMPARE(card->runSwitch()->onMotion().number(), knob);
        QTRY_COMPARE(card->runSwitch()->onMotion().number(), 0.0);
        QTRY_COMPARE(card->tintMotion().color(), QColor(0xA0, 0xA0, 0xA0));
        QTRY_COMPARE(card->tile()->fillMotion().number(), 0.08);

        TunnelConfig renamed = t;
        renamed.label = QStringLiteral("warehouse");
        const TunnelConfig before = savedTunnel(QStringLiteral("cache"), QStringLiteral("16379"));
        const TunnelConfig after = savedTunnel(QStringLiteral("queue"), QStringLiteral("15672"));
        w.harness.tunnels.setTunnels({before, renamed, after});
        QTRY_COMPARE(panel.allCards().size(), 3);
        QCOMPARE(panel.allCards().at(1), card.data());
        QCOMPARE(card->tunnel().label, QStringLiteral("warehouse"));
        QCOMPARE(card->accessibleName(), QStringLiteral("warehouse"));
        QCOMPARE(qobject_cast<TunnelCardView *>(panel.allCards().first())->tunnel().id, before.id);
        QVERIFY(card->isHovered());
        // Tab goes down the list, not in the order the cards were made.
        QWidget *next = panel.allCards().first()->nextInFocusChain();
        while (next && !qobject_cast<ConnectivityCard *>(next) && next != panel.allCards().first())
            next = next->nextInFocusChain();
        QCOMPARE(next, card.data());

        w.harness.tunnels.setTunnels({before, after});
        QTRY_VERIFY(!card);
        QCOMPARE(panel.allCards().size(), 2);
    }

    // A port forward that starts through the stub kubectl keeps its card under the pointer: its
    // tile, border and switch move to the running look over 0.15 s; removed, its card goes.
    void portForwardCardMovesToItsNewState()
    {
        Window w;
        const kube::KubernetesPortForward forward = w.addForward(QStringLiteral("web"), int(freeLoopbackPort()));
        TunnelsSidebarPanel panel(*w.state);
        panel.resize(1000, 650);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QTRY_COMPARE(panel.allCards().size(), 1);
        QPointer<KubernetesPortForwardCardView> card =
            qobject_cast<KubernetesPortForwardCardView *>(panel.allCards().first());
        QVERIFY(card);
        QCOMPARE(card->tile()->fillMotion().target().toDouble(), 0.08);
        hover(card);
        QPointer<QWidget> header = sectionHeaderBeside(card);

        card->setForwardRunning(true);
        QTRY_VERIFY_WITH_TIMEOUT(!header, 20000); // the list was made again
        QVERIFY(card);
        QTRY_VERIFY_WITH_TIMEOUT(card->isForwardRunning(), 20000);
        QTRY_COMPARE(card->borderMotion().target().value<QColor>().name(QColor::HexArgb), QStringLiteral("#593b82f6"));
        QCOMPARE(panel.allCards(), QList<ConnectivityCard *>{card.data()});
        QVERIFY(card->isHovered());
        expectRunningMotion({&card->borderMotion(), &card->tile()->fillMotion(), &card->runSwitch()->onMotion()});
        QCOMPARE(card->tile()->fillMotion().target().toDouble(), 0.2);
        QCOMPARE(card->runSwitch()->onMotion().target().toDouble(), 1.0);
        QTRY_COMPARE(card->runSwitch()->onMotion().number(), 1.0);

        w.forwards->remove(forward.id);
        QTRY_VERIFY(!card);
        QTRY_VERIFY_WITH_TIMEOUT(w.forwards->findChildren<ProcessRunner *>().isEmpty(), 20000);
    }

    // The details pane's buttons make their calls on the managers: a restart stops at once and
    // starts a quarter of a second later, looking the session up then; the browser opens the
    // forward's address in a web tab titled with its label, bound to the SSH tunnel only.
    void detailsActionsCallTheManagers()
    {
        Window w;
        const auto press = [](TunnelDetailsView &details, const QString &title) {
            for (QPushButton *button : details.findChildren<QPushButton *>())
                if (button->text() == title && button->isVisibleTo(&details)) {
                    QVERIFY2(button->isEnabled(), qPrintable(title));
                    button->click();
                    return;
                }
            QFAIL(qPrintable(u"no button "_s + title));
        };
        Session bastion;
        bastion.id = QUuid::createUuid();
        bastion.name = QStringLiteral("bastion");
        bastion.host = QStringLiteral("127.0.0.1");
        bastion.type = SessionType::ssh;
        w.state->addSession(bastion);
        TunnelConfig t = savedTunnel(QStringLiteral("intranet"), QString::number(int(freeLoopbackPort())));
        t.destinationPort = QStringLiteral("80");
        w.harness.tunnels.setTunnels({t});
        TunnelDetailsView details(t, *w.state, {});
        QCOMPARE(details.actionTitles(),
                 (QStringList{u"Start"_s, u"Restart"_s, u"Open in Browser (disabled)"_s, u"Health"_s, u"Delete"_s}));

        auto &manager = w.harness.tunnelManager;
        press(details, u"Start"_s);
        QCOMPARE(manager.starts.size(), 1);
        QCOMPARE(manager.starts.last().first.id, t.id);
        QCOMPARE(manager.starts.last().second->id, bastion.id);

        // The session is made again under its name between the stop and the start: the start
        // finds the new one.
        press(details, u"Restart"_s);
        QCOMPARE(manager.stops, (QList<QPair<QUuid, bool>>{{t.id, true}}));
        QCOMPARE(manager.starts.size(), 1);
        Session again = bastion;
        again.id = QUuid::createUuid();
        w.state->inventory().setSessions({again});
        QTest::qWait(120);
        QCOMPARE(manager.starts.size(), 1);
        QTRY_COMPARE(manager.starts.size(), 2);
        QCOMPARE(manager.starts.last().first.id, t.id);
        QVERIFY(manager.starts.last().second);
        QCOMPARE(manager.starts.last().second->id, again.id);

        w.setState(t.id, TunnelLifecycleState::active());
        QCOMPARE(details.actionTitles(),
                 (QStringList{u"Stop"_s, u"Restart"_s, u"Open in Browser"_s, u"Health"_s, u"Delete"_s}));
        press(details, u"Open in Browser"_s);
        std::optional<WorkspaceTab> tab = w.state->tabs().selectedTab();
        QVERIFY(tab && tab->web());
        QCOMPARE(tab->web()->url, std::optional(*details.browserURL()));
        QCOMPARE(tab->web()->linkedTunnelId, std::optional(t.id));
        QCOMPARE(tab->session.name, u"intranet"_s);
        press(details, u"Stop"_s);
        QCOMPARE(manager.stops.last(), (QPair<QUuid, bool>{t.id, true}));

        // A port forward: started through kubectl, its page bound to no tunnel, and deleted
        // from the saved file and from its manager.
        const int port = int(freeLoopbackPort());
        const kube::KubernetesPortForward forward = w.addForward(QStringLiteral("web"), port);
        TunnelDetailsView forwardDetails(forward, *w.state, {});
        QCOMPARE(forwardDetails.actionTitles(), (QStringList{u"Start"_s, u"Restart"_s, u"Open in Browser (disabled)"_s, u"Delete"_s}));
        press(forwardDetails, u"Start"_s);
        QTRY_VERIFY_WITH_TIMEOUT(w.forwards->state(forward.id).state == TunnelLifecycleState::Case::active, 20000);
        QTRY_COMPARE(forwardDetails.actionTitles(),
                     (QStringList{u"Stop"_s, u"Restart"_s, u"Open in Browser"_s, u"Delete"_s}));
        press(forwardDetails, u"Open in Browser"_s);
        tab = w.state->tabs().selectedTab();
        QVERIFY(tab && tab->web());
        QCOMPARE(tab->web()->url, std::optional(QUrl(u"http://127.0.0.1:"_s + QString::number(port))));
        QCOMPARE(tab->web()->linkedTunnelId, std::nullopt);
        QCOMPARE(tab->session.name, u"web"_s);

        w.state->navigation().setSelectedConnectivity(ConnectivitySelection{ConnectivitySelection::Kind::kubernetes, forward.id});
        QString informative;
        forwardDetails.ask = [&](const QString &, const QString &message, const QStringList &buttons) {
            informative = message;
            return buttons == QStringList{u"Delete"_s, u"Cancel"_s} ? u"Delete"_s : QString();
        };
        forwardDetails.confirmAndDelete();
        QCOMPARE(informative,
                 u"The port forward is currently running. It will be stopped and then permanently removed."_s);
        QVERIFY(!w.state->navigation().selectedConnectivity());
        QVERIFY(w.kubernetes.portForwards().isEmpty());
        QVERIFY(w.forwards->unifiedTunnels().isEmpty());
        KubernetesStore reloaded;
        reloaded.load(KubernetesStoreFile(w.harness.folder.path()));
        QVERIFY(reloaded.portForwards().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(w.forwards->findChildren<ProcessRunner *>().isEmpty(), 20000);
    }

    // "Check Health" opens the sheet in its progress state, then shows the tunnel's report.
    void checkHealthShowsTheReport()
    {
        Window w;
        const TunnelConfig t = savedTunnel(QStringLiteral("db"), QString::number(int(freeLoopbackPort())));
        w.harness.tunnels.setTunnels({t});
        TunnelCardView card(t, *w.state);
        card.runHealthCheck();
        auto *sheet = qobject_cast<HealthCheckSheet *>(card.healthCheckSheet());
        QVERIFY(sheet);
        QVERIFY(sheet->isVisible());
        QCOMPARE(sheet->bodyLines(), QStringList{QStringLiteral("Checking\u2026")});
        QTRY_VERIFY(sheet->bodyLines().contains(QStringLiteral("Local Port Listening")));
        QVERIFY(!sheet->bodyLines().contains(QStringLiteral("Checking\u2026")));
        test::saveShot(*sheet, QStringLiteral("tunnel-health-check"));
        sheet->close();
        QVERIFY(!sheet->isVisible());
    }

    // The sheet belongs to the window, not to the card it was opened from: the list changing
    // (another tunnel saved) leaves the report open, so does the card going with its panel,
    // and checking again from a new card of the tunnel uses the same sheet.
    void healthSheetOutlivesTheCards()
    {
        Window w;
        const TunnelConfig t = savedTunnel(QStringLiteral("db"), QString::number(int(freeLoopbackPort())));
        w.harness.tunnels.setTunnels({t});
        QWidget window;
        auto *panel = new TunnelsSidebarPanel(*w.state, &window);
        QTRY_COMPARE(panel->cards().size(), 1);
        QPointer<TunnelCardView> card = panel->cards().first();
        card->runHealthCheck();
        QPointer<HealthCheckSheet> sheet = qobject_cast<HealthCheckSheet *>(card->healthCheckSheet());
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->report());

        w.harness.tunnels.setTunnels({t, savedTunnel(QStringLiteral("cache"), QString::number(int(freeLoopbackPort())))});
        QTRY_COMPARE(panel->cards().size(), 2);
        QVERIFY(sheet && sheet->isVisible());
        delete panel;
        QVERIFY(!card);
        QVERIFY(sheet);
        QVERIFY(sheet->isVisible());
        QCOMPARE(sheet->report()->targetName, QStringLiteral("db"));

        panel = new TunnelsSidebarPanel(*w.state, &window);
        QTRY_COMPARE(panel->cards().size(), 2);
        for (TunnelCardView *again : panel->cards())
            if (again->tunnel().id == t.id) {
                again->runHealthCheck();
                QCOMPARE(again->healthCheckSheet(), sheet.data());
            }
        QTRY_VERIFY(sheet->report());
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
        w.setState(
            failed.id,
            TunnelLifecycleState::failed(QStringLiteral("Local port 16379 is already in use by another program.")));
        w.addForward(QStringLiteral("frontend"), 18080);
        const kube::KubernetesPortForward pending = w.addForward(QStringLiteral("api"), 18081);
        w.webUIs = {webUI(QStringLiteral("grafana"), TunnelLifecycleState::active()),
                    webUI(QStringLiteral("kibana"), TunnelLifecycleState::stopped())};
        w.registry.rebuild();
        TunnelsSidebarPanel panel(*w.state);
        w.state->navigation().setSelectedConnectivity(
            ConnectivitySelection{ConnectivitySelection::Kind::ssh, running.id});
        Q_UNUSED(pending);
        panel.resize(250, 900);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QTRY_COMPARE(panel.allCards().size(), 7);
        QCoreApplication::processEvents();
        test::saveShot(panel, QStringLiteral("tunnels-sidebar"));
        panel.allCards().first()->setFocus();
        panel.resize(250, 500);
        QCoreApplication::processEvents();
        test::saveShot(panel, QStringLiteral("tunnels-sidebar-short"));
        panel.resize(1000, 650);
        QCoreApplication::processEvents();
        test::saveShot(panel, QStringLiteral("tunnels-sidebar-wide"));
    }
};

OBRE_TEST(TunnelSidebarTest)
#include "TunnelSidebarTest.moc"
