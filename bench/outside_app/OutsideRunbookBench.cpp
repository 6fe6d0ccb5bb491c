// A 20-step bash runbook run by the program as a user runs it, timed from outside, beside
// `ssh host bash -s` of the same 20 steps: build/src/app/obre started in a throwaway home that
// holds one saved SSH session (the tests' sshd on 127.0.0.1, key login through an ssh-agent of
// the run's own) and one runbook of 20 steps `echo step N on $(hostname)`, signed in to the
// local identity stand-in; the runbook opened by clicks (Runbooks in the rail, the runbook, the
// session ticked among the targets). Each round times, on one clock:
//
//   - the program: from the click on Run through the change review (Return once its Execute
//     button shows) until the window shows the run done: the status bar no longer says
//     "Running…" and the Run button is back in place of Stop. Each phase is printed;
//   - `ssh <the runbook driver's options> host bash -s < the 20 steps`, start to end.
//
// The first run opens the session's terminal in the SSH tab, as every run shows that tab; the
// runs after it run their steps in that terminal. The driver's shared login is ended after each
// round. Each run's record is read back at the end: every step completed with exit code 0 and
// printed its line. The bridge's trace of the steps run in the terminal gives, per step, the
// remote commands and the median time of each.
//
//   obre_bench_outside_runbook [rounds]   (default 9, after a first run; starts its own Xvfb
//                                          when DISPLAY is unset or smaller than 1800x1125)
//
// Every process it starts (Xvfb, sshd, the agent, a private D-Bus session with an unlocked
// keyring, the stand-in, the program, the shared logins the program leaves open) is stopped by
// its pid at the end, also when a step fails. Each wait has a deadline that only catches hangs.
#include "BenchSummary.h"
#include "OutsideProcesses.h"
#include "RunbookSeed.h"
#include "ScreenDiff.h"
#include "SignedInProgram.h"
#include "SshAgentFixture.h"
#include "SshdFixture.h"
#include "TestHome.h"
#include "XDriving.h"

#include "runbooks/drivers/BashSSHDriver.h"
#include "runbooks/execution/RunbookExecution.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

// Xlib's headers after Qt's: their macros clash with Qt's names.
#include "XProber.h"

#include <X11/keysym.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

using namespace obre;
using namespace obre::bench;

namespace {

constexpr int kSteps = 20;
const QString kSession = QStringLiteral("fixture host");
const QString kRunbook = QStringLiteral("Twenty steps");
const QString kFigure = QStringLiteral("20-step bash runbook from the window, ms (outside)");
const QString kFirstFigure = QStringLiteral("20-step bash runbook from the window, first run, ms (outside)");

// ---- what the window shows ----

// The moment `shown` holds for the picture of `area` of the window, looked at every few
// milliseconds; the milliseconds since `clock` started then, or -1 by the deadline. The last
// picture read is kept.
double waitForPicture(const Run &run, Window window, const QRect &area, const QElapsedTimer &clock,
                      const std::function<bool(const QImage &)> &shown, int limitMs, QImage *last = nullptr)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < limitMs) {
        const QImage picture = grab(run.display, window, area);
        const double at = double(clock.nsecsElapsed()) / 1e6;
        if (last)
            *last = picture;
        if (!picture.isNull() && shown(picture))
            return at;
        QThread::msleep(4);
    }
    return -1;
}

// ---- the workbench ----

// The fill of the workbench's Run and Execute buttons, and of its status bar while a run runs.
constexpr QRgb kActionOrange = 0xF97316;
constexpr QRgb kRunningAmber = 0xF59E0B;

void keep(const Run &run, Window window, const QString &name, const QImage &picture = {})
{
    (picture.isNull() ? grab(run.display, window, windowRect(run.display, window)) : picture)
        .save(run.kept + name + ".png");
}

// Clicks at `at` until the window's picture changes in `area` (a busy window may miss a
// click while it starts); false when it never does.
bool clickUntilChanged(const Run &run, Window window, const QPoint &at, const QRect &area)
{
    for (int attempt = 0; attempt < 6; ++attempt) {
        const QImage before = grab(run.display, window, area);
        click(run.display, window, at);
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 5000) {
            QThread::msleep(100);
            if (changedBox(before, grab(run.display, window, area)))
                return true;
        }
    }
    return false;
}

// The runbook's workbench as a user opens it: Runbooks in the window's rail, the runbook among
// the projects, the saved session ticked among the targets. The places are those of the
// window's layout at its first size; each click is checked by what it changes.
Step openRunbook(const Run &run, Window window)
{
    const QRect all = windowRect(run.display, window);
    // The window settled first: a picture that stays the same for two seconds.
    QElapsedTimer settling;
    settling.start();
    for (QImage before = grab(run.display, window, all); settling.elapsed() < 30000;) {
        QThread::msleep(2000);
        const QImage now = grab(run.display, window, all);
        if (!changedBox(before, now))
            break;
        before = now;
    }
    struct Place {
        const char *what;
        QPoint at;
        QRect changes; // where the click shows
    };
    for (const Place &place : {Place{"Runbooks in the rail", {28, 212}, QRect(QPoint(320, 60), all.bottomRight())},
                               Place{"the runbook's row", {138, 217}, QRect(QPoint(320, 60), all.bottomRight())},
                               Place{"the session's box among the targets", {1221, 208}, all}}) {
        if (!clickUntilChanged(run, window, place.at, place.changes)) {
            keep(run, window, "workbench");
            return std::unexpected(QString("a click on %1 changed nothing").arg(place.what));
        }
        QThread::msleep(700);
    }
    QThread::msleep(1000);
    if (colourBands(grab(run.display, window, all), kActionOrange, 100).empty()) {
        keep(run, window, "workbench");
        return std::unexpected(QString("the workbench shows no Run button"));
    }
    return {};
}

// What a picture of the workbench's action column shows: its orange buttons, and whether the
// status bar at the foot of the window says a run runs (amber all across).
struct ActionColumn {
    std::vector<QRect> buttons;
    bool running = false;

    explicit ActionColumn(const QImage &strip)
    {
        for (const QRect &band : colourBands(strip, kActionOrange, 100))
            if (band.width() < strip.width() - 8 && band.height() >= 16 && band.height() <= 80)
                buttons.push_back(band);
        for (const QRect &band : colourBands(strip, kRunningAmber, strip.width() - 8))
            running = running || band.bottom() >= strip.height() - 40;
    }
    // A button of about this width: the Run button by its own, the review's Execute is wider.
    bool shows(int width, int slack) const
    {
        for (const QRect &button : buttons)
            if (std::abs(button.width() - width) <= slack)
                return true;
        return false;
    }
    bool showsWider(int width) const
    {
        for (const QRect &button : buttons)
            if (button.width() > width)
                return true;
        return false;
    }
};

// One run from the window: the Run button clicked, Execute pressed (Return) once the review
// shows it; done when the status bar no longer says the run is running and the Run button is
// back. The milliseconds from the click to the window showing the run done.
std::expected<double, QString> runFromWindow(const Run &run, Window window, bool keepPictures)
{
    const QRect all = windowRect(run.display, window);
    const QImage start = grab(run.display, window, all);
    std::optional<QRect> runButton;
    for (const QRect &band : colourBands(start, kActionOrange, 100))
        if (band.height() >= 16 && band.height() <= 80 && band.width() <= 200)
            runButton = band;
    if (!runButton) {
        keep(run, window, "no-run-button", start);
        return std::unexpected(QString("no Run button in the window"));
    }
    // The column of the button, top to bottom: the review's Execute and the run's Stop come in
    // its place, the Run button comes back above the output panel.
    const QRect strip(runButton->center().x() - 90, 0, 180, all.height());
    const int runWidth = runButton->width();
    // The pointer on the button first, as a hand's is.
    Window child = 0;
    int x = 0, y = 0;
    XTranslateCoordinates(run.display, window, DefaultRootWindow(run.display), runButton->center().x(),
                          runButton->center().y(), &x, &y, &child);
    XTestFakeMotionEvent(run.display, -1, x, y, CurrentTime);
    XSync(run.display, False);
    QThread::msleep(150);
    XTestFakeButtonEvent(run.display, 1, True, CurrentTime);
    XSync(run.display, False);
    QThread::msleep(10);
    QElapsedTimer clock;
    clock.start();
    XTestFakeButtonEvent(run.display, 1, False, CurrentTime);
    XSync(run.display, False);

    const double reviewAt = waitForPicture(
        run, window, strip, clock, [&](const QImage &p) { return ActionColumn(p).showsWider(runWidth + 8); }, 10000);
    if (keepPictures)
        keep(run, window, "review");
    if (reviewAt < 0) {
        keep(run, window, "no-review");
        return std::unexpected(QString("the review's Execute button did not show within 10 s"));
    }
    XSetInputFocus(run.display, window, RevertToParent, CurrentTime);
    pressKey(run.display, XK_Return);
    const double startedAt =
        waitForPicture(run, window, strip, clock, [&](const QImage &p) { return ActionColumn(p).running; }, 10000);
    if (keepPictures)
        keep(run, window, "running");
    if (startedAt < 0) {
        keep(run, window, "not-started");
        return std::unexpected(QString("the run did not start within 10 s of Execute"));
    }
    const double doneAt = waitForPicture(
        run, window, strip, clock,
        [&](const QImage &p) {
            const ActionColumn column(p);
            return !column.running && column.shows(runWidth, 4);
        },
        60000);
    if (keepPictures)
        keep(run, window, "done");
    if (doneAt < 0) {
        keep(run, window, "not-done");
        return std::unexpected(QString("the run did not end within a minute"));
    }
    std::printf("  run: review shown %6.1f ms, run shown running %6.1f ms, done %6.1f ms\n", reviewAt, startedAt,
                doneAt);
    std::fflush(stdout);
    return doneAt;
}

// ---- the shared logins the program leaves open ----

// Ends every shared login whose socket is in the folder, by its master's pid (ssh tells it);
// a master would otherwise outlive the program by its ControlPersist.
void endSharedLogins(const QString &folder)
{
    for (const QFileInfo &entry : QDir(folder).entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        struct stat info{};
        if (::stat(QFile::encodeName(entry.filePath()).constData(), &info) != 0 || !S_ISSOCK(info.st_mode))
            continue;
        QProcess check;
        check.setProcessChannelMode(QProcess::MergedChannels);
        check.start("/usr/bin/ssh", {"-o", "ControlPath=" + entry.filePath(), "-O", "check", "shared-login"});
        check.waitForFinished(5000);
        const auto match = QRegularExpression(R"(pid=(\d+))").match(QString::fromUtf8(check.readAll()));
        if (!match.hasMatch())
            continue;
        const pid_t pid = match.captured(1).toInt();
        ::kill(pid, SIGTERM);
        for (int i = 0; i < 100 && ::kill(pid, 0) == 0; ++i)
            QThread::msleep(20);
    }
}

// ---- the peer ----

// `ssh host bash -s` with the options the program's runbook driver gives ssh, the steps on its
// input; the wall time in ms, or the failure.
std::expected<double, QString> plainSsh(const QStringList &arguments, const QProcessEnvironment &environment,
                                        const QByteArray &script)
{
    QProcess ssh;
    ssh.setProcessEnvironment(environment);
    QElapsedTimer wall;
    wall.start();
    ssh.start("/usr/bin/ssh", arguments);
    ssh.write(script);
    ssh.closeWriteChannel();
    if (!ssh.waitForFinished(60000)) {
        ssh.kill();
        ssh.waitForFinished(3000);
        return std::unexpected(QString("ssh bash -s did not end within a minute"));
    }
    const double ms = double(wall.nsecsElapsed()) / 1e6;
    const QByteArray out = ssh.readAllStandardOutput();
    if (ssh.exitCode() != 0 || out.count('\n') != kSteps)
        return std::unexpected(QString("ssh bash -s: exit %1, %2 lines out: %3")
                                   .arg(ssh.exitCode())
                                   .arg(out.count('\n'))
                                   .arg(QString::fromUtf8(ssh.readAllStandardError())));
    return ms;
}


// Every run's record, read back: each completed on the host, every step with exit code 0 and
// its own line among its output; the failure otherwise.
Step checkRecords(const QString &folder, int runs, const QString &hostname)
{
    const QFileInfoList files = QDir(folder).entryInfoList({"*.json"}, QDir::Files);
    if (files.size() != runs)
        return std::unexpected(QString("%1 run records in %2, not %3").arg(files.size()).arg(folder).arg(runs));
    for (const QFileInfo &file : files) {
        QFile in(file.filePath());
        in.open(QIODevice::ReadOnly);
        const auto record = RunbookExecution::decode(in.readAll());
        if (!record)
            return std::unexpected(file.fileName() + " does not read as a run record");
        if (record->status != RunbookRunStatus::completed || record->targetResults.size() != 1
            || record->targetResults[0].stepResults.size() != kSteps)
            return std::unexpected(file.fileName() + ": the run did not complete its 20 steps on one target");
        for (int i = 0; i < kSteps; ++i) {
            const RunbookStepResultV2 &step = record->targetResults[0].stepResults[i];
            const QString expected = QString("step %1 on %2").arg(i + 1).arg(hostname);
            // A step run in the session's open terminal keeps the terminal's text: the prompt and
            // the command around the step's line.
            if (step.exitCode != 0 || !step.stdoutHead.split('\n').contains(expected))
                return std::unexpected(QString("%1: step %2 gave exit %3 and \"%4\"")
                                           .arg(file.fileName())
                                           .arg(i + 1)
                                           .arg(step.exitCode.value_or(-1))
                                           .arg(step.stdoutHead.trimmed()));
        }
    }
    return {};
}

// Where a step in the terminal spends its time, read from the bridge's trace of the runs: the
// remote commands a step starts, by what each is for, and the median of each one's time and of
// the wait from the trigger to its echo; every re-probe pause is counted.
void printStepTrace(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::printf("  no trace of the steps (%s)\n", qPrintable(path));
        return;
    }
    struct Kind {
        Kind(const char *what, const char *starts, const char *ends)
            : label(what)
            , start(starts)
            , end(ends)
        {
        }
        const char *label;
        QString start, end;
        int count = 0;
        std::vector<double> ms;
        std::optional<double> open;
    };
    std::vector<Kind> kinds{{"ready probe", "probe /ready start", "probe /ready end"},
                            {"submit of values", "submit values start", "submit values end"},
                            {"submit", "submit start", "submit end"},
                            {"trigger to its echo", "trigger sent", "the trigger's effect shown"},
                            {"acknowledgement probe", "probe /ack start", "probe /ack end"},
                            {"result wait", "await result start", "await result end"},
                            {"interrupt", "interrupt start", "interrupt end"}};
    int steps = 0, pauses = 0;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        const qsizetype space = line.indexOf(' ');
        const double at = line.left(space).toDouble();
        const QString event = line.mid(space + 1);
        steps += event == "step start";
        pauses += event.startsWith("pause ");
        // A trigger whose echo never showed is probed after the cap: no wait to count.
        if (event == "probe /ack start")
            kinds[3].open.reset();
        for (Kind &kind : kinds) {
            if (event == kind.start) {
                kind.open = at;
                kind.count += kind.start != "trigger sent";
            } else if (kind.open && (event == kind.end || event.startsWith(kind.end + ","))) {
                kind.ms.push_back(at - *kind.open);
                kind.open.reset();
            }
        }
    }
    if (steps == 0) {
        std::printf("  no step ran in the terminal (trace %s)\n", qPrintable(path));
        return;
    }
    int commands = 0;
    for (const Kind &kind : kinds)
        commands += kind.count;
    std::printf("  a step in the terminal (%d steps traced): %.2f remote commands, %.2f re-probe pauses\n", steps,
                double(commands) / steps, double(pauses) / steps);
    for (const Kind &kind : kinds)
        if (!kind.ms.empty())
            std::printf("    %-24s %5.2f a step, median %6.1f ms\n", kind.label,
                        kind.start == "trigger sent" ? double(kind.ms.size()) / steps : double(kind.count) / steps,
                        percentile(kind.ms, 0.5));
}

void printRow(const char *what, const std::vector<double> &ms)
{
    std::printf("  %-40s median %8.1f ms   p90 %8.1f ms   (%zu rounds)\n", what, percentile(ms, 0.5),
                percentile(ms, 0.9), ms.size());
}

int runBench(int rounds)
{
    // The fixture's folder lives in a test home of this process; the program has a home of its own.
    test::TestHome fixtureHome;
    // The account's shell starts as a stock sshd starts it: Debian's bash reads the account's
    // ~/.bashrc for every command ssh runs, and each of a step's remote commands pays for it, as
    // the operator's own host would make them pay.
    test::SshdFixture sshd{test::SshdFixture::Options{false, {"UsePAM no"}}};
    if (const auto started = sshd.start(); !started) {
        bench::printFailure(kFigure, "ssh host bash -s", "sshd: " + started.error());
        return 1;
    }
    QTemporaryDir root(QDir::tempPath() + "/obre-outside-XXXXXX");
    if (!root.isValid()) {
        bench::printFailure(kFigure, "ssh host bash -s", "cannot make a throwaway folder");
        return 1;
    }
    const auto fail = [](const QString &why) {
        std::fprintf(stderr, "outside_runbook: %s\n", qPrintable(why));
        bench::printFailure(kFigure, "ssh host bash -s", why.section('\n', 0, 0));
        return 1;
    };
    KeptLogs keepLogs{root.path(), "outside-runbook-"};
    Run run = runIn(root.path(), "outside-runbook-");
    const QString log = run.root + "/processes.log";
    const QString appLog = run.root + "/program.log";
    const QString binaries = QCoreApplication::applicationDirPath() + "/..";
    const QString program = QDir::cleanPath(binaries + "/src/app/obre");
    const QString standinProgram = QDir::cleanPath(binaries + "/tools/identity-standin/obre-identity-standin");
    for (const QString &needed : {program, standinProgram})
        if (!QFileInfo(needed).isExecutable())
            return fail(needed + " is missing (build the program and its stand-in first)");

    // The user's key, as a user's key reaches ssh: in their agent.
    test::SshAgentFixture agent;
    if (const auto started = agent.start(run.root + "/agent.sock", sshd.clientKeyPath()); !started)
        return fail("ssh-agent: " + started.error());
    // The runbook driver's shared logins and the terminals' (the program's SSH panel opens one):
    // ended once the program has ended, and the driver's after each round.
    const QString controlFolder = run.root + "/runtime/obre-ssh";
    struct EndLogins {
        QStringList folders;
        ~EndLogins()
        {
            for (const QString &folder : folders)
                endSharedLogins(folder);
        }
    } endLogins{{controlFolder, run.root + "/runtime/obre"}};
    // Declared after the folder, the agent and the logins: every process ends before they go.
    Processes processes;
    QProcessEnvironment environment = userEnvironment(run);
    environment.insert("SSH_AUTH_SOCK", run.root + "/agent.sock");
    // The bridge's trace of the program's steps: the one asked for, else one in the run's folder.
    if (!environment.contains("OBRE_BRIDGE_TRACE"))
        environment.insert("OBRE_BRIDGE_TRACE", run.root + "/bridge-trace.log");
    const QString trace = environment.value("OBRE_BRIDGE_TRACE");

    // The clicks go to the places of the window's layout at its full first size (1440x900), which
    // it takes on a screen of 1800x1125 or more.
    auto display = openDisplay(processes, log, QSize(1800, 1125));
    if (!display)
        return fail(display.error());
    run.display = *display;
    struct CloseDisplay {
        Display *display;
        ~CloseDisplay() { XCloseDisplay(display); }
    } closeDisplay{run.display};
    environment.insert("DISPLAY", qEnvironmentVariable("DISPLAY"));

    if (const Step made = prepareHome(run, "[General]\n"); !made)
        return fail(made.error());
    // The host known already, as after a first login; both sides read the same file.
    const QString knownHosts = run.root + "/home/.ssh/obre_known_hosts";
    QDir().mkpath(run.root + "/home/.ssh");
    ::chmod(QFile::encodeName(run.root + "/home/.ssh").constData(), 0700);
    if (!writeFile(knownHosts, sshd.knownHostsLine().toUtf8() + "\n"))
        return fail("cannot write the known hosts");
    {
        QProcess seed;
        seed.setProcessEnvironment(environment);
        seed.setProcessChannelMode(QProcess::ForwardedChannels);
        seed.start(run.self, {"--seed", QString::number(sshd.port()), sshd.userName()});
        if (!seed.waitForFinished(30000) || seed.exitCode() != 0)
            return fail("the home's session and runbook were not written");
    }

    const auto signedIn = startSignedIn(run, processes, environment, program, standinProgram, log, appLog);
    if (!signedIn)
        return fail(signedIn.error());
    std::printf("signed in to the local stand-in\n");
    std::fflush(stdout);

    // The peer: the driver's ssh options, without a shared login.
    Session host;
    host.host = sshd.host();
    host.port = sshd.port();
    host.username = sshd.userName();
    const auto target = BashSSHDriver::target(host);
    if (!target)
        return fail("the fixture's host does not read as an ssh target");
    BashSSHDriver::Options peerOptions;
    peerOptions.knownHostsPath = knownHosts;
    const QStringList peerArguments =
        BashSSHDriver(peerOptions).arguments(*target, BashSSHDriver::connectTimeoutSeconds(0));
    QByteArray script;
    for (int i = 0; i < kSteps; ++i)
        script += runbookStepScript(i).toUtf8();

    if (const Step opened = openRunbook(run, signedIn->window); !opened)
        return fail(opened.error());

    std::vector<double> ours, theirs;
    double first = -1;
    for (int round = 0; round <= rounds; ++round) {
        const auto peer = plainSsh(peerArguments, environment, script);
        if (!peer)
            return fail(peer.error());
        std::printf("round %d: ssh host bash -s %6.1f ms\n", round, *peer);
        const auto timed = runFromWindow(run, signedIn->window, round == 0);
        if (!timed)
            return fail(timed.error());
        endSharedLogins(controlFolder);
        // The first run of the program is reported apart.
        if (round == 0) {
            first = *timed;
            continue;
        }
        theirs.push_back(*peer);
        ours.push_back(*timed);
    }
    QProcess hostname;
    hostname.start("/bin/hostname", QStringList{});
    hostname.waitForFinished(5000);
    if (const Step checked = checkRecords(run.root + "/home/.local/share/OBRE/Runbooks/executions", rounds + 1,
                                          QString::fromUtf8(hostname.readAllStandardOutput()).trimmed());
        !checked)
        return fail("run records: " + checked.error());

    std::printf("20-step bash runbook on the sshd fixture, from the window (Run to the run shown completed)\n");
    printRow("ssh host bash -s < the 20 steps", theirs);
    printRow("the program's run", ours);
    std::printf("  the program's first run                  %8.1f ms\n", first);
    printStepTrace(trace);
    // A step in the operator's terminal takes its own remote commands in turn (ready, submit,
    // acknowledgement, result), each a multiplexed ssh command: five times the one ssh at most.
    // Where the account's rc file does work outside an interactive guard, every command pays it
    // (the per-command medians above), which no form of the command avoids.
    constexpr double kGoal = 5.0;
    const double ratio = percentile(ours, 0.5) / percentile(theirs, 0.5);
    std::printf("  ratio of the medians %.2f (goal at most %.1f), of the p90s %.2f\n", ratio, kGoal,
                percentile(ours, 0.9) / percentile(theirs, 0.9));
    bench::printSummary({kFigure, percentile(ours, 0.5), "ssh host bash -s", percentile(theirs, 0.5), "<= 5.0",
                         ratio <= kGoal});
    // The program's first run logs in itself (its steps on one ssh); the runs after it find the
    // session's terminal open in the SSH tab, which that run opened, and run in it.
    bench::printSummary({kFirstFigure, first, "ssh host bash -s", percentile(theirs, 0.5), "<= 5.0",
                         first <= kGoal * percentile(theirs, 0.5)});
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 2 && std::strcmp(argv[1], "--browser") == 0)
        return runBrowser(QString::fromLocal8Bit(argv[2]));
    if (argc > 3 && std::strcmp(argv[1], "--seed") == 0)
        return seedRunbookHome(kSession, quint16(QString(argv[2]).toUInt()), QString::fromLocal8Bit(argv[3]), kRunbook,
                               kSteps);
    return runBench(argc > 1 ? std::max(3, QString(argv[1]).toInt()) : 9);
}
