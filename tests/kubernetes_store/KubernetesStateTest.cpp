#include "TestRegistry.h"
#include "kubernetes/models/NamespaceChoice.h"
#include "kubernetes/models/ClusterRoleBinding.h"
#include "kubernetes/models/KubernetesApplication.h"
#include "kubernetes/models/Metrics.h"
#include "kubernetes/models/KubeNamespace.h"
#include "kubernetes/models/Pod.h"

#include "kubernetes/models/CustomResourceDefinition.h"
#include "kubernetes/models/Deployment.h"
#include "kubernetes/store/K8sKindDescriptor.h"
#include "kubernetes/store/K8sKindRegistry.h"
#include "kubernetes/store/KubernetesStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTimer>
#include <QTest>

#include <array>

using namespace obre;
using namespace Qt::StringLiterals;

namespace {

kube::Pod pod(const QString &uid, const QString &name, const QString &version = QStringLiteral("1"))
{
    kube::Pod p;
    p.metadata = kube::ObjectMeta{};
    p.metadata->uid = uid;
    p.metadata->name = name;
    p.metadata->namespaceName = QStringLiteral("default");
    p.metadata->resourceVersion = version;
    return p;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// The store's list must match what a view following the notices would hold.
QStringList idsOf(const K8sObjectRows &rows)
{
    QStringList ids;
    for (qsizetype row = 0; row < rows.size(); ++row)
        ids.append(rows.idAt(row));
    return sorted(ids);
}

// The ids a view holds that started from `ids` and followed `notices`.
QStringList followed(QStringList ids, const QList<QList<QVariant>> &notices)
{
    for (const QList<QVariant> &args : notices) {
        const auto changes = args.at(2).value<K8sRowChanges>();
        ids += changes.inserted;
        for (const QString &id : changes.removed)
            ids.removeAll(id);
    }
    return sorted(ids);
}

// An object that counts how often objects of its kind are copied.
struct CountedObject {
    struct Copies {
        static inline int made = 0;
        Copies() = default;
        Copies(const Copies &) { ++made; }
        Copies(Copies &&) noexcept = default;
        Copies &operator=(const Copies &)
        {
            ++made;
            return *this;
        }
        Copies &operator=(Copies &&) noexcept = default;
    };
    std::optional<kube::ObjectMeta> metadata;
    Copies copies;

    QString id() const { return metadata->uid.value_or(QString()); }
};

QList<kube::Pod> pods(const QString &prefix, int count)
{
    QList<kube::Pod> list;
    for (int i = 0; i < count; ++i)
        list.append(pod(prefix + QString::number(i), prefix + QString::number(i)));
    return list;
}

// The ids inserted, changed and removed over every notice, each sorted.
std::array<QStringList, 3> toldIds(const QList<QList<QVariant>> &notices)
{
    std::array<QStringList, 3> ids;
    for (const QList<QVariant> &args : notices) {
        const auto changes = args.at(2).value<K8sRowChanges>();
        ids[0] += changes.inserted;
        ids[1] += changes.changed;
        ids[2] += changes.removed;
    }
    for (QStringList &list : ids)
        list.sort();
    return ids;
}

// The pods of `got` are those of `want`, by id, name and version.
void compareByIdAndVersion(const K8sObjectList<kube::Pod> &got, const K8sObjectList<kube::Pod> &want)
{
    QCOMPARE(idsOf(got), idsOf(want));
    for (qsizetype row = 0; row < want.size(); ++row) {
        const kube::Pod *pod = got.find(want.idAt(row));
        QVERIFY(pod);
        QCOMPARE(pod->metadata->name, want.at(row).metadata->name);
        QCOMPARE(pod->metadata->resourceVersion, want.at(row).metadata->resourceVersion);
    }
}

// A pod list as a server sends it, of `pod`'s fields.
QByteArray podListBody(const QList<kube::Pod> &items)
{
    QJsonArray array;
    for (const kube::Pod &p : items)
        array.append(QJsonObject{{"metadata", QJsonObject{{"uid", *p.metadata->uid},
                                                          {"name", *p.metadata->name},
                                                          {"namespace", *p.metadata->namespaceName},
                                                          {"resourceVersion", *p.metadata->resourceVersion}}}});
    return QJsonDocument(QJsonObject{{"apiVersion", "v1"},
                                     {"kind", "PodList"},
                                     {"metadata", QJsonObject{{"resourceVersion", "50"}}},
                                     {"items", array}})
        .toJson(QJsonDocument::Compact);
}

} // namespace

class KubernetesStateTest : public QObject {
    Q_OBJECT

private slots:
    void clusterWithoutStateReadsEmpty()
    {
        KubernetesStore store;
        const QUuid id = QUuid::createUuid();
        const auto &state = store.state(id);
        QCOMPARE(state.connectionStatus.kind, ClusterConnectionStatus::Kind::unknown);
        QCOMPARE(state.summary.podCount, 0);
        QVERIFY(!state.lastError && !state.isLoading && !state.lastRefreshed && !state.providerDiagnostic);
        QCOMPARE(state.activeNamespace, u"all"_s);
        for (const K8sKindDescriptor *kind : K8sKindRegistry::shared().kinds()) {
            QCOMPARE(state.rows(*kind->resource).size(), 0);
            QCOMPARE(state.load(*kind->resource).state, K8sKindLoad::State::notLoaded);
        }
        QVERIFY(!store.hasState(id));
    }

    // The pods of a namespace (a pod without one is in "default") and the namespace choices:
    // every namespace first, then the names sorted, an unnamed namespace left out.
    void podAndNamespaceQueries()
    {
        KubernetesStore store;
        const QUuid id = QUuid::createUuid();
        QCOMPARE(store.namespaceNames(id), QStringList{kube::everyNamespace});
        QVERIFY(store.pods(id, QStringLiteral("default")).isEmpty());

        kube::Pod homeless = pod(QStringLiteral("u1"), QStringLiteral("homeless"));
        homeless.metadata->namespaceName.reset();
        kube::Pod shop = pod(QStringLiteral("u2"), QStringLiteral("cart"));
        shop.metadata->namespaceName = QStringLiteral("shop");
        const kube::Pod web = pod(QStringLiteral("u3"), QStringLiteral("web"));
        store.mergeListing<kube::Pod>(id, {homeless, shop, web});
        const auto names = [](const QList<kube::Pod> &pods) {
            QStringList found;
            for (const kube::Pod &p : pods)
                found << kube::nameOrEmpty(p.metadata);
            return found;
        };
        QCOMPARE(names(store.pods(id, kube::everyNamespace)), (QStringList{u"homeless"_s, u"cart"_s, u"web"_s}));
        QCOMPARE(names(store.pods(id, QStringLiteral("default"))), (QStringList{u"homeless"_s, u"web"_s}));
        QCOMPARE(names(store.pods(id, QStringLiteral("shop"))), QStringList{u"cart"_s});

        QList<kube::KubeNamespace> namespaces;
        for (const QString &name : {u"b"_s, u"all"_s, QString(), u"a"_s}) {
            kube::KubeNamespace ns;
            ns.metadata = kube::ObjectMeta{};
            ns.metadata->uid = u"ns-"_s + name;
            if (!name.isEmpty())
                ns.metadata->name = name;
            namespaces << ns;
        }
        store.mergeListing<kube::KubeNamespace>(id, namespaces);
        QCOMPARE(store.namespaceNames(id), (QStringList{kube::everyNamespace, u"a"_s, u"all"_s, u"b"_s}));
    }

    void kindTableIsComplete()
    {
        const auto kinds = K8sKindRegistry::shared().kinds();
        QCOMPARE(kinds.size(), 41);
        int watched = 0;
        QSet<K8sResource> keys;
        QSet<int> listSlots;
        for (const K8sKindDescriptor *kind : kinds) {
            keys.insert(*kind->resource);
            listSlots.insert(kind->listSlot);
            QCOMPARE(K8sKindRegistry::shared().find(*kind->resource), kind);
            QVERIFY2(!kind->logName.isEmpty(), qPrintable(title(*kind->resource)));
            watched += kind->watched ? 1 : 0;
        }
        QCOMPARE(keys.size(), kinds.size());
        QCOMPARE(listSlots.size(), kinds.size());
        QCOMPARE(watched, 8);
        QCOMPARE(k8sKindOf<kube::ClusterRoleBinding>(), K8sResource::clusterRoleBindings);
        QCOMPARE(k8sKindOf<kube::KubernetesApplication>(), K8sResource::applications);
        QCOMPARE(K8sKindRegistry::shared().of<kube::CustomResourceDefinition>()->resource, K8sResource::crdDefinitions);
        // The metrics are kinds of the live state without a page of their own.
        QCOMPARE(allK8sResources().size(), 43);
        QVERIFY(!allK8sResources().contains(k8sKindOf<kube::NodeMetrics>()));
    }

    void updateStateCreatesEntryAndTellsOnce()
    {
        KubernetesStore store;
        const QUuid id = QUuid::createUuid();
        QSignalSpy told(&store, &KubernetesStore::clusterStateChanged);
        store.updateState(id, [](KubernetesClusterRuntimeState &s) { s.isLoading = true; });
        store.updateState(id, [](KubernetesClusterRuntimeState &) {});
        QCOMPARE(told.count(), 2);
        QVERIFY(store.state(id).isLoading);
        store.setKindLoad(id, K8sResource::secrets, {K8sKindLoad::State::noAccess, {}});
        QCOMPARE(store.state(id).load(K8sResource::secrets).displayText(), "no access");
    }

    // A disconnected cluster still shows what it last knew: only its status and loading flag go.
    void disconnectKeepsWhatTheClusterLastShowed()
    {
        KubernetesStore store;
        const QUuid id = QUuid::createUuid();
        store.mergeListing<kube::Pod>(id, {pod("a", "a"), pod("b", "b")});
        K8sProviderDiagnosticReport report;
        report.provider = KubernetesClusterRecord::CloudProvider::aks;
        const QDateTime refreshed = QDateTime::currentDateTimeUtc();
        store.updateState(id, [&](KubernetesClusterRuntimeState &s) {
            s.connectionStatus = ClusterConnectionStatus::of(ClusterConnectionStatus::Kind::connected);
            s.isLoading = true;
            s.summary.podCount = 2;
            s.lastError = QStringLiteral("list failed");
            s.lastRefreshed = refreshed;
            s.providerDiagnostic = report;
        });
        store.disconnectCluster(id);
        const KubernetesClusterRuntimeState &state = store.state(id);
        QCOMPARE(state.connectionStatus.kind, ClusterConnectionStatus::Kind::unknown);
        QVERIFY(!state.isLoading);
        QCOMPARE(state.list<kube::Pod>().size(), 2);
        QCOMPARE(state.summary.podCount, 2);
        QCOMPARE(state.lastError, std::optional(QStringLiteral("list failed")));
        QCOMPARE(state.lastRefreshed, std::optional(refreshed));
        QCOMPARE(state.providerDiagnostic, std::optional(report));
    }

    // What a listing changes, found off the UI thread against the list as it was, leaves the
    // list and its notices as merging the whole listing does; against a list that changed
    // since, it is refused and changes nothing.
    void listDeltaEqualsAWholeMerge_data()
    {
        QTest::addColumn<QList<kube::Pod>>("base");
        QTest::addColumn<QList<kube::Pod>>("fresh");
        const QList<kube::Pod> abc{pod("a", "a"), pod("b", "b"), pod("c", "c")};
        QTest::newRow("unchanged") << abc << abc;
        QTest::newRow("one changed") << abc << QList<kube::Pod>{pod("a", "a"), pod("b", "b2", "2"), pod("c", "c")};
        QTest::newRow("inserted and removed") << abc << QList<kube::Pod>{pod("c", "c"), pod("d", "d"), pod("a", "a")};
        QTest::newRow("all gone") << abc << QList<kube::Pod>{};
        QTest::newRow("from nothing") << QList<kube::Pod>{} << abc;
        kube::Pod unversioned = pod("b", "b-again");
        unversioned.metadata->resourceVersion.reset();
        QTest::newRow("without a version") << abc << QList<kube::Pod>{pod("a", "a"), unversioned, pod("c", "c")};
        QTest::newRow("many, a few changed")
            << pods("p", 500) << [] {
                   QList<kube::Pod> list = pods("p", 500);
                   list[7] = pod("p7", "p7", "2");
                   list.removeAt(300);
                   list.append(pod("new", "new"));
                   return list;
               }();
    }

    void listDeltaEqualsAWholeMerge()
    {
        QFETCH(QList<kube::Pod>, base);
        QFETCH(QList<kube::Pod>, fresh);
        const QUuid id = QUuid::createUuid();
        KubernetesStore merged, applied;
        merged.mergeListing<kube::Pod>(id, base);
        applied.mergeListing<kube::Pod>(id, base);
        QSignalSpy mergedNotices(&merged, &KubernetesStore::kindRowsChanged);
        QSignalSpy appliedNotices(&applied, &KubernetesStore::kindRowsChanged);
        merged.mergeListing<kube::Pod>(id, fresh);
        const quint64 before = applied.state(id).list<kube::Pod>().generation();
        QVERIFY(applied.applyListDelta(id, k8sListDelta(applied.state(id).list<kube::Pod>(), fresh)));

        const auto &want = merged.state(id).list<kube::Pod>();
        const auto &got = applied.state(id).list<kube::Pod>();
        compareByIdAndVersion(got, want);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(appliedNotices.size(), mergedNotices.size());
        QCOMPARE(toldIds(appliedNotices), toldIds(mergedNotices));
        // An empty delta changes nothing, so the list keeps its generation.
        if (mergedNotices.isEmpty())
            QCOMPARE(got.generation(), before);
    }

    void listDeltaIsRefusedOnceTheListChanged()
    {
        KubernetesStore store;
        const QUuid id = QUuid::createUuid();
        store.mergeListing<kube::Pod>(id, {pod("a", "a"), pod("b", "b")});
        K8sListDelta<kube::Pod> delta = k8sListDelta(store.state(id).list<kube::Pod>(), {pod("a", "a2", "2")});
        store.queueUpsert(id, pod("c", "c"));
        store.flushQueuedChanges();
        QSignalSpy notices(&store, &KubernetesStore::kindRowsChanged);
        QVERIFY(!store.applyListDelta(id, std::move(delta)));
        QCOMPARE(notices.size(), 0);
        QCOMPARE(idsOf(store.state(id).list<kube::Pod>()), (QStringList{"a", "b", "c"}));
        QCOMPARE(store.state(id).list<kube::Pod>().find("a")->metadata->name, "a");
        QVERIFY(!store.applyListDelta(QUuid::createUuid(), K8sListDelta<kube::Pod>{}));

        // Too large to apply in one turn: left to the merge in slices.
        const int many = int(KubernetesStore::largestListDelta) + 1;
        K8sListDelta<kube::Pod> large = k8sListDelta(store.state(id).list<kube::Pod>(), pods("p", many));
        QCOMPARE(large.upserts.size() + large.removed.size(), many + 3);
        QVERIFY(!store.applyListDelta(id, std::move(large)));
        QCOMPARE(notices.size(), 0);
        QCOMPARE(idsOf(store.state(id).list<kube::Pod>()), (QStringList{"a", "b", "c"}));
    }

    void listDeltaInSlicesSpreadsOverTurnsAndLosesNoChange()
    {
        // Changes to a list a worker's copy shares, in slices as short as can be: each change
        // may copy a part of the list, so even a delta of one turn's count is spread.
        const QUuid id = QUuid::createUuid();
        KubernetesStore merged, sliced;
        sliced.setListingSliceTime(std::chrono::nanoseconds(1));
        const QList<kube::Pod> base = pods("p", 1000);
        QList<kube::Pod> fresh = base;
        for (int i = 0; i < 150; ++i)
            fresh[i * 4] = pod(QStringLiteral("p%1").arg(i * 4), QStringLiteral("p%1-b").arg(i * 4), "2");
        fresh.remove(970, 30);
        fresh += pods("new", 20);
        merged.mergeListing<kube::Pod>(id, base);
        sliced.mergeListing<kube::Pod>(id, base);
        const K8sObjectList<kube::Pod> copy = sliced.state(id).list<kube::Pod>();
        QSignalSpy mergedNotices(&merged, &KubernetesStore::kindRowsChanged);
        QSignalSpy slicedNotices(&sliced, &KubernetesStore::kindRowsChanged);
        merged.mergeListing<kube::Pod>(id, fresh);
        K8sListDelta<kube::Pod> delta = k8sListDelta(copy, fresh);
        QCOMPARE(delta.upserts.size() + delta.removed.size(), 200);
        QVERIFY(delta.upserts.size() + delta.removed.size() <= KubernetesStore::largestListDelta);
        int slices = 0;
        while (!delta.isEmpty()) {
            const qsizetype left = delta.upserts.size() + delta.removed.size();
            QVERIFY(sliced.applyListDeltaSlice(id, delta));
            QVERIFY(delta.upserts.size() + delta.removed.size() < left);
            QCOMPARE(delta.base, sliced.state(id).list<kube::Pod>().generation());
            ++slices;
        }
        QVERIFY(slices > 1);
        QCOMPARE(slicedNotices.size(), slices);
        compareByIdAndVersion(sliced.state(id).list<kube::Pod>(), merged.state(id).list<kube::Pod>());
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(toldIds(slicedNotices), toldIds(mergedNotices));
        // The copy reads the list as it was.
        QCOMPARE(copy.size(), 1000);
        QCOMPARE(copy.find("p0")->metadata->resourceVersion, "1");

        // A slice of a delta made before the list changed changes nothing.
        K8sListDelta<kube::Pod> stale = k8sListDelta(sliced.state(id).list<kube::Pod>(), base);
        sliced.queueUpsert(id, pod("late", "late"));
        sliced.flushQueuedChanges();
        slicedNotices.clear();
        QVERIFY(!sliced.applyListDeltaSlice(id, stale));
        QCOMPARE(slicedNotices.size(), 0);
        QCOMPARE(sliced.state(id).list<kube::Pod>().size(), merged.state(id).list<kube::Pod>().size() + 1);
        QVERIFY(!sliced.applyListDeltaSlice(QUuid::createUuid(), stale));
    }

    void listDeltaCopiesOnlyTheObjectsThatChanged()
    {
        QList<CountedObject> listed;
        for (int i = 0; i < 1000; ++i) {
            CountedObject object;
            object.metadata = pod(QString::number(i), QString::number(i)).metadata;
            listed.append(std::move(object));
        }
        const K8sObjectList<CountedObject> base(listed);
        QList<CountedObject> fresh = listed;
        fresh[7].metadata->resourceVersion = QStringLiteral("2");
        fresh.removeLast();
        // The caller keeps the listing while the delta is made from it (to merge it whole
        // should the delta no longer apply): the unchanged objects must stay shared with it.
        const QList<CountedObject> kept = fresh;
        CountedObject::Copies::made = 0;
        const K8sListDelta<CountedObject> delta = k8sListDelta(base, kept);
        QCOMPARE(delta.upserts.size(), 1);
        QCOMPARE(delta.upserts.first().id(), QStringLiteral("7"));
        QCOMPARE(delta.removed, QStringList{QStringLiteral("999")});
        QCOMPARE(CountedObject::Copies::made, 1);
    }

    void listingMergesByIdAndTellsOnlyDifferences()
    {
        KubernetesStore store;
        const QUuid id = QUuid::createUuid();
        QSignalSpy told(&store, &KubernetesStore::kindRowsChanged);
        store.mergeListing<kube::Pod>(id, {pod("a", "a"), pod("b", "b"), pod("c", "c")});
        QCOMPARE(told.count(), 1);
        auto changes = told.takeFirst().at(2).value<K8sRowChanges>();
        QCOMPARE(sorted(changes.inserted), QStringList({"a", "b", "c"}));

        const qsizetype rowOfA = *store.state(id).list<kube::Pod>().rowOf("a");
        store.mergeListing<kube::Pod>(id, {pod("a", "a"), pod("b", "b2", "2"), pod("d", "d")});
        changes = told.takeFirst().at(2).value<K8sRowChanges>();
        QCOMPARE(changes.inserted, QStringList{"d"});
        QCOMPARE(changes.changed, QStringList{"b"});
        QCOMPARE(changes.removed, QStringList{"c"});
        QCOMPARE(*store.state(id).list<kube::Pod>().rowOf("a"), rowOfA);
        QCOMPARE(*store.state(id).list<kube::Pod>().find("b")->metadata->name, "b2");

        // The same listing again tells nothing.
        store.mergeListing<kube::Pod>(id, {pod("a", "a"), pod("b", "b2", "2"), pod("d", "d")});
        QCOMPARE(told.count(), 0);
    }

    void listingLeavesKeptObjectsAlone()
    {
        KubernetesStore store;
        const QUuid id = QUuid::createUuid();
        store.mergeListing<kube::Pod>(id, {pod("a", "a", "5")});
        // "a" changed by a newer event, "z" removed by one: an older listing undoes neither.
        store.mergeListing<kube::Pod>(id, {pod("a", "a-old", "4"), pod("z", "z")}, {"a", "z"});
        const auto &pods = store.state(id).list<kube::Pod>();
        QCOMPARE(pods.size(), 1);
        QCOMPARE(*pods.find("a")->metadata->name, "a");
    }

    void queuedChangesAreAppliedAndToldInOneBatch()
    {
        KubernetesStore store;
        const QUuid id = QUuid::createUuid();
        store.mergeListing<kube::Pod>(id, {pod("a", "a"), pod("b", "b"), pod("c", "c")});
        QSignalSpy told(&store, &KubernetesStore::kindRowsChanged);
        store.queueUpsert(id, pod("d", "d"));
        store.queueUpsert(id, pod("d", "d", "2")); // inserted, then changed: inserted
        store.queueUpsert(id, pod("a", "a", "2"));
        store.queueRemoval(id, K8sResource::pods, "b");
        store.queueUpsert(id, pod("e", "e"));
        store.queueRemoval(id, K8sResource::pods, "e"); // never seen by a view
        store.queueRemoval(id, K8sResource::pods, "nope");
        QCOMPARE(store.state(id).list<kube::Pod>().size(), 3); // nothing applied before the batch
        QVERIFY(told.wait(60000));
        QCOMPARE(told.count(), 1);
        const auto changes = told.takeFirst().at(2).value<K8sRowChanges>();
        QCOMPARE(changes.inserted, QStringList{"d"});
        QCOMPARE(changes.changed, QStringList{"a"});
        QCOMPARE(changes.removed, QStringList{"b"});
        QCOMPARE(idsOf(store.state(id).rows(K8sResource::pods)), QStringList({"a", "c", "d"}));
    }

    // An event changes its own kind's list and nothing else: the other lists, the grouped
    // applications and the summary stay as the last refresh left them.
    void queuedChangesTouchOnlyTheirKindsList()
    {
        KubernetesStore store;
        const QUuid id = QUuid::createUuid();
        store.mergeListing<kube::Pod>(id, {pod("a", "a"), pod("b", "b")});
        kube::Deployment web;
        web.metadata = kube::ObjectMeta{};
        web.metadata->uid = QStringLiteral("d");
        web.metadata->name = QStringLiteral("web");
        store.mergeListing<kube::Deployment>(id, {web});
        kube::KubernetesApplication app;
        app.id = QUuid::createUuid();
        app.name = QStringLiteral("web");
        store.mergeListing<kube::KubernetesApplication>(id, {app});
        store.updateState(id, [](KubernetesClusterRuntimeState &s) {
            s.summary.podCount = 2;
            s.summary.serviceCount = 5;
        });
        store.queueUpsert(id, pod("c", "c"));
        store.queueRemoval(id, K8sResource::pods, "a");
        store.queueRemoval(id, K8sResource::deployments, "d");
        store.flushQueuedChanges();
        const KubernetesClusterRuntimeState &state = store.state(id);
        QCOMPARE(sorted(idsOf(state.list<kube::Pod>())), (QStringList{"b", "c"}));
        QVERIFY(state.list<kube::Deployment>().isEmpty());
        QCOMPARE(state.list<kube::KubernetesApplication>().size(), 1);
        QCOMPARE(state.summary.podCount, 2);
        QCOMPARE(state.summary.serviceCount, 5);
    }

    // A flood of events is applied a slice per turn: each object ends as its last event left
    // it, and a view that follows what it is told ends with the store's list.
    void queuedFloodIsAppliedOverTurnsInOrder()
    {
        KubernetesStore store;
        store.setListingSliceTime(std::chrono::nanoseconds(0));
        store.setBatchInterval(0);
        const QUuid id = QUuid::createUuid();
        store.mergeListing<kube::Pod>(id, {pod("a", "a")});
        QSignalSpy told(&store, &KubernetesStore::kindRowsChanged);
        const auto w = [](int i) { return QStringLiteral("w%1").arg(i); };
        for (int i = 0; i < 100; ++i)
            store.queueUpsert(id, pod(w(i), w(i)));
        for (int i = 0; i < 100; i += 2)
            store.queueUpsert(id, pod(w(i), w(i) + QStringLiteral("-2"), "2"));
        for (int i = 0; i < 100; i += 3)
            store.queueRemoval(id, K8sResource::pods, w(i));
        store.queueUpsert(id, pod(w(3), w(3) + QStringLiteral("-3"), "3")); // back after its removal
        store.queueRemoval(id, K8sResource::pods, "a");
        QVERIFY(told.wait(60000));
        QVERIFY(store.state(id).list<kube::Pod>().find("a")); // the first turn took a part only
        QTRY_VERIFY_WITH_TIMEOUT(!store.state(id).list<kube::Pod>().find("a"), 60000);
        QVERIFY(told.count() > 1);

        QSet<QString> followed{"a"};
        for (const QList<QVariant> &signal : std::as_const(told)) {
            const auto changes = signal.at(2).value<K8sRowChanges>();
            for (const QString &inserted : changes.inserted) {
                QVERIFY2(!followed.contains(inserted), qPrintable(inserted));
                followed.insert(inserted);
            }
            for (const QString &changed : changes.changed)
                QVERIFY2(followed.contains(changed), qPrintable(changed));
            for (const QString &removed : changes.removed)
                QVERIFY2(followed.remove(removed), qPrintable(removed));
        }
        const auto &list = store.state(id).list<kube::Pod>();
        const QStringList held = idsOf(list);
        QCOMPARE(followed, QSet<QString>(held.cbegin(), held.cend()));
        for (int i = 0; i < 100; ++i) {
            const kube::Pod *p = list.find(w(i));
            const QString expected = i == 3       ? w(i) + QStringLiteral("-3")
                                     : i % 3 == 0 ? QString()
                                     : i % 2 == 0 ? w(i) + QStringLiteral("-2")
                                                  : w(i);
            QCOMPARE(p ? *p->metadata->name : QString(), expected);
        }
    }

    // A watch's whole listing lands a slice per turn: views hear of each slice and end up with
    // the store's list, events applied meanwhile stand, and what the listing lacks goes last.
    void relistingLandsInSlicesAndKeepsEventsMeanwhile()
    {
        KubernetesStore store;
        store.setListingSliceTime(std::chrono::nanoseconds(0));
        const QUuid id = QUuid::createUuid();
        store.mergeListing<kube::Pod>(id, {pod("gone", "gone"), pod("p5", "p5-old", "0")});
        QSignalSpy told(&store, &KubernetesStore::kindRowsChanged);
        store.mergeRelisted<kube::Pod>(id, pods("p", 300));
        QCOMPARE(told.count(), 1); // the first slice at once, the rest later
        QVERIFY(store.state(id).list<kube::Pod>().find("gone"));
        QVERIFY(!store.state(id).list<kube::Pod>().find("p250"));

        store.queueUpsert(id, pod("p250", "p250-new", "7"));
        store.queueUpsert(id, pod("w", "w"));
        store.queueRemoval(id, K8sResource::pods, "p3");
        store.flushQueuedChanges();
        const auto &list = store.state(id).list<kube::Pod>();
        QVERIFY(QTest::qWaitFor([&] { return !list.find("gone"); }, 60000));
        QVERIFY(told.count() > 3);
        QCOMPARE(list.size(), 300); // p0…p299 without p3, and w
        QVERIFY(!list.find("p3"));
        QCOMPARE(*list.find("p250")->metadata->name, "p250-new");
        QCOMPARE(*list.find("p5")->metadata->name, "p5");
        QVERIFY(list.find("w"));
        QCOMPARE(followed({"gone", "p5"}, told), idsOf(list));
    }

    // Listings of two clusters merging at once take turns: after the first slices, which land
    // at once, no turn of the event loop lands a slice of both; each ends as it would alone.
    void listingsMergingAtOnceTakeTurns()
    {
        KubernetesStore store;
        store.setListingSliceTime(std::chrono::nanoseconds(0));
        const std::array clusters{QUuid::createUuid(), QUuid::createUuid()};
        for (const QUuid &id : clusters)
            store.mergeListing<kube::Pod>(id, {pod("gone", "gone"), pod("p5", "p5-old", "0")});
        int turn = 0;
        QTimer ticker;
        ticker.setInterval(0);
        connect(&ticker, &QTimer::timeout, &ticker, [&turn] { ++turn; });
        ticker.start();
        QList<int> turns;
        connect(&store, &KubernetesStore::kindRowsChanged, &ticker, [&] { turns.append(turn); });
        std::array<std::unique_ptr<QSignalSpy>, 2> told;
        for (std::size_t i = 0; i < clusters.size(); ++i) {
            told[i] = std::make_unique<QSignalSpy>(&store, &KubernetesStore::kindRowsChanged);
            store.mergeRelisted<kube::Pod>(clusters[i], pods("p", 300));
        }
        QCOMPARE(turns.size(), 2);
        for (const QUuid &id : clusters)
            QVERIFY(QTest::qWaitFor([&] { return !store.state(id).list<kube::Pod>().find("gone"); }, 60000));
        QVERIFY(turns.size() > 6);
        for (qsizetype i = 3; i < turns.size(); ++i)
            QVERIFY2(turns[i] > turns[i - 1], qPrintable(QStringLiteral("slice %1 in turn %2").arg(i).arg(turns[i])));
        for (std::size_t i = 0; i < clusters.size(); ++i) {
            const auto &list = store.state(clusters[i]).list<kube::Pod>();
            QCOMPARE(list.size(), 300);
            QCOMPARE(*list.find("p5")->metadata->name, "p5");
            QList<QList<QVariant>> mine;
            for (const QList<QVariant> &args : std::as_const(*told[i]))
                if (args.at(0).toUuid() == clusters[i])
                    mine.append(args);
            QCOMPARE(followed({"gone", "p5"}, mine), idsOf(list));
        }
    }

    // A newer listing stops an older one where it is.
    void newerRelistingStopsAnOlderOne()
    {
        KubernetesStore store;
        store.setListingSliceTime(std::chrono::nanoseconds(0));
        const QUuid id = QUuid::createUuid();
        QSignalSpy told(&store, &KubernetesStore::kindRowsChanged);
        store.mergeRelisted<kube::Pod>(id, pods("old", 300));
        store.mergeRelisted<kube::Pod>(id, pods("new", 3));
        QTest::qWait(200);
        QCOMPARE(idsOf(store.state(id).rows(K8sResource::pods)), QStringList({"new0", "new1", "new2"}));
        QCOMPARE(followed({}, told), QStringList({"new0", "new1", "new2"}));
    }

    // After a listing of several slices, what it lacks is removed in a turn of its own; a newer
    // listing landing just before that turn stops it, so the newer one's objects stay.
    void newerListingBeforeTheRemovalsKeepsItsObjects()
    {
        KubernetesStore store;
        store.setListingSliceTime(std::chrono::nanoseconds(0));
        const QUuid id = QUuid::createUuid();
        store.mergeListing<kube::Pod>(id, {pod("gone", "gone")});
        QSignalSpy told(&store, &KubernetesStore::kindRowsChanged);
        store.mergeRelisted<kube::Pod>(id, pods("old", 40)); // a chunk of 32 now, 8 in the next turn
        QCOMPARE(told.count(), 1);
        QVERIFY(told.wait(60000));
        QCOMPARE(store.state(id).list<kube::Pod>().size(), 41); // all listed, nothing removed yet
        store.mergeRelisted<kube::Pod>(id, pods("new", 3));
        const auto &list = store.state(id).list<kube::Pod>();
        QTest::qWait(200);
        QCOMPARE(idsOf(store.state(id).rows(K8sResource::pods)), QStringList({"new0", "new1", "new2"}));
        QVERIFY(!list.find("gone"));
        QCOMPARE(followed({"gone"}, told), idsOf(list));
    }

    // What a listing of many slices lacks is looked for over several turns too; events between
    // them, which move rows as they remove and add, neither hide a stale object from the look
    // nor lose what they added.
    void removalsAfterALongListingSpanTurnsAndKeepEventsMeanwhile()
    {
        KubernetesStore store;
        store.setListingSliceTime(std::chrono::nanoseconds(0));
        const QUuid id = QUuid::createUuid();
        store.mergeListing<kube::Pod>(id, pods("stale", 2000));
        const QStringList before = idsOf(store.state(id).rows(K8sResource::pods));
        QSignalSpy told(&store, &KubernetesStore::kindRowsChanged);
        store.mergeRelisted<kube::Pod>(id, pods("p", 1000));
        const auto &list = store.state(id).list<kube::Pod>();
        // Each turn: a listed pod and a stale one go, a pod comes from an event.
        int turn = 0;
        QTimer events;
        events.setInterval(0);
        connect(&events, &QTimer::timeout, [&] {
            store.queueRemoval(id, K8sResource::pods, QStringLiteral("p%1").arg(turn * 7 % 1000));
            store.queueRemoval(id, K8sResource::pods, QStringLiteral("stale%1").arg(turn * 13 % 2000));
            store.queueUpsert(id, pod(QStringLiteral("w%1").arg(turn), QStringLiteral("w%1").arg(turn)));
            store.flushQueuedChanges();
            ++turn;
        });
        events.start();
        QVERIFY(QTest::qWaitFor(
            [&] {
                for (qsizetype row = 0; row < list.size(); ++row)
                    if (list.idAt(row).startsWith(u"stale"))
                        return false;
                return true;
            },
            60000));
        events.stop();
        // The events met most turns of the listing (32) and of the look (12).
        QVERIFY2(turn > 30, qPrintable(QString::number(turn)));
        QSet<QString> expected;
        for (int i = 0; i < 1000; ++i)
            expected.insert(QStringLiteral("p%1").arg(i));
        for (int t = 0; t < turn; ++t) {
            expected.remove(QStringLiteral("p%1").arg(t * 7 % 1000));
            expected.insert(QStringLiteral("w%1").arg(t));
        }
        const QStringList ids = idsOf(list);
        QCOMPARE(QSet<QString>(ids.cbegin(), ids.cend()), expected);
        QCOMPARE(followed(before, told), sorted(ids));
        // What was found gone is taken out over turns as well: no notice removes more than a
        // slice takes at no slice time (one) or a turn's events do (two).
        qsizetype most = 0;
        for (const QList<QVariant> &args : told)
            most = std::max(most, args.at(2).value<K8sRowChanges>().removed.size());
        QVERIFY2(most <= 2, qPrintable(QString::number(most)));
    }

    // A relist decoded against what the store holds, merged over several turns: what did not
    // change stays the very object the store held, what changed takes its listed version, what
    // the list lacks goes, what is new comes, and an object the store changed after the list
    // was read goes back to the version listed. Views following the notices hold the store's list.
    void relistOfHeldObjectsEndsAsListed()
    {
        KubernetesStore store;
        store.setListingSliceTime(std::chrono::nanoseconds(0));
        const QUuid id = QUuid::createUuid();
        QList<kube::Pod> before = pods("p", 100);
        before += {pod("changed", "changed"), pod("gone", "gone"), pod("meanwhile", "meanwhile")};
        store.mergeListing<kube::Pod>(id, before);
        const auto &list = store.state(id).list<kube::Pod>();
        QHash<QString, std::shared_ptr<const kube::Pod>> held;
        for (const kube::Pod &p : std::as_const(before))
            held.insert(*p.metadata->uid, list.findShared(*p.metadata->uid));

        QList<kube::Pod> server = pods("p", 100);
        server += {pod("new", "new"), pod("changed", "changed-2", "2"), pod("meanwhile", "meanwhile")};
        std::rotate(server.begin(), server.begin() + 40, server.end());
        auto listed = kube::decodeList<kube::Pod>(podListBody(server), detail::heldObjects<kube::Pod>(store, id));
        QVERIFY(listed);
        store.queueUpsert(id, pod("meanwhile", "meanwhile-event", "9"));
        store.flushQueuedChanges();
        QSignalSpy told(&store, &KubernetesStore::kindRowsChanged);
        const QStringList ids = idsOf(list);
        store.mergeRelisted<kube::Pod>(id, listed->takeListed());
        QVERIFY(QTest::qWaitFor([&] { return !list.find("gone"); }, 60000));

        QCOMPARE(list.size(), server.size());
        for (const kube::Pod &p : std::as_const(server)) {
            const QString &uid = *p.metadata->uid;
            const kube::Pod *now = list.find(uid);
            QVERIFY2(now, qPrintable(uid));
            QCOMPARE(*now->metadata->name, *p.metadata->name);
            QCOMPARE(*now->metadata->resourceVersion, *p.metadata->resourceVersion);
            if (uid != "changed" && uid != "new")
                QVERIFY2(list.findShared(uid) == held.value(uid), qPrintable(uid));
        }
        QCOMPARE(followed(ids, told), idsOf(list));
    }

    void removingMovesTheLastRowAndKeepsTheIndex()
    {
        K8sObjectList<kube::Pod> list;
        for (int i = 0; i < 100; ++i)
            list.upsert(pod(QString::number(i), QString::number(i)));
        for (int i = 0; i < 100; i += 3)
            QVERIFY(list.remove(QString::number(i)));
        QVERIFY(!list.remove(QStringLiteral("0")));
        for (qsizetype row = 0; row < list.size(); ++row)
            QCOMPARE(list.rowOf(list.idAt(row)), row);
        QCOMPARE(list.size(), 66);

        const K8sObjectList<kube::Pod> copy = list; // shares until one changes
        list.remove(QStringLiteral("1"));
        QCOMPARE(copy.size(), 66);
        QVERIFY(copy.find(QStringLiteral("1")));
    }

    void removedClusterDropsItsQueueAndReadsEmpty()
    {
        KubernetesStore store;
        const QUuid id = QUuid::createUuid();
        store.mergeListing<kube::Pod>(id, {pod("a", "a")});
        store.queueUpsert(id, pod("b", "b"));
        QSignalSpy removed(&store, &KubernetesStore::clusterStateRemoved);
        QSignalSpy rows(&store, &KubernetesStore::kindRowsChanged);
        store.removeState(id);
        store.flushQueuedChanges();
        QCOMPARE(removed.count(), 1);
        QCOMPARE(rows.count(), 0);
        QVERIFY(!store.hasState(id));
        QCOMPARE(store.state(id).list<kube::Pod>().size(), 0);
    }
};

OBRE_TEST(KubernetesStateTest)
#include "KubernetesStateTest.moc"
