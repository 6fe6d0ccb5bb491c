// What the remote-desktop engine costs against a local RDP server at 1920x1080: pictures per
// second while the whole screen keeps changing, the time from a key to the picture that shows
// it, the process CPU time per picture, and the UI thread's time per picture of the live
// desktop view (copying the changed rectangles and painting them).
#include "RdpServerFixture.h"
#include "TestHome.h"

#include "rdp/session/LiveRDPSessionDriver.h"
#include "rdp/session/RDPSession.h"
#include "rdp/ui/RDPDesktopWidget.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <ctime>

#include <functional>
#include <memory>

using namespace obre;

namespace {

struct World {
    std::unique_ptr<test::RdpServerFixture> server;
    QString error;
};

World *world = nullptr;

bool waitFor(const std::function<bool()> &done, int ms = 60000)
{
    // Sleeps in the event loop between checks: a spinning processEvents would be counted as the
    // UI thread's own work per picture.
    const QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(std::clamp<qint64>(deadline.remainingTime(), 0, 5), &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// A connected session whose every announced picture is copied, as the desktop view does; with
// `view`, the desktop view itself copies and paints them.
struct Viewer {
    bool view = false;
    std::unique_ptr<RDPDesktopWidget> desktop;
    std::unique_ptr<RDPSession> session;
    LiveRDPSessionDriver *driver = nullptr;
    RDPFrameSnapshot frame;
    quint64 pictures = 0;
    quint64 damagedPixels = 0;
    std::function<void()> onPicture;

    bool connect()
    {
        LiveRDPSessionDriver::Options options;
        auto live = std::make_unique<LiveRDPSessionDriver>(options);
        driver = live.get();
        auto probe = std::make_unique<RDPSession>(std::move(live));
        RDPConnectionConfig config;
        config.host = world->server->host();
        config.port = world->server->port();
        config.width = 1920;
        config.height = 1080;
        probe->connect(config, QString());
        waitFor([&] { return probe->state().state == RDPConnectionState::Case::failed; });
        const auto cert = driver->certificateInfo();
        driver->teardown();
        if (!cert)
            return false;
        options.pinLookup = [fingerprint = cert->fingerprint](const QString &, int) { return fingerprint; };
        live = std::make_unique<LiveRDPSessionDriver>(options);
        driver = live.get();
        session = std::make_unique<RDPSession>(std::move(live));
        QObject::connect(session.get(), &RDPSession::changed, [this, last = quint64(0)]() mutable {
            if (session->frameGeneration() == last)
                return;
            last = session->frameGeneration();
            if (desktop) {
                ++pictures;
                return;
            }
            if (driver->updateFrame(frame)) {
                ++pictures;
                for (const QRect &r : std::as_const(frame.damage))
                    damagedPixels += quint64(r.width()) * quint64(r.height());
                if (onPicture)
                    onPicture();
            }
        });
        if (view) {
            desktop = std::make_unique<RDPDesktopWidget>(*session);
            desktop->resize(1920, 1080);
            desktop->show();
        }
        session->connect(config, QString());
        return waitFor([&] { return session->state().state == RDPConnectionState::Case::connected; })
               && waitFor([&] { return pictures > 0; });
    }
    ~Viewer()
    {
        desktop.reset();
        if (driver)
            driver->teardown();
    }
};

// Starts an xterm running `command` on the server's display and connects a viewer; false (with
// the reason given to the benchmark) when either fails.
bool startTerminalAndView(benchmark::State &state, Viewer &viewer, const QString &geometry, const QStringList &command)
{
    if (!world->error.isEmpty()) {
        state.SkipWithError(world->error.toStdString().c_str());
        return false;
    }
    if (!world->server->startClient(QStringLiteral("/usr/bin/xterm"),
                                    QStringList{QStringLiteral("-geometry"), geometry, QStringLiteral("-e")} + command)) {
        state.SkipWithError("xterm did not start");
        return false;
    }
    if (!viewer.connect()) {
        state.SkipWithError("no connection");
        return false;
    }
    return true;
}

// A terminal over the whole screen scrolling random text without pause, shown by `viewer`;
// `measure` runs once per iteration around five seconds of it and gets the seconds and pictures.
void measureScrollingDesktop(benchmark::State &state, Viewer &viewer,
                             const std::function<std::function<void(double, double)>()> &measure)
{
    if (!startTerminalAndView(state, viewer, QStringLiteral("320x83+0+0"),
                              {QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                               QStringLiteral("while :; do head -c 200000 /dev/urandom | base64; done")}))
        return;
    waitFor([] { return false; }, 1000); // let the terminal fill the screen
    for (auto _ : state) {
        const quint64 pictures = viewer.pictures;
        const auto finish = measure();
        QElapsedTimer timer;
        timer.start();
        waitFor([] { return false; }, 5000);
        const double seconds = double(timer.elapsed()) / 1000.0;
        const double frames = double(viewer.pictures - pictures);
        state.counters["fps"] = frames / seconds;
        finish(seconds, frames);
    }
    world->server->stop();
    world->server->start();
}

void BM_ChangingDesktopFps(benchmark::State &state)
{
    Viewer viewer;
    measureScrollingDesktop(state, viewer, [&] {
        const quint64 pixels = viewer.damagedPixels;
        const double cpu = cpuSeconds();
        return std::function<void(double, double)>([&state, &viewer, pixels, cpu](double, double frames) {
            state.counters["cpu_ms_per_frame"] = frames > 0 ? (cpuSeconds() - cpu) * 1000.0 / frames : 0;
            state.counters["damaged_share"] =
                frames > 0 ? double(viewer.damagedPixels - pixels) / (frames * 1920.0 * 1080.0) : 0;
        });
    });
}
BENCHMARK(BM_ChangingDesktopFps)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_DesktopViewUiThread(benchmark::State &state)
{
    // The desktop view at 1920x1080: the UI thread's CPU time per picture (copy of the damage,
    // repaint of what changed).
    Viewer viewer;
    viewer.view = true;
    measureScrollingDesktop(state, viewer, [&] {
        const double ui = threadCpuSeconds();
        return std::function<void(double, double)>([&state, ui](double, double frames) {
            state.counters["ui_ms_per_frame"] = frames > 0 ? (threadCpuSeconds() - ui) * 1000.0 / frames : 0;
        });
    });
}
BENCHMARK(BM_DesktopViewUiThread)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_KeyToPictureLatency(benchmark::State &state)
{
    // A quiet screen with a terminal that echoes what is typed.
    Viewer viewer;
    if (!startTerminalAndView(state, viewer, QStringLiteral("80x24+0+0"), {QStringLiteral("/bin/cat")}))
        return;
    auto &driver = viewer.session->driver();
    driver.sendPointer(0x0800, 100, 100);
    waitFor([] { return false; }, 1000);
    QList<double> samples;
    for (auto _ : state) {
        for (int i = 0; i < 40; ++i) {
            waitFor([] { return false; }, 100); // let the screen settle
            bool shown = false;
            viewer.onPicture = [&] { shown = true; };
            QElapsedTimer timer;
            timer.start();
            driver.sendKey(0, 0x1E); // 'a'
            driver.sendKey(0x8000, 0x1E);
            waitFor([&] { return shown; }, 5000);
            viewer.onPicture = nullptr;
            if (shown)
                samples.append(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    std::sort(samples.begin(), samples.end());
    state.counters["samples"] = double(samples.size());
    if (!samples.isEmpty()) {
        state.counters["median_ms"] = samples.at(samples.size() / 2);
        state.counters["p95_ms"] = samples.at(std::min<qsizetype>(samples.size() - 1, samples.size() * 95 / 100));
    }
}
BENCHMARK(BM_KeyToPictureLatency)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    test::TestHome home;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    World w;
    world = &w;
    w.server = std::make_unique<test::RdpServerFixture>();
    if (const auto started = w.server->start(); !started)
        w.error = started.error();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
