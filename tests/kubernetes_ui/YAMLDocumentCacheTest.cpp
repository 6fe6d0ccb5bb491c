/*
 * Checks YAMLDocumentCache through its public calls: what it refuses to keep, how entries are
 * keyed, and which ones go when a bound is reached. Each text is stored under a cluster id plus an
 * API path and read back as an optional, so a miss is nullopt and not an empty string. Every test
 * builds its own cache, so no test depends on another's entries.
 */
#include "TestRegistry.h"
#include "kubernetes/inspectors/YAMLDocumentCache.h"

#include <QTest>

using namespace obre;
using namespace Qt::StringLiterals;

// The YAML viewer's cache: per cluster, bounded, and never holding a Secret.
class YAMLDocumentCacheTest : public QObject {
    Q_OBJECT

private slots:
    void keysAndRefusals_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("kept");
        QTest::newRow("service") << u"/api/v1/namespaces/shop/services/web"_s << u"kind: Service"_s << true;
        QTest::newRow("deployment") << u"/apis/apps/v1/namespaces/shop/deployments/web"_s << u"kind: Deployment"_s
                                    << true;
        QTest::newRow("secret") << u"/api/v1/namespaces/shop/secrets/db-password"_s << u"kind: Secret"_s << false;
        QTest::newRow("secret list") << u"/api/v1/secrets"_s << u"kind: SecretList"_s << false;
        // Here "secrets" is the object's name, not the resource type. A refusal that merely
        // searched the path for that word would drop this deployment and fail the row.
        QTest::newRow("a deployment named secrets") << u"/apis/apps/v1/namespaces/shop/deployments/secrets"_s
                                                    << u"kind: Deployment"_s << true;
        // The two empty rows expect store() to keep nothing, so the lookup gives nullopt even
        // where the path itself is valid.
        QTest::newRow("empty path") << QString() << u"kind: Service"_s << false;
        QTest::newRow("empty text") << u"/api/v1/namespaces/shop/services/web"_s << QString() << false;
    }

    void keysAndRefusals()
    {
        QFETCH(QString, path);
        QFETCH(QString, text);
        QFETCH(bool, kept);
        const QUuid a = QUuid::createUuid();
        const QUuid b = QUuid::createUuid();
        YAMLDocumentCache cache;
        cache.store(text, a, path);
        QCOMPARE(cache.document(a, path), kept ? std::optional(text) : std::nullopt);
        // Another cluster's object of the same path is another document.
        QCOMPARE(cache.document(b, path), std::nullopt);
    }

    void replaceAndInvalidate()
    {
        const QUuid cluster = QUuid::createUuid();
        const QString path = u"/api/v1/namespaces/shop/services/web"_s;
        YAMLDocumentCache cache;
        cache.store(u"v1"_s, cluster, path);
        // An empty text neither replaces nor removes what is there: "v1" must survive this call.
        cache.store(QString(), cluster, path);
        QCOMPARE(cache.document(cluster, path), u"v1"_s);
        cache.store(u"v2"_s, cluster, path);
        QCOMPARE(cache.document(cluster, path), u"v2"_s);
        QCOMPARE(cache.size(), 1);
        // Invalidating a path that was never stored leaves the other entries alone.
        cache.invalidate(cluster, u"/api/v1/namespaces/shop/services/other"_s);
        QCOMPARE(cache.size(), 1);
        cache.invalidate(cluster, path);
        QCOMPARE(cache.document(cluster, path), std::nullopt);
    }

    void leastRecentlyUsedGoFirst()
    {
        const QUuid cluster = QUuid::createUuid();
        const auto path = [](int i) { return u"/api/v1/namespaces/shop/configmaps/c"_s + QString::number(i); };
        // The byte bound of 1,048,576 is far out of reach for these four-character texts, so only
        // the count of 3 can evict.
        YAMLDocumentCache byCount(3, 1 << 20);
        for (int i = 0; i < 3; ++i)
            byCount.store(u"data"_s, cluster, path(i));
        // Reading counts as use: the order c0, c1, c2 becomes c1, c2, c0, so storing c3 evicts c1
        // and not c0.
        QVERIFY(byCount.document(cluster, path(0))); // now the most recent
        byCount.store(u"data"_s, cluster, path(3));
        QCOMPARE(byCount.size(), 3);
        QVERIFY(byCount.contains(cluster, path(0)));
        QVERIFY(!byCount.contains(cluster, path(1)));

        // 100 characters are 200 bytes: three fit in 600, the fourth pushes the oldest out;
        // one text over the whole bound is still kept while it is the only one.
        YAMLDocumentCache byBytes(100, 600);
        const QString hundred(100, u'x');
        for (int i = 0; i < 4; ++i)
            byBytes.store(hundred, cluster, path(i));
        QCOMPARE(byBytes.size(), 3);
        QVERIFY(!byBytes.contains(cluster, path(0)));
        // These 1000 characters take 2000 bytes, so the three earlier texts all go and the size
        // drops from 3 to 1.
        byBytes.store(QString(1000, u'y'), cluster, path(9));
        QCOMPARE(byBytes.size(), 1);
        QVERIFY(byBytes.contains(cluster, path(9)));
    }
};

OBRE_TEST(YAMLDocumentCacheTest)
#include "YAMLDocumentCacheTest.moc"
