// A 20-step bash runbook on the sshd fixture through the runbook executor, with a login of its
// own and on an open shared login, beside `ssh host bash -s < runbook` running the same 20
// commands. The login of its own is measured as a program's first run: this executable started
// again for one run, its drivers set up as the program sets them (shared logins on, none open);
// beside it the same run repeated in one program; the run sends its steps down one ssh and one remote shell, each step's output and
// status kept apart. For comparison the same 20 steps also run as 20 plain `ssh … bash -s`
// through one shared login, as a driver that starts one ssh per step would: the gap between
// that and the single ssh is the price of one ssh client and one remote shell per step. Last,
// one step prints 20,000 lines at 10,000 a second on the host while OUTPUT shows the run: the
// longest turn of the UI thread.
#include "BenchSummary.h"
#include "RunProgram.h"
#include "SshdFixture.h"
#include "TestHome.h"
#include "TurnLog.h"
#include "UiTurnMeter.h"

#include "runbooks/drivers/RunbookDriverRegistry.h"
#include "runbooks/execution/RunbookExecutionRegistry.h"
#include "runbooks/execution/RunbookExecutorV2.h"
#include "runbooks/ui/OutputPane.h"
#include "runbooks/workbench/RunbookWorkspaceState.h"

#include <QApplication>
#include <QTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <cstring>

#include <stdlib.h>

using namespace obre;

namespace {

constexpr int stepCount = 20;
constexpr int defaultRounds = 9;

// Why the first measure that failed did: printed with the failure, so a failed run says more
// than that it failed.
QString firstFailure;

void noteFailure(const QString &what, const QString &why)
{
    if (firstFailure.isEmpty())
        firstFailure = what + QStringLiteral(": ") + why.trimmed().left(400);
}

// What a run that did not complete says of itself: its status, then the first step that did not
// complete with its exit code, failure and error output.
QString describeRun(const RunbookExecution &result)
{
    QString text = QStringLiteral("status ") + runbookRunStatuses.toRaw(result.status);
    for (const RunbookTargetResult &target : result.targetResults) {
        if (target.errorMessage)
            text += QStringLiteral("; ") + *target.errorMessage;
        for (const RunbookStepResultV2 &step : target.stepResults) {
            if (step.status == RunbookStepStatus::success)
                continue;
            text += QStringLiteral("; step \"%1\" %2").arg(step.title, runbookStepStatuses.toRaw(step.status));
            if (step.exitCode)
                text += QStringLiteral(", exit %1").arg(*step.exitCode);
            if (step.failure)
                text += QStringLiteral(", ") + *step.failure;
            if (!step.stderrHead.isEmpty())
                text += QStringLiteral(": ") + step.stderrHead;
            return text;
        }
        if (target.stepResults.size() != stepCount)
            text += QStringLiteral("; %1 of %2 steps ran").arg(target.stepResults.size()).arg(stepCount);
    }
    return text;
}

// A folder for the shared logins' sockets, directly under /tmp whatever TMPDIR is: a socket's
// path holds 107 bytes, and ssh adds 17 to it while it binds.
QString shortSocketFolder()
{
    QByteArray pattern("/tmp/obre-rb-XXXXXX");
    if (::mkdtemp(pattern.data()))
        return QString::fromLatin1(pattern);
    return QDir::tempPath();
}

QString stepScript(int i)
{
    return QStringLiteral("echo step %1 on $(hostname)\n").arg(i + 1);
}

QCoro::Task<> runOnce(RunbookExecutorV2 &executor, RunbookRunRequest request,
                      std::shared_ptr<RunbookExecutionState> state, bool &done, QEventLoop &loop,
                      RunbookExecution &result)
{
    result = co_await executor.run(std::move(request), std::move(state));
    done = true;
    loop.quit();
}

// Runs the event loop until `done` holds, looking again every `everyMs` or at `quit()`. It
// sleeps between events: a loop that polls processEvents() spins on the cores the ssh clients,
// sshd and the remote shells need, and the figures then measure the spinning.
void waitUntil(QEventLoop &loop, const std::function<bool()> &done, int everyMs = 20)
{
    QTimer look;
    look.setInterval(everyMs);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    look.start();
    while (!done())
        loop.exec();
}

// Wall time of one run in ms; `ok` false when a step did not complete.
double runRunbook(const RunbookDriverRegistry &drivers, const RunbookResolvedTarget &target, const QString &folder,
                  bool &ok)
{
    RunbookPipeline pipeline;
    for (int i = 0; i < stepCount; ++i)
        pipeline.steps << RunbookPipelineStep::make(QStringLiteral("step %1").arg(i + 1), RunbookRuntime::bash,
                                                    stepScript(i));
    RunbookExecutorV2::Settings settings;
    settings.audit = [](const AuditEventInput &) {};
    RunbookExecutorV2 executor(drivers, settings);
    RunbookProject project{QUuid::createUuid(), folder, {}};
    auto state = std::make_shared<RunbookExecutionState>(QUuid::createUuid(), project.id, QStringLiteral("bench"),
                                                         QDateTime::currentDateTimeUtc());
    RunbookRunRequest request{project, pipeline, {target}, {}, RunbookInitiator::current(), nullptr, false,
                              RunbookTrigger::manual};
    bool done = false;
    RunbookExecution result;
    QEventLoop loop;
    QElapsedTimer wall;
    wall.start();
    auto task = runOnce(executor, request, state, done, loop, result);
    waitUntil(loop, [&] { return done; }, 1000);
    const double ms = double(wall.nsecsElapsed()) / 1e6;
    ok = result.status == RunbookRunStatus::completed && !result.targetResults.isEmpty()
         && result.targetResults[0].stepResults.size() == stepCount;
    if (!ok)
        noteFailure(QStringLiteral("a runbook run"), describeRun(result));
    return ms;
}

double plainSsh(const test::SshdFixture &sshd, bool &ok)
{
    QByteArray script;
    for (int i = 0; i < stepCount; ++i)
        script += stepScript(i).toUtf8();
    QProcess ssh;
    QStringList args = sshd.sshBaseArguments() + sshd.sshKeyArguments();
    args << sshd.userName() + u'@' + sshd.host() << QStringLiteral("bash -s");
    QElapsedTimer wall;
    wall.start();
    ssh.start(QStringLiteral("/usr/bin/ssh"), args);
    ssh.write(script);
    ssh.closeWriteChannel();
    ssh.waitForFinished(60000);
    ok = ssh.exitCode() == 0 && ssh.readAllStandardOutput().count('\n') == stepCount;
    if (!ok)
        noteFailure(QStringLiteral("ssh host bash -s"),
                    QStringLiteral("exit %1: ").arg(ssh.exitCode()) + QString::fromLocal8Bit(ssh.readAllStandardError()));
    return double(wall.nsecsElapsed()) / 1e6;
}

// The 20 steps as 20 ssh clients in a row through one open shared login, as the driver runs them;
// `asTheDriver`: each sends what the driver sends (the step's wrapper, then its script) and
// keeps its input open as the driver does.
double sshPerStep(const test::SshdFixture &sshd, const QString &controlPath, bool asTheDriver, bool &ok)
{
    QStringList args = sshd.sshBaseArguments() + sshd.sshKeyArguments();
    args << QStringLiteral("-o") << QStringLiteral("ControlMaster=auto") << QStringLiteral("-o")
         << QStringLiteral("ControlPath=") + controlPath << QStringLiteral("-o") << QStringLiteral("ControlPersist=60s")
         << sshd.userName() + u'@' + sshd.host() << QStringLiteral("bash -s");
    // The login itself is not a step's: open it first.
    QStringList login = args;
    login.last() = QStringLiteral("true");
    QProcess::execute(QStringLiteral("/usr/bin/ssh"), login);
    ok = true;
    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < stepCount; ++i) {
        QProcess ssh;
        ssh.start(QStringLiteral("/usr/bin/ssh"), args);
        if (asTheDriver) {
            RunbookDriverRequest request;
            request.scriptBody = stepScript(i);
            ssh.write(BashSSHDriver::remoteInput(request).value_or(QByteArray()));
        } else {
            ssh.write(stepScript(i).toUtf8());
            ssh.closeWriteChannel();
        }
        ssh.waitForFinished(60000);
        const bool stepOk = ssh.exitCode() == 0 && ssh.readAllStandardOutput().count('\n') == 1;
        if (!stepOk)
            noteFailure(QStringLiteral("ssh bash -s on a shared login"),
                        QStringLiteral("exit %1: ").arg(ssh.exitCode())
                            + QString::fromLocal8Bit(ssh.readAllStandardError()));
        ok = ok && stepOk;
    }
    return double(wall.nsecsElapsed()) / 1e6;
}

// The longest UI turn in ms, wall time (`ownMs`: the most UI-thread time one turn took), while
// OUTPUT shows one step printing 20,000 lines at 10,000 a second on the host; `ok` false when
// the step did not complete.
double streamedOutput(const RunbookDriverRegistry &drivers, const RunbookResolvedTarget &target, const QString &folder,
                      bool &ok, double &ownMs)
{
    RunbookExecutionRegistry::Options options;
    options.drivers = &drivers;
    options.executionsFolder = folder + QStringLiteral("/streamed");
    options.executorSettings.audit = [](const AuditEventInput &) {};
    RunbookExecutionRegistry registry(options);
    RunbookWorkspaceState workspace;
    RunbookProject project{QUuid::createUuid(), folder, {}};
    project.metadata.name = QStringLiteral("Stream");
    OutputPane pane(workspace, project, registry);
    pane.resize(1000, 400);
    pane.show();

    UiTurnMeter turns;
    turns.onStretch([](qint64 wallNs, qint64 ownNs) { TurnLogApplication::instance()->stretchEnded(wallNs, ownNs); });
    RunbookPipeline pipeline;
    pipeline.steps << RunbookPipelineStep::make(
        QStringLiteral("stream"), RunbookRuntime::bash,
        QStringLiteral("for i in $(seq 0 199); do seq -f \"line %g of the step's output, some text to wrap\" "
                       "$((i*100)) $((i*100+99)); sleep 0.01; done\n"));
    QElapsedTimer wall;
    wall.start();
    auto run = registry.start(project, pipeline, {target}, {});
    QEventLoop loop;
    waitUntil(loop, [&] { return !run->streamingLines().isEmpty() || wall.elapsed() > 60000; });
    turns.start();
    waitUntil(loop, [&] { return registry.liveExecutions().isEmpty() || wall.elapsed() > 120000; });
    turns.stop();
    ok = run->status() == RunbookRunStatus::completed;
    if (!ok)
        noteFailure(QStringLiteral("the streamed step"),
                    QStringLiteral("status ") + runbookRunStatuses.toRaw(run->status()));
    ownMs = turns.longestOwnMs();
    return turns.longestWallMs();
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

BashSSHDriver::Options driverOptions(const QString &knownHosts, const QString &clientKey, const QString &controlDirectory)
{
    BashSSHDriver::Options o;
    o.knownHostsPath = knownHosts;
    o.leadingOptions = {QStringLiteral("-F"), QStringLiteral("/dev/null"), QStringLiteral("-o"),
                        QStringLiteral("GlobalKnownHostsFile=/dev/null"), QStringLiteral("-o"),
                        QStringLiteral("IdentityAgent=none"), QStringLiteral("-i"), clientKey,
                        QStringLiteral("-o"), QStringLiteral("IdentitiesOnly=yes")};
    o.enableControlMaster = !controlDirectory.isEmpty();
    o.controlDirectory = controlDirectory;
    return o;
}

RunbookResolvedTarget fixtureTarget(const QString &host, quint16 port, const QString &user)
{
    Session session;
    session.name = QStringLiteral("fixture");
    session.host = host;
    session.port = port;
    session.username = user;
    return RunbookResolvedTarget::ofSession(session, {});
}

// The first run of a freshly started program: this executable again, with
// `--first-run PORT USER KEY KNOWN_HOSTS CONTROL_FOLDER` ("-": no shared logins), doing one run
// and printing its wall time in ms.
int firstRunChild(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 7)
        return 2;
    const QString control = args.at(6) == u'-' ? QString() : args.at(6);
    const RunbookDriverRegistry drivers(driverOptions(args.at(5), args.at(4), control));
    const RunbookResolvedTarget target =
        fixtureTarget(QStringLiteral("127.0.0.1"), quint16(args.at(2).toUInt()), args.at(3));
    QTemporaryDir folder;
    bool ok = false;
    const double ms = runRunbook(drivers, target, folder.path(), ok);
    std::printf("%.3f\n", ms);
    if (!ok)
        std::fprintf(stderr, "%s\n", qPrintable(firstFailure));
    return ok ? 0 : 1;
}

// One first run in a program of its own; `processMs` is that program's whole life. A shared
// login it leaves open is ended.
double firstRun(const test::SshdFixture &sshd, const QString &controlDirectory, bool &ok, double &processMs)
{
    QProcess child;
    QElapsedTimer wall;
    wall.start();
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--first-run"), QString::number(sshd.port()), sshd.userName(), sshd.clientKeyPath(),
                 sshd.knownHostsPath(), controlDirectory.isEmpty() ? QStringLiteral("-") : controlDirectory});
    const bool ended = child.waitForFinished(120000);
    processMs = double(wall.nsecsElapsed()) / 1e6;
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    bool parsed = false;
    const double ms = child.readAllStandardOutput().trimmed().toDouble(&parsed);
    ok = ended && child.exitCode() == 0 && parsed;
    if (!ok)
        noteFailure(QStringLiteral("a first run in a program of its own"),
                    ended ? QStringLiteral("exit %1: ").arg(child.exitCode()) + QString::fromLocal8Bit(child.readAllStandardError())
                          : QStringLiteral("no end within 120 s"));
    if (!controlDirectory.isEmpty()) {
        QProcess::execute(QStringLiteral("/usr/bin/ssh"),
                          QStringList{QStringLiteral("-o"), QStringLiteral("ControlPath=") + controlDirectory
                                                                 + QStringLiteral("/%C"),
                                      QStringLiteral("-p"), QString::number(sshd.port()), QStringLiteral("-O"),
                                      QStringLiteral("exit"), sshd.userName() + u'@' + sshd.host()});
        QDir(controlDirectory).removeRecursively();
    }
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--first-run") == 0)
        return firstRunChild(argc, argv);
    test::TestHome home;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TurnLogApplication app(argc, argv);
    test::SshdFixture sshd{test::SshdFixture::Options{false, {QStringLiteral("UsePAM no"), QStringLiteral("SetEnv SHLVL=1")}}};
    if (const auto started = sshd.start(); !started) {
        std::fprintf(stderr, "sshd: %s\n", qPrintable(started.error()));
        return 1;
    }
    const int rounds = qEnvironmentVariableIntValue("OBRE_BENCH_ROUNDS") > 0
                           ? qEnvironmentVariableIntValue("OBRE_BENCH_ROUNDS")
                           : defaultRounds;
    QTemporaryDir folder;
    const QString sockets = shortSocketFolder();
    const RunbookResolvedTarget target = fixtureTarget(sshd.host(), sshd.port(), sshd.userName());
    const RunbookDriverRegistry separate(driverOptions(sshd.knownHostsPath(), sshd.clientKeyPath(), QString()));
    const RunbookDriverRegistry shared(
        driverOptions(sshd.knownHostsPath(), sshd.clientKeyPath(), sockets + QStringLiteral("/c")));

    QList<double> plain, ownLogin, oneLogin, perStepSsh, perStepWrapped, firstShared, firstSeparate, firstProcess;
    bool allOk = true;
    const QString benchControl = sockets + QStringLiteral("/b");
    for (int round = 0; round < rounds; ++round) {
        bool ok = false;
        plain << plainSsh(sshd, ok);
        allOk = allOk && ok;
        perStepSsh << sshPerStep(sshd, benchControl, false, ok);
        allOk = allOk && ok;
        perStepWrapped << sshPerStep(sshd, benchControl, true, ok);
        allOk = allOk && ok;
        // Beside the figures it is set against.
        oneLogin << runRunbook(shared, target, folder.path(), ok);
        allOk = allOk && ok;
        ownLogin << runRunbook(separate, target, folder.path(), ok);
        allOk = allOk && ok;
        // A program's first run, as the program sets its driver up (shared logins, none open
        // yet) and with no shared logins at all.
        double processMs = 0;
        firstShared << firstRun(sshd, sockets + QStringLiteral("/f"), ok, processMs);
        allOk = allOk && ok;
        firstProcess << processMs;
        firstSeparate << firstRun(sshd, QString(), ok, processMs);
        allOk = allOk && ok;
    }
    // The shared login outlives the run by ControlPersist: end it.
    for (const QString &control : {sockets + QStringLiteral("/c/%C"), benchControl})
        QProcess::execute(QStringLiteral("/usr/bin/ssh"),
                          QStringList{QStringLiteral("-o"), QStringLiteral("ControlPath=") + control,
                                      QStringLiteral("-p"), QString::number(sshd.port()), QStringLiteral("-O"),
                                      QStringLiteral("exit"), sshd.userName() + u'@' + sshd.host()});

    const double base = median(plain);
    std::printf("20-step bash runbook on the sshd fixture, median of %d rounds%s\n", rounds,
                allOk ? "" : " (SOME RUNS FAILED)");
    std::printf("  ssh host bash -s < runbook      %8.1f ms\n", base);
    std::printf("  runbook, first of its program   %8.1f ms  (%.2f× ssh bash -s; goal at most 1.2×; the program's "
                "whole life %.1f ms)\n",
                median(firstShared), median(firstShared) / base, median(firstProcess));
    std::printf("  the same with no shared logins  %8.1f ms  (%.2f× ssh bash -s)\n", median(firstSeparate),
                median(firstSeparate) / base);
    std::printf("  runbook, its own login, again   %8.1f ms  (%.2f× ssh bash -s)\n", median(ownLogin),
                median(ownLogin) / base);
    std::printf("  runbook, one shared login       %8.1f ms  (%.2f× ssh bash -s, whose login is its own)\n",
                median(oneLogin), median(oneLogin) / base);
    const double clients = median(perStepSsh);
    std::printf("  20 ssh bash -s, one shared login %7.1f ms  (%.1f ms a step for an ssh client and a remote shell)\n",
                clients, (clients - base) / stepCount);
    const double wrapped = median(perStepWrapped);
    std::printf("  the same with the driver's input %7.1f ms  (%.1f ms a step for its wrapper on the host)\n", wrapped,
                (wrapped - clients) / stepCount);
    bool streamedOk = false;
    double ownMs = 0;
    if (qEnvironmentVariableIsSet("OBRE_BENCH_TURN_LOG"))
        std::fprintf(stderr, "turn-log: OUTPUT streaming begins\n");
    const double longestTurn = streamedOutput(shared, target, folder.path(), streamedOk, ownMs);
    std::printf("OUTPUT, one step printing 20,000 lines at 10,000 a second on the host: longest UI turn %.2f ms "
                "(target < 16; the UI thread's own time, at most %.2f ms in one turn)%s\n",
                longestTurn, ownMs, streamedOk ? "" : " (THE STEP FAILED)");
    QProcess::execute(QStringLiteral("/usr/bin/ssh"),
                      QStringList{QStringLiteral("-o"), QStringLiteral("ControlPath=") + sockets + QStringLiteral("/c/%C"),
                                  QStringLiteral("-p"), QString::number(sshd.port()), QStringLiteral("-O"),
                                  QStringLiteral("exit"), sshd.userName() + u'@' + sshd.host()});
    if (sockets != QDir::tempPath())
        QDir(sockets).removeRecursively();
    if (!allOk || !streamedOk) {
        bench::printPeerFailure("20-step bash runbook, ms", "ssh host bash -s",
                                QStringLiteral("a run failed (") + firstFailure + u')');
        return 1;
    }
    bench::printSummary({"OUTPUT at 10,000 lines/s over ssh, longest UI turn, ms", longestTurn, "one 60 Hz frame", 16.0,
                         "< 1.0", longestTurn < 16.0});
    // The goal: at most 1.2 times the same script through one ssh, each with a login of its own,
    // and the same when the run finds a shared login open.
    bench::printSummary({"20-step bash runbook, its own login, ms", median(firstShared), "ssh host bash -s", base,
                         "<= 1.2", median(firstShared) <= 1.2 * base});
    bench::printSummary({"20-step bash runbook, shared login, ms", median(oneLogin), "ssh host bash -s", base,
                         "<= 1.2", median(oneLogin) <= 1.2 * base});
    // What is the runbook's own beyond the ssh client and remote shell each step needs.
    bench::printSummary({"20-step bash runbook beyond one ssh per step, ms", median(oneLogin),
                         "20 ssh bash -s on one shared login", clients, "< +20 ms a step",
                         median(oneLogin) - clients < 20.0 * stepCount});
    return 0;
}
