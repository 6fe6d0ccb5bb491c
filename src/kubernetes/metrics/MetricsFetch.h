#pragma once

#include "core/BackgroundPool.h"
#include "core/JsonReader.h"
#include "kubernetes/client/KubernetesAPIClient.h"
#include "kubernetes/metrics/MetricFigures.h"
#include "kubernetes/models/Metrics.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

// What both engines read of the API server besides Prometheus: decoded GETs and a node's disk
// figures from its kubelet statistics.
namespace obre {

template<class T>
std::expected<T, QString> decodeJsonBody(const QByteArray &body)
{
    auto document = json::Document::parse(body);
    if (!document)
        return std::unexpected(document.error().description());
    auto value = json::decode<T>(document->root());
    if (!value)
        return std::unexpected(value.error().description());
    return std::move(*value);
}

// Answers up to this size decode at once: a trip to a worker and back costs the window more
// than reading them (a refresh reads one small kubelet summary per node).
inline constexpr qsizetype inlineDecodeBytes = 16 * 1024;

// A GET of an API path, decoded on a worker thread unless the answer is small; `typeName`
// names the type in a decode-failure report. The client is held until the answer is in.
template<class T>
QCoro::Task<K8sResult<T>> fetchDecoded(std::shared_ptr<KubernetesAPIClient> client, QString path, QString typeName)
{
    const K8sResult<K8sBody> body = co_await client->getJson(path);
    if (!body)
        co_return std::unexpected(body.error());
    std::expected<T, QString> decoded = std::unexpected(QString());
    if (body->data.size() <= inlineDecodeBytes) {
        decoded = decodeJsonBody<T>(body->data);
    } else {
        QFuture<std::expected<T, QString>> decoding =
            QtConcurrent::run(backgroundPool(), [data = body->data] { return decodeJsonBody<T>(data); });
        co_await decoding;
        decoded = decoding.takeResult();
    }
    if (!decoded)
        co_return std::unexpected(client->reportDecodeFailure(path, typeName, decoded.error(), body->data));
    co_return std::move(*decoded);
}

inline QString nodeStatsPath(const QString &node)
{
    return QStringLiteral("/api/v1/nodes/") + node + QStringLiteral("/proxy/stats/summary");
}

// One node's disk: its image filesystem when the kubelet reports one, else its root filesystem.
struct DiskFigures {
    qint64 capacity = 0;
    qint64 used = 0;
};
enum class DiskSkip { noFilesystem, noUsedBytes };
std::expected<DiskFigures, DiskSkip> diskFigures(const kube::NodeStatsSummary &summary);
// Stores the figures in the entry and adds a sample, keeping the newest `keep`.
void applyDisk(kube::NodeMetricState &entry, const DiskFigures &figures, qsizetype keep);

} // namespace obre
