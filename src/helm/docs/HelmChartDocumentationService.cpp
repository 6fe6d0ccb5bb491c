/*
 * Looks up a chart's README in memory, then on disk, then over the network, and returns it parsed
 * into sections. Each later source is asked only when the earlier ones have nothing, and a
 * download fills both caches. File reading and parsing run on the background pool, while the
 * hashes are touched only by the coroutine on the service's own thread. Because coroutines
 * suspend, state checked before a wait has to be checked again after it.
 */
#include "helm/docs/HelmChartDocumentationService.h"

#include "core/BackgroundPool.h"
#include "helm/docs/HelmReadmeParser.h"
#include "platform/AtomicFile.h"
#include "platform/UserDefaults.h"

#include <QCoroFuture>
#include <QCoroNetworkReply>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPromise>
#include <QStandardPaths>
#include <QTimer>
#include <QtConcurrent>

namespace obre {

namespace {

using namespace Qt::StringLiterals;

// Splits on LF and parses. Section ids are created here, so a document reloaded from disk has
// other ids than the one first downloaded.
HelmDocContent makeDocument(const QString &chartId, const QString &readme)
{
    return {chartId, readme, HelmReadmeParser::parseSections(readme.split(QLatin1Char('\n')))};
}

// The fresh README text of a cache file; nothing when missing, unreadable or stale.
std::optional<QString> readDiskEntry(const QString &path, const QDateTime &now)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Broken JSON yields an empty object, which the field checks below then reject, so a damaged
    // file counts as a miss.
    const QJsonObject entry = QJsonDocument::fromJson(file.readAll()).object();
    const auto cachedAt = helmCacheDate(entry.value(u"cachedAt"_s));
    if (!entry.value(u"chartId"_s).isString() || !entry.value(u"rawReadme"_s).isString() || !cachedAt)
        return std::nullopt;
    // Strictly newer than the limit: an entry written at 12:00 is already stale at 12:00 the next
    // day (86400 s).
    if (!(*cachedAt > now.addSecs(-HelmChartDocumentationService::diskLifetime.count())))
        return std::nullopt;
    return entry.value(u"rawReadme"_s).toString();
}

} // namespace

HelmChartDocumentationService::Options HelmChartDocumentationService::applicationOptions(const UserDefaults &defaults)
{
    Options options;
    options.baseUrl = [&defaults] { return baseUrlFromSettings(defaults); };
    const QString caches = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (!caches.isEmpty())
        options.cacheDirectory = caches + u"/OBRE/HelmDocs"_s;
    return options;
}

QUrl HelmChartDocumentationService::baseUrlFromSettings(const UserDefaults &defaults)
{
    // A host of blanks only is treated like one that is not set.
    QString host = defaults.stringOr(hostKey, defaultHost).trimmed();
    if (host.isEmpty())
        host = defaultHost;
    return QUrl(u"https://"_s + host);
}

HelmChartDocumentationService::HelmChartDocumentationService(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_network(new QNetworkAccessManager(this))
{
    // Without a jar, cookies are neither kept nor sent.
    m_network->setCookieJar(nullptr);
}

HelmChartDocumentationService::~HelmChartDocumentationService() = default;

QDateTime HelmChartDocumentationService::now() const
{
    return m_options.now ? m_options.now() : QDateTime::currentDateTimeUtc();
}

QString HelmChartDocumentationService::documentationRepoName(const QString &repoId)
{
    return repoId == u"datadoghq"_s ? u"datadog"_s : repoId;
}

QString HelmChartDocumentationService::cacheFilePath(const QString &chartKey) const
{
    // The empty path is the sign for "memory only"; loading and saving both stop on it.
    if (m_options.cacheDirectory.isEmpty())
        return {};
    // A key holds a slash, which would name a subfolder: "bitnami/redis" becomes
    // "bitnami__redis.json".
    QString name = chartKey;
    name.replace(QLatin1Char('/'), u"__"_s);
    return m_options.cacheDirectory + QLatin1Char('/') + name + u".json"_s;
}

// Takes the chart by value because the coroutine frame must own it across the waits.
QCoro::Task<std::optional<HelmDocContent>> HelmChartDocumentationService::documentation(HelmChartEntry chart)
{
    // The service may go away while this is suspended; after a wait, members are used only if this
    // pointer still holds.
    const QPointer<HelmChartDocumentationService> self(this);
    const QString key = chart.id();
    if (const auto it = m_memCache.constFind(key); it != m_memCache.cend()) {
        const std::optional<HelmDocContent> found(*it);
        co_return found;
    }
    std::optional<HelmDocContent> fromDisk = co_await loadFromDisk(key);
    if (!self)
        co_return std::optional<HelmDocContent>();
    if (fromDisk) {
        m_memCache.insert(key, *fromDisk);
        co_return fromDisk;
    }
    // Checked after the disk read, since another caller may have started a download during it. No
    // wait lies between this check and the insert below, so two callers cannot both pass it.
    if (const auto it = m_inFlight.constFind(key); it != m_inFlight.cend()) {
        // A copy of the future, because the hash entry is removed when the download ends.
        QFuture<std::optional<HelmDocContent>> running = *it;
        std::optional<HelmDocContent> shared = co_await running;
        co_return shared;
    }

    QPromise<std::optional<HelmDocContent>> promise;
    m_inFlight.insert(key, promise.future());
    promise.start();
    const std::optional<QString> readme = co_await fetchReadme(chart.repoId, chart.name);
    std::optional<HelmDocContent> document;
    if (readme) {
        // The worker gets its own copies of key and text and touches no member.
        QFuture<HelmDocContent> parsing =
            QtConcurrent::run(backgroundPool(), [key, text = *readme] { return makeDocument(key, text); });
        document = co_await parsing;
    }
    if (self) {
        // The entry goes away on failure too, and a failure is not cached, so the next request
        // tries the network again.
        m_inFlight.remove(key);
        if (document) {
            m_memCache.insert(key, *document);
            saveToDisk(document->chartId, document->rawReadme);
        }
    }
    // Done even when there is no document or no service left; otherwise the callers sharing this
    // future would wait on.
    promise.addResult(document);
    promise.finish();
    co_return document;
}

QCoro::Task<std::optional<HelmDocContent>> HelmChartDocumentationService::loadFromDisk(QString key)
{
    const QString path = cacheFilePath(key);
    if (path.isEmpty())
        co_return std::optional<HelmDocContent>();
    // Path and time are fixed here, so the worker needs nothing from the service.
    const QDateTime at = now();
    QFuture<std::optional<HelmDocContent>> reading =
        QtConcurrent::run(backgroundPool(), [path, at, key]() -> std::optional<HelmDocContent> {
            const auto readme = readDiskEntry(path, at);
            if (!readme)
                return std::nullopt;
            return makeDocument(key, *readme); // the key asked for, whatever the file says
        });
    std::optional<HelmDocContent> document = co_await reading;
    co_return document;
}

// Writes the three fields readDiskEntry() demands. The result of the write is dropped: the
// document is already in memory, and a missing file only means another download later.
void HelmChartDocumentationService::saveToDisk(const QString &chartId, const QString &rawReadme)
{
    const QString path = cacheFilePath(chartId);
    if (path.isEmpty() || !QDir().mkpath(m_options.cacheDirectory))
        return;
    const QJsonObject entry{
        {u"chartId"_s, chartId}, {u"rawReadme"_s, rawReadme}, {u"cachedAt"_s, helmCacheDateText(now())}};
    (void)AtomicFile::replace(path, QJsonDocument(entry).toJson(QJsonDocument::Compact));
}

QCoro::Task<std::optional<QString>> HelmChartDocumentationService::fetchReadme(QString repoId, QString chartName)
{
    const QUrl base = m_options.baseUrl ? m_options.baseUrl() : QUrl();
    const QUrl url(base.toString(QUrl::StripTrailingSlash) + u"/api/v1/packages/helm/"_s
                   + documentationRepoName(repoId) + QLatin1Char('/') + chartName);
    // An empty base needs its own test, since the remaining "/api/..." text is a valid relative
    // URL.
    if (!url.isValid() || base.isEmpty())
        co_return std::optional<QString>();
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("User-Agent", "OBRE Linux/1.0");
    request.setTransferTimeout(int(m_options.requestTimeout.count()));
    // The reply is also the context of the timer below, so the abort is dropped once the reply is
    // deleted.
    QNetworkReply *reply = m_network->get(request);
    // A transfer timeout counts silence only: an answer that keeps trickling is cut here.
    QTimer::singleShot(m_options.resourceTimeout, reply, &QNetworkReply::abort);
    co_await qCoro(reply).waitForFinished();
    // Deletion waits for the event loop, and nothing below suspends, so the reply can still be
    // read here.
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError
        || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        co_return std::optional<QString>();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(reply->readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        co_return std::optional<QString>();
    // A missing key gives an undefined value, which is no string. An empty string is accepted and
    // leads to a document without sections.
    const QJsonValue readme = document.object().value(u"readme"_s);
    if (!readme.isString())
        co_return std::optional<QString>();
    const std::optional<QString> text(readme.toString());
    co_return text;
}

} // namespace obre

#include "moc_HelmChartDocumentationService.cpp"
