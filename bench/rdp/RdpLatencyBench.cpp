// Key-to-picture latency of a remote desktop, beside xfreerdp: both viewers are connected to the
// same local RDP server (FreeRDP's shadow server over Xvfb) where an xterm runs `cat`, and shown
// on a second X display; a key is pressed in a viewer through XTEST and its window's pixels are
// read until the echo shows. The viewers take turns, 40 samples each; prints median and p90.
//
//   obre_bench_rdp_latency [samples]     (on DISPLAY when both viewers fit on it, else on an Xvfb
//                                         of its own)
//
// The OBRE viewer runs as a child of this program (`--subject HOST PORT FINGERPRINT`).
#include "BenchSummary.h"
#include "OwnXvfb.h"
#include "RdpServerFixture.h"
#include "TestHome.h"

#include "rdp/session/LiveRDPSessionDriver.h"
#include "rdp/session/RDPSession.h"
#include "rdp/ui/RDPDesktopWidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

// Xlib last: its macros (Status, Bool…) clash with Qt's headers.
#include "XProber.h"

#include <X11/keysym.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>

using namespace obre;

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

int runSubject(int argc, char **argv)
{
    QApplication app(argc, argv);
    LiveRDPSessionDriver::Options options;
    const QString fingerprint = QString::fromLatin1(argv[4]);
    options.pinLookup = [fingerprint](const QString &, int) { return fingerprint; };
    RDPSession session(std::make_unique<LiveRDPSessionDriver>(options));
    RDPDesktopWidget desktop(session);
    desktop.setWindowTitle("obre-rdp-latency-obre");
    desktop.resize(kWidth, kHeight);
    desktop.move(kWidth + 20, 0);
    desktop.show();
    RDPConnectionConfig config;
    config.host = QString::fromLatin1(argv[2]);
    config.port = QString::fromLatin1(argv[3]).toInt();
    config.width = kWidth;
    config.height = kHeight;
    session.connect(config, QString());
    return app.exec();
}

using Viewer = bench::ProbedProgram;

int runProber(int argc, char **argv)
{
    const int samples = argc > 1 ? std::max(5, QString(argv[1]).toInt()) : 40;
    test::TestHome home;
    test::RdpServerFixture server(test::RdpServerFixture::Options{{}, {}, kWidth, kHeight});
    if (const auto started = server.start(); !started) {
        bench::printPeerFailure("key-to-picture over RDP, ms", "the RDP server", started.error());
        return 1;
    }
    if (!server.startClient("/usr/bin/xterm", {"-geometry", "80x24+0+0", "-e", "/bin/cat"})) {
        bench::printPeerFailure("key-to-picture over RDP, ms", "the RDP server", "xterm did not start there");
        return 1;
    }
    // The viewers' display: the one the run is given when both viewers fit on it side by side,
    // else an Xvfb of its own on a number it finds free.
    QProcess xvfb;
    QString display = qEnvironmentVariable("DISPLAY");
    if (!display.isEmpty()) {
        if (Display *given = XOpenDisplay(qPrintable(display))) {
            const int width = DisplayWidth(given, DefaultScreen(given)), height = DisplayHeight(given, DefaultScreen(given));
            XCloseDisplay(given);
            if (width < 2 * kWidth + 20 || height < kHeight + 60) {
                std::printf("the display %s is %dx%d, smaller than the two viewers side by side (%dx%d): on an Xvfb "
                            "of its own\n",
                            qPrintable(display), width, height, 2 * kWidth + 20, kHeight + 60);
                std::fflush(stdout);
                display.clear();
            }
        }
    }
    if (display.isEmpty()) {
        const auto own = bench::startOwnXvfb(xvfb, QString("%1x%2x24").arg(2 * kWidth + 40).arg(kHeight + 100));
        if (!own) {
            bench::printPeerFailure("key-to-picture over RDP, ms", "xfreerdp", "no X display and Xvfb did not start");
            return 1;
        }
        display = *own;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display);
    environment.insert("QT_QPA_PLATFORM", "xcb");
    Display *x = XOpenDisplay(qPrintable(display));
    if (!x) {
        bench::printPeerFailure("key-to-picture over RDP, ms", "xfreerdp", "cannot open the X display " + display);
        return 1;
    }
    // Both viewers side by side must fit on it.
    const int screenWidth = DisplayWidth(x, DefaultScreen(x)), screenHeight = DisplayHeight(x, DefaultScreen(x));
    if (screenWidth < 2 * kWidth + 20 || screenHeight < kHeight + 60) {
        bench::printPeerFailure("key-to-picture over RDP, ms", "xfreerdp",
                                QString("the display %1 is %2x%3, smaller than the two viewers side by side (%4x%5)")
                                    .arg(display)
                                    .arg(screenWidth)
                                    .arg(screenHeight)
                                    .arg(2 * kWidth + 20)
                                    .arg(kHeight + 60));
        XCloseDisplay(x);
        return 1;
    }

    std::vector<Viewer> viewers;
    const auto start = [&](const QString &name, const QString &program, const QStringList &arguments) {
        Viewer v;
        v.name = name;
        v.title = "obre-rdp-latency-" + name;
        v.process = std::make_unique<QProcess>();
        v.process->setProcessEnvironment(environment);
        v.process->setStandardOutputFile(QProcess::nullDevice());
        v.process->setStandardErrorFile(QProcess::nullDevice());
        v.process->start(program, arguments);
        v.process->waitForStarted(10000);
        viewers.push_back(std::move(v));
    };
    const QString port = QString::number(server.port());
    start("obre", QCoreApplication::applicationFilePath(), {"--subject", server.host(), port, server.fingerprint()});
    start("xfreerdp", "/usr/bin/xfreerdp",
          {"/v:" + server.host() + ":" + port, "/cert:ignore", QString("/size:%1x%2").arg(kWidth).arg(kHeight),
           "/t:obre-rdp-latency-xfreerdp", "/window-position:0x0", "-grab-keyboard"});

    QElapsedTimer waited;
    waited.start();
    for (Viewer &v : viewers) {
        if (!bench::waitForWindow(x, v, waited)) {
            bench::printPeerFailure("key-to-picture over RDP, ms", v.name, "its window did not appear");
            return 1;
        }
        // The top left of the remote screen, where the xterm is.
        v.watched.width = 600;
        v.watched.height = 300;
    }
    QThread::msleep(3000); // both connected and showing the desktop

    std::mt19937 rng(11);
    for (int i = 0; i < samples + 2; ++i) {
        for (Viewer &v : viewers) {
            // The remote pointer over the xterm, which has the keyboard on a display without a
            // window manager.
            XWindowAttributes a{};
            XGetWindowAttributes(x, v.watched.window, &a);
            Window child = 0;
            int rx = 0, ry = 0;
            XTranslateCoordinates(x, v.watched.window, DefaultRootWindow(x), 100, 100, &rx, &ry, &child);
            XTestFakeMotionEvent(x, -1, rx, ry, CurrentTime);
            XFlush(x);
            QThread::msleep(60);
            const double ms = bench::pressAndTime(x, v.watched, XK_a, 3000);
            bench::pressAndTime(x, v.watched, XK_BackSpace, 3000);
            if (i >= 2 && ms >= 0)
                v.samples.push_back(ms);
            QThread::msleep(120 + rng() % 80); // the other viewer shows the same change meanwhile
        }
    }

    std::printf("key-to-picture over RDP (server %dx%d, xterm running cat), %d samples each\n", kWidth, kHeight,
                samples);
    std::printf("%-10s %10s %10s %8s\n", "viewer", "median ms", "p90 ms", "missed");
    for (const Viewer &v : viewers)
        std::printf("%-10s %10.1f %10.1f %8d\n", qPrintable(v.name), bench::percentile(v.samples, 0.5),
                    bench::percentile(v.samples, 0.9), samples - int(v.samples.size()));
    int result = 0;
    if (viewers[1].samples.size() < size_t(samples) / 2) {
        bench::printPeerFailure("key-to-picture over RDP, ms", "xfreerdp", "its echo was not seen");
        result = 1;
    } else if (viewers[0].samples.size() < size_t(samples) / 2) {
        std::fprintf(stderr, "the OBRE viewer's echo was not seen\n");
        result = 1;
    } else {
        const double ours = bench::percentile(viewers[0].samples, 0.5);
        const double theirs = bench::percentile(viewers[1].samples, 0.5);
        bench::printSummary({"key-to-picture over RDP median, ms", ours, "xfreerdp", theirs, "<= 1.0", ours <= theirs});
    }
    bench::endAll(viewers);
    XCloseDisplay(x);
    if (xvfb.state() != QProcess::NotRunning) {
        xvfb.terminate();
        xvfb.waitForFinished(3000);
    }
    server.stop();
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 4 && std::strcmp(argv[1], "--subject") == 0)
        return runSubject(argc, argv);
    QCoreApplication app(argc, argv);
    return runProber(argc, argv);
}
