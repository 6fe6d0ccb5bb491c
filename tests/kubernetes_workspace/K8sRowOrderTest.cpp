#include "TestRegistry.h"

#include "kubernetes/models/Pod.h"
#include "kubernetes/store/K8sKindRegistry.h"
#include "kubernetes/workspace/K8sResourceTableModel.h"

#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <numeric>

using namespace obre;

namespace {

constexpr int orderWaitMs = 30'000;
// The pods table's columns.
constexpr int byName = 1, byNamespace = 2, byRestarts = 6, byNode = 8, byAge = 11;

const K8sKindTable &orderPodsKind()
{
    return *K8sKindRegistry::shared().table(K8sResource::pods);
}

// Names repeat across namespaces, restarts repeat, every fifth pod has no node (an empty key).
K8sRow orderPodRow(int i, int restarts = -1, const QString &name = {})
{
    kube::Pod pod;
    pod.metadata = kube::ObjectMeta{};
    pod.metadata->uid = QStringLiteral("uid-%1").arg(i);
    pod.metadata->name = name.isEmpty() ? QStringLiteral("svc-%1").arg(i % 23) : name;
    pod.metadata->namespaceName = QStringLiteral("team-%1").arg(i % 3);
    pod.spec = kube::PodSpec{};
    if (i % 5 != 0)
        pod.spec->nodeName = QStringLiteral("node-%1").arg(i % 4);
    pod.status = kube::PodStatus{};
    pod.status->phase = QStringLiteral("Running");
    kube::ContainerStatus status;
    status.restartCount = restarts >= 0 ? restarts : i % 4;
    pod.status->containerStatuses = QList<kube::ContainerStatus>{status};
    return orderPodsKind().row(&pod, QDateTime::currentDateTimeUtc());
}

struct OrderAsk {
    int column = -1;
    Qt::SortOrder order = Qt::AscendingOrder;
    QString search;
    QString selectedNamespace = kube::everyNamespace;
    std::optional<QSet<QString>> scope{};
};

// The rows that pass, stable-sorted by their keys with the empty ones the least: the order the
// table has to show, taken the plain way.
QStringList plainRowOrder(const K8sResourceTableModel &model, const OrderAsk &request)
{
    std::vector<int> rows;
    const K8sSearchText search(request.search);
    for (int row = 0; row < model.rowCount(); ++row) {
        const K8sRow &shown = model.rowAt(row);
        if (request.scope && !request.scope->contains(shown.uid))
            continue;
        if (rowPasses(model.kind().filter, shown, request.selectedNamespace, search))
            rows.push_back(row);
    }
    if (request.column >= 0)
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
            const QVariant ka = model.sortKey(a, request.column);
            const QVariant kb = model.sortKey(b, request.column);
            return request.order == Qt::AscendingOrder ? k8sSortKeyLess(ka, kb) : k8sSortKeyLess(kb, ka);
        });
    QStringList uids;
    for (const int row : rows)
        uids << model.rowAt(row).uid;
    return uids;
}

QStringList shownRowOrder(const K8sResourceFilterProxy &proxy)
{
    QStringList uids;
    for (int row = 0; row < proxy.rowCount(); ++row)
        uids << proxy.index(row, 0).data(K8sResourceTableModel::UidRole).toString();
    return uids;
}

void askForOrder(K8sResourceFilterProxy &proxy, const OrderAsk &request)
{
    proxy.setNamespace(request.selectedNamespace);
    proxy.setSearch(request.search);
    proxy.setScope(request.scope);
    proxy.sort(request.column, request.order);
}

// Waits for the worker's order by its signal.
bool settleOrder(K8sResourceFilterProxy &proxy, QSignalSpy &settled)
{
    if (proxy.isOrdering() && !settled.wait(orderWaitMs))
        return false;
    return !proxy.isOrdering();
}

QList<K8sRow> orderFixtureRows(int count)
{
    QList<K8sRow> rows;
    for (int i = 0; i < count; ++i)
        rows.append(orderPodRow(i));
    return rows;
}

} // namespace

class K8sRowOrderTest : public QObject {
    Q_OBJECT

private slots:
    void orderMatchesPlainSortAndFilter_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("selectedNamespace");
        QTest::addColumn<bool>("scoped");
        const QString every = kube::everyNamespace;
        QTest::newRow("unsorted, no filter") << -1 << true << "" << every << false;
        QTest::newRow("unsorted, filtered") << -1 << true << "svc-1" << every << false;
        QTest::newRow("name ascending, ties across namespaces") << byName << true << "" << every << false;
        QTest::newRow("name descending, ties in row order") << byName << false << "" << every << false;
        QTest::newRow("namespace descending") << byNamespace << false << "" << every << false;
        QTest::newRow("restarts ascending, filtered") << byRestarts << true << "svc-1" << every << false;
        QTest::newRow("restarts descending, one namespace") << byRestarts << false << "" << "team-1" << false;
        QTest::newRow("node ascending, empty keys first") << byNode << true << "" << every << false;
        QTest::newRow("node descending, empty keys last") << byNode << false << "svc-2" << every << false;
        QTest::newRow("restarts, chosen pods") << byRestarts << true << "" << every << true;
        QTest::newRow("nothing passes") << byName << true << "no-such-pod" << every << false;
    }

    // Ordered on a worker, the rows show as the plain filter and stable sort has them; until
    // the order is in, the table keeps the one it had.
    void orderMatchesPlainSortAndFilter()
    {
        QFETCH(int, column);
        QFETCH(bool, ascending);
        QFETCH(QString, search);
        QFETCH(QString, selectedNamespace);
        QFETCH(bool, scoped);
        K8sResourceTableModel model(orderPodsKind());
        std::ignore = model.setRows(orderFixtureRows(120));
        K8sResourceFilterProxy proxy;
        proxy.setOrderInPlaceAtMost(0);
        proxy.setSourceModel(&model);
        QSignalSpy settled(&proxy, &K8sResourceFilterProxy::orderSettled);
        QVERIFY(settleOrder(proxy, settled));
        // A first order to keep showing while the next is computed.
        proxy.sort(byAge, Qt::AscendingOrder);
        QVERIFY(settleOrder(proxy, settled));
        const QStringList before = shownRowOrder(proxy);

        OrderAsk request{column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder, search, selectedNamespace};
        if (scoped) {
            request.scope.emplace();
            for (int i = 0; i < 120; i += 7)
                request.scope->insert(QStringLiteral("uid-%1").arg(i));
        }
        settled.clear();
        askForOrder(proxy, request);
        QVERIFY(proxy.isOrdering());
        QCOMPARE(shownRowOrder(proxy), before);
        QVERIFY(settleOrder(proxy, settled));
        QCOMPARE(settled.size(), 1); // the stale requests on the way never showed
        QCOMPARE(shownRowOrder(proxy), plainRowOrder(model, request));

        // Ordered on the spot, the same.
        K8sResourceFilterProxy inPlace;
        inPlace.setSourceModel(&model);
        askForOrder(inPlace, request);
        QVERIFY(!inPlace.isOrdering());
        QCOMPARE(shownRowOrder(inPlace), plainRowOrder(model, request));
    }

    // Changed, new and removed rows under a sort and a filter land where a full pass puts
    // them: when the order shown is settled, and while a new one is being computed.
    void batchesUnderSortAndFilterKeepThePlainOrder()
    {
        for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            K8sResourceTableModel model(orderPodsKind());
            std::ignore = model.setRows(orderFixtureRows(150));
            K8sResourceFilterProxy proxy;
            proxy.setOrderInPlaceAtMost(0);
            proxy.setSourceModel(&model);
            QSignalSpy settled(&proxy, &K8sResourceFilterProxy::orderSettled);
            OrderAsk request{byRestarts, order, QStringLiteral("svc-1")};
            askForOrder(proxy, request);
            QVERIFY(settleOrder(proxy, settled));
            QCOMPARE(shownRowOrder(proxy), plainRowOrder(model, request));

            int round = 0;
            const auto batch = [&] {
                ++round;
                QList<K8sRow> rows;
                for (int i = round; i < 150; i += 9)
                    rows.append(orderPodRow(i, (i + round) % 6)); // new keys, many ties
                rows.append(orderPodRow(round * 3, 1, QStringLiteral("renamed-%1").arg(round))); // leaves the filter
                rows.append(orderPodRow(round * 3 + 2, 2, QStringLiteral("svc-1-back-%1").arg(round))); // joins it
                for (int i = 0; i < 4; ++i)
                    rows.append(orderPodRow(1000 + round * 10 + i, i % 3)); // new rows
                model.upsertRows(rows);
            };
            // Settled: placed in the order shown.
            batch();
            QVERIFY(!proxy.isOrdering());
            QCOMPARE(shownRowOrder(proxy), plainRowOrder(model, request));
            model.removeUids({QStringLiteral("uid-1"), QStringLiteral("uid-11"), QStringLiteral("uid-12")});
            QCOMPARE(shownRowOrder(proxy), plainRowOrder(model, request));

            // A batch while another sort is computed: placed in the new order when it is in.
            request.column = byName;
            askForOrder(proxy, request);
            QVERIFY(proxy.isOrdering());
            batch();
            QVERIFY(settleOrder(proxy, settled));
            QCOMPARE(shownRowOrder(proxy), plainRowOrder(model, request));

            // Rows that leave while a new filter is computed: the order is taken again.
            request.search = QStringLiteral("svc-2");
            askForOrder(proxy, request);
            QVERIFY(proxy.isOrdering());
            batch();
            model.removeUids({QStringLiteral("uid-2"), QStringLiteral("uid-25")});
            QVERIFY(settleOrder(proxy, settled));
            QCOMPARE(shownRowOrder(proxy), plainRowOrder(model, request));
        }
    }

    void sortedKeysMatchAPlainStableSort_data()
    {
        QTest::addColumn<QVariantList>("keys");
        const auto texts = [](const QStringList &list) {
            QVariantList keys;
            for (const QString &text : list)
                keys << text;
            return keys;
        };
        const QString low = QString(QChar(0xE000)) + u'x';                                // above the surrogates in UTF-16
        const QString high = QString(QChar(0xD83D)) + QChar(0xDE00);                       // beyond the basic plane
        const QString withNul = QStringLiteral("service-a") + QChar(0) + QStringLiteral("b");
        QTest::newRow("texts differing past a long shared start")
            << texts({"service-web-7d4b9c6f5-b", "service-web-7d4b9c6f5-a", "service-web-7d4b9c6f5-b",
                      "service-web-7d4b9c6f5", "service-web-7d4b9c6f5-a2", "service-web-7d4b9c6f4-z",
                      "service-web-7d4b9c6f5-a"});
        QTest::newRow("texts agreeing over many units after differing ones")
            << texts({"api-0123456789abcdefghij-b1", "b", "api-0123456789abcdefghij-a", "api-0123456789abcdefghij",
                      "api-0123456789abcdefghij-b", "api-0123456789abcdefghij-a", "api-0123456789abcdefghi", "b"});
        QTest::newRow("texts differing early, and prefixes of each other")
            << texts({"b", "ab", "a", "abc", "b", "a", "abcdefghij", "abcdefghi", "abcdefghij"});
        QTest::newRow("code point order, not UTF-16 order")
            << texts({low, high, QStringLiteral("z"), high, low, QStringLiteral("a")});
        QTest::newRow("a NUL inside a text")
            << texts({withNul, QStringLiteral("service-a"), QStringLiteral("service-a") + QChar(0), withNul,
                      QStringLiteral("service-a")});
        QTest::newRow("numbers of mixed types, ties")
            << QVariantList{3, 1.5, qint64(3), -2, 0.0, 1.5, 100, 3.0, -2.5};
        QTest::newRow("texts among numbers") << QVariantList{QStringLiteral("b"), 2, QStringLiteral("a"), 1, 2.0,
                                                             QStringLiteral("a")};
        QTest::newRow("one key") << QVariantList{QStringLiteral("only")};
    }

    // The sort gives the rows (none with an empty key) in the order a plain stable sort by
    // the keys gives, ties in row order, in either direction.
    void sortedKeysMatchAPlainStableSort()
    {
        QFETCH(QVariantList, keys);
        for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            std::vector<int> rows(keys.size());
            std::iota(rows.begin(), rows.end(), 0);
            std::vector<int> plain = rows;
            std::stable_sort(plain.begin(), plain.end(), [&](int a, int b) {
                return order == Qt::AscendingOrder ? k8sSortKeyLess(keys.at(a), keys.at(b))
                                                   : k8sSortKeyLess(keys.at(b), keys.at(a));
            });
            std::reverse(rows.begin(), rows.end()); // the order they come in decides nothing
            k8sSortRows(rows, [&](int row) -> const QVariant & { return keys.at(row); }, order);
            QCOMPARE(QList<int>(rows.begin(), rows.end()), QList<int>(plain.begin(), plain.end()));
        }
    }

    // A copy of a column keeps its values while the column changes, grows and shrinks.
    void aColumnCopyKeepsItsValues()
    {
        K8sSharedColumn<QString> column;
        const qsizetype count = 3 * K8sSharedColumn<QString>::blockRows + 5;
        for (qsizetype row = 0; row < count; ++row)
            column.append(QString::number(row));
        const K8sSharedColumn<QString> copy = column;
        column.set(1, QStringLiteral("changed"));
        column.set(count - 1, QStringLiteral("changed"));
        column.truncate(K8sSharedColumn<QString>::blockRows + 2);
        column.append(QStringLiteral("appended"));
        QCOMPARE(copy.size(), count);
        for (qsizetype row = 0; row < count; ++row)
            QCOMPARE(copy[row], QString::number(row));
        QCOMPARE(column.size(), K8sSharedColumn<QString>::blockRows + 3);
        QCOMPARE(column[1], QStringLiteral("changed"));
        QCOMPARE(column[K8sSharedColumn<QString>::blockRows + 1], QString::number(K8sSharedColumn<QString>::blockRows + 1));
        QCOMPARE(column[K8sSharedColumn<QString>::blockRows + 2], QStringLiteral("appended"));
    }

    // A batch of changed rows that move under a sort is placed in one layout change.
    void aBatchOfMovedRowsIsPlacedAtOnce()
    {
        K8sResourceTableModel model(orderPodsKind());
        std::ignore = model.setRows(orderFixtureRows(200));
        K8sResourceFilterProxy proxy;
        proxy.setOrderInPlaceAtMost(0);
        proxy.setSourceModel(&model);
        QSignalSpy settled(&proxy, &K8sResourceFilterProxy::orderSettled);
        const OrderAsk request{byRestarts, Qt::AscendingOrder, QString()};
        askForOrder(proxy, request);
        QVERIFY(settleOrder(proxy, settled));
        QSignalSpy layouts(&proxy, &QAbstractItemModel::layoutChanged);
        QList<K8sRow> rows;
        for (int i = 0; i < 200; i += 3)
            rows.append(orderPodRow(i, 3 - i % 4)); // most of them move
        model.upsertRows(rows);
        QCOMPARE(layouts.size(), 1);
        QCOMPARE(shownRowOrder(proxy), plainRowOrder(model, request));
    }

    void aRelistKeepsTheFormerOrderUntilTheNewOneIsIn_data()
    {
        QTest::addColumn<bool>("sameArrival");
        QTest::newRow("rows arrive as before") << true;
        QTest::newRow("rows arrive in another order") << false;
    }

    // Until the worker's order of the relisted rows is in, the rows that pass show in the order
    // the same uids had, the uids new to the table after them.
    void aRelistKeepsTheFormerOrderUntilTheNewOneIsIn()
    {
        QFETCH(bool, sameArrival);
        K8sResourceTableModel model(orderPodsKind());
        std::ignore = model.setRows(orderFixtureRows(120));
        K8sResourceFilterProxy proxy;
        proxy.setOrderInPlaceAtMost(0);
        proxy.setSourceModel(&model);
        QSignalSpy settled(&proxy, &K8sResourceFilterProxy::orderSettled);
        const OrderAsk request{byName, Qt::DescendingOrder, QStringLiteral("svc-1")};
        askForOrder(proxy, request);
        QVERIFY(settleOrder(proxy, settled));
        const QStringList before = shownRowOrder(proxy);

        // Gone: ten; new: ten more; and the rest with other keys.
        QList<K8sRow> relisted;
        for (int i = 0; i < 130; ++i)
            if (i < 100 || i >= 110)
                relisted.append(orderPodRow(i, 5 - i % 6, i < 120 ? QStringLiteral("svc-1%1").arg(i % 7) : QString()));
        if (!sameArrival)
            std::reverse(relisted.begin(), relisted.end());
        std::ignore = model.setRows(relisted);
        QStringList expected;
        QSet<QString> kept;
        for (const QString &uid : before)
            if (const int row = model.rowOf(uid); row >= 0 && model.rowAt(row).name.startsWith(u"svc-1")) {
                expected << uid;
                kept.insert(uid);
            }
        for (int row = 0; row < model.rowCount(); ++row)
            if (const K8sRow &shown = model.rowAt(row); !kept.contains(shown.uid) && shown.name.startsWith(u"svc-1"))
                expected << shown.uid;
        QVERIFY(proxy.isOrdering());
        QCOMPARE(shownRowOrder(proxy), expected);
        QVERIFY(settleOrder(proxy, settled));
        QCOMPARE(shownRowOrder(proxy), plainRowOrder(model, request));
    }

    // The row selected stays selected when the new order moves it, and a refill shows every
    // row that passes at once, sorted once the worker is done.
    void selectionFollowsItsRowAndARefillShowsRowsAtOnce()
    {
        K8sResourceTableModel model(orderPodsKind());
        std::ignore = model.setRows(orderFixtureRows(80));
        K8sResourceFilterProxy proxy;
        proxy.setOrderInPlaceAtMost(0);
        proxy.setSourceModel(&model);
        QSignalSpy settled(&proxy, &K8sResourceFilterProxy::orderSettled);
        QItemSelectionModel selection(&proxy);
        const QModelIndex picked = proxy.mapFromSource(model.index(model.rowOf(QStringLiteral("uid-42")), 0));
        selection.select(picked, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        selection.setCurrentIndex(picked, QItemSelectionModel::NoUpdate);

        OrderAsk request{byRestarts, Qt::DescendingOrder, QStringLiteral("svc")};
        askForOrder(proxy, request);
        QVERIFY(settleOrder(proxy, settled));
        QCOMPARE(shownRowOrder(proxy), plainRowOrder(model, request));
        const QModelIndexList selected = selection.selectedRows();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first().data(K8sResourceTableModel::UidRole).toString(), QStringLiteral("uid-42"));
        QCOMPARE(selection.currentIndex().data(K8sResourceTableModel::UidRole).toString(), QStringLiteral("uid-42"));

        std::ignore = model.setRows(orderFixtureRows(90));
        QCOMPARE(proxy.rowCount(), int(plainRowOrder(model, request).size()));
        QVERIFY(settleOrder(proxy, settled));
        QCOMPARE(shownRowOrder(proxy), plainRowOrder(model, request));
    }

    // A large first fill shows at once the rows that pass among its first ones, in their
    // place in the order asked for, and every row that passes once the worker's pass is in.
    void aLargeFillShowsItsFirstRowsAtOnceThenEveryRow()
    {
        K8sResourceTableModel model(orderPodsKind());
        K8sResourceFilterProxy proxy;
        proxy.setSourceModel(&model);
        QSignalSpy settled(&proxy, &K8sResourceFilterProxy::orderSettled);
        const OrderAsk request{-1, Qt::AscendingOrder, QStringLiteral("svc-1")};
        askForOrder(proxy, request);
        std::ignore = model.setRows(orderFixtureRows(int(K8sResourceFilterProxy::firstRowsAtMost) * 2 + 7));
        const QStringList every = plainRowOrder(model, request);
        QVERIFY(proxy.isOrdering());
        QVERIFY(proxy.rowCount() > 0);
        QVERIFY(proxy.rowCount() < every.size());
        QCOMPARE(shownRowOrder(proxy), every.mid(0, proxy.rowCount()));
        QVERIFY(settleOrder(proxy, settled));
        QCOMPARE(shownRowOrder(proxy), every);
    }

    // A sort by a usage column reads its keys where it orders, from what the figures were when
    // it was asked for, not through the live figures on the spot.
    void aUsageSortReadsItsKeysWhereItOrders()
    {
        K8sResourceTableModel model(orderPodsKind());
        std::ignore = model.setRows(orderFixtureRows(300));
        int cpu = -1;
        for (int column = 0; column < model.kind().columns.size(); ++column)
            if (model.kind().columns.at(column).usage == K8sUsageFigure::podCpu)
                cpu = column;
        QVERIFY(cpu >= 0);
        // Some pods have no figure (they count as using nothing), the rest repeat figures.
        QHash<QString, double> figures;
        for (int row = 0; row < model.rowCount(); ++row)
            if (row % 7 != 0) {
                const K8sRow &pod = model.rowAt(row);
                figures.insert(pod.namespaceName + u'/' + pod.name, double((row * 37) % 11));
            }
        int figureReads = 0;
        model.setLiveFigures([&](const K8sRow &row, K8sUsageFigure usage) {
            ++figureReads;
            const auto found = figures.constFind(row.namespaceName + u'/' + row.name);
            if (usage != K8sUsageFigure::podCpu || found == figures.cend())
                return std::optional<K8sResourceTableModel::LiveFigure>();
            return std::optional(K8sResourceTableModel::LiveFigure{QString::number(*found), *found, false, std::nullopt});
        });
        model.setLiveKeys([figures](K8sUsageFigure usage) -> K8sResourceTableModel::LiveKey {
            if (usage != K8sUsageFigure::podCpu)
                return {};
            return [figures](const K8sOrderRow &row) { return figures.value(row.namespaceName + u'/' + row.name); };
        });
        K8sResourceFilterProxy proxy;
        proxy.setOrderInPlaceAtMost(0);
        proxy.setSourceModel(&model);
        QSignalSpy settled(&proxy, &K8sResourceFilterProxy::orderSettled);
        for (const Qt::SortOrder order : {Qt::DescendingOrder, Qt::AscendingOrder}) {
            figureReads = 0;
            proxy.sort(cpu, order);
            QVERIFY(settleOrder(proxy, settled));
            QCOMPARE(figureReads, 0);
            QCOMPARE(shownRowOrder(proxy), plainRowOrder(model, {cpu, order, QString()}));
        }
    }
};

OBRE_TEST(K8sRowOrderTest)

#include "K8sRowOrderTest.moc"
