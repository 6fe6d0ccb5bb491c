#include "HelmRepoTestServer.h"
#include "TestCertificates.h"
#include "TestRegistry.h"
#include "kubernetes/ui/helm/HelmIconCache.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace obre;
using namespace obre::test;

namespace {

// A PNG of the given size, padded after its end to `totalBytes` when given (decoders stop at
// the image's end, so the padding only makes the body longer).
QByteArray pngBytes(QSize size, qsizetype totalBytes = 0)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    if (totalBytes > bytes.size())
        bytes.append(QByteArray(totalBytes - bytes.size(), '\0'));
    return bytes;
}

// One answer to a request: whether it came, and the image.
struct Answer {
    bool arrived = false; // false: no answer within the hang deadline
    QImage image;
};

} // namespace

// The chart icon cache against the Helm repository test server over TLS: what is fetched,
// what is refused, one fetch for many waiters, and the files that outlive the cache.
class HelmIconCacheTest : public QObject {
    Q_OBJECT

    std::optional<TestCertificates> m_certs;
    QTemporaryDir m_dir;
    HelmRepoTestServer m_server;
    TestHttpServer m_plain; // the target of a redirect away from https

    QString address(const QString &path) { return m_server.http().url(path).toString(); }

    HelmIconCache::Options options(const QString &folder) const
    {
        return {.directory = m_dir.filePath(folder), .tls = m_certs->clientConfiguration()};
    }

    Answer ask(HelmIconCache &cache, const QString &url)
    {
        auto answer = std::make_shared<Answer>();
        cache.request(url, this, [answer](const QImage &image) {
            answer->arrived = true;
            answer->image = image;
        });
        // Only a hang fails here; the caller checks what arrived.
        (void)QTest::qWaitFor([&] { return answer->arrived; }, 30'000);
        return *answer;
    }
    // Answered, and with no icon.
    bool refused(HelmIconCache &cache, const QString &url)
    {
        const Answer answer = ask(cache, url);
        return answer.arrived && answer.image.isNull();
    }

private slots:
    void initTestCase()
    {
        auto certs = TestCertificates::create();
        QVERIFY2(certs, qPrintable(certs ? QString() : certs.error()));
        m_certs = std::move(*certs);
        QVERIFY(m_dir.isValid());
        auto &http = m_server.http();
        http.route("GET", QStringLiteral("/img/{file}"), [](const HttpRequest &request) {
            const QString file = request.pathParameters.value(QStringLiteral("file"));
            if (file == u"wide.png")
                return HttpResponse::text(pngBytes({96, 48}), 200, "image/png");
            if (file == u"just-under.png")
                return HttpResponse::text(pngBytes({8, 8}, HelmIconCache::maxBodyBytes), 200, "image/png");
            if (file == u"at-limit.png")
                return HttpResponse::text(pngBytes({8, 8}, HelmIconCache::maxBodyBytes + 1), 200, "image/png");
            if (file == u"not-an-image.png")
                return HttpResponse::text("<html>nope</html>", 200, "image/png");
            return HttpResponse::text("not found\n", 404);
        });
        QVERIFY(http.listenTls(m_certs->serverConfiguration()));
        m_plain.route("GET", QStringLiteral("/{file*}"),
                      [](const HttpRequest &) { return HttpResponse::text(pngBytes({8, 8}), 200, "image/png"); });
        QVERIFY(m_plain.listen());
        http.route("GET", QStringLiteral("/img/redirect-to-http.png"), [this](const HttpRequest &) {
            return HttpResponse::text("", 302).withHeader("Location", m_plain.url(QStringLiteral("/a.png")).toEncoded());
        });
        http.route("GET", QStringLiteral("/img/redirect-to-https.png"), [this](const HttpRequest &) {
            return HttpResponse::text("", 302).withHeader("Location", "/img/wide.png");
        });
    }

    // What a single request answers, by what the server says.
    void answers_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("hasImage");
        QTest::newRow("200") << "/img/wide.png" << true;
        QTest::newRow("404") << "/img/missing.png" << false;
        QTest::newRow("one byte under 2 MiB") << "/img/just-under.png" << true;
        QTest::newRow("2 MiB") << "/img/at-limit.png" << false;
        QTest::newRow("not an image") << "/img/not-an-image.png" << false;
        QTest::newRow("redirect to http") << "/img/redirect-to-http.png" << false;
        QTest::newRow("redirect staying on https") << "/img/redirect-to-https.png" << true;
    }
    void answers()
    {
        QFETCH(QString, path);
        QFETCH(bool, hasImage);
        HelmIconCache cache(options(QStringLiteral("answers-") + QString::fromLatin1(QTest::currentDataTag())));
        const Answer answer = ask(cache, address(path));
        QVERIFY(answer.arrived);
        QCOMPARE(!answer.image.isNull(), hasImage);
        if (hasImage) {
            // Squeezed to the thumbnail square, aspect not kept.
            QCOMPARE(answer.image.size(), QSize(48, 48));
            QCOMPARE(cache.cachedImage(address(path)).size(), QSize(48, 48));
        }
        QCOMPARE(m_plain.requests().size(), 0);
    }

    // Addresses that are never fetched, and a failure that is tried again.
    void refusedAndRetried()
    {
        HelmIconCache cache(options(QStringLiteral("refused")));
        for (const QString &url : {QString(), QStringLiteral("not a url"), m_plain.url(QStringLiteral("/a.png")).toString(),
                                   QStringLiteral("https://user:secret@127.0.0.1/a.png")})
            QVERIFY(refused(cache, url));
        QCOMPARE(m_plain.requests().size(), 0);

        const QString missing = address(QStringLiteral("/img/gone.png"));
        QVERIFY(refused(cache, missing));
        QVERIFY(refused(cache, missing));
        QCOMPARE(m_server.requestCount(QStringLiteral("/img/gone.png")), 2);
    }

    // Twenty waiters for one address share one request; a waiter that is gone is not called.
    void oneRequestForManyWaiters()
    {
        HelmIconCache cache(options(QStringLiteral("waiters")));
        const QString url = address(QStringLiteral("/img/shared.png"));
        m_server.http().route("GET", QStringLiteral("/img/shared.png"),
                              [](const HttpRequest &) { return HttpResponse::text(pngBytes({64, 64}), 200, "image/png"); });
        int answered = 0;
        auto gone = std::make_unique<QObject>();
        bool goneCalled = false;
        cache.request(url, gone.get(), [&](const QImage &) { goneCalled = true; });
        for (int i = 0; i < 20; ++i)
            cache.request(url, this, [&](const QImage &image) { answered += image.isNull() ? 0 : 1; });
        gone.reset();
        QTRY_COMPARE_WITH_TIMEOUT(answered, 20, 30'000);
        QVERIFY(!goneCalled);
        QCOMPARE(m_server.requestCount(QStringLiteral("/img/shared.png")), 1);
    }

    // The file written by one cache answers the next one without a request, and the folder
    // keeps every icon it was given.
    void reusedAfterRestartAndKept()
    {
        const QString url = address(QStringLiteral("/img/kept.png"));
        m_server.http().route("GET", QStringLiteral("/img/kept.png"),
                              [](const HttpRequest &) { return HttpResponse::text(pngBytes({16, 16}), 200, "image/png"); });
        HelmIconCache::Options kept = options(QStringLiteral("kept"));
        {
            HelmIconCache first(kept);
            QVERIFY(!ask(first, url).image.isNull());
        }
        QVERIFY(QFile::exists(QDir(kept.directory).filePath(HelmIconCache::fileName(url))));
        {
            HelmIconCache second(kept);
            QVERIFY(second.cachedImage(url).isNull());
            QCOMPARE(ask(second, url).image.size(), QSize(48, 48));
        }
        QCOMPARE(m_server.requestCount(QStringLiteral("/img/kept.png")), 1);

        HelmIconCache third(kept);
        QVERIFY(!ask(third, address(QStringLiteral("/img/wide.png"))).image.isNull());
        QCOMPARE(QDir(kept.directory).entryList(QDir::Files).size(), 2);
        QVERIFY(QFile::exists(QDir(kept.directory).filePath(HelmIconCache::fileName(url))));
    }

    // A file is named by the magnitude of a signed 64-bit hash in decimal and ".png": never a
    // sign, the same name for an address in every run, another for another address.
    void fileNames_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("name");
        // The first three hash to negative numbers, the last to a positive one.
        QTest::newRow("charts") << QStringLiteral("https://charts.example/icon.png")
                                << QStringLiteral("5821816488751991233.png");
        QTest::newRow("svg") << QStringLiteral("https://example.com/a.svg") << QStringLiteral("6235310506983159364.png");
        QTest::newRow("logo") << QStringLiteral("https://x.test/logo.png") << QStringLiteral("8318239219519543349.png");
        QTest::newRow("positive") << QStringLiteral("https://example.com/b.png")
                                  << QStringLiteral("2309658194653943960.png");
    }

    void fileNames()
    {
        QFETCH(QString, address);
        QFETCH(QString, name);
        QCOMPARE(HelmIconCache::fileName(address), name);
        QVERIFY(HelmIconCache::fileName(address + u'x') != name);
    }

    // The decoder refuses pictures beyond an icon's plausible size without decoding them.
    void thumbnailLimits()
    {
        QCOMPARE(HelmIconCache::makeThumbnail(pngBytes({96, 48})).size(), QSize(48, 48));
        QVERIFY(HelmIconCache::makeThumbnail(pngBytes({5000, 4000})).isNull());
        QVERIFY(HelmIconCache::makeThumbnail("GIF89a").isNull());
        const QByteArray svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100000" height="100000">)"
                               R"(<rect width="100000" height="100000" fill="blue"/></svg>)";
        QCOMPARE(HelmIconCache::makeThumbnail(svg).size(), QSize(48, 48));
    }
};

OBRE_TEST(HelmIconCacheTest)
#include "HelmIconCacheTest.moc"
