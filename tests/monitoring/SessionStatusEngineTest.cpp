#include "TestRegistry.h"
#include "monitoring/HostInventoryService.h"
#include "monitoring/SessionStatusEngine.h"

#include <QSignalSpy>
#include <QTest>

using namespace obre;

namespace {

using V = ClusterConnectionVisualState;

Session session(SessionType type)
{
    Session s;
    s.id = QUuid::createUuid();
    s.name = QStringLiteral("host");
    s.host = QStringLiteral("10.0.0.1");
    s.username = QStringLiteral("ops");
    s.type = type;
    return s;
}

} // namespace

// The status dots: translated inventory probe states, RDP and web states in between.
class SessionStatusEngineTest : public QObject {
    Q_OBJECT
private slots:
    void inventoryStates()
    {
        QCOMPARE(visualState(InventoryProbeState::available({})), V::healthy);
        QCOMPARE(visualState(InventoryProbeState::failed(QStringLiteral("x"))), V::disconnected);
        QCOMPARE(visualState(InventoryProbeState::plain(InventoryProbeState::Plain::probing)), V::connecting);
        QCOMPARE(visualState(InventoryProbeState::plain(InventoryProbeState::Plain::unavailable)), V::unknown);
        QCOMPARE(visualState({}), V::unknown);

        HostInventoryService inventory;
        const QUuid cached = QUuid::createUuid();
        inventory.setInventory(cached, HostInventory{});
        SessionStatusEngine engine(inventory);
        QCOMPARE(engine.status(cached), std::optional(V::healthy)); // the current map first
        QSignalSpy published(&engine, &SessionStatusEngine::statusesChanged);
        inventory.setInventory(cached, HostInventory{});
        QCOMPARE(published.count(), 0); // nothing changed
        inventory.forget(cached);
        QCOMPARE(engine.status(cached), std::optional(V::healthy)); // a forgotten host keeps its dot
    }

    // Every inventory delivery covers all its hosts: a session asked for its inventory (an RDP or
    // web session is unavailable, so unknown) is set back at the next delivery, even after an RDP
    // session or a web tab set another state in between. Closing an RDP session drops its entry.
    void inventoryDeliveriesCoverEveryHost()
    {
        HostInventoryService inventory;
        SessionStatusEngine engine(inventory);
        const Session rdp = session(SessionType::rdp);
        const Session web = session(SessionType::web);
        inventory.probe(rdp);
        inventory.probe(web);
        QCOMPARE(engine.status(rdp.id), std::optional(V::unknown));
        engine.setStatus(V::healthy, rdp.id, SessionStatusSource::rdp);
        engine.setStatus(V::connecting, web.id, SessionStatusSource::web);
        QCOMPARE(engine.liveStatus(rdp.id), std::optional(V::healthy));
        QSignalSpy published(&engine, &SessionStatusEngine::statusesChanged);
        engine.setStatus(V::healthy, rdp.id, SessionStatusSource::rdp);
        QCOMPARE(published.count(), 0); // the state already stored

        inventory.setInventory(QUuid::createUuid(), HostInventory{}); // another host's delivery
        QCOMPARE(engine.status(rdp.id), std::optional(V::unknown));
        QCOMPARE(engine.status(web.id), std::optional(V::unknown));
        QCOMPARE(engine.liveStatus(rdp.id), std::nullopt);

        engine.setStatus(V::disconnected, rdp.id, SessionStatusSource::rdp);
        published.clear();
        engine.removeStatus(rdp.id);
        QCOMPARE(engine.status(rdp.id), std::nullopt); // no entry, until the next event names it
        QCOMPARE(published.count(), 1);
        engine.removeStatus(rdp.id);
        QCOMPARE(published.count(), 1);
    }
};

OBRE_TEST(SessionStatusEngineTest)
#include "SessionStatusEngineTest.moc"
