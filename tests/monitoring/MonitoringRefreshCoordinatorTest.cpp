#include "ManualMainQueue.h"
#include "TestRegistry.h"
#include "monitoring/MonitoringRefreshCoordinator.h"

#include <QSignalSpy>
#include <QTest>

using namespace obre;
using namespace std::chrono_literals;

namespace {

// A metrics service whose probes run until the test ends them.
struct CoordinatorProbes {
    QSet<QUuid> inFlight;
    QHash<QUuid, QDateTime> collectedAt;
    QList<QString> launched; // session names, in launch order
    QSet<QUuid> refused;

    MonitoringRefreshCoordinator::Probes probes()
    {
        return {
            [this] { return inFlight; },
            [this](const QUuid &id) -> std::optional<QDateTime> {
                if (collectedAt.contains(id))
                    return collectedAt.value(id);
                return std::nullopt;
            },
            [this](const Session &s) {
                if (refused.contains(s.id) || inFlight.contains(s.id))
                    return false;
                inFlight.insert(s.id);
                launched.append(s.name);
                return true;
            },
        };
    }
};

Session coordinatorHost(const QString &name, SessionType type = SessionType::ssh)
{
    Session s;
    s.name = name;
    s.type = type;
    return s;
}

const QDateTime coordinatorT0 = QDateTime::fromString(QStringLiteral("2026-03-01T10:00:00Z"), Qt::ISODate);

struct CoordinatorRig {
    CoordinatorProbes fake;
    test::ManualMainQueue queue;
    QDateTime now = coordinatorT0;
    MonitoringRefreshCoordinator coordinator{{fake.probes(), &queue, [this] { return now; }}};

    void advance(std::chrono::seconds by)
    {
        now = now.addSecs(by.count());
        queue.advance(by);
    }
};

} // namespace

// The refresh loop on a clock the test moves: its cadence, who goes first, the cap of four
// probes in flight system-wide, and that it stops when no view is left.
class MonitoringRefreshCoordinatorTest : public QObject {
    Q_OBJECT
private slots:
    void oldestFirstFocusedFirstAndCappedAtFour()
    {
        CoordinatorRig r;
        QList<Session> hosts{coordinatorHost("ten"), coordinatorHost("local", SessionType::local), coordinatorHost("none"), coordinatorHost("twohundred"),
                             coordinatorHost("fifty"), coordinatorHost("new1"), coordinatorHost("new2")};
        r.fake.collectedAt[hosts[0].id] = coordinatorT0.addSecs(-10);
        r.fake.collectedAt[hosts[3].id] = coordinatorT0.addSecs(-200);
        r.fake.collectedAt[hosts[4].id] = coordinatorT0.addSecs(-50);
        r.coordinator.setHostsProvider([&] { return hosts; });

        r.coordinator.refreshNow();
        // Never-read hosts keep the provider's order and come first; four at most.
        QCOMPARE(r.fake.launched, (QList<QString>{"none", "new1", "new2", "twohundred"}));
        QCOMPARE(r.coordinator.lastCycleAt(), coordinatorT0);

        // Focus moves the ten-second coordinatorHost to the front; the others keep the age order.
        r.fake.inFlight.clear();
        r.fake.launched.clear();
        r.fake.collectedAt[hosts[2].id] = coordinatorT0.addSecs(-1);
        r.fake.collectedAt[hosts[5].id] = coordinatorT0.addSecs(-1);
        r.fake.collectedAt[hosts[6].id] = coordinatorT0.addSecs(-1);
        r.coordinator.setFocusedHostId(hosts[0].id);
        r.coordinator.refreshNow();
        QCOMPARE(r.fake.launched, (QList<QString>{"ten", "twohundred", "fifty", "none"}));
    }

    void inFlightProbesCountAndArePassedOver()
    {
        CoordinatorRig r;
        const QList<Session> hosts{coordinatorHost("a"), coordinatorHost("b"), coordinatorHost("c")};
        r.coordinator.setHostsProvider([&] { return hosts; });
        r.coordinator.setFocusedHostId(hosts[0].id);
        // The focused coordinatorHost is already probed; three probes from elsewhere leave room for one.
        r.fake.inFlight = {hosts[0].id, QUuid::createUuid(), QUuid::createUuid()};
        r.coordinator.refreshNow();
        QCOMPARE(r.fake.launched, (QList<QString>{"b"}));

        // A refused start takes no slot: the next coordinatorHost is tried.
        r.fake.inFlight.clear();
        r.fake.launched.clear();
        r.fake.refused = {hosts[0].id};
        r.coordinator.refreshNow();
        QCOMPARE(r.fake.launched, (QList<QString>{"b", "c"}));

        // Four probes from elsewhere fill the cap: the cycle starts none.
        r.fake.launched.clear();
        r.fake.refused.clear();
        r.fake.inFlight = {QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid()};
        r.coordinator.refreshNow();
        QVERIFY(r.fake.launched.isEmpty());
    }

    void cadenceFollowsVisibility()
    {
        CoordinatorRig r;
        QList<Session> hosts{coordinatorHost("a")};
        r.coordinator.setHostsProvider([&] { return hosts; });
        QSignalSpy active(&r.coordinator, &MonitoringRefreshCoordinator::isActiveChanged);

        r.coordinator.endVisibility(); // without a begin: nothing
        QCOMPARE(r.coordinator.visibility(), 0);
        QVERIFY(!r.coordinator.isActive());
        QCOMPARE(active.size(), 0);

        r.coordinator.beginVisibility();
        r.coordinator.beginVisibility();
        QVERIFY(r.coordinator.isActive());
        QCOMPARE(active.size(), 1);
        r.advance(0s); // the first cycle runs at once
        QCOMPARE(r.fake.launched.size(), 1);

        r.fake.inFlight.clear();
        r.advance(29s);
        QCOMPARE(r.fake.launched.size(), 1);
        r.advance(1s);
        QCOMPARE(r.fake.launched.size(), 2);

        // An extra cycle in between does not move the loop's rhythm.
        r.fake.inFlight.clear();
        r.advance(10s);
        r.coordinator.refreshNow();
        QCOMPARE(r.fake.launched.size(), 3);
        r.fake.inFlight.clear();
        r.advance(20s);
        QCOMPARE(r.fake.launched.size(), 4);

        r.coordinator.endVisibility(); // one view still shows
        QVERIFY(r.coordinator.isActive());
        r.coordinator.endVisibility();
        QVERIFY(!r.coordinator.isActive());
        r.fake.inFlight.clear();
        r.advance(120s);
        QCOMPARE(r.fake.launched.size(), 4);

        // Shown again: a fresh loop whose first cycle runs at once.
        r.coordinator.beginVisibility();
        r.advance(0s);
        QCOMPARE(r.fake.launched.size(), 5);
        QCOMPARE(r.queue.pendingCount(), 1u);
    }

    void noSshHostsOnlyMovesTheCycleTime()
    {
        CoordinatorRig r;
        r.coordinator.refreshNow(); // the initial provider has no hosts
        QCOMPARE(r.coordinator.lastCycleAt(), coordinatorT0);
        r.coordinator.setHostsProvider([] { return QList<Session>{coordinatorHost("rdp", SessionType::rdp)}; });
        r.now = coordinatorT0.addSecs(5);
        r.coordinator.refreshNow();
        QCOMPARE(r.coordinator.lastCycleAt(), coordinatorT0.addSecs(5));
        QVERIFY(r.fake.launched.isEmpty());
    }
};

OBRE_TEST(MonitoringRefreshCoordinatorTest)
#include "MonitoringRefreshCoordinatorTest.moc"
