/*
 * Runs a node exporter and a Prometheus as child processes on two loopback ports, with their
 * configuration, logs and data in one temporary folder. start() picks the ports, writes the rule
 * and configuration files, launches the exporter and then Prometheus, and polls the query API
 * through get() until the recorded counter yields a rate. handler() passes proxied requests on to
 * the same Prometheus, so it has something to reach only once start() has succeeded. get() and
 * handler() share one network manager, whose replies need a running event loop.
 */
#include "PrometheusFixture.h"

#include "FreePort.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QNetworkReply>
#include <QPointer>
#include <QUrlQuery>

#include <csignal>
#include <sys/prctl.h>

namespace obre::test {

namespace {

const QString kPrometheus = QStringLiteral("/usr/bin/prometheus");
const QString kExporter = QStringLiteral("/usr/bin/prometheus-node-exporter");

} // namespace

PrometheusFixture::PrometheusFixture(QString node)
    : m_node(std::move(node))
{
}

// This body runs before the members are destroyed, so the processes are stopped while m_dir, which
// removes its folder on destruction, still holds the files they have open.
PrometheusFixture::~PrometheusFixture()
{
    stop(m_prometheus);
    stop(m_exporter);
}

bool PrometheusFixture::available()
{
    return QFileInfo(kPrometheus).isExecutable() && QFileInfo(kExporter).isExecutable();
}

QUrl PrometheusFixture::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_prometheusPort));
}

std::expected<void, QString> PrometheusFixture::launch(std::unique_ptr<QProcess> &process, const QString &program,
                                                       const QStringList &arguments, const QString &log)
{
    process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(m_dir.filePath(log));
    process->setStandardErrorFile(m_dir.filePath(log));
    // Runs in the child between fork and exec, and the setting survives the exec. The kernel sends
    // SIGTERM when the parent thread that forked the child ends, so even a test that crashes and
    // runs no destructor takes its children with it.
    process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    process->start();
    if (!process->waitForStarted(10000))
        return std::unexpected(QStringLiteral("%1 did not start: %2").arg(program, process->errorString()));
    return {};
}

void PrometheusFixture::stop(std::unique_ptr<QProcess> &process)
{
    // Covers a process that was never launched and one that has already ended, so the destructor
    // can call this however far start() got.
    if (!process || process->state() != QProcess::Running)
        return;
    process->terminate();
    if (!process->waitForFinished(10000)) {
        process->kill();
        process->waitForFinished(5000);
    }
}

// Blocks in a local event loop until the reply finishes, so other events of this thread are
// handled meanwhile. The path must begin with a slash and be percent-encoded already. When no HTTP
// response arrives the status attribute is unset, which toInt() turns into 0.
QByteArray PrometheusFixture::get(const QString &pathAndQuery, int *status)
{
    QNetworkReply *reply = m_network.get(QNetworkRequest(QUrl(baseUrl().toString() + pathAndQuery)));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    if (status)
        *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return body;
}

std::expected<void, QString> PrometheusFixture::start()
{
    if (!m_dir.isValid())
        return std::unexpected(QStringLiteral("no temporary folder"));
    // Both ports are needed before the files are written: the exporter's goes into the scrape
    // target and each goes into its program's listen address.
    m_exporterPort = freeLoopbackPort();
    m_prometheusPort = freeLoopbackPort();
    // The node name goes unquoted into a YAML flow mapping, so it has to be a plain YAML word such
    // as node-a.
    const QString labels = QStringLiteral("{container: app, image: \"registry.example/app:1\", node: %1}").arg(m_node);
    QFile rules(m_dir.filePath(QStringLiteral("rules.yml")));
    if (!rules.open(QIODevice::WriteOnly))
        return std::unexpected(rules.errorString());
    // Aggregating without a by clause drops the input labels, so each record is one series with
    // just the labels set here. The exporter has one idle series per logical CPU: on an 8-CPU host
    // capacity is 8 and allocatable 7.5. The two-argument arg() fills both markers in one pass and
    // leaves percent signs in the inserted text alone.
    rules.write(QStringLiteral("groups:\n"
                               "- name: cluster-shapes\n"
                               "  interval: 1s\n"
                               "  rules:\n"
                               "  - record: container_cpu_usage_seconds_total\n"
                               "    expr: sum(node_cpu_seconds_total{mode!=\"idle\"})\n"
                               "    labels: %1\n"
                               "  - record: container_memory_working_set_bytes\n"
                               "    expr: sum(node_memory_MemTotal_bytes - node_memory_MemAvailable_bytes)\n"
                               "    labels: %1\n"
                               "  - record: kube_node_status_capacity\n"
                               "    expr: count(node_cpu_seconds_total{mode=\"idle\"})\n"
                               "    labels: {resource: cpu, unit: core, node: %2}\n"
                               "  - record: kube_node_status_allocatable\n"
                               "    expr: count(node_cpu_seconds_total{mode=\"idle\"}) - 0.5\n"
                               "    labels: {resource: cpu, unit: core, node: %2}\n")
                    .arg(labels, m_node)
                    .toUtf8());
    rules.close();
    QFile config(m_dir.filePath(QStringLiteral("prometheus.yml")));
    if (!config.open(QIODevice::WriteOnly))
        return std::unexpected(config.errorString());
    config.write(QStringLiteral("global:\n"
                                "  scrape_interval: 1s\n"
                                "  evaluation_interval: 1s\n"
                                "rule_files: [\"%1\"]\n"
                                "scrape_configs:\n"
                                "- job_name: node\n"
                                "  static_configs:\n"
                                "  - targets: [\"127.0.0.1:%2\"]\n")
                     .arg(rules.fileName())
                     .arg(m_exporterPort)
                     .toUtf8());
    // Closing flushes the text; Prometheus reads the file as it starts, so nothing may still be
    // buffered.
    config.close();

    // With the defaults off, the CPU and memory collectors supply the node metrics that the rules
    // read. If a launch fails, whatever already runs is left to the destructor.
    if (auto started = launch(m_exporter, kExporter,
                              {QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(m_exporterPort),
                               QStringLiteral("--collector.disable-defaults"), QStringLiteral("--collector.cpu"),
                               QStringLiteral("--collector.meminfo")},
                              QStringLiteral("exporter.log"));
        !started)
        return started;
    if (auto started = launch(m_prometheus, kPrometheus,
                              {QStringLiteral("--config.file=") + config.fileName(),
                               QStringLiteral("--storage.tsdb.path=") + m_dir.filePath(QStringLiteral("data")),
                               QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(m_prometheusPort)},
                              QStringLiteral("prometheus.log"));
        !started)
        return started;

    // Ready once the recorded CPU counter has two samples to rate.
    const QString query = QStringLiteral("/api/v1/query?query=")
        + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("rate(container_cpu_usage_seconds_total[1m])")));
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 60000) {
        if (m_prometheus->state() != QProcess::Running || m_exporter->state() != QProcess::Running)
            break;
        int status = 0;
        const QByteArray body = get(query, &status);
        // Until Prometheus listens the body is empty. Each step of this chain then gives an empty
        // value, so the result is an empty array and polling goes on.
        const QJsonArray result =
            QJsonDocument::fromJson(body).object().value("data").toObject().value("result").toArray();
        if (status == 200 && !result.isEmpty())
            return {};
        // A local event loop instead of a sleep lets QProcess notice an exit, which the state()
        // checks above depend on.
        QEventLoop pause;
        QTimer::singleShot(250, &pause, &QEventLoop::quit);
        pause.exec();
    }
    QFile log(m_dir.filePath(QStringLiteral("prometheus.log")));
    log.open(QIODevice::ReadOnly);
    return std::unexpected(QStringLiteral("Prometheus gave no container CPU within 60 s: ")
                           + QString::fromLocal8Bit(log.readAll().right(2000)));
}

KubernetesTestServer::ServiceHandler PrometheusFixture::handler()
{
    // The handler captures this, so the fixture must outlive it. Only the path and query are
    // forwarded, as a GET; the slash is added because rest comes without one.
    return [this](const HttpRequest &request, const QString &rest, HttpResponder *responder) {
        QUrl target(baseUrl().toString() + u'/' + rest);
        target.setQuery(request.query);
        QNetworkReply *reply = m_network.get(QNetworkRequest(target));
        // The responder may be destroyed before Prometheus answers; the guarded pointer is then
        // null and the reply is dropped.
        QPointer<HttpResponder> answer(responder);
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, answer] {
            reply->deleteLater();
            if (!answer)
                return;
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            // Zero means that no HTTP response came at all. An error status from Prometheus itself
            // is not zero and is relayed below with its body.
            if (status == 0) {
                answer->respond(HttpResponse::text("Error trying to reach service: connection refused", 503));
                return;
            }
            answer->respond(HttpResponse::text(reply->readAll(), status, "application/json"));
        });
    };
}

} // namespace obre::test
