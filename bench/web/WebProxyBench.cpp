// What the loopback TLS proxy costs: a page and its 200 sub-resources fetched the way a browser
// does (six connections per host) through the proxy and directly from the same HTTPS server,
// and the throughput of a 100 MB download both ways; and the request framing of a head of almost
// 1 MB that arrives in small pieces.
#include "TestCertificates.h"
#include "BenchRuns.h"
#include "BenchSummary.h"
#include "TestHome.h"
#include "TestHttpServer.h"

#include "platform/ProcessRunner.h"
#include "web/OBRETLSProxyManager.h"
#include "web/ProxyRequestStream.h"
#include "web/TrustedCertificateStore.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>

#include <benchmark/benchmark.h>

#include <memory>

using namespace obre;

namespace {

constexpr int subResources = 200;
constexpr qint64 downloadBytes = 100LL * 1024 * 1024;

struct World {
    std::optional<test::TestCertificates> certs;
    test::TestHttpServer server;
    TrustedCertificateStore trust;
    std::unique_ptr<OBRETLSProxyManager> proxies;
    OBRETLSProxy *proxy = nullptr;
    QString caFile; // the test CA for curl
    QString error;
};

World *world = nullptr;

bool waitFor(const std::function<bool()> &done, int ms = 300000)
{
    const QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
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
    return viaProxy ? world->proxy->localURL(path) : world->server.url(path);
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
void curlDownload(benchmark::State &state, bool viaProxy)
{
    if (!world->error.isEmpty()) {
        state.SkipWithError(world->error.toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        ProcessSpec spec;
        spec.program = QStringLiteral("/usr/bin/curl");
        spec.arguments = {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-w"),
                          QStringLiteral("%{size_download}")};
        if (viaProxy)
            spec.arguments << QStringLiteral("-H")
                           << QStringLiteral("X-OBRE-Proxy-Token: ") + QString::fromLatin1(world->proxy->token());
        else
            spec.arguments << QStringLiteral("--cacert") << world->caFile;
        spec.arguments << urlFor(QStringLiteral("/download"), viaProxy).toString();
        spec.timeout = std::chrono::minutes(5);
        ProcessRunner curl(spec);
        std::optional<ProcessResult> result;
        QObject::connect(&curl, &ProcessRunner::finished, [&](const ProcessResult &r) { result = r; });
        curl.start();
        if (!waitFor([&] { return result.has_value(); }) || result->exit != ProcessExit::exited || result->exitCode != 0
            || result->standardOutput.trimmed() != QByteArray::number(downloadBytes)) {
            state.SkipWithError("curl's download failed or was short");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * downloadBytes);
}

void BM_PageWith200SubResourcesDirect(benchmark::State &state) { pageLoad(state, false); }
void BM_PageWith200SubResourcesThroughProxy(benchmark::State &state) { pageLoad(state, true); }
void BM_Download100MBDirect(benchmark::State &state) { download(state, false); }
void BM_Download100MBThroughProxy(benchmark::State &state) { download(state, true); }
void BM_Download100MBCurlDirect(benchmark::State &state) { curlDownload(state, false); }
void BM_Download100MBCurlThroughProxy(benchmark::State &state) { curlDownload(state, true); }

BENCHMARK(BM_HeadOf1MBInPieces)->Arg(64)->Arg(1460)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageWith200SubResourcesDirect)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_PageWith200SubResourcesThroughProxy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_Download100MBDirect)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Download100MBThroughProxy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Download100MBCurlDirect)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Download100MBCurlThroughProxy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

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
        w.server.route("GET", QStringLiteral("/page"), [](const test::HttpRequest &) {
            QByteArray html = "<html><head>";
            for (int i = 0; i < subResources; ++i)
                html += "<link rel=stylesheet href=/asset/" + QByteArray::number(i) + ".css>";
            return test::HttpResponse::text(html + "</head><body>page</body></html>", 200, "text/html");
        });
        w.server.route("GET", QStringLiteral("/asset/{name}"), [](const test::HttpRequest &) {
            return test::HttpResponse::text(QByteArray(4096, 'c'), 200, "text/css");
        });
        const QByteArray body(downloadBytes, 'd');
        w.server.route("GET", QStringLiteral("/download"), [body](const test::HttpRequest &) {
            return test::HttpResponse::text(body, 200, "application/octet-stream");
        });
        w.server.listenTls(w.certs->serverConfiguration());
        w.caFile = home.root() + QStringLiteral("/bench-ca.pem");
        if (QFile ca(w.caFile); ca.open(QIODevice::WriteOnly))
            ca.write(w.certs->caCertificate().toPem());
        w.proxies = std::make_unique<OBRETLSProxyManager>(w.trust);
        w.proxies->extraCaCertificates = {w.certs->caCertificate()};
        if (auto proxy = w.proxies->acquire(QStringLiteral("127.0.0.1"), w.server.port()); proxy)
            w.proxy = *proxy;
        else
            w.error = proxy.error().description();
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    bench::CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    w.proxies.reset();
    // 100 MiB by curl through the loopback proxy beside curl's own TLS download, same run.
    const auto ours = reporter.realTime("BM_Download100MBCurlThroughProxy");
    const auto theirs = reporter.realTime("BM_Download100MBCurlDirect");
    if (!theirs) {
        bench::printPeerFailure("100 MiB download through the TLS proxy, ms", "curl direct", "it did not run");
        return 1;
    }
    if (!ours)
        return 1;
    bench::printSummary({"100 MiB download through the TLS proxy, ms", *ours, "curl direct", *theirs, "<= 1.5",
                         *ours <= 1.5 * *theirs});
    return 0;
}
