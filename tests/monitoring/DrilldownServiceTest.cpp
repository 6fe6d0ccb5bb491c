#include "TestRegistry.h"
#include "monitoring/DashboardDrilldownService.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace obre;
using namespace Qt::StringLiterals;

namespace {

constexpr int deadline = 10000;

} // namespace

// When the service runs its scripts: one run per host and kind at a time, none again while
// the sections are in until a refresh, a new one after a failure; the disk-usage scan again
// after every end. A stand-in for ssh counts the runs, waits while told to and fails while
// told to.
class DrilldownServiceTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }
    void setFlag(const QString &name, bool on) const
    {
        if (!on) {
            QFile::remove(path(name));
            return;
        }
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    int runs() const
    {
        QFile log(path(u"runs"_s));
        return log.open(QIODevice::ReadOnly) ? int(log.readAll().count('\n')) : 0;
    }
    HostProbeEnvironment environment() const
    {
        HostProbeEnvironment env;
        env.program = path(u"ssh"_s);
        return env;
    }
    static Session session(SessionType type = SessionType::ssh)
    {
        Session s;
        s.id = QUuid::createUuid();
        s.name = u"box"_s;
        s.host = u"127.0.0.1"_s;
        s.username = u"ops"_s;
        s.type = type;
        return s;
    }
    static bool probing(const DrilldownState &state) { return state.is(DrilldownState::Plain::probing); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QFile script(path(u"ssh"_s));
        QVERIFY(script.open(QIODevice::WriteOnly));
        const QString dir = m_dir.path();
        script.write(QStringLiteral("#!/bin/sh\n"
                                    "echo run >> '%1/runs'\n"
                                    "while [ -e '%1/hold' ]; do sleep 0.05; done\n"
                                    "if [ -e '%1/fail' ]; then echo '  ssh: connect refused  ' >&2; exit 255; fi\n"
                                    "printf '__DD__A\\n1\\n__DD__END\\n'\n")
                         .arg(dir)
                         .toUtf8());
        script.close();
        QVERIFY(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }
    void init()
    {
        QFile::remove(path(u"runs"_s));
        setFlag(u"hold"_s, false);
        setFlag(u"fail"_s, false);
    }

    void drilldownRunsOncePerHostAndKindUntilRefreshed()
    {
        DashboardDrilldownService service(environment());
        const Session host = session();
        const auto state = [&] { return service.state(host, DashboardDrilldownKind::cpu); };

        setFlag(u"hold"_s, true);
        service.probe(host, DashboardDrilldownKind::cpu);
        QVERIFY(probing(state()));
        QTRY_COMPARE_WITH_TIMEOUT(runs(), 1, deadline);
        service.probe(host, DashboardDrilldownKind::cpu); // under way: nothing
        setFlag(u"hold"_s, false);
        QTRY_VERIFY_WITH_TIMEOUT(state().is(DrilldownState::Plain::available), deadline);
        QCOMPARE(service.sections(host, DashboardDrilldownKind::cpu)->section(u"A"_s), std::optional(u"1"_s));
        QCOMPARE(service.sections(host, DashboardDrilldownKind::ram), std::nullopt);

        service.probe(host, DashboardDrilldownKind::cpu); // available: nothing
        QVERIFY(state().is(DrilldownState::Plain::available));
        QTest::qWait(200);
        QCOMPARE(runs(), 1);

        setFlag(u"fail"_s, true);
        service.refresh(host, DashboardDrilldownKind::cpu);
        QVERIFY(probing(state()));
        QCOMPARE(service.sections(host, DashboardDrilldownKind::cpu), std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(!probing(state()), deadline);
        QCOMPARE(runs(), 2);
        QCOMPARE(state(), DrilldownState::failed(u"ssh: connect refused"_s));
        QCOMPARE(service.sections(host, DashboardDrilldownKind::cpu), std::nullopt);

        // A failed kind probes again on the next request.
        setFlag(u"fail"_s, false);
        service.probe(host, DashboardDrilldownKind::cpu);
        QVERIFY(probing(state()));
        QTRY_VERIFY_WITH_TIMEOUT(state().is(DrilldownState::Plain::available), deadline);
        QCOMPARE(runs(), 3);
    }

    void onlySshSessionsAreProbed()
    {
        DashboardDrilldownService service(environment());
        for (const SessionType type : {SessionType::local, SessionType::web, SessionType::rdp, SessionType::telnet}) {
            const Session other = session(type);
            service.probe(other, DashboardDrilldownKind::gpu);
            service.scanDiskUsage(other);
            QVERIFY(!service.probeStates().contains(DashboardDrilldownService::stateKey(other, DashboardDrilldownKind::gpu)));
            QVERIFY(!service.duStates().contains(other.id));
        }
        QTest::qWait(200);
        QCOMPARE(runs(), 0);
    }

    void stateKeysNameHostAndKind()
    {
        Session host = session();
        host.id = QUuid(u"{0b4c9f8e-1d2a-4e5f-8a7b-6c5d4e3f2a10}"_s);
        QCOMPARE(DashboardDrilldownService::stateKey(host, DashboardDrilldownKind::ram),
                 u"0B4C9F8E-1D2A-4E5F-8A7B-6C5D4E3F2A10_ram"_s);
        QCOMPARE(DashboardDrilldownService::stateKey(host, DashboardDrilldownKind::thermals),
                 u"0B4C9F8E-1D2A-4E5F-8A7B-6C5D4E3F2A10_thermals"_s);
    }

    void diskUsageRunsAgainAfterEveryEnd()
    {
        DashboardDrilldownService service(environment());
        const Session host = session();
        const auto state = [&] { return service.duStates().value(host.id); };

        setFlag(u"hold"_s, true);
        service.scanDiskUsage(host);
        QVERIFY(probing(state()));
        QTRY_COMPARE_WITH_TIMEOUT(runs(), 1, deadline);
        service.scanDiskUsage(host); // under way: nothing
        setFlag(u"hold"_s, false);
        QTRY_VERIFY_WITH_TIMEOUT(state().is(DrilldownState::Plain::available), deadline);
        QCOMPARE(runs(), 1);
        QCOMPARE(service.duData().value(host.id).section(u"A"_s), std::optional(u"1"_s));

        // Finished, then failed: each call runs du again, and a failure keeps the last result.
        setFlag(u"fail"_s, true);
        service.scanDiskUsage(host);
        QVERIFY(probing(state()));
        QTRY_VERIFY_WITH_TIMEOUT(!probing(state()), deadline);
        QCOMPARE(state(), DrilldownState::failed(u"ssh: connect refused"_s));
        QCOMPARE(service.duData().value(host.id).section(u"A"_s), std::optional(u"1"_s));
        setFlag(u"fail"_s, false);
        service.scanDiskUsage(host);
        QTRY_VERIFY_WITH_TIMEOUT(state().is(DrilldownState::Plain::available), deadline);
        QCOMPARE(runs(), 3);
    }
};

OBRE_TEST(DrilldownServiceTest)
#include "DrilldownServiceTest.moc"
