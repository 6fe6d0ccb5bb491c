// Host probes at scale and the parsers of the probe scripts. Prints:
//  - each parser (inventory, metrics, drill-down sections) on 1 MB of output, best of 5;
//  - 50 hosts (one sshd on 50 loopback ports) metrics-probed with at most 4 in flight, as the
//    monitoring refresh loop does: probes per second, and the UI-thread time spent applying
//    each result (mean and longest).
// Run: build/bench/obre_bench_monitoring [--parsers]. Not run as a test.
#include "FreePort.h"
#include "SshdFixture.h"
#include "TestHome.h"
#include "model/KnownHosts.h"
#include "monitoring/DashboardDrilldown.h"
#include "monitoring/HostInventory.h"
#include "monitoring/HostMetricsService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFutureWatcher>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace obre;

namespace {

constexpr int hostCount = 50;
// Checked against the service's in-flight set before each start in probes().
constexpr int maxInFlight = 4;

// Times every event delivered to a probe run or its parse watcher: applying a result
// happens there, on the UI thread.
class TimedApplication : public QCoreApplication {
public:
    using QCoreApplication::QCoreApplication;
    // Summed over all timed deliveries. One result can take several events, so the report divides
    // this by finished hosts, not by deliveries.
    qint64 appliedNs = 0;
    qint64 longestNs = 0;
    int deliveries = 0;

    bool notify(QObject *receiver, QEvent *event) override
    {
        const bool probe = qobject_cast<HostProbeRun *>(receiver) || qobject_cast<QFutureWatcherBase *>(receiver);
        if (!probe)
            return QCoreApplication::notify(receiver, event);
        // Class name and event type are read before delivery, because handling the event may
        // delete the receiver. Nothing below touches it again.
        const char *className = receiver->metaObject()->className();
        const int type = int(event->type());
        QElapsedTimer timer;
        timer.start();
        // Delivery is synchronous, so the time includes every directly connected slot that runs
        // because of the event, the inFlightChanged handler in probes() among them.
        const bool result = QCoreApplication::notify(receiver, event);
        const qint64 ns = timer.nsecsElapsed();
        appliedNs += ns;
        // Printed after the time is taken, so the output does not inflate this delivery's figure.
        if (qEnvironmentVariableIsSet("OBRE_BENCH_DETAIL"))
            std::fprintf(stderr, "%s %d %.3f\n", className, type, ns / 1e6);
        longestNs = std::max(longestNs, ns);
        ++deliveries;
        return result;
    }
};

// Runs the work five times and keeps the fastest, which drops runs slowed by cold caches or other
// processes. The start value of 1e9 ms only has to exceed any real run.
double bestMs(const std::function<void()> &work)
{
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

// Repeats whole lines after one head until the text reaches 1,048,576 characters, so it may
// overshoot by part of a line. The inputs are plain ASCII, where one character is one byte of
// UTF-8.
QString oneMegabyte(const QString &head, const QString &line)
{
    QString text = head;
    while (text.size() < 1024 * 1024)
        text += line;
    return text;
}

void parsers()
{
    const QUuid id = QUuid::createUuid();
    const QString inventory = oneMegabyte(QStringLiteral("OS_FAMILY:Linux\nKERNEL:6.1.0-18-amd64\n"),
                                          QStringLiteral("CPU_MODEL: AMD EPYC 7763 64-Core Processor\nRAM_KB:264050000\n"));
    // Builds one long TOP_PROCS line whose names repeat after distinctNames entries. With 500 the
    // names cycle from worker-0 to worker-499. An entry has at least 14 characters, so 1 MB holds
    // fewer than 75,000 of them and 1 << 30 is never reached: every name is new.
    const auto metricsOutput = [](int distinctNames) {
        QString procs = QStringLiteral("TOP_PROCS:");
        for (int i = 0; procs.size() < 1024 * 1024; ++i)
            procs += QStringLiteral("worker-%1|12.5;").arg(i % distinctNames);
        return QStringLiteral("OS_FAMILY:Linux\nCPU_USAGE_PCT:42\nRAM_TOTAL_KB:16777216\n") + procs;
    };
    const QString metrics = metricsOutput(500);
    const QString metricsDistinct = metricsOutput(1 << 30);
    const QString sections = oneMegabyte(
        QStringLiteral("__DD__CPU_PROCS\n"),
        QStringLiteral("root      1234  2.5  0.3 172000 12000 ?  Ss   10:00   0:05 /usr/lib/systemd/systemd\n__DD__X\n"));
    // Each result feeds this volatile, so the compiler cannot drop the parsing as unused.
    volatile qsizetype sink = 0;
    std::printf("parser (1 MB)         best of 5\n");
    // The optional is dereferenced directly here, as is the result of parseMetrics below, so the
    // made-up texts must remain something the parsers accept.
    std::printf("inventory             %7.2f ms\n",
                bestMs([&] { sink = sink + HostInventory::parse(inventory, id).cpuModel->size(); }));
    std::printf("metrics               %7.2f ms  (500 process names)\n",
                bestMs([&] { sink = sink + parseMetrics(metrics, id)->topProcesses.size(); }));
    std::printf("metrics               %7.2f ms  (every process name new)\n",
                bestMs([&] { sink = sink + parseMetrics(metricsDistinct, id)->topProcesses.size(); }));
    std::printf("drill-down sections   %7.2f ms\n",
                bestMs([&] { sink = sink + DrilldownSections::parse(sections).sections.size(); }));
}

int probes(TimedApplication &app)
{
    // sshd listens on at most 16 sockets: four servers share the 50 ports.
    constexpr int servers = 4;
    // Owns the servers for the whole run. The raw pointers in ports stay valid while this vector
    // grows, because only the unique_ptrs move.
    std::vector<std::unique_ptr<test::SshdFixture>> fixtures;
    QList<std::pair<quint16, test::SshdFixture *>> ports;
    for (int f = 0; f < servers; ++f) {
        // Spreads the remainder over the first servers: 50 ports over 4 servers give 13, 13, 12
        // and 12, all within the limit of 16.
        const int share = hostCount / servers + (f < hostCount % servers ? 1 : 0);
        QStringList lines;
        QList<quint16> extra;
        // Starts at 1 because the fixture brings one port of its own, so a share of 13 needs 12
        // extra Port lines.
        for (int i = 1; i < share; ++i) {
            extra << test::freeLoopbackPort();
            lines << QStringLiteral("Port %1").arg(extra.last());
        }
        auto sshd = std::make_unique<test::SshdFixture>(test::SshdFixture::Options{false, lines});
        if (const auto started = sshd->start(); !started) {
            std::fprintf(stderr, "sshd: %s\n", qPrintable(started.error()));
            return 1;
        }
        ports << std::pair{sshd->port(), sshd.get()};
        for (const quint16 port : extra)
            ports << std::pair{port, sshd.get()};
        fixtures.push_back(std::move(sshd));
    }
    // The host keys must be on disk before the first ssh child starts, or the hosts would be
    // unknown to it. Ports other than 22 use the "[address]:port" form, and all ports of one
    // server share its key.
    QFile knownHosts(appKnownHostsPath());
    knownHosts.open(QIODevice::Append);
    for (const auto &[port, sshd] : ports)
        knownHosts.write(QStringLiteral("[127.0.0.1]:%1 %2\n").arg(port).arg(sshd->hostPublicKey()).toUtf8());
    knownHosts.close();
    test::SshdFixture &sshd = *fixtures.front();

    HostProbeEnvironment env;
    // Keeps the user's own ssh set-up out of the measurement: no configuration file, no agent, and
    // only the identities named here.
    env.leadingOptions = {QStringLiteral("-F"), QStringLiteral("/dev/null"), QStringLiteral("-o"),
                          QStringLiteral("IdentitiesOnly=yes"), QStringLiteral("-o"), QStringLiteral("IdentityAgent=none")};
    // The options are common to all probes, so the client key of each server is listed and
    // whichever server is reached can find its own.
    for (const auto &fixture : fixtures)
        env.leadingOptions << QStringLiteral("-i") << fixture->clientKeyPath();
    HostMetricsService service(env);
    QList<Session> hosts;
    for (const auto &[port, server] : ports) {
        Session s;
        s.name = QStringLiteral("host-%1").arg(port);
        s.host = sshd.host();
        s.port = port;
        s.username = sshd.userName();
        hosts << s;
    }
    qsizetype next = 0;
    int done = 0;
    int failed = 0;
    qint64 startNs = 0;
    // Starts probes until four are in flight or no host is left. It runs once at the start and
    // again after changes, so a finished probe makes room for the next host.
    const auto fill = [&] {
        QElapsedTimer timer;
        timer.start();
        while (next < hosts.size() && service.inFlight().size() < maxInFlight)
            service.beginProbe(hosts[next++], true);
        startNs += timer.nsecsElapsed();
    };
    // Counts are rebuilt from every host's state on each signal, so several signals for one host
    // cannot count it twice.
    QObject::connect(&service, &HostMetricsService::inFlightChanged, [&] {
        done = 0;
        failed = 0;
        for (const Session &s : hosts) {
            const MetricsProbeState state = service.state(s.id);
            // A failed host counts as done too, otherwise one failure would keep the loop running
            // until the time limit.
            done += state.metrics() || state.failure() ? 1 : 0;
            failed += state.failure() ? 1 : 0;
        }
        // Starting the next probe through the event loop also keeps beginProbe from being entered
        // while the service is still emitting this signal.
        if (done == hosts.size())
            app.quit();
        else
            QTimer::singleShot(0, &app, fill); // the next start is timed on its own
    });
    QElapsedTimer wall;
    wall.start();
    QTimer::singleShot(0, fill);
    // Ends the run after ten minutes even if some probes never finish. Those hosts leave done
    // below 50, which gives exit status 1.
    QTimer::singleShot(600000, &app, &QCoreApplication::quit);
    app.exec();
    const double seconds = wall.nsecsElapsed() / 1e9;
    std::printf("\n%d hosts, at most %d in flight: %d probed (%d failed) in %.2f s = %.1f probes/s\n", hostCount,
                maxInFlight, done, failed, seconds, done / seconds);
    // The mean is per finished host, while the longest is a single delivery: 100 ms in total over
    // 50 hosts gives a mean of 2 ms, however many events carried it.
    std::printf("UI thread per applied result: mean %.3f ms, longest %.3f ms (%d deliveries)\n",
                app.deliveries ? app.appliedNs / 1e6 / done : 0.0, app.longestNs / 1e6, app.deliveries);
    std::printf("UI thread per probe start (ssh child launched): mean %.3f ms\n", startNs / 1e6 / hosts.size());
    // Succeeds only when every host has a result and none failed, so a script can rely on the exit
    // status.
    return done == hosts.size() && failed == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    // Created before the application and before any path is looked up, and kept until main
    // returns.
    test::TestHome home;
    TimedApplication app(argc, argv);
    parsers();
    if (app.arguments().contains(QStringLiteral("--parsers")))
        return 0;
    return probes(app);
}
