#include "HelmRepoTestServer.h"
#include "RunProgram.h"
#include "TestRegistry.h"

#include "helm/catalog/HelmCatalogService.h"
#include "helm/catalog/HelmCatalogViewModel.h"
#include "helm/catalog/HelmIndexParser.h"
#include "helm/catalog/HelmRepositoryBrand.h"

#include <QCoroTask>

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

constexpr int catalogHang = 60'000; // deadlines only catch hangs

QList<HelmChartEntry> parse(const char *text)
{
    return HelmIndexParser::parse(QString::fromUtf8(text), u"bitnami"_s);
}

HelmChartEntry chart(const QString &repo, const QString &name, const QString &version = u"1.0.0"_s,
                     std::optional<QString> description = std::nullopt, std::optional<QStringList> keywords = {},
                     std::optional<QString> appVersion = std::nullopt)
{
    HelmChartVersion v;
    v.version = version;
    v.description = description;
    v.keywords = keywords;
    v.appVersion = appVersion;
    return {repo, name, {v}};
}

QStringList ids(const QList<HelmChartEntry> &charts)
{
    QStringList list;
    for (const HelmChartEntry &c : charts)
        list << c.id();
    return list;
}

} // namespace

// The index reader: the fixed layout of a repository index, its line ends and what it skips.
class HelmIndexParserTest : public QObject {
    Q_OBJECT

private slots:
    void readsVersionsAndSkipsWhatItCannotPlace()
    {
        const auto charts = parse("apiVersion: v1\n"
                                  "entries:\n"
                                  "  zeta:\n"
                                  "  - apiVersion: v2\n"
                                  "    version: 2.0.0\n"
                                  "    appVersion: \"1.2\"\n"
                                  "    description: |\n"
                                  "      ignored block text\n"
                                  "    created: \"2024-03-01T10:20:30.123456789Z\"\n"
                                  "    deprecated: True\n"
                                  "    keywords: [a, b]\n"
                                  "    home: https://example.org/a#b\n"
                                  "    urls:\n"
                                  "    - 'https://example.org/zeta-2.0.0.tgz'\n"
                                  "    - https://mirror.example.org/zeta-2.0.0.tgz\n"
                                  "    maintainers:\n"
                                  "    - email: ops@example.org\n"
                                  "      name: Ops\n"
                                  "      role: ignored\n"
                                  "    - Plain Name\n"
                                  "    - team: Platform\n"
                                  "    annotations:\n"
                                  "      version: 9.9.9\n"
                                  "        deeper: x\n"
                                  "  - version: \"\"\n"
                                  "    appVersion: dropped\n"
                                  "  - version: 1.0.0\n"
                                  "    created: yesterday\n"
                                  "  Alpha:\n"
                                  "  - version: 0.1.0\n"
                                  "  empty:\n"
                                  "generated: now\n"
                                  "  stray:\n"
                                  "  - version: 5.0.0\n"
                                  "entries:\n"
                                  "  zeta:\n"
                                  "  - version: 3.0.0\n");
        QCOMPARE(ids(charts), (QStringList{u"bitnami/Alpha"_s, u"bitnami/zeta"_s}));
        const HelmChartEntry &zeta = charts[1];
        QCOMPARE(zeta.versions.size(), 3); // two of the first block, then the second block's
        const HelmChartVersion &v = zeta.versions[0];
        QCOMPARE(v.version, u"2.0.0"_s);
        QCOMPARE(v.appVersion, u"1.2"_s);
        QCOMPARE(v.description, u"|"_s);
        QCOMPARE(v.created, QDateTime(QDate(2024, 3, 1), QTime(10, 20, 30, 123), Qt::UTC));
        QCOMPARE(v.deprecated, true);
        QCOMPARE(v.keywords, QStringList{u"[a, b]"_s});
        QCOMPARE(v.home, u"https://example.org/a#b"_s);
        QCOMPARE(v.urls, (QStringList{u"https://example.org/zeta-2.0.0.tgz"_s,
                                      u"https://mirror.example.org/zeta-2.0.0.tgz"_s}));
        QCOMPARE(v.maintainers, (QList<HelmMaintainer>{{u"Ops"_s, u"ops@example.org"_s, std::nullopt},
                                                       {u"Plain Name"_s, std::nullopt, std::nullopt},
                                                       {u"Platform"_s, std::nullopt, std::nullopt}}));
        QCOMPARE(zeta.versions[1].version, u"1.0.0"_s);
        QVERIFY(!zeta.versions[1].created);          // an unreadable date leaves the version
        QVERIFY(!zeta.versions[1].keywords);         // absent, not empty
        QVERIFY(zeta.versions[1].urls.isEmpty());    // present and empty
        QCOMPARE(zeta.versions[2].version, u"3.0.0"_s);
    }

    // Only a stored "true" (any case) deprecates a version.
    void deprecatedFlag_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("deprecated"); // -1: absent
        QTest::newRow("true") << u"    deprecated: true\n"_s << 1;
        QTest::newRow("quoted TRUE") << u"    deprecated: \"TRUE\"\n"_s << 1;
        QTest::newRow("false") << u"    deprecated: false\n"_s << 0;
        QTest::newRow("yes") << u"    deprecated: yes\n"_s << 0;
        QTest::newRow("1") << u"    deprecated: 1\n"_s << 0;
        QTest::newRow("absent") << QString() << -1;
    }
    void deprecatedFlag()
    {
        QFETCH(QString, line);
        QFETCH(int, deprecated);
        const auto read = HelmIndexParser::parse(u"entries:\n  web:\n  - version: 1.0.0\n"_s + line, u"bitnami"_s);
        QCOMPARE(read.size(), 1);
        const std::optional<bool> flag = read[0].versions.value(0).deprecated;
        QCOMPARE(flag ? int(*flag) : -1, deprecated);
    }

    // CRLF files read like LF ones; a tab-indented line ends the block; no entries, no charts.
    void lineEnds_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("charts");
        const QByteArray lf = "entries:\n  web:\n  - version: 1.0.0\n    urls:\n    - https://e.org/web.tgz\n";
        QTest::newRow("lf") << lf << QStringList{u"bitnami/web"_s};
        QTest::newRow("crlf") << QByteArray(lf).replace("\n", "\r\n") << QStringList{u"bitnami/web"_s};
        QTest::newRow("tab indented") << QByteArray("entries:\n\tweb:\n  - version: 1.0.0\n") << QStringList{};
        QTest::newRow("no entries") << QByteArray("apiVersion: v1\n") << QStringList{};
        QTest::newRow("empty") << QByteArray() << QStringList{};
        // A name holding a control character is skipped with its versions; the next chart reads.
        const QByteArray web = "  web:\n  - version: 1.0.0\n    urls:\n    - https://e.org/web.tgz\n";
        QTest::newRow("NUL in a name")
            << QByteArray("entries:\n  we\0b:\n  - version: 2.0.0\n", 36) + web << QStringList{u"bitnami/web"_s};
        QTest::newRow("lone CR in a name") << "entries:\n  a\rb:\n  - version: 2.0.0\n" + web << QStringList{u"bitnami/web"_s};
        QTest::newRow("CR before a CR LF") << "entries:\n  ab\r\r\n  - version: 2.0.0\n" + web << QStringList{u"bitnami/web"_s};
        QTest::newRow("escape in a name") << "entries:\n  a\x1b[2Jb:\n  - version: 2.0.0\n" + web
                                          << QStringList{u"bitnami/web"_s};
        // A chart is a key alone on its line: a key with a value, or a line without its colon, is none.
        QTest::newRow("key with a value") << "entries:\n  -appVersion: :\n  - version: 2.0.0\n" + web
                                          << QStringList{u"bitnami/web"_s};
        QTest::newRow("no colon") << "entries:\n  stray\n  - version: 2.0.0\n" + web << QStringList{u"bitnami/web"_s};
        QTest::newRow("blank before the colon") << QByteArray("entries:\n  web :\n  - version: 1.0.0\n    urls:\n"
                                                              "    - https://e.org/web.tgz\n")
                                                << QStringList{u"bitnami/web"_s};
    }
    void lineEnds()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, charts);
        const auto read = HelmIndexParser::parse(QString::fromUtf8(text), u"bitnami"_s);
        QCOMPARE(ids(read), charts);
        if (!read.isEmpty())
            QCOMPARE(read[0].versions[0].urls, QStringList{u"https://e.org/web.tgz"_s});
    }

    void unquoteAndSplit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("unquoted");
        QTest::newRow("double") << u" \"a b\" "_s << u"a b"_s;
        QTest::newRow("single") << u"'x'"_s << u"x"_s;
        QTest::newRow("lone quote") << u"\""_s << u"\""_s;
        QTest::newRow("mixed") << u"\"x'"_s << u"\"x'"_s;
        QTest::newRow("one pair only") << u"\"\"x\"\""_s << u"\"x\""_s;
    }
    void unquoteAndSplit()
    {
        QFETCH(QString, text);
        QFETCH(QString, unquoted);
        QCOMPARE(HelmIndexParser::unquote(text), unquoted);
        QCOMPARE(HelmIndexParser::splitKeyValue(u"home: https://x:8080/"_s)->second, u"https://x:8080/"_s);
        QVERIFY(!HelmIndexParser::splitKeyValue(u": value"_s));
        QVERIFY(!HelmIndexParser::splitKeyValue(u"novalue"_s));
    }

    // The snapshot's JSON: required keys fail the read, absent optionals stay absent.
    void snapshotJson()
    {
        HelmChartVersion v;
        v.version = u"1.0.0"_s;
        v.maintainers = QList<HelmMaintainer>{{QString(), u"a@b.c"_s, std::nullopt}};
        v.created = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC);
        const HelmCatalogSnapshot snapshot{u"grafana"_s, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC),
                                           {{u"grafana"_s, u"loki"_s, {v}}}};
        const QJsonObject json = snapshot.toJson();
        const auto back = HelmCatalogSnapshot::fromJson(json);
        QVERIFY(back);
        QCOMPARE(back->charts, snapshot.charts);
        QCOMPARE(json["charts"][0]["versions"][0]["maintainers"][0]["name"].toString(), QString());
        QVERIFY(!json["charts"][0]["versions"][0].toObject().contains(u"keywords"_s));

        QJsonObject noUrls = json;
        QJsonObject version = json["charts"][0]["versions"][0].toObject();
        version.remove(u"urls"_s);
        QJsonObject chartObject = json["charts"][0].toObject();
        chartObject["versions"] = QJsonArray{version};
        noUrls["charts"] = QJsonArray{chartObject};
        QVERIFY(!HelmCatalogSnapshot::fromJson(noUrls));
        QJsonObject fractional = json;
        fractional["fetchedAt"] = u"2024-01-02T03:04:05.500Z"_s;
        QVERIFY(!HelmCatalogSnapshot::fromJson(fractional));

        QVERIFY(chart(u"grafana"_s, u"x"_s).id() != chart(u"bitnami"_s, u"x"_s).id());
        // Charts as set members: equal copies are one, a difference in one version field or an
        // empty text where none was makes another.
        const HelmChartEntry loki = snapshot.charts.first();
        HelmChartEntry otherDigest = loki;
        otherDigest.versions[0].digest = u"sha256:1"_s;
        HelmChartEntry emptyIcon = loki;
        emptyIcon.versions[0].icon = QString();
        QCOMPARE((QSet<HelmChartEntry>{loki, HelmChartEntry(loki), otherDigest, emptyIcon}).size(), 3);
        QCOMPARE(qHash(loki), qHash(back->charts.first()));
        QVERIFY(qHash(loki) != qHash(emptyIcon));
    }

    // The nine repositories the catalog loads, in the order every consumer walks them, each
    // over HTTPS with its index under the repository's own path.
    void builtInRepositories()
    {
        QStringList shown;
        for (const HelmRepository &repository : HelmRepository::builtIn()) {
            QCOMPARE(repository.url.scheme(), u"https"_s);
            QCOMPARE(repository.indexUrl().path(), repository.url.path() + u"/index.yaml"_s);
            shown << repository.id + u'|' + repository.displayName + u'|' + repository.url.path();
        }
        QCOMPARE(shown, (QStringList{u"bitnami|Bitnami|/bitnami"_s, u"grafana|Grafana|/helm-charts"_s,
                                     u"prometheus-community|Prometheus Community|/helm-charts"_s,
                                     u"ingress-nginx|Ingress NGINX|/ingress-nginx"_s, u"cert-manager|Cert Manager|"_s,
                                     u"argo|Argo|/argo-helm"_s, u"hashicorp|HashiCorp|"_s, u"istio|Istio|/charts"_s,
                                     u"datadoghq|Datadog|"_s}));
        QCOMPARE(HelmRepository::find(HelmRepository::builtIn(), u"datadoghq"_s)->displayName, u"Datadog"_s);
        QVERIFY(!HelmRepository::find(HelmRepository::builtIn(), u"datadog"_s));
    }

    void brands()
    {
        QCOMPARE(HelmRepositoryBrand::brand(u"bitnami"_s).accentColor, u"#0FA9E6"_s);
        QCOMPARE(HelmRepositoryBrand::brand(u"datadoghq"_s).displayName, u"Datadog"_s);
        for (const QString &id : {u"Bitnami"_s, u" bitnami"_s, u"bitnamix"_s, QString(), u"_fallback"_s})
            QCOMPARE(HelmRepositoryBrand::brand(id).displayName, u"Helm"_s);
        for (const HelmRepository &repository : HelmRepository::builtIn())
            QVERIFY2(QFile::exists(HelmRepositoryBrand::artworkPath(repository.id)), qPrintable(repository.id));
        QVERIFY(HelmRepositoryBrand::artworkPath(u"kubernetes-dashboard"_s).isEmpty());
        QVERIFY(HelmRepositoryBrand::artworkPath(u"unknown"_s).isEmpty());
        // Artwork is looked for under every known id but the dashboard's, and only there.
        QCOMPARE(HelmRepositoryBrand::artworkIds().size(), 15);
        for (const HelmRepositoryBrand &brand : HelmRepositoryBrand::known())
            QCOMPARE(HelmRepositoryBrand::artworkIds().contains(brand.id), brand.id != u"kubernetes-dashboard"_s);
        QVERIFY(!HelmRepositoryBrand::artworkIds().contains(u"_fallback"_s));
    }
};

// The catalog service against the repository test server: downloads, cache and failures.
class HelmCatalogServiceTest : public QObject {
    Q_OBJECT

    HelmRepoTestServer m_server;

    struct World {
        QString cache = makeTestFolder(u"helm-cache"_s);
        // Whole seconds, as the cache file keeps them: an hour later is then exactly an hour.
        QDateTime clock = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
        std::unique_ptr<HelmCatalogService> service;
        HelmRepoLoadState state(const QString &id) const { return service->repoStates().value(id); }
    };

    std::unique_ptr<World> world(const QStringList &repos)
    {
        auto w = std::make_unique<World>();
        HelmCatalogService::Options options;
        options.repositories.clear();
        for (const QString &repo : repos)
            options.repositories.append({repo, repo, m_server.repositoryUrl(repo)});
        options.cacheDirectory = w->cache;
        options.totalTimeout = std::chrono::milliseconds(catalogHang);
        World *raw = w.get();
        options.now = [raw] { return raw->clock; };
        w->service = std::make_unique<HelmCatalogService>(options);
        return w;
    }

    static void load(World &w) { QCoro::waitFor(w.service->loadAllRepositories()); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.listen());
        for (const QString &repo : {u"lf"_s, u"crlf"_s, u"gz"_s, u"slow"_s, u"cut"_s, u"gone"_s, u"other"_s, u"quick"_s})
            QVERIFY(m_server.addChart(repo, {u"nginx"_s, u"1.0.0"_s, u"1.25"_s, u"Web server"_s, {}, {}, {}}));
        QVERIFY(m_server.addChart(u"lf"_s, {u"apache"_s, u"2.0.0"_s, u"2.4"_s, u"Web server"_s, {}, {}, {}}));
        m_server.setIndexMode(u"crlf"_s, HelmRepoTestServer::IndexMode::crlf);
        m_server.setIndexMode(u"gz"_s, HelmRepoTestServer::IndexMode::gzip);
        m_server.setIndexMode(u"slow"_s, HelmRepoTestServer::IndexMode::slow);
        m_server.setIndexMode(u"cut"_s, HelmRepoTestServer::IndexMode::cut);
        m_server.setIndexMode(u"gone"_s, HelmRepoTestServer::IndexMode::notFound);
    }

    // Every form of a good answer gives the charts; a 404 and a cut reply are failures, not
    // empty repositories. The merged list is sorted by name, same names in the order in which
    // their repositories finished.
    void loadsEveryRepository()
    {
        auto w = world({u"lf"_s, u"crlf"_s, u"gz"_s, u"slow"_s, u"cut"_s, u"gone"_s});
        load(*w);
        for (const QString &repo : {u"lf"_s, u"crlf"_s, u"gz"_s, u"slow"_s})
            QCOMPARE(w->state(repo).phase, HelmRepoLoadState::Phase::loaded);
        QCOMPARE(w->state(u"gone"_s).phase, HelmRepoLoadState::Phase::failed);
        QVERIFY2(w->state(u"gone"_s).message.contains(u"404"_s), qPrintable(w->state(u"gone"_s).message));
        QCOMPARE(w->state(u"cut"_s).phase, HelmRepoLoadState::Phase::failed);
        const QStringList merged = ids(w->service->allCharts());
        QCOMPARE(merged.size(), 5);
        QCOMPARE(merged.first(), u"lf/apache"_s);
        QCOMPARE(QSet<QString>(merged.cbegin(), merged.cend()),
                 (QSet<QString>{u"lf/apache"_s, u"lf/nginx"_s, u"crlf/nginx"_s, u"gz/nginx"_s, u"slow/nginx"_s}));
        // Listed first, the slow repository still finishes after the quick one.
        auto raced = world({u"slow"_s, u"quick"_s});
        load(*raced);
        QCOMPARE(ids(raced->service->allCharts()), (QStringList{u"quick/nginx"_s, u"slow/nginx"_s}));
        QVERIFY(QFile::exists(w->service->cacheFilePath(u"crlf"_s)));
        QVERIFY(!QFile::exists(w->service->cacheFilePath(u"gone"_s)));
        QCOMPARE(QFileInfo(w->service->cacheFilePath(u"lf"_s)).permissions() & QFile::ReadOther, QFile::Permissions());
    }

    // A fresh snapshot is served without a request; at exactly an hour it is stale. A failed
    // download falls back to the snapshot of any age and stores it again.
    void cacheLifetimeAndFallback()
    {
        auto w = world({u"other"_s});
        load(*w);
        const QString index = u"/other/index.yaml"_s;
        QCOMPARE(m_server.requestCount(index), 1);
        const QDateTime fetched = w->state(u"other"_s).loadedAt;

        w->clock = fetched.addSecs(3599);
        load(*w);
        QCOMPARE(m_server.requestCount(index), 1);
        QCOMPARE(w->state(u"other"_s).loadedAt, QDateTime::fromString(fetched.toString(Qt::ISODate), Qt::ISODate));

        w->clock = fetched.addSecs(3600);
        m_server.setIndexMode(u"other"_s, HelmRepoTestServer::IndexMode::notFound);
        load(*w);
        QCOMPARE(m_server.requestCount(index), 2);
        QCOMPARE(w->state(u"other"_s).phase, HelmRepoLoadState::Phase::failed);
        QCOMPARE(ids(w->service->allCharts()), QStringList{u"other/nginx"_s});

        w->clock = w->clock.addSecs(60);
        load(*w); // the stored-again snapshot is fresh
        QCOMPARE(m_server.requestCount(index), 2);
        QCOMPARE(w->state(u"other"_s).phase, HelmRepoLoadState::Phase::loaded);
        m_server.setIndexMode(u"other"_s, HelmRepoTestServer::IndexMode::plain);

        QFile broken(w->service->cacheFilePath(u"other"_s));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("{not json");
        broken.close();
        load(*w);
        QCOMPARE(m_server.requestCount(index), 3);
        QCOMPARE(ids(w->service->allCharts()), QStringList{u"other/nginx"_s});
    }

    // A second load while one runs starts no download of its own and ends with the first
    // one's charts (a table opened meanwhile shows them, not a half-loaded state).
    void overlappingLoadWaitsForTheRunningOne()
    {
        auto w = world({u"slow"_s});
        const qsizetype before = m_server.requestCount(u"/slow/index.yaml"_s);
        auto first = w->service->loadAllRepositories();
        QVERIFY(w->service->isRefreshing());
        QCoro::waitFor(w->service->loadAllRepositories());
        QCOMPARE(ids(w->service->allCharts()), QStringList{u"slow/nginx"_s});
        QCOMPARE(w->state(u"slow"_s).phase, HelmRepoLoadState::Phase::loaded);
        QCoro::waitFor(std::move(first));
        QCOMPARE(m_server.requestCount(u"/slow/index.yaml"_s), before + 1);
    }
};

// Filtering and sorting of the merged list.
class HelmCatalogViewModelTest : public QObject {
    Q_OBJECT

    HelmRepoTestServer m_server;
    std::unique_ptr<HelmCatalogService> m_service;

    static QList<HelmChartEntry> catalog()
    {
        return {chart(u"bitnami"_s, u"ingress-nginx"_s, u"1.10.0"_s, u"Ingress controller"_s),
                chart(u"grafana"_s, u"loki"_s, u"1.9.0"_s, u"Logs"_s, QStringList{u"monitoring"_s}, u"2.0"_s),
                chart(u"bitnami"_s, u"redis"_s, u"2.0.0"_s),
                HelmChartEntry{u"argo"_s, u"bare"_s, {}},
                chart(u"grafana"_s, u"redis"_s, u"3.0.0"_s, u"Redis too"_s)};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.listen());
        QVERIFY(m_server.addChart(u"bitnami"_s, {u"ingress-nginx"_s, u"1.10.0"_s, u"1.9"_s, u"Ingress controller"_s, {}, {}, {}}));
        QVERIFY(m_server.addChart(u"bitnami"_s, {u"redis"_s, u"2.0.0"_s, u"7.2"_s, QString(), {}, {}, {}}));
        QVERIFY(m_server.addChart(u"grafana"_s, {u"loki"_s, u"1.9.0"_s, u"2.0"_s, u"Logs"_s, {u"monitoring"_s}, {}, {}}));
        QVERIFY(m_server.addChart(u"grafana"_s, {u"redis"_s, u"3.0.0"_s, u"7.4"_s, u"Redis too"_s, {}, {}, {}}));
        // Both have a redis: the slower grafana finishes second, so its redis comes second.
        m_server.setIndexMode(u"grafana"_s, HelmRepoTestServer::IndexMode::slow);
        HelmCatalogService::Options options;
        options.repositories = {{u"bitnami"_s, u"Bitnami"_s, m_server.repositoryUrl(u"bitnami"_s)},
                                {u"grafana"_s, u"Grafana"_s, m_server.repositoryUrl(u"grafana"_s)}};
        m_service = std::make_unique<HelmCatalogService>(options);
    }

    // A second ask while loading, or with charts loaded, starts nothing; a refresh drops the
    // running load's result and publishes its own.
    void loadsOnceAndRefreshes()
    {
        HelmCatalogViewModel model(*m_service);
        model.loadIfNeeded();
        model.loadIfNeeded();
        QVERIFY(model.isLoading());
        QTRY_VERIFY_WITH_TIMEOUT(!model.isLoading(), catalogHang);
        QCOMPARE(model.allCharts().size(), 4);
        QCOMPARE(m_server.requestCount(u"/bitnami/index.yaml"_s), 1);
        model.loadIfNeeded();
        QVERIFY(!model.isLoading());

        QSignalSpy published(&model, &HelmCatalogViewModel::filteredChartsChanged);
        model.refresh();
        model.refresh();
        QTRY_VERIFY_WITH_TIMEOUT(!model.isLoading(), catalogHang);
        QCOMPARE(published.size(), 1);
        QCOMPARE(model.repoStates().value(u"grafana"_s).phase, HelmRepoLoadState::Phase::loaded);
    }

    void filters_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("repo");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("spaces are no search")
            << u" \t "_s << u"all"_s
            << QStringList{u"bitnami/ingress-nginx"_s, u"grafana/loki"_s, u"bitnami/redis"_s, u"grafana/redis"_s};
        QTest::newRow("name, ignoring case") << u"NGINX"_s << u"all"_s << QStringList{u"bitnami/ingress-nginx"_s};
        QTest::newRow("repository id") << u"bitnami"_s << u"all"_s
                                       << QStringList{u"bitnami/ingress-nginx"_s, u"bitnami/redis"_s};
        QTest::newRow("keyword") << u"monitor"_s << u"all"_s << QStringList{u"grafana/loki"_s};
        QTest::newRow("description") << u"too"_s << u"all"_s << QStringList{u"grafana/redis"_s};
        QTest::newRow("repository filter and search") << u"redis"_s << u"grafana"_s << QStringList{u"grafana/redis"_s};
        QTest::newRow("nothing matches") << QString() << u"istio"_s << QStringList{};
    }
    void filters()
    {
        QFETCH(QString, search);
        QFETCH(QString, repo);
        QFETCH(QStringList, shown);
        HelmCatalogViewModel model(*m_service);
        model.loadIfNeeded();
        QTRY_VERIFY_WITH_TIMEOUT(!model.isLoading(), catalogHang);
        model.currentSearch = search;
        model.currentRepoId = repo;
        model.applyFilters();
        QCOMPARE(ids(model.filteredCharts()), shown);
        model.currentSort = {HelmChartSortField::name, HelmSortDirection::descending};
        model.resortFiltered();
        std::reverse(shown.begin(), shown.end());
        if (shown.size() == 4) // equal names keep their order in a descending sort too
            shown = {u"bitnami/redis"_s, u"grafana/redis"_s, u"grafana/loki"_s, u"bitnami/ingress-nginx"_s};
        QCOMPARE(ids(model.filteredCharts()), shown);
    }

    void sorts_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("name keeps ties in list order")
            << int(HelmChartSortField::name) << true
            << QStringList{u"argo/bare"_s, u"bitnami/ingress-nginx"_s, u"grafana/loki"_s, u"bitnami/redis"_s,
                           u"grafana/redis"_s};
        QTest::newRow("version numerically")
            << int(HelmChartSortField::version) << true
            << QStringList{u"grafana/loki"_s, u"bitnami/ingress-nginx"_s, u"bitnami/redis"_s, u"grafana/redis"_s,
                           u"argo/bare"_s};
        QTest::newRow("description, none first")
            << int(HelmChartSortField::description) << true
            << QStringList{u"bitnami/redis"_s, u"argo/bare"_s, u"bitnami/ingress-nginx"_s, u"grafana/loki"_s,
                           u"grafana/redis"_s};
        QTest::newRow("repository by brand name, descending")
            << int(HelmChartSortField::repository) << false
            << QStringList{u"grafana/loki"_s, u"grafana/redis"_s, u"bitnami/ingress-nginx"_s, u"bitnami/redis"_s,
                           u"argo/bare"_s};
        QTest::newRow("app version, dash for none")
            << int(HelmChartSortField::appVersion) << true
            << QStringList{u"grafana/loki"_s, u"bitnami/ingress-nginx"_s, u"bitnami/redis"_s, u"argo/bare"_s,
                           u"grafana/redis"_s};
    }
    void sorts()
    {
        QFETCH(int, field);
        QFETCH(bool, ascending);
        QFETCH(QStringList, order);
        QList<HelmChartEntry> charts = catalog();
        HelmCatalogViewModel::sortCharts(charts, {HelmChartSortField(field),
                                                  ascending ? HelmSortDirection::ascending : HelmSortDirection::descending});
        QCOMPARE(ids(charts), order);
    }
};

OBRE_TEST(HelmIndexParserTest)
OBRE_TEST(HelmCatalogServiceTest)
OBRE_TEST(HelmCatalogViewModelTest)

#include "HelmCatalogTest.moc"
