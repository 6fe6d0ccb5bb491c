#include "TestRegistry.h"
#include "kubernetes/models/KubeList.h"
#include "kubernetes/models/Pod.h"
#include "kubernetes/store/K8sObjectList.h"

#include <QTest>

#include <functional>

using namespace obre;
using namespace Qt::StringLiterals;

namespace {

kube::Pod listedPod(const QString &uid, const QString &version)
{
    kube::Pod p;
    p.metadata = kube::ObjectMeta{};
    p.metadata->uid = uid;
    p.metadata->name = uid;
    p.metadata->resourceVersion = version;
    return p;
}

QString listUid(int i)
{
    return QStringLiteral("uid-%1").arg(i);
}

// What a list holds, row by row: the ids and each object's version.
struct ListContent {
    QStringList ids;
    QStringList versions;
    bool operator==(const ListContent &) const = default;
};

ListContent listContentOf(const K8sObjectList<kube::Pod> &list)
{
    ListContent content;
    for (qsizetype row = 0; row < list.size(); ++row) {
        content.ids.append(list.idAt(row));
        content.versions.append(*list.at(row).metadata->resourceVersion);
    }
    return content;
}

// The list reads the same through every way in: rows, iteration, find and the index.
void verifyReadsAlike(const K8sObjectList<kube::Pod> &list, const ListContent &content)
{
    QCOMPARE(listContentOf(list), content);
    qsizetype row = 0;
    for (const kube::Pod &p : list)
        QCOMPARE(*p.metadata->uid, content.ids.at(row++));
    QCOMPARE(row, content.ids.size());
    for (row = 0; row < content.ids.size(); ++row) {
        QCOMPARE(list.rowOf(content.ids.at(row)), std::optional<qsizetype>(row));
        QVERIFY(list.find(content.ids.at(row)));
        QCOMPARE(*list.find(content.ids.at(row))->metadata->resourceVersion, content.versions.at(row));
    }
}

// A list and the content it must have, changed alike: an upsert replaces in place or appends,
// a take moves the last row into the taken one's place.
struct ListChange {
    std::function<void(K8sObjectList<kube::Pod> &, ListContent &)> apply;
};

ListChange upsertChange(int i, const QString &version)
{
    return {[=](K8sObjectList<kube::Pod> &list, ListContent &expected) {
        const qsizetype row = expected.ids.indexOf(listUid(i));
        QCOMPARE(list.upsert(listedPod(listUid(i), version)),
                 row < 0 ? K8sObjectList<kube::Pod>::Upsert::inserted : K8sObjectList<kube::Pod>::Upsert::replaced);
        if (row < 0) {
            expected.ids.append(listUid(i));
            expected.versions.append(version);
        } else {
            expected.versions[row] = version;
        }
    }};
}

ListChange takeChange(int i)
{
    return {[=](K8sObjectList<kube::Pod> &list, ListContent &expected) {
        const qsizetype row = expected.ids.indexOf(listUid(i));
        const std::shared_ptr<const kube::Pod> taken = list.take(listUid(i));
        QCOMPARE(bool(taken), row >= 0);
        if (row < 0)
            return;
        QCOMPARE(*taken->metadata->uid, listUid(i));
        expected.ids[row] = expected.ids.last();
        expected.versions[row] = expected.versions.last();
        expected.ids.removeLast();
        expected.versions.removeLast();
    }};
}

ListChange assignChange(int from, int count)
{
    return {[=](K8sObjectList<kube::Pod> &list, ListContent &expected) {
        QList<kube::Pod> pods;
        expected = {};
        for (int i = from; i < from + count; ++i) {
            pods.append(listedPod(listUid(i), QStringLiteral("a")));
            expected.ids.append(listUid(i));
            expected.versions.append(QStringLiteral("a"));
        }
        list.assign(pods);
    }};
}

// A pod as the API server sends it, in a list or a watch event.
QByteArray podJson(const char *uid, const char *version, const char *phase, const char *tier, const char *owner = "")
{
    const QString owners =
        *owner ? QStringLiteral(R"(,"ownerReferences":[{"kind":"ReplicaSet","name":"web-%1","uid":"%1","controller":true}])")
                     .arg(QLatin1String(owner))
               : QString();
    return QStringLiteral(R"({"metadata":{"name":"%1","namespace":"shop","uid":"%1","resourceVersion":"%2",
        "labels":{"app":"web","tier":"%4"}%5},
        "spec":{"nodeName":"node-1","containers":[{"name":"web","image":"registry.example/web:1.2"}]},
        "status":{"phase":"%3"}})")
        .arg(QLatin1String(uid), QLatin1String(version), QLatin1String(phase), QLatin1String(tier), owners)
        .toUtf8();
}

} // namespace

Q_DECLARE_METATYPE(ListChange)

class K8sObjectListTest : public QObject {
    Q_OBJECT

private slots:
    // A copy taken before the list changes keeps exactly what it held, whichever rows, blocks
    // and index entries the changes touch; the list reads its new content every way.
    void copyKeepsItsContentWhileTheListChanges_data()
    {
        using Changes = QList<ListChange>;
        QTest::addColumn<int>("initial");
        QTest::addColumn<Changes>("changes");
        QTest::newRow("replace in the first and the last row")
            << 3000 << Changes{upsertChange(0, u"x"_s), upsertChange(2999, u"y"_s)};
        QTest::newRow("insert into a full last block")
            << 2048 << Changes{upsertChange(5000, u"n"_s), upsertChange(5001, u"n"_s)};
        QTest::newRow("take from the middle, the last moves in") << 3000 << Changes{takeChange(10), takeChange(1500)};
        QTest::newRow("take the last row") << 3000 << Changes{takeChange(2999)};
        QTest::newRow("take the only row of the last block") << 2049 << Changes{takeChange(7)};
        QTest::newRow("take then insert the same id") << 1500 << Changes{takeChange(3), upsertChange(3, u"back"_s)};
        QTest::newRow("take what is not there") << 10 << Changes{takeChange(99)};
        QTest::newRow("short list") << 3 << Changes{upsertChange(1, u"z"_s), takeChange(0), upsertChange(9, u"n"_s)};
        QTest::newRow("assign") << 2500 << Changes{assignChange(1000, 3000), upsertChange(1, u"after"_s)};
        QTest::newRow("empty it, fill it") << 1100 << Changes{assignChange(0, 0), upsertChange(4, u"n"_s)};
    }
    void copyKeepsItsContentWhileTheListChanges()
    {
        QFETCH(int, initial);
        QFETCH(QList<ListChange>, changes);
        K8sObjectList<kube::Pod> list;
        ListContent expected;
        for (int i = 0; i < initial; ++i)
            upsertChange(i, QStringLiteral("1")).apply(list, expected);
        const K8sObjectList<kube::Pod> copy = list;
        const ListContent held = expected;
        const quint64 heldGeneration = copy.generation();
        for (const ListChange &change : changes) {
            const quint64 before = list.generation();
            const ListContent was = expected;
            change.apply(list, expected);
            if (QTest::currentTestFailed())
                return;
            if (expected != was)
                QVERIFY(list.generation() > before);
        }
        verifyReadsAlike(copy, held);
        QCOMPARE(copy.generation(), heldGeneration);
        verifyReadsAlike(list, expected);
        if (expected != held)
            QVERIFY(list.generation() != heldGeneration);
    }

    // A changed object decoded on its own takes over the data it equals in the one it replaces,
    // which shares it with the objects listed beside it; what changed holds the new values.
    void changedObjectKeepsWhatItSharedWithItsNeighbours_data()
    {
        QTest::addColumn<QByteArray>("tier");
        QTest::addColumn<bool>("labelsShared");
        QTest::newRow("status changed") << "front"_ba << true;
        QTest::newRow("status and a label changed") << "back"_ba << false;
    }
    void changedObjectKeepsWhatItSharedWithItsNeighbours()
    {
        QFETCH(QByteArray, tier);
        QFETCH(bool, labelsShared);
        auto listed = kube::decodeList<kube::Pod>("{\"items\":[" + podJson("a", "1", "Running", "front") + ","
                                                  + podJson("b", "1", "Running", "front") + "]}");
        QVERIFY(listed);
        const QList<kube::Pod> &items = listed->items;
        QVERIFY(items.at(0).metadata->labels->isSharedWith(*items.at(1).metadata->labels));
        QVERIFY(items.at(0).spec->containers->isSharedWith(*items.at(1).spec->containers));
        K8sObjectList<kube::Pod> list;
        list.assign(items);

        auto event = kube::decodeObject<kube::Pod>(podJson("a", "2", "Failed", tier.constData()));
        QVERIFY(event);
        std::shared_ptr<const kube::Pod> replaced;
        QCOMPARE(list.upsert(*event, &replaced), K8sObjectList<kube::Pod>::Upsert::replaced);
        QCOMPARE(*replaced->status->phase, u"Running"_s);

        const kube::Pod &changed = *list.find(u"a"_s);
        const kube::Pod &neighbour = *list.find(u"b"_s);
        QCOMPARE(*changed.status->phase, u"Failed"_s);
        QCOMPARE(*changed.metadata->resourceVersion, u"2"_s);
        QCOMPARE(changed.metadata->labels->value(u"tier"_s), QString::fromLatin1(tier));
        QCOMPARE(changed.metadata->labels->isSharedWith(*neighbour.metadata->labels), labelsShared);
        QVERIFY(changed.spec->containers->isSharedWith(*neighbour.spec->containers));
        QCOMPARE(changed.spec->containers->first().image, neighbour.spec->containers->first().image);
    }

    // A new object decoded on its own (a pod a ReplicaSet made) takes over what it has in common
    // with the last object of the same controlling owner the list took, even after that one
    // left (a ReplicaSet deletes a pod before making its replacement), for as long as the owner
    // has an object in the list; one of another owner, of none, or of an owner whose objects all
    // went keeps its own copies.
    void newObjectSharesWithItsOwnersLastObject_data()
    {
        QTest::addColumn<QByteArray>("owner");
        QTest::addColumn<QStringList>("gone");
        QTest::addColumn<bool>("shared");
        QTest::newRow("same owner") << "rs1"_ba << QStringList() << true;
        QTest::newRow("same owner, its last object gone") << "rs1"_ba << QStringList{u"b"_s} << true;
        QTest::newRow("same owner, all its objects gone") << "rs1"_ba << QStringList{u"b"_s, u"a"_s} << false;
        QTest::newRow("another owner") << "rs2"_ba << QStringList() << false;
        QTest::newRow("no owner") << ""_ba << QStringList() << false;
    }
    void newObjectSharesWithItsOwnersLastObject()
    {
        QFETCH(QByteArray, owner);
        QFETCH(QStringList, gone);
        QFETCH(bool, shared);
        auto listed = kube::decodeList<kube::Pod>("{\"items\":[" + podJson("a", "1", "Running", "front", "rs1") + ","
                                                  + podJson("b", "1", "Running", "front", "rs1") + "]}");
        QVERIFY(listed);
        K8sObjectList<kube::Pod> list;
        list.assign(listed->items);
        for (const QString &id : std::as_const(gone))
            QVERIFY(list.take(id));

        auto event = kube::decodeObject<kube::Pod>(podJson("n", "5", "Pending", "front", owner.constData()));
        QVERIFY(event);
        QCOMPARE(list.upsertBesideSiblings(*event), K8sObjectList<kube::Pod>::Upsert::inserted);
        const kube::Pod &added = *list.find(u"n"_s);
        const kube::Pod &sibling = listed->items.at(0);
        QCOMPARE(*added.status->phase, u"Pending"_s);
        QCOMPARE(*added.metadata->name, u"n"_s);
        QCOMPARE(added.metadata->labels->isSharedWith(*sibling.metadata->labels), shared);
        QCOMPARE(added.spec->containers->isSharedWith(*sibling.spec->containers), shared);
        QCOMPARE(added.spec->containers->first().image, sibling.spec->containers->first().image);
    }
};

OBRE_TEST(K8sObjectListTest)
#include "K8sObjectListTest.moc"
