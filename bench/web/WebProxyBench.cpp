// What the loopback TLS proxy costs: a page and its 200 sub-resources fetched the way a browser
// does (six connections per host) through the proxy and directly from the same HTTPS server,
// and the throughput of a 100 MB download both ways; and the request framing of a head of almost
// 1 MB that arrives in small pieces. The server is nginx serving files from the page cache, about
// as fast as the link: a slower peer hides the proxy's own cost. Direct and proxied fetches
// alternate round by round, so a neighbour's load falls on both alike.
#include "TestCertificates.h"
#include "BenchRuns.h"
#include "BenchSummary.h"
#include "TestHome.h"
#include "FreePort.h"

#include "platform/ProcessRunner.h"
#include "web/OBRETLSProxyManager.h"
#include "web/ProxyRequestStream.h"
#include "web/TrustedCertificateStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QDeadlineTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <signal.h>

using namespace obre;

namespace {

constexpr int subResources = 200;
constexpr qint64 downloadBytes = 100LL * 1024 * 1024;
constexpr int rounds = 5;

// nginx in the foreground, one worker, serving a folder over HTTPS on a loopback port; stopped by
// its pid.
class NginxPeer {
public:
    ~NginxPeer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_process.processId()), SIGTERM);
            if (!m_process.waitForFinished(10000))
                m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

    // The reason when it does not answer.
    QString start(const QString &dir, const test::TestCertificates &certs)
    {
        m_port = test::freeLoopbackPort();
        const QString config = dir + QStringLiteral("/nginx.conf");
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot write ") + config;
        file.write(QStringLiteral("daemon off;\nmaster_process off;\nworker_processes 1;\n"
                                  "pid %1/nginx.pid;\nerror_log %1/error.log warn;\n"
                                  "events { worker_connections 1024; }\n"
                                  "http {\n access_log off;\n sendfile on;\n tcp_nopush on;\n"
                                  " keepalive_requests 100000;\n default_type application/octet-stream;\n"
                                  " client_body_temp_path %1/tmp;\n proxy_temp_path %1/tmp;\n"
                                  " fastcgi_temp_path %1/tmp;\n uwsgi_temp_path %1/tmp;\n scgi_temp_path %1/tmp;\n"
                                  " server {\n  listen 127.0.0.1:%2 ssl;\n  ssl_certificate %3;\n"
                                  "  ssl_certificate_key %4;\n  root %1/www;\n }\n}\n")
                       .arg(dir, QString::number(m_port), certs.serverCertificatePath(), certs.serverKeyPath())
                       .toUtf8());
        file.close();
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("/usr/sbin/nginx"), {QStringLiteral("-c"), config, QStringLiteral("-p"), dir,
                                                            QStringLiteral("-e"), dir + QStringLiteral("/error.log")});
        if (!m_process.waitForStarted(10000))
            return QStringLiteral("nginx did not start (scripts/install-deps installs it): ") + m_process.errorString();
        const QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
            QTcpSocket probe;
            probe.connectToHost(QStringLiteral("127.0.0.1"), m_port);
            if (probe.waitForConnected(500))
                return {};
            QThread::msleep(50);
        }
        m_process.waitForFinished(100);
        QFile log(dir + QStringLiteral("/error.log"));
        log.open(QIODevice::ReadOnly);
        return QStringLiteral("nginx did not listen: ") + QString::fromUtf8(m_process.readAll() + log.readAll()).trimmed();
    }

    quint16 port() const { return m_port; }

private:
    QProcess m_process;
    quint16 m_port = 0;
};

struct World {
    std::optional<test::TestCertificates> certs;
    NginxPeer server;
    TrustedCertificateStore trust;
    std::unique_ptr<OBRETLSProxyManager> proxies;
    OBRETLSProxy *proxy = nullptr;
    QString caFile; // the test CA for curl
    QString error;
};

World *world = nullptr;

// Sleeps between events: a loop that polls keeps a core busy and takes it from the proxy's thread,
// nginx and curl, more so the more of them run.
bool waitFor(const std::function<bool()> &done, int ms = 300000)
{
    const QDeadlineTimer deadline(ms);
    QTimer wake;
    wake.start(100);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return done();
}

QNetworkRequest requestFor(const QUrl &url, bool viaProxy)
{
    QNetworkRequest request(url);
    if (viaProxy) {
        request.setRawHeader("X-OBRE-Proxy-Token", world->proxy->token());
    } else {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificate(world->certs->caCertificate());
        request.setSslConfiguration(tls);
    }
    return request;
}

QUrl urlFor(const QString &path, bool viaProxy)
{
    if (viaProxy)
        return world->proxy->localURL(path);
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(world->server.port()).arg(path));
}

// The page, then its sub-resources all at once; the time until the last has arrived.
void pageLoad(benchmark::State &state, bool viaProxy)
{
    if (!world->error.isEmpty()) {
        state.SkipWithError(world->error.toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        QNetworkAccessManager network;
        int pending = 1 + subResources;
        bool failed = false;
        const auto fetch = [&](const QString &path) {
            QNetworkReply *reply = network.get(requestFor(urlFor(path, viaProxy), viaProxy));
            QObject::connect(reply, &QNetworkReply::finished, reply, [&, reply] {
                failed |= reply->error() != QNetworkReply::NoError || reply->readAll().isEmpty();
                --pending;
                reply->deleteLater();
            });
            return reply;
        };
        QNetworkReply *page = fetch(QStringLiteral("/page"));
        QObject::connect(page, &QNetworkReply::finished, page, [&] {
            for (int i = 0; i < subResources; ++i)
                fetch(QStringLiteral("/asset/%1.css").arg(i));
        });
        if (!waitFor([&] { return pending == 0; }) || failed) {
            state.SkipWithError("a request failed or timed out");
            return;
        }
    }
}

void download(benchmark::State &state, bool viaProxy)
{
    if (!world->error.isEmpty()) {
        state.SkipWithError(world->error.toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        QNetworkAccessManager network;
        QNetworkReply *reply = network.get(requestFor(urlFor(QStringLiteral("/download"), viaProxy), viaProxy));
        qint64 received = 0;
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] { received += reply->readAll().size(); });
        if (!waitFor([&] { return reply->isFinished(); }) || received != downloadBytes) {
            state.SkipWithError("the download failed or was short");
            return;
        }
        delete reply;
    }
    state.SetBytesProcessed(state.iterations() * downloadBytes);
}

// Each piece costs its own bytes only, however much of the head is pending.
void BM_HeadOf1MBInPieces(benchmark::State &state)
{
    const QByteArray head = "GET / HTTP/1.1\r\nHost: x\r\nX-Pad: " + QByteArray(999'000, 'p') + "\r\n\r\n";
    const qsizetype piece = state.range(0);
    for (auto _ : state) {
        ProxyRequestStream stream;
        qsizetype heads = 0;
        for (qsizetype at = 0; at < head.size(); at += piece)
            heads += stream.feed(head.mid(at, piece)).size();
        if (heads != 1) {
            state.SkipWithError("the head was not found once");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * head.size());
}

// The same download by curl in a process of its own, as a browser would fetch it: the test
// server, the proxy and the client then do not share one thread, and the proxy's own cost
// shows beside the direct fetch.
// curl fetching the paths, six at a time; the bytes it received, none when it failed.
std::optional<qint64> curl(const QStringList &paths, bool viaProxy)
{
    ProcessSpec spec;
    spec.program = QStringLiteral("/usr/bin/curl");
    spec.arguments = {QStringLiteral("-s"), QStringLiteral("--fail"), QStringLiteral("-w"),
                      QStringLiteral("%{size_download}\\n")};
    if (paths.size() > 1)
        spec.arguments << QStringLiteral("--parallel") << QStringLiteral("--parallel-max") << QStringLiteral("6");
    if (viaProxy)
        spec.arguments << QStringLiteral("-H")
                       << QStringLiteral("X-OBRE-Proxy-Token: ") + QString::fromLatin1(world->proxy->token());
    else
        spec.arguments << QStringLiteral("--cacert") << world->caFile;
    for (const QString &path : paths)
        spec.arguments << QStringLiteral("-o") << QStringLiteral("/dev/null") << urlFor(path, viaProxy).toString();
    spec.timeout = std::chrono::minutes(5);
    ProcessRunner runner(spec);
    std::optional<ProcessResult> result;
    QObject::connect(&runner, &ProcessRunner::finished, [&](const ProcessResult &r) { result = r; });
    runner.start();
    if (!waitFor([&] { return result.has_value(); }) || result->exit != ProcessExit::exited || result->exitCode != 0)
        return std::nullopt;
    qint64 bytes = 0;
    for (const QByteArray &line : result->standardOutput.split('\n'))
        bytes += line.trimmed().toLongLong();
    return bytes;
}

void curlDownload(benchmark::State &state, bool viaProxy)
{
    if (!world->error.isEmpty()) {
        state.SkipWithError(world->error.toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        if (curl({QStringLiteral("/download")}, viaProxy) != downloadBytes) {
            state.SkipWithError("curl's download failed or was short");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * downloadBytes);
}

// The page, then its sub-resources over six connections, by curl.
void curlPage(benchmark::State &state, bool viaProxy)
{
    if (!world->error.isEmpty()) {
        state.SkipWithError(world->error.toStdString().c_str());
        return;
    }
    QStringList assets;
    for (int i = 0; i < subResources; ++i)
        assets << QStringLiteral("/asset/%1.css").arg(i);
    for (auto _ : state) {
        const auto page = curl({QStringLiteral("/page")}, viaProxy);
        if (!page || *page == 0 || curl(assets, viaProxy) != qint64(subResources) * 4096) {
            state.SkipWithError("curl's page load failed or was short");
            return;
        }
    }
}

// Each subject once per round, direct before proxied, for every round. The closing rows compare
// curl's fetches: fetched directly, the in-process client decrypts on the bench's own thread,
// while through the proxy that work moves to the proxy's thread, so its rows flatter the proxy.
const struct Subject {
    const char *name;
    void (*run)(benchmark::State &, bool);
    bool viaProxy;
} subjects[] = {
    {"PageWith200SubResourcesDirect", pageLoad, false}, {"PageWith200SubResourcesThroughProxy", pageLoad, true},
    {"Download100MBDirect", download, false},           {"Download100MBThroughProxy", download, true},
    {"PageWith200SubResourcesCurlDirect", curlPage, false},
    {"PageWith200SubResourcesCurlThroughProxy", curlPage, true},
    {"Download100MBCurlDirect", curlDownload, false},   {"Download100MBCurlThroughProxy", curlDownload, true},
};

QString roundName(const char *subject, int round)
{
    return QStringLiteral("BM_%1/round:%2").arg(QLatin1String(subject)).arg(round);
}

std::optional<double> median(const bench::CollectingReporter &reporter, const char *subject)
{
    std::vector<double> times;
    for (int round = 1; round <= rounds; ++round) {
        const auto time = reporter.realTime(roundName(subject, round).toStdString());
        if (!time)
            return std::nullopt;
        times.push_back(*time);
    }
    std::ranges::sort(times);
    return times[times.size() / 2];
}

void summarize(const bench::CollectingReporter &reporter, const QString &figure, const char *ours,
               const char *theirs, const QString &peer)
{
    const auto direct = median(reporter, theirs);
    const auto proxied = median(reporter, ours);
    if (!direct)
        bench::printPeerFailure(figure, peer, world->error.isEmpty() ? QStringLiteral("it did not run") : world->error);
    else if (!proxied)
        bench::printFailure(figure, peer, QStringLiteral("a fetch through the proxy failed"));
    else
        bench::printSummary({figure, *proxied, peer, *direct, QStringLiteral("<= 1.1"), *proxied <= 1.1 * *direct});
}

} // namespace

int main(int argc, char **argv)
{
    test::TestHome home;
    QCoreApplication app(argc, argv);
    World w;
    world = &w;
    if (auto certs = test::TestCertificates::create(); certs)
        w.certs = *certs;
    else
        w.error = certs.error();
    if (w.certs) {
        const QString dir = home.root() + QStringLiteral("/nginx");
        QDir().mkpath(dir + QStringLiteral("/tmp"));
        QDir().mkpath(dir + QStringLiteral("/www/asset"));
        QByteArray html = "<html><head>";
        for (int i = 0; i < subResources; ++i) {
            html += "<link rel=stylesheet href=/asset/" + QByteArray::number(i) + ".css>";
            QFile asset(dir + QStringLiteral("/www/asset/%1.css").arg(i));
            if (asset.open(QIODevice::WriteOnly))
                asset.write(QByteArray(4096, 'c'));
        }
        if (QFile page(dir + QStringLiteral("/www/page")); page.open(QIODevice::WriteOnly))
            page.write(html + "</head><body>page</body></html>");
        if (QFile file(dir + QStringLiteral("/www/download")); file.open(QIODevice::WriteOnly)) {
            const QByteArray block(1024 * 1024, 'd');
            for (qint64 at = 0; at < downloadBytes; at += block.size())
                file.write(block);
        }
        w.error = w.server.start(dir, *w.certs);
        w.caFile = w.certs->caCertificatePath();
        w.proxies = std::make_unique<OBRETLSProxyManager>(w.trust);
        w.proxies->extraCaCertificates = {w.certs->caCertificate()};
        if (!w.error.isEmpty())
            w.proxies.reset();
        else if (auto proxy = w.proxies->acquire(QStringLiteral("127.0.0.1"), w.server.port()); proxy)
            w.proxy = *proxy;
        else
            w.error = proxy.error().description();
    }

    benchmark::RegisterBenchmark("BM_HeadOf1MBInPieces", BM_HeadOf1MBInPieces)->Arg(64)->Arg(1460)->Unit(
        benchmark::kMillisecond);
    for (int round = 1; round <= rounds; ++round) {
        for (const Subject &subject : subjects) {
            const bool page = QByteArrayView(subject.name).startsWith("Page");
            benchmark::RegisterBenchmark(roundName(subject.name, round).toStdString().c_str(),
                                         [subject](benchmark::State &state) { subject.run(state, subject.viaProxy); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(page ? 4 : 1);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    bench::CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    w.proxies.reset();
    // Medians of the alternating rounds, each through the loopback proxy beside the same fetch
    // made directly from nginx.
    summarize(reporter, QStringLiteral("page with 200 sub-resources by curl through the TLS proxy, ms"),
              "PageWith200SubResourcesCurlThroughProxy", "PageWith200SubResourcesCurlDirect",
              QStringLiteral("curl direct"));
    summarize(reporter, QStringLiteral("100 MiB download by curl through the TLS proxy, ms"),
              "Download100MBCurlThroughProxy", "Download100MBCurlDirect", QStringLiteral("curl direct"));
    return 0;
}
