// What the remote file browser costs against a loopback sshd: listing a folder of 20,000
// entries through one control master beside OpenSSH's sftp (with its own login and over the
// same connection), streaming 1 GiB each way next to plain scp, and uploading 5,000 small
// files next to `rsync -a` and `scp -r` on the same sshd.
#include "RunProgram.h"
#include "SshAgentFixture.h"
#include "BenchRuns.h"
#include "BenchSummary.h"
#include "SshdFixture.h"
#include "TestHome.h"

#include "logging/AuditLogStore.h"
#include "platform/UserDefaults.h"
#include "platform/AppPaths.h"
#include "sftp/SFTPBrowser.h"
#include "terminal/SSHControlSocket.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <unistd.h>
#include <memory>

using namespace obre;

namespace {

// Must equal what main writes to big.bin: 1,024 blocks of 1 MiB are 1,073,741,824 bytes. The
// throughput figures are worked out from this constant, not from the file.
constexpr qint64 gigabyte = qint64(1) << 30;

// The set-up shared by the benchmarks, filled by main before they run. Members are destroyed in
// reverse order, so the browser goes before the audit store it points to, and the store before the
// defaults it was built with.
struct World {
    // Without PAM's session scripts and the account's ~/.bashrc (see the sshd tests): the
    // figures are the browser's, not the login's.
    test::SshdFixture sshd{test::SshdFixture::Options{false, {QStringLiteral("UsePAM no"), QStringLiteral("SetEnv SHLVL=1")}}};
    test::SshAgentFixture agent;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<AuditLogStore> audit;
    std::unique_ptr<SFTPBrowser> browser;
    QString folder;    // 20,000 entries
    QString remoteBig; // 1 GiB
    QString local;     // downloads land here
    QString manySource; // 5,000 small files
    QStringList manyPaths;
    // The sshd or agent start-up failure, empty when both came up. Each benchmark looks here first
    // and skips itself with this text.
    QString error;
};

// Points at a local of main, as benchmark functions take no argument of ours; valid only while
// main runs.
World *world = nullptr;

// Sleeps between events as the program's own loop does: a wait that spins takes a core from
// the transfer it times (on two cores, half the machine).
bool waitFor(const std::function<bool()> &done, int ms = 600000)
{
    const QDeadlineTimer deadline(ms);
    QTimer wake;
    // WaitForMoreEvents blocks until something arrives. This timer wakes the loop every 50 ms, so
    // that a condition that turned true without an event, or a deadline that has passed, is still
    // noticed.
    wake.start(50);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // Asked once more, so a condition met just as the deadline ran out still counts as met.
    return done();
}

// Answers the host check at once, whatever the host, so no prompt holds up a connection nobody is
// watching.
QCoro::Task<HostTrustDecision> trusted(HostName, PortNumber, EnvironmentID)
{
    co_return HostTrustDecision::alreadyTrusted;
}

// There is no password to give: the client key is in the agent that main starts.
QCoro::Task<QString> noPassword(Session)
{
    co_return QString();
}

// Runs one transfer through the browser; false when it failed.
bool transfer(const std::function<QUuid()> &start)
{
    // Both flags are captured by reference in the handler below, which is why it is disconnected
    // before they go out of scope. ok stays false when the wait times out, so a transfer that
    // never finishes counts as failed.
    bool finished = false;
    bool ok = false;
    const auto connection = QObject::connect(world->browser.get(), &SFTPBrowser::transferFinished,
                                             [&](const QUuid &, bool succeeded, const QString &) {
                                                 // The transfer's id is not compared: the first
                                                 // finish reported ends the wait, so only one
                                                 // transfer may be under way at a time.
                                                 finished = true;
                                                 ok = succeeded;
                                             });
    // Started after connecting, so that even a transfer that finishes at once is seen.
    start();
    waitFor([&] { return finished; });
    QObject::disconnect(connection);
    return ok;
}

void BM_List20000(benchmark::State &state)
{
    if (!world->error.isEmpty())
        return state.SkipWithError(qPrintable(world->error));
    for (auto _ : state) {
        // Runs the event loop until the navigation's coroutine is done, so the time covers the
        // whole listing and not just its request.
        QCoro::waitFor(world->browser->navigate(world->folder));
        if (world->browser->items().size() != 20000)
            return state.SkipWithError("wrong count");
        // Leaves the folder outside the timed part, so each pass navigates to it afresh instead of
        // asking for the folder already shown.
        state.PauseTiming();
        QCoro::waitFor(world->browser->navigate(QStringLiteral("/")));
        state.ResumeTiming();
    }
}
// Real time, because much of the work is done by other processes, whose CPU time would not show in
// this one's.
BENCHMARK(BM_List20000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();



// The gigabyte a run before it wrote (or the set-up's file) is still being written back to
// disk: each large transfer starts on a quiet disk, so the one that runs first pays no more.
void settleDisk()
{
    ::sync();
}

void BM_BrowserDownload1GiB(benchmark::State &state)
{
    if (!world->error.isEmpty())
        return state.SkipWithError(qPrintable(world->error));
    settleDisk();
    // Filled in by hand instead of taken from a listing, so this benchmark does not depend on the
    // browser having visited the folder.
    SFTPItem item;
    item.path = world->remoteBig;
    item.name = QStringLiteral("big.bin");
    item.size = gigabyte;
    for (auto _ : state)
        if (!transfer([&] { return world->browser->downloadItem(item, world->local + "/down.bin"); }))
            return state.SkipWithError("download failed");
    state.SetBytesProcessed(state.iterations() * gigabyte);
}
BENCHMARK(BM_BrowserDownload1GiB)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_BrowserUpload1GiB(benchmark::State &state)
{
    if (!world->error.isEmpty())
        return state.SkipWithError(qPrintable(world->error));
    // uploadFile names no target: the file goes to the folder shown, so the browser has to be in
    // local/up first. That step and the disk sync stay outside the timed loop.
    QCoro::waitFor(world->browser->navigate(world->local + "/up"));
    settleDisk();
    // remoteBig serves as the local source here: with a loopback sshd both ends see the same file
    // system.
    for (auto _ : state)
        if (!transfer([&] { return world->browser->uploadFile(world->remoteBig); }))
            return state.SkipWithError("upload failed");
    state.SetBytesProcessed(state.iterations() * gigabyte);
}
BENCHMARK(BM_BrowserUpload1GiB)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The fixture's ssh options (its port, known hosts and key) for scp, which names the port -P.
QStringList scpOptions()
{
    QStringList options;
    const QStringList ssh = world->sshd.sshBaseArguments() + world->sshd.sshKeyArguments();
    // In scp a lower-case -p means "preserve times and modes", and the port number after it would
    // be taken for a file name. So "-p 2222" becomes "-P 2222", with ++i taking the value along;
    // the other arguments pass unchanged. sftp spells the port the same way, so its benchmarks use
    // this list too.
    for (qsizetype i = 0; i < ssh.size(); ++i) {
        if (ssh[i] == "-p")
            options << "-P" << ssh[++i];
        else
            options << ssh[i];
    }
    return options;
}

// The "user@host:" in front of a remote path. With nothing after the colon, as the sftp benchmarks
// use it, the session starts in the login folder.
QString remotePrefix()
{
    return world->sshd.userName() + "@" + world->sshd.host() + ":";
}

// One body for both directions, so the two scp figures differ only in which end is remote.
void plainScp(benchmark::State &state, bool download)
{
    if (!world->error.isEmpty())
        return state.SkipWithError(qPrintable(world->error));
    const QStringList options = scpOptions();
    const QString remote = remotePrefix();
    settleDisk();
    for (auto _ : state) {
        // Source first, then target. The names differ from the browser's own files (down.bin, and
        // big.bin as the upload's source), so the two sides do not write over each other's copies.
        const QStringList ends = download ? QStringList{remote + world->remoteBig, world->local + "/scp-down.bin"}
                                          : QStringList{world->remoteBig, remote + world->local + "/up/scp-up.bin"};
        const test::ProgramResult run = test::runProgram("/usr/bin/scp", options + ends, {{}, {}, 600000});
        if (!run.ok())
            return state.SkipWithError(qPrintable("scp failed: " + QString::fromUtf8(run.standardError).trimmed()));
    }
    state.SetBytesProcessed(state.iterations() * gigabyte);
}

// Shared by the set-up, the upload loop and landedWhole, which have to agree on the number.
constexpr int manyFiles = 5000;

// A fresh empty folder for one run's copy of the 5,000 files.
QString freshTarget(const char *kind)
{
    // One counter for all kinds, so no folder is used twice: after many-browser-3 comes
    // many-rsync-4. A reused folder would already hold 5,000 files, which would let a failed copy
    // pass landedWhole and let rsync skip files it finds unchanged.
    static int runs = 0;
    const QString target = world->local + QStringLiteral("/many-%1-%2").arg(QLatin1StringView(kind)).arg(++runs);
    QDir().mkpath(target);
    return target;
}

// Looks straight at the disk, as the remote end is this machine. It compares the number of files,
// not their content. Hidden files count too, so a temporary dot file left behind by a broken copy
// makes the number wrong.
bool landedWhole(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden).size() == manyFiles;
}

// The browser's upload of 5,000 files as the view starts it: one call from the UI thread
// ("enqueue_ms"), then the longest turn of the event loop while they go ("ui_turn_ms").
void BM_BrowserUpload5000Files(benchmark::State &state)
{
    if (!world->error.isEmpty())
        return state.SkipWithError(qPrintable(world->error));
    double longestTurn = 0;
    double enqueueTurn = 0;
    for (auto _ : state) {
        // Making the folder, navigating to it and connecting the handler are not part of the
        // upload's time.
        state.PauseTiming();
        const QString target = freshTarget("browser");
        QCoro::waitFor(world->browser->navigate(target));
        // The last run's listing may still be on its way: uploads go to the folder shown.
        waitFor([&] { return world->browser->currentPath() == target && !world->browser->isLoading(); });
        int finished = 0;
        int failed = 0;
        QString why;
        // The handler runs while the loop below processes events and writes to locals of this
        // pass, so it has to be disconnected before the pass ends. Only the first failure's text
        // is kept.
        const auto connection = QObject::connect(world->browser.get(), &SFTPBrowser::transferFinished,
                                                 [&](const QUuid &, bool succeeded, const QString &error) {
                                                     ++finished;
                                                     failed += succeeded ? 0 : 1;
                                                     if (!succeeded && why.isEmpty())
                                                         why = error;
                                                 });
        state.ResumeTiming();
        QElapsedTimer turn;
        turn.start();
        // Only the call itself is timed here; the transfers go on in the event loop below.
        world->browser->uploadFiles(world->manyPaths);
        enqueueTurn = std::max(enqueueTurn, double(turn.nsecsElapsed()) / 1e6);
        const QDeadlineTimer deadline(600000);
        while (finished < manyFiles && !deadline.hasExpired()) {
            // The 5 ms limit is checked between rounds of events and does not interrupt a handler.
            // A turn of up to about 5 ms may therefore be many short events, while one far above
            // it means the thread was held up within a round.
            turn.restart();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            longestTurn = std::max(longestTurn, double(turn.nsecsElapsed()) / 1e6);
        }
        state.PauseTiming();
        QObject::disconnect(connection);
        // Also catches the deadline: with 4,200 files finished and none failed, the folder is
        // short of files and the message says "4200 of 5000 finished". Checked with the timing
        // paused, so counting the folder costs the figure nothing.
        if (failed > 0 || !landedWhole(target))
            return state.SkipWithError(qPrintable(QStringLiteral("upload failed (%1 of %2 finished): ").arg(finished).arg(manyFiles) + why));
        state.ResumeTiming();
    }
    // Both are the worst turn over all the passes, not an average.
    state.counters["ui_turn_ms"] = longestTurn;
    state.counters["enqueue_ms"] = enqueueTurn;
    state.counters["files"] = manyFiles;
}
BENCHMARK(BM_BrowserUpload5000Files)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_RsyncUpload5000Files(benchmark::State &state)
{
    if (!world->error.isEmpty())
        return state.SkipWithError(qPrintable(world->error));
    if (!QFileInfo::exists("/usr/bin/rsync"))
        return state.SkipWithError("rsync is not installed");
    // rsync takes the remote shell as one string and splits it at spaces itself, so none of these
    // arguments may contain one.
    const QString ssh = QStringLiteral("/usr/bin/ssh ")
        + (world->sshd.sshBaseArguments() + world->sshd.sshKeyArguments()).join(QLatin1Char(' '));
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = freshTarget("rsync");
        state.ResumeTiming();
        // The slash after the source makes rsync copy the folder's contents and not the folder, so
        // the files land directly in target, where landedWhole looks.
        const test::ProgramResult run = test::runProgram(
            "/usr/bin/rsync", {"-a", "-e", ssh, world->manySource + "/", remotePrefix() + target + "/"}, {{}, {}, 600000});
        if (!run.ok() || !landedWhole(target))
            return state.SkipWithError(qPrintable("rsync failed: " + QString::fromUtf8(run.standardError).trimmed()));
    }
    state.counters["files"] = manyFiles;
}
BENCHMARK(BM_RsyncUpload5000Files)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ScpUpload5000Files(benchmark::State &state)
{
    if (!world->error.isEmpty())
        return state.SkipWithError(qPrintable(world->error));
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = freshTarget("scp");
        state.ResumeTiming();
        // scp -r copies the folder itself into the target.
        const test::ProgramResult run = test::runProgram(
            "/usr/bin/scp", scpOptions() + QStringList{"-r", "-q", world->manySource, remotePrefix() + target},
            {{}, {}, 600000});
        // The files are one level down, in target/many-source, so that is the folder to count. A
        // count taken in target itself would find none.
        if (!run.ok() || !landedWhole(target + "/" + QFileInfo(world->manySource).fileName()))
            return state.SkipWithError(qPrintable("scp failed: " + QString::fromUtf8(run.standardError).trimmed()));
    }
    state.counters["files"] = manyFiles;
}
BENCHMARK(BM_ScpUpload5000Files)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The same folder through OpenSSH's sftp, `ls -l` in batch mode.
void BM_SftpLsList20000(benchmark::State &state)
{
    if (!world->error.isEmpty())
        return state.SkipWithError(qPrintable(world->error));
    for (auto _ : state) {
        // "-b -" reads the commands from standard input, which is the first field of the braces.
        // The path is quoted for sftp's own command parser. In batch mode a failing command ends
        // sftp with an error status, so run.ok() covers the listing as well as the login.
        const test::ProgramResult run =
            test::runProgram("/usr/bin/sftp", scpOptions() + QStringList{"-q", "-b", "-", remotePrefix()},
                             {("ls -l \"" + world->folder + "\"\n").toUtf8(), {}, 600000});
        // At least 20,000 lines rather than exactly that many, since the output may also hold the
        // echoed command.
        if (!run.ok() || run.standardOutput.count('\n') < 20000)
            return state.SkipWithError(qPrintable("sftp failed: " + QString::fromUtf8(run.standardError).trimmed()));
    }
}
BENCHMARK(BM_SftpLsList20000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The same over the browser's own control connection, so neither side pays for a login.
void BM_SftpLsList20000SameConnection(benchmark::State &state)
{
    if (!world->error.isEmpty())
        return state.SkipWithError(qPrintable(world->error));
    const QString port = QString::number(world->sshd.port());
    // The socket may be under either of two names, so the second is tried when the first does not
    // exist. It is there only while the browser is connected, which is why main keeps the browser
    // until the benchmarks are over.
    QString master = sshControlSocketPath(world->sshd.host(), world->sshd.port(), world->sshd.userName());
    if (!QFileInfo::exists(master))
        master = AppPaths::controlSocketPath(QStringLiteral("obre-cm-0"), {world->sshd.host(), port, world->sshd.userName()});
    if (!QFileInfo::exists(master))
        return state.SkipWithError("the browser has no control connection");
    // ControlMaster=no lets sftp use the existing master without becoming one itself. ssh keeps
    // the first value it is given for an option, so these two take effect only if scpOptions does
    // not already set them.
    const QStringList options = scpOptions() + QStringList{"-o", "ControlMaster=no", "-o", "ControlPath=" + master};
    for (auto _ : state) {
        const test::ProgramResult run = test::runProgram("/usr/bin/sftp", options + QStringList{"-q", "-b", "-", remotePrefix()},
                                                         {("ls -l \"" + world->folder + "\"\n").toUtf8(), {}, 600000});
        if (!run.ok() || run.standardOutput.count('\n') < 20000)
            return state.SkipWithError(qPrintable("sftp failed: " + QString::fromUtf8(run.standardError).trimmed()));
    }
}
BENCHMARK(BM_SftpLsList20000SameConnection)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_PlainScpDownload1GiB(benchmark::State &state)
{
    plainScp(state, true);
}
BENCHMARK(BM_PlainScpDownload1GiB)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_PlainScpUpload1GiB(benchmark::State &state)
{
    plainScp(state, false);
}
BENCHMARK(BM_PlainScpUpload1GiB)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // Declared first and so destroyed last, after the World whose files and folders lie under its
    // root.
    test::TestHome home;
    QCoreApplication app(argc, argv);
    World w;
    world = &w;
    // A failure is only noted and the set-up goes on: the benchmarks then skip themselves and the
    // summary at the end reports them. The agent is started only once sshd is up.
    if (const auto started = w.sshd.start(); !started) {
        w.error = started.error();
    } else {
        if (const auto agent = w.agent.start(home.root() + "/agent.sock", w.sshd.clientKeyPath()); !agent)
            w.error = agent.error();
    }
    w.folder = home.root() + "/twenty-thousand";
    QDir().mkpath(w.folder);
    // The files are empty, as only their names and attributes are listed. The count has to match
    // the 20,000 the listing benchmarks check for.
    for (int i = 0; i < 20000; ++i) {
        QFile file(w.folder + QStringLiteral("/entry number %1.txt").arg(i));
        file.open(QIODevice::WriteOnly);
    }
    w.manySource = home.root() + "/many-source";
    QDir().mkpath(w.manySource);
    for (int i = 0; i < manyFiles; ++i) {
        const QString path = w.manySource + QStringLiteral("/small file %1.txt").arg(i);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        // The size varies with i: file 0 holds 1 byte, file 4799 holds "4799" 400 times, or 1,600
        // bytes.
        file.write(QByteArray::number(i).repeated(1 + i % 400)); // up to a few KB
        w.manyPaths << path;
    }
    w.local = home.root() + "/local";
    QDir().mkpath(w.local + "/up");
    w.remoteBig = home.root() + "/big.bin";
    {
        // The enclosing block closes the file, and so flushes it, before anything reads it.
        QFile big(w.remoteBig);
        big.open(QIODevice::WriteOnly);
        // Left uninitialized because the loop below sets each byte before the first write. The i /
        // 251 term shifts the pattern along, so it is not the same 256 bytes over and over.
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (qsizetype i = 0; i < block.size(); ++i)
            block[i] = char(i * 7 + i / 251);
        for (int i = 0; i < 1024; ++i)
            big.write(block);
    }
    w.defaults = std::make_unique<UserDefaults>(home.root() + "/defaults.ini");
    w.audit = std::make_unique<AuditLogStore>(std::nullopt, *w.defaults);
    SFTPBrowser::Environment environment;
    environment.verifyHostTrust = trusted;
    environment.resolvePassword = noPassword;
    environment.knownHostsPath = w.sshd.knownHostsPath();
    // A plain pointer: the store stays owned by World and has to outlive the browser.
    environment.audit = w.audit.get();
    Session session;
    session.host = w.sshd.host();
    session.port = w.sshd.port();
    session.username = w.sshd.userName();
    w.browser = std::make_unique<SFTPBrowser>(session, std::nullopt, environment);
    // Ends on any state other than connecting, so a failed connection ends it too. That is not put
    // into error; the benchmarks then fail on their own checks.
    waitFor([&] { return w.browser->connectionState() != SFTPBrowser::ConnectionState::connecting; });

    benchmark::Initialize(&argc, argv);
    // Initialize has taken its own flags out of argv, so whatever is left is unknown and ends the
    // program before anything is measured.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    bench::CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The browser goes first, while the agent and the server it is connected to are still running.
    w.browser.reset();
    w.agent.stop();
    w.sshd.stop();

    // Each figure beside its peer from this run; a peer that did not run fails the run.
    struct Row {
        const char *figure;
        const char *ours;
        const char *peer;
        const char *theirs;
        const char *goal;
        double limit;
    };
    // goal is only the printed form of limit, so the two have to be changed together. ours and
    // theirs are the names the times are looked up by: a misspelt one reads as a benchmark that
    // did not run.
    const Row rows[] = {
        {"5,000 small files up, ms", "BM_BrowserUpload5000Files", "rsync -a", "BM_RsyncUpload5000Files", "<= 1.5", 1.5},
        {"5,000 small files up, ms", "BM_BrowserUpload5000Files", "scp -r", "BM_ScpUpload5000Files", "<= 1.0", 1.0},
        {"1 GiB down, ms", "BM_BrowserDownload1GiB", "scp", "BM_PlainScpDownload1GiB", "<= 1.0", 1.0},
        {"1 GiB up, ms", "BM_BrowserUpload1GiB", "scp", "BM_PlainScpUpload1GiB", "<= 1.0", 1.0},
        {"listing 20,000 entries, ms", "BM_List20000", "sftp ls -l", "BM_SftpLsList20000", "<= 1.1", 1.1},
        {"listing 20,000 entries, ms", "BM_List20000", "sftp ls -l, same connection", "BM_SftpLsList20000SameConnection",
         "<= 1.1", 1.1},
    };
    // Only a missing figure makes the exit status 1; a missed goal is handed to printSummary and
    // leaves it at 0. Running with a filter that leaves out one side of a row therefore ends in 1.
    int result = 0;
    for (const Row &row : rows) {
        const auto ours = reporter.realTime(row.ours);
        const auto theirs = reporter.realTime(row.theirs);
        // The peer is checked first, so when both are missing only the peer is reported.
        if (!theirs) {
            bench::printPeerFailure(row.figure, row.peer, "it did not run");
            result = 1;
        } else if (!ours) {
            std::fprintf(stderr, "%s: ours did not run\n", row.figure);
            result = 1;
        } else {
            // The goal is a ratio to the peer's time in the same run: with rsync at 2,000 ms and a
            // limit of 1.5, the browser meets it at up to 3,000 ms.
            bench::printSummary({row.figure, *ours, row.peer, *theirs, row.goal, *ours <= row.limit * *theirs});
        }
    }
    return result;
}
