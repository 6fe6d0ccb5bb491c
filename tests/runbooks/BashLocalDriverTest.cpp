#include "HostilePlaceholders.h"
#include "RunbookTestSupport.h"
#include "RunProgram.h"
#include "TestRegistry.h"

#include "runbooks/drivers/BashLocalDriver.h"
#include "runbooks/drivers/BashPlaceholderScan.h"
#include "runbooks/drivers/RunbookPlaceholders.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

// What one local run delivered.
struct LocalRunEvents {
    QList<RunbookDriverEvent> events;
    std::shared_ptr<RunbookDriverRun> handle;

    bool finished() const { return !events.isEmpty() && events.last().kind == RunbookDriverEvent::Kind::finished; }
    QByteArray out() const
    {
        QByteArray all;
        for (const RunbookDriverEvent &event : events) {
            if (event.kind == RunbookDriverEvent::Kind::stdOut)
                all += event.bytes;
        }
        return all;
    }
};

} // namespace

// The local bash driver with real bash: a private folder that goes away, an environment of
// its own, the time limit's SIGTERM then SIGKILL, and cancel.
class BashLocalDriverTest : public QObject {
    Q_OBJECT

    QString m_temp;
    QString m_hostile;

    RunbookDriverRequest request(const QString &script, qint64 timeoutSeconds = 60) const
    {
        RunbookDriverRequest r;
        r.step = RunbookPipelineStep::make(QStringLiteral("local"), RunbookRuntime::bash, script);
        r.step.timeoutSeconds = timeoutSeconds;
        r.scriptBody = script;
        r.target.id = QUuid::createUuid();
        r.target.displayName = QStringLiteral("this computer");
        r.target.kind = RunbookResolvedTarget::Kind::operatorLocal;
        return r;
    }

    std::shared_ptr<LocalRunEvents> start(const RunbookDriverRequest &r, std::chrono::milliseconds grace = std::chrono::milliseconds(3000)) const
    {
        auto recorded = std::make_shared<LocalRunEvents>();
        BashLocalDriver driver({QStringLiteral("/bin/bash"), m_temp, grace});
        recorded->handle = driver.run(r, [recorded](const RunbookDriverEvent &event) { recorded->events << event; });
        return recorded;
    }

private slots:
    void initTestCase()
    {
        m_temp = makeTestFolder(QStringLiteral("rb-local"));
        m_hostile = makeTestFolder(QStringLiteral("rb-local-hostile"));
    }

    // A value reaches the script as data wherever its placeholder stands: real bash runs the
    // filled script and nothing of the value runs.
    void hostileValuesStayDataInEveryPlace_data()
    {
        QTest::addColumn<QString>("value");
        for (const QString &value : HostilePlaces::values(m_hostile))
            QTest::newRow(qPrintable(QString(value).replace(m_hostile, QStringLiteral("F")).replace(u'\n', QStringLiteral("\\n")))) << value;
    }
    void hostileValuesStayDataInEveryPlace()
    {
        QFETCH(QString, value);
        RunbookDriverRequest r = request({});
        const auto filled = fillScriptPlaceholders(HostilePlaces::script(m_hostile), r.target,
                                                   HostilePlaces::inputs(value), {});
        QVERIFY(filled);
        r.scriptBody = filled->script;
        r.scriptVariables = filled->variables;
        auto run = start(r);
        QVERIFY(QTest::qWaitFor([&] { return run->finished(); }, runDeadlineMs));
        QCOMPARE(run->events.last(), RunbookDriverEvent::finished(0, std::nullopt));
        QVERIFY(HostilePlaces::checkAndClear(m_hostile, value));
    }

    // Where bash evaluates a word, a value that would run is refused with the line it stands
    // on; what fills is run by real bash, and nothing of it ever runs. A value fit for the place
    // fills and runs cleanly.
    void valuesNeverRunWhereBashEvaluatesThem_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("fit");
        for (const EvaluatedPlaces::Place &place : EvaluatedPlaces::places())
            QTest::newRow(place.name) << place.script << place.fit;
    }
    void valuesNeverRunWhereBashEvaluatesThem()
    {
        QFETCH(QString, script);
        QFETCH(QString, fit);
        QFile::remove(HostilePlaces::marker(m_hostile)); // what an earlier row left
        const QString body = QStringLiteral("cd %1 || exit 9\n").arg(shellQuoted(m_hostile)) + script + u'\n';
        const qsizetype line = body.left(body.indexOf(QStringLiteral("{{input.v}}"))).count(u'\n') + 1;
        // Each placeholder is read once, where it stands.
        const QList<BashPlaceholderUse> uses =
            scanBashPlaceholders(body, [](QStringView name) { return name == u"input.v"; });
        QCOMPARE(uses.size(), body.count(QStringLiteral("{{input.v}}")));
        for (qsizetype u = 1; u < uses.size(); ++u)
            QVERIFY(uses[u].start >= uses[u - 1].end);
        // The lint, before any value is known, refuses exactly the places no value may go.
        const auto linted = refusedPlaceholder(body);
        QVERIFY2(linted.has_value() == fit.isEmpty(), linted ? qPrintable(linted->located()) : "not refused");
        const auto runFilled = [&](const RunbookFilledScript &filled) {
            RunbookDriverRequest r = request(filled.script, 20);
            r.scriptVariables = filled.variables;
            auto run = start(r);
            const bool ended = QTest::qWaitFor([&] { return run->finished(); }, runDeadlineMs);
            return ended ? run->events.last().exitCode : std::optional<qint32>(-1);
        };
        for (const QString &value : EvaluatedPlaces::values(m_hostile)) {
            const auto filled = fillScriptPlaceholders(body, request({}).target, {{QStringLiteral("v"), value}}, {});
            if (!filled) {
                QVERIFY2(filled.error().located().startsWith(QStringLiteral("line %1: {{input.v}} stands in ").arg(line)),
                         qPrintable(filled.error().located()));
                continue;
            }
            runFilled(*filled);
            QVERIFY2(!QFile::exists(HostilePlaces::marker(m_hostile)), qPrintable(u"the value ran: "_s + value));
        }
        const auto filled = fillScriptPlaceholders(body, request({}).target, {{QStringLiteral("v"), fit}}, {});
        if (fit.isEmpty()) {
            QVERIFY(!filled);
            QCOMPARE(filled.error().kind, RunbookPlaceholderError::Case::runsAsCode);
            return;
        }
        QVERIFY2(filled, qPrintable(filled ? QString() : filled.error().located()));
        QCOMPARE(runFilled(*filled), std::optional<qint32>(0));
    }

    // The step sees only its own variables and secrets, runs in a 0700 folder of its own, and
    // the folder is gone afterwards; the command line names variables, never values.
    void runsIsolatedInAPrivateFolder()
    {
        qputenv("OBRE_NOT_FOR_STEPS", "leak");
        RunbookDriverRequest r = request(QStringLiteral(
            "echo \"$B|$A|$S|${OBRE_NOT_FOR_STEPS:-unset}|${HOME:+home}\"\npwd\nstat -c %a .\necho oops >&2\nexit 3\n"));
        r.interpolatedEnvVars = {{QStringLiteral("B"), QStringLiteral("2")}, {QStringLiteral("A"), QStringLiteral("it's 1")}};
        r.resolvedSecrets = {{QStringLiteral("S"), {QStringLiteral("S"), Credential::DeliveryMode::envVar, QStringLiteral("s3")}},
                             {QStringLiteral("K"), {QStringLiteral("K"), Credential::DeliveryMode::kubectlToken, QStringLiteral("k")}}};
        auto run = start(r);
        QVERIFY(QTest::qWaitFor([&] { return run->finished(); }, runDeadlineMs));
        qunsetenv("OBRE_NOT_FOR_STEPS");
        QCOMPARE(run->events.first(), RunbookDriverEvent::command(QStringLiteral("A=*** B=*** S=*** /bin/bash --noprofile --norc -s")));
        QCOMPARE(run->events.last(), RunbookDriverEvent::finished(3, std::nullopt));
        const QList<QByteArray> lines = run->out().split('\n');
        QCOMPARE(lines.at(0), QByteArray("2|it's 1|s3|unset|home"));
        const QString folder = QString::fromUtf8(lines.at(1));
        QVERIFY2(QFileInfo(folder).fileName().startsWith(QStringLiteral("obre-rb-")
                                                         + r.step.id.toString(QUuid::WithoutBraces).toUpper().left(12) + u'-'),
                 qPrintable(folder));
        QCOMPARE(lines.at(2), QByteArray("700"));
        QVERIFY(!QFileInfo::exists(folder));
    }

    // Later sources win: a step variable named PATH replaces the login shell's, and a secret
    // replaces the variable of its name, which the command line then names twice. A secret
    // handed over another way is neither named nor set.
    void variablesThenSecretsReplaceWhatCameBefore()
    {
        RunbookDriverRequest r = request(QStringLiteral("echo \"$PATH|$DUP|${ASK:-unset}\"\n"));
        r.interpolatedEnvVars = {{QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin:/step/bin")},
                                 {QStringLiteral("DUP"), QStringLiteral("from-variable")}};
        r.resolvedSecrets = {
            {QStringLiteral("dup"), {QStringLiteral("DUP"), Credential::DeliveryMode::envVar, QStringLiteral("from-secret")}},
            {QStringLiteral("ask"), {QStringLiteral("ASK"), Credential::DeliveryMode::sshAskpass, QStringLiteral("a")}}};
        auto run = start(r);
        QVERIFY(QTest::qWaitFor([&] { return run->finished(); }, runDeadlineMs));
        QCOMPARE(run->events.first(),
                 RunbookDriverEvent::command(QStringLiteral("DUP=*** PATH=*** DUP=*** /bin/bash --noprofile --norc -s")));
        QCOMPARE(run->out(), QByteArray("/usr/bin:/bin:/step/bin|from-secret|unset\n"));
        QCOMPARE(run->events.last(), RunbookDriverEvent::finished(0, std::nullopt));
    }

    // A script that a signal ends reports the signal's number as its status, without a failure.
    void scriptEndedByASignalReportsItsNumber()
    {
        auto run = start(request(QStringLiteral("kill -KILL $$\n")));
        QVERIFY(QTest::qWaitFor([&] { return run->finished(); }, runDeadlineMs));
        QCOMPARE(run->events.last(), RunbookDriverEvent::finished(9, std::nullopt));
    }

    // A limit of 0 is one second, not none.
    void zeroTimeLimitIsOneSecond()
    {
        QElapsedTimer clock;
        clock.start();
        auto run = start(request(QStringLiteral("sleep 5\n"), 0), std::chrono::milliseconds(500));
        QVERIFY(QTest::qWaitFor([&] { return run->finished(); }, runDeadlineMs));
        QCOMPARE(run->events.last(), RunbookDriverEvent::finished(std::nullopt, RunbookDriverFailure::timedOut()));
        QVERIFY2(clock.elapsed() >= 900 && clock.elapsed() < 4000, qPrintable(QString::number(clock.elapsed())));
    }

    // The time limit ends a script that ignores SIGTERM with SIGKILL after the grace.
    void timeLimitKillsAScriptIgnoringTerm()
    {
        const QString pidFile = m_temp + QStringLiteral("/term.pid");
        auto run = start(request(QStringLiteral("trap '' TERM\necho $$ > %1\nwhile true; do sleep 0.2; done\n").arg(pidFile), 1),
                         std::chrono::milliseconds(500));
        const qint64 pid = waitForPidFile(pidFile);
        QVERIFY(pid > 0);
        QVERIFY(QTest::qWaitFor([&] { return run->finished(); }, runDeadlineMs));
        QCOMPARE(run->events.last(), RunbookDriverEvent::finished(std::nullopt, RunbookDriverFailure::timedOut()));
        QVERIFY(QTest::qWaitFor([&] { return !processAlive(pid); }, runDeadlineMs));
    }

    void cancelStopsTheScript()
    {
        const QString pidFile = m_temp + QStringLiteral("/cancel.pid");
        auto run = start(request(QStringLiteral("echo $$ > %1\nsleep 120\n").arg(pidFile)));
        const qint64 pid = waitForPidFile(pidFile);
        QVERIFY(pid > 0);
        run->handle->cancel();
        QCOMPARE(run->events.last(), RunbookDriverEvent::finished(std::nullopt, RunbookDriverFailure::cancelled()));
        QVERIFY(QTest::qWaitFor([&] { return !processAlive(pid); }, runDeadlineMs));
        const QStringList left = QDir(m_temp).entryList({QStringLiteral("obre-rb-*")}, QDir::Dirs);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(u' ')));
    }

    // A working folder that cannot be made ends the run at once with the system's reason:
    // no command line, no process.
    void unmakeableFolderEndsWithTheFileError()
    {
        const QString blocker = m_temp + QStringLiteral("/a-file");
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        auto recorded = std::make_shared<LocalRunEvents>();
        BashLocalDriver driver({QStringLiteral("/bin/bash"), blocker + QStringLiteral("/deeper")});
        recorded->handle = driver.run(request(QStringLiteral("true")),
                                      [recorded](const RunbookDriverEvent &event) { recorded->events << event; });
        QCOMPARE(recorded->events,
                 QList<RunbookDriverEvent>{RunbookDriverEvent::finished(
                     std::nullopt, RunbookDriverFailure::launchFailed(QStringLiteral("Not a directory")))});
    }

    // A bash that cannot be started passes the check, which looks at the target alone; its run
    // gives the command line, then the launch failure with the system's reason, and the folder
    // made for it is gone.
    void missingBashEndsAsALaunchFailure()
    {
        auto recorded = std::make_shared<LocalRunEvents>();
        BashLocalDriver driver({QStringLiteral("/nonexistent/bash"), m_temp});
        QCOMPARE(driver.validate(request(QStringLiteral("true"))), std::nullopt);
        recorded->handle = driver.run(request(QStringLiteral("true")),
                                      [recorded](const RunbookDriverEvent &event) { recorded->events << event; });
        QVERIFY(QTest::qWaitFor([&] { return recorded->finished(); }, runDeadlineMs));
        QCOMPARE(recorded->events.size(), 2);
        QCOMPARE(recorded->events.first().kind, RunbookDriverEvent::Kind::command);
        const RunbookDriverEvent &last = recorded->events.last();
        QVERIFY(!last.exitCode);
        QVERIFY(last.failure && last.failure->kind == RunbookDriverFailure::Case::launchFailed);
        const QString prefix = QStringLiteral("failed to launch /bin/bash: ");
        QVERIFY2(last.failure->text.startsWith(prefix) && last.failure->text.size() > prefix.size(),
                 qPrintable(last.failure->text));
        const QStringList left = QDir(m_temp).entryList({QStringLiteral("obre-rb-*")}, QDir::Dirs);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(u' ')));
    }

    // Only this computer: a session or a cluster is refused naming bash and the kind.
    void refusesOtherTargets()
    {
        RunbookDriverRequest r = request(QStringLiteral("true"));
        r.step.runtime = RunbookRuntime::python;
        const struct {
            RunbookResolvedTarget::Kind kind;
            RunbookTargetKind raw;
            QString description;
        } cases[]{{RunbookResolvedTarget::Kind::session, RunbookTargetKind::session, u"bash steps cannot target session"_s},
                  {RunbookResolvedTarget::Kind::kubernetesCluster, RunbookTargetKind::kubernetesCluster,
                   u"bash steps cannot target kubernetesCluster"_s}};
        for (const auto &c : cases) {
            r.target.kind = c.kind;
            const std::optional<RunbookDriverError> refusal = BashLocalDriver().validate(r);
            QCOMPARE(refusal, RunbookDriverError::unsupportedTarget(QStringLiteral("bash"), c.raw));
            QCOMPARE(refusal->description(), c.description);
        }
    }
};

OBRE_TEST(BashLocalDriverTest)

#include "BashLocalDriverTest.moc"
