/*
 * Checks that VisibleHostProbes registers the shown hosts with a ReachabilityCoordinator in
 * batches and gives them up when they leave the view. Two tests call setShown() directly; the
 * third lets a SessionListPanel decide by what is scrolled into view. Registration needs the event
 * loop to run, so results are awaited with the QTRY macros.
 */
#include "InventoryFixture.h"
#include "TestRegistry.h"

#include "sessionlist/VisibleHostProbes.h"
#include "sessionlist/ui/SessionListPanel.h"
#include "terminal/ReachabilityCoordinator.h"
#include "terminal/SSHReachabilityVerifier.h"

#include <QListView>
#include <QtTest>

using namespace obre;
using namespace obre::test;

namespace {

// A coordinator of the test's own; its probes knock on a closed loopback port.
std::unique_ptr<ReachabilityCoordinator> quietCoordinator()
{
    // An empty function for consoleNote discards the notes; the other members keep their defaults.
    ReachabilityCoordinator::Environment environment;
    environment.consoleNote = [](const QString &) {};
    return std::make_unique<ReachabilityCoordinator>(std::move(environment));
}

QList<Session> loopbackHosts(int count, const QString &group = QStringLiteral("DEV"))
{
    QList<Session> sessions;
    for (int i = 0; i < count; ++i) {
        // Pads the number to two digits, "host-07" for 7, so that text order equals number order
        // for up to 100 hosts.
        Session s = sessionIn(QStringLiteral("host-%1").arg(i, 2, 10, QLatin1Char('0')), group);
        s.host = QStringLiteral("127.0.0.1");
        s.port = 1;
        sessions << s;
    }
    return sessions;
}

} // namespace

class VisibleHostProbesTest : public QObject {
    Q_OBJECT
private slots:
    void shownHostsJoinAFewAtATime()
    {
        auto coordinator = quietCoordinator();
        VisibleHostProbes probes(*coordinator, std::chrono::milliseconds(0));
        QList<Session> shown = loopbackHosts(10);
        Session web = sessionIn("portal", "DEV", {}, SessionType::web);
        shown << web;
        probes.setShown(shown);
        QCOMPARE(coordinator->registeredCount(), 0); // nothing at once
        QTRY_COMPARE_WITH_TIMEOUT(coordinator->registeredCount(), VisibleHostProbes::batchSize, 120000);
        // Guards the test itself: with a batch of ten or more, the step before would not show
        // gradual joining.
        QVERIFY(coordinator->registeredCount() < 10);
        QTRY_COMPARE_WITH_TIMEOUT(coordinator->registeredCount(), 10, 120000);
        // Eleven sessions were shown but ten registered; the web session is the one left out.
        QVERIFY(!probes.isRegistered(web.id));
    }

    void leavingTheViewKeepsATerminalsRegistration()
    {
        auto coordinator = quietCoordinator();
        VisibleHostProbes probes(*coordinator, std::chrono::milliseconds(0));
        QList<Session> hosts = loopbackHosts(2);
        // Stands for a terminal that registered the first host before the list showed it.
        QObject terminal;
        coordinator->registerVerifier(SSHReachabilityVerifier::forSession(hosts[0]), &terminal);
        probes.setShown(hosts);
        QTRY_COMPARE_WITH_TIMEOUT(probes.registeredCount(), 2, 120000);
        hosts[1].port = 2; // edited while shown: probed at its new address, still one registration
        probes.setShown(hosts);
        probes.setShown({});
        QTRY_COMPARE_WITH_TIMEOUT(probes.registeredCount(), 0, 120000);
        // The first host is still held for the terminal, while the second had no other holder and
        // is gone.
        QVERIFY(coordinator->isRegistered(hosts[0].id));
        QVERIFY(!coordinator->isRegistered(hosts[1].id));
    }

    void theListRegistersWhatIsOnScreenOnly()
    {
        auto coordinator = quietCoordinator();
        InventoryWindow w;
        const QList<Session> hosts = loopbackHosts(60);
        w.seed(hosts);
        // The coordinator and window are declared before the panel, so they outlive it.
        SessionListPanel panel(*w.state, coordinator.get(), nullptr, &w.h.kubernetes);
        panel.resize(320, 400);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // An empty queue alone proves nothing, as it is also empty before the first host is
        // queued; hence the count above zero.
        QTRY_VERIFY_WITH_TIMEOUT(panel.hostProbes().registeredCount() > 0 && panel.hostProbes().waitingCount() == 0,
                                 120000);
        QVERIFY(coordinator->isRegistered(hosts.first().id));
        QVERIFY(!coordinator->isRegistered(hosts.last().id));
        // A loose bound, half of the 60 hosts, that leaves room for differing row heights.
        QVERIFY(panel.hostProbes().registeredCount() < 30);
        // The hosts on screen asked for their inventory as they joined; the others did not.
        QVERIFY(w.inventory.probeStates().contains(hosts.first().id));
        QVERIFY(!w.inventory.probeStates().contains(hosts.last().id));

        panel.listView()->scrollToBottom();
        QTRY_VERIFY_WITH_TIMEOUT(coordinator->isRegistered(hosts.last().id), 120000);
        QVERIFY(w.inventory.probeStates().contains(hosts.last().id));
    }
};

OBRE_TEST(VisibleHostProbesTest)
#include "VisibleHostProbesTest.moc"
