// Key-to-echo latency, measured from outside as a user sees it: a real key press through XTEST
// into an idle bash prompt, then the window's pixels read until they change. The OBRE terminal
// tab, the emulator's bare view, xterm and alacritty run side by side on one X display with the
// same font and grid, and take turns sample by sample; a tab in a split pane beside another too.
// An SSH tab to a real sshd on loopback (the tests' fixture, key login) is measured beside xterm
// running ssh to the same server with the same key; "gl" is the tab in a window that showed a
// web page, set up as the program sets up its web tabs and editor, hidden since. Prints the
// median, p90 and p95 of each.
//
//   obre_bench_terminal_latency [samples] [idle|yes|colour]
//                                 (default 40, every case; starts its own Xvfb when DISPLAY is unset
//                                 or too small for the subjects' windows side by side)
//
// Under a flood (yes, colour) the tab, xterm and alacritty each run a child that floods the
// terminal with output while it echoes every key it reads on the last row; they take turns, and
// only the one whose turn it is floods (the others' flooders are stopped), so the figures do not
// follow how the scheduler shares the cores among three floods. The windows are packed inside
// the display, whatever its size; one with no room there is reported, not measured.
//
// The OBRE subjects run as children of this program (`--subject tab|view|split|ssh|gl`), so the prober never
// shares an event loop with what it measures.
#include "BenchSummary.h"
#include "OwnXvfb.h"
#include "TerminalFlood.h"
#include "SshdFixture.h"
#include "TestHome.h"
#include "model/Session.h"
#include "platform/terminal/ui/TerminalView.h"
#include "platform/Keychain.h"
#include "platform/LocalAuthenticator.h"
#include "platform/UserDefaults.h"
#include "files/editor/ui/EditorWebView.h"
#include "security/KeychainCredentialStore.h"
#include "terminal/ReachabilityCoordinator.h"
#include "terminal/TerminalLaunch.h"
#include "terminal/TerminalPreferences.h"
#include "terminal/ui/PasswordAwareTerminalView.h"
#include "terminal/ui/TerminalAppearance.h"
#include "terminal/ui/TerminalLauncher.h"
#include "terminal/ui/TerminalTabView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QSet>
#include <QSize>
#include <QSplitter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWebEngineView>

#include "XProber.h"

#include <X11/keysym.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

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

// How the bench's terminal tabs start their children, on a reachability coordinator of the
// system kept to the end of the bench.
TerminalLaunchConfig &benchLaunch()
{
    static TerminalLaunchConfig config = [] {
        TerminalLaunchConfig made;
        made.reachability = ReachabilityCoordinator::makeForSystem().release();
        made.preferences = &benchPreferences();
        return made;
    }();
    return config;
}

constexpr int kColumns = 80;
constexpr int kRows = 24;
const char *const kFamily = "DejaVu Sans Mono";

QProcessEnvironment shellEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TERM", "xterm-256color");
    environment.insert("PS1", "$ ");
    return environment;
}

// ---- where the time goes: a trace of the OBRE subjects ----
//
// With OBRE_LATENCY_TRACE=DIR every OBRE subject writes the moments of each echo's way through
// it to DIR/<subject> (monotonic nanoseconds, shared by every process), and the prober writes
// each press and the moment its pixels changed to DIR/prober. The prober then prints, for each
// subject, the medians of the steps between: the X server and Qt delivering the key, the write
// to the pty, the echo read back, the repaint, the flush, and the picture reaching the prober.

class TraceFile {
public:
    explicit TraceFile(const QString &path)
    {
        if (!path.isEmpty())
            m_fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }
    ~TraceFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isOpen() const { return m_fd >= 0; }
    // One line at once, unbuffered: a subject is ended by a signal.
    void mark(const char *step, std::int64_t ns = bench::monotonicNs())
    {
        if (m_fd < 0)
            return;
        char line[64];
        const int n = std::snprintf(line, sizeof line, "%s %lld\n", step, static_cast<long long>(ns));
        if (::write(m_fd, line, size_t(n)) != n)
            m_fd = -1;
    }

private:
    int m_fd = -1;
};

// Marks the events of an echo's way as Qt delivers them: the key, the terminal's paint, the
// window's update (its end is the flush to the X server), socket notices (the pty readable).
class TracingApplication : public QApplication {
public:
    TracingApplication(int &argc, char **argv, TraceFile &trace)
        : QApplication(argc, argv)
        , m_trace(trace)
    {
    }
    QSet<QObject *> viewports;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (!m_trace.isOpen())
            return QApplication::notify(receiver, event);
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            m_trace.mark("key");
            break;
        case QEvent::SockAct:
            m_trace.mark("sock");
            break;
        case QEvent::Paint:
            if (viewports.contains(receiver))
                m_trace.mark("paint");
            break;
        case QEvent::UpdateRequest:
            if (receiver->isWidgetType() && static_cast<QWidget *>(receiver)->isWindow()) {
                m_trace.mark("update");
                const bool done = QApplication::notify(receiver, event);
                m_trace.mark("flushed");
                return done;
            }
            break;
        default:
            break;
        }
        return QApplication::notify(receiver, event);
    }

private:
    TraceFile &m_trace;
};

void traceView(TracingApplication &app, TraceFile &trace, TerminalView *view)
{
    if (!trace.isOpen())
        return;
    app.viewports.insert(view->viewport());
    QObject::connect(view, &TerminalView::dataToChild, view, [&trace] { trace.mark("written"); });
    QObject::connect(view->session(), &PtySession::outputArrived, view, [&trace] { trace.mark("output"); });
}

// ---- the OBRE subjects ----

int runSubject(int argc, char **argv, const QString &kind)
{
    // Settings of a throwaway home: a steady cursor, so only the echo changes the pixels.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    const QString traceDirectory = qEnvironmentVariable("OBRE_LATENCY_TRACE");
    TraceFile trace(traceDirectory.isEmpty() ? QString() : traceDirectory + "/" + kind);
    if (kind == "gl") {
        EditorWebView::prepareEngine();
    }
    TracingApplication app(argc, argv, trace);
    benchPreferences().setFontFamily(kFamily);
    benchPreferences().setCursorBlink(false);
    const QString title =
        kind == "flood" ? QString("obre-flood-tab") : "obre-latency-" + (kind == "ssh" ? QString("ssh tab") : kind);
    std::unique_ptr<QWidget> window;
    if (kind == "view") {
        auto view = std::make_unique<TerminalView>();
        applyFont(*view, 11, kFamily);
        view->setCursorStyle(TerminalView::CursorStyle::SteadyBlock);
        view->resize(view->sizeForGrid(kColumns, kRows));
        if (!view->startProcess("/bin/bash", {"--noprofile", "--norc", "-i"}, shellEnvironment()))
            return 1;
        traceView(app, trace, view.get());
        window = std::move(view);
    } else {
        const auto makeTab = [&kind](bool active) {
            Session session;
            session.id = QUuid::createUuid();
            session.name = "latency";
            session.type = SessionType::local;
            if (kind == "ssh") {
                // The prober's sshd: its address, and the options of its key login.
                session.type = SessionType::ssh;
                session.host = "127.0.0.1";
                session.port = qEnvironmentVariableIntValue("OBRE_LATENCY_SSH_PORT");
                session.username = qEnvironmentVariable("OBRE_LATENCY_SSH_USER");
                benchLaunch().ssh = {
                    .leadingOptions = qEnvironmentVariable("OBRE_LATENCY_SSH_OPTIONS").split(QChar(0x1f)),
                    .knownHostsPath = {}};
            }
            TerminalTabView::Inputs inputs;
            inputs.isActive = active;
            inputs.fontSize = 11;
            return new TerminalTabView(
                session, TerminalServices{&benchPreferences(), &benchCredentials(), {}, &benchLaunch()},
                inputs, [](TerminalTabView::Sender) {});
        };
        if (kind == "split") {
            // Two tabs side by side, as split view shows them; the key goes to the left one.
            auto splitter = std::make_unique<QSplitter>();
            TerminalTabView *left = makeTab(true);
            splitter->addWidget(left);
            traceView(app, trace, left->terminalView());
            splitter->addWidget(makeTab(false));
            const QSize cells = left->terminalView()->sizeForGrid(kColumns, kRows);
            splitter->resize(2 * cells.width() + splitter->handleWidth(), cells.height());
            left->setFocus();
            window = std::move(splitter);
        } else {
            TerminalTabView *tab = makeTab(true);
            traceView(app, trace, tab->terminalView());
            // Under a flood the tab's shell hands its terminal to the flooding child.
            if (kind == "flood")
                QTimer::singleShot(1500, tab, [tab] {
                    tab->terminalView()->sendText("exec '" + QCoreApplication::applicationFilePath() + "' --flood "
                                                  + qEnvironmentVariable("OBRE_LATENCY_FLOOD") + " '"
                                                  + qEnvironmentVariable("OBRE_LATENCY_FLOOD_PIDS") + "/tab'\r");
                });
            // A web page shown over the tab, as a web tab is shown in the window, then hidden
            // once it has drawn: the terminal is measured in a window that showed a page.
            if (kind == "gl") {
                auto *page = new QWebEngineView(tab);
                page->setGeometry(0, 0, 400, 300);
                QObject::connect(page, &QWebEngineView::loadFinished, page,
                                 [page] { QTimer::singleShot(500, page, &QWidget::hide); });
                page->setHtml("<html><body style='background:#345'><h1>page</h1></body></html>");
            }
            tab->resize(tab->terminalView()->sizeForGrid(kColumns, kRows));
            window.reset(tab);
        }
    }
    window->setWindowTitle(title);
    window->move(argc > 3 ? QString(argv[3]).toInt() : 0, argc > 4 ? QString(argv[4]).toInt() : 0);
    window->show();
    return app.exec();
}

// ---- the prober ----

using Subject = bench::ProbedProgram;

// One press of a subject: the moment of the key and the moment its pixels changed.
struct Press {
    std::int64_t pressed = 0;
    std::int64_t seen = 0;
};

std::vector<std::pair<QByteArray, std::int64_t>> readTrace(const QString &path)
{
    std::vector<std::pair<QByteArray, std::int64_t>> marks;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return marks;
    while (!file.atEnd()) {
        const QList<QByteArray> fields = file.readLine().trimmed().split(' ');
        if (fields.size() == 2)
            marks.emplace_back(fields[0], fields[1].toLongLong());
    }
    return marks;
}

// The medians of each step of the echo's way through a subject, from its trace: for each press,
// the first mark of each step after the step before it, up to the moment the prober saw the echo.
void printTrace(const QString &name, const QString &path, const std::vector<Press> &presses)
{
    static const char *const steps[] = {"key", "written", "sock", "output", "update", "paint", "flushed"};
    constexpr size_t kSteps = std::size(steps);
    const auto marks = readTrace(path);
    std::vector<std::vector<double>> deltas(kSteps + 1);
    for (const Press &press : presses) {
        std::int64_t at = press.pressed;
        size_t from = 0;
        std::array<std::int64_t, kSteps> found{};
        bool whole = true;
        for (size_t step = 0; step < kSteps && whole; ++step) {
            const auto mark = std::find_if(marks.begin() + long(from), marks.end(), [&](const auto &m) {
                return m.second >= at && m.first == steps[step];
            });
            if (mark == marks.end() || mark->second > press.seen) {
                whole = false;
                break;
            }
            found[step] = mark->second;
            at = mark->second;
            from = size_t(mark - marks.begin());
        }
        if (!whole)
            continue;
        std::int64_t before = press.pressed;
        for (size_t step = 0; step < kSteps; ++step) {
            deltas[step].push_back((found[step] - before) / 1e6);
            before = found[step];
        }
        deltas[kSteps].push_back((press.seen - before) / 1e6);
    }
    std::printf("%-10s %5zu traced:", qPrintable(name), deltas[0].size());
    for (size_t step = 0; step <= kSteps; ++step)
        std::printf(" ->%s %.2f", step < kSteps ? steps[step] : "seen", bench::percentile(deltas[step], 0.5));
    std::printf("\n");
}

int runIdle(Display *display, int samples);
int runFlood(Display *display, int samples, const QString &kind);

// Starts one subject's program with its window titled titlePrefix + name; the bench cannot go
// on without it.
void startSubject(std::vector<Subject> &subjects, const QString &name, const QString &titlePrefix,
                  const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
{
    Subject s;
    s.name = name;
    s.title = titlePrefix + name;
    s.process = std::make_unique<QProcess>();
    s.process->setProcessEnvironment(environment);
    s.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    s.process->setStandardOutputFile(QProcess::nullDevice());
    s.process->start(program, arguments);
    if (!s.process->waitForStarted(10000)) {
        std::fprintf(stderr, "%s did not start\n", qPrintable(name));
        std::exit(1);
    }
    subjects.push_back(std::move(s));
}

// xterm with the subjects' font and grid at (x, y), then `options`, up to the "-e" of its command.
QStringList xtermArguments(const QString &title, int x, int y, const QStringList &options = {})
{
    return QStringList{"-fa", kFamily, "-fs", "11", "-geometry", QString("80x24+%1+%2").arg(x).arg(y), "-T", title}
        + options + QStringList{"-e"};
}

// alacritty with the subjects' font and grid at (x, y), up to the "-e" of its command.
QStringList alacrittyArguments(const QString &title, int x, int y)
{
    return QStringList{"--title", title, "-o", QString("font.normal.family=\"%1\"").arg(kFamily), "-o", "font.size=11",
                       "-o", "window.dimensions.columns=80", "-o", "window.dimensions.lines=24", "-o",
                       QString("window.position.x=%1").arg(x), "-o", QString("window.position.y=%1").arg(y), "-e"};
}

// Waits for every subject's window and sets the area of it the prober reads.
template<typename WatchArea>
void findWindows(Display *display, std::vector<Subject> &subjects, WatchArea watchArea)
{
    QElapsedTimer waited;
    waited.start();
    for (Subject &s : subjects) {
        if (!bench::waitForWindow(display, s, waited)) {
            s.failure = s.process->state() == QProcess::NotRunning
                ? QString("it ended before its window appeared (exit code %1)").arg(s.process->exitCode())
                : QString("no window titled \"%1\" appeared within 30 s").arg(s.title);
            continue;
        }
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display, s.watched.window, &attributes)) {
            s.failure = "its window went away";
            continue;
        }
        watchArea(s, attributes);
    }
}

// Where the subjects' windows start: packed in rows from the top left of the display, each in the
// first row with room for it, at the size a window of the subjects' grid takes (the split two of
// them side by side). The prober packs them again once their windows show their real sizes.
constexpr int kSlotWidth = 760;
constexpr int kSlotHeight = 470;
constexpr int kGap = 16;

std::vector<QPoint> packSlots(const std::vector<QSize> &sizes, int displayWidth)
{
    std::vector<QPoint> at;
    std::vector<int> rowEnd;
    std::vector<int> rowTop, rowHeight;
    for (const QSize &size : sizes) {
        size_t row = 0;
        while (row < rowEnd.size() && rowEnd[row] + size.width() > displayWidth)
            ++row;
        if (row == rowEnd.size()) {
            rowTop.push_back(rowEnd.empty() ? 0 : rowTop.back() + rowHeight.back() + kGap);
            rowEnd.push_back(0);
            rowHeight.push_back(0);
        }
        at.emplace_back(rowEnd[row], rowTop[row]);
        rowEnd[row] += size.width() + kGap;
        rowHeight[row] = std::max(rowHeight[row], size.height());
    }
    return at;
}

QSize displaySize(Display *display)
{
    return {DisplayWidth(display, DefaultScreen(display)), DisplayHeight(display, DefaultScreen(display))};
}

// The idle rounds' grid, the largest: tab, view, split (two tabs wide), xterm, alacritty, ssh
// tab, xterm ssh, gl.
const std::vector<bool> kIdleGrid{false, false, true, false, false, false, false, false};

std::vector<QSize> slotSizes(const std::vector<bool> &wide)
{
    std::vector<QSize> sizes;
    for (const bool w : wide)
        sizes.emplace_back(w ? 2 * kSlotWidth : kSlotWidth, kSlotHeight);
    return sizes;
}

// The start places of `slots` windows of the subjects' grid (`wide`: the ones twice as wide).
std::vector<QPoint> startPlaces(Display *display, const std::vector<bool> &wide)
{
    return packSlots(slotSizes(wide), displaySize(display).width());
}

// Whether a screen of `screen` holds the grid's windows side by side.
bool gridFits(const QSize &screen, const std::vector<bool> &wide)
{
    const std::vector<QSize> sizes = slotSizes(wide);
    const std::vector<QPoint> at = packSlots(sizes, screen.width());
    for (size_t i = 0; i < sizes.size(); ++i)
        if (at[i].x() + sizes[i].width() > screen.width() || at[i].y() + sizes[i].height() > screen.height())
            return false;
    return true;
}

// The subjects' windows packed again at their real sizes; a window the display has no room for
// is not measured, and says why.
void placeWindows(Display *display, std::vector<Subject> &subjects)
{
    const QSize screen = displaySize(display);
    std::vector<QSize> sizes;
    std::vector<Window> tops;
    for (Subject &s : subjects) {
        Window top = s.watched.window;
        // The window's top-level (its frame, under a window manager) is what is moved and sized.
        for (;;) {
            Window root = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(display, top, &root, &parent, &children, &count))
                break;
            if (children)
                XFree(children);
            if (parent == root || parent == 0)
                break;
            top = parent;
        }
        XWindowAttributes attributes{};
        if (s.failure.isEmpty() && XGetWindowAttributes(display, top, &attributes))
            sizes.emplace_back(attributes.width + 2 * attributes.border_width,
                               attributes.height + 2 * attributes.border_width);
        else
            sizes.emplace_back(0, 0);
        tops.push_back(top);
    }
    const std::vector<QPoint> at = packSlots(sizes, screen.width());
    for (size_t i = 0; i < subjects.size(); ++i) {
        Subject &s = subjects[i];
        if (!s.failure.isEmpty())
            continue;
        if (at[i].x() + sizes[i].width() > screen.width() || at[i].y() + sizes[i].height() > screen.height()) {
            s.failure = QString("the %1x%2 display has no room for its %3x%4 window beside the others")
                            .arg(screen.width())
                            .arg(screen.height())
                            .arg(sizes[i].width())
                            .arg(sizes[i].height());
            continue;
        }
        XMoveWindow(display, tops[i], at[i].x(), at[i].y());
    }
    XSync(display, False);
    QThread::msleep(300); // moved and drawn again
}

// The subjects take turns, a key and its erasure each, over `samples` rounds after two that warm
// every path up; `seen(subject, ms, erased, pressed)` takes each measured round. The turns come in
// a new order every round: what one subject still does after its turn (alacritty redraws its
// window in software and wakes on every key pressed anywhere) must not fall on the same other
// subject every time.
template<typename Seen>
void pressRounds(Display *display, std::vector<Subject> &subjects, int samples, Seen seen,
                 const std::function<void(Subject &)> &beginTurn = {},
                 const std::function<void(Subject &)> &endTurn = {})
{
    std::mt19937 rng(7);
    std::vector<size_t> order(subjects.size());
    std::iota(order.begin(), order.end(), size_t(0));
    for (int i = 0; i < samples + 2; ++i) {
        std::shuffle(order.begin(), order.end(), rng);
        for (const size_t turn : order) {
            Subject &s = subjects[turn];
            if (!s.failure.isEmpty())
                continue;
            if (beginTurn)
                beginTurn(s);
            std::int64_t pressed = 0;
            const double ms = bench::pressAndTime(display, s.watched, XK_a, 2000, &pressed);
            const double erased = bench::pressAndTime(display, s.watched, XK_BackSpace);
            if (endTurn)
                endTurn(s);
            if (ms == bench::kWindowGone || erased == bench::kWindowGone) {
                // A subject that ended or lost its window is an error; the others go on.
                s.failure = s.process->state() == QProcess::NotRunning
                    ? QString("it ended (exit code %1)").arg(s.process->exitCode())
                    : QString("its window went away");
                continue;
            }
            if (i >= 2)
                seen(s, ms, erased, pressed);
            // The window lets go of the focus before the pause, not when the next one takes it: a
            // terminal redraws when it loses the focus, and that work would land on the next echo.
            XSetInputFocus(display, None, RevertToNone, CurrentTime);
            XSync(display, False);
            QThread::msleep(40 + rng() % 60);
        }
    }
}

// The table of each subject's median, p90 and p95 out of `expected` samples; a subject with fewer
// than `enough` failed. Returns 1 when any subject failed.
int printTable(std::vector<Subject> &subjects, int expected, size_t enough)
{
    std::printf("%-10s %10s %10s %10s %8s\n", "terminal", "median ms", "p90 ms", "p95 ms", "missed");
    int failed = 0;
    for (Subject &s : subjects) {
        if (s.failure.isEmpty() && s.samples.size() < enough)
            s.failure = "its echo was not seen";
        if (!s.failure.isEmpty()) {
            std::printf("%-10s FAILED: %s\n", qPrintable(s.name), qPrintable(s.failure));
            failed = 1;
            continue;
        }
        std::printf("%-10s %10.1f %10.1f %10.1f %8d\n", qPrintable(s.name), bench::percentile(s.samples, 0.5),
                    bench::percentile(s.samples, 0.9), bench::percentile(s.samples, 0.95),
                    expected - int(s.samples.size()));
    }
    return failed;
}

// One row per figure: ours beside its peer, or the failure of whichever could not be measured.
void summaryRow(const std::vector<Subject> &subjects, const QString &figure, size_t ours, size_t peer, double p,
                const QString &goal, bool strict)
{
    const Subject &a = subjects[ours];
    const Subject &b = subjects[peer];
    if (!a.failure.isEmpty()) {
        bench::printFailure(figure, b.name, a.name + ": " + a.failure);
    } else if (!b.failure.isEmpty()) {
        bench::printPeerFailure(figure, b.name, b.failure);
    } else {
        const double x = bench::percentile(a.samples, p), y = bench::percentile(b.samples, p);
        bench::printSummary({figure, x, b.name, y, goal, goal == "(none)" || (strict ? x < y : x <= y)});
    }
}

int runProber(int argc, char **argv)
{
    const int samples = argc > 1 ? std::max(5, QString(argv[1]).toInt()) : 40;
    const QString only = argc > 2 ? QString(argv[2]) : QString();
    if (!only.isEmpty() && only != "idle" && only != "yes" && only != "colour") {
        std::fprintf(stderr, "unknown case %s (idle, yes or colour)\n", qPrintable(only));
        return 2;
    }
    // A given display too small for the subjects' windows side by side is left for an Xvfb of the
    // bench's own, as when none is given.
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
        if (Display *given = XOpenDisplay(nullptr)) {
            const QSize size = displaySize(given);
            XCloseDisplay(given);
            if (!gridFits(size, kIdleGrid)) {
                std::printf("the display %s is %dx%d, too small for the subjects' windows side by side: on an "
                            "Xvfb of its own\n",
                            qPrintable(qEnvironmentVariable("DISPLAY")), size.width(), size.height());
                std::fflush(stdout);
                qunsetenv("DISPLAY");
            }
        }
    }
    std::unique_ptr<QProcess> xvfb;
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        xvfb = std::make_unique<QProcess>();
        const auto display = bench::startOwnXvfb(*xvfb, "2000x2500x24");
        if (!display) {
            std::fprintf(stderr, "no X display and no Xvfb\n");
            return 1;
        }
        qputenv("DISPLAY", display->toLatin1());
    }
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "cannot open the X display\n");
        return 1;
    }
    bench::countXErrors();
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        std::fprintf(stderr, "the X server has no XTEST\n");
        return 1;
    }
    int failed = 0;
    if (only.isEmpty() || only == "idle")
        failed |= runIdle(display, samples);
    for (const char *kind : {"yes", "colour"})
        if (only.isEmpty() || only == kind)
            failed |= runFlood(display, samples, kind);
    XCloseDisplay(display);
    if (xvfb) {
        xvfb->terminate();
        xvfb->waitForFinished(3000);
    }
    return failed;
}

int runIdle(Display *display, int samples)
{
    // The SSH subjects' server, and the options of its key login (the tests' own).
    test::SshdFixture sshd;
    if (const auto started = sshd.start(); !started) {
        std::fprintf(stderr, "sshd did not start: %s\n", qPrintable(started.error()));
        return 1;
    }
    QStringList leading = sshd.sshBaseArguments();
    leading.removeLast(); // "-p" and the port: the tab gives its own
    leading.removeLast();
    leading += sshd.sshKeyArguments();
    leading += {"-o", "PubkeyAuthentication=yes"};
    Session sshSession;
    sshSession.host = sshd.host();
    sshSession.port = sshd.port();
    sshSession.username = sshd.userName();

    const QString self = QCoreApplication::applicationFilePath();
    QProcessEnvironment environment = shellEnvironment();
    environment.insert("OBRE_LATENCY_SSH_PORT", QString::number(sshd.port()));
    environment.insert("OBRE_LATENCY_SSH_USER", sshd.userName());
    environment.insert("OBRE_LATENCY_SSH_OPTIONS", leading.join(QChar(0x1f)));
    std::vector<Subject> subjects;
    const auto add = [&](const QString &name, const QString &program, const QStringList &arguments) {
        startSubject(subjects, name, "obre-latency-", program, arguments, environment);
    };
    const QStringList bash{"/bin/bash", "--noprofile", "--norc", "-i"};
    const std::vector<QPoint> at = startPlaces(display, kIdleGrid);
    const auto x = [&](int i) { return QString::number(at[size_t(i)].x()); };
    const auto y = [&](int i) { return QString::number(at[size_t(i)].y()); };
    add("tab", self, {"--subject", "tab", x(0), y(0)});
    add("view", self, {"--subject", "view", x(1), y(1)});
    add("split", self, {"--subject", "split", x(2), y(2)});
    add("xterm", "/usr/bin/xterm", xtermArguments("obre-latency-xterm", at[3].x(), at[3].y()) + bash);
    add("alacritty", "/usr/bin/alacritty", alacrittyArguments("obre-latency-alacritty", at[4].x(), at[4].y()) + bash);
    add("ssh tab", self, {"--subject", "ssh", x(5), y(5)});
    // The remote shell may set the window title: xterm keeps the one it is given.
    add("xterm ssh", "/usr/bin/xterm",
        xtermArguments("obre-latency-xterm ssh", at[6].x(), at[6].y(), {"-xrm", "*allowTitleOps: false"})
            + QStringList{"/usr/bin/ssh"} + sshd.sshBaseArguments() + sshd.sshKeyArguments()
            + QStringList{"-t", sshd.userName() + "@" + sshd.host(), "PS1='$ ' exec /bin/bash --noprofile --norc -i"});
    add("gl", self, {"--subject", "gl", x(7), y(7)});

    findWindows(display, subjects, [](Subject &s, const XWindowAttributes &attributes) {
        // The same area read for every subject: the left pane of the split, where the key goes.
        s.watched.width = s.name == "split" ? attributes.width / 2 : attributes.width;
        s.watched.height = attributes.height;
    });
    placeWindows(display, subjects);
    QThread::msleep(4000); // every shell at its prompt, the remote ones too

    std::map<QString, std::vector<Press>> presses;
    pressRounds(display, subjects, samples, [&](Subject &s, double ms, double, std::int64_t pressed) {
        if (ms < 0)
            return;
        s.samples.push_back(ms);
        presses[s.name].push_back({pressed, pressed + std::int64_t(ms * 1e6)});
    });

    std::printf("key-to-echo at an idle bash prompt, %dx%d cells, %s 11 pt, %d samples each\n", kColumns, kRows,
                kFamily, samples);
    const int failed = printTable(subjects, samples, size_t(samples) / 2);
    if (const QString traced = qEnvironmentVariable("OBRE_LATENCY_TRACE"); !traced.isEmpty()) {
        std::printf("where the time goes, median ms of each step (from the step before it)\n");
        for (const auto &[name, kind] :
             {std::pair{"tab", "tab"}, {"view", "view"}, {"split", "split"}, {"ssh tab", "ssh"}, {"gl", "gl"}})
            printTrace(name, traced + "/" + kind, presses[name]);
    }
    summaryRow(subjects, "key-to-echo median, ms (tab)", 0, 3, 0.5, "<= 1.0", false);
    summaryRow(subjects, "key-to-echo p90, ms (tab)", 0, 4, 0.9, "< 1.0", true);
    summaryRow(subjects, "key-to-echo median, ms (split pane)", 2, 3, 0.5, "<= 1.0", false);
    summaryRow(subjects, "key-to-echo p90, ms (split pane)", 2, 4, 0.9, "< 1.0", true);
    summaryRow(subjects, "key-to-echo median, ms (SSH tab)", 5, 6, 0.5, "<= 1.0", false);
    summaryRow(subjects, "key-to-echo p90, ms (SSH tab)", 5, 6, 0.9, "(none)", false);
    // A page shown in the window may add a millisecond to the tab's echo at most.
    for (const auto &[figure, p] : {std::pair{"key-to-echo median, ms (tab in a window that showed a web page)", 0.5},
                                    {"key-to-echo p95, ms (tab in a window that showed a web page)", 0.95}}) {
        const Subject &gl = subjects[7], &tab = subjects[0];
        if (!gl.failure.isEmpty() || !tab.failure.isEmpty()) {
            bench::printFailure(figure, tab.name, gl.failure.isEmpty() ? tab.failure : gl.failure);
            continue;
        }
        const double x = bench::percentile(gl.samples, p), y = bench::percentile(tab.samples, p);
        bench::printSummary({figure, x, tab.name, y, "<= tab + 1 ms", x <= y + 1.0});
    }

    bench::endAll(subjects);
    // The SSH tab's control master outlives its tab by design: ended here, before its server.
    QProcess::execute("/usr/bin/ssh", {"-o", "ControlPath=" + TerminalLaunch::controlSocketPath(sshSession), "-O", "exit",
                                       "-p", QString::number(sshd.port()), sshd.host()});
    sshd.stop();
    return failed;
}

// Key-to-echo under a flood: the tab, xterm and alacritty each run the flooding child; the
// prober watches the last row alone, where the echo goes and the flood never does.
int runFlood(Display *display, int samples, const QString &kind)
{
    const QString self = QCoreApplication::applicationFilePath();
    QProcessEnvironment environment = shellEnvironment();
    environment.insert("OBRE_LATENCY_FLOOD", kind);
    std::vector<Subject> subjects;
    const auto add = [&](const QString &name, const QString &program, const QStringList &arguments) {
        startSubject(subjects, name, "obre-flood-", program, arguments, environment);
    };
    // Each flooder leaves its pid here: one subject floods at a time, the others' floods paused.
    QTemporaryDir pids;
    environment.insert("OBRE_LATENCY_FLOOD_PIDS", pids.path());
    const auto flooder = [&](const QString &name) { return QStringList{self, "--flood", kind, pids.path() + "/" + name}; };
    const std::vector<QPoint> at = startPlaces(display, {false, false, false});
    add("tab", self, {"--subject", "flood", QString::number(at[0].x()), QString::number(at[0].y())});
    add("xterm", "/usr/bin/xterm", xtermArguments("obre-flood-xterm", at[1].x(), at[1].y()) + flooder("xterm"));
    add("alacritty", "/usr/bin/alacritty",
        alacrittyArguments("obre-flood-alacritty", at[2].x(), at[2].y()) + flooder("alacritty"));

    findWindows(display, subjects, [](Subject &s, const XWindowAttributes &attributes) {
        // The middle third of the last row, whatever border or padding a terminal draws.
        const int row = attributes.height / kRows;
        s.watched.y = std::max(0, attributes.height - 2 - row / 2 - row / 6);
        s.watched.height = std::max(1, row / 3);
        s.watched.width = attributes.width / 2;
    });
    placeWindows(display, subjects);
    QThread::msleep(4000); // every flood under way
    std::map<QString, pid_t> flooders;
    for (Subject &s : subjects) {
        QFile file(pids.path() + "/" + s.name);
        const pid_t pid = file.open(QIODevice::ReadOnly) ? pid_t(file.readAll().trimmed().toLongLong()) : 0;
        if (pid <= 0) {
            if (s.failure.isEmpty())
                s.failure = "its flood did not start";
            continue;
        }
        flooders[s.name] = pid;
        ::kill(pid, SIGSTOP);
    }
    const auto resume = [&](Subject &s) {
        if (const auto f = flooders.find(s.name); f != flooders.end()) {
            ::kill(f->second, SIGCONT);
            QThread::msleep(400); // its flood under way again, the terminal behind it
        }
    };
    const auto pause = [&](Subject &s) {
        if (const auto f = flooders.find(s.name); f != flooders.end())
            ::kill(f->second, SIGSTOP);
    };
    pressRounds(
        display, subjects, samples,
        [](Subject &s, double ms, double erased, std::int64_t) {
            if (ms >= 0)
                s.samples.push_back(ms);
            if (erased >= 0)
                s.samples.push_back(erased);
        },
        resume, pause);
    for (const auto &[name, pid] : flooders)
        ::kill(pid, SIGCONT);
    const QString what = kind == "yes" ? "a `yes` flood" : "a coloured log flood";
    std::printf("key-to-echo under %s, %dx%d cells, %s 11 pt, %d presses each\n", qPrintable(what), kColumns, kRows,
                kFamily, 2 * samples);
    const int failed = printTable(subjects, 2 * samples, size_t(samples));
    const QString figure = kind == "yes" ? "under a yes flood" : "under a coloured log flood";
    summaryRow(subjects, "key-to-echo median " + figure + ", ms (tab)", 0, 1, 0.5, "<= 1.0", false);
    summaryRow(subjects, "key-to-echo p90 " + figure + ", ms (tab)", 0, 2, 0.9, "< 1.0", true);
    bench::endAll(subjects);
    return failed;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 2 && std::strcmp(argv[1], "--flood") == 0) {
        // The prober pauses the floods of the subjects whose turn it is not: it needs the pid.
        if (argc > 3) {
            QFile pidFile(QString::fromLocal8Bit(argv[3]));
            if (pidFile.open(QIODevice::WriteOnly))
                pidFile.write(QByteArray::number(qint64(::getpid())));
        }
        return bench::runFlooder(QString::fromLatin1(argv[2]));
    }
    if (argc > 2 && std::strcmp(argv[1], "--subject") == 0)
        return runSubject(argc, argv, QString::fromLatin1(argv[2]));
    test::TestHome home;
    QCoreApplication app(argc, argv);
    return runProber(argc, argv);
}
