// A 20-step bash runbook on the sshd fixture through the runbook executor, with and without a
// shared ssh login, beside `ssh host bash -s < runbook` running the same 20 commands. The
// overhead per step is the run's time beyond the plain ssh's, divided by the steps.
#include "BenchSummary.h"
#include "RunProgram.h"
#include "SshdFixture.h"
#include "TestHome.h"

#include "runbooks/drivers/RunbookDriverRegistry.h"
#include "runbooks/execution/RunbookExecutorV2.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>

using namespace obre;

namespace {

constexpr int stepCount = 20;
constexpr int rounds = 5;

QString stepScript(int i)
{
    return QStringLiteral("echo step %1 on $(hostname)\n").arg(i + 1);
}

QCoro::Task<> runOnce(RunbookExecutorV2 &executor, RunbookRunRequest request,
                      std::shared_ptr<RunbookExecutionState> state, bool &done, RunbookExecution &result)
{
    result = co_await executor.run(std::move(request), std::move(state));
    done = true;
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
    QElapsedTimer wall;
    wall.start();
    auto task = runOnce(executor, request, state, done, result);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double ms = double(wall.nsecsElapsed()) / 1e6;
    ok = result.status == RunbookRunStatus::completed && !result.targetResults.isEmpty()
         && result.targetResults[0].stepResults.size() == stepCount;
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
    return double(wall.nsecsElapsed()) / 1e6;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    test::TestHome home;
    QCoreApplication app(argc, argv);
    test::SshdFixture sshd{test::SshdFixture::Options{false, {QStringLiteral("UsePAM no"), QStringLiteral("SetEnv SHLVL=1")}}};
    if (const auto started = sshd.start(); !started) {
        std::fprintf(stderr, "sshd: %s\n", qPrintable(started.error()));
        return 1;
    }
    QTemporaryDir folder;
    Session session;
    session.name = QStringLiteral("fixture");
    session.host = sshd.host();
    session.port = sshd.port();
    session.username = sshd.userName();
    const RunbookResolvedTarget target = RunbookResolvedTarget::ofSession(session, {});

    const auto optionsFor = [&](bool shared) {
        BashSSHDriver::Options o;
        o.knownHostsPath = sshd.knownHostsPath();
        o.leadingOptions = {QStringLiteral("-F"), QStringLiteral("/dev/null"), QStringLiteral("-o"),
                            QStringLiteral("GlobalKnownHostsFile=/dev/null"), QStringLiteral("-o"),
                            QStringLiteral("IdentityAgent=none"), QStringLiteral("-i"), sshd.clientKeyPath(),
                            QStringLiteral("-o"), QStringLiteral("IdentitiesOnly=yes")};
        o.enableControlMaster = shared;
        o.controlDirectory = home.root() + QStringLiteral("/ssh-control");
        return o;
    };
    const RunbookDriverRegistry separate(optionsFor(false));
    const RunbookDriverRegistry shared(optionsFor(true));

    QList<double> plain, perStepLogin, oneLogin;
    bool allOk = true;
    for (int round = 0; round < rounds; ++round) {
        bool ok = false;
        plain << plainSsh(sshd, ok);
        allOk = allOk && ok;
        perStepLogin << runRunbook(separate, target, folder.path(), ok);
        allOk = allOk && ok;
        oneLogin << runRunbook(shared, target, folder.path(), ok);
        allOk = allOk && ok;
    }
    // The shared login outlives the run by ControlPersist: end it.
    QProcess::execute(QStringLiteral("/usr/bin/ssh"),
                      QStringList{QStringLiteral("-o"), QStringLiteral("ControlPath=") + home.root()
                                                             + QStringLiteral("/ssh-control/%C"),
                                  QStringLiteral("-p"), QString::number(sshd.port()), QStringLiteral("-O"),
                                  QStringLiteral("exit"), sshd.userName() + u'@' + sshd.host()});

    const double base = median(plain);
    std::printf("20-step bash runbook on the sshd fixture, median of %d rounds%s\n", rounds,
                allOk ? "" : " (SOME RUNS FAILED)");
    std::printf("  ssh host bash -s < runbook      %8.1f ms\n", base);
    std::printf("  runbook, one login per step     %8.1f ms  (%.1f ms a step beyond ssh bash -s)\n",
                median(perStepLogin), (median(perStepLogin) - base) / stepCount);
    std::printf("  runbook, one shared login       %8.1f ms  (%.1f ms a step beyond ssh bash -s; target < 20)\n",
                median(oneLogin), (median(oneLogin) - base) / stepCount);
    if (!allOk) {
        bench::printPeerFailure("20-step bash runbook, ms", "ssh host bash -s", "a run failed");
        return 1;
    }
    // The goal: under 20 ms a step beyond the same script through one ssh.
    bench::printSummary({"20-step bash runbook, ms", median(oneLogin), "ssh host bash -s", base,
                         "< +20 ms a step", median(oneLogin) - base < 20.0 * stepCount});
    return 0;
}
