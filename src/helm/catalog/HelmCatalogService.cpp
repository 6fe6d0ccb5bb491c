#include "helm/catalog/HelmCatalogService.h"

#include "core/BackgroundPool.h"
#include "helm/catalog/HelmIndexParser.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"

#include <QCoroFuture>
#include <QCoroNetworkReply>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPromise>
#include <QStringDecoder>
#include <QTimer>
#include <QtConcurrent>

namespace obre {

namespace {

using namespace Qt::StringLiterals;

std::optional<HelmCatalogSnapshot> readSnapshotFile(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return HelmCatalogSnapshot::fromJson(document.object());
}

void writeSnapshotFile(const QString &path, const HelmCatalogSnapshot &snapshot)
{
    if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).path()))
        return;
    (void)AtomicFile::replace(path, QJsonDocument(snapshot.toJson()).toJson(QJsonDocument::Compact));
}

// The index text as charts; a body that is not UTF-8 is an empty index.
QList<HelmChartEntry> readIndex(const QByteArray &body, const QString &repoId)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(body);
    if (decoder.hasError())
        return {};
    return HelmIndexParser::parse(text, repoId);
}

// What one download brought: the body, or why there is none.
struct Download {
    QByteArray body;
    std::optional<QString> failure;
};

} // namespace

QString HelmCatalogService::defaultCacheDirectory()
{
    return AppPaths::dataDirectory() + u"/HelmCache"_s;
}

HelmCatalogService::HelmCatalogService(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_network(new QNetworkAccessManager(this))
{
    m_network->setCookieJar(nullptr);
}

HelmCatalogService::~HelmCatalogService() = default;

QDateTime HelmCatalogService::now() const
{
    return m_options.now ? m_options.now() : QDateTime::currentDateTimeUtc();
}

QString HelmCatalogService::cacheFilePath(const QString &repoId) const
{
    if (m_options.cacheDirectory.isEmpty())
        return {};
    return m_options.cacheDirectory + QLatin1Char('/') + repoId + u".json"_s;
}

void HelmCatalogService::setState(const QString &repoId, const HelmRepoLoadState &state)
{
    m_repoStates.insert(repoId, state);
    emit repoStatesChanged();
}

QCoro::Task<> HelmCatalogService::loadAllRepositories()
{
    if (m_refreshing) {
        // A second caller waits for the running refresh instead of returning at once: the view
        // model drops the result of a load it superseded, so returning early would leave it
        // showing the previous list while the newer charts were never copied.
        QFuture<void> running = m_running;
        co_await running;
        co_return;
    }
    m_refreshing = true;
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    m_running = done->future();
    const QPointer<HelmCatalogService> self(this);
    // Every repository's load starts now; they run side by side and each one's charts join
    // the gathered list as it finishes, so charts of one name stand in the order in which
    // their repositories finished.
    const auto gathered = std::make_shared<QList<HelmChartEntry>>();
    const auto loadInto = [](HelmCatalogService *service, HelmRepository repository,
                             std::shared_ptr<QList<HelmChartEntry>> into) -> QCoro::Task<> {
        QList<HelmChartEntry> charts = co_await service->loadRepository(std::move(repository));
        into->append(charts);
    };
    std::vector<QCoro::Task<>> loads;
    for (const HelmRepository &repository : std::as_const(m_options.repositories))
        loads.push_back(loadInto(this, repository, gathered));
    for (auto &load : loads)
        co_await std::move(load);
    if (!self) {
        done->finish();
        co_return;
    }
    std::stable_sort(gathered->begin(), gathered->end(),
                     [](const HelmChartEntry &a, const HelmChartEntry &b) { return a.name < b.name; });
    m_allCharts = *gathered;
    m_refreshing = false;
    emit allChartsChanged();
    done->finish();
}

QCoro::Task<QList<HelmChartEntry>> HelmCatalogService::loadRepository(HelmRepository repository)
{
    const QPointer<HelmCatalogService> self(this);
    setState(repository.id, HelmRepoLoadState::loading());
    const QString cachePath = cacheFilePath(repository.id);
    QFuture<std::optional<HelmCatalogSnapshot>> cacheRead =
        QtConcurrent::run(backgroundPool(), [cachePath] { return readSnapshotFile(cachePath); });
    const std::optional<HelmCatalogSnapshot> cached = co_await cacheRead;
    if (!self)
        co_return QList<HelmChartEntry>{};
    const QDateTime started = now();
    if (cached && cached->fetchedAt > started.addSecs(-cacheLifetime.count())) {
        setState(repository.id, HelmRepoLoadState::loaded(cached->fetchedAt));
        co_return cached->charts;
    }

    QNetworkRequest request(repository.indexUrl());
    request.setTransferTimeout(int(m_options.idleTimeout.count()));
    QNetworkReply *reply = m_network->get(request);
    QTimer::singleShot(m_options.totalTimeout, reply, [reply] { reply->abort(); });
    co_await qCoro(reply).waitForFinished();
    reply->deleteLater();
    Download download;
    // An error answer (a missing index, a server error page) is a failed download, not an
    // empty repository: marking it loaded would report the failure as success. It falls back
    // to the cache like any other failure.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299))
        download.failure = u"The repository answered with HTTP status %1."_s.arg(status.toInt());
    else if (reply->error() != QNetworkReply::NoError)
        download.failure = reply->errorString();
    else
        download.body = reply->readAll();
    if (!self)
        co_return QList<HelmChartEntry>{};

    QList<HelmChartEntry> charts;
    if (download.failure) {
        setState(repository.id, HelmRepoLoadState::failed(*download.failure));
        if (cached)
            charts = cached->charts;
    } else {
        const QString repoId = repository.id;
        const QByteArray body = download.body;
        QFuture<QList<HelmChartEntry>> parsing =
            QtConcurrent::run(backgroundPool(), [body, repoId] { return readIndex(body, repoId); });
        charts = co_await parsing;
        if (!self)
            co_return QList<HelmChartEntry>{};
        setState(repository.id, HelmRepoLoadState::loaded(now()));
    }
    if (!charts.isEmpty()) {
        // Cached charts served after a failure are stored again with the current time, so
        // the next hour does not ask the unreachable server again.
        const HelmCatalogSnapshot snapshot{repository.id, now(), charts};
        QFuture<void> writing =
            QtConcurrent::run(backgroundPool(), [cachePath, snapshot] { writeSnapshotFile(cachePath, snapshot); });
        co_await writing;
    }
    co_return charts;
}

} // namespace obre

#include "moc_HelmCatalogService.cpp"
