#pragma once

#include "helm/catalog/HelmCatalogModel.h"

#include <QCoro/QCoroTask>

#include <QHash>
#include <QFuture>
#include <QObject>

#include <chrono>
#include <functional>

class QNetworkAccessManager;

namespace obre {

// The load state of one chart repository.
struct HelmRepoLoadState {
    enum class Phase { idle, loading, loaded, failed };
    Phase phase = Phase::idle;
    QDateTime loadedAt; // loaded: when the charts were current
    QString message;    // failed: why

    static HelmRepoLoadState loading() { return {Phase::loading, {}, {}}; }
    static HelmRepoLoadState loaded(const QDateTime &at) { return {Phase::loaded, at, {}}; }
    static HelmRepoLoadState failed(const QString &why) { return {Phase::failed, {}, why}; }
};

// Loads the chart catalog: every repository's "index.yaml", read off the UI thread, kept as
// a JSON snapshot per repository ("HelmCache/<id>.json" in the data folder) that is served
// without a download for an hour. A repository that cannot be had (no answer, an HTTP
// error, a cut reply) is marked failed with the reason and contributes its cached charts of
// any age. The merged list is sorted by chart name. UI thread.
class HelmCatalogService : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds cacheLifetime{3600};

    struct Options {
        QList<HelmRepository> repositories = HelmRepository::builtIn();
        QString cacheDirectory; // empty: no cache
        std::chrono::milliseconds idleTimeout{20000};
        std::chrono::milliseconds totalTimeout{60000};
        std::function<QDateTime()> now; // none: the clock
    };

    // The program's folder of snapshots.
    static QString defaultCacheDirectory();
    explicit HelmCatalogService(Options options, QObject *parent = nullptr);
    ~HelmCatalogService() override;

    // Loads every repository and replaces allCharts(). Called while a load runs, it waits for
    // that load instead of starting another.
    QCoro::Task<> loadAllRepositories();

    const QList<HelmChartEntry> &allCharts() const { return m_allCharts; }
    const QHash<QString, HelmRepoLoadState> &repoStates() const { return m_repoStates; }
    bool isRefreshing() const { return m_refreshing; }
    QString cacheFilePath(const QString &repoId) const;

signals:
    void repoStatesChanged();
    void allChartsChanged();

private:
    QCoro::Task<QList<HelmChartEntry>> loadRepository(HelmRepository repository);
    void setState(const QString &repoId, const HelmRepoLoadState &state);
    QDateTime now() const;

    Options m_options;
    QNetworkAccessManager *m_network;
    QList<HelmChartEntry> m_allCharts;
    QHash<QString, HelmRepoLoadState> m_repoStates;
    bool m_refreshing = false;
    QFuture<void> m_running; // the running load's end
};

} // namespace obre
