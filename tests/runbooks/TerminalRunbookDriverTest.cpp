#include "HostilePlaceholders.h"
#include "PtyTerminal.h"
#include "RunbookTestSupport.h"
#include "RunProgram.h"
#include "SshdFixture.h"
#include "TestRegistry.h"

#include "core/ShellQuoting.h"
#include "runbooks/drivers/TerminalOutputText.h"
#include "runbooks/drivers/TerminalRunbookDriver.h"
#include "security/InteractiveSSHRegistry.h"
#include "terminal/TerminalSession.h"
#include "runbooks/execution/RunbookExecutorV2.h"
#include "terminal/RemoteControlChannel.h"
#include "terminal/TerminalPTYDriver.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QUuid>

#include <mutex>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

// The events of one driver run, as they arrive.
struct Received {
    std::mutex lock;
    QList<RunbookDriverEvent> events;

    RunbookDriverSink sink()
    {
        return [this](const RunbookDriverEvent &event) {
            std::lock_guard guard(lock);
            events << event;
        };
    }
    std::optional<RunbookDriverEvent> finished()
    {
        std::lock_guard guard(lock);
        for (const auto &event : events) {
            if (event.kind == RunbookDriverEvent::Kind::finished)
                return event;
        }
        return std::nullopt;
    }
    QByteArray output()
    {
        std::lock_guard guard(lock);
        QByteArray bytes;
        for (const auto &event : events)
            bytes += event.bytes;
        return bytes;
    }
};

QCoro::Task<> collectRun(RunbookExecutorV2 &executor, RunbookRunRequest request,
                         std::shared_ptr<RunbookExecutionState> state, std::optional<RunbookExecution> &out)
{
    out = co_await executor.run(std::move(request), std::move(state));
}

// The value of a remote command the test waits for; a command that never ends stops the run.
template<typename T>
T awaited(QCoro::Task<T> task)
{
    std::optional<T> result;
    QCoro::connect(std::move(task), qApp, [&result](T value) { result.emplace(std::move(value)); });
    if (!QTest::qWaitFor([&] { return result.has_value(); }, 180000))
        qFatal("a remote command did not end");
    return std::move(*result);
}

} // namespace

// Bash steps on a saved session run in the operator's SSH terminal (the rc file's bridge on
// the sshd fixture), through the runbook driver contract and the executor.
class TerminalRunbookDriverTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SshdFixture> m_sshd;
    std::unique_ptr<PtyTerminal> m_terminal;
    Session m_session;

    TerminalRunbookDriver::TerminalLookup lookup()
    {
        return [this](const Session &) {
            return std::shared_ptr<SessionTerminal>(m_terminal.get(), [](SessionTerminal *) {});
        };
    }
    RunbookDriverRequest request(const QString &script) const
    {
        RunbookDriverRequest r;
        r.step = RunbookPipelineStep::make(u"step"_s, RunbookRuntime::bash, script);
        r.scriptBody = script;
        r.target = RunbookResolvedTarget::ofSession(m_session, {});
        return r;
    }
    bool shellAnswers(const QString &tag)
    {
        m_terminal->type((u"echo "_s + tag + u"-$((20+22))\r"_s).toUtf8());
        return QTest::qWaitFor([&] { return m_terminal->screenText().contains(tag + u"-42"_s); }, runDeadlineMs);
    }

private slots:
    void initTestCase()
    {
        m_sshd = std::make_unique<SshdFixture>();
        const auto started = m_sshd->start();
        QVERIFY2(started, qPrintable(started ? QString() : started.error()));
        m_session.name = u"fixture"_s;
        m_session.host = m_sshd->host();
        m_session.port = m_sshd->port();
        m_session.username = m_sshd->userName();
        m_session.type = SessionType::ssh;
        m_terminal = std::make_unique<PtyTerminal>();
        const auto launched = m_terminal->startSSH(m_session, *m_sshd);
        QVERIFY2(launched, qPrintable(launched ? QString() : launched.error()));
        // The first login on a loaded machine may take longer than a step's own wait.
        QVERIFY(QTest::qWaitFor([&] { return m_terminal->remoteSessionId().has_value(); }, 120000));
        QVERIFY(shellAnswers(u"ready"_s));
    }

    void cleanupTestCase()
    {
        m_terminal.reset();
        if (m_sshd)
            PtyTerminal::endMaster(m_session, *m_sshd);
        m_sshd.reset();
    }

    // Installed in a registry, the driver serves bash on sessions; the executor runs a step in
    // the terminal and judges its exit code.
    void executorRunsAStepInTheTerminal()
    {
        RunbookDriverRegistry drivers;
        TerminalRunbookDriver::install(drivers, lookup());
        const RunbookResolvedTarget target = RunbookResolvedTarget::ofSession(m_session, {});
        QVERIFY(dynamic_cast<TerminalRunbookDriver *>(drivers.driver(RunbookRuntime::bash, target).get()));

        RunbookPipeline pipeline;
        pipeline.steps << RunbookPipelineStep::make(u"answer"_s, RunbookRuntime::bash,
                                                    u"#!/bin/bash\necho \"step-$((6*7))\"\n"
                                                    u"[ \"$(printenv REGION)\" = eu-1 ] && echo \"region-$((1+1))\"\nexit 3\n"_s);
        pipeline.steps.first().expectedExitCodes = {3};
        pipeline.steps.first().envVars = {{u"REGION"_s, u"eu-1"_s}};
        RunbookExecutorV2 executor(drivers, {});
        RunbookProject project{QUuid::createUuid(), makeTestFolder(u"rb-terminal"_s), {}};
        auto state = std::make_shared<RunbookExecutionState>(QUuid::createUuid(), project.id, u"Terminal"_s,
                                                             QDateTime::currentDateTimeUtc());
        std::optional<RunbookExecution> result;
        auto task = collectRun(executor, {project, pipeline, {target}, {}, RunbookInitiator::current(), nullptr},
                               state, result);
        QVERIFY(QTest::qWaitFor([&] { return result.has_value(); }, 180000));
        const RunbookStepResultV2 step = result->targetResults.first().stepResults.first();
        QCOMPARE(step.exitCode, std::optional<qint64>(3));
        QCOMPARE(step.status, RunbookStepStatus::success);
        QCOMPARE(state->streamingLines().value(target.id).first().line,
                 u"[shared-ssh:%1@%2] REGION=*** <script %3B via ControlMaster>"_s.arg(
                     m_session.username, m_session.host,
                     QString::number(pipeline.steps.first().script.toUtf8().size())));
        QVERIFY(QTest::qWaitFor([&] { return m_terminal->screenText().contains(u"step-42"_s); }, runDeadlineMs));
        // The step's environment is exported to the script in the terminal.
        QVERIFY(QTest::qWaitFor([&] { return m_terminal->screenText().contains(u"region-2"_s); }, runDeadlineMs));
        QVERIFY(!m_terminal->runbookDriving());
        // The record and OUTPUT get the terminal's text, not its control sequences.
        QVERIFY2(step.stdoutHead.contains(u"step-42"_s), qPrintable(step.stdoutHead));
        QVERIFY(!step.stdoutHead.contains(u'\x1b') && !step.stdoutHead.contains(u'\r'));
        for (const RunbookStreamLine &line : state->streamingLines().value(target.id))
            QVERIFY2(!line.line.contains(u'\x1b') && !line.line.contains(u'\r'), qPrintable(line.line));
    }

    // The description lists the step's variables by name, then its secrets delivered as variables
    // in the order of their entries' names (not their variables' names); other secrets are not
    // listed and no value is shown.
    void descriptionListsSecretsByTheirEntries()
    {
        RunbookDriverRequest request;
        request.scriptBody = u"#!/bin/sh\necho \u00fc\n"_s;
        request.interpolatedEnvVars = {{u"B"_s, u"vb"_s}, {u"A"_s, u"va"_s}};
        request.resolvedSecrets = {
            {u"1-region"_s, {u"ZONE"_s, Credential::DeliveryMode::envVar, u"sz"_s}},
            {u"2-account"_s, {u"ACCOUNT"_s, Credential::DeliveryMode::envVar, u"sa"_s}},
            {u"3-askpass"_s, {u"PASS"_s, Credential::DeliveryMode::sshAskpass, u"sp"_s}},
        };
        const QString description
            = TerminalPTYDriver::commandDescription(m_session, TerminalRunbookDriver::stepRequest(request));
        QCOMPARE(description, u"[shared-ssh:%1@%2] A=*** B=*** ZONE=*** ACCOUNT=*** <script %3B via ControlMaster>"_s.arg(
                                  m_session.username, m_session.host,
                                  QString::number(request.scriptBody.toUtf8().size())));
    }

    // Colours, cursor moves, titles and carriage returns leave the text, also when a sequence
    // is split between chunks.
    void terminalOutputBecomesText_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("colours") << QList<QByteArray>{"\x1b[01;32mok\x1b[0m done\r\n"} << QByteArray("ok done\n");
        QTest::newRow("split csi") << QList<QByteArray>{"a\x1b[3", "8;5;2", "08mb\r", "\n"} << QByteArray("ab\n");
        QTest::newRow("title by bel") << QList<QByteArray>{"\x1b]0;root@vm: ~\x07$ ls\n"} << QByteArray("$ ls\n");
        QTest::newRow("title by st, split") << QList<QByteArray>{"\x1b]7;file://vm/ro", "ot\x1b", "\\x\n"}
                                            << QByteArray("x\n");
        QTest::newRow("erase line, charset") << QList<QByteArray>{"\x1b[K\x1b(Bplain\ttab\n"}
                                             << QByteArray("plain\ttab\n");
        QTest::newRow("bell and backspace") << QList<QByteArray>{"x\x07\x08y\n"} << QByteArray("xy\n");
        QTest::newRow("utf-8 kept") << QList<QByteArray>{"gr\xc3", "\xbc\xc3\x9f" "e\n"} << QByteArray("gr\xc3\xbc\xc3\x9f" "e\n");
    }

    void terminalOutputBecomesText()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QByteArray, text);
        TerminalOutputText filter;
        QByteArray out;
        for (const QByteArray &chunk : chunks)
            out += filter.take(chunk);
        QCOMPARE(out, text);
    }

    // The terminal driver serves a session only while the session's terminal is there; without
    // one the step keeps the ssh driver and its shared login.
    void registryPrefersTheOpenTerminal()
    {
        bool open = true;
        RunbookDriverRegistry drivers;
        TerminalRunbookDriver::install(drivers, [&](const Session &) -> std::shared_ptr<SessionTerminal> {
            return open ? std::shared_ptr<SessionTerminal>(m_terminal.get(), [](SessionTerminal *) {}) : nullptr;
        });
        const RunbookResolvedTarget target = RunbookResolvedTarget::ofSession(m_session, {});
        QCOMPARE(drivers.driver(RunbookRuntime::bash, target)->driverName(), u"the operator's SSH terminal"_s);
        open = false;
        QVERIFY(dynamic_cast<BashSSHDriver *>(drivers.driver(RunbookRuntime::bash, target).get()));
        QVERIFY(drivers.serves(RunbookRuntime::bash, RunbookResolvedTarget::Kind::session));
        QVERIFY(!drivers.driver(RunbookRuntime::python, target));

        // The program's lookup finds no terminal nobody opened, and opens none.
        int made = 0;
        InteractiveSSHRegistry terminals(
            [&made]() -> std::shared_ptr<InteractiveTerminal> {
                ++made;
                return std::shared_ptr<InteractiveTerminal>(new TerminalSession,
                                                            [](InteractiveTerminal *t) { delete t; });
            },
            [](Session, std::shared_ptr<InteractiveTerminal>) -> QCoro::Task<bool> { co_return false; }, false);
        QVERIFY(!TerminalRunbookDriver::openTerminals(terminals)(m_session));
        QVERIFY(!terminals.existing(m_session));
        QCOMPARE(made, 0);
    }

    // A terminal whose shell has not started (held at its gates, such as PROD's, or refused
    // there) runs no step; once its shell is started it does.
    void terminalHeldAtItsGateRunsNoStep()
    {
        auto factory = []() -> std::shared_ptr<InteractiveTerminal> {
            return std::shared_ptr<InteractiveTerminal>(new TerminalSession,
                                                        [](InteractiveTerminal *t) { delete t; });
        };
        InteractiveSSHRegistry terminals(
            factory, [](Session, std::shared_ptr<InteractiveTerminal>) -> QCoro::Task<bool> { co_return false; },
            false);
        Session prod = m_session;
        prod.environment = EnvironmentID::prod;
        const auto live = terminals.session(prod);
        QVERIFY(terminals.existing(prod));
        QVERIFY(!TerminalRunbookDriver::openTerminals(terminals)(prod));
        RunbookDriverRegistry drivers;
        TerminalRunbookDriver::install(drivers, TerminalRunbookDriver::openTerminals(terminals));
        const RunbookResolvedTarget target = RunbookResolvedTarget::ofSession(prod, {});
        QVERIFY(dynamic_cast<BashSSHDriver *>(drivers.driver(RunbookRuntime::bash, target).get()));

        qobject_cast<TerminalSession *>(live->terminal->object())->setRemoteSessionId(u"0123456789abcdef"_s);
        QVERIFY(TerminalRunbookDriver::openTerminals(terminals)(prod));
        QVERIFY(dynamic_cast<TerminalRunbookDriver *>(drivers.driver(RunbookRuntime::bash, target).get()));
    }

    // The placeholders' values reach a step in the terminal as data, wherever they stand.
    void hostileValuesStayDataInTheTerminal()
    {
        RunbookDriverRegistry drivers;
        TerminalRunbookDriver::install(drivers, lookup());
        const RunbookResolvedTarget target = RunbookResolvedTarget::ofSession(m_session, {});
        const QString folder = makeTestFolder(u"rb-terminal-hostile"_s);
        RunbookPipeline pipeline;
        pipeline.steps << RunbookPipelineStep::make(u"places"_s, RunbookRuntime::bash,
                                                    u"#!/bin/bash\n"_s + HostilePlaces::script(folder));
        RunbookInputVar v;
        v.key = u"v"_s;
        v.label = u"V"_s;
        pipeline.inputs << v;
        RunbookProject project{QUuid::createUuid(), makeTestFolder(u"rb-terminal"_s), {}};
        for (const QString &value : HostilePlaces::values(folder)) {
            RunbookExecutorV2 executor(drivers, {});
            auto state = std::make_shared<RunbookExecutionState>(QUuid::createUuid(), project.id, u"Terminal"_s,
                                                                 QDateTime::currentDateTimeUtc());
            std::optional<RunbookExecution> result;
            auto task = collectRun(executor,
                                   {project, pipeline, {target}, HostilePlaces::inputs(value), RunbookInitiator::current(), nullptr},
                                   state, result);
            QVERIFY(QTest::qWaitFor([&] { return result.has_value(); }, 180000));
            const RunbookStepResultV2 step = result->targetResults.first().stepResults.first();
            QCOMPARE(step.exitCode, std::optional<qint64>(0));
            QVERIFY2(HostilePlaces::checkAndClear(folder, value), qPrintable(value));
        }
    }

    // Given up by its consumer, a step ends once, as cancelled (not as a launch failure), and
    // the terminal is no longer held by the step.
    void cancelEndsTheStepAsCancelled()
    {
        TerminalRunbookDriver driver(lookup());
        Received received;
        // A length no other process on the machine sleeps for.
        const QString length = u"601.%1"_s.arg(QCoreApplication::applicationPid());
        auto handle = driver.run(request(u"echo long-step-started; sleep "_s + length), received.sink());
        // The shell echoes the script before it starts the job: the cancel lands while the shell
        // is handing the terminal to the job, before the job has written its group.
        QVERIFY(QTest::qWaitFor([&] { return received.output().contains("long-step-started"); }, 180000));
        QVERIFY(m_terminal->runbookDriving());
        handle->cancel();
        QCOMPARE(received.finished()->failure, std::optional(RunbookDriverFailure::cancelled()));
        handle.reset();
        QVERIFY(!m_terminal->runbookDriving());
        // The shell is at its prompt again and the program goes.
        QVERIFY(shellAnswers(u"after-first-cancel"_s));
        QVERIFY(QTest::qWaitFor(
            [&] { return runProgram(u"/usr/bin/pgrep"_s, {u"-f"_s, u"^sleep "_s + length}).exitCode == 1; },
            runDeadlineMs));
        {
            std::lock_guard guard(received.lock);
            QCOMPARE(std::count_if(received.events.cbegin(), received.events.cend(),
                                   [](const auto &e) { return e.kind == RunbookDriverEvent::Kind::finished; }),
                     1);
        }
    }

    // Cancelling stops the program in the foreground of the operator's shell, as Ctrl+C there
    // would, and the shell takes commands again — also when the step's terminal raises no
    // signal for Ctrl+C.
    void cancelStopsTheForegroundProgram_data()
    {
        QTest::addColumn<bool>("ctrlCRaisesNoSignal");
        QTest::newRow("Ctrl+C") << false;
        QTest::newRow("Ctrl+C raises no signal") << true;
    }

    void cancelStopsTheForegroundProgram()
    {
        QFETCH(bool, ctrlCRaisesNoSignal);
        TerminalRunbookDriver driver(lookup());
        Received received;
        // A length no other process on the machine sleeps for.
        const QString length = u"600.%1%2"_s.arg(QCoreApplication::applicationPid()).arg(ctrlCRaisesNoSignal ? 1 : 0);
        const QString noSignal = ctrlCRaisesNoSignal ? u"stty -isig; "_s : QString();
        auto handle = driver.run(request(noSignal + u"echo long-sleep-started; sleep "_s + length), received.sink());
        const auto sleeping = [&] {
            return runProgram(u"/usr/bin/pgrep"_s, {u"-f"_s, u"^sleep "_s + length}).exitCode == 0;
        };
        const bool started = QTest::qWaitFor(
            [&] { return received.output().contains("long-sleep-started") || received.finished(); }, 180000);
        QVERIFY2(started && !received.finished(),
                 qPrintable((received.finished() ? received.finished()->failure->text : u"no end"_s) + u"\n"_s
                            + m_terminal->screenText().right(700)));
        QVERIFY(QTest::qWaitFor(sleeping, runDeadlineMs));
        handle->cancel();
        QCOMPARE(received.finished()->failure, std::optional(RunbookDriverFailure::cancelled()));
        QVERIFY(QTest::qWaitFor([&] { return !sleeping(); }, runDeadlineMs));
        handle.reset();
        if (ctrlCRaisesNoSignal)
            m_terminal->type("stty isig\r");
        QVERIFY(shellAnswers(u"after-cancel"_s));
    }

    // The step after a cancelled one runs at once, with nothing typed into the terminal in
    // between: the cancel leaves the shell and the bridge ready for the next trigger.
    void nextStepRunsRightAfterACancel()
    {
        TerminalRunbookDriver driver(lookup());
        for (int round = 0; round < 3; ++round) {
            Received cancelled;
            const QString length = u"603.%1%2"_s.arg(QCoreApplication::applicationPid()).arg(round);
            auto handle = driver.run(request(u"echo cancel-me-started; sleep "_s + length), cancelled.sink());
            QVERIFY(QTest::qWaitFor([&] { return cancelled.output().contains("cancel-me-started"); }, 180000));
            QVERIFY(QTest::qWaitFor(
                [&] { return runProgram(u"/usr/bin/pgrep"_s, {u"-f"_s, u"^sleep "_s + length}).exitCode == 0; },
                runDeadlineMs));
            handle->cancel();
            QCOMPARE(cancelled.finished()->failure, std::optional(RunbookDriverFailure::cancelled()));
            handle.reset();

            Received next;
            auto after = driver.run(request(u"echo next-$((40+%1)); exit 5"_s.arg(round)), next.sink());
            QVERIFY(QTest::qWaitFor([&] { return next.finished().has_value(); }, 180000));
            const auto finished = next.finished();
            QVERIFY2(!finished->failure, qPrintable(finished->failure ? finished->failure->text + u"\n"_s
                                                                            + m_terminal->screenText().right(700)
                                                                      : QString()));
            QCOMPARE(finished->exitCode, std::optional<qint32>(5));
            QVERIFY(next.output().contains(u"next-%1"_s.arg(40 + round).toUtf8()));
            QVERIFY(!m_terminal->screenText().contains(u"^X^A"_s));
            QVERIFY(QTest::qWaitFor(
                [&] { return runProgram(u"/usr/bin/pgrep"_s, {u"-f"_s, u"^sleep "_s + length}).exitCode == 1; },
                runDeadlineMs));
        }
    }

    // A step's time limit holds in the terminal: the step ends "timed out" without an exit
    // code, its program is stopped as a cancel stops it, and the next step runs at once.
    void timeLimitEndsTheStepAsTimedOut()
    {
        RunbookDriverRegistry drivers;
        TerminalRunbookDriver::install(drivers, lookup());
        const RunbookResolvedTarget target = RunbookResolvedTarget::ofSession(m_session, {});
        const QString length = u"604.%1"_s.arg(QCoreApplication::applicationPid());
        RunbookPipeline pipeline;
        pipeline.steps << RunbookPipelineStep::make(u"slow"_s, RunbookRuntime::bash,
                                                    u"echo slow-step-started; sleep "_s + length);
        pipeline.steps.first().timeoutSeconds = 2;
        pipeline.steps.first().stopOnFailure = false;
        pipeline.steps << RunbookPipelineStep::make(u"after"_s, RunbookRuntime::bash, u"echo after-limit-$((6*7))"_s);
        RunbookExecutorV2 executor(drivers, {});
        RunbookProject project{QUuid::createUuid(), makeTestFolder(u"rb-terminal-limit"_s), {}};
        auto state = std::make_shared<RunbookExecutionState>(QUuid::createUuid(), project.id, u"Terminal"_s,
                                                             QDateTime::currentDateTimeUtc());
        std::optional<RunbookExecution> result;
        auto task = collectRun(executor, {project, pipeline, {target}, {}, RunbookInitiator::current(), nullptr},
                               state, result);
        QVERIFY(QTest::qWaitFor([&] { return result.has_value(); }, 180000));
        const QList<RunbookStepResultV2> steps = result->targetResults.first().stepResults;
        QCOMPARE(steps.size(), 2);
        QCOMPARE(steps.at(0).status, RunbookStepStatus::failed);
        QCOMPARE(steps.at(0).failure, std::optional(u"timed out"_s));
        QCOMPARE(steps.at(0).exitCode, std::nullopt);
        QVERIFY(QTest::qWaitFor(
            [&] { return runProgram(u"/usr/bin/pgrep"_s, {u"-f"_s, u"^sleep "_s + length}).exitCode == 1; },
            runDeadlineMs));
        QCOMPARE(steps.at(1).status, RunbookStepStatus::success);
        QVERIFY2(steps.at(1).stdoutHead.contains(u"after-limit-42"_s), qPrintable(steps.at(1).stdoutHead));
    }

    // A secret input reaches the script whole, as data, and is never shown: not on the
    // terminal's screen or in its scrollback, not in the remote shell's history, not in the
    // process list (arguments or environment) while the step runs.
    void secretInputNeverShows()
    {
        RunbookDriverRegistry drivers;
        TerminalRunbookDriver::install(drivers, lookup());
        const RunbookResolvedTarget target = RunbookResolvedTarget::ofSession(m_session, {});
        const QString folder = makeTestFolder(u"rb-terminal-secret"_s);
        const QString mark = QUuid::createUuid().toString(QUuid::Id128);
        const QString secret = u"pa'ss \"$(touch %1/pwned)\" `id` %2\nsecond-line \\"_s.arg(folder, mark);
        RunbookPipeline pipeline;
        RunbookInputVar token;
        token.key = u"token"_s;
        token.label = u"Token"_s;
        token.kind = RunbookInputVar::Kind::secret;
        pipeline.inputs << token;
        // A length no other process on the machine sleeps for.
        const QString length = u"605.%1"_s.arg(QCoreApplication::applicationPid());
        pipeline.steps << RunbookPipelineStep::make(
            u"uses the secret"_s, RunbookRuntime::bash,
            u"printf '%s' {{input.token}} > %1/got\nsleep %2\necho secret-step-done\n"_s.arg(shellQuoted(folder),
                                                                                             length));
        RunbookExecutorV2 executor(drivers, {});
        RunbookProject project{QUuid::createUuid(), makeTestFolder(u"rb-terminal"_s), {}};
        auto state = std::make_shared<RunbookExecutionState>(QUuid::createUuid(), project.id, u"Terminal"_s,
                                                             QDateTime::currentDateTimeUtc());
        std::optional<RunbookExecution> result;
        auto task = collectRun(
            executor, {project, pipeline, {target}, {{u"token"_s, secret}}, RunbookInitiator::current(), nullptr},
            state, result);
        QByteArray sleeping;
        QVERIFY(QTest::qWaitFor(
            [&] {
                sleeping = runProgram(u"/usr/bin/pgrep"_s, {u"-f"_s, u"^sleep "_s + length}).standardOutput.trimmed();
                return !sleeping.isEmpty() || result;
            },
            180000));
        QVERIFY(!result);
        // Arguments and environment of every process, the step's sleep among them.
        const ProgramResult processes = runProgram(u"/bin/ps"_s, {u"axeww"_s});
        QCOMPARE(processes.exitCode, 0);
        QVERIFY(processes.standardOutput.contains((u"sleep "_s + length).toUtf8()));
        QVERIFY2(!processes.standardOutput.contains(mark.toUtf8()), "the secret is in the process list");
        QCOMPARE(runProgram(u"/bin/kill"_s, {QString::fromLatin1(sleeping)}).exitCode, 0);
        QVERIFY(QTest::qWaitFor([&] { return result.has_value(); }, 180000));
        QCOMPARE(result->targetResults.first().stepResults.first().exitCode, std::optional<qint64>(0));

        QFile got(folder + u"/got"_s);
        QVERIFY(got.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(got.readAll()), secret);
        QVERIFY(!QFile::exists(folder + u"/pwned"_s));
        QVERIFY2(!m_terminal->output().contains(mark.toUtf8()), "the secret reached the terminal");
        QVERIFY(!m_terminal->screenText().contains(mark));
        // The shell's history as it would be saved.
        m_terminal->type("history -a; echo \"history-file=$HISTFILE=\"\r");
        static const QRegularExpression saved(u"history-file=([^$\\s]+)="_s);
        QRegularExpressionMatch file;
        QVERIFY(QTest::qWaitFor([&] { return (file = saved.match(m_terminal->screenText())).hasMatch(); },
                                runDeadlineMs));
        QFile history(file.captured(1));
        QVERIFY2(history.open(QIODevice::ReadOnly), qPrintable(history.fileName()));
        QVERIFY2(!history.readAll().contains(mark.toUtf8()), "the secret is in the shell's history");
    }

    // The remote interrupt alone stops the step's job, and only while that step runs: an
    // interrupt for a step that has ended leaves the next step's program alone. The wait of
    // the interrupted step ends, and the next step's result reaches the next step's wait.
    void interruptReachesOnlyItsOwnStep()
    {
        const auto channel = [&] {
            const auto config = RemoteControlChannelConfig::forSession(m_session, *m_terminal->remoteSessionId());
            return std::make_shared<RemoteControlChannel>(*config, std::make_shared<ProcessSSHCommandRunner>());
        };
        const auto start = [&](RemoteControlChannel &step, const QByteArray &script) {
            if (!awaited(step.submit(script)))
                return false;
            m_terminal->type(TerminalPTYDriver::trigger);
            return bool(awaited(step.waitForAck(60)));
        };
        const auto exitCode = [&](RemoteControlChannel &step) {
            const auto result = awaited(step.awaitResult(60));
            return result ? result->value : -1;
        };
        const QString length = u"602.%1"_s.arg(QCoreApplication::applicationPid());
        const auto sleeping = [&] {
            return runProgram(u"/usr/bin/pgrep"_s, {u"-f"_s, u"^sleep "_s + length}).exitCode == 0;
        };

        const auto ended = channel();
        QVERIFY(start(*ended, "true"));
        QCOMPARE(exitCode(*ended), 0);
        const auto next = channel();
        QVERIFY(start(*next, "sleep " + length.toUtf8()));
        QVERIFY(QTest::qWaitFor(sleeping, runDeadlineMs));
        auto nextWait = std::make_shared<std::optional<std::expected<StepExitCode, RemoteControlChannelError>>>();
        QCoro::connect(next->awaitResult(600), qApp, [nextWait](const auto &result) { *nextWait = result; });

        QVERIFY(awaited(ended->interrupt()));
        QVERIFY(sleeping());
        QVERIFY(awaited(next->interrupt()));
        QVERIFY(QTest::qWaitFor([&] { return !sleeping(); }, runDeadlineMs));
        QVERIFY(QTest::qWaitFor([&] { return nextWait->has_value(); }, runDeadlineMs));
        QCOMPARE((*nextWait)->error().kind, RemoteControlChannelError::Kind::awaitFailed);
        QVERIFY(shellAnswers(u"after-interrupt"_s));

        const auto after = channel();
        QVERIFY(start(*after, "exit 7"));
        QCOMPARE(exitCode(*after), 7);
        // No step leaves a record that names its job.
        ProcessSSHCommandRunner remote;
        for (const auto &step : {ended, next, after}) {
            QString probe = u"[ ! -e "_s + step->stepPath({}) + u" ]"_s;
            QCOMPARE(awaited(remote.run(step->config(), std::move(probe), std::nullopt, std::chrono::seconds(60))).exitCode, 0);
        }
    }

    // A step whose terminal goes away before its exit status comes back did not succeed: it
    // ends failed, saying so, whether the connection drops or the terminal itself is gone.
    void stepEndsFailedWhenItsTerminalGoes_data()
    {
        QTest::addColumn<bool>("destroyTerminal");
        QTest::newRow("connection ends") << false;
        QTest::newRow("terminal closed") << true;
    }

    void stepEndsFailedWhenItsTerminalGoes()
    {
        QFETCH(bool, destroyTerminal);
        auto terminal = std::make_unique<PtyTerminal>();
        const auto launched = terminal->startSSH(m_session, *m_sshd);
        QVERIFY2(launched, qPrintable(launched ? QString() : launched.error()));
        QVERIFY(QTest::qWaitFor([&] { return terminal->remoteSessionId().has_value(); }, 120000));
        terminal->type("echo cut-$((20+22))-ready\r");
        QVERIFY(QTest::qWaitFor([&] { return terminal->screenText().contains(u"cut-42-ready"_s); }, runDeadlineMs));
        PtyTerminal *live = terminal.get();
        RunbookDriverRegistry drivers;
        TerminalRunbookDriver::install(drivers, [&terminal](const Session &) -> std::shared_ptr<SessionTerminal> {
            if (!terminal)
                return nullptr;
            return std::shared_ptr<SessionTerminal>(terminal.get(), [](SessionTerminal *) {});
        });
        const RunbookResolvedTarget target = RunbookResolvedTarget::ofSession(m_session, {});
        RunbookPipeline pipeline;
        pipeline.steps << RunbookPipelineStep::make(u"long"_s, RunbookRuntime::bash,
                                                    u"echo cut-$((6*7))-started; sleep 600"_s);
        RunbookExecutorV2 executor(drivers, {});
        RunbookProject project{QUuid::createUuid(), makeTestFolder(u"rb-terminal-cut"_s), {}};
        auto state = std::make_shared<RunbookExecutionState>(QUuid::createUuid(), project.id, u"Terminal"_s,
                                                             QDateTime::currentDateTimeUtc());
        std::optional<RunbookExecution> result;
        auto task = collectRun(executor, {project, pipeline, {target}, {}, RunbookInitiator::current(), nullptr},
                               state, result);
        QVERIFY(QTest::qWaitFor([&] { return live->screenText().contains(u"cut-42-started"_s) || result; },
                                180000));
        QVERIFY(!result);
        if (destroyTerminal)
            terminal.reset();
        else
            live->pty().stop(0);
        QVERIFY(QTest::qWaitFor([&] { return result.has_value(); }, runDeadlineMs));
        const RunbookStepResultV2 step = result->targetResults.first().stepResults.first();
        QCOMPARE(step.status, RunbookStepStatus::failed);
        QCOMPARE(step.exitCode, std::optional<qint64>());
        QVERIFY2(step.failure.value_or(QString()).contains(u"SSH terminal disconnected mid-step"_s),
                 qPrintable(step.failure.value_or(u"no failure"_s)));
        QCOMPARE(result->status, RunbookRunStatus::failed);
        terminal.reset();
    }

    // No terminal, or a target the terminal can't serve.
    void refusals()
    {
        TerminalRunbookDriver driver([](const Session &) { return nullptr; });
        Received received;
        auto handle = driver.run(request(u"true"_s), received.sink());
        const auto finished = received.finished();
        QVERIFY(finished);
        QCOMPARE(finished->failure->kind, RunbookDriverFailure::Case::launchFailed);
        QVERIFY(finished->failure->text.endsWith(u"Reconnect the SSH tab."_s));

        RunbookDriverRequest here = request(u"true"_s);
        here.target.kind = RunbookResolvedTarget::Kind::operatorLocal;
        QCOMPARE(driver.validate(here), std::optional(RunbookDriverError::unsupportedTarget(u"bash"_s, RunbookTargetKind::operatorLocal)));
        QCOMPARE(driver.validate(request(u"true"_s)), std::nullopt);
    }
};

OBRE_TEST(TerminalRunbookDriverTest)
#include "TerminalRunbookDriverTest.moc"
