#include "TestRegistry.h"

#include "MetricsFixture.h"
#include "kubernetes/metrics/MetricFigures.h"
#include "kubernetes/metrics/MetricsFetch.h"

#include <QSignalSpy>

#include <cmath>
#include <limits>

using namespace obre;
using namespace obre::test;
using kube::kNoFigure;

namespace {

const QString kNodeMetricsPath = QStringLiteral("/apis/metrics.k8s.io/v1beta1/nodes");
const QString kPodMetricsPath = QStringLiteral("/apis/metrics.k8s.io/v1beta1/pods");

void serveUsage(MetricsCluster &cluster, const QString &cpu, const QString &memory)
{
    KubernetesTestServer &server = cluster.server.server;
    server.upsert(KubernetesTestServer::nodeMetrics(QStringLiteral("node-a"), cpu, memory));
    server.upsert(KubernetesTestServer::podMetrics(
        QStringLiteral("shop"), QStringLiteral("web-1"),
        {{QStringLiteral("app"), {QStringLiteral("120m"), QStringLiteral("64Mi")}},
         {QString(), {QStringLiteral("30000000n"), QStringLiteral("1048576")}}}));
}

} // namespace

class KubernetesMetricsTest : public QObject {
    Q_OBJECT

private slots:
    // Quantities read as every other quantity of the program does (metrics-server writes CPU
    // in nanocores); what is no quantity or does not fit 64 bits is no figure.
    void quantitiesAndTexts()
    {
        struct Case {
            const char *text;
            std::optional<qint64> cpu;
            std::optional<qint64> bytes;
        };
        const Case cases[] = {
            {"", 0, 0},
            {"  750m\t", 750, 0},
            {"1", 1000, 1},
            {"0.5", 500, 0},
            {"0.0015", 1, 0},
            {"123456789n", 123, 0},
            {"1Gi", 1073741824000, 1073741824},
            {"1024Ki", 1048576000, 1048576},
            {"500M", 500000000000, 500000000},
            {"1.5Gi", 1610612736000, 1610612736},
            {"+5Mi", 5242880000, 5242880},
            {"m", std::nullopt, std::nullopt},
            {"abc", std::nullopt, std::nullopt},
            {"NaN", std::nullopt, std::nullopt},
            {"Inf", std::nullopt, std::nullopt},
            {"9E", std::nullopt, 9000000000000000000},
            {"10E", std::nullopt, std::nullopt}, // beyond 64 bits
            {"1e400", std::nullopt, std::nullopt},
        };
        for (const Case &c : cases) {
            const QString text = QString::fromLatin1(c.text);
            QCOMPARE(kube::parseCPUQuantity(text), c.cpu);
            QCOMPARE(kube::parseResourceQuantity(text), c.bytes);
        }
        QCOMPARE(kube::wholeAmount(std::nan("")), std::nullopt);
        QCOMPARE(kube::wholeAmount(-std::numeric_limits<double>::infinity()), std::nullopt);
        QCOMPARE(kube::wholeAmount(1e19), std::nullopt);
        QCOMPARE(kube::wholeAmount(-2.7), -2);

        QCOMPARE(kube::formatCores(999), "999m");
        QCOMPARE(kube::formatCores(1000), "1.00 cores");
        QCOMPARE(kube::formatCoresCompact(4000), "4 cores");
        QCOMPARE(kube::formatCoresCompact(1500), "1.5 cores");
        const std::pair<qint64, const char *> bytes[] = {
            {1023, "1023 B"},         {1024, "1 KiB"},          {1048575, "1023 KiB"}, {1048576, "1 MiB"},
            {1073741823, "1023 MiB"}, {1073741824, "1.00 GiB"}, {1610612736, "1.50 GiB"},
            {2147483647, "1.99 GiB"},
        };
        for (const auto &[value, text] : bytes)
            QCOMPARE(kube::formatBytes(value), QString::fromLatin1(text));
        QCOMPARE(kube::usageFraction(3000, 2000), 1.0);
        QCOMPARE(kube::usageFraction(5, 0), 0.0);

        QList<kube::MetricSample> samples;
        for (int i = 0; i < 25; ++i)
            kube::appendSample(samples, kube::makeSample(i, QString::number(i)), 20);
        QCOMPARE(samples.size(), 20);
        QCOMPARE(samples.first().value, 5.0);
        QCOMPARE(samples.last().value, 24.0);

        // The inspector's snapshot: without figures the node's own capacity, with a disk-only
        // entry no CPU or memory figure.
        kube::Node node;
        node.status = kube::NodeStatus{};
        node.status->capacity = kube::Labels{{QStringLiteral("cpu"), QStringLiteral("4")}};
        const kube::NodeMetricsSnapshot bare(std::nullopt, node);
        QCOMPARE(bare.cpu.display, "4 cores");
        QVERIFY(!bare.cpu.hasData);
        kube::NodeMetricState diskOnly = kube::NodeMetricState::empty(QStringLiteral("n"));
        diskOnly.hasDiskMetrics = true;
        diskOnly.diskUsedBytes = 1073741824;
        diskOnly.diskCapacity = 2147483648;
        const kube::NodeMetricsSnapshot disk(diskOnly, node);
        QVERIFY(!disk.cpu.hasData);
        QCOMPARE(disk.memory.display, kNoFigure);
        QCOMPARE(disk.disk.display, "1.00 GiB / 2.00 GiB");
        QCOMPARE(disk.cpu.display, "4"); // the state's capacity 0: the node's own text
        // A capacity text that reads as no whole millicore shows as written; figures without
        // disk metrics show no disk.
        node.status->capacity = kube::Labels{{QStringLiteral("cpu"), QStringLiteral("4n")}};
        const kube::NodeMetricsSnapshot tiny(std::nullopt, node);
        QCOMPARE(tiny.cpu.capText, "4n");
        QCOMPARE(tiny.cpu.display, "4n");
        QCOMPARE(tiny.cpu.percent, 0.0);
        kube::NodeMetricState busy = kube::NodeMetricState::empty(QStringLiteral("n"));
        busy.cpuRaw = QStringLiteral("1.50 cores");
        busy.cpuUsedMilli = 1500;
        busy.cpuCapacity = 1000;
        busy.memoryRaw = QStringLiteral("1 MiB");
        busy.memUsedBytes = 1048576;
        const kube::NodeMetricsSnapshot full(busy, node);
        QCOMPARE(full.cpu.display, "1.5 cores / 1 cores");
        QCOMPARE(full.cpu.percent, 1.0);
        QVERIFY(full.memory.hasData);
        QCOMPARE(full.memory.display, QStringLiteral("1 MiB / ") + kNoFigure);
        QVERIFY(!full.disk.hasData);
        QCOMPARE(full.disk.display, kNoFigure);
    }

    // The kubelet summary's file system: the image file system when the runtime reports one,
    // chosen before its capacity is looked at, otherwise the node's own; used bytes as given,
    // or what is not available, never below 0.
    void diskFiguresFromTheSummary()
    {
        using Fs = kube::NodeStatsSummary::FsStats;
        using Node = kube::NodeStatsSummary::NodeSummary;
        using Runtime = kube::NodeStatsSummary::RuntimeSummary;
        const Fs own{1000, std::nullopt, 250};
        const Fs image{4096, std::nullopt, 1024};
        struct Case {
            const char *name;
            std::optional<Node> node;
            std::optional<DiskFigures> figures; // capacity, used
            DiskSkip skip = DiskSkip::noFilesystem;
        };
        const Case cases[] = {
            {"image fs before fs", Node{own, Runtime{image}}, DiskFigures{4096, 1024}},
            {"fs alone", Node{own, std::nullopt}, DiskFigures{1000, 250}},
            {"runtime without image fs", Node{own, Runtime{std::nullopt}}, DiskFigures{1000, 250}},
            {"no node", std::nullopt, std::nullopt},
            {"no file system", Node{std::nullopt, std::nullopt}, std::nullopt},
            {"image fs without capacity", Node{own, Runtime{Fs{std::nullopt, 10, 5}}}, std::nullopt},
            {"image fs of capacity 0", Node{own, Runtime{Fs{0, std::nullopt, 0}}}, std::nullopt},
            {"used from available", Node{Fs{100, 30, std::nullopt}, std::nullopt}, DiskFigures{100, 70}},
            {"more available than capacity", Node{Fs{100, 120, std::nullopt}, std::nullopt}, DiskFigures{100, 0}},
            {"used before available", Node{Fs{100, 90, 40}, std::nullopt}, DiskFigures{100, 40}},
            {"neither used nor available", Node{Fs{100, std::nullopt, std::nullopt}, std::nullopt}, std::nullopt,
             DiskSkip::noUsedBytes},
        };
        for (const Case &c : cases) {
            const auto got = diskFigures(kube::NodeStatsSummary{c.node});
            QVERIFY2(got.has_value() == c.figures.has_value(), c.name);
            if (c.figures) {
                QVERIFY2(got->capacity == c.figures->capacity && got->used == c.figures->used, c.name);
            } else {
                QVERIFY2(got.error() == c.skip, c.name);
            }
        }
    }

    // Two clusters whose nodes have the same names keep their own figures; CPU and memory come
    // from metrics-server against the node's capacity, disk from the kubelet's summary (its
    // image filesystem when it has one), pods per container.
    void figuresAreKeptPerCluster()
    {
        MetricsFixture f(2);
        serveUsage(f.cluster(0), QStringLiteral("250m"), QStringLiteral("1Gi"));
        serveUsage(f.cluster(1), QStringLiteral("3000000000n"), QStringLiteral("8Gi"));
        f.cluster(0).server.server.nodeStatsSummaries.insert(QStringLiteral("node-a"),
                                                             statsSummary(100, std::nullopt, 120));
        f.cluster(1).server.server.nodeStatsSummaries.insert(QStringLiteral("node-a"),
                                                             statsSummary(1000, 250, std::nullopt, true));
        f.cluster(1).server.server.gzipThreshold = 0; // every answer compressed
        f.connect(0);
        f.connect(1);
        QVERIFY(f.waitFor([&] {
            const auto a = f.node(QStringLiteral("node-a"), 0);
            const auto b = f.node(QStringLiteral("node-a"), 1);
            return a && b && a->cpuCapacity == 4000 && b->cpuCapacity == 4000 && a->hasDiskMetrics
                && b->hasDiskMetrics && f.figures(0).isDiskAvailable();
        }));
        const auto a = *f.node(QStringLiteral("node-a"), 0);
        const auto b = *f.node(QStringLiteral("node-a"), 1);
        QCOMPARE(a.cpuUsedMilli, 250);
        QCOMPARE(a.cpuRaw, "250m");
        QCOMPARE(a.cpuPercent, 250.0 / 4000);
        QCOMPARE(a.memPercent, 1.0 / 16);
        QCOMPARE(a.memoryRaw, "1.00 GiB");
        QCOMPARE(a.diskUsedBytes, 0); // capacity 100, available 120
        QCOMPARE(a.diskPercent, 0.0);
        QCOMPARE(b.cpuUsedMilli, 3000);
        QCOMPARE(b.cpuRaw, "3.00 cores");
        QCOMPARE(b.memPercent, 0.5);
        QCOMPARE(b.diskCapacity, 1000); // the image filesystem, not the root one
        QCOMPARE(b.diskRaw, "250 B / 1000 B");
        QVERIFY(f.figures(0).isAvailable());
        QVERIFY(f.figures(0).isDiskAvailable());
        // node-b has no summary (its kubelet answers 503): no disk figures, no entry.
        QVERIFY(!f.node(QStringLiteral("node-b"), 0));

        QVERIFY(f.waitFor(
            [&] { return f.metrics.podMetrics(f.id(0), QStringLiteral("shop"), QStringLiteral("web-1")).has_value(); }));
        const auto pod = *f.metrics.podMetrics(f.id(0), QStringLiteral("shop"), QStringLiteral("web-1"));
        QCOMPARE(pod.cpuMilli, 150);
        QCOMPARE(pod.memBytes, 64 * 1048576 + 1048576);
        QCOMPARE(pod.containers.size(), 2);
        QCOMPARE(pod.containers.at(1).id, "?");
        QCOMPARE(pod.cpuSamples.last().value, 150.0);
        QVERIFY(f.figures(0).lastUpdated().has_value());
    }

    // A pod that the next answer no longer lists (deleted, or replaced by one of another name)
    // loses its figures; one still listed keeps its history.
    void podsNoLongerListedLoseTheirFigures()
    {
        MetricsFixture f;
        serveUsage(f.cluster(), QStringLiteral("250m"), QStringLiteral("1Gi"));
        KubernetesTestServer &server = f.cluster().server.server;
        server.upsert(KubernetesTestServer::podMetrics(QStringLiteral("shop"), QStringLiteral("db-1"),
                                                       {{QStringLiteral("db"), {QStringLiteral("10m"), QStringLiteral("1Mi")}}}));
        f.connect();
        const auto pod = [&](const char *name) {
            return f.metrics.podMetrics(f.id(), QStringLiteral("shop"), QString::fromLatin1(name));
        };
        QVERIFY(f.waitFor([&] { return pod("web-1") && pod("db-1") && pod("db-1")->cpuSamples.size() >= 2; }));
        QVERIFY(server.remove(QStringLiteral("pods.metrics.k8s.io"), QStringLiteral("shop"), QStringLiteral("web-1")));
        server.upsert(KubernetesTestServer::podMetrics(QStringLiteral("shop"), QStringLiteral("web-2"),
                                                       {{QStringLiteral("app"), {QStringLiteral("5m"), QStringLiteral("2Mi")}}}));
        QVERIFY(f.waitFor([&] { return pod("web-2").has_value(); }));
        QVERIFY(!pod("web-1"));
        QVERIFY(pod("db-1")->cpuSamples.size() >= 3);
        QCOMPARE(f.figures().podMetrics().size(), 2);
    }

    // Quantities that do not read, or overflow when summed, show as no figure.
    void unreadableUsageShowsNoFigure()
    {
        MetricsFixture f;
        KubernetesTestServer &server = f.cluster().server.server;
        server.upsert(KubernetesTestServer::nodeMetrics(QStringLiteral("node-a"), QStringLiteral("NaN"),
                                                        QStringLiteral("10E")));
        server.upsert(KubernetesTestServer::podMetrics(
            QStringLiteral("shop"), QStringLiteral("big"),
            {{QStringLiteral("a"), {QStringLiteral("9E"), QStringLiteral("9E")}},
             {QStringLiteral("b"), {QStringLiteral("9E"), QStringLiteral("9E")}}}));
        f.connect();
        QVERIFY(f.waitFor(
            [&] { return f.metrics.podMetrics(f.id(), QStringLiteral("shop"), QStringLiteral("big")).has_value(); }));
        const auto node = *f.node(QStringLiteral("node-a"));
        QCOMPARE(node.cpuRaw, kNoFigure);
        QCOMPARE(node.memoryRaw, kNoFigure);
        QVERIFY(node.cpuSamples.isEmpty());
        const auto pod = *f.metrics.podMetrics(f.id(), QStringLiteral("shop"), QStringLiteral("big"));
        QCOMPARE(pod.cpuRaw, kNoFigure);    // 9E cores in millicores do not fit
        QCOMPARE(pod.memoryRaw, kNoFigure); // two times 9E bytes do not fit
        QCOMPARE(pod.containers.at(0).cpuRaw, kNoFigure);
        QCOMPARE(pod.containers.at(0).memBytes, 9000000000000000000);
        QVERIFY(pod.cpuSamples.isEmpty());
    }

    // A cluster without metrics-server: three failed node requests make it unavailable; the
    // error text lasts to the end of that poll; nothing is asked afterwards.
    void missingMetricsServerCountsAsUnavailable()
    {
        MetricsFixture f(1, false);
        QStringList errors;
        QObject::connect(&f.figures(), &ClusterMetrics::statusChanged, &f.store,
                         [&] { errors << f.figures().lastError().value_or(QString()); });
        f.connect();
        QVERIFY(f.waitFor([&] { return f.figures().unavailableCount() == 3 && !f.figures().lastError(); }));
        QVERIFY(!f.figures().isAvailable());
        QVERIFY(errors.contains(QStringLiteral("metrics-server not available")));
        QCOMPARE(f.cluster().requestsTo(kNodeMetricsPath), 3);
        const int podRequests = f.cluster().requestsTo(kPodMetricsPath);
        QTest::qWait(int(f.metrics.pollInterval().count()) * 5);
        QCOMPARE(f.cluster().requestsTo(kNodeMetricsPath), 3);
        QCOMPARE(f.cluster().requestsTo(kPodMetricsPath), podRequests);
        QVERIFY(f.figures().nodeMetrics().isEmpty());
    }

    // Failures count only while they come in a row: two, then an answer, start the count again,
    // so the next single failure leaves metrics-server available.
    void anAnswerStartsTheFailureCountAgain()
    {
        MetricsFixture f(1, false);
        serveUsage(f.cluster(), QStringLiteral("250m"), QStringLiteral("1Gi"));
        QSet<QString> &unserved = f.cluster().server.server.unservedResource;
        f.connect();
        QVERIFY(f.waitFor([&] { return f.figures().unavailableCount() >= 2; }));
        unserved.remove(QStringLiteral("nodes.metrics.k8s.io"));
        QCOMPARE(f.figures().unavailableCount(), 2);
        QVERIFY(f.waitFor([&] { return f.figures().isAvailable(); }));
        QCOMPARE(f.figures().unavailableCount(), 0);
        unserved << QStringLiteral("nodes.metrics.k8s.io");
        QVERIFY(f.waitFor([&] { return f.figures().unavailableCount() >= 1; }));
        unserved.remove(QStringLiteral("nodes.metrics.k8s.io"));
        QCOMPARE(f.figures().unavailableCount(), 1);
        QVERIFY(f.figures().isAvailable());
        QVERIFY(f.waitFor([&] { return f.figures().unavailableCount() == 0; }));
    }

    // Passes in which no node gives its statistics count in a row: the third makes the disk
    // source unavailable and later polls ask no node, while CPU and memory go on.
    void diskSourceUnavailableAfterThreeEmptyPasses()
    {
        MetricsFixture f; // no summaries: every kubelet answers 503
        serveUsage(f.cluster(), QStringLiteral("250m"), QStringLiteral("1Gi"));
        const auto statsRequests = [&] {
            return f.cluster().requestsTo(nodeStatsPath(QStringLiteral("node-a")))
                + f.cluster().requestsTo(nodeStatsPath(QStringLiteral("node-b")));
        };
        f.connect();
        QVERIFY(f.waitFor([&] { return f.figures().diskUnavailableCount() == 3; }));
        QVERIFY(!f.figures().isDiskAvailable());
        QCOMPARE(statsRequests(), 6); // both nodes, three passes
        const int polls = f.cluster().requestsTo(kPodMetricsPath);
        QVERIFY(f.waitFor([&] { return f.cluster().requestsTo(kPodMetricsPath) >= polls + 3; }));
        QCOMPARE(statsRequests(), 6);
        QCOMPARE(f.figures().diskUnavailableCount(), 3);
        QVERIFY(f.node(QStringLiteral("node-a"))->cpuSamples.size() >= 4);
        QVERIFY(!f.node(QStringLiteral("node-a"))->hasDiskMetrics);
    }

    // Node statistics the cluster answers as not found are asked of one node, not of each,
    // and not again in the polls that follow; that is logged once. A new connect asks again.
    void nodeStatsNotFoundAreNotAskedAgain()
    {
        MetricsFixture f;
        serveUsage(f.cluster(), QStringLiteral("250m"), QStringLiteral("1Gi"));
        f.cluster().server.server.nodeStatsNotFound = true;
        const auto statsRequests = [&] {
            return f.cluster().requestsTo(nodeStatsPath(QStringLiteral("node-a")))
                + f.cluster().requestsTo(nodeStatsPath(QStringLiteral("node-b")));
        };
        f.connect();
        QVERIFY(f.waitFor([&] { return statsRequests() > 0; }));
        const int polls = f.cluster().requestsTo(kPodMetricsPath);
        QVERIFY(f.waitFor([&] { return f.cluster().requestsTo(kPodMetricsPath) >= polls + 5; }));
        QCOMPARE(statsRequests(), 1);
        QVERIFY(f.figures().isDiskMissing());
        QVERIFY(!f.figures().isDiskAvailable());
        QVERIFY(f.node(QStringLiteral("node-a"))->cpuUsedMilli == 250); // the other figures go on
        QCOMPARE(f.loggedCount(QStringLiteral("node statistics not found")), 1);

        f.cluster().server.server.nodeStatsNotFound = false;
        f.cluster().server.server.nodeStatsSummaries.insert(QStringLiteral("node-a"), statsSummary(1000, 250, {}));
        f.store.disconnectCluster(f.id());
        f.connect();
        QVERIFY(f.waitFor([&] { return f.node(QStringLiteral("node-a")) && f.node(QStringLiteral("node-a"))->hasDiskMetrics; }));
        QVERIFY(!f.figures().isDiskMissing());
    }

    // A disconnect while a poll waits for its answer: the answer lands nowhere, the figures
    // are emptied and no further poll runs.
    void disconnectDropsTheRunningPollAndStopsPolling()
    {
        MetricsFixture f;
        serveUsage(f.cluster(), QStringLiteral("250m"), QStringLiteral("1Gi"));
        f.connect();
        QVERIFY(f.waitFor([&] { return f.node(QStringLiteral("node-a")).has_value(); }));
        f.cluster().server.server.slowResourceMs.insert(QStringLiteral("nodes.metrics.k8s.io"), 800);
        const int before = f.cluster().requestsTo(kNodeMetricsPath);
        QVERIFY(f.waitFor([&] { return f.cluster().requestsTo(kNodeMetricsPath) > before; }));
        f.store.disconnectCluster(f.id());
        QVERIFY(!f.figures().isPolling());
        QVERIFY(f.figures().nodeMetrics().isEmpty());
        const int asked = f.cluster().requestsTo(kNodeMetricsPath);
        QTest::qWait(1500); // the slow answer arrives meanwhile
        QVERIFY(f.figures().nodeMetrics().isEmpty());
        QVERIFY(f.figures().podMetrics().isEmpty());
        QCOMPARE(f.cluster().requestsTo(kNodeMetricsPath), asked);
        QCOMPARE(f.figures().unavailableCount(), 0);
    }

    // A start for the cluster already followed keeps its figures and its one loop; a stop
    // for another cluster changes nothing; the stop of the followed one empties the figures
    // and the disk availability but leaves the availability and the update time.
    void repeatedStartAndForeignStopChangeNothing()
    {
        MetricsFixture f;
        serveUsage(f.cluster(), QStringLiteral("250m"), QStringLiteral("1Gi"));
        f.cluster().server.server.nodeStatsSummaries.insert(QStringLiteral("node-a"), statsSummary(1000, 250, {}));
        f.connect();
        QVERIFY(f.waitFor([&] {
            const auto node = f.node(QStringLiteral("node-a"));
            return node && node->cpuSamples.size() >= 2 && f.figures().isDiskAvailable();
        }));
        const qsizetype samples = f.node(QStringLiteral("node-a"))->cpuSamples.size();
        f.metrics.start(f.id());
        f.metrics.stop(QUuid::createUuid());
        QVERIFY(f.figures().isPolling());
        QVERIFY(f.node(QStringLiteral("node-a")) && f.node(QStringLiteral("node-a"))->cpuSamples.size() >= samples);
        // One loop: polls keep their pace instead of doubling it.
        const int before = f.cluster().requestsTo(kNodeMetricsPath);
        QTest::qWait(int(f.metrics.pollInterval().count()) * 10);
        QVERIFY2(f.cluster().requestsTo(kNodeMetricsPath) - before <= 11,
                 qPrintable(QString::number(f.cluster().requestsTo(kNodeMetricsPath) - before)));

        f.metrics.stop(f.id());
        QVERIFY(!f.figures().isPolling());
        QVERIFY(f.figures().nodeMetrics().isEmpty());
        QVERIFY(!f.figures().isDiskAvailable());
        QVERIFY(f.figures().isAvailable());
        QVERIFY(f.figures().lastUpdated().has_value());
    }
};

OBRE_TEST(KubernetesMetricsTest)
#include "KubernetesMetricsTest.moc"
