/*
 * Checks how chart READMEs are cut into sections and blocks, and how the documentation service
 * fetches, shares and caches them. The parser half is a table of readme strings with the sections
 * expected from them; small helpers compare the two and print the result when they differ. The
 * service half talks to a local HTTP server that counts requests per path, so a test tells a
 * cached answer from a fetched one by whether the count moved. Where age matters, the test owns
 * the clock and moves it by hand. The time-out test brings its own raw TCP server, because it must
 * control when bytes are sent.
 */
#include "HelmRepoTestServer.h"
#include "RunProgram.h"
#include "TestRegistry.h"

#include "helm/docs/HelmChartDocumentationService.h"
#include "helm/docs/HelmReadmeParser.h"
#include "platform/UserDefaults.h"

#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

constexpr int docsHang = 60'000;

using Block = HelmDocBlock;

// A section as "level|heading" followed by its blocks, for compact expectations.
struct Expected {
    // Text that comes before the first heading is expected as level 2 with an empty heading.
    int level;
    QString heading;
    QList<HelmDocBlock> blocks;
};

// Splits at line feeds, so an empty readme reaches the parser as one empty line and not as an
// empty list.
QList<Expected> read(const QString &readme)
{
    QList<Expected> out;
    for (const auto &section : HelmReadmeParser::parseSections(readme.split(u'\n')))
        out.append({section.level, section.heading, section.blocks});
    return out;
}

// Compares field by field, since Expected has no equality operator of its own. Order counts, and
// the size check must come first because it keeps b[i] in range.
bool same(const QList<Expected> &a, const QList<Expected> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].level != b[i].level || a[i].heading != b[i].heading || a[i].blocks != b[i].blocks)
            return false;
    return true;
}

// Text for the failure message. A block's kind is printed as its enum number, its items are joined
// by bars, and "-" marks a block without a language, such as a bare code fence.
QString describe(const QList<Expected> &sections)
{
    QStringList lines;
    for (const Expected &s : sections) {
        lines << u"## %1 %2"_s.arg(s.level).arg(s.heading);
        // The three texts go into one arg() call, which fills their places in a single pass.
        // Chained calls would take a "%3" inside the README text for a placeholder.
        for (const HelmDocBlock &b : s.blocks)
            lines << u"  [%1] %2 %3 %4"_s.arg(int(b.kind)).arg(b.text, b.items.join(u'|'), b.lang.value_or(u"-"_s));
    }
    return lines.join(u'\n');
}

// Puts the counter into the line's %1 and adds a blank line after it, so that each line becomes a
// paragraph of its own; adjacent lines would merge into one. "p%1" twice gives "p0", "", "p1", "".
QString repeated(const QString &line, int times)
{
    QStringList lines;
    for (int i = 0; i < times; ++i)
        lines << line.arg(i) << QString();
    return lines.join(u'\n');
}

} // namespace

// Lets QTest carry these lists in a data column. The macro specialises a Qt template, so it has to
// stand outside the anonymous namespace.
Q_DECLARE_METATYPE(QList<Expected>)

// The README parser, case by case.
class HelmReadmeParserTest : public QObject {
    Q_OBJECT

private slots:
    void sections_data()
    {
        QTest::addColumn<QString>("readme");
        QTest::addColumn<QList<Expected>>("sections");
        QTest::newRow("empty") << QString() << QList<Expected>{};
        QTest::newRow("title dropped, text before the first heading kept")
            << u"# Chart\n\nIntro text\n## Install\nRun it"_s
            << QList<Expected>{{2, QString(), {Block::paragraph(u"Intro text"_s)}},
                               {2, u"Install"_s, {Block::paragraph(u"Run it"_s)}}};
        // "A" has no blocks before the next heading, so it is left out altogether and not listed
        // as an empty section.
        QTest::newRow("heading without body")
            << u"## A\n## B\ntext"_s << QList<Expected>{{2, u"B"_s, {Block::paragraph(u"text"_s)}}};
        // "Parameters" is skipped until "Upgrading", a heading of the same level, ends the
        // skipping. Under the kept "Upgrading", the level-3 "Image parameters" is skipped by its
        // own name, and its neighbour "Image settings" is kept.
        QTest::newRow("skipped sections and their sub-headings")
            << u"## Parameters\n| a | b |\n|---|---|\n## Upgrading\nsteps\n### Image parameters\nx\n### Image settings\ny"_s
            << QList<Expected>{{2, u"Upgrading"_s, {Block::paragraph(u"steps"_s)}},
                               {3, u"Image settings"_s, {Block::paragraph(u"y"_s)}}};
        QTest::newRow("a level-1 heading does not end skipping")
            << u"## License\n# Other\ntext"_s << QList<Expected>{};
        // A section over the limit vanishes whole and is not cut down: p0 to p39 all stay, while
        // nothing of q0 to q40 does.
        QTest::newRow("40 blocks kept, 41 dropped")
            << (u"## Forty\n"_s + repeated(u"p%1"_s, 40) + u"\n## FortyOne\n"_s + repeated(u"q%1"_s, 41))
            << QList<Expected>{{2, u"Forty"_s, [] {
                                    QList<HelmDocBlock> b;
                                    for (int i = 0; i < 40; ++i)
                                        b << Block::paragraph(u"p%1"_s.arg(i));
                                    return b;
                                }()}};
        // A heading needs a blank or tab after at most six hashes. The first two lines fail that
        // and join into one paragraph, placed in the unnamed section since no heading came before
        // them.
        QTest::newRow("headings: seven hashes, no blank, tab")
            << u"####### seven\n#word\n##\tTabbed\nbody"_s
            << QList<Expected>{{2, QString(), {Block::paragraph(u"####### seven #word"_s)}},
                               {2, u"Tabbed"_s, {Block::paragraph(u"body"_s)}}};
        // Lines inside a fence are taken as they are, so "# not a heading" stays code. The third
        // fence holds nothing and yields no block. In the last one "~~~" is missing from the text,
        // so it ends a fence that backticks opened.
        QTest::newRow("fenced code")
            << u"## C\n```yaml\n# not a heading\nkey: v\n```\n```\nbare\n```\n```\n```\n```\nopen\n~~~\n"_s
            << QList<Expected>{{2, u"C"_s,
                                {Block::code(u"# not a heading\nkey: v"_s, u"yaml"_s), Block::code(u"bare"_s, {}),
                                 Block::code(u"open"_s, {})}}};
        // The bracket marker must be in capitals, so "[!note]" stays a plain paragraph. In the
        // bold form the colon may follow the asterisks or be missing, but not sit inside them.
        // CAUTION gives the warning kind, and a marker without text gives a notice with an empty
        // text.
        QTest::newRow("notices")
            << u"## N\n> [!NOTE]\n> Read this\n\n> [!CAUTION] careful\n\n> [!note] lower\n\n> **Warning**: hot\n\n"
               "> **Warning:** inside\n\n> **Tip**"_s
            << QList<Expected>{{2, u"N"_s,
                                {Block::makeNotice(HelmNoticeKind::note, u"Read this"_s),
                                 Block::makeNotice(HelmNoticeKind::warning, u"careful"_s),
                                 Block::paragraph(u"[!note] lower"_s),
                                 Block::makeNotice(HelmNoticeKind::warning, u"hot"_s),
                                 Block::paragraph(u"**Warning:** inside"_s),
                                 Block::makeNotice(HelmNoticeKind::tip, QString())}}};
        // The three bullet signs and the indented item all land in one flat list. Changing to
        // numbers starts a new block, the numbers themselves are dropped, and "3)" does not count
        // as a list mark.
        QTest::newRow("lists")
            << u"## L\n- a\n* b\n+ c\n  - d\n1. one\n2. two\n10. ten\n3) not"_s
            << QList<Expected>{{2, u"L"_s,
                                {Block::bullets({u"a"_s, u"b"_s, u"c"_s, u"d"_s}),
                                 Block::orderedItems({u"one"_s, u"two"_s, u"ten"_s}), Block::paragraph(u"3) not"_s)}}};
        // The "=====" and "---" lines end the paragraph above them and disappear, while a single
        // "-" is ordinary text. Tags are removed but the words between them stay, and table rows
        // run on in the same paragraph.
        QTest::newRow("rules, underlines and HTML")
            << u"## R\nTitle\n=====\nfirst\n---\nsecond\n-\n<p align=\"center\">\nkeep <b>bold</b> text\n</p>\n| a | b |\n|---|---|"_s
            << QList<Expected>{{2, u"R"_s,
                                {Block::paragraph(u"Title"_s), Block::paragraph(u"first"_s),
                                 Block::paragraph(u"second - keep bold text | a | b | |---|---|"_s)}}};
    }
    void sections()
    {
        QFETCH(QString, readme);
        QFETCH(QList<Expected>, sections);
        const QList<Expected> got = read(readme);
        QVERIFY2(same(got, sections), qPrintable(describe(got)));
    }
};

// The documentation service against the test server's README endpoint.
class HelmDocumentationServiceTest : public QObject {
    Q_OBJECT

    HelmRepoTestServer m_server;

    // Each call gives a service with an empty memory cache, so calling it twice on one folder
    // plays a restart of the program. The clock is held by pointer and must outlive the service;
    // with null the service keeps its default time source.
    std::unique_ptr<HelmChartDocumentationService> service(const QString &cache, QDateTime *clock = nullptr)
    {
        HelmChartDocumentationService::Options options;
        // Copied into the callback, because the service goes on calling it after this function has
        // returned.
        const QUrl base = m_server.baseUrl();
        options.baseUrl = [base] { return base; };
        options.cacheDirectory = cache;
        // Read through the pointer at each call, so a change to the test's variable also reaches
        // services built earlier.
        if (clock)
            options.now = [clock] { return *clock; };
        return std::make_unique<HelmChartDocumentationService>(options);
    }

    static HelmChartEntry chart(const QString &repo, const QString &name) { return {repo, name, {}}; }

private slots:
    void initTestCase()
    {
        // Runs once for the class, so the server and its request counts are shared by all tests
        // here. A test must use a path of its own, run before others that use it, or compare with
        // an earlier count.
        QVERIFY(m_server.listen());
        QVERIFY(m_server.addChart(u"bitnami"_s, {u"nginx"_s, u"1.0.0"_s, u"1.25"_s, u"Web"_s, {}, {},
                                                 u"# NGINX\n\n## TL;DR\n\n```console\nhelm install my-release bitnami/nginx\n```\n"_s}));
        // "License" is a heading the parser drops, so this README has text but gives no sections.
        QVERIFY(m_server.addChart(u"datadoghq"_s, {u"datadog"_s, u"3.0.0"_s, u"7"_s, u"Agent"_s, {}, {},
                                                   u"## License\nApache"_s}));
    }

    // Two callers, one request; memory, then a day on disk; a 404 is nothing and not cached.
    void sharesLoadsAndCaches()
    {
        const QString cache = makeTestFolder(u"docs"_s);
        // On a whole second, as the file stores it, so the day's end falls exactly on the clock.
        QDateTime clock = QDateTime::currentDateTimeUtc();
        clock.setTime(QTime(clock.time().hour(), clock.time().minute(), clock.time().second()));
        auto docs = service(cache, &clock);
        const QString path = u"/api/v1/packages/helm/bitnami/nginx"_s;
        // Both loads are started before either is awaited. Waiting for the first one here would
        // let it finish, and the second would then be answered from memory without testing the
        // shared request.
        auto first = docs->documentation(chart(u"bitnami"_s, u"nginx"_s));
        auto second = docs->documentation(chart(u"bitnami"_s, u"nginx"_s));
        const auto a = QCoro::waitFor(std::move(first));
        const auto b = QCoro::waitFor(std::move(second));
        QVERIFY(a && b);
        QCOMPARE(m_server.requestCount(path), 1);
        QCOMPARE(a->sections.size(), 1);
        QCOMPARE(a->sections[0].heading, u"TL;DR"_s);
        QCOMPARE(b->rawReadme, a->rawReadme);
        QVERIFY(!docs->isInFlight(u"bitnami/nginx"_s));
        QVERIFY(docs->isCachedInMemory(u"bitnami/nginx"_s));
        QVERIFY(QFile::exists(cache + u"/bitnami__nginx.json"_s));

        // A new run reads the disk while it is younger than a day.
        clock = clock.addSecs(86399);
        // The new service has nothing in memory, so an unchanged count can only come from the
        // file. Its age is now 86399 seconds, one short of a day.
        auto again = service(cache, &clock);
        QVERIFY(QCoro::waitFor(again->documentation(chart(u"bitnami"_s, u"nginx"_s))));
        QCOMPARE(m_server.requestCount(path), 1);
        // At exactly 86400 seconds the entry is already too old: the age must be below a day, not
        // equal to it.
        clock = clock.addSecs(1);
        auto stale = service(cache, &clock);
        QVERIFY(QCoro::waitFor(stale->documentation(chart(u"bitnami"_s, u"nginx"_s))));
        QCOMPARE(m_server.requestCount(path), 2);

        const QString missing = u"/api/v1/packages/helm/bitnami/unknown"_s;
        QVERIFY(!QCoro::waitFor(docs->documentation(chart(u"bitnami"_s, u"unknown"_s))));
        QVERIFY(!QCoro::waitFor(docs->documentation(chart(u"bitnami"_s, u"unknown"_s))));
        QCOMPARE(m_server.requestCount(missing), 2);
        QVERIFY(!QFile::exists(cache + u"/bitnami__unknown.json"_s));
    }

    // "datadoghq" is asked for as "datadog"; a README of dropped sections is an empty
    // document, not a failure; a cached file names the chart asked for.
    void repositoryNamesAndEmptyDocuments()
    {
        const QString cache = makeTestFolder(u"docs"_s);
        auto docs = service(cache);
        const auto document = QCoro::waitFor(docs->documentation(chart(u"datadoghq"_s, u"datadog"_s)));
        QVERIFY(document);
        QVERIFY(document->sections.isEmpty());
        // A document without sections and no document at all must stay apart: the first is shown
        // as empty, the second as failed.
        QCOMPARE(HelmDocLoadState::from(document).phase, HelmDocLoadState::Phase::empty);
        QCOMPARE(HelmDocLoadState::from(std::nullopt).phase, HelmDocLoadState::Phase::failed);
        QCOMPARE(m_server.requestCount(u"/api/v1/packages/helm/datadog/datadog"_s), 1);

        // Only the request uses the translated repository name; the cache file and the chart id
        // keep the name the caller gave.
        QFile file(cache + u"/datadoghq__datadog.json"_s);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Two keys are changed and the stored date is kept, so the entry is still fresh and the
        // next service will read it.
        QJsonObject entry = QJsonDocument::fromJson(file.readAll()).object();
        entry[u"chartId"_s] = u"someone/else"_s;
        entry[u"rawReadme"_s] = u"## Usage\nRun"_s;
        // Cuts off the old text first, so no tail of it can follow the new JSON.
        file.resize(0);
        file.write(QJsonDocument(entry).toJson());
        file.close();
        auto next = service(cache);
        const auto fromDisk = QCoro::waitFor(next->documentation(chart(u"datadoghq"_s, u"datadog"_s)));
        QVERIFY(fromDisk);
        QCOMPARE(fromDisk->chartId, u"datadoghq/datadog"_s);
        // The README fetched before had no sections, so this one shows that sections are parsed
        // again from the stored raw text when a cache file is read.
        QCOMPARE(fromDisk->sections.size(), 1);
    }

    // Only a 200 answer whose "readme" is text is a document (an empty text included); every
    // other answer is nothing, cached nowhere, so the next request asks again.
    void answersThatAreNoDocument_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("isDocument");
        // In a raw string the \n stays a backslash and an n. It is the JSON escape, and becomes a
        // line break only when the answer is decoded.
        QTest::newRow("readme") << 200 << QByteArray(R"({"readme":"## Usage\nRun"})") << true;
        QTest::newRow("empty readme") << 200 << QByteArray(R"({"readme":""})") << true;
        QTest::newRow("no readme key") << 200 << QByteArray(R"({"name":"odd"})") << false;
        QTest::newRow("null readme") << 200 << QByteArray(R"({"readme":null})") << false;
        QTest::newRow("readme not text") << 200 << QByteArray(R"({"readme":7})") << false;
        QTest::newRow("not json") << 200 << QByteArray("<html>") << false;
        // The body here and in the next row is a good document, so the status alone decides.
        QTest::newRow("other 2xx") << 203 << QByteArray(R"({"readme":"## Usage\nRun"})") << false;
        QTest::newRow("server error") << 500 << QByteArray(R"({"readme":"## Usage\nRun"})") << false;
    }
    void answersThatAreNoDocument()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, isDocument);
        // The row's name serves as the chart name, with hyphens for blanks as it goes into a URL
        // and a file name. Each row thus has its own path, and its request count starts at zero.
        const QString chartName = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
        // The handler stays with the shared server after this call ends, so it must hold copies of
        // the row's values and not references.
        m_server.http().route("GET", u"/api/v1/packages/helm/odd/{chart}"_s, [status, body](const HttpRequest &) {
            return HttpResponse::text(body, status, "application/json");
        });
        const QString cache = makeTestFolder(u"docs"_s);
        auto docs = service(cache);
        const QString path = u"/api/v1/packages/helm/odd/"_s + chartName;
        const auto first = QCoro::waitFor(docs->documentation(chart(u"odd"_s, chartName)));
        QCOMPARE(first.has_value(), isDocument);
        QCOMPARE(QFile::exists(cache + u"/odd__"_s + chartName + u".json"_s), isDocument);
        (void)QCoro::waitFor(docs->documentation(chart(u"odd"_s, chartName)));
        // The second call is answered from the cache for a document, which leaves one request, and
        // goes out again otherwise, which makes two.
        QCOMPARE(m_server.requestCount(path), isDocument ? 1 : 2);
        const HttpRequest asked = m_server.http().requests().constLast();
        QCOMPARE(asked.header("Accept"), QByteArray("application/json"));
        QCOMPARE(asked.header("User-Agent"), QByteArray("OBRE Linux/1.0"));
    }

    // A cache entry whose date carries fractional seconds is unreadable: the network is asked.
    void cacheDateWithFractionsIsNotRead()
    {
        const QString cache = makeTestFolder(u"docs"_s);
        QVERIFY(QDir().mkpath(cache));
        QFile file(cache + u"/bitnami__nginx.json"_s);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The date is the present moment, so age cannot be the reason for refusing the entry; only
        // the milliseconds in its format can.
        const QString at = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
        file.write(QJsonDocument(QJsonObject{{u"chartId"_s, u"bitnami/nginx"_s}, {u"rawReadme"_s, u"## Old\nx"_s},
                                             {u"cachedAt"_s, at}})
                       .toJson());
        file.close();
        // Earlier tests may have asked for this path already, so only the growth is checked.
        const qsizetype before = m_server.requestCount(u"/api/v1/packages/helm/bitnami/nginx"_s);
        const auto document = QCoro::waitFor(service(cache)->documentation(chart(u"bitnami"_s, u"nginx"_s)));
        QVERIFY(document);
        // This heading comes from the server's README; "Old" would mean that the file had been
        // used.
        QCOMPARE(document->sections.constFirst().heading, u"TL;DR"_s);
        QCOMPARE(m_server.requestCount(u"/api/v1/packages/helm/bitnami/nginx"_s), before + 1);
    }

    // The session's two limits: a server that stays silent is given up after the request
    // time-out, one that keeps trickling its answer after the resource time-out.
    void slowAnswersAreNothing_data()
    {
        QTest::addColumn<bool>("trickles");
        QTest::newRow("silent") << false;
        QTest::newRow("trickling") << true;
    }
    void slowAnswersAreNothing()
    {
        QFETCH(bool, trickles);
        const QByteArray body = R"({"readme":"## Usage\nRun"})";
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        // Only pointers for counting: the sockets belong to the server, which deletes them when it
        // goes.
        QList<QTcpSocket *> peers;
        connect(&server, &QTcpServer::newConnection, &server, [&] {
            QTcpSocket *peer = server.nextPendingConnection();
            peers << peer;
            // The connection is accepted but gets no byte, so only the request time-out can end
            // the wait.
            if (!trickles)
                return;
            // The headers announce the full length at once, so the client knows that the answer is
            // unfinished until the last byte arrives.
            peer->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                        + QByteArray::number(body.size()) + "\r\n\r\n");
            // One byte every 50 ms: never silent for long, done after about 1.3 s.
            auto *drip = new QTimer(peer);
            // The counter lives inside the lambda, which is why it is mutable. The body has 26
            // bytes, and 26 times 50 ms gives the 1.3 s.
            connect(drip, &QTimer::timeout, peer, [peer, drip, body, sent = qsizetype(0)]() mutable {
                peer->write(body.mid(sent++, 1));
                if (sent == body.size())
                    drip->stop();
            });
            drip->start(50);
        });
        HelmChartDocumentationService::Options options;
        const QUrl base(u"http://127.0.0.1:%1"_s.arg(server.serverPort()));
        options.baseUrl = [base] { return base; };
        // Each row shortens one limit and leaves the other at 15 s, so the short one must be the
        // limit that ends the load.
        options.requestTimeout = std::chrono::milliseconds(trickles ? 15000 : 300);
        options.resourceTimeout = std::chrono::milliseconds(trickles ? 400 : 15000);
        HelmChartDocumentationService docs(options);
        QElapsedTimer clock;
        clock.start();
        const auto document = QCoro::waitFor(docs.documentation(chart(u"bitnami"_s, u"slow"_s)));
        QVERIFY(!document);
        // 1200 ms lies above both short limits, 300 and 400, and below the 1.3 s a complete
        // trickled answer needs.
        QVERIFY2(clock.elapsed() < 1200, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(peers.size(), 1);
    }

    void hostIsASetting()
    {
        UserDefaults defaults(makeTestFolder(u"settings"_s) + u"/defaults.ini"_s);
        QCOMPARE(HelmChartDocumentationService::baseUrlFromSettings(defaults), QUrl(u"https://artifacthub.io"_s));
        // The setting holds a bare host name; the https scheme is added when the URL is built.
        defaults.setValue(HelmChartDocumentationService::hostKey, u"docs.example.org"_s);
        QCOMPARE(HelmChartDocumentationService::baseUrlFromSettings(defaults), QUrl(u"https://docs.example.org"_s));
    }
};

OBRE_TEST(HelmReadmeParserTest)
OBRE_TEST(HelmDocumentationServiceTest)

#include "HelmDocsTest.moc"
