#include "TestRegistry.h"

#include "RunbookTestSupport.h"
#include "SshdFixture.h"
#include "TestExpected.h"
#include "runbooks/drivers/BashSSHDriver.h"
#include "runbooks/drivers/BashSSHSession.h"

#include <QFile>
#include <QTest>

using namespace obre;
using namespace obre::test;

namespace {

struct SessionRun {
    QList<RunbookDriverEvent> events;
    std::shared_ptr<RunbookDriverRun> handle;

    bool finished() const { return !events.isEmpty() && events.last().kind == RunbookDriverEvent::Kind::finished; }
    const RunbookDriverEvent &last() const { return events.last(); }
    QByteArray bytes(RunbookDriverEvent::Kind kind) const
    {
        QByteArray all;
        for (const RunbookDriverEvent &event : events) {
            if (event.kind == kind)
                all += event.bytes;
        }
        return all;
    }
};

} // namespace

// Several steps through one shared ssh and remote shell, sent before the ones ahead of them
// end: each keeps its own output, status and variables; a failure that stops the target skips
// what was sent after it; a time limit or a cancel ends the step on the host.
class BashSSHSessionTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SshdFixture> m_sshd;
    QString m_work;

    BashSSHDriver driver() const
    {
        BashSSHDriver::Options o;
        o.knownHostsPath = m_sshd->knownHostsPath();
        o.leadingOptions = {QStringLiteral("-F"), QStringLiteral("/dev/null"), QStringLiteral("-o"),
                            QStringLiteral("GlobalKnownHostsFile=/dev/null"), QStringLiteral("-o"),
                            QStringLiteral("IdentityAgent=none"), QStringLiteral("-i"), m_sshd->clientKeyPath(),
                            QStringLiteral("-o"), QStringLiteral("IdentitiesOnly=yes")};
        o.killGrace = std::chrono::milliseconds(500);
        return BashSSHDriver(o);
    }

    RunbookDriverRequest request(const QString &script, qint64 timeoutSeconds = 60) const
    {
        Session session;
        session.name = QStringLiteral("fixture");
        session.host = m_sshd->host();
        session.port = m_sshd->port();
        session.username = m_sshd->userName();
        RunbookDriverRequest r;
        r.step = RunbookPipelineStep::make(QStringLiteral("step"), RunbookRuntime::bash, script);
        r.step.timeoutSeconds = timeoutSeconds;
        r.scriptBody = script;
        r.target = RunbookResolvedTarget::ofSession(session, {});
        return r;
    }

    static std::shared_ptr<SessionRun> send(RunbookDriverSession &session, const RunbookDriverRequest &request,
                                          bool ahead = true)
    {
        auto recorded = std::make_shared<SessionRun>();
        std::weak_ptr<SessionRun> weak = recorded;
        recorded->handle = session.send(request, ahead, [weak](const RunbookDriverEvent &event) {
            if (auto r = weak.lock())
                r->events << event;
        });
        return recorded;
    }

    static bool waitAll(const QList<std::shared_ptr<SessionRun>> &runs)
    {
        return QTest::qWaitFor(
            [&] { return std::all_of(runs.cbegin(), runs.cend(), [](const auto &r) { return r->finished(); }); },
            runDeadlineMs);
    }

private slots:
    void initTestCase()
    {
        m_sshd = std::make_unique<SshdFixture>(SshdFixture::Options{false, {}});
        const auto started = m_sshd->start();
        QVERIFY2(started, errorText(started));
        m_work = makeTestFolder(QStringLiteral("rb-session"));
    }

    void cleanupTestCase() { m_sshd.reset(); }

    // All sent at once over one login; output (with or without a last newline), standard
    // error and status stay with their step, a step's variables reach only that step, and
    // hostile values stay data.
    void stepsKeepTheirOwnOutputStatusAndVariables()
    {
        BashSSHDriver bash = driver();
        auto first = request(QStringLiteral("printf 'one:%s' \"$V\"; echo to-err >&2; exit 3"));
        first.step.stopOnFailure = false;
        const QString hostile = QStringLiteral("$(touch %1/pwned)'; touch %1/pwned; 'é\x1f").arg(m_work);
        first.interpolatedEnvVars.insert(QStringLiteral("V"), hostile);
        auto session = bash.openSession(first);
        QVERIFY(session);
        const qsizetype loginsBefore = m_sshd->log().count("Accepted publickey");
        QList<std::shared_ptr<SessionRun>> runs;
        runs << send(*session, first, false);
        runs << send(*session, request(QStringLiteral("echo \"two:${V-unset}\"")));
        auto third = request(QStringLiteral("echo \"three:$W\" >&2; exit 0"));
        third.scriptVariables.insert(QStringLiteral("W"), QStringLiteral("w w"));
        runs << send(*session, third);
        QVERIFY(waitAll(runs));
        QCOMPARE(runs[0]->bytes(RunbookDriverEvent::Kind::stdOut), QStringLiteral("one:").toUtf8() + hostile.toUtf8());
        QCOMPARE(runs[0]->bytes(RunbookDriverEvent::Kind::stdErr), QByteArray("to-err\n"));
        QCOMPARE(runs[0]->last(), RunbookDriverEvent::finished(3, std::nullopt));
        QCOMPARE(runs[1]->bytes(RunbookDriverEvent::Kind::stdOut), QByteArray("two:unset\n"));
        QCOMPARE(runs[1]->bytes(RunbookDriverEvent::Kind::stdErr), QByteArray());
        QCOMPARE(runs[1]->last(), RunbookDriverEvent::finished(0, std::nullopt));
        QCOMPARE(runs[2]->bytes(RunbookDriverEvent::Kind::stdErr), QByteArray("three:w w\n"));
        QCOMPARE(runs[2]->bytes(RunbookDriverEvent::Kind::stdOut), QByteArray());
        QCOMPARE(runs[2]->events.first().kind, RunbookDriverEvent::Kind::command);
        QVERIFY(!runs[0]->events.first().text.contains(u"touch"));
        QVERIFY(!QFile::exists(m_work + QStringLiteral("/pwned")));
        QCOMPARE(m_sshd->log().count("Accepted publickey") - loginsBefore, qsizetype(1));
    }

    // Standard output and standard error come through two pipes, so a step's first error line
    // may be read before the mark on standard output that begins it. Here the remote shell runs
    // locally with its standard output held back: the error lines still belong to their steps.
    void errorsReadBeforeTheBeginMarkStayWithTheirStep()
    {
        BashSSHSession::Launch launch;
        launch.program = QStringLiteral("bash");
        launch.arguments = {QStringLiteral("-c"), QStringLiteral("exec > >(sleep 0.5; exec cat); exec bash")};
        launch.environment = QProcessEnvironment::systemEnvironment();
        launch.killGrace = std::chrono::milliseconds(500);
        auto session = std::make_shared<BashSSHSession>(launch);
        QList<std::shared_ptr<SessionRun>> runs;
        runs << send(*session, request(QStringLiteral("echo first-err >&2")), false);
        runs << send(*session, request(QStringLiteral("echo second-err >&2; echo second-out")));
        QVERIFY(waitAll(runs));
        QCOMPARE(runs[0]->bytes(RunbookDriverEvent::Kind::stdErr), QByteArray("first-err\n"));
        QCOMPARE(runs[1]->bytes(RunbookDriverEvent::Kind::stdErr), QByteArray("second-err\n"));
        QCOMPARE(runs[1]->bytes(RunbookDriverEvent::Kind::stdOut), QByteArray("second-out\n"));
        for (const auto &run : runs) {
            QCOMPARE(run->events.first().kind, RunbookDriverEvent::Kind::command);
            QCOMPARE(run->last(), RunbookDriverEvent::finished(0, std::nullopt));
        }
    }

    // A step sent ahead after one that fails and stops the target is skipped on the host;
    // one sent afterwards (a rollback) runs. An empty list of expected codes accepts none.
    void failureThatStopsSkipsWhatWasSentAhead_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QList<qint64>>("expected");
        QTest::newRow("4 of [0,3]") << 4 << QList<qint64>{0, 3};
        QTest::newRow("0 of []") << 0 << QList<qint64>{};
    }
    void failureThatStopsSkipsWhatWasSentAhead()
    {
        QFETCH(int, code);
        QFETCH(QList<qint64>, expected);
        BashSSHDriver bash = driver();
        auto failing = request(QStringLiteral("exit %1").arg(code));
        failing.step.expectedExitCodes = expected;
        auto session = bash.openSession(failing);
        QVERIFY(session);
        const QString marker = m_work + QStringLiteral("/ran-ahead-%1").arg(code);
        auto fails = send(*session, failing, false);
        auto skipped = send(*session, request(QStringLiteral("touch %1").arg(marker)));
        QVERIFY(waitAll({fails, skipped}));
        QCOMPARE(fails->last(), RunbookDriverEvent::finished(code, std::nullopt));
        QCOMPARE(skipped->events, QList{RunbookDriverEvent::finished(std::nullopt, RunbookDriverFailure::cancelled())});
        auto rollback = send(*session, request(QStringLiteral("echo rolled back")), false);
        QVERIFY(waitAll({rollback}));
        QCOMPARE(rollback->bytes(RunbookDriverEvent::Kind::stdOut), QByteArray("rolled back\n"));
        QVERIFY(!QFile::exists(marker));
    }

    // A time limit or a cancel ends the running step on the host; what waited never ran and
    // is said so, to be run on its own.
    void timeLimitAndCancelEndTheStepOnTheHost_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("time limit") << false;
        QTest::newRow("cancel") << true;
    }

    void timeLimitAndCancelEndTheStepOnTheHost()
    {
        QFETCH(bool, cancel);
        BashSSHDriver bash = driver();
        const QString pidFile = m_work + (cancel ? QStringLiteral("/cancel.pid") : QStringLiteral("/limit.pid"));
        auto slow = request(QStringLiteral("sleep 120 & echo $! > %1; wait").arg(pidFile), cancel ? 60 : 2);
        auto session = bash.openSession(slow);
        QVERIFY(session);
        auto running = send(*session, slow, false);
        const auto waiting = request(QStringLiteral("echo never"));
        auto next = send(*session, waiting);
        const qint64 pid = waitForPidFile(pidFile);
        QVERIFY(pid > 0);
        if (cancel)
            running->handle->cancel();
        QVERIFY(waitAll({running, next}));
        QCOMPARE(running->last().failure,
                 cancel ? RunbookDriverFailure::cancelled() : RunbookDriverFailure::timedOut());
        QCOMPARE(next->bytes(RunbookDriverEvent::Kind::stdOut), QByteArray());
        QVERIFY(session->neverBegan(waiting.correlationId));
        QVERIFY(QTest::qWaitFor([&] { return !processAlive(pid); }, runDeadlineMs));
        QVERIFY(!session->accepts(waiting));
    }
};

OBRE_TEST(BashSSHSessionTest)

#include "BashSSHSessionTest.moc"
