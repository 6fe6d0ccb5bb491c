#include "TestRegistry.h"

#include "kubernetes/models/Pod.h"
#include "kubernetes/store/K8sKindRegistry.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/workspace/K8sKindFeed.h"
#include "kubernetes/workspace/K8sResourceTableModel.h"

#include <QSignalSpy>
#include <QTest>

using namespace obre;

namespace {

kube::Pod makePod(int i, const QString &phase = QStringLiteral("Running"))
{
    kube::Pod pod;
    pod.metadata = kube::ObjectMeta{};
    pod.metadata->uid = QStringLiteral("uid-%1").arg(i);
    pod.metadata->name = QStringLiteral("pod-%1").arg(i);
    pod.metadata->namespaceName = QStringLiteral("team-%1").arg(i % 7);
    pod.metadata->resourceVersion = QStringLiteral("1");
    pod.status = kube::PodStatus{};
    pod.status->phase = phase;
    return pod;
}

// uid → the row's texts, in whatever order the model holds them.
QHash<QString, QStringList> textsByUid(const K8sResourceTableModel &model)
{
    QHash<QString, QStringList> texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts.insert(model.rowAt(row).uid, model.rowAt(row).texts);
    return texts;
}

QHash<QString, QStringList> textsByUid(const QList<K8sRow> &rows)
{
    QHash<QString, QStringList> texts;
    for (const K8sRow &row : rows)
        texts.insert(row.uid, row.texts);
    return texts;
}

} // namespace

class K8sKindFeedTest : public QObject {
    Q_OBJECT

private slots:
    // A list past the in-place size is read on a worker; the changes told meanwhile go over the
    // rows once they are in, so the table ends as the store's list whatever the timing.
    void largeListReadOffTheThreadKeepsTheChangesToldMeanwhile()
    {
        const int count = int(K8sKindFeed::readInPlaceAtMost) + 500;
        KubernetesStore store;
        KubernetesClusterRecord record;
        record.contextName = QStringLiteral("big");
        store.setClusters({record});
        QList<kube::Pod> pods;
        for (int i = 0; i < count; ++i)
            pods.append(makePod(i));
        store.mergeListing(record.id, pods);

        const K8sKindTable &kind = *K8sKindRegistry::shared().table(K8sResource::pods);
        K8sResourceTableModel model(kind);
        K8sKindFeed feed(store, record.id, model);
        QSignalSpy reading(&feed, &K8sKindFeed::readingChanged);
        QVERIFY(feed.isReading());
        QCOMPARE(model.rowCount(), 0);

        // Told before the worker's rows are in: one changed, one new, one gone.
        store.queueUpsert(record.id, makePod(3, QStringLiteral("Failed")));
        store.queueUpsert(record.id, makePod(count + 1));
        store.queueRemoval(record.id, K8sResource::pods, QStringLiteral("uid-5"));
        store.flushQueuedChanges();
        QVERIFY(feed.isReading());

        QTRY_VERIFY_WITH_TIMEOUT(!feed.isReading(), 60'000);
        QCOMPARE(reading.size(), 1);
        QCOMPARE(reading.first().first().toBool(), false);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QHash<QString, QStringList> expected = textsByUid(kind.allRows(store.state(record.id), now));
        const QHash<QString, QStringList> shown = textsByUid(model);
        QCOMPARE(shown.size(), count);
        QVERIFY(!shown.contains(QStringLiteral("uid-5")));
        QVERIFY(shown.contains(QStringLiteral("uid-%1").arg(count + 1)));
        QVERIFY(shown.value(QStringLiteral("uid-3")).contains(QStringLiteral("Failed")));
        // Every row as the list's own would read (the age column aside, which moves with the clock).
        const int age = int(kind.columns.size()) - 1;
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(shown.value(it.key()).mid(0, age), it.value().mid(0, age));

        // Reloaded again: a second read replaces the rows, with no row twice.
        feed.reload();
        QTRY_VERIFY_WITH_TIMEOUT(!feed.isReading(), 60'000);
        QCOMPARE(model.rowCount(), count);
        QVERIFY(model.rowOf(QStringLiteral("uid-3")) >= 0);
    }

    // A sorted table stays sorted through a refill, new rows and a changed key, whenever the
    // ranks its sort compares were taken.
    void sortedRowsStayInOrderThroughRefillInsertAndChange()
    {
        const K8sKindTable &kind = *K8sKindRegistry::shared().table(K8sResource::pods);
        const int name = 1;
        QCOMPARE(kind.columns.at(name).id, QStringLiteral("name"));
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const auto rowNamed = [&](int uid, const QString &podName) {
            kube::Pod pod = makePod(uid);
            pod.metadata->name = podName;
            return kind.row(&pod, now);
        };
        K8sResourceTableModel model(kind);
        K8sResourceFilterProxy proxy;
        proxy.setSourceModel(&model);
        // Ranked while empty, as a page opened before its rows are in is.
        proxy.sort(name, Qt::AscendingOrder);
        const auto shown = [&] {
            QStringList names;
            for (int row = 0; row < proxy.rowCount(); ++row)
                names << proxy.index(row, name).data().toString();
            return names;
        };

        QList<K8sRow> rows;
        for (const int i : {5, 3, 9, 1, 7, 2, 8, 6, 4})
            rows.append(rowNamed(i, QStringLiteral("p%1").arg(i)));
        std::ignore = model.setRows(rows);
        QCOMPARE(shown(), QStringList({"p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8", "p9"}));

        model.upsertRows({rowNamed(20, QStringLiteral("p0")), rowNamed(21, QStringLiteral("p55"))});
        QCOMPARE(shown(), QStringList({"p0", "p1", "p2", "p3", "p4", "p5", "p55", "p6", "p7", "p8", "p9"}));

        proxy.sort(name, Qt::AscendingOrder); // ranks taken again over every row
        model.upsertRows({rowNamed(3, QStringLiteral("p99"))});
        QCOMPARE(shown(), QStringList({"p0", "p1", "p2", "p4", "p5", "p55", "p6", "p7", "p8", "p9", "p99"}));

        // Refilled with more rows than the ranks were taken over.
        rows.clear();
        for (int i = 40; i > 10; --i)
            rows.append(rowNamed(i, QStringLiteral("q%1").arg(i)));
        std::ignore = model.setRows(rows);
        QStringList expected;
        for (int i = 11; i <= 40; ++i)
            expected << QStringLiteral("q%1").arg(i);
        QCOMPARE(shown(), expected);
    }

    // A changed object's row takes the new texts and keys and keeps the memory of what did not
    // change (the cells' texts and the lists holding them), and the ordering reads the new keys.
    void changedRowKeepsWhatDidNotChange()
    {
        const K8sKindTable &kind = *K8sKindRegistry::shared().table(K8sResource::pods);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        K8sResourceTableModel model(kind);
        const auto rowOf = [&](const QString &phase) {
            kube::Pod pod = makePod(1, phase);
            return kind.row(&pod, now);
        };
        std::ignore = model.setRows({rowOf(QStringLiteral("Running"))});
        const K8sRow &held = model.rowAt(0);
        const int name = 1;
        QCOMPARE(kind.columns.at(name).id, QStringLiteral("name"));
        const QString *texts = held.texts.constData();
        const QChar *nameText = held.texts.at(name).constData();
        const QVariant *keys = held.sortKeys.constData();

        const K8sRow fresh = rowOf(QStringLiteral("Failed"));
        QVERIFY(fresh.texts != held.texts);
        model.upsertRows({fresh});
        const K8sRow &changed = model.rowAt(0);
        QCOMPARE(changed, fresh);
        QCOMPARE(changed.texts.constData(), texts);
        QCOMPARE(changed.texts.at(name).constData(), nameText);
        QCOMPARE(changed.sortKeys.constData(), keys);
        QCOMPARE(model.orderRows()[0].sortKeys, fresh.sortKeys);
    }

    // A small list is read in place: the rows are there as the feed is made.
    void smallListReadInPlace()
    {
        KubernetesStore store;
        KubernetesClusterRecord record;
        record.contextName = QStringLiteral("small");
        store.setClusters({record});
        store.mergeListing(record.id, QList<kube::Pod>{makePod(1), makePod(2)});
        K8sResourceTableModel model(*K8sKindRegistry::shared().table(K8sResource::pods));
        K8sKindFeed feed(store, record.id, model);
        QVERIFY(!feed.isReading());
        QCOMPARE(model.rowCount(), 2);
    }
};

OBRE_TEST(K8sKindFeedTest)
#include "K8sKindFeedTest.moc"
