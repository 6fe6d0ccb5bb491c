#include "TestRegistry.h"
#include "HostilePlaceholders.h"

#include "AppStateHarness.h"
#include "RunProgram.h"
#include "RunbookTestSupport.h"
#include "SshdFixture.h"
#include "TestExpected.h"
#include "console/AppLogger.h"
#include "logging/AuditLogStore.h"
#include "platform/UserDefaults.h"
#include "runbooks/legacy/RunbookBuiltIns.h"
#include "runbooks/legacy/RunbookExecutor.h"
#include "runbooks/legacy/RunbookScheduler.h"
#include "runbooks/legacy/RunbookStore.h"
#include "runbooks/ui/RunbookAppActions.h"
#include "window/Navigation.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

// Answers each command with a scripted outcome and notes what it was asked.
class FakeTransport final : public RunbookRemoteCommandTransport {
public:
    std::function<RunbookRemoteOutcome(const QString &command)> answer = [](const QString &) {
        RunbookRemoteOutcome o;
        o.exitCode = 0;
        return o;
    };
    QStringList commands;
    QList<qint64> limits;

    std::shared_ptr<RunbookDriverRun> run(const Session &, const QString &command, qint64 timeoutSeconds,
                                          Done done) override
    {
        commands << command;
        limits << timeoutSeconds;
        done(answer(command));
        return {};
    }
};

RunbookStep step(RunbookStepType type, const QString &title, bool stopOnFailure = true)
{
    RunbookStep s;
    s.type = type;
    s.title = title;
    s.stopOnFailure = stopOnFailure;
    return s;
}

RunbookStep command(const QString &title, const QString &text, bool stopOnFailure = true)
{
    RunbookStep s = step(RunbookStepType::remoteCommand, title, stopOnFailure);
    s.command = text;
    return s;
}

Runbook runbookOf(QList<RunbookStep> steps)
{
    Runbook r;
    r.name = u"Check"_s;
    r.steps = std::move(steps);
    return r;
}

Session sessionNamed(const QString &name, EnvironmentID environment = EnvironmentID::dev)
{
    Session s;
    s.name = name;
    s.host = u"127.0.0.1"_s;
    s.username = u"ops"_s;
    s.environment = environment;
    return s;
}

// A store, an audit log and an executor over a fake or real transport.
struct ExecutorFixture {
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(u"defaults.conf"_s)};
    AuditLogStore audit{std::nullopt, defaults};
    RunbookStore store{dir.filePath(u"runbooks_v2.json"_s)};
    std::shared_ptr<FakeTransport> fake = std::make_shared<FakeTransport>();
    std::unique_ptr<RunbookExecutor> executor;
    int questions = 0;

    explicit ExecutorFixture(std::shared_ptr<RunbookRemoteCommandTransport> transport = {})
    {
        executor = std::make_unique<RunbookExecutor>(store, transport ? transport : fake, &audit);
    }
    void attend()
    {
        RunbookExecutorServices services;
        services.confirmationRequested = [this] { ++questions; };
        executor->setServices(services);
    }
    RunbookRun runToEnd(const Runbook &runbook, const RunbookExecutionTarget &target,
                        RunbookTrigger trigger = RunbookTrigger::manual, const QMap<QString, QString> &params = {})
    {
        if (!executor->run(runbook, target, params, trigger))
            qWarning() << "run not accepted";
        if (!QTest::qWaitFor([&] { return !executor->isRunning(); }, runDeadlineMs))
            qWarning() << "run did not end";
        return *executor->activeRun();
    }
    std::optional<AuditEvent> lastAudit(const QString &action)
    {
        QCoreApplication::processEvents();
        for (const AuditEvent &e : audit.recentEvents())
            if (e.action == action)
                return e;
        return std::nullopt;
    }
};

QList<RunbookStepStatus> statuses(const RunbookRun &run)
{
    QList<RunbookStepStatus> list;
    for (const RunbookStepResult &r : run.stepResults)
        list << r.status;
    return list;
}

using S = RunbookStepStatus;

} // namespace

Q_DECLARE_METATYPE(obre::RunbookStepType)
Q_DECLARE_METATYPE(obre::RunbookStepStatus)

// The first-generation executor (questions, stop rules, policies, true outcomes, records and
// schedules; over a fake transport and over a real sshd) and the scheduler with an injected
// clock and a fake executor.
class RunbookV1ExecutorTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SshdFixture> m_sshd;

    BashSSHDriver::Options sshOptions(const QString &knownHosts) const
    {
        BashSSHDriver::Options o;
        o.knownHostsPath = knownHosts;
        o.leadingOptions = {u"-F"_s, u"/dev/null"_s, u"-o"_s, u"GlobalKnownHostsFile=/dev/null"_s, u"-o"_s,
                            u"IdentityAgent=none"_s, u"-i"_s, m_sshd->clientKeyPath(), u"-o"_s, u"IdentitiesOnly=yes"_s};
        return o;
    }
    Session fixtureSession() const
    {
        Session s = sessionNamed(u"fixture"_s);
        s.host = m_sshd->host();
        s.port = m_sshd->port();
        s.username = m_sshd->userName();
        return s;
    }

private slots:
    void initTestCase()
    {
        m_sshd = std::make_unique<SshdFixture>(SshdFixture::Options{});
        const auto started = m_sshd->start();
        QVERIFY2(started, errorText(started));
    }

    void cleanupTestCase() { m_sshd.reset(); }

    void unattendedRunStopsWhereAPersonIsNeeded_data()
    {
        QTest::addColumn<RunbookStepType>("type");
        QTest::newRow("manual") << RunbookStepType::manual;
        QTest::newRow("confirmation") << RunbookStepType::confirmation;
    }

    void unattendedRunStopsWhereAPersonIsNeeded()
    {
        QFETCH(RunbookStepType, type);
        ExecutorFixture f;
        RunbookStep ask = step(type, u"Ask"_s, false);
        ask.requiresConfirmation = true;
        const Runbook runbook = runbookOf({command(u"First"_s, u"true"_s), ask, command(u"Last"_s, u"true"_s)});
        const Session host = sessionNamed(u"web"_s);
        RunbookSchedule schedule;
        schedule.runbookId = runbook.id;
        schedule.targetId = host.id;
        schedule.schedule = RunbookScheduleRule::hourlyRule();
        f.store.setSchedules({schedule});

        const RunbookRun run = f.runToEnd(runbook, RunbookExecutionTarget::host(host), RunbookTrigger::schedule);
        QCOMPARE(run.status, RunbookRunStatus::failed);
        QVERIFY2(run.summary.contains(RunbookExecutor::needsAPerson), qPrintable(run.summary));
        QCOMPARE(statuses(run), (QList<S>{S::success, S::failed, S::skipped}));
        QVERIFY(run.stepResults[1].error->contains(RunbookExecutor::needsAPerson));
        QCOMPARE(f.fake->commands, QStringList{u"true"_s});
        QVERIFY(!f.executor->pendingConfirmation());
        QCOMPARE(f.store.history().size(), 1);
        QCOMPARE(f.store.schedules()[0].lastStatus, RunbookRunStatus::failed);
        QCOMPARE(f.store.schedules()[0].lastRunAt, run.endedAt);
        QVERIFY(f.store.schedules()[0].nextRunAt > run.endedAt);
    }

    void attendedQuestions()
    {
        ExecutorFixture f;
        f.attend();
        RunbookStep manual = step(RunbookStepType::manual, u"Look"_s);
        RunbookStep freeGate = step(RunbookStepType::confirmation, u"Free"_s);
        RunbookStep gate = step(RunbookStepType::confirmation, u"Gate"_s, false);
        gate.requiresConfirmation = true;
        gate.instructionText = u"Sure?"_s;
        const Runbook runbook = runbookOf({manual, freeGate, gate, command(u"After"_s, u"true"_s)});
        QVERIFY(f.executor->run(runbook, RunbookExecutionTarget::global(), {}, RunbookTrigger::manual));
        QTRY_VERIFY(f.executor->pendingConfirmation());
        QCOMPARE(f.executor->pendingConfirmation()->title, u"Look"_s);
        const QUuid first = f.executor->pendingConfirmation()->id;
        f.executor->answerConfirmation(first, false); // skipped, the run goes on
        QTRY_VERIFY(f.executor->pendingConfirmation() && f.executor->pendingConfirmation()->id != first);
        QCOMPARE(f.executor->pendingConfirmation()->body, u"Sure?"_s);
        f.executor->answerConfirmation(first, true); // an old question: ignored
        f.executor->answerConfirmation(f.executor->pendingConfirmation()->id, false);
        QTRY_VERIFY(!f.executor->isRunning());
        const RunbookRun run = *f.executor->activeRun();
        // A declined gate stops the run; it is recorded.
        QCOMPARE(statuses(run), (QList<S>{S::skipped, S::success, S::cancelled, S::skipped}));
        QCOMPARE(run.stepResults[0].output, std::optional<QString>(u"Skipped by user."_s));
        QCOMPARE(run.stepResults[2].output, std::optional<QString>(u"User cancelled at confirmation gate."_s));
        QCOMPARE(run.status, RunbookRunStatus::cancelled);
        QCOMPARE(run.summary, u"Cancelled at step: Gate"_s);
        QCOMPARE(f.questions, 2);
        QCOMPARE(f.store.history().size(), 1);
        QVERIFY(f.fake->commands.isEmpty());
        QCOMPARE(f.lastAudit(u"runbook_completed"_s)->result, AuditResult::cancelled);
    }

    void stopsAndStatuses()
    {
        ExecutorFixture f;
        f.fake->answer = [](const QString &c) {
            RunbookRemoteOutcome o;
            o.exitCode = c == u"fail"_s ? 1 : 0;
            o.stdOut = u"token=abc\nfine"_s;
            return o;
        };
        // A failed step without the stop rule lets the rest run.
        RunbookRun run = f.runToEnd(runbookOf({command(u"A"_s, u"fail"_s, false), command(u"B"_s, u"ok"_s)}),
                                    RunbookExecutionTarget::host(sessionNamed(u"h"_s)));
        QCOMPARE(statuses(run), (QList<S>{S::failed, S::success}));
        QCOMPARE(run.summary, u"2 steps \u00B7 1 passed \u00B7 1 failed"_s);
        QCOMPARE(run.stepResults[1].output, std::optional<QString>(u"[redacted]\nfine"_s));
        // The stop rule: later steps skipped, the run recorded all the same.
        run = f.runToEnd(runbookOf({command(u"A"_s, u"fail"_s), command(u"B"_s, u"ok"_s)}),
                         RunbookExecutionTarget::host(sessionNamed(u"h"_s)));
        QCOMPARE(statuses(run), (QList<S>{S::failed, S::skipped}));
        QCOMPARE(run.summary, u"Failed at step: A"_s);
        QCOMPARE(f.store.history().size(), 2);
        QCOMPARE(f.store.history().first().id, run.id);
        QCOMPARE(f.lastAudit(u"runbook_completed"_s)->result, AuditResult::failure);
        // An empty runbook.
        run = f.runToEnd(runbookOf({}), RunbookExecutionTarget::global());
        QCOMPARE(run.status, RunbookRunStatus::completed);
        QCOMPARE(run.summary, u"0 steps \u00B7 "_s);
        QCOMPARE(f.lastAudit(u"runbook_completed"_s)->details.value(u"steps_ok"_s), u"0"_s);
        // Commands need a host.
        run = f.runToEnd(runbookOf({command(u"A"_s, u"x"_s)}), RunbookExecutionTarget::global());
        QCOMPARE(run.stepResults[0].status, S::skipped);
        QVERIFY(run.stepResults[0].output->contains(u"Target type 'Global'"_s));
    }

    // A run's start and end each write one console line and one audit event; a scheduled run
    // updates every schedule of its runbook and target, a manual one none.
    void startAndEndAreLoggedAuditedAndScheduled()
    {
        ExecutorFixture f;
        f.fake->answer = [](const QString &c) {
            RunbookRemoteOutcome o;
            o.exitCode = c == u"fail"_s ? 1 : 0;
            return o;
        };
        RunbookStep pipe = step(RunbookStepType::scriptPipeline, u"P"_s, false);
        RunbookPipelineCommand soft;
        soft.title = u"soft"_s;
        soft.command = u"fail"_s;
        soft.optional = true;
        pipe.pipeline = QList<RunbookPipelineCommand>{soft};
        const Runbook runbook = runbookOf({command(u"A"_s, u"ok"_s), pipe});
        const Session host = sessionNamed(u"web"_s);
        const auto scheduleOf = [](const QUuid &runbookId, std::optional<QUuid> targetId) {
            RunbookSchedule s;
            s.runbookId = runbookId;
            s.targetId = targetId;
            s.schedule = RunbookScheduleRule::hourlyRule();
            return s;
        };
        f.store.setSchedules({scheduleOf(runbook.id, host.id), scheduleOf(runbook.id, host.id),
                              scheduleOf(runbook.id, QUuid::createUuid()), scheduleOf(runbook.id, std::nullopt),
                              scheduleOf(QUuid::createUuid(), host.id)});
        AppLogger::shared().clear();

        const RunbookRun run = f.runToEnd(runbook, RunbookExecutionTarget::host(host), RunbookTrigger::schedule);
        QCOMPARE(statuses(run), (QList<S>{S::success, S::warning}));
        QCOMPARE(run.status, RunbookRunStatus::warning);
        QCOMPARE(run.summary, u"2 steps \u00B7 1 passed \u00B7 1 warned"_s);
        QCoreApplication::processEvents();
        QStringList lines;
        for (const LogMessage &m : AppLogger::shared().logs())
            if (m.source == LogSource::runbooks && m.category == LogCategory::activity)
                lines << m.text;
        QCOMPARE(lines, (QStringList{u"Runbook 'Check' started on 'web'"_s, u"Runbook 'Check' finished: Warning"_s}));

        const std::optional<AuditEvent> started = f.lastAudit(u"runbook_started"_s);
        QVERIFY(started);
        QCOMPARE(started->category, AuditCategory::runbook);
        QCOMPARE(started->targetType, std::optional(AuditTargetType::runbook));
        QCOMPARE(started->targetId, std::optional(runbook.id));
        QCOMPARE(started->targetName, std::optional(u"Check"_s));
        QCOMPARE(started->message, u"Runbook 'Check' started on 'web'"_s);
        QCOMPARE(started->details, (QMap<QString, QString>{{u"trigger"_s, u"schedule"_s}, {u"steps"_s, u"2"_s}}));
        QCOMPARE(started->result, AuditResult::started);
        const std::optional<AuditEvent> ended = f.lastAudit(u"runbook_completed"_s);
        QVERIFY(ended);
        QCOMPARE(ended->message, u"Runbook 'Check' warning"_s);
        QCOMPARE(ended->details, (QMap<QString, QString>{{u"status"_s, u"Warning"_s},
                                                         {u"steps_ok"_s, u"1"_s},
                                                         {u"steps_failed"_s, u"0"_s},
                                                         {u"duration"_s, run.durationText()}}));
        QCOMPARE(ended->result, AuditResult::failure); // a warning is no success
        QCOMPARE(ended->severity, AuditSeverity::info);

        const QList<RunbookSchedule> after = f.store.schedules();
        for (int i : {0, 1}) {
            QCOMPARE(after[i].lastStatus, std::optional(RunbookRunStatus::warning));
            QCOMPARE(after[i].lastRunAt, run.endedAt);
            QVERIFY(after[i].nextRunAt && *after[i].nextRunAt > *run.endedAt);
        }
        for (int i : {2, 3, 4})
            QVERIFY2(!after[i].lastRunAt && !after[i].lastStatus && !after[i].nextRunAt, qPrintable(QString::number(i)));

        // Started by hand, the same runbook leaves its schedules as they were.
        f.runToEnd(runbookOf({}), RunbookExecutionTarget::host(host));
        Runbook again = runbook;
        again.steps = {command(u"A"_s, u"fail"_s)};
        f.runToEnd(again, RunbookExecutionTarget::host(host), RunbookTrigger::manual);
        QCOMPARE(f.store.schedules()[0].lastStatus, std::optional(RunbookRunStatus::warning));
        QCOMPARE(f.store.schedules()[0].lastRunAt, run.endedAt);
        QCOMPARE(f.lastAudit(u"runbook_started"_s)->details.value(u"trigger"_s), u"manual"_s);
    }

    // A pipeline's commands run in order; a failing one stops the rest only when it asks to
    // and is not optional, and the step is judged from every command it ran. Without a
    // session every command is skipped and the step succeeds.
    void pipelineStatuses_data()
    {
        QTest::addColumn<bool>("stopOnFailure");
        QTest::addColumn<bool>("optionalCommand");
        QTest::addColumn<bool>("optionalStep");
        QTest::addColumn<bool>("host");
        QTest::addColumn<QList<S>>("commands");
        QTest::addColumn<S>("status");
        QTest::newRow("stops") << true << false << false << true << QList<S>{S::success, S::failed} << S::failed;
        QTest::newRow("stops, optional step") << true << false << true << true << QList<S>{S::success, S::failed}
                                              << S::warning;
        QTest::newRow("goes on") << false << false << false << true
                                 << QList<S>{S::success, S::failed, S::success} << S::failed;
        QTest::newRow("optional command") << true << true << false << true
                                          << QList<S>{S::success, S::warning, S::success} << S::warning;
        QTest::newRow("no session") << true << false << false << false
                                    << QList<S>{S::skipped, S::skipped, S::skipped} << S::success;
    }
    void pipelineStatuses()
    {
        QFETCH(bool, stopOnFailure);
        QFETCH(bool, optionalCommand);
        QFETCH(bool, optionalStep);
        QFETCH(bool, host);
        QFETCH(QList<S>, commands);
        ExecutorFixture f;
        f.fake->answer = [](const QString &c) {
            RunbookRemoteOutcome o;
            o.exitCode = c == u"fail"_s ? 1 : 0;
            return o;
        };
        RunbookStep pipe = step(RunbookStepType::scriptPipeline, u"P"_s, false);
        pipe.optional = optionalStep;
        QList<RunbookPipelineCommand> list;
        for (const QString &text : {u"ok"_s, u"fail"_s, u"ok"_s}) {
            RunbookPipelineCommand c;
            c.title = text;
            c.command = text;
            c.stopOnFailure = stopOnFailure;
            c.optional = text == u"fail"_s && optionalCommand;
            list << c;
        }
        pipe.pipeline = list;
        const RunbookRun run = f.runToEnd(runbookOf({pipe}), host ? RunbookExecutionTarget::host(sessionNamed(u"h"_s))
                                                                  : RunbookExecutionTarget::global());
        const RunbookStepResult &result = run.stepResults.at(0);
        QList<S> ran;
        QStringList lines;
        for (const RunbookCommandResult &c : result.subResults) {
            ran << c.status;
            lines << RunbookExecutor::commandResultLine(c);
            if (!host)
                QCOMPARE(c.stdOut, std::optional(u"Skipped \u2014 no SSH session available."_s));
        }
        QCOMPARE(ran, commands);
        QTEST(result.status, "status");
        QCOMPARE(result.output, std::optional(lines.join(u"  \u00B7  "_s)));
    }

    // App actions open the window's view on the run's target and report their label; one
    // that needs a target opens nothing without one, and a step without an action is skipped.
    void appActionsOpenTheirViewsOnTheTarget()
    {
        AppStateHarness harness;
        const std::unique_ptr<AppState> app = harness.make();
        ExecutorFixture f;
        RunbookExecutorServices services;
        services.performAppAction = [&app](RunbookAppAction action, const RunbookExecutionTarget &target) {
            performRunbookAppAction(*app, action, target);
        };
        f.executor->setServices(services);
        Navigation &nav = app->navigation();
        const auto actionStep = [](std::optional<RunbookAppAction> action) {
            RunbookStep s = step(RunbookStepType::appAction, u"Open"_s);
            s.appAction = action;
            return s;
        };
        using A = RunbookAppAction;

        // Nothing to aim at: only the overview and the issues list open anything.
        nav.setSidebarSection(SidebarSection::sessions);
        RunbookRun run = f.runToEnd(runbookOf({actionStep(A::openMonitoringDisk)}), RunbookExecutionTarget::global());
        QCOMPARE(run.stepResults[0].status, S::success);
        QCOMPARE(run.stepResults[0].output, std::optional<QString>(u"Open Disk Monitoring \u2014 opened."_s));
        QCOMPARE(nav.sidebarSection(), SidebarSection::sessions);
        run = f.runToEnd(runbookOf({actionStep(A::openMonitoringOverview)}), RunbookExecutionTarget::global());
        QCOMPARE(run.stepResults[0].output, std::optional<QString>(u"Open Host Monitoring \u2014 opened."_s));
        QCOMPARE(nav.sidebarSection(), SidebarSection::monitoring);
        run = f.runToEnd(runbookOf({actionStep(A::openIssues)}), RunbookExecutionTarget::global());
        QCOMPARE(run.stepResults[0].output, std::optional<QString>(u"Open Issues Panel \u2014 opened."_s));
        QCOMPARE(nav.sidebarSection(), SidebarSection::issues);

        // A host: its monitoring page at the action's section; the tunnel action takes its id too.
        const Session host = sessionNamed(u"web"_s);
        const struct {
            A action;
            MonitoringTarget target;
            MonitoringSection section;
            QString output;
        } onHost[] = {
            {A::openMonitoringDisk, MonitoringTarget::host(host.id), MonitoringSection::disk,
             u"Open Disk Monitoring \u2014 opened."_s},
            {A::openMonitoringGPU, MonitoringTarget::host(host.id), MonitoringSection::gpu,
             u"Open GPU Monitoring \u2014 opened."_s},
            {A::openMonitoringOverview, MonitoringTarget::host(host.id), MonitoringSection::overview,
             u"Open Host Monitoring \u2014 opened."_s},
            {A::openMonitoringTunnel, MonitoringTarget::tunnel(host.id), MonitoringSection::overview,
             u"Open Tunnel Monitoring \u2014 opened."_s},
        };
        for (const auto &c : onHost) {
            nav.setSidebarSection(SidebarSection::sessions);
            nav.setSelectedMonitoringTarget(MonitoringTarget::global());
            nav.setSelectedMonitoringSection(MonitoringSection::raw);
            run = f.runToEnd(runbookOf({actionStep(c.action)}), RunbookExecutionTarget::host(host));
            QCOMPARE(run.stepResults[0].output, std::optional<QString>(c.output));
            QVERIFY2(nav.selectedMonitoringTarget() == c.target, qPrintable(c.output));
            QCOMPARE(nav.selectedMonitoringSection(), c.section);
            QCOMPARE(nav.sidebarSection(), SidebarSection::monitoring);
        }

        run = f.runToEnd(runbookOf({actionStep(std::nullopt)}), RunbookExecutionTarget::host(host));
        QCOMPARE(run.stepResults[0].status, S::skipped);
        QCOMPARE(run.stepResults[0].output, std::nullopt);
        QCOMPARE(run.status, RunbookRunStatus::completed);
    }

    // One line per pipeline command: its mark, a blank and its title.
    void commandResultLines()
    {
        const auto line = [](RunbookStepStatus status) {
            RunbookCommandResult result;
            result.commandTitle = u"Uptime"_s;
            result.status = status;
            return RunbookExecutor::commandResultLine(result);
        };
        QCOMPARE(line(S::success), u"\u2705 Uptime"_s);
        QCOMPARE(line(S::warning), u"\u26A0\uFE0F Uptime"_s);
        QCOMPARE(line(S::failed), u"\u274C Uptime"_s);
        QCOMPARE(line(S::skipped), u"\u2B1C Uptime"_s);
        QCOMPARE(line(S::pending), u"\u2B1C Uptime"_s);
    }

    // A step's start is when it is marked running, not when the run began; its duration runs
    // from there to the moment its record is built, which is its end.
    void stepTimesFollowTheMarks()
    {
        ExecutorFixture f;
        f.attend();
        const Runbook runbook = runbookOf({step(RunbookStepType::manual, u"One"_s), step(RunbookStepType::manual, u"Two"_s)});
        QVERIFY(f.executor->run(runbook, RunbookExecutionTarget::global(), {}, RunbookTrigger::manual));
        for (int answered = 0; answered < 2; ++answered) {
            QTRY_VERIFY(f.executor->pendingConfirmation());
            QTest::qWait(120);
            f.executor->answerConfirmation(f.executor->pendingConfirmation()->id, true);
        }
        QTRY_VERIFY(!f.executor->isRunning());
        const RunbookRun run = *f.executor->activeRun();
        QCOMPARE(statuses(run), (QList<S>{S::success, S::success}));
        const RunbookStepResult &one = run.stepResults[0];
        const RunbookStepResult &two = run.stepResults[1];
        QVERIFY(one.startedAt >= run.startedAt);
        QVERIFY2(two.startedAt >= *one.endedAt, qPrintable(two.startedAt.toString(Qt::ISODateWithMs)));
        for (const RunbookStepResult &r : run.stepResults) {
            QVERIFY(r.durationMs && *r.durationMs >= 120);
            const qint64 between = r.startedAt.msecsTo(*r.endedAt);
            QVERIFY2(qAbs(between - *r.durationMs) <= 20, qPrintable(u"%1 vs %2"_s.arg(between).arg(*r.durationMs)));
        }
    }

    void secondStartIsRefused()
    {
        ExecutorFixture f;
        f.attend();
        RunbookStep manual = step(RunbookStepType::manual, u"Wait"_s);
        QVERIFY(f.executor->run(runbookOf({manual}), RunbookExecutionTarget::global(), {}, RunbookTrigger::manual));
        // The start's audit event is recorded from the event loop, after the run is published.
        QVERIFY(f.audit.recentEvents().isEmpty());
        const QUuid first = f.executor->activeRun()->id;
        QVERIFY(!f.executor->run(runbookOf({}), RunbookExecutionTarget::global(), {}, RunbookTrigger::manual));
        QCOMPARE(f.executor->activeRun()->id, first);
        QTRY_VERIFY(f.executor->pendingConfirmation());
        QCoreApplication::processEvents();
        const auto startedEvents = [&] {
            return std::count_if(f.audit.recentEvents().cbegin(), f.audit.recentEvents().cend(),
                                 [](const AuditEvent &e) { return e.action == u"runbook_started"_s; });
        };
        QCOMPARE(startedEvents(), 1);
        f.executor->cancel();
        QTRY_VERIFY(!f.executor->isRunning());
        QCOMPARE(f.executor->activeRun()->status, RunbookRunStatus::cancelled);
    }

    void policiesAreChecked_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<RunbookEnvironmentPolicy>("policy");
        QTest::addColumn<RunbookRiskLevel>("risk");
        QTest::addColumn<bool>("prod");
        QTest::addColumn<bool>("runs");
        using P = RunbookEnvironmentPolicy;
        using R = RunbookRiskLevel;
        QTest::newRow("disabled") << false << P::allowedEverywhere << R::readOnly << false << false;
        QTest::newRow("blockProd on prod") << true << P::blockProd << R::readOnly << true << false;
        QTest::newRow("blockProd on dev") << true << P::blockProd << R::readOnly << false << true;
        QTest::newRow("prod auth unattended") << true << P::requireProdAuth << R::safe << true << false;
        QTest::newRow("prod auth on dev") << true << P::requireProdAuth << R::safe << false << true;
        QTest::newRow("confirmation unattended") << true << P::requireConfirmation << R::safe << false << false;
        QTest::newRow("destructive unattended") << true << P::allowedEverywhere << R::destructive << false << false;
    }

    void policiesAreChecked()
    {
        QFETCH(bool, enabled);
        QFETCH(RunbookEnvironmentPolicy, policy);
        QFETCH(RunbookRiskLevel, risk);
        QFETCH(bool, prod);
        QFETCH(bool, runs);
        ExecutorFixture f;
        Runbook runbook = runbookOf({command(u"A"_s, u"true"_s)});
        runbook.isEnabled = enabled;
        runbook.environmentPolicy = policy;
        runbook.riskLevel = risk;
        const RunbookRun run = f.runToEnd(
            runbook, RunbookExecutionTarget::host(sessionNamed(u"h"_s, prod ? EnvironmentID::prod : EnvironmentID::dev)),
            RunbookTrigger::schedule);
        QCOMPARE(f.fake->commands.size(), runs ? 1 : 0);
        QCOMPARE(run.status, runs ? RunbookRunStatus::completed : RunbookRunStatus::failed);
        if (!runs)
            QVERIFY2(run.summary.startsWith(u"Run refused: "_s), qPrintable(run.summary));
        QCOMPARE(f.store.history().size(), 1);
    }

    void outcomesAreTrue()
    {
        ExecutorFixture f;
        f.fake->answer = [](const QString &c) {
            RunbookRemoteOutcome o;
            if (c == u"launch"_s)
                o.failure = RunbookDriverFailure::launchFailed(u"no such file"_s);
            else if (c == u"slow"_s)
                o.failure = RunbookDriverFailure::timedOut();
            else
                o.exitCode = 1;
            return o;
        };
        RunbookStep launch = command(u"L"_s, u"launch"_s, false);
        launch.expectedExitCodes = {0, 1};
        RunbookStep slow = command(u"S"_s, u"slow"_s, false);
        slow.timeoutSeconds = 5;
        RunbookStep one = command(u"O"_s, u"one"_s, false);
        one.expectedExitCodes = {0, 1};
        RunbookStep pipe = step(RunbookStepType::scriptPipeline, u"P"_s, false);
        RunbookPipelineCommand pc;
        pc.title = u"cmd"_s;
        pc.command = u"launch"_s;
        pc.timeoutSeconds = 0;
        pipe.pipeline = QList<RunbookPipelineCommand>{pc};
        const RunbookRun run =
            f.runToEnd(runbookOf({launch, slow, one, pipe}), RunbookExecutionTarget::host(sessionNamed(u"h"_s)));
        // A failed launch is not exit code 1, even where 1 is accepted.
        QCOMPARE(run.stepResults[0].status, S::failed);
        QVERIFY(!run.stepResults[0].exitCode);
        QCOMPARE(run.stepResults[0].error, std::optional<QString>(u"Failed to launch SSH: no such file"_s));
        QCOMPARE(run.stepResults[1].status, S::failed);
        QCOMPARE(run.stepResults[1].error, std::optional<QString>(u"Timed out after 30 s"_s));
        QCOMPARE(run.stepResults[2].status, S::success);
        QCOMPARE(run.stepResults[3].subResults[0].stdErr, std::optional<QString>(u"Failed to launch SSH: no such file"_s));
        QCOMPARE(run.stepResults[3].output, std::optional<QString>(u"\u274C cmd"_s));
        // A remote command step has 30 seconds whatever its own limit; a pipeline command its own.
        QCOMPARE(f.fake->limits, (QList<qint64>{30, 30, 30, 0}));
    }

    void runsOverSsh()
    {
        ExecutorFixture f(std::make_shared<RunbookSSHCommandTransport>(sshOptions(m_sshd->knownHostsPath())));
        const QString marker = makeTestFolder(u"rb1-ssh"_s) + u"/pwned"_s;
        RunbookStep echo = command(u"Echo"_s, u"echo {{param.msg}}; echo 'password=hunter2' >&2; exit 3"_s);
        echo.expectedExitCodes = {3};
        RunbookStep pipe = step(RunbookStepType::scriptPipeline, u"Keys"_s);
        RunbookPipelineCommand key;
        key.title = u"key"_s;
        key.command = u"printf -- '-----BEGIN OPENSSH PRIVATE KEY-----\\nQUJD\\n-----END OPENSSH PRIVATE KEY-----\\nok\\n'"_s;
        RunbookPipelineCommand slow;
        slow.title = u"slow"_s;
        slow.command = u"sleep 60"_s;
        slow.timeoutSeconds = 3;
        slow.optional = true;
        pipe.pipeline = QList<RunbookPipelineCommand>{key, slow};
        const QString hostile = u"$(touch "_s + marker + u")"_s;
        AppLogger::shared().clear();
        const RunbookRun run = f.runToEnd(runbookOf({echo, pipe}), RunbookExecutionTarget::host(fixtureSession()),
                                          RunbookTrigger::manual, {{u"msg"_s, hostile}});
        // Each command's login materials are made under the host's label alone.
        QCoreApplication::processEvents();
        const QString label = u"[rb["_s + fixtureSession().host + u"]] "_s;
        QStringList askpass;
        for (const LogMessage &m : AppLogger::shared().logs())
            if (m.source == LogSource::security && m.text.startsWith(u"[rb["_s))
                askpass << m.text;
        QVERIFY2(!askpass.isEmpty() && std::ranges::all_of(askpass, [&](const QString &t) { return t.startsWith(label); }),
                 qPrintable(askpass.join(u'\n')));
        QCOMPARE(askpass.filter(u"authMode=key-only(no-askpass)"_s).size(), 3);
        QCOMPARE(run.stepResults[0].status, S::success);
        QCOMPARE(run.stepResults[0].output, std::optional<QString>(hostile + u'\n'));
        QCOMPARE(run.stepResults[0].error, std::optional<QString>(u"[redacted]\n"_s));
        QCOMPARE(run.stepResults[0].exitCode, std::optional<qint64>(3));
        QVERIFY(!QFile::exists(marker));
        const auto &commands = run.stepResults[1].subResults;
        QCOMPARE(commands.size(), 2);
        QCOMPARE(commands[0].stdOut, std::optional<QString>(u"[redacted]\n[redacted]\n[redacted]\nok\n"_s));
        QCOMPARE(commands[1].status, S::warning);
        QCOMPARE(commands[1].stdErr, std::optional<QString>(u"Timed out after 3 s"_s));
        // Stopped five seconds after its limit (8 s), not at it (3 s); timers may fire a little early.
        QVERIFY2(commands[1].durationMs && *commands[1].durationMs >= 6000, qPrintable(QString::number(commands[1].durationMs.value_or(-1))));
        QVERIFY(!commands[1].exitCode);
        QCOMPARE(run.stepResults[1].status, S::warning);
    }

    // A parameter reaches a first-generation command as data wherever it stands.
    void hostileParametersStayDataOverSsh()
    {
        ExecutorFixture f(std::make_shared<RunbookSSHCommandTransport>(sshOptions(m_sshd->knownHostsPath())));
        const QString folder = makeTestFolder(u"rb1-hostile"_s);
        const Runbook runbook = runbookOf({command(u"Places"_s, HostilePlaces::script(folder).replace(u"{{input."_s, u"{{param."_s))});
        for (const QString &value : HostilePlaces::values(folder)) {
            const RunbookRun run = f.runToEnd(runbook, RunbookExecutionTarget::host(fixtureSession()),
                                              RunbookTrigger::manual, HostilePlaces::inputs(value));
            QCOMPARE(run.stepResults[0].status, S::success);
            QVERIFY2(HostilePlaces::checkAndClear(folder, value), qPrintable(value));
        }
    }

    // The port is always named, 22 included: a Port line of the user's ssh config cannot move
    // the login elsewhere. The host key check stays strict whatever the driver's default.
    void sshArgumentsNameThePortAndCheckTheHostKey_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("given");
        QTest::newRow("22") << 22 << u"22"_s;
        QTest::newRow("2222") << 2222 << u"2222"_s;
        QTest::newRow("none stored") << 0 << u"22"_s;
    }
    void sshArgumentsNameThePortAndCheckTheHostKey()
    {
        QFETCH(int, port);
        QFETCH(QString, given);
        Session session = sessionNamed(u"h"_s);
        session.port = port;
        const QStringList args = RunbookSSHCommandTransport().arguments(session, 30);
        const qsizetype at = args.indexOf(u"-p"_s);
        QVERIFY2(at >= 0, qPrintable(args.join(u' ')));
        QCOMPARE(args.value(at + 1), given);
        QCOMPARE(args.value(at + 2), u"ops@127.0.0.1"_s);
        QCOMPARE(args.mid(0, 2), (QStringList{u"-o"_s, u"StrictHostKeyChecking=yes"_s}));
    }

    // Connecting may take the command's whole limit, up to 15 seconds, however short it is.
    void sshConnectTimeoutIsTheLimitUpTo15_data()
    {
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<QString>("option");
        QTest::newRow("30") << qint64(30) << u"ConnectTimeout=15"_s;
        QTest::newRow("5") << qint64(5) << u"ConnectTimeout=5"_s;
        QTest::newRow("0") << qint64(0) << u"ConnectTimeout=0"_s;
    }
    void sshConnectTimeoutIsTheLimitUpTo15()
    {
        QFETCH(qint64, limit);
        QFETCH(QString, option);
        const QStringList args = RunbookSSHCommandTransport().arguments(sessionNamed(u"h"_s), limit);
        const QStringList given = args.filter(u"ConnectTimeout="_s);
        QCOMPARE(given, QStringList{option});
    }

    void sshFailuresAreNotExitCodes()
    {
        // An empty known-hosts file: the host key is refused, never added.
        const QString folder = makeTestFolder(u"rb1-kh"_s);
        const QString knownHosts = folder + u"/known_hosts"_s;
        QVERIFY(writeRunbookFile(knownHosts, {}));
        ExecutorFixture f(std::make_shared<RunbookSSHCommandTransport>(sshOptions(knownHosts)));
        RunbookStep echo = command(u"Echo"_s, u"echo hi"_s);
        echo.expectedExitCodes = {0, 255};
        RunbookRun run = f.runToEnd(runbookOf({echo}), RunbookExecutionTarget::host(fixtureSession()));
        QCOMPARE(run.stepResults[0].status, S::failed);
        QVERIFY2(run.stepResults[0].error->startsWith(u"SSH connection failed: Host key verification failed."_s),
                 qPrintable(*run.stepResults[0].error));
        QVERIFY(readFile(knownHosts).isEmpty());

        BashSSHDriver::Options missing = sshOptions(knownHosts);
        missing.program = folder + u"/no-ssh-here"_s;
        ExecutorFixture g(std::make_shared<RunbookSSHCommandTransport>(missing));
        run = g.runToEnd(runbookOf({echo}), RunbookExecutionTarget::host(fixtureSession()));
        QCOMPARE(run.stepResults[0].status, S::failed);
        QVERIFY(run.stepResults[0].error->startsWith(u"Failed to launch SSH: "_s));
        QVERIFY(!run.stepResults[0].exitCode);
    }
};

OBRE_TEST(RunbookV1ExecutorTest)

// The scheduler with a clock the test moves and an executor that only notes its runs.
class RunbookSchedulerTest : public QObject {
    Q_OBJECT

    struct Fixture {
        QTemporaryDir dir;
        RunbookStore store{dir.filePath(u"runbooks_v2.json"_s)};
        QDateTime clock = QDateTime(QDate(2026, 6, 10), QTime(9, 0), Qt::UTC);
        QList<std::pair<QString, QString>> runs; // runbook, target
        bool busy = false;
        bool busyOnceStarted = false; // the executor keeps the first run it takes
        QList<Session> sessions{sessionNamed(u"web"_s)};
        QList<TunnelConfig> tunnels;
        std::unique_ptr<RunbookScheduler> scheduler;

        Fixture()
        {
            RunbookScheduler::Hooks hooks;
            hooks.startRun = [this](const Runbook &r, const RunbookExecutionTarget &t, const QMap<QString, QString> &) {
                if (busy)
                    return false;
                runs << std::pair{r.name, t.displayName()};
                busy = busyOnceStarted;
                return true;
            };
            hooks.sessions = [this] { return sessions; };
            hooks.tunnels = [this] { return tunnels; };
            hooks.clock = [this] { return clock; };
            hooks.zone = QTimeZone("Europe/Berlin");
            scheduler = std::make_unique<RunbookScheduler>(store, hooks);
        }
        RunbookSchedule add(const Runbook &runbook, RunbookScheduleRule rule, bool enabled = true)
        {
            RunbookSchedule s;
            s.runbookId = runbook.id;
            s.runbookName = runbook.name;
            s.targetType = RunbookTargetType::host;
            s.targetId = sessions.first().id;
            s.targetName = sessions.first().name;
            s.schedule = rule;
            s.isEnabled = enabled;
            QList<RunbookSchedule> all = store.schedules();
            all << s;
            store.setSchedules(all);
            return s;
        }
        const RunbookSchedule &schedule(int i) const { return store.schedules().at(i); }
    };

    const Runbook &hostDiagnostics() const { return builtInRunbooks().at(0); }

private slots:
    void launchAndIntervalSchedules()
    {
        Fixture f;
        f.add(hostDiagnostics(), RunbookScheduleRule::onAppLaunch());
        f.add(hostDiagnostics(), RunbookScheduleRule::interval(15));
        f.add(hostDiagnostics(), RunbookScheduleRule::interval(1), false);
        f.add(hostDiagnostics(), RunbookScheduleRule::onAppLaunch(), false);
        f.scheduler->tick(); // before start: nothing
        QVERIFY(f.runs.isEmpty());
        f.scheduler->start();
        QCOMPARE(f.runs.size(), 1); // the launch schedule; the due interval one waits for the first tick
        QCOMPARE(f.schedule(0).lastRunAt, f.clock);
        QVERIFY(!f.schedule(0).nextRunAt);
        QVERIFY(!f.schedule(1).lastRunAt);
        f.clock = f.clock.addSecs(60);
        f.scheduler->tick();
        QCOMPARE(f.runs.size(), 2);
        QCOMPARE(f.schedule(1).nextRunAt, f.clock.addSecs(15 * 60));
        QVERIFY(!f.schedule(2).lastRunAt);
        QVERIFY(!f.schedule(3).lastRunAt); // a switched-off launch schedule stays quiet

        f.scheduler->start(); // the window's content again: no second launch run
        f.clock = f.clock.addSecs(14 * 60);
        f.scheduler->tick();
        QCOMPARE(f.runs.size(), 2);
        f.clock = f.clock.addSecs(60);
        f.scheduler->tick();
        QCOMPARE(f.runs.size(), 3);
        QCOMPARE(f.runs.last(), (std::pair{u"Host Diagnostics"_s, u"web"_s}));
    }

    void missedDailyRunFiresOnce()
    {
        Fixture f;
        RunbookSchedule s = f.add(hostDiagnostics(), RunbookScheduleRule::daily(9, 0));
        s.nextRunAt = QDateTime(QDate(2026, 6, 9), QTime(7, 0), Qt::UTC); // 09:00 Berlin, a day ago
        f.store.setSchedules({s});
        f.scheduler->start();
        f.scheduler->tick();
        QCOMPARE(f.runs.size(), 1);
        // 09:00 UTC is 11:00 in Berlin: the next one is tomorrow 09:00 Berlin.
        QCOMPARE(f.schedule(0).nextRunAt, QDateTime(QDate(2026, 6, 11), QTime(7, 0), Qt::UTC));
    }

    // The console's lines of the runbooks source, once the queued ones are in.
    static QStringList runbookLines(LogCategory category)
    {
        QCoreApplication::processEvents();
        QStringList lines;
        for (const LogMessage &m : AppLogger::shared().logs())
            if (m.source == LogSource::runbooks && m.category == category)
                lines << m.text;
        return lines;
    }

    // A runbook that could do damage or would stop to ask is never started by a schedule: the
    // console says so on every pass, and the schedule's times stay, so it stays due.
    void unattendedRunbooksAreNeverStarted_data()
    {
        QTest::addColumn<bool>("destructive"); // else: a step that asks for confirmation
        QTest::newRow("confirmation step") << false;
        QTest::newRow("destructive") << true;
    }
    void unattendedRunbooksAreNeverStarted()
    {
        QFETCH(bool, destructive);
        Fixture f;
        Runbook runbook = destructive ? hostDiagnostics() : builtInRunbooks().at(1); // Disk Investigation asks
        if (destructive) {
            runbook.id = QUuid::createUuid();
            runbook.name = u"Wipe Caches"_s;
            runbook.riskLevel = RunbookRiskLevel::destructive;
            f.store.setCustomRunbooks({runbook});
        }
        f.add(runbook, RunbookScheduleRule::interval(30));
        AppLogger::shared().clear();
        f.scheduler->start();
        f.scheduler->tick();
        f.clock = f.clock.addSecs(60);
        f.scheduler->tick();
        QVERIFY(f.runs.isEmpty());
        const QString skipped = u"Scheduled runbook '%1' skipped: contains destructive/confirmation steps. "
                                "Manual run required."_s.arg(runbook.name);
        QCOMPARE(runbookLines(LogCategory::warning), (QStringList{skipped, skipped}));
        QVERIFY(f.store.history().isEmpty());
        QVERIFY(!f.schedule(0).lastRunAt);
        QVERIFY(!f.schedule(0).nextRunAt);
        QVERIFY(!f.schedule(0).lastStatus);
    }

    // A schedule whose host was deleted runs on the global target, without a warning.
    void goneHostRunsOnTheGlobalTarget()
    {
        Fixture f;
        f.add(hostDiagnostics(), RunbookScheduleRule::interval(30));
        f.sessions = {sessionNamed(u"other"_s)};
        AppLogger::shared().clear();
        f.scheduler->start();
        f.scheduler->tick();
        QCOMPARE(f.runs, (QList<std::pair<QString, QString>>{{u"Host Diagnostics"_s, u"Global"_s}}));
        QCOMPARE(runbookLines(LogCategory::activity),
                 QStringList{u"Scheduled runbook 'Host Diagnostics' firing for 'Global'"_s});
        QVERIFY(runbookLines(LogCategory::warning).isEmpty());
        QCOMPARE(f.schedule(0).nextRunAt, f.clock.addSecs(30 * 60));
    }

    // A schedule whose runbook is gone warns on every pass under the name it kept, starts
    // nothing and keeps its times; a tunnel schedule runs on its tunnel, or on the global
    // target once the tunnel is gone.
    void missingRunbookAndTunnelTargets()
    {
        Fixture f;
        Runbook gone = hostDiagnostics();
        gone.id = QUuid::createUuid();
        gone.name = u"Retired Check"_s;
        f.add(gone, RunbookScheduleRule::interval(30));
        AppLogger::shared().clear();
        f.scheduler->start();
        f.scheduler->tick();
        f.clock = f.clock.addSecs(60);
        f.scheduler->tick();
        QVERIFY(f.runs.isEmpty());
        const QString missing = u"Scheduled runbook 'Retired Check' not found."_s;
        QCOMPARE(runbookLines(LogCategory::warning), (QStringList{missing, missing}));
        QVERIFY(!f.schedule(0).lastRunAt);
        QVERIFY(!f.schedule(0).nextRunAt);

        TunnelConfig tunnel;
        tunnel.label = u"db forward"_s;
        f.tunnels = {tunnel};
        RunbookSchedule s = f.add(hostDiagnostics(), RunbookScheduleRule::interval(30));
        s.targetType = RunbookTargetType::tunnel;
        s.targetId = tunnel.id;
        f.store.setSchedules({s});
        f.scheduler->tick();
        f.tunnels.clear();
        f.clock = f.clock.addSecs(31 * 60);
        f.scheduler->tick();
        QCOMPARE(f.runs, (QList<std::pair<QString, QString>>{{u"Host Diagnostics"_s, u"db forward"_s},
                                                             {u"Host Diagnostics"_s, u"Global"_s}}));
    }

    // Two schedules due on one pass while the executor takes only the first: both fire and move
    // on; the dropped one is kept in the history with why, so it does not read as run.
    void busyExecutorDropsTheSecondRun()
    {
        Fixture f;
        f.add(hostDiagnostics(), RunbookScheduleRule::interval(30));
        f.add(hostDiagnostics(), RunbookScheduleRule::hourlyRule());
        f.busyOnceStarted = true;
        f.scheduler->start();
        AppLogger::shared().clear();
        f.scheduler->tick();
        QCOMPARE(f.runs.size(), 1);
        QCOMPARE(runbookLines(LogCategory::activity).size(), 2);
        QCOMPARE(f.schedule(0).nextRunAt, f.clock.addSecs(30 * 60));
        QCOMPARE(f.schedule(1).nextRunAt, f.clock.addSecs(60 * 60));
        QCOMPARE(f.store.history().size(), 1);
        QVERIFY(f.store.history().first().summary.startsWith(u"Dropped: another runbook run was in progress."_s));
        QCOMPARE(f.store.history().first().triggeredBy, RunbookTrigger::schedule);
        QCOMPARE(f.schedule(1).lastStatus, RunbookRunStatus::cancelled);
        QVERIFY(!f.schedule(0).lastStatus);
    }
};

OBRE_TEST(RunbookSchedulerTest)

#include "RunbookV1ExecutorTest.moc"
