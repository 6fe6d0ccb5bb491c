// The terminal of the program as a user runs it: build/src/app/obre started as its own process
// in a throwaway home, signed in to the local identity stand-in through the browser round trip
// (its "browser" is this program, which fetches the address and hands the callback to a second
// start of the program), its first local terminal tab driven with real key presses through
// XTEST; beside xterm and alacritty with the same font and grid on the same X display:
//
//   - key-to-echo at an idle prompt, the three taking turns;
//   - the same in the program's tab after a web page was shown in another tab of its window;
//   - `cat` of the generated 50 MB logs (mixed and ASCII), timed by the shell itself;
//   - key-to-echo under a coloured log flood in the same terminal.
//
//   obre_bench_outside_app [samples]   (default 40; starts its own Xvfb when DISPLAY is unset or
//                                       smaller than 1800x1125)
//
// OBRE_BENCH_PHASES=idle,web,cat,flood (the default: all) runs only the phases named, for
// quicker turns on one of them; the figures of a phase left out are not printed.
//
// Every process it starts (Xvfb, a private D-Bus session with an unlocked keyring, the
// stand-in, the program, the peers, a loopback web server) is stopped by its pid at the end,
// also when a step fails. Each step has a deadline that only catches hangs.
#include "BenchSummary.h"
#include "OutsideProcesses.h"
#include "ScreenDiff.h"
#include "SignedInProgram.h"
#include "TerminalFlood.h"
#include "TerminalLogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include "XDriving.h"
#include "XProber.h"

#include <X11/keysym.h>

#include <cstdio>
#include <cstring>
#include <expected>
#include <functional>
#include <optional>
#include <map>
#include <random>
#include <tuple>
#include <vector>

using namespace obre;
using namespace obre::bench;

namespace {

constexpr int kColumns = 80;
constexpr int kRows = 24;
const char *const kFamily = "DejaVu Sans Mono";
constexpr qsizetype kLogBytes = 50 * 1000 * 1000;

// ---- the terminals measured ----

struct Terminal {
    QString name;
    Window window = 0;
    QProcess *process = nullptr;
    QString shellName; // files the shell writes are named after it
    bench::CellGrid grid;
    int columns = kColumns;
    int rows = kRows;
    bench::Watched watched;
    std::vector<double> samples;
    QString failure;
};

Terminal terminal(const QString &name, const QString &shellName, QProcess *process)
{
    Terminal t;
    t.name = name;
    t.shellName = shellName;
    t.process = process;
    return t;
}

Step runInShell(const Run &run, Terminal &t, const QString &command, const QString &file, int limitMs)
{
    QFile::remove(file);
    typeText(run.display, t.window, command.toUtf8() + "\r");
    if (!waitForFile(file, limitMs))
        return std::unexpected(QString("%1: `%2` did not finish within %3 s").arg(t.name, command).arg(limitMs / 1000));
    return {};
}

// The terminal's rows and columns as its shell sees them.
std::expected<std::pair<int, int>, QString> shellGrid(const Run &run, Terminal &t)
{
    const QString file = run.work + "/" + t.shellName + ".size";
    if (const Step done = runInShell(run, t, "stty size > " + file, file, 10000); !done)
        return std::unexpected(done.error());
    QFile in(file);
    in.open(QIODevice::ReadOnly);
    const QList<QByteArray> fields = in.readAll().trimmed().split(' ');
    if (fields.size() != 2 || fields[0].toInt() <= 0 || fields[1].toInt() <= 0)
        return std::unexpected(t.name + ": `stty size` said nothing readable");
    return std::pair{fields[0].toInt(), fields[1].toInt()};
}

// Finds the terminal's cells: the screen cleared to a "$ " prompt, a key's echo compared with
// the picture before it, leaving out what changes by itself in the window.
Step findCellsOnce(const Run &run, Terminal &t)
{
    const QString file = run.work + "/" + t.shellName + ".cleared";
    if (const Step done = runInShell(run, t, "clear; echo cleared > " + file, file, 10000); !done)
        return done;
    QThread::msleep(500);
    const QRect all = windowRect(run.display, t.window);
    QImage unsteady;
    QImage before = grab(run.display, t.window, all);
    for (int i = 0; i < 4; ++i) {
        QThread::msleep(150);
        const QImage again = grab(run.display, t.window, all);
        bench::markUnsteady(unsteady, before, again);
        before = again;
    }
    pressKey(run.display, XK_x);
    // A terminal on a busy machine may take a while to draw: the echo is awaited (by a deadline
    // that only catches hangs), then given a moment to be drawn whole.
    QElapsedTimer clock;
    clock.start();
    QImage after;
    do {
        QThread::msleep(100);
        after = grab(run.display, t.window, all);
    } while (!bench::changedBox(before, after, unsteady) && clock.elapsed() < 5000);
    QThread::msleep(300);
    after = grab(run.display, t.window, all);
    pressKey(run.display, XK_BackSpace);
    QThread::msleep(300);
    const auto box = bench::changedBox(before, after, unsteady);
    if (!box)
        return std::unexpected(t.name + ": the echo of a key was not seen in its window");
    const auto grid = bench::gridFromEcho(*box, 2);
    if (!grid)
        return std::unexpected(QString("%1: the echo changed a box of %2x%3 px, not two cells")
                                   .arg(t.name)
                                   .arg(box->width())
                                   .arg(box->height()));
    if (grid->cellWidth < 4 || grid->cellWidth > 30 || grid->cellHeight < 8 || grid->cellHeight > 50)
        return std::unexpected(QString("%1: the echo changed a box of %2x%3 px, not two cells")
                                   .arg(t.name)
                                   .arg(box->width())
                                   .arg(box->height()));
    t.grid = *grid;
    return {};
}

// The same, tried again when something else in the window changed along with the echo.
Step findCells(const Run &run, Terminal &t)
{
    Step found;
    for (int attempt = 0; attempt < 3; ++attempt)
        if ((found = findCellsOnce(run, t)))
            return found;
    const QRect all = windowRect(run.display, t.window);
    const QImage picture = grab(run.display, t.window, all);
    picture.save(run.kept + "cells-" + t.shellName + ".png");
    XWindowAttributes attributes{};
    XGetWindowAttributes(run.display, t.window, &attributes);
    return std::unexpected(QString("%1 (window %2x%3%4, %5, %6)")
                               .arg(found.error())
                               .arg(attributes.width)
                               .arg(attributes.height)
                               .arg(attributes.map_state == IsViewable ? ", viewable" : ", not viewable")
                               .arg(picture.isNull() ? "its picture unreadable" : "its picture read")
                               .arg(t.process && t.process->state() == QProcess::Running ? "running" : "ended"));
}

// The area read for a key's echo at the prompt: the whole grid, as large for every terminal.
void watchGrid(Display *display, Terminal &t)
{
    const QRect area = t.grid.area(t.columns, t.rows) & windowRect(display, t.window);
    t.watched = {t.window, area.x(), area.y(), area.width(), area.height()};
}

// The area read under a flood: the middle third of the last row's left half, where the
// flooding child echoes and its flood never goes.
void watchLastRow(Terminal &t)
{
    const QRect row = t.grid.cell(0, t.rows - 1);
    t.watched = {t.window, row.x(), row.y() + row.height() / 2 - row.height() / 6, t.columns * t.grid.cellWidth / 2,
                 std::max(1, row.height() / 3)};
}

// The terminals take turns, a key and its erasure each, over `samples` rounds after two that
// warm every path up; `both` keeps the erasure's time too.
void pressRounds(Display *display, std::vector<Terminal *> &terminals, int samples, bool both)
{
    std::mt19937 rng(7);
    for (int i = 0; i < samples + 2; ++i) {
        for (Terminal *t : terminals) {
            if (!t->failure.isEmpty())
                continue;
            const double ms = bench::pressAndTime(display, t->watched, XK_a);
            const double erased = bench::pressAndTime(display, t->watched, XK_BackSpace);
            if (ms == bench::kWindowGone || erased == bench::kWindowGone) {
                t->failure = t->process->state() == QProcess::NotRunning
                    ? QString("it ended (exit code %1)").arg(t->process->exitCode())
                    : QString("its window went away");
                continue;
            }
            if (i >= 2) {
                if (ms >= 0)
                    t->samples.push_back(ms);
                if (both && erased >= 0)
                    t->samples.push_back(erased);
            }
            QThread::msleep(40 + rng() % 60);
        }
    }
    for (Terminal *t : terminals)
        if (t->failure.isEmpty() && t->samples.size() < size_t(samples) / 2)
            t->failure = "its echo was not seen";
}

void printTable(const QString &heading, const std::vector<Terminal *> &terminals, int expected)
{
    std::printf("%s\n%-22s %10s %10s %10s %8s\n", qPrintable(heading), "terminal", "median ms", "p90 ms", "p95 ms",
                "missed");
    for (const Terminal *t : terminals) {
        if (!t->failure.isEmpty()) {
            std::printf("%-22s FAILED: %s\n", qPrintable(t->name), qPrintable(t->failure));
            continue;
        }
        std::printf("%-22s %10.1f %10.1f %10.1f %8d\n", qPrintable(t->name), bench::percentile(t->samples, 0.5),
                    bench::percentile(t->samples, 0.9), bench::percentile(t->samples, 0.95),
                    expected - int(t->samples.size()));
    }
    std::fflush(stdout);
}

// One row: ours beside the peer at percentile p, or the failure of whichever was not measured.
void summaryRow(const QString &figure, const Terminal &ours, const Terminal &peer, double p, const QString &goal,
                const std::function<bool(double, double)> &met)
{
    if (!ours.failure.isEmpty())
        bench::printFailure(figure, peer.name, ours.name + ": " + ours.failure);
    else if (!peer.failure.isEmpty())
        bench::printPeerFailure(figure, peer.name, peer.failure);
    else {
        const double x = bench::percentile(ours.samples, p), y = bench::percentile(peer.samples, p);
        bench::printSummary({figure, x, peer.name, y, goal, met(x, y)});
    }
}

const auto atMost = [](double x, double y) { return x <= y; };
const auto below = [](double x, double y) { return x < y; };
const auto withinAMillisecond = [](double x, double y) { return x <= y + 1.0; };

// ---- cat of the generated logs ----

// The figures of the run in the order it measures them; those a failed step left unmeasured
// are reported as failed with its reason.
class Figures {
public:
    struct Row {
        QString figure;
        QString peer;
    };
    explicit Figures(std::vector<std::vector<Row>> stages)
        : m_stages(std::move(stages))
    {
    }
    void done() { ++m_next; }
    // The current stage is not run: its figures are left out.
    void skip() { ++m_next; }
    // The current stage failed; the run goes on with the next.
    void failStage(const QString &why)
    {
        std::fprintf(stderr, "outside_app: %s\n", qPrintable(why));
        for (const Row &row : m_stages[m_next])
            bench::printFailure(row.figure, row.peer, why.section('\n', 0, 0));
        ++m_next;
    }
    int fail(const QString &why)
    {
        std::fprintf(stderr, "outside_app: %s\n", qPrintable(why));
        const QString first = why.section('\n', 0, 0);
        for (size_t i = m_next; i < m_stages.size(); ++i)
            for (const Row &row : m_stages[i])
                bench::printFailure(row.figure, row.peer, first);
        m_next = m_stages.size();
        return 1;
    }

private:
    std::vector<std::vector<Row>> m_stages;
    size_t m_next = 0;
};

const QString kIdle = "key-to-echo %1, ms (program's tab, outside)";
const QString kAfterWeb = "key-to-echo %1, ms (program's tab after a web tab, outside)";
const QString kFlood = "key-to-echo %1 under a coloured log flood, ms (program's tab, outside)";
const QString kCat = "cat of 50 MB %1, s (program's tab, outside)";

int runsFrom(const char *variable, int otherwise)
{
    return qEnvironmentVariableIsSet(variable) ? std::max(1, qEnvironmentVariableIntValue(variable)) : otherwise;
}

// Each terminal's shell cats each log, timing it itself (the moment cat returns, every byte is
// in the terminal's hands), best of OBRE_BENCH_RUNS (5) with the terminals taking turns; xterm
// runs once unless OBRE_BENCH_XTERM_RUNS asks for more (it takes about a minute a file).
Step catLogs(const Run &run, Figures &figures, Terminal &app, Terminal &xterm, Terminal &alacritty)
{
    const QByteArray mixed = bench::mixedLog(kLogBytes);
    const QString script = run.work + "/timecat.sh";
    if (!writeFile(run.work + "/mixed.log", mixed) || !writeFile(run.work + "/ascii.log", bench::asciiOnly(mixed))
        || !writeFile(script,
                      "s=$(date +%s%N); cat \"$1\"; e=$(date +%s%N)\n"
                      "echo $((e - s)) > \"$2.part\" && mv \"$2.part\" \"$2\"\n"))
        return std::unexpected(QString("cannot write the logs to cat"));
    const int runs = runsFrom("OBRE_BENCH_RUNS", 5);
    const int xtermRuns = runsFrom("OBRE_BENCH_XTERM_RUNS", 1);
    std::printf("cat of a generated 50 MB log in each terminal's shell, timed by the shell, best of %d (xterm %d)\n",
                runs, xtermRuns);
    std::printf("%-8s %14s %12s %12s %16s\n", "file", "program's tab", "alacritty", "xterm", "tab/alacritty");
    for (const QString name : {"mixed", "ascii"}) {
        std::map<Terminal *, double> best;
        std::map<Terminal *, QStringList> each;
        for (int i = 0; i < std::max(runs, xtermRuns); ++i) {
            for (Terminal *t : {&app, &alacritty, &xterm}) {
                if (i >= (t == &xterm ? xtermRuns : runs))
                    continue;
                const QString out = QString("%1/%2.%3.ns").arg(run.work, t->shellName, name);
                const QString command = QString("clear; sh %1 %2/%3.log %4; clear").arg(script, run.work, name, out);
                if (const Step done = runInShell(run, *t, command, out, 600000); !done)
                    return done;
                QFile in(out);
                in.open(QIODevice::ReadOnly);
                const double seconds = in.readAll().trimmed().toLongLong() / 1e9;
                if (seconds <= 0)
                    return std::unexpected(t->name + ": the shell's timing of cat was unreadable");
                best[t] = best.contains(t) ? std::min(best[t], seconds) : seconds;
                each[t].append(QString::number(seconds, 'f', 2));
            }
        }
        // Every run, for the spread on a loaded machine.
        for (Terminal *t : {&app, &alacritty, &xterm})
            std::printf("  %s runs: %s\n", qPrintable(t->name), qPrintable(each[t].join(u' ')));
        std::printf("%-8s %14.2f %12.2f %12.2f %16.2f\n", qPrintable(name), best[&app], best[&alacritty], best[&xterm],
                    best[&app] / best[&alacritty]);
        const QString figure = kCat.arg(name == "mixed" ? "mixed log" : "ASCII log");
        bench::printSummary(
            {figure, best[&app], "alacritty", best[&alacritty], "<= 0.7", best[&app] <= 0.7 * best[&alacritty]});
        bench::printSummary({figure, best[&app], "xterm", best[&xterm], "(none)", true});
        figures.done();
    }
    return {};
}

// ---- the web tab ----

// The web page a user keeps among their sessions, written into the throwaway home's saved
// sessions before the program starts: a page on a loopback server of the run's own.
constexpr const char *kPageSession = "loopback page";

Step saveWebSession(const Run &run, Processes &processes, const QString &log)
{
    auto server =
        processes.start("the page server", run.self, {"--serve"}, QProcessEnvironment::systemEnvironment(), log, true);
    if (!server)
        return std::unexpected(server.error());
    const auto port = readLinesUntil(
        **server, [](const QString &line) { return line.toInt() > 0; }, 10000, "the page server");
    if (!port)
        return std::unexpected(port.error());
    const QByteArray sessions = "{\"schemaVersion\": 7, \"sessions\": [{\"id\": \""
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "\", \"name\": \"" + kPageSession
        + "\", \"type\": \"Web\", \"host\": \"http://127.0.0.1:" + port->back().toLatin1()
        + "/\", \"group\": \"DEV\"}]}\n";
    if (!writeFile(run.root + "/home/.local/share/OBRE/obre_config.json", sessions))
        return std::unexpected(QString("cannot write the saved sessions"));
    return {};
}

// Whether the window's picture changed over at least a third of its width since `before`,
// within the deadline; the last picture taken.
std::pair<bool, QImage> waitForChange(const Run &run, Window window, const QImage &before, int limitMs)
{
    const QRect all = windowRect(run.display, window);
    QElapsedTimer clock;
    clock.start();
    QImage now;
    while (clock.elapsed() < limitMs) {
        QThread::msleep(250);
        now = grab(run.display, window, all);
        if (const auto changed = bench::changedBox(before, now); changed && changed->width() >= all.width() / 3)
            return {true, now};
    }
    return {false, now};
}

// Opens the saved web page as a user does, by a click on its row among the sessions (the row
// below the DEV group's header, which carries the group's badge), lets it draw, goes back
// to the first tab (Alt+1) and clicks into the terminal shown again; the web tab stays open
// behind it. Each step's picture is kept beside the throwaway folder.
Step showWebTab(const Run &run, Terminal &app)
{
    constexpr QRgb devBadge = 0x203229;
    const QString pictures = run.kept + "web-";
    const QRect all = windowRect(run.display, app.window);
    const QImage before = grab(run.display, app.window, all);
    const QRect sidebar(0, 0, std::min(all.width(), app.grid.area(app.columns, app.rows).left()), all.height());
    const std::vector<QRect> badges = colourBands(before.copy(sidebar), devBadge, 12);
    // The group's header carries the badge; its row (the only one) is the first line of light
    // text below it, whether or not the row carries a badge of its own.
    std::optional<QPoint> rowAt;
    if (!badges.empty()) {
        const QRect header = badges.front();
        for (int y = header.bottom() + 2; !rowAt && y < std::min(before.height(), header.bottom() + 80); ++y)
            for (int x = sidebar.left() + 8; !rowAt && x < header.left() - 8; ++x)
                if (qGray(before.pixel(x, y)) > 140)
                    rowAt = QPoint(std::max(4, header.left() - 100), y + 6);
    }
    if (!rowAt) {
        before.save(pictures + "sessions.png");
        return std::unexpected(QString("the saved web page's row was not seen among the sessions"));
    }
    click(run.display, app.window, *rowAt);
    const auto [shown, picture] = waitForChange(run, app.window, before, 20000);
    picture.save(pictures + "shown.png");
    // The page drawn, not only its tab opened.
    QThread::msleep(3000);
    grab(run.display, app.window, all).save(pictures + "drawn.png");
    const auto back = [&] {
        XSetInputFocus(run.display, app.window, RevertToParent, CurrentTime);
        pressKey(run.display, XK_Escape);
        pressKey(run.display, XK_1, {XK_Alt_L});
        QThread::msleep(1500);
        click(run.display, app.window, app.grid.area(app.columns, app.rows).center());
        QThread::msleep(500);
        grab(run.display, app.window, all).save(pictures + "back.png");
    };
    back();
    if (!shown)
        return std::unexpected(QString("a click on the saved web page's row changed nothing in the window"));
    return {};
}

// ---- the loopback page the web tab shows ----

int runPageServer()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 1;
    std::printf("%u\n", unsigned(server.serverPort()));
    std::fflush(stdout);
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                if (!socket->readAll().contains("\r\n\r\n"))
                    return;
                const QByteArray page = "<html><head><title>loopback page</title></head>"
                                        "<body style='background:#345;color:#fff'><h1>page</h1>"
                                        "<canvas id=c width=300 height=150></canvas><script>"
                                        "const g=document.getElementById('c').getContext('2d');"
                                        "g.fillStyle='#fa0';g.fillRect(10,10,200,100);</script></body></html>";
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: "
                              + QByteArray::number(page.size()) + "\r\n\r\n" + page);
                socket->disconnectFromHost();
            });
        }
    });
    return QCoreApplication::exec();
}

// ---- the run ----

// xterm with the font and grid of the terminal benches at (x, y), up to the "-e" of its command.
QStringList xtermArguments(const QString &title, int x, int y)
{
    return {"-fa", kFamily, "-fs", "11", "-geometry", QString("%1x%2+%3+%4").arg(kColumns).arg(kRows).arg(x).arg(y),
            "-T",  title,   "-e"};
}

// alacritty with the same font and grid at (x, y), up to the "-e" of its command.
QStringList alacrittyArguments(const QString &title, int x, int y)
{
    return {"--title", title,
            "-o",      QString("font.normal.family=\"%1\"").arg(kFamily),
            "-o",      "font.size=11",
            "-o",      QString("window.dimensions.columns=%1").arg(kColumns),
            "-o",      QString("window.dimensions.lines=%1").arg(kRows),
            "-o",      QString("window.position.x=%1").arg(x),
            "-o",      QString("window.position.y=%1").arg(y),
            "-e"};
}

// Whether the phase is among those OBRE_BENCH_PHASES names (all when it is unset).
bool phaseRuns(const char *phase)
{
    const QString phases = qEnvironmentVariable("OBRE_BENCH_PHASES");
    return phases.isEmpty() || phases.split(',', Qt::SkipEmptyParts).contains(QLatin1String(phase));
}

int runBench(int samples)
{
    QTemporaryDir root(QDir::tempPath() + "/obre-outside-XXXXXX");
    if (!root.isValid()) {
        std::fprintf(stderr, "outside_app: cannot make a throwaway folder\n");
        return 1;
    }
    Figures figures(
        {{{kIdle.arg("median"), "xterm"}, {kIdle.arg("p90"), "alacritty"}, {kIdle.arg("p95"), "alacritty"}},
         {{kAfterWeb.arg("median"), "program's tab"}, {kAfterWeb.arg("p95"), "program's tab"}},
         {{kCat.arg("mixed log"), "alacritty"}, {kCat.arg("mixed log"), "xterm"}},
         {{kCat.arg("ASCII log"), "alacritty"}, {kCat.arg("ASCII log"), "xterm"}},
         {{kFlood.arg("median"), "xterm"}, {kFlood.arg("p90"), "alacritty"}, {kFlood.arg("p95"), "alacritty"}}});
    KeptLogs keepLogs{root.path(), "outside-app-"};
    // Declared after the folder: every process ends before the folder goes.
    Processes processes;
    Run run = runIn(root.path(), "outside-app-");
    const QString log = run.root + "/processes.log";
    const QString appLog = run.root + "/program.log";
    const QString binaries = QCoreApplication::applicationDirPath() + "/..";
    const QString program = QDir::cleanPath(binaries + "/src/app/obre");
    const QString standinProgram = QDir::cleanPath(binaries + "/tools/identity-standin/obre-identity-standin");
    for (const QString &needed : {program, standinProgram, QString("/usr/bin/xterm"), QString("/usr/bin/alacritty")})
        if (!QFileInfo(needed).isExecutable())
            return figures.fail(needed + " is missing (build the program and its stand-in first)");

    // The program's window at its full first size (1440x900), which a screen of 1800x1125 or more
    // gives it, whole on the display.
    auto display = openDisplay(processes, log, QSize(1800, 1125));
    if (!display)
        return figures.fail(display.error());
    run.display = *display;
    struct CloseDisplay {
        Display *display;
        ~CloseDisplay() { XCloseDisplay(display); }
    } closeDisplay{run.display};

    const QByteArray settings =
        QByteArray("[General]\nterminalFontFamily=") + kFamily + "\nterminalFontSize=11\nterminalCursorBlink=false\n";
    if (const Step made = prepareHome(run, settings); !made)
        return figures.fail(made.error());
    if (const Step saved = saveWebSession(run, processes, log); !saved)
        return figures.fail("web session: " + saved.error());
    QProcessEnvironment environment = userEnvironment(run);
    const auto signedIn = startSignedIn(run, processes, environment, program, standinProgram, log, appLog);
    if (!signedIn)
        return figures.fail(signedIn.error());
    Terminal app = terminal("program's tab", "app", signedIn->process);
    app.window = signedIn->window;
    std::printf("signed in to the local stand-in; the program's local terminal started\n");

    // The window at the top left, sized so its tab has the peers' grid (as far as the window's
    // least size allows).
    XMoveWindow(run.display, app.window, 0, 0);
    XSync(run.display, False);
    QThread::msleep(1500);
    for (int attempt = 0;; ++attempt) {
        if (const Step found = findCells(run, app); !found)
            return figures.fail(found.error());
        const auto grid = shellGrid(run, app);
        if (!grid)
            return figures.fail(grid.error());
        app.rows = grid->first;
        app.columns = grid->second;
        if ((app.rows == kRows && app.columns == kColumns) || attempt == 3)
            break;
        const QRect now = windowRect(run.display, app.window);
        XResizeWindow(run.display, app.window,
                      unsigned(std::max(200, now.width() + (kColumns - app.columns) * app.grid.cellWidth)),
                      unsigned(std::max(200, now.height() + (kRows - app.rows) * app.grid.cellHeight)));
        XSync(run.display, False);
        QThread::msleep(1500);
    }
    const QRect appFrame = windowRect(run.display, app.window);

    // The peers to the right of the program's window, with the peers' prompt.
    QProcessEnvironment peerEnvironment = environment;
    peerEnvironment.insert("PS1", "$ ");
    peerEnvironment.insert("HISTFILE", "/dev/null");
    const QStringList bash{"/bin/bash", "--noprofile", "--norc", "-i"};
    const int peerX = appFrame.width() + 40;
    Terminal xterm = terminal("xterm", "xterm", nullptr);
    Terminal alacritty = terminal("alacritty", "alacritty", nullptr);
    for (auto [t, programPath, arguments] :
         {std::tuple{&xterm, QString("/usr/bin/xterm"), xtermArguments("obre-outside-xterm", peerX, 0) + bash},
          std::tuple{&alacritty, QString("/usr/bin/alacritty"),
                     alacrittyArguments("obre-outside-alacritty", peerX, 600) + bash}}) {
        auto peer = processes.start(t->name, programPath, arguments, peerEnvironment, log);
        if (!peer)
            return figures.fail(peer.error());
        t->process = *peer;
        t->window = windowTitled(run.display, "obre-outside-" + t->name);
        if (!t->window)
            return figures.fail(t->name + " showed no window within a minute");
        QThread::msleep(1500);
        // A peer may replace the first window it made (alacritty does when its first choice of
        // visual fails): the one of that title now.
        if (XWindowAttributes attributes{}; !XGetWindowAttributes(run.display, t->window, &attributes)
                                            || attributes.map_state != IsViewable) {
            t->window = windowTitled(run.display, "obre-outside-" + t->name);
            QThread::msleep(1500);
        }
        if (const Step found = findCells(run, *t); !found)
            return figures.fail(found.error());
        const auto grid = shellGrid(run, *t);
        if (!grid)
            return figures.fail(grid.error());
        t->rows = grid->first;
        t->columns = grid->second;
    }
    for (Terminal *t : {&app, &xterm, &alacritty})
        std::printf("%-14s %dx%d cells of %dx%d px\n", qPrintable(t->name), t->columns, t->rows, t->grid.cellWidth,
                    t->grid.cellHeight);

    // Idle: the three take turns at their prompts.
    if (phaseRuns("idle")) {
        std::vector<Terminal *> idle{&app, &xterm, &alacritty};
        for (Terminal *t : idle) {
            if (const Step found = findCells(run, *t); !found)
                return figures.fail(found.error());
            watchGrid(run.display, *t);
        }
        pressRounds(run.display, idle, samples, false);
        printTable(QString("key-to-echo at an idle bash prompt, %1 11 pt, %2 samples each").arg(kFamily).arg(samples),
                   idle, samples);
        summaryRow(kIdle.arg("median"), app, xterm, 0.5, "<= 1.0", atMost);
        summaryRow(kIdle.arg("p90"), app, alacritty, 0.9, "< 1.0", below);
        summaryRow(kIdle.arg("p95"), app, alacritty, 0.95, "(none)", [](double, double) { return true; });
        figures.done();
        if (!app.failure.isEmpty())
            return figures.fail("the program's tab: " + app.failure);
    } else {
        figures.skip();
    }

    // The same tab after a web page was shown in another tab of the window.
    if (!phaseRuns("web")) {
        figures.skip();
    } else if (const Step shown = showWebTab(run, app); !shown) {
        figures.failStage("web tab: " + shown.error());
    } else {
        Terminal afterWeb = app;
        afterWeb.name = "program's tab after web";
        afterWeb.samples.clear();
        if (const Step found = findCells(run, afterWeb); !found)
            return figures.fail(found.error());
        watchGrid(run.display, afterWeb);
        Terminal xtermAgain = xterm, alacrittyAgain = alacritty;
        xtermAgain.samples.clear();
        alacrittyAgain.samples.clear();
        std::vector<Terminal *> again{&afterWeb, &xtermAgain, &alacrittyAgain};
        pressRounds(run.display, again, samples, false);
        printTable("key-to-echo at the prompt after a web page was shown in the program's window (its tab left open)", again,
                   samples);
        summaryRow(kAfterWeb.arg("median"), afterWeb, app, 0.5, "<= tab + 1 ms", withinAMillisecond);
        summaryRow(kAfterWeb.arg("p95"), afterWeb, app, 0.95, "<= tab + 1 ms", withinAMillisecond);
        figures.done();
    }

    // cat of the generated logs, timed by each shell.
    if (!phaseRuns("cat")) {
        figures.skip();
        figures.skip();
    } else if (const Step catted = catLogs(run, figures, app, xterm, alacritty); !catted) {
        return figures.fail(catted.error());
    }
    if (!phaseRuns("flood"))
        return 0;

    // Under a coloured log flood: each shell hands its terminal to the flooding child.
    std::vector<Terminal *> flooded{&app, &xterm, &alacritty};
    for (Terminal *t : flooded) {
        t->samples.clear();
        typeText(run.display, t->window, "exec '" + run.self.toUtf8() + "' --flood colour\r");
        watchLastRow(*t);
    }
    QThread::msleep(4000);
    pressRounds(run.display, flooded, samples, true);
    printTable(QString("key-to-echo under a coloured log flood, %1 presses each").arg(2 * samples), flooded,
               2 * samples);
    summaryRow(kFlood.arg("median"), app, xterm, 0.5, "<= 1.0", atMost);
    summaryRow(kFlood.arg("p90"), app, alacritty, 0.9, "< 1.0", below);
    summaryRow(kFlood.arg("p95"), app, alacritty, 0.95, "(none)", [](double, double) { return true; });
    figures.done();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 2 && std::strcmp(argv[1], "--flood") == 0)
        return bench::runFlooder(QString::fromLatin1(argv[2]));
    QCoreApplication app(argc, argv);
    if (argc > 2 && std::strcmp(argv[1], "--browser") == 0)
        return runBrowser(QString::fromLocal8Bit(argv[2]));
    if (argc > 1 && std::strcmp(argv[1], "--serve") == 0)
        return runPageServer();
    return runBench(argc > 1 ? std::max(5, QString(argv[1]).toInt()) : 40);
}
