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

// The status dots: translated inventory probe states, and one owner per dot.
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

    // An RDP session or a web tab owns its dot: inventory deliveries (a probe asked of it
    // makes it unavailable) leave it alone until the owner removes its entry.
    void oneOwnerPerDot()
    {
        HostInventoryService inventory;
        SessionStatusEngine engine(inventory);
        const Session rdp = session(SessionType::rdp);
        const Session web = session(SessionType::web);
        engine.setStatus(V::healthy, rdp.id, SessionStatusSource::rdp);
        engine.setStatus(V::connecting, web.id, SessionStatusSource::web);
        QSignalSpy published(&engine, &SessionStatusEngine::statusesChanged);
        engine.setStatus(V::healthy, rdp.id, SessionStatusSource::rdp);
        QCOMPARE(published.count(), 0);

        inventory.probe(rdp);
        inventory.probe(web);
        inventory.setInventory(QUuid::createUuid(), HostInventory{}); // another delivery
        QCOMPARE(engine.status(rdp.id), std::optional(V::healthy));
        QCOMPARE(engine.status(web.id), std::optional(V::connecting));

        engine.removeStatus(rdp.id, SessionStatusSource::web); // not its owner
        QCOMPARE(engine.status(rdp.id), std::optional(V::healthy));
        engine.removeStatus(rdp.id, SessionStatusSource::rdp);
        QCOMPARE(engine.status(rdp.id), std::optional(V::unknown)); // the inventory's again
    }
};

OBRE_TEST(SessionStatusEngineTest)
#include "SessionStatusEngineTest.moc"
