#pragma once

#include "KubernetesTestServer.h"

#include <QNetworkAccessManager>
#include <QProcess>
#include <QTemporaryDir>

#include <expected>
#include <memory>

namespace obre::test {

// A real Prometheus (Debian's prometheus) scraping a real node exporter
// (prometheus-node-exporter) on 127.0.0.1, every second. Recording rules give the host's
// figures the series names a cluster's Prometheus has (container CPU and memory of node
// `node`, kube-state-metrics' allocatable and capacity), so the engine's queries find data.
// Both processes stop with the fixture.
class PrometheusFixture {
public:
    explicit PrometheusFixture(QString node = QStringLiteral("node-a"));
    ~PrometheusFixture();

    static bool available();
    // Starts both and waits until the recorded container CPU can be rated.
    std::expected<void, QString> start();
    QUrl baseUrl() const;
    // Forwards the service proxy's requests to this Prometheus and relays its answers.
    KubernetesTestServer::ServiceHandler handler();

private:
    std::expected<void, QString> launch(std::unique_ptr<QProcess> &process, const QString &program,
                                        const QStringList &arguments, const QString &log);
    void stop(std::unique_ptr<QProcess> &process);
    QByteArray get(const QString &pathAndQuery, int *status = nullptr);

    QString m_node;
    QTemporaryDir m_dir;
    quint16 m_exporterPort = 0;
    quint16 m_prometheusPort = 0;
    std::unique_ptr<QProcess> m_exporter;
    std::unique_ptr<QProcess> m_prometheus;
    QNetworkAccessManager m_network;
};

} // namespace obre::test
