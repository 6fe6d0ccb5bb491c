#include "PtyTerminal.h"
#include "SshdFixture.h"
#include "TestRegistry.h"
#include "terminal/RemoteControlChannel.h"
#include "terminal/TerminalPTYDriver.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

using namespace obre;

namespace {

// The real runner, with every remote command it was given kept for the test to read.
class RecordingRunner : public SSHCommandRunner {
public:
    QStringList commands;
    std::function<void(const QString &)> onCommand;
    ProcessSSHCommandRunner real;

    QCoro::Task<SSHCommandResult> run(RemoteControlChannelConfig config, QString command,
                                      std::optional<QByteArray> stdIn, std::chrono::milliseconds timeout) override
    {
        commands << command;
        if (onCommand)
            onCommand(command);
        SSHCommandResult result = co_await real.run(std::move(config), std::move(command), std::move(stdIn), timeout);
        co_return result;
    }
    int interrupts() const { return int(commands.filter(QStringLiteral("kill -INT")).size()); }
};

// ssh itself failing: every command ends with the same exit code and standard error.
class FailingRunner : public SSHCommandRunner {
public:
    SSHCommandResult answer;
    QCoro::Task<SSHCommandResult> run(RemoteControlChannelConfig, QString, std::optional<QByteArray>,
                                      std::chrono::milliseconds) override
    {
        co_return answer;
    }
};

template<typename T>
T await(QCoro::Task<T> task)
{
    std::optional<T> result;
    QCoro::connect(std::move(task), qApp, [&](T value) { result.emplace(std::move(value)); });
    QElapsedTimer timer;
    timer.start();
    while (!result && timer.elapsed() < 180000)
        QTest::qWait(20);
    if (!result)
        qFatal("a remote command did not end");
    return std::move(*result);
}

TerminalStepRequest stepOf(QByteArray script)
{
    TerminalStepRequest request;
    request.scriptBody = std::move(script);
    return request;
}

struct StepRecord {
    QStringList commands;
    QByteArray output;
    QStringList prompts;
    std::optional<TerminalStepOutcome> outcome;
    int finishedCount = 0;

    TerminalStepEvents events()
    {
        return {[this](const QString &c) { commands << c; }, [this](const QByteArray &b) { output += b; },
                [this](const QString &s) { prompts << s; },
                [this](const TerminalStepOutcome &o) {
                    outcome = o;
                    ++finishedCount;
                }};
    }
};

} // namespace

// Runbook steps in a real SSH terminal: the rc file's bridge on the sshd fixture, the channel
// riding the terminal's master connection, the trigger typed into the operator's bash.
class RemoteStepTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::SshdFixture> m_sshd;
    std::unique_ptr<test::PtyTerminal> m_terminal;
    Session m_session;

    std::shared_ptr<RemoteControlChannel> channel(const std::shared_ptr<SSHCommandRunner> &runner,
                                                  const QString &sessionId = {})
    {
        auto config = RemoteControlChannelConfig::forSession(
            m_session, sessionId.isEmpty() ? *m_terminal->remoteSessionId() : sessionId);
        return std::make_shared<RemoteControlChannel>(*config, runner);
    }
    QString overMaster(const QString &command)
    {
        ProcessSSHCommandRunner runner;
        return await(runner.run(*RemoteControlChannelConfig::forSession(m_session, {}), command, std::nullopt,
                                std::chrono::seconds(60)))
            .stdOut;
    }
    bool shellAnswers(const QString &tag)
    {
        m_terminal->sendToChild(("echo " + tag + "-$((20+22))\r").toUtf8());
        return QTest::qWaitFor([&] { return m_terminal->screenText().contains(tag + "-42"); }, 60000);
    }

private slots:
    void initTestCase()
    {
        m_sshd = std::make_unique<test::SshdFixture>();
        const auto started = m_sshd->start();
        QVERIFY2(started, qPrintable(started ? QString() : started.error()));
        m_session.name = "fixture";
        m_session.host = m_sshd->host();
        m_session.port = m_sshd->port();
        m_session.username = m_sshd->userName();
        m_session.type = SessionType::ssh;
        m_terminal = std::make_unique<test::PtyTerminal>();
        const auto launched = m_terminal->startSSH(m_session, *m_sshd);
        QVERIFY2(launched, qPrintable(launched ? QString() : launched.error()));
        const auto ready = await(channel(std::make_shared<ProcessSSHCommandRunner>())->waitForReady(120));
        QVERIFY2(ready, qPrintable(ready ? QString() : ready.error().description()));
    }

    void cleanupTestCase()
    {
        m_terminal.reset();
        if (m_sshd)
            test::PtyTerminal::endMaster(m_session, *m_sshd);
        m_sshd.reset();
    }

    void stepRunsInTheOperatorsShellAndLeavesItAlone()
    {
        auto runner = std::make_shared<RecordingRunner>();
        TerminalPTYDriver driver(m_session, runner);
        StepRecord record;
        TerminalStepRequest request;
        request.scriptBody = "#!/bin/bash\necho \"step-$((6*7))\" 'it''s' \"$HOME\" ünï\n"
                             "[ \"$OBRE_V_1\" = \"$(printf 'v%s' -one)\" ] && echo var-$((1+1))-set\n"
                             "[ \"$(bash -c 'printf %s \"$A$B$REGION\"')\" = \"$(printf 'secret%s' -a -b -r)\" ]"
                             " && echo env-$((1+2))-set\nexit 3\n";
        // The step's environment reaches what the script starts, shown by name only.
        request.interpolatedEnvVars = {{"B", "secret-b"}, {"A", "secret-a"}};
        request.envSecrets = {{"REGION", "secret-r"}};
        request.envSecretNames = {"REGION"};
        // The script's variables arrive set, on no command line and without being shown.
        request.scriptVariables = {{"OBRE_V_1", "v-one"}};
        driver.run(m_terminal.get(), request, record.events());
        QVERIFY(QTest::qWaitFor([&] { return record.outcome.has_value(); }, 120000));

        QCOMPARE(record.outcome->failure, std::nullopt);
        QCOMPARE(record.outcome->exitCode, 3);
        QCOMPARE(record.finishedCount, 1);
        QCOMPARE(
            record.commands,
            QStringList{
                "[shared-ssh:" + m_session.username + "@" + m_session.host
                + QString("] A=*** B=*** REGION=*** <script %1B via ControlMaster>").arg(request.scriptBody.size())});
        // The step's output reaches the consumer; what the script prints after its last poll
        // may land after the result, so the screen shows the rest.
        QVERIFY(record.output.contains("echo \"step-$((6*7))\""));
        QVERIFY(QTest::qWaitFor(
            [&] { return m_terminal->screenText().contains(QRegularExpression("step-42 its /\\S* ünï")); }, 60000));
        QVERIFY(!m_terminal->output().contains("secret-"));
        QVERIFY(QTest::qWaitFor([&] { return m_terminal->screenText().contains("var-2-set"); }, 60000));
        QVERIFY(QTest::qWaitFor([&] { return m_terminal->screenText().contains("env-3-set"); }, 60000));
        QVERIFY(!m_terminal->output().contains("v-one"));
        QVERIFY(!m_terminal->output().contains("secret-"));
        QVERIFY(!runner->commands.join('\n').contains("secret-"));
        QVERIFY(!runner->commands.join('\n').contains("v-one"));
        QCOMPARE(m_terminal->sentToChild(), QStringList{"\x18\x01"});
        QVERIFY(!m_terminal->runbookDriving());
        // A step that ended normally is still interrupted once, and that reaches nothing: a line
        // the operator is typing survives, and the next step runs and reports its own status.
        QCOMPARE(runner->interrupts(), 1);
        m_terminal->sendToChild("echo typed");
        QTest::qWait(500);
        m_terminal->sendToChild("-on-$((1+1))\r");
        QVERIFY(QTest::qWaitFor([&] { return m_terminal->screenText().contains("typed-on-2"); }, 60000));
        TerminalPTYDriver next(m_session, runner);
        StepRecord nextRecord;
        next.run(m_terminal.get(), stepOf("sleep 0.5; echo next-$((3*3))-done; exit 4"), nextRecord.events());
        QVERIFY(QTest::qWaitFor([&] { return nextRecord.outcome.has_value(); }, 120000));
        QCOMPARE(nextRecord.outcome->failure, std::nullopt);
        QCOMPARE(nextRecord.outcome->exitCode, 4);
        QVERIFY(QTest::qWaitFor([&] { return m_terminal->screenText().contains("next-9-done"); }, 60000));
        QCOMPARE(runner->interrupts(), 2);
    }

    void acknowledgementIsProbedOnceTheStepShows()
    {
        // The operator's shell is busy when the trigger is typed, so the step starts late: the
        // acknowledgement is probed once the step's echo is on the terminal, not before.
        auto runner = std::make_shared<RecordingRunner>();
        TerminalPTYDriver driver(m_session, runner);
        StepRecord record;
        QByteArray outputAtFirstProbe;
        runner->onCommand = [&](const QString &command) {
            if (command.contains("/ack ]") && runner->commands.filter("/ack ]").size() == 1)
                outputAtFirstProbe = record.output;
        };
        m_terminal->sendToChild("sleep 0.4\r");
        driver.run(m_terminal.get(), stepOf("echo acked-$((5*5))\necho second-line"), record.events());
        QVERIFY(QTest::qWaitFor([&] { return record.outcome.has_value(); }, 120000));
        runner->onCommand = nullptr;
        QCOMPARE(record.outcome->failure, std::nullopt);
        QCOMPARE(record.outcome->exitCode, 0);
        QVERIFY2(outputAtFirstProbe.contains("echo acked-$((5*5))"), outputAtFirstProbe.constData());
        QCOMPARE(runner->commands.filter("/ack ]").size(), 1);
    }

    void cancelledStepInterruptsTheRemoteShellOnce()
    {
        auto runner = std::make_shared<RecordingRunner>();
        auto driver = std::make_unique<TerminalPTYDriver>(m_session, runner);
        StepRecord record;
        const qsizetype typed = m_terminal->sentToChild().size();
        driver->run(m_terminal.get(), stepOf("echo long-step-started; sleep 600"), record.events());
        QVERIFY(QTest::qWaitFor([&] { return record.output.contains("long-step-started"); }, 120000));
        QVERIFY(m_terminal->runbookDriving());
        driver->cancel();
        QCOMPARE(record.finishedCount, 1);
        QCOMPARE(record.outcome->exitCode, std::nullopt);
        QCOMPARE(runner->interrupts(), 1);
        driver->cancel();
        QCOMPARE(record.finishedCount, 1);
        QCOMPARE(runner->interrupts(), 1);
        QVERIFY(!m_terminal->runbookDriving());
        // The trigger is all it types: a Ctrl+C there could reach the shell itself.
        QCOMPARE(m_terminal->sentToChild().mid(typed), QStringList{"\x18\x01"});
    }

    void channelErrorsAndResults()
    {
        auto runner = std::make_shared<ProcessSSHCommandRunner>();
        // A folder no shell armed: the probe finds no file until the deadline.
        const auto notReady = await(channel(runner, "0123456789abcdef")->waitForReady(1.5));
        QVERIFY(!notReady);
        QCOMPARE(notReady.error().description(),
                 QString("SSH session bridge did not become ready within 1s \u2014 ssh exit 1"));

        // No time at all: no probe runs.
        const auto noTime = await(channel(runner, "0123456789abcdef")->waitForAck(0));
        QVERIFY(!noTime);
        QCOMPARE(noTime.error().description(),
                 QString("SSH bridge did not acknowledge the runbook trigger within 0s (readline `bind -x` may not "
                         "have fired) \u2014 (no attempt yet)"));

        // A wait given up on ends at its next pause.
        const auto waiting = channel(runner, "0123456789abcdef");
        std::optional<std::expected<void, RemoteControlChannelError>> given;
        QCoro::connect(waiting->waitForReady(600), qApp, [&](auto result) { given = result; });
        waiting->cancelWaits();
        QVERIFY(QTest::qWaitFor([&] { return given.has_value(); }, 120000));
        QCOMPARE(given->error().detail, QString("cancelled while waiting: ssh exit 1"));

        // A folder of this run's own: runs side by side share the account's home on the server.
        const auto staged = channel(runner, QUuid::createUuid().toString(QUuid::Id128).left(16));
        const QByteArray script = "printf '%s' \"$HOME\" 'q\"uo'\"'\"'te' ünïcødé; echo `x`\n";
        QVERIFY(await(staged->submit(script)));
        QCOMPARE(overMaster("cat " + staged->sessionPath("/pending.sh")).toUtf8(), script);

        const QList<std::pair<QByteArray, std::optional<qint32>>> results{
            {"0\n", 0},         {"-1\n", -1},
            {"+7", 7},          {"abc\n", std::nullopt},
            {"", std::nullopt}, {"2147483648\n", std::nullopt},
            {"1\n2", std::nullopt}};
        for (const auto &[content, expected] : results) {
            QVERIFY(await(runner->run(staged->config(), "cat > " + staged->stepPath(".result"), content,
                                      std::chrono::seconds(60)))
                        .exitCode
                    == 0);
            const auto result = await(staged->awaitResult(0.5));
            if (expected) {
                QVERIFY2(result, qPrintable(result ? QString() : result.error().description()));
                QCOMPARE(result->value, *expected);
            } else {
                QVERIFY(!result);
                QCOMPARE(result.error().kind, RemoteControlChannelError::Kind::resultParseFailed);
                QCOMPARE(result.error().detail, QString::fromUtf8(content).trimmed());
            }
        }
        const auto timedOut = await(staged->awaitResult(0.5));
        QVERIFY(!timedOut);
        QCOMPARE(timedOut.error().description(), QString("Runbook step did not report completion within 0s"));
        // No pid file: the interrupt still succeeds.
        QVERIFY(await(staged->interrupt()));
        overMaster("rm -rf " + staged->sessionPath(""));
    }

    // When ssh fails, each operation names what failed, its exit code and ssh's own words.
    void sshFailuresAreReportedWithItsText_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("sshError");
        QTest::addColumn<QString>("description");
        QTest::newRow("submit, silent ssh") << "submit" << ""
                                            << "Failed to submit runbook step to remote session (ssh exit 255): (no stderr)";
        QTest::newRow("submit") << "submit" << "Connection refused"
                                << "Failed to submit runbook step to remote session (ssh exit 255): Connection refused";
        QTest::newRow("await") << "await" << ""
                               << "Failed to await runbook step result (ssh exit 255): (no stderr)";
        QTest::newRow("interrupt") << "interrupt" << "Broken pipe"
                                   << "Failed to submit runbook step to remote session (ssh exit 255): Broken pipe";
    }

    void sshFailuresAreReportedWithItsText()
    {
        QFETCH(QString, operation);
        QFETCH(QString, sshError);
        QFETCH(QString, description);
        auto runner = std::make_shared<FailingRunner>();
        runner->answer = {255, {}, sshError};
        RemoteControlChannel failing(*RemoteControlChannelConfig::forSession(m_session, "0123456789abcdef"), runner);
        std::optional<RemoteControlChannelError> error;
        if (operation == "submit") {
            const auto result = await(failing.submit("true\n"));
            QVERIFY(!result);
            error = result.error();
        } else if (operation == "await") {
            const auto result = await(failing.awaitResult(5));
            QVERIFY(!result);
            error = result.error();
        } else {
            const auto result = await(failing.interrupt());
            QVERIFY(!result);
            error = result.error();
        }
        QCOMPARE(error->description(), description);
        QCOMPARE(error->exitCode, 255);
    }

    void stepWithoutBridgeEndsAtOnce()
    {
        test::PtyTerminal local;
        QVERIFY(local.startProgram("/bin/bash", {"--norc", "-i"}));
        TerminalPTYDriver driver(m_session, std::make_shared<RecordingRunner>());
        StepRecord record;
        driver.run(&local, stepOf("true"), record.events());
        QCOMPARE(record.finishedCount, 1);
        QVERIFY(record.outcome->failure->endsWith("the mob rcfile did not install the shared-session bridge. "
                                                  "Reconnect the SSH tab."));
        QVERIFY(!local.runbookDriving());
    }

    void scriptWithANulByteIsNotStaged()
    {
        // The shell would read it only up to the NUL and run the first part alone.
        auto runner = std::make_shared<RecordingRunner>();
        TerminalPTYDriver driver(m_session, runner);
        StepRecord record;
        driver.run(m_terminal.get(), stepOf(QByteArray("echo first-part\0echo second-part\n", 33)), record.events());
        QVERIFY(QTest::qWaitFor([&] { return record.outcome.has_value(); }, 120000));
        QCOMPARE(record.outcome->failure, QString("Could not stage runbook step: the script holds a NUL byte"));
        QVERIFY(runner->commands.filter("pending.sh").isEmpty());
        QCOMPARE(record.finishedCount, 1);
        QVERIFY(!m_terminal->runbookDriving());
    }

    // Only a session target reaches the session checks: a cluster or this computer is refused
    // by its kind, even with an SSH session beside it.
    void validationAndScriptStaging()
    {
        const auto refusal = [](RunbookTargetKind kind, SessionType type) {
            Session s;
            s.name = "box";
            s.type = type;
            const auto error = TerminalPTYDriver::validate({kind, s});
            return error ? error->description() : QString();
        };
        using K = RunbookTargetKind;
        QCOMPARE(refusal(K::session, SessionType::telnet), QString());
        QCOMPARE(refusal(K::session, SessionType::ssh), QString());
        QCOMPARE(refusal(K::session, SessionType::rdp),
                 QString("Session unavailable: Bash steps cannot run against an RDP target (box) \u2014 use an SSH "
                         "session instead."));
        QCOMPARE(refusal(K::kubernetesCluster, SessionType::ssh),
                 QString("bash steps cannot target kubernetesCluster"));
        QCOMPARE(refusal(K::operatorLocal, SessionType::ssh), QString("bash steps cannot target operatorLocal"));
        QCOMPARE(TerminalPTYDriver::validate({K::operatorLocal, {}}),
                 std::optional(RunbookDriverError::unsupportedTarget("bash", K::operatorLocal)));
        QCOMPARE(TerminalPTYDriver::stagedScript("#!/bin/sh\necho"), QByteArray("echo"));
        QCOMPARE(TerminalPTYDriver::stagedScript("#!/bin/sh"), QByteArray());
        QCOMPARE(TerminalPTYDriver::stagedScript("echo #!"), QByteArray("echo #!"));
    }

    void idlePromptIsReportedOncePerQuietPeriod()
    {
        IdlePromptWatcher watcher;
        QStringList prompts;
        watcher.onPrompt = [&](const QString &s) { prompts << s; };
        watcher.observe("[sudo] password for ops: \r\nok\r\n");
        watcher.check();
        QCOMPARE(prompts, QStringList{});
        watcher.observe("Password: ");
        QVERIFY(QTest::qWaitFor([&] { return !prompts.isEmpty(); }, 60000));
        QCOMPARE(prompts, QStringList{"Password: "});
        watcher.check();
        QCOMPARE(prompts.size(), 1);
        watcher.observe("\xc3"); // half a character: not kept, but it is output
        watcher.check();
        QCOMPARE(prompts.size(), 2);
        // A character cut at the chunk's end: the chunk is not read, prompt and all.
        IdlePromptWatcher cut;
        cut.onPrompt = [&](const QString &s) { prompts << s; };
        cut.observe("Password: \xc3");
        cut.check();
        QCOMPARE(prompts.size(), 2);
        // Output grown past 1024 characters keeps its end; a long prompt line is reported by
        // its last 80 characters.
        IdlePromptWatcher flood;
        QStringList reported;
        flood.onPrompt = [&](const QString &s) { reported << s; };
        const QByteArray line = QByteArray(1100, 'x') + "Enter passphrase: ";
        flood.observe(line);
        flood.check();
        QCOMPARE(reported, QStringList{QString::fromLatin1(line.right(80))});
        QCOMPARE(IdlePromptWatcher::lastNonEmptyLine("a\r\nEnter passphrase:\r\n\r\n"), QString("Enter passphrase:"));
    }
};

OBRE_TEST(RemoteStepTest)
#include "RemoteStepTest.moc"
