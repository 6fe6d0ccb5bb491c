// Loading and saving the inventory the window is built for: 5,000 sessions and 500 tunnels.
#include "model/StorageManager.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace obre;

namespace {

// Builds the data all four benchmarks work on. Apart from the generated ids the content depends
// only on the index, so runs are comparable.
AppSavedData largeInventory()
{
    AppSavedData data;
    const QStringList groups{"DEV", "STAGING", "PROD"};
    for (int i = 0; i < 5000; ++i) {
        Session s;
        s.name = QStringLiteral("app-%1.eu-west.internal").arg(i);
        // The index is spread over the last three octets, so every host is distinct: 4999 becomes
        // 10.0.19.135.
        s.host = QStringLiteral("10.%1.%2.%3").arg(i / 65536).arg((i / 256) % 256).arg(i % 256);
        s.port = 22 + (i % 3);
        s.username = QStringLiteral("ops");
        s.type = i % 10 == 0 ? SessionType::rdp : SessionType::ssh;
        // Group and environment use the same remainder, so each group always goes with one
        // environment.
        s.group = groups[i % 3];
        s.environment = allEnvironments[size_t(i % 3)];
        s.subgroup = QStringLiteral("cluster-%1").arg(i % 40);
        s.notes = QStringLiteral("Rack %1, owner team-%2").arg(i % 97).arg(i % 13);
        // Optional fields are set on some sessions only, 1,000 site ids and 715 secret references,
        // so both the filled and the empty case are encoded and decoded.
        if (i % 5 == 0)
            s.siteId = QUuid::createUuid();
        if (i % 7 == 0)
            s.secretRef = QStringLiteral("kv/hosts/app-%1#password").arg(i);
        data.sessions << s;
    }
    for (int i = 0; i < 500; ++i) {
        TunnelConfig t;
        t.label = QStringLiteral("forward-%1").arg(i);
        t.localPort = QString::number(10000 + i);
        t.destinationAddress = QStringLiteral("10.1.0.%1").arg(i % 256);
        t.destinationPort = QStringLiteral("443");
        // Tunnel i points at session i, so every target exists. The sessions must be filled first
        // and number at least as many as the tunnels.
        t.targetSessionId = data.sessions[i].id;
        t.targetSessionName = data.sessions[i].name;
        data.tunnels << t;
    }
    for (int i = 0; i < 40; ++i)
        data.customSubgroups[groups[i % 3]] << QStringLiteral("cluster-%1").arg(i);
    data.groupOrder = {"LOCAL", "DEV", "STAGING", "PROD"};
    return data;
}

// Member order matters: the directory must exist before the manager takes its path, and it is
// removed only after the manager is gone.
struct Fixture {
    QTemporaryDir dir;
    StorageManager manager{StorageManager::defaultFileName, dir.path()};
    AppSavedData data = largeInventory();
};

Fixture &fixture()
{
    // Built on the first call and shared from then on, so the inventory is made once. The
    // benchmarks must leave its data unchanged.
    static Fixture f;
    return f;
}

void BM_Load(benchmark::State &state)
{
    Fixture &f = fixture();
    // Saving first gives the load a file even when this benchmark is run alone.
    f.manager.save(f.data);
    for (auto _ : state) {
        auto result = f.manager.load();
        benchmark::DoNotOptimize(result);
        // Any other alternative marks the run as failed, so a quick error is not reported as a
        // fast load.
        if (!std::holds_alternative<StorageLoadSuccess>(result))
            state.SkipWithError("load failed");
    }
}

void BM_Save(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state)
        if (!f.manager.save(f.data))
            state.SkipWithError("save failed");
}

// The two halves without the file system: what runs on the UI thread besides the write.
void BM_Decode(benchmark::State &state)
{
    const QByteArray bytes = fixture().data.encode();
    state.SetBytesProcessed(0);
    for (auto _ : state) {
        auto data = AppSavedData::decode(bytes);
        benchmark::DoNotOptimize(data);
    }
    // The iteration count is final only after the loop. The total is that count times the size of
    // one encoded inventory.
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

void BM_Encode(benchmark::State &state)
{
    // A reference, so no copy of the inventory is made, and the fixture is built before timing
    // starts.
    const AppSavedData &data = fixture().data;
    for (auto _ : state) {
        QByteArray bytes = data.encode();
        benchmark::DoNotOptimize(bytes);
    }
}

BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encode)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
