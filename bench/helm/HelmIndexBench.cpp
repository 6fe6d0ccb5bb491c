// Reading a repository index of 10,000 chart versions (2,000 charts of five versions each,
// with the fields real indexes carry), and storing and reading back its cache snapshot.
#include "helm/catalog/HelmCatalogModel.h"
#include "helm/catalog/HelmIndexParser.h"

#include <QJsonDocument>

#include <benchmark/benchmark.h>

using namespace obre;

namespace {

// Builds the index text in memory, so the benchmarks need neither a file nor a network. Each
// chart's versions run from 1.0.0 up to 1.4.0.
QString largeIndex(bool crlf)
{
    QString text = QStringLiteral("apiVersion: v1\nentries:\n");
    for (int c = 0; c < 2000; ++c) {
        text += QStringLiteral("  chart-%1:\n").arg(c, 4, 10, QLatin1Char('0'));
        for (int v = 0; v < 5; ++v) {
            // The first arg fills every %1 with the chart number and the second every %2 with the
            // version number: c = 12 and v = 3 give version 1.3.0 and an archive named
            // chart-12-1.3.0.tgz.
            text += QStringLiteral(
                        "  - annotations:\n      category: Database\n      licenses: Apache-2.0\n"
                        "    apiVersion: v2\n    appVersion: 16.%2.0\n"
                        "    created: \"2024-03-01T10:20:30.123456789Z\"\n"
                        "    dependencies:\n    - name: common\n      repository: oci://registry.example.org/charts\n"
                        "    description: Chart number %1, a database with replication and backups.\n"
                        "    digest: 3f5b1c1c0e2a4b7d9e8f6a5b4c3d2e1f0a9b8c7d6e5f4a3b2c1d0e9f8a7b6c5d\n"
                        "    home: https://example.org/charts/chart-%1\n"
                        "    icon: https://example.org/icons/chart-%1.svg\n"
                        "    keywords:\n    - database\n    - sql\n    - replication\n"
                        "    maintainers:\n    - name: Charts Team\n      url: https://example.org/team\n"
                        "    name: chart-%1\n"
                        "    sources:\n    - https://example.org/src/chart-%1\n"
                        "    urls:\n    - https://example.org/charts/chart-%1-1.%2.0.tgz\n"
                        "    version: 1.%2.0\n")
                        .arg(c)
                        .arg(v);
        }
    }
    text += QStringLiteral("generated: \"2024-03-01T10:20:30Z\"\n");
    // Converted once the text is complete, so the two variants differ in their line ends and
    // nothing else.
    if (crlf)
        text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return text;
}

// The text is built before the timed loop, so only parsing and the walk that counts versions are
// measured.
void parseIndex(benchmark::State &state)
{
    const QString text = largeIndex(state.range(0) != 0);
    qsizetype versions = 0;
    for (auto _ : state) {
        const auto charts = HelmIndexParser::parse(text, QStringLiteral("bench"));
        // Reset in each iteration, so the counter reports one pass (10,000 when every version is
        // read) rather than a sum over all iterations.
        versions = 0;
        for (const HelmChartEntry &chart : charts)
            versions += chart.versions.size();
        benchmark::DoNotOptimize(charts.data());
    }
    state.counters["versions"] = double(versions);
    // QString holds two bytes per UTF-16 unit, so this is the text's size in memory, about twice
    // that of the same ASCII text in a file.
    state.counters["MB"] = double(text.size() * 2) / 1e6;
}
BENCHMARK(parseIndex)->Arg(0)->Arg(1)->ArgNames({"crlf"})->Unit(benchmark::kMillisecond);

// The index is parsed once, outside the loop. Each iteration then times both directions as one
// figure: snapshot to compact JSON bytes, and those bytes back to a snapshot.
void snapshotRoundTrip(benchmark::State &state)
{
    const HelmCatalogSnapshot snapshot{QStringLiteral("bench"), QDateTime::currentDateTimeUtc(),
                                       HelmIndexParser::parse(largeIndex(false), QStringLiteral("bench"))};
    for (auto _ : state) {
        const QByteArray bytes = QJsonDocument(snapshot.toJson()).toJson(QJsonDocument::Compact);
        const auto back = HelmCatalogSnapshot::fromJson(QJsonDocument::fromJson(bytes).object());
        benchmark::DoNotOptimize(back->charts.data());
    }
}
BENCHMARK(snapshotRoundTrip)->Unit(benchmark::kMillisecond);

} // namespace
