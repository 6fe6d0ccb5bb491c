#include "TestRegistry.h"

#include "DiagnosticCapture.h"
#include "MetricsFixture.h"
#include "PrometheusFixture.h"
#include "kubernetes/metrics/MetricsFetch.h"
#include "kubernetes/runtime/ClusterRuntime.h"

#include <QSet>
#include <QUrlQuery>

using namespace obre;
using namespace obre::test;
using kube::kNoFigure;

namespace {

const QString kService = QStringLiteral("monitoring/prometheus:9090"); // the fourth candidate
const QString kCpuPoll = QStringLiteral("[2m])) by (");
const QString kMemPoll = QStringLiteral("image!=\"\"}) by (");

QJsonObject labels(const QString &name, const QString &value)
{
    return QJsonObject{{name, value}};
}

// A Prometheus that names nodes by "instance", as a node-exporter set-up does.
void answerByInstance(PrometheusTestApi &api, const QString &cpu, const QString &memory)
{
    api.answer(kCpuPoll, {PrometheusTestApi::vector({{labels("instance", "node-a"), cpu},
                                                     {labels("instance", "10.0.0.9:9100"), "0.5"},
                                                     {labels("instance", "node-b"), "NaN"}})});
    api.answer(kMemPoll, {PrometheusTestApi::vector({{labels("instance", "node-a"), memory}})});
    api.answer(QStringLiteral("instance=\"node-"), {PrometheusTestApi::vector({{QJsonObject(), "3"}})});
}

// Connects and lets the store list the nodes, then starts the Prometheus engine again for the
// cluster (as a reconnect does), so that its run sees the nodes.
bool connectWithNodes(MetricsFixture &f, int i = 0)
{
    f.connect(i);
    if (!f.waitFor([&] { return f.store.state(f.id(i)).list<kube::Node>().size() == 2; }))
        return false;
    f.lines.clear();
    f.prometheus.start(f.id(i));
    return true;
}

} // namespace

class PrometheusEngineTest : public QObject {
    Q_OBJECT

private slots:
    // The engine walks the candidate services through the service proxy, takes the first that
    // answers, learns that nodes are named by "instance", probes, and polls CPU, memory and
    // disk into the cluster's node figures.
    void discoveryFindsPrometheusAndPollsNodeFigures()
    {
        QStringList echoed;
        TaggedLineCapture capture(u"K8sDebug", echoed);
        MetricsFixture f(1, false);
        MetricsCluster &cluster = f.cluster();
        // The sanity probe's third memory variant for the first node: one GiB.
        cluster.prometheus.answer(QStringLiteral("working_set_bytes{container!=\"POD\",image!=\"\",instance=\"node-a\""),
                                  {PrometheusTestApi::vector({{QJsonObject(), QStringLiteral("1073741824")}})});
        answerByInstance(cluster.prometheus, QStringLiteral("0.25"), QStringLiteral("1073741824"));
        cluster.servePrometheusAt(kService);
        cluster.server.server.nodeStatsSummaries.insert(QStringLiteral("node-b"), statsSummary(4096, 1024, std::nullopt));
        QVERIFY(connectWithNodes(f));
        QCOMPARE(f.prometheus.statusLabel(f.id()), "Searching for Prometheus…");
        QVERIFY(f.waitFor([&] { return f.prometheus.isPolling(f.id()); }));
        QVERIFY(f.prometheus.isConnected(f.id()));
        QCOMPARE(f.prometheus.statusLabel(f.id()), "monitoring / prometheus:9090");
        QCOMPARE(f.prometheus.clusters().value(f.id()).endpoint->proxyPrefix(),
                 "/api/v1/namespaces/monitoring/services/prometheus:9090/proxy/api/v1");
        QCOMPARE(f.prometheus.nodeLabel(f.id()), "instance");
        QCOMPARE(f.loggedCount(QStringLiteral("FAILED — Not found")), 3);
        QVERIFY(f.logged(QStringLiteral("] NODE LABEL SELECTED: 'instance' (matched 'node-a')")));
        QVERIFY(f.logged(QStringLiteral("]   label 'instance' → node 'node-b' matchCount=1")));
        QVERIFY(f.logged(QStringLiteral("] SANITY PROBE COMPLETE")));
        QVERIFY(f.logged(QStringLiteral("]   MEM  C container!=\"POD\",image!=\"\": 1024 MiB")));
        const QString probe = cluster.prometheus.queries.first();
        QCOMPARE(probe, "up");

        QVERIFY(f.waitFor([&] {
            const auto b = f.node(QStringLiteral("node-b"));
            return f.node(QStringLiteral("node-a")) && b && b->hasDiskMetrics;
        }));
        const auto a = *f.node(QStringLiteral("node-a"));
        QCOMPARE(a.cpuUsedMilli, 250);
        QCOMPARE(a.cpuCapacity, 4000);
        QCOMPARE(a.cpuPercent, 0.0625);
        QCOMPARE(a.cpuRaw, "250m");
        QCOMPARE(a.memCapacity, 16 * 1073741824LL);
        QCOMPARE(a.memPercent, 1.0 / 16);
        QVERIFY(f.logged(QStringLiteral("]   wrote cpu node='node-a' milli=250 cap=4000 pct=6.3%")));
        // A series under a name that is no node of the cluster: figures without capacity.
        const auto unknown = *f.node(QStringLiteral("10.0.0.9:9100"));
        QCOMPARE(unknown.cpuUsedMilli, 500);
        QCOMPARE(unknown.cpuPercent, 0.0);
        // NaN shows as no figure.
        const auto b = *f.node(QStringLiteral("node-b"));
        QCOMPARE(b.cpuRaw, kNoFigure);
        QCOMPARE(b.diskRaw, "1 KiB / 4 KiB");
        QCOMPARE(b.diskPercent, 0.25);
        QVERIFY(f.logged(QStringLiteral("]   disk 'node-a' — nodeStats error: ")));

        // Every query went through the API server's service proxy, items in order.
        const QList<HttpRequest> proxied =
            cluster.server.server.proxiedRequests(QStringLiteral("/api/v1/namespaces/monitoring/services/prometheus:9090"));
        QVERIFY(!proxied.isEmpty());
        QVERIFY(proxied.first().target.contains("/proxy/api/v1/query?query=up&time="));
        QVERIFY(proxied.first().header("Authorization") == "Bearer static-token");
        // The engine's lines reach standard output as every debug line does.
        QVERIFY(echoed.contains(QStringLiteral("[K8sDebug] [Prometheus] [") + f.id().toString(QUuid::WithoutBraces).toUpper().left(8)
                                + QStringLiteral("] SANITY PROBE COMPLETE")));
    }

    // Answers Prometheus gives when something is wrong: a 2xx answer with status "error" comes
    // back as an answer that discovery rejects and polling only reports, a web page and a cut
    // answer are failures; a sanity probe whose queries all fail still completes, and polling
    // starts.
    void errorShapesAndAFailingSanityProbe()
    {
        MetricsFixture f(1, false);
        MetricsCluster &cluster = f.cluster();
        PrometheusTestApi broken;
        broken.answer(QStringLiteral("up"), {PrometheusTestApi::failure("execution", "query timed out in expression evaluation")});
        PrometheusTestApi page;
        page.answer(QStringLiteral("up"), {{}, 200, 0, false, "<html><body>Grafana</body></html>"});
        PrometheusTestApi cut;
        cut.answer(QStringLiteral("up"), {PrometheusTestApi::vector({}), 200, 0, true});
        cluster.server.server.services.insert(QStringLiteral("monitoring/prometheus-operated:9090"), broken.handler());
        cluster.server.server.services.insert(QStringLiteral("monitoring/kube-prometheus-stack-prometheus:9090"),
                                              page.handler());
        cluster.server.server.services.insert(QStringLiteral("monitoring/prometheus-kube-prometheus-prometheus:9090"),
                                              cut.handler());
        PrometheusTestApi &good = cluster.prometheus;
        good.answer(kCpuPoll, {PrometheusTestApi::vector({{labels("node", "node-a"), "1.5"}})});
        good.answer(kMemPoll, {PrometheusTestApi::failure("bad_data", "parse error")});
        good.answer(QStringLiteral("count(container_cpu_usage_seconds_total"),
                    {PrometheusTestApi::vector({{QJsonObject(), "1"}})});
        good.answer(QStringLiteral("sum(rate(container_cpu_usage_seconds_total{"),
                    {PrometheusTestApi::failure("bad_data", "1:2: parse error"), 400});
        good.answer(QStringLiteral("sum(container_memory_working_set_bytes{"), {PrometheusTestApi::vector({}), 200, 0, true});
        good.answer(QStringLiteral("kube_"), {PrometheusTestApi::vector({}), 503});
        cluster.servePrometheusAt(kService);
        QVERIFY(connectWithNodes(f));
        QVERIFY(f.waitFor([&] { return f.prometheus.isPolling(f.id()); }));
        QVERIFY(f.logged(QStringLiteral("] probe [1] answered status=error results=0")));
        QVERIFY(f.logged(QStringLiteral("] probe [1] rejected — status=error")));
        QVERIFY(f.logged(QStringLiteral("] probe [2] FAILED — Unreadable Prometheus answer")));
        QVERIFY(f.logged(QStringLiteral("← PROXY DECODE ERROR")));
        QVERIFY(f.logged(QStringLiteral("] probe [3] FAILED")));
        QCOMPARE(f.loggedCount(QStringLiteral("rejected")), 1);
        QCOMPARE(f.prometheus.nodeLabel(f.id()), "node");
        QCOMPARE(f.loggedCount(QStringLiteral(" cores  (")), 2);
        QVERIFY(f.logged(QStringLiteral("]   CPU  C container!=\"POD\",image!=\"\": EMPTY cores")));
        QVERIFY(f.logged(QStringLiteral("]   MEM  C container!=\"POD\",image!=\"\": EMPTY  ←")));
        QCOMPARE(f.loggedCount(QStringLiteral("]   cpu_requests: ")), 0);
        QVERIFY(f.logged(QStringLiteral("] SANITY PROBE COMPLETE")));
        QCOMPARE(f.prometheus.statusLabel(f.id()), "monitoring / prometheus:9090");

        // The poll: CPU written, memory answered "error" with no series and said so, disk still
        // tried.
        QVERIFY(f.waitFor([&] { return f.logged(QStringLiteral("] DISK poll — 2 node(s)")); }));
        QVERIFY(f.logged(QStringLiteral("] poll MEM status=error results=0")));
        QCOMPARE(f.loggedCount(QStringLiteral("] poll MEM — REQUEST FAILED")), 0);
        const auto a = *f.node(QStringLiteral("node-a"));
        QCOMPARE(a.cpuUsedMilli, 1500);
        QCOMPARE(a.memoryRaw, kNoFigure);
    }

    // The sanity probe's eleven queries for the first node, all at one time; the five checks
    // in order: a value, no entries, a failure (no line), an answer whose status is not
    // "success" read like any other; the completion line after the fifth check.
    void sanityProbeChecksAndTheirOneTime()
    {
        MetricsFixture f(1, false);
        MetricsCluster &cluster = f.cluster();
        PrometheusTestApi &api = cluster.prometheus;
        const auto one = [](const QString &value) { return PrometheusTestApi::vector({{QJsonObject(), value}}); };
        QJsonObject refused = one(QStringLiteral("17179869184"));
        refused.insert(QStringLiteral("status"), QStringLiteral("error"));
        api.answer(QStringLiteral("count(container_cpu_usage_seconds_total"), {one(QStringLiteral("1"))});
        api.answer(QStringLiteral("sum(kube_pod_container_resource_requests"), {one(QStringLiteral("1.5"))});
        api.answer(QStringLiteral("kube_node_status_allocatable{resource=\"cpu\""), {one(QStringLiteral("4")), 503});
        api.answer(QStringLiteral("kube_node_status_allocatable{resource=\"memory\""), {refused});
        api.answer(QStringLiteral("count(kube_pod_info"),
                   {PrometheusTestApi::vector({{QJsonObject(), QStringLiteral("12")}, {QJsonObject(), QStringLiteral("3")}})});
        api.answer(QStringLiteral("working_set_bytes{container!=\"\","), {refused});
        cluster.servePrometheusAt(kService);
        QVERIFY(connectWithNodes(f));
        QVERIFY(f.waitFor([&] { return f.prometheus.isPolling(f.id()); }));

        const QString prefix =
            QStringLiteral("[Prometheus] [") + f.id().toString(QUuid::WithoutBraces).toUpper().left(8);
        QStringList own;
        for (const QString &line : std::as_const(f.lines))
            if (line.startsWith(prefix))
                own << line;
        const qsizetype start = own.indexOf(prefix + QStringLiteral("] SANITY PROBE — 2 node(s) label='node' "
                                                                    "datasource=monitoring / prometheus:9090"));
        QVERIFY(start >= 0);
        QCOMPARE(own.value(start + 1), prefix + QStringLiteral("] QUERY VARIANT COMPARISON for 'node-a':"));
        QCOMPARE(own.value(start + 6),
                 prefix + QStringLiteral("]   MEM  B container!=\"\":               16384 MiB  (includes POD aggregate → "
                                         "inflated)"));
        QVERIFY(own.value(start + 9).contains(QStringLiteral("node-a")));
        QCOMPARE(own.mid(start + 10, 5),
                 (QStringList{prefix + QStringLiteral("]   cpu_requests: results=1 value=1.5"),
                              prefix + QStringLiteral("]   cpu_cap: results=0 value=nil ← EMPTY"),
                              prefix + QStringLiteral("]   mem_alloc: results=1 value=17179869184"),
                              prefix + QStringLiteral("]   pod_count: results=2 value=12"),
                              prefix + QStringLiteral("] SANITY PROBE COMPLETE")}));

        // The queries as sent, each once, all with the same time.
        const QString n = QStringLiteral("node=\"node-a\"");
        QStringList expected{
            QStringLiteral("sum(rate(container_cpu_usage_seconds_total{id=\"/\",") + n + QStringLiteral("}[2m]))"),
            QStringLiteral("sum(rate(container_cpu_usage_seconds_total{container!=\"\",") + n + QStringLiteral("}[2m]))"),
            QStringLiteral("sum(rate(container_cpu_usage_seconds_total{container!=\"POD\",image!=\"\",") + n
                + QStringLiteral("}[2m]))"),
            QStringLiteral("sum(container_memory_working_set_bytes{id=\"/\",") + n + QStringLiteral("})"),
            QStringLiteral("sum(container_memory_working_set_bytes{container!=\"\",") + n + QStringLiteral("})"),
            QStringLiteral("sum(container_memory_working_set_bytes{container!=\"POD\",image!=\"\",") + n
                + QStringLiteral("})"),
            QStringLiteral("sum(kube_pod_container_resource_requests{resource=\"cpu\",") + n + QStringLiteral("})"),
            QStringLiteral("kube_node_status_allocatable{resource=\"cpu\",") + n + QStringLiteral("}"),
            QStringLiteral("kube_node_status_capacity{resource=\"cpu\",") + n + QStringLiteral("}"),
            QStringLiteral("kube_node_status_allocatable{resource=\"memory\",") + n + QStringLiteral("}"),
            QStringLiteral("count(kube_pod_info{") + n + QStringLiteral("})"),
        };
        QStringList sent;
        QSet<QString> times;
        for (const HttpRequest &request : cluster.server.server.proxiedRequests(
                 QStringLiteral("/api/v1/namespaces/monitoring/services/prometheus:9090"))) {
            const QString query = request.query.queryItemValue(QStringLiteral("query"), QUrl::FullyDecoded);
            if (expected.contains(query)) {
                sent << query;
                times << request.query.queryItemValue(QStringLiteral("time"));
            }
        }
        sent.sort();
        expected.sort();
        QCOMPARE(sent, expected);
        QCOMPARE(times.size(), 1);
    }

    // A real Prometheus scraping a real node exporter, behind the service proxy: found by the
    // first probe, the node named by "node", CPU and memory polled, the chart loaded.
    void realPrometheusBehindTheServiceProxy()
    {
        if (!PrometheusFixture::available())
            QSKIP("prometheus and prometheus-node-exporter are not installed (scripts/install-deps)");
        PrometheusFixture prometheus;
        const auto started = prometheus.start();
        QVERIFY2(started, qPrintable(started ? QString() : started.error()));
        MetricsFixture f(1, false);
        f.cluster().server.server.services.insert(QStringLiteral("monitoring/prometheus-operated:9090"),
                                                  prometheus.handler());
        QVERIFY(connectWithNodes(f));
        QVERIFY(f.waitFor([&] { return f.prometheus.isPolling(f.id()); }));
        QCOMPARE(f.prometheus.statusLabel(f.id()), "monitoring / prometheus-operated:9090");
        QCOMPARE(f.loggedCount(QStringLiteral("] probe [")), 2); // the request line and its answer
        QCOMPARE(f.prometheus.nodeLabel(f.id()), "node");
        QVERIFY(f.logged(QStringLiteral("]   label 'node' → node 'node-b' matchCount=0")));
        QVERIFY(f.waitFor([&] {
            const auto a = f.node(QStringLiteral("node-a"));
            return a && a->hasCpu() && a->hasMemory() && a->memUsedBytes > 0 && a->cpuCapacity == 4000;
        }));
        QVERIFY(f.node(QStringLiteral("node-a"))->memPercent > 0);

        f.prometheus.fetchChartData(QStringLiteral("node-a"), f.id());
        QVERIFY(f.waitFor([&] { return f.prometheus.nodeData(f.id()).contains(QStringLiteral("node-a")); }));
        const NodePromData chart = f.prometheus.nodeData(f.id()).value(QStringLiteral("node-a"));
        QVERIFY(chart.cpuCapacity >= 1);
        QCOMPARE(chart.cpuAllocatable, chart.cpuCapacity - 0.5);
    }

    // No candidate label names the first node: a failing probe costs only its candidate, an
    // answer with series but a status other than "success" is no match, and after the five
    // probes one dump query shows what labels the metric carries, sorted by name. The label
    // stays "node" and the fallback line ends the trail.
    void nodeLabelFallsBackAfterDumpingTheLabels()
    {
        MetricsFixture f(1, false);
        PrometheusTestApi &api = f.cluster().prometheus;
        const QString probePrefix = QStringLiteral("count(container_cpu_usage_seconds_total{container!=\"POD\",image!=\"\",");
        api.answer(probePrefix + QStringLiteral("instance="), {PrometheusTestApi::failure("internal", "boom"), 500});
        QJsonObject erroneous = PrometheusTestApi::vector({{QJsonObject(), "1"}});
        erroneous.insert("status", "error");
        api.answer(probePrefix + QStringLiteral("kubernetes_node="), {erroneous});
        api.answer(QStringLiteral("topk(3,container_cpu_usage_seconds_total{container!=\"POD\",image!=\"\"})"),
                   {PrometheusTestApi::vector(
                       {{QJsonObject{{"pod", "web-1"}, {"__name__", "container_cpu_usage_seconds_total"}, {"host", "10.0.0.9"}},
                         "0.1"},
                        {QJsonObject{{"zone", "b"}, {"agent", "x"}}, "0.2"}})});
        f.cluster().servePrometheusAt(kService);
        QVERIFY(connectWithNodes(f));
        QVERIFY(f.waitFor([&] { return f.prometheus.isPolling(f.id()); }));
        QCOMPARE(f.prometheus.nodeLabel(f.id()), "node");

        QStringList probes;
        for (const QString &query : api.queries)
            if (query.startsWith(probePrefix) || query.startsWith(QStringLiteral("topk(3,")))
                probes << query;
        QCOMPARE(probes,
                 (QStringList{probePrefix + QStringLiteral("node=\"node-a\"})"),
                              probePrefix + QStringLiteral("kubernetes_node=\"node-a\"})"),
                              probePrefix + QStringLiteral("instance=\"node-a\"})"),
                              probePrefix + QStringLiteral("nodename=\"node-a\"})"),
                              probePrefix + QStringLiteral("exported_instance=\"node-a\"})"),
                              QStringLiteral("topk(3,container_cpu_usage_seconds_total{container!=\"POD\",image!=\"\"})")}));

        const QString prefix =
            QStringLiteral("[Prometheus] [") + f.id().toString(QUuid::WithoutBraces).toUpper().left(8);
        QStringList trail;
        for (const QString &line : f.lines)
            if (line.startsWith(prefix) && (line.contains(QStringLiteral("NODE LABEL")) || line.contains(QStringLiteral("]   "))))
                trail << line.mid(prefix.size());
        const qsizetype start = trail.indexOf(QStringLiteral("] NODE LABEL DETECT — k8s nodes: [node-a, node-b]"));
        QVERIFY(start >= 0);
        const QString last = QStringLiteral("] NODE LABEL FALLBACK → 'node' (no label matched)");
        const qsizetype end = trail.indexOf(last);
        QVERIFY(end > start);
        const QStringList detection = trail.mid(start, end - start + 1);
        QVERIFY(detection.contains(QStringLiteral("]   label 'kubernetes_node' → status=error matchCount=1")));
        QVERIFY(detection.contains(QStringLiteral("]   label 'node' → status=success matchCount=0")));
        QVERIFY(std::ranges::any_of(detection, [](const QString &line) {
            return line.startsWith(QStringLiteral("]   label 'instance' probe error: "));
        }));
        QCOMPARE(detection.filter(QStringLiteral("]   probe label '")).size(), 5);
        QCOMPARE(detection.mid(detection.size() - 4),
                 (QStringList{QStringLiteral("] NODE LABEL DETECT — no match for any label. Dumping labels on "
                                             "container_cpu_usage_seconds_total{container!=\"POD\",image!=\"\"}"),
                              QStringLiteral("]   sample[0] labels: __name__=container_cpu_usage_seconds_total "
                                             "host=10.0.0.9 pod=web-1"),
                              QStringLiteral("]   sample[1] labels: agent=x zone=b"), last}));
        QVERIFY(!f.logged(QStringLiteral("NODE LABEL SELECTED")));
    }

    // A cluster whose node list is empty: the detection says so in two lines, probes nothing
    // and leaves the label "node"; discovery goes on to the sanity probe and polling.
    void nodeLabelWithoutNodesProbesNothing()
    {
        MetricsFixture f(1, false);
        f.cluster().server.server.unservedResource.insert(QStringLiteral("nodes"));
        f.cluster().servePrometheusAt(kService);
        f.connect();
        QVERIFY(f.waitFor([&] { return f.prometheus.isPolling(f.id()); }));
        QCOMPARE(f.prometheus.nodeLabel(f.id()), "node");
        const QString prefix =
            QStringLiteral("[Prometheus] [") + f.id().toString(QUuid::WithoutBraces).toUpper().left(8);
        const qsizetype start = f.lines.indexOf(prefix + QStringLiteral("] NODE LABEL DETECT — k8s nodes: []"));
        QVERIFY(start >= 0);
        QCOMPARE(f.lines.value(start + 1),
                 prefix + QStringLiteral("] NODE LABEL DETECT — no nodes loaded yet, defaulting to 'node'"));
        QVERIFY(!f.logged(QStringLiteral("probe label '")));
        for (const QString &query : f.cluster().prometheus.queries)
            QVERIFY2(!query.startsWith(QStringLiteral("count(container_cpu_usage_seconds_total"))
                         && !query.startsWith(QStringLiteral("topk(3,")),
                     qPrintable(query));
        // The sanity probe announces no nodes, skips the comparison and the checks, and sends
        // nothing.
        const qsizetype probe = f.lines.indexOf(
            prefix + QStringLiteral("] SANITY PROBE — 0 node(s) label='node' datasource=monitoring / prometheus:9090"));
        QVERIFY(probe > start);
        QCOMPARE(f.lines.value(probe + 1), prefix + QStringLiteral("]   no nodes loaded yet — skipping per-node comparison"));
        QVERIFY(!f.logged(QStringLiteral("] SANITY PROBE COMPLETE")));
        for (const QString &query : f.cluster().prometheus.queries)
            QVERIFY2(!query.contains(QStringLiteral("id=\"/\"")) && !query.startsWith(QStringLiteral("count(kube_pod_info")),
                     qPrintable(query));
    }

    // Every poll appends one sample to each list; this engine keeps the newest 60 (the
    // metrics-server engine cuts to 20), oldest first, each sample carrying the raw text.
    void pollsKeepTheNewestSixtySamples()
    {
        MetricsFixture f(1, false);
        answerByInstance(f.cluster().prometheus, QStringLiteral("0.25"), QStringLiteral("1073741824"));
        f.cluster().servePrometheusAt(kService);
        f.prometheus.setPollInterval(std::chrono::milliseconds(1));
        QVERIFY(connectWithNodes(f));
        QVERIFY(f.waitFor([&] { return f.loggedCount(QStringLiteral("]   wrote mem node='node-a'")) >= 62; }));
        const auto a = *f.node(QStringLiteral("node-a"));
        QCOMPARE(a.cpuSamples.size(), 60);
        QCOMPARE(a.memorySamples.size(), 60);
        QVERIFY(a.cpuSamples.first().timestamp <= a.cpuSamples.last().timestamp);
        QCOMPARE(a.cpuSamples.last().rawValue, a.cpuRaw);
        QCOMPARE(a.memorySamples.last().value, 1.0 / 16);
    }

    // Node statistics the cluster answers as not found are asked of one node only, and not
    // again in the polls that follow, while CPU and memory go on; that is logged once.
    void nodeStatsNotFoundAreNotAskedAgain()
    {
        MetricsFixture f(1, false);
        answerByInstance(f.cluster().prometheus, QStringLiteral("0.25"), QStringLiteral("1073741824"));
        f.cluster().servePrometheusAt(kService);
        f.cluster().server.server.nodeStatsNotFound = true;
        f.prometheus.setPollInterval(std::chrono::milliseconds(1));
        QVERIFY(connectWithNodes(f));
        QVERIFY(f.waitFor([&] { return f.loggedCount(QStringLiteral("]   wrote mem node='node-a'")) >= 5; }));
        QCOMPARE(f.cluster().requestsTo(nodeStatsPath(QStringLiteral("node-a")))
                     + f.cluster().requestsTo(nodeStatsPath(QStringLiteral("node-b"))),
                 1);
        QVERIFY(f.figures().isDiskMissing());
        QCOMPARE(f.loggedCount(QStringLiteral("node statistics not found")), 1);
        QCOMPARE(f.loggedCount(QStringLiteral("nodeStats error")), 0);
    }

    // Each series is written with its labels sorted by name; one without the node label, or
    // whose value is no number, is skipped with a line that says so and writes no figure.
    void seriesWithoutANodeOrANumberAreSkipped()
    {
        MetricsFixture f(1, false);
        PrometheusTestApi &api = f.cluster().prometheus;
        api.answer(kCpuPoll, {PrometheusTestApi::vector({{QJsonObject{{"job", "kubelet"}, {"instance", "node-a"}}, "0.25"},
                                                         {labels("job", "kubelet"), "0.5"},
                                                         {labels("instance", "node-b"), "lots"}})});
        answerByInstance(api, QStringLiteral("0.25"), QStringLiteral("1073741824"));
        f.cluster().servePrometheusAt(kService);
        QVERIFY(connectWithNodes(f));
        QVERIFY(f.waitFor([&] { return f.logged(QStringLiteral("] DISK poll — ")); }));
        QVERIFY(f.logged(QStringLiteral("]   cpu row: instance=node-a job=kubelet → 0.25cores")));
        QVERIFY(f.logged(QStringLiteral("]   cpu row: job=kubelet → 0.5cores")));
        QVERIFY(f.logged(QStringLiteral("]   cpu row: instance=node-b → lotscores")));
        QVERIFY(f.logged(QStringLiteral("]   mem row: instance=node-a → 1073741824B")));
        QCOMPARE(f.loggedCount(QStringLiteral("]   SKIP — metric[instance] missing or value unparseable")), 2);
        QCOMPARE(f.loggedCount(QStringLiteral("]   wrote cpu ")), 1);
        QCOMPARE(f.node(QStringLiteral("node-a"))->cpuUsedMilli, 250);
        const auto b = f.node(QStringLiteral("node-b"));
        QVERIFY(!b || (b->cpuSamples.isEmpty() && b->cpuRaw == kNoFigure));
    }

    // A start while polling (a reconnect) drops the endpoint and the chart data at once and
    // searches again from the first candidate.
    void startWhilePollingSearchesAfresh()
    {
        MetricsFixture f(1, false);
        PrometheusTestApi &api = f.cluster().prometheus;
        api.answer(QStringLiteral("[120s]))"),
                   {PrometheusTestApi::matrix({{labels("instance", "node-a"), {{1766000000, "0.5"}}}})});
        answerByInstance(api, QStringLiteral("0.25"), QStringLiteral("1073741824"));
        f.cluster().servePrometheusAt(kService);
        QVERIFY(connectWithNodes(f));
        QVERIFY(f.waitFor([&] { return f.prometheus.isPolling(f.id()); }));
        f.prometheus.fetchChartData(QStringLiteral("node-a"), f.id());
        QVERIFY(f.waitFor([&] { return f.prometheus.nodeData(f.id()).contains(QStringLiteral("node-a")); }));

        f.lines.clear();
        f.prometheus.start(f.id());
        const PromClusterState state = f.prometheus.clusters().value(f.id());
        QCOMPARE(state.statusLabel, "Searching for Prometheus…");
        QVERIFY(!state.isConnected);
        QVERIFY(!state.endpoint);
        QVERIFY(state.nodeData.isEmpty());
        QVERIFY(f.waitFor([&] { return f.prometheus.isPolling(f.id()); }));
        QVERIFY(f.logged(QStringLiteral("] probe [1/")));
        QVERIFY(f.prometheus.isConnected(f.id()));
    }

    // A start for a cluster without an API client (not connected) searches nothing and says why.
    void startWithoutAnApiClientDoesNothing()
    {
        MetricsFixture f(1, false);
        f.cluster().servePrometheusAt(kService);
        f.prometheus.start(f.id());
        QVERIFY(f.logged(QStringLiteral("] start — apiClient nil, aborting")));
        QVERIFY(!f.prometheus.hasContext(f.id()));
        QVERIFY(!f.prometheus.isConnected(f.id()));
        QCOMPARE(f.prometheus.statusLabel(f.id()), "Not connected");
        QCoreApplication::processEvents();
        QVERIFY(f.cluster().server.server.proxiedRequests(QStringLiteral("/api/v1/namespaces/")).isEmpty());
        QVERIFY(!f.logged(QStringLiteral("apiClient ready")));
    }

    // A start that finds no client ends the cluster's work but leaves what it published: the
    // inspector keeps the endpoint and the node's chart until a start with a client or a stop.
    void startWithoutAClientKeepsThePublishedState()
    {
        MetricsFixture f(1, false);
        answerByInstance(f.cluster().prometheus, QStringLiteral("0.25"), QStringLiteral("1073741824"));
        f.cluster().servePrometheusAt(kService);
        QVERIFY(connectWithNodes(f));
        QVERIFY(f.waitFor([&] { return f.prometheus.isPolling(f.id()); }));
        f.prometheus.fetchChartData(QStringLiteral("node-a"), f.id());
        QVERIFY(f.waitFor([&] { return f.prometheus.nodeData(f.id()).contains(QStringLiteral("node-a")); }));
        const PromClusterState before = f.prometheus.clusters().value(f.id());
        QVERIFY(before.endpoint);

        // The client goes without the engine hearing of it, then a start comes.
        QObject::disconnect(&f.store, nullptr, &f.prometheus, nullptr);
        f.store.disconnectCluster(f.id());
        f.prometheus.start(f.id());
        QVERIFY(f.logged(QStringLiteral("] start — apiClient nil, aborting")));
        QVERIFY(!f.prometheus.hasContext(f.id()));
        QVERIFY(!f.prometheus.isPolling(f.id()));
        QVERIFY(f.prometheus.clusters().contains(f.id()));
        const PromClusterState after = f.prometheus.clusters().value(f.id());
        QCOMPARE(after.endpoint, before.endpoint);
        QVERIFY(after.isConnected);
        QCOMPARE(after.statusLabel, before.statusLabel);
        QCOMPARE(after.nodeData.keys(), before.nodeData.keys());
    }

    // Without any Prometheus every candidate is tried once and the cluster says so.
    void noPrometheusIsNotFound()
    {
        MetricsFixture f(1, false);
        f.connect();
        QVERIFY(f.waitFor([&] { return f.prometheus.statusLabel(f.id()) == QStringLiteral("Prometheus not found"); }));
        QVERIFY(!f.prometheus.isConnected(f.id()));
        QCOMPARE(f.cluster().server.server.proxiedRequests(QStringLiteral("/api/v1/namespaces/")).size(),
                 PrometheusEngine::candidates().size());
        QVERIFY(f.logged(QStringLiteral("] DISCOVERY FAILED — all 10 candidates rejected")));
    }

    // Stopping the engine while the second probe is out: that probe counts as failed, the run
    // ends before the third candidate and selects nothing.
    void stopDuringAProbeEndsTheDiscovery()
    {
        MetricsFixture f(1, false);
        PrometheusTestApi &api = f.cluster().prometheus;
        api.delayMs = 800;
        f.cluster().servePrometheusAt(QStringLiteral("monitoring/kube-prometheus-stack-prometheus:9090"));
        f.connect();
        QVERIFY(f.waitFor([&] { return !api.queries.isEmpty(); }));
        f.prometheus.stop(f.id());
        QVERIFY(f.waitFor([&] { return f.logged(QStringLiteral("] discovery cancelled at candidate 2")); }));
        QVERIFY(f.logged(QStringLiteral("] probe [2] FAILED — cancelled")));
        QVERIFY(!f.logged(QStringLiteral("] probe [3/")));
        QVERIFY(!f.logged(QStringLiteral("SELECTED DATASOURCE")));
        QVERIFY(!f.prometheus.isConnected(f.id()));
    }

    // Stopped while the label probe that matches is out: the answer is still logged as the
    // selection, but the stopped cluster gets no context back and keeps no label.
    void stopDuringNodeLabelDetectionStoresNoLabel()
    {
        MetricsFixture f(1, false);
        PrometheusTestApi &api = f.cluster().prometheus;
        const QString slowProbe = QStringLiteral("instance=\"node-a\"");
        api.answer(slowProbe, {PrometheusTestApi::vector({{QJsonObject(), "3"}}), 200, 800});
        api.answer(QStringLiteral("instance=\"node-b\""), {PrometheusTestApi::vector({{QJsonObject(), "2"}})});
        f.cluster().servePrometheusAt(kService);
        QVERIFY(connectWithNodes(f));
        QVERIFY(f.waitFor([&] {
            return std::ranges::any_of(api.queries, [&](const QString &query) { return query.contains(slowProbe); });
        }));
        f.prometheus.stop(f.id());
        QVERIFY(f.waitFor([&] { return f.logged(QStringLiteral("] NODE LABEL SELECTED: 'instance' (matched 'node-a')")); }));
        QCOMPARE(f.prometheus.nodeLabel(f.id()), "node");
        QVERIFY(!f.prometheus.isPolling(f.id()));
        QVERIFY(!f.prometheus.clusters().contains(f.id()));
    }

    // Two clusters whose nodes share names: each Prometheus writes its own cluster's figures.
    void twoClustersWithTheSameNodeNames()
    {
        MetricsFixture f(2, false);
        answerByInstance(f.cluster(0).prometheus, QStringLiteral("0.5"), QStringLiteral("1073741824"));
        answerByInstance(f.cluster(1).prometheus, QStringLiteral("2"), QStringLiteral("2147483648"));
        f.cluster(0).servePrometheusAt(kService);
        f.cluster(1).servePrometheusAt(QStringLiteral("cattle-monitoring-system/rancher-monitoring-prometheus:9090"));
        QVERIFY(connectWithNodes(f, 0));
        QVERIFY(connectWithNodes(f, 1));
        QVERIFY(f.waitFor([&] {
            const auto a = f.node(QStringLiteral("node-a"), 0);
            const auto b = f.node(QStringLiteral("node-a"), 1);
            return a && b && a->cpuCapacity > 0 && b->cpuCapacity > 0;
        }));
        QCOMPARE(f.node(QStringLiteral("node-a"), 0)->cpuUsedMilli, 500);
        QCOMPARE(f.node(QStringLiteral("node-a"), 1)->cpuUsedMilli, 2000);
        QCOMPARE(f.node(QStringLiteral("node-a"), 1)->cpuPercent, 0.5);
        QCOMPARE(f.prometheus.statusLabel(f.id(1)), "cattle-monitoring-system / rancher-monitoring-prometheus:9090");
    }

    // A disconnect while a poll's queries are out: their answers land nowhere, the state goes
    // and no further poll runs.
    void disconnectDuringASlowPoll()
    {
        MetricsFixture f(1, false);
        answerByInstance(f.cluster().prometheus, QStringLiteral("0.25"), QStringLiteral("1073741824"));
        f.cluster().servePrometheusAt(kService);
        QVERIFY(connectWithNodes(f));
        QVERIFY(f.waitFor([&] { return f.node(QStringLiteral("node-a")).has_value(); }));
        f.cluster().prometheus.delayMs = 800;
        const qsizetype before = f.cluster().prometheus.queries.size();
        QVERIFY(f.waitFor([&] { return f.cluster().prometheus.queries.size() > before; }));
        f.store.disconnectCluster(f.id());
        QVERIFY(!f.prometheus.hasContext(f.id()));
        QCOMPARE(f.prometheus.statusLabel(f.id()), "Not connected");
        QVERIFY(f.figures().nodeMetrics().isEmpty());
        const qsizetype asked = f.cluster().prometheus.queries.size();
        QTest::qWait(1500); // the slow answers arrive meanwhile
        QVERIFY(f.figures().nodeMetrics().isEmpty());
        QCOMPARE(f.cluster().prometheus.queries.size(), asked);
        QVERIFY(!f.prometheus.isPolling(f.id()));
    }

    // A disconnect during the pause between polls ends the loop at once: it lets go of the
    // cluster's client then, not when the pause would have run out.
    void disconnectDuringThePauseEndsTheLoopAtOnce()
    {
        MetricsFixture f(1, false);
        answerByInstance(f.cluster().prometheus, QStringLiteral("0.25"), QStringLiteral("1073741824"));
        f.cluster().servePrometheusAt(kService);
        f.prometheus.setPollInterval(std::chrono::minutes(10));
        QVERIFY(connectWithNodes(f));
        QVERIFY(f.waitFor([&] { return f.logged(QStringLiteral("] DISK poll — ")); }));
        QTest::qWait(200); // the disk pass ends and the pause begins
        const std::weak_ptr<KubernetesAPIClient> client = f.store.runtime(f.id())->sharedApiClient();
        QVERIFY(!client.expired());
        f.store.disconnectCluster(f.id());
        QVERIFY(QTest::qWaitFor([&] { return client.expired(); }, 5000));
        QCOMPARE(f.loggedCount(QStringLiteral("] POLL datasource=")), 1);
    }

    // A node's hour of CPU: four queries, the points of the first series (texts that are no
    // number left out), kept five minutes unless made stale.
    void chartDataLoadsAndIsKept()
    {
        MetricsFixture f(1, false);
        PrometheusTestApi &api = f.cluster().prometheus;
        api.answer(QStringLiteral("[120s]))"),
                   {PrometheusTestApi::matrix({{labels("instance", "node-a"),
                                                {{1766000000, "0.5"}, {1766000060, " 1"}, {1766000120, "0.75"}}},
                                               {labels("instance", "other"), {{1766000000, "9"}}}})});
        api.answer(QStringLiteral("kube_pod_container_resource_requests"),
                   {PrometheusTestApi::matrix({{QJsonObject(), {{1766000000, "1"}, {1766000120, "1.25"}}}})});
        api.answer(QStringLiteral("kube_node_status_allocatable{resource=\"cpu\""),
                   {PrometheusTestApi::vector({{QJsonObject(), "3.5"}})});
        api.answer(QStringLiteral("kube_node_status_capacity{resource=\"cpu\""),
                   {PrometheusTestApi::vector({{QJsonObject(), "4"}})});
        answerByInstance(api, QStringLiteral("0.25"), QStringLiteral("1073741824"));
        f.cluster().servePrometheusAt(kService);
        QVERIFY(connectWithNodes(f));
        QVERIFY(f.waitFor([&] { return f.prometheus.isPolling(f.id()); }));
        f.prometheus.fetchChartData(QStringLiteral("node-a"), f.id());
        QVERIFY(f.logged(QStringLiteral("] fetchChartData 'node-a' — launching loadChartData via ")));
        QVERIFY(!f.logged(QStringLiteral("] CHART LOAD 'node-a'"))); // the load runs once the caller has returned
        QVERIFY(f.waitFor([&] { return f.prometheus.nodeData(f.id()).contains(QStringLiteral("node-a")); }));
        const NodePromData data = f.prometheus.nodeData(f.id()).value(QStringLiteral("node-a"));
        QCOMPARE(data.cpuUsage.points.size(), 2);
        QCOMPARE(data.cpuUsage.points.last().second, 0.75);
        QCOMPARE(data.cpuRequests.points.size(), 2);
        QCOMPARE(data.cpuAllocatable, 3.5);
        QCOMPARE(data.cpuCapacity, 4.0);
        QVERIFY(data.fetchedAt.has_value());
        QVERIFY(f.logged(QStringLiteral("] CHART DONE 'node-a': cpuPts=2 reqPts=2 alloc=3.5 cap=4.0")));
        QVERIFY(std::ranges::any_of(api.queries, [](const QString &q) {
            return q == QStringLiteral(
                       "sum(rate(container_cpu_usage_seconds_total{container!=\"POD\",image!=\"\",instance=\"node-a\"}"
                       "[120s]))");
        }));
        const qsizetype asked = api.queries.size();
        f.prometheus.fetchChartData(QStringLiteral("node-a"), f.id());
        QVERIFY(f.logged(QStringLiteral("] fetchChartData 'node-a' — cached (age=")));
        f.prometheus.markChartStale(f.id(), QStringLiteral("node-a"));
        f.prometheus.fetchChartData(QStringLiteral("node-a"), f.id());
        QVERIFY(f.waitFor([&] { return f.loggedCount(QStringLiteral("] CHART DONE 'node-a'")) == 2; }));
        QVERIFY(api.queries.size() >= asked + 4);
        // A cluster the engine does not know.
        const QUuid unknown = QUuid::createUuid();
        QVERIFY(!f.prometheus.isConnected(unknown));
        QCOMPARE(f.prometheus.statusLabel(unknown), "Not connected");
        f.prometheus.fetchChartData(QStringLiteral("node-a"), unknown);
        QVERIFY(f.prometheus.nodeData(unknown).isEmpty());
    }

    // A kept record is served again until it is 300 s old, also when the clock has gone back;
    // at 300 s the next request loads the node afresh.
    void chartRecordIsFreshForFiveMinutes()
    {
        MetricsFixture f(1, false);
        const QDateTime loadedAt = QDateTime::fromSecsSinceEpoch(1766003600, Qt::UTC);
        QDateTime now = loadedAt;
        f.prometheus.setClock([&now] { return now; });
        f.cluster().servePrometheusAt(kService);
        QVERIFY(connectWithNodes(f));
        QVERIFY(f.waitFor([&] { return f.prometheus.isPolling(f.id()); }));
        const QString node = QStringLiteral("node-a");
        const auto loads = [&] { return f.loggedCount(QStringLiteral("] CHART DONE 'node-a'")); };
        f.prometheus.fetchChartData(node, f.id());
        QVERIFY(f.waitFor([&] { return loads() == 1; }));
        QCOMPARE(f.prometheus.nodeData(f.id()).value(node).fetchedAt, loadedAt);

        const struct {
            qint64 age;
            const char *line;
        } cached[] = {{299, "] fetchChartData 'node-a' — cached (age=299s < 300s), skipping"},
                      {-30, "] fetchChartData 'node-a' — cached (age=-30s < 300s), skipping"}};
        for (const auto &step : cached) {
            now = loadedAt.addSecs(step.age);
            f.prometheus.fetchChartData(node, f.id());
            QVERIFY2(f.logged(QString::fromUtf8(step.line)), step.line);
        }
        QCoreApplication::processEvents();
        QCOMPARE(loads(), 1);

        now = loadedAt.addSecs(300);
        f.prometheus.fetchChartData(node, f.id());
        QVERIFY(f.logged(QStringLiteral("] fetchChartData 'node-a' — launching loadChartData via ")));
        QVERIFY(f.waitFor([&] { return loads() == 2; }));
        QCOMPARE(f.prometheus.nodeData(f.id()).value(node).fetchedAt, now);
    }

    // Without a datasource (still searching, none found) or without the cluster's context (stopped),
    // a request warns and starts no load: no query goes out and no record appears.
    void chartRequestWithoutDatasourceStartsNothing()
    {
        MetricsFixture f(1, false);
        QStringList guardWarnings;
        QObject scope;
        QObject::connect(&K8sDebugLog::shared(), &K8sDebugLog::entriesChanged, &scope, [&guardWarnings] {
            const auto &entries = K8sDebugLog::shared().entries();
            if (!entries.isEmpty() && entries.last().level == K8sDebugLog::Level::warn
                && entries.last().message.contains(QStringLiteral("GUARD FAILED")))
                guardWarnings << entries.last().message;
        });
        QVERIFY(connectWithNodes(f)); // no Prometheus is served: the state never gets an endpoint
        const QString node = QStringLiteral("node-a");
        const QString prefix = QStringLiteral("[Prometheus] [") + f.id().toString(QUuid::WithoutBraces).toUpper().left(8);
        const struct {
            const char *facts;
            std::function<void()> before;
        } cases[] = {
            {"] fetchChartData 'node-a' — connected=false hasEp=false hasClient=true", [] {}},
            {"] fetchChartData 'node-a' — connected=false hasEp=false hasClient=false", [&] { f.prometheus.stop(f.id()); }},
        };
        for (const auto &step : cases) {
            step.before();
            f.lines.clear();
            guardWarnings.clear();
            f.prometheus.fetchChartData(node, f.id());
            QVERIFY2(f.lines.contains(prefix + QString::fromUtf8(step.facts)), step.facts);
            QCOMPARE(guardWarnings, QStringList{prefix + QStringLiteral("] fetchChartData 'node-a' — GUARD FAILED, not starting fetch")});
            QTest::qWait(50);
            QVERIFY(!f.logged(QStringLiteral("] CHART LOAD")));
            QVERIFY(!f.prometheus.nodeData(f.id()).contains(node));
        }
    }

    // A load still running when its cluster's Prometheus state goes away keeps nothing: no
    // record and no state come back for the cluster.
    void chartLoadOutlivedByItsClusterState()
    {
        MetricsFixture f(1, false);
        PrometheusTestApi &api = f.cluster().prometheus;
        api.answer(QStringLiteral("node=\"node-a\"}[120s]))"),
                   {PrometheusTestApi::matrix({{QJsonObject(), {{1766000000, "0.5"}}}}), 200, 800});
        f.cluster().servePrometheusAt(kService);
        QVERIFY(connectWithNodes(f));
        QVERIFY(f.waitFor([&] { return f.prometheus.isPolling(f.id()); }));
        f.prometheus.fetchChartData(QStringLiteral("node-a"), f.id());
        QVERIFY(f.waitFor([&] { return f.logged(QStringLiteral("] CHART LOAD 'node-a'")); }));
        f.prometheus.stop(f.id());
        QVERIFY(f.waitFor([&] { return f.logged(QStringLiteral("] CHART DONE 'node-a': cpuPts=1")); }));
        QVERIFY(f.prometheus.nodeData(f.id()).isEmpty());
        QVERIFY(!f.prometheus.clusters().contains(f.id()));
    }

    // The node inspector's opening line names the cluster by its upper-case short id, and a
    // nameless node by the empty text, before the block of reference queries; all at info.
    void chartOpenedLinesForANamelessNode()
    {
        MetricsFixture f(1, false);
        K8sDebugLog::shared().clear();
        f.lines.clear();
        const QUuid cluster(QStringLiteral("a1b2c3d4-e5f6-4000-8000-000000000001"));
        f.prometheus.logChartOpened(QString(), cluster, {QString(), QStringLiteral("node-b")});
        QCOMPARE(f.lines.size(), 12);
        QCOMPARE(f.lines.first(), QStringLiteral("[NodeInspector] OPEN node='' inspectorClusterId=A1B2C3D4 "
                                                 "promConnected=false datasource=none k8sNodes=[,node-b]"));
        QCOMPARE(f.lines.mid(2, 9).filter(QStringLiteral("node=\"\"")).size(), 9);
        for (const K8sDebugLog::Entry &entry : K8sDebugLog::shared().entries())
            QCOMPARE(entry.level, K8sDebugLog::Level::info);
    }

    // The trail of a load whose queries all fail, and of one that finds no CPU series: the
    // record is kept all the same, and the log says where the chart's data went missing.
    void chartTrailOfFailedAndEmptyAnswers()
    {
        QStringList warnings;
        MetricsFixture f(1, false);
        QObject scope;
        // The chart's warnings (the client and the poll loop warn on lines of their own).
        QObject::connect(&K8sDebugLog::shared(), &K8sDebugLog::entriesChanged, &scope, [&warnings] {
            const auto &entries = K8sDebugLog::shared().entries();
            if (entries.isEmpty() || entries.last().level != K8sDebugLog::Level::warn)
                return;
            const QString &message = entries.last().message;
            if (message.contains(QStringLiteral("] CHART EMPTY")) || message.contains(QStringLiteral("]   cpuUsage EMPTY")))
                warnings << message;
        });
        PrometheusTestApi &api = f.cluster().prometheus;
        // node-a: each of its four chart queries fails in its own way.
        api.answer(QStringLiteral("node=\"node-a\"}[120s]))"), {PrometheusTestApi::failure("internal", "boom"), 500});
        api.answer(QStringLiteral("requests{resource=\"cpu\",node=\"node-a\"}"), {QJsonObject(), 200, 0, true});
        api.answer(QStringLiteral("allocatable{resource=\"cpu\",node=\"node-a\"}"), {QJsonObject(), 200, 0, false, "not json"});
        api.answer(QStringLiteral("capacity{resource=\"cpu\",node=\"node-a\"}"), {PrometheusTestApi::failure("timeout", "slow"), 503});
        // node-b: no series and no allocatable figure, only a capacity.
        api.answer(QStringLiteral("capacity{resource=\"cpu\",node=\"node-b\"}"), {PrometheusTestApi::vector({{QJsonObject(), "4"}})});
        f.cluster().servePrometheusAt(kService);
        QVERIFY(connectWithNodes(f));
        QVERIFY(f.waitFor([&] { return f.prometheus.isPolling(f.id()); }));
        QCOMPARE(f.prometheus.nodeLabel(f.id()), "node");

        const QString prefix =
            QStringLiteral("[Prometheus] [") + f.id().toString(QUuid::WithoutBraces).toUpper().left(8);
        const QString chartEmpty =
            prefix + QStringLiteral("] CHART EMPTY — inspector will show 'No Prometheus data'. See CHART RESULTS above for diagnosis.");
        const auto load = [&](const QString &node) {
            f.lines.clear();
            warnings.clear();
            f.prometheus.fetchChartData(node, f.id());
            return f.waitFor([&] { return f.logged(QStringLiteral("] CHART DONE '") + node); });
        };
        const auto trail = [&](const QStringList &expected) {
            for (const QString &line : expected)
                if (!f.lines.contains(prefix + line)) {
                    qWarning() << "missing:" << line;
                    return false;
                }
            return true;
        };

        QVERIFY(load(QStringLiteral("node-a")));
        QVERIFY(trail({QStringLiteral("]   q1 cpuUsage:    status=NIL series=0 points=0 ← EMPTY VECTOR"),
                       QStringLiteral("]   q2 cpuRequests: status=NIL series=0 points=0 ← EMPTY VECTOR"),
                       QStringLiteral("]   q3 allocatable: status=NIL value=nil"),
                       QStringLiteral("]   q4 capacity:    status=NIL value=nil"),
                       QStringLiteral("] CHART DONE 'node-a': cpuPts=0 reqPts=0 alloc=0.0 cap=0.0")}));
        QCOMPARE(warnings, QStringList{chartEmpty}); // no answer to q1: no cpuUsage EMPTY line
        const NodePromData failed = f.prometheus.nodeData(f.id()).value(QStringLiteral("node-a"));
        QVERIFY(failed.fetchedAt && failed.cpuUsage.points.isEmpty() && failed.cpuRequests.points.isEmpty());
        QCOMPARE(failed.cpuAllocatable, 0.0);
        QCOMPARE(failed.cpuCapacity, 0.0);

        QVERIFY(load(QStringLiteral("node-b")));
        QVERIFY(trail({QStringLiteral("]   q1 cpuUsage:    status=success series=0 points=0 ← EMPTY VECTOR"),
                       QStringLiteral("]   q3 allocatable: status=success value=nil"),
                       QStringLiteral("]   q4 capacity:    status=success value=4"),
                       QStringLiteral("] CHART DONE 'node-b': cpuPts=0 reqPts=0 alloc=0.0 cap=4.0")}));
        // A capacity alone does not make a chart.
        QCOMPARE(warnings, (QStringList{prefix + QStringLiteral("]   cpuUsage EMPTY — nodeLabel 'node'='node-b' matched 0 "
                                                                 "series. Check if node name matches Prometheus label value."),
                                        chartEmpty}));
    }
};

OBRE_TEST(PrometheusEngineTest)
#include "PrometheusEngineTest.moc"
