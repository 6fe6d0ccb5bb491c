#pragma once

#include "helm/catalog/HelmCatalogModel.h"
#include "helm/docs/HelmDocContent.h"

#include <QCoro/QCoroTask>

#include <QFuture>
#include <QHash>
#include <QObject>

#include <chrono>
#include <functional>

class QNetworkAccessManager;

namespace obre {

class UserDefaults;

// Fetches a chart's README from the chart-documentation service (its Helm package API),
// parses it off the UI thread and keeps it in memory for the run and on disk for 24 hours
// ("OBRE/HelmDocs" in the user's cache folder). Concurrent requests for one chart share one
// download. Failures give nothing. UI thread.
class HelmChartDocumentationService : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds diskLifetime{86400};
    // The settings key of the service's host, and its default.
    static inline const QString hostKey = QStringLiteral("helm.documentationHost");
    static inline const QString defaultHost = QStringLiteral("artifacthub.io");

    struct Options {
        std::function<QUrl()> baseUrl; // scheme and host the API paths are appended to
        QString cacheDirectory;        // empty: memory only
        // The session's limits: a silence longer than the first, or a whole answer longer than
        // the second, ends the request with nothing.
        std::chrono::milliseconds requestTimeout{15000};
        std::chrono::milliseconds resourceTimeout{30000};
        std::function<QDateTime()> now; // none: the clock
    };

    // The program's options: the host read from `defaults` (which outlives the service) at each
    // request, the cache under the user's caches.
    static Options applicationOptions(const UserDefaults &defaults);
    // "https://" + the host in the settings (the default when none is set).
    static QUrl baseUrlFromSettings(const UserDefaults &defaults);
    explicit HelmChartDocumentationService(Options options, QObject *parent = nullptr);
    ~HelmChartDocumentationService() override;

    QCoro::Task<std::optional<HelmDocContent>> documentation(HelmChartEntry chart);

    // The name the documentation service knows a repository by ("datadoghq" is "datadog").
    static QString documentationRepoName(const QString &repoId);
    QString cacheFilePath(const QString &chartKey) const;
    bool isCachedInMemory(const QString &chartKey) const { return m_memCache.contains(chartKey); }
    bool isInFlight(const QString &chartKey) const { return m_inFlight.contains(chartKey); }

private:
    QCoro::Task<std::optional<QString>> fetchReadme(QString repoId, QString chartName);
    QCoro::Task<std::optional<HelmDocContent>> loadFromDisk(QString key);
    void saveToDisk(const QString &chartId, const QString &rawReadme);
    QDateTime now() const;

    Options m_options;
    QNetworkAccessManager *m_network;
    QHash<QString, HelmDocContent> m_memCache;
    QHash<QString, QFuture<std::optional<HelmDocContent>>> m_inFlight;
};

} // namespace obre
