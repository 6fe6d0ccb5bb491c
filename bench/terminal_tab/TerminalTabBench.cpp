// End to end: `cat` of a generated 50 MB log (256-colour and 24-bit runs, CJK, emoji, combining
// marks, wrapped lines) and of the same file with everything outside ASCII removed, in a
// terminal tab of 200 by 50 cells under X running `sh -c "cat FILE"`, until it has ended and its
// output has been parsed and painted;
// side by side with the emulator's bare view, alacritty and xterm (same font, same command) on
// the same display, best of
// OBRE_BENCH_RUNS (3) with the tab, alacritty and the bare view taking turns, start-up
// subtracted. Memory: one idle terminal view holding 10,000 lines
// of 200-column scrollback, against an empty one. Starts its own Xvfb when DISPLAY is unset.
#include "BenchSummary.h"
#include "OwnXvfb.h"
#include "TerminalLogs.h"
#include "platform/terminal/ui/TerminalView.h"
#include "platform/Keychain.h"
#include "platform/LocalAuthenticator.h"
#include "platform/UserDefaults.h"
#include "security/KeychainCredentialStore.h"
#include "terminal/SudoPromptDetector.h"
#include "terminal/TerminalLauncher.h"
#include "terminal/TerminalPreferences.h"
#include "terminal/TerminalSession.h"
#include "terminal/ui/PasswordAwareTerminalView.h"
#include "terminal/ui/TerminalAppearance.h"
#include "terminal/ui/TerminalTabView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <malloc.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <random>

using namespace obre;

namespace {

// The program's saved passwords over the bench's home, as its terminal tabs get them.
KeychainCredentialStore &benchCredentials()
{
    static KeychainCredentialStore credentials(Keychain::shared(), UserDefaults::standard(), LocalAuthenticator::shared());
    return credentials;
}

// The bench's terminal preferences, over its home.
TerminalPreferences &benchPreferences()
{
    static TerminalPreferences preferences(UserDefaults::standard());
    return preferences;
}

// How the bench's terminal tabs start their children.
TerminalLaunchConfig &benchLaunch()
{
    static TerminalLaunchConfig config = [] {
        TerminalLaunchConfig made;
        made.preferences = &benchPreferences();
        return made;
    }();
    return config;
}

constexpr qsizetype kFileBytes = 50 * 1024 * 1024;
constexpr int kColumns = 200;
constexpr int kRows = 50;
// Every terminal is given this font at 11 pt, so all paint the same number of glyphs.
const QString kFontFamily = QStringLiteral("DejaVu Sans Mono");

size_t heapInUse()
{
    malloc_trim(0);
    return mallinfo2().uordblks;
}

void pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Runs the event loop until `done` holds or the time is up. It sleeps between events rather
// than spinning, so the waiting takes no core from the parser, the shell or the X server.
void waitFor(const std::function<bool()> &done, int ms)
{
    QTimer wake; // the loop looks at the clock at least this often
    wake.start(50);
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

double cpuSeconds(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// One measured run: its wall time, and the CPU time the process (every thread) and its UI
// thread spent meanwhile; unlike the wall time these hardly move with the machine's load.
struct Run {
    double seconds = 0;
    double processCpu = 0;
    double uiCpu = 0;
};

class RunClock {
public:
    RunClock()
        : m_process(cpuSeconds(CLOCK_PROCESS_CPUTIME_ID))
        , m_ui(cpuSeconds(CLOCK_THREAD_CPUTIME_ID))
    {
        m_wall.start();
    }
    Run stop() const
    {
        return {m_wall.nsecsElapsed() / 1e9, cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - m_process,
                cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - m_ui};
    }

private:
    QElapsedTimer m_wall;
    double m_process;
    double m_ui;
};

Session localSession()
{
    Session session;
    session.id = QUuid::createUuid();
    session.name = "bench";
    session.type = SessionType::local;
    return session;
}

// After the program has ended: the rest of its output parsed, and the screen it leaves painted.
void parsedAndPainted(TerminalView &view, PtySession &session)
{
    session.settle();
    view.viewport()->repaint();
}

// Every terminal runs the same program the same way: `sh -c "cat FILE"` in place of a shell,
// timed from the start until the program has ended and its last output has been parsed and
// painted; `true` started the same way gives the start-up to subtract.
QStringList catCommand(const QString &file)
{
    return file.isEmpty() ? QStringList{"/bin/true"} : QStringList{"/bin/sh", "-c", "cat '" + file + "'"};
}

Run catInTab(const QString &file)
{
    bool ended = false;
    TerminalTabView::Inputs inputs;
    inputs.isActive = true;
    inputs.fontSize = 11;
    const QStringList command = catCommand(file);
    TerminalProgram program;
    program.command = {command.first(), command.mid(1), QProcessEnvironment::systemEnvironment(), {}};
    program.onExit = [&](std::optional<int>) { ended = true; };
    inputs.program = program;
    const RunClock clock;
    TerminalTabView tab(localSession(), {&benchPreferences(), &benchCredentials(), {}, &benchLaunch()},
                        inputs, [](TerminalTabView::Sender) {});
    PasswordAwareTerminalView *view = tab.terminalView();
    tab.resize(view->sizeForGrid(kColumns, kRows));
    tab.show();
    waitFor([&] { return ended; }, 600000);
    parsedAndPainted(*view, *view->terminalSession());
    const Run run = clock.stop();
    if (view->columns() != kColumns || view->rows() != kRows)
        std::fprintf(stderr, "grid was %dx%d\n", view->columns(), view->rows());
    return run;
}

// The same in the emulator's bare view (no tab, no output taps), for the taps' share.
Run catInBareView(const QString &file)
{
    const RunClock clock;
    TerminalView view;
    applyFont(view, 11, benchPreferences().fontFamily()); // the tab's font, so both paint the same area
    view.resize(view.sizeForGrid(kColumns, kRows));
    view.show();
    bool ended = false;
    QObject::connect(&view, &TerminalView::processFinished, [&] { ended = true; });
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TERM", "xterm-256color");
    const QStringList command = catCommand(file);
    if (!view.startProcess(command.first(), command.mid(1), environment))
        return {};
    waitFor([&] { return ended; }, 600000);
    view.engine(); // settles: the rest of the output parsed
    view.viewport()->repaint();
    return clock.stop();
}

// Best of `runs` of an OBRE subject, start-up (the same with `true`) subtracted.
template<typename Subject>
Run bestOf(Subject subject, const QString &file, Run &startup)
{
    const Run empty = subject(QString());
    startup.seconds = std::min(startup.seconds, empty.seconds);
    return subject(file);
}

// Wall time of a terminal program that runs the command and exits with it.
std::optional<double> runTerminal(const QString &program, const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LIBGL_ALWAYS_SOFTWARE", "1");
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return std::nullopt;
    if (!process.waitForFinished(600000)) {
        process.kill();
        process.waitForFinished(5000);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    return timer.nsecsElapsed() / 1e9;
}

// Best times of a terminal program running `true` (its start-up) and `cat` on the file.
struct OtherTerminal {
    QString program;
    QStringList geometry;
    double startup = 1e9;
    double best = 1e9;

    void run(const QString &file)
    {
        if (QStandardPaths::findExecutable(program).isEmpty())
            return;
        if (const auto t = runTerminal(program, geometry + QStringList{"-e", "true"}))
            startup = std::min(startup, *t);
        if (const auto t = runTerminal(program, geometry + QStringList{"-e", "sh", "-c", "cat '" + file + "'"}))
            best = std::min(best, *t);
    }
    // The best `cat`, start-up subtracted; absent when it is not installed or fails.
    std::optional<double> seconds() const
    {
        if (best >= 1e9)
            return std::nullopt;
        return best - (startup < 1e9 ? startup : 0);
    }
};

QString seconds(std::optional<double> value)
{
    return value ? QString::asprintf("%7.2f s", *value) : QStringLiteral("      —  ");
}

QString ratio(std::optional<double> ours, std::optional<double> theirs)
{
    return ours && theirs && *ours > 0 ? QString::asprintf("%5.2f×", *theirs / *ours) : QStringLiteral("   —  ");
}

// UI-thread CPU of handing a text to a session in the pieces a flood arrives in (the pty's
// reads drained together), with the taps a tab sets (context detector, prompt detection,
// working-directory reports) and with none; best of `runs`. Parsing on the worker is not
// counted, so the difference is the taps' own cost, whatever the machine's load.
void tapsCost(const char *name, const QByteArray &text, int runs)
{
    constexpr qsizetype kPiece = 52 * 1024;
    const auto feed = [&](PtySession &session) {
        const double start = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        for (qsizetype at = 0; at < text.size(); at += kPiece)
            session.receive(QByteArrayView(text).sliced(at, std::min(kPiece, text.size() - at)));
        const double seconds = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - start;
        session.settle();
        return seconds;
    };
    double bare = 1e9, tapped = 1e9;
    for (int i = 0; i < runs; ++i) {
        {
            PtySession session;
            bare = std::min(bare, feed(session));
        }
        TerminalSession session;
        session.setContextDetector(std::make_unique<TerminalContextDetector>(QUuid::createUuid()));
        SudoPromptDetector prompts;
        session.setPromptHandler([&](const QString &chunk) { prompts.detect(chunk); });
        session.setOnPwdChange([](const QString &) {});
        tapped = std::min(tapped, feed(session));
    }
    std::printf("%-8s UI-thread CPU in %lld KB pieces: bare session %.3f s, with the tab's taps %.3f s (taps %.3f s)\n",
                name, kPiece / 1024, bare, tapped, tapped - bare);
}

void memoryOfIdleScrollback()
{
    const size_t before = heapInUse();
    auto empty = std::make_unique<PasswordAwareTerminalView>();
    empty->resize(empty->sizeForGrid(kColumns, kRows));
    empty->show();
    pump(100);
    const size_t emptyHeap = heapInUse() - before;

    const size_t before2 = heapInUse();
    auto full = std::make_unique<PasswordAwareTerminalView>();
    full->setScrollbackLimit(10000);
    full->resize(full->sizeForGrid(kColumns, kRows));
    full->show();
    pump(100);
    std::mt19937 rng(7);
    for (int i = 0; i < 10000 + kRows; ++i) {
        QByteArray text =
            "2026-12-16T12:00:00." + QByteArray::number(100 + i % 900) + "Z node-" + QByteArray::number(i % 97) + " ";
        while (text.size() < kColumns)
            text += QByteArray(bench::kLogWords[rng() % 16]).left(6) + ' ';
        QByteArray line = text.left(kColumns);
        full->feed(QByteArrayView(line + "\r\n"));
    }
    pump(200);
    const size_t fullHeap = heapInUse() - before2;
    std::printf("idle view, empty:            %8.2f MB heap\n", emptyHeap / 1048576.0);
    std::printf("idle view, 10,000 x 200 back: %7.2f MB heap (%.2f MB above empty; %d lines kept)\n",
                fullHeap / 1048576.0, (double(fullHeap) - double(emptyHeap)) / 1048576.0,
                int(full->engine().screen().scrollback().count()));
}

} // namespace

int main(int argc, char **argv)
{
    std::unique_ptr<QProcess> xvfb;
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        xvfb = std::make_unique<QProcess>();
        const auto display = bench::startOwnXvfb(*xvfb, "1920x1200x24");
        if (!display) {
            std::fprintf(stderr, "no X display and no Xvfb\n");
            return 1;
        }
        qputenv("DISPLAY", display->toLatin1());
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QT_LOGGING_RULES", "obre.terminal.zoom=false");
    int result = 0;
    {
        QApplication app(argc, argv);
        QTemporaryDir dir;
        // The tab's shell reads the rc file of the user's home, where the bare view's reads
        // none: an empty home keeps the user's prompt hooks (pyenv and the like, which can
        // take longer than the cat itself) out of both.
        QDir().mkpath(dir.filePath("home"));
        qputenv("HOME", QFile::encodeName(dir.filePath("home")));
        benchPreferences().setFontFamily(kFontFamily);
        benchLaunch().local = {.useBundledShellConfiguration = true,
                               .configurationDirectory = dir.filePath("shell"),
                               .shell = "/bin/bash"};
        const int runs =
            qEnvironmentVariableIntValue("OBRE_BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("OBRE_BENCH_RUNS") : 3;
        // xterm takes about a minute for the mixed file: one run unless asked for more.
        const int xtermRunCount = qEnvironmentVariableIsSet("OBRE_BENCH_XTERM_RUNS")
            ? qEnvironmentVariableIntValue("OBRE_BENCH_XTERM_RUNS")
            : 1;
        const QByteArray mixed = bench::mixedLog(kFileBytes);
        struct Input {
            const char *name;
            QString file;
        };
        const Input inputs[] = {{"mixed", dir.filePath("mixed.log")}, {"ascii", dir.filePath("ascii.log")}};
        for (const Input &input : inputs) {
            QFile out(input.file);
            out.open(QIODevice::WriteOnly);
            out.write(input.file.endsWith("mixed.log") ? mixed : bench::asciiOnly(mixed));
        }
        std::printf("cat of a generated log, %dx%d cells, display %s, best of %d, start-up subtracted\n", kColumns,
                    kRows, qgetenv("DISPLAY").constData(), runs);
        std::printf("%-8s %8s %10s %10s %10s %10s %14s\n", "file", "MB", "OBRE tab", "bare view", "alacritty", "xterm",
                    "alacritty/tab");
        // For profiling: OBRE_BENCH_ONLY=tab (or bare) measures that on the mixed file (the ASCII
        // one with OBRE_BENCH_INPUT=ascii) and nothing else; =taps only the taps' CPU time.
        const QByteArray only = qgetenv("OBRE_BENCH_ONLY");
        if (only.isEmpty() || only == "taps") {
            tapsCost("mixed", mixed, runs);
            tapsCost("ascii", bench::asciiOnly(mixed), runs);
        }
        const bool onlyTab = only == "tab" || only == "bare";
        const QByteArray onlyInput = qgetenv("OBRE_BENCH_INPUT");
        for (const Input &input : inputs) {
            if (only == "taps")
                break;
            if (onlyTab && !onlyInput.isEmpty() && onlyInput != input.name)
                continue;
            if (onlyTab) {
                for (int i = 0; i < runs; ++i) {
                    const Run run = only == "tab" ? catInTab(input.file) : catInBareView(input.file);
                    // (start-up not subtracted here: a profile wants the whole run)
                    std::printf("%-8s %s %7.2f s   CPU: process %6.2f s, UI thread %6.2f s\n", input.name,
                                only.constData(), run.seconds, run.processCpu, run.uiCpu);
                    std::fflush(stdout);
                }
                break;
            }
            // Interleaved, so that a change in the machine's load weighs on all alike.
            double tab = 1e9, bare = 1e9;
            Run tabCpu{1e9, 1e9, 1e9}, bareCpu{1e9, 1e9, 1e9};
            Run tabStartup{1e9, 0, 0}, bareStartup{1e9, 0, 0};
            const auto best = [](Run &kept, const Run &run) {
                kept.processCpu = std::min(kept.processCpu, run.processCpu);
                kept.uiCpu = std::min(kept.uiCpu, run.uiCpu);
                return run.seconds;
            };
            OtherTerminal alacrittyRuns{"alacritty",
                                        {"-o", "window.dimensions.columns=200", "-o", "window.dimensions.lines=50", "-o",
                                         "font.normal.family=\"" + kFontFamily + "\"", "-o", "font.size=11"}};
            for (int i = 0; i < runs; ++i) {
                tab = std::min(tab, best(tabCpu, bestOf(catInTab, input.file, tabStartup)));
                alacrittyRuns.run(input.file);
                bare = std::min(bare, best(bareCpu, bestOf(catInBareView, input.file, bareStartup)));
            }
            tab -= tabStartup.seconds;
            bare -= bareStartup.seconds;
            OtherTerminal xtermRuns{"xterm", {"-fa", kFontFamily, "-fs", "11", "-geometry", "200x50"}};
            for (int i = 0; i < xtermRunCount; ++i)
                xtermRuns.run(input.file);
            const auto alacritty = alacrittyRuns.seconds();
            const auto xterm = xtermRuns.seconds();
            std::printf("%-8s %8.1f %10s %10s %10s %10s %14s\n", input.name, QFileInfo(input.file).size() / 1048576.0,
                        qPrintable(seconds(tab)), qPrintable(seconds(bare)), qPrintable(seconds(alacritty)),
                        qPrintable(seconds(xterm)), qPrintable(ratio(tab, alacritty)));
            std::printf("%-8s CPU, best: tab %.2f s (UI thread %.2f s), bare view %.2f s (UI thread %.2f s)\n", "",
                        tabCpu.processCpu, tabCpu.uiCpu, bareCpu.processCpu, bareCpu.uiCpu);
            const QString figure = QString("cat of 50 MB %1, s (tab)").arg(input.name);
            if (alacritty)
                bench::printSummary({figure, tab, "alacritty", *alacritty, "<= 0.7", tab <= 0.7 * *alacritty});
            else
                bench::printPeerFailure(figure, "alacritty", "it did not run");
            if (xterm)
                bench::printSummary({figure, tab, "xterm", *xterm, "(none)", true});
            else
                bench::printPeerFailure(figure, "xterm", "it did not run");
            if (!alacritty || !xterm)
                result = 1;
            std::fflush(stdout);
        }
        if (only.isEmpty())
            memoryOfIdleScrollback();
    }
    if (xvfb) {
        xvfb->terminate();
        xvfb->waitForFinished(5000);
    }
    return result;
}
