#include "platform/PtyProcess.h"
#include "security/ArgumentValidator.h"

#include <QEventLoop>
#include <QStringList>

#include <benchmark/benchmark.h>

using namespace obre;

// Every host that reaches ssh passes the validator; inventories hold thousands.
static void BM_ArgumentValidatorHost(benchmark::State &state)
{
    const QStringList hosts{"db-1.prod.example.com", "10.0.12.7", "fe80::1%eth0", "-oProxyCommand=x", "a b"};
    for (auto _ : state) {
        for (const QString &host : hosts)
            benchmark::DoNotOptimize(ArgumentValidator::host(host));
    }
    state.SetItemsProcessed(state.iterations() * hosts.size());
}
BENCHMARK(BM_ArgumentValidatorHost);

// Output through a pseudo-terminal to the event loop: the ceiling for a terminal tab.
static void BM_PtyThroughput(benchmark::State &state)
{
    const qint64 bytes = state.range(0);
    QProcessEnvironment env;
    env.insert("PATH", "/usr/bin:/bin");
    for (auto _ : state) {
        PtyProcess process;
        qint64 received = 0;
        QEventLoop loop;
        QObject::connect(&process, &PtyProcess::dataReceived, [&](const QByteArray &data) { received += data.size(); });
        QObject::connect(&process, &PtyProcess::finished, &loop, &QEventLoop::quit);
        if (!process.start("head", {"-c", QString::number(bytes), "/dev/zero"}, env)) {
            state.SkipWithError("cannot start head");
            return;
        }
        loop.exec();
        if (received != bytes) {
            state.SkipWithError("bytes lost");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_PtyThroughput)->Arg(8 << 20)->Unit(benchmark::kMillisecond);
