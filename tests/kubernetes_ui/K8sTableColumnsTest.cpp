/*
 * Tests the resource tables from their rows to their pixels: what a kind's table puts into cells
 * and sort keys, how the filter proxy orders those keys, and how header, column layout and view
 * act together when columns are sorted, moved, resized or stretched. The kinds' sort cases turn
 * short JSON snippets into typed objects, let the registry's table build rows from them and read
 * the proxy's order back as names. The widget tests send mouse events to a shown table or kind
 * page and compare geometry and grabbed pixels. Layouts store into one settings file, which init
 * clears before each test.
 */
#include "TestRegistry.h"
#include "WorkspaceFixture.h"
#include "kubernetes/models/ClusterRole.h"
#include "kubernetes/models/ClusterRoleBinding.h"
#include "kubernetes/models/ConfigMap.h"
#include "kubernetes/models/CronJob.h"
#include "kubernetes/models/DaemonSet.h"
#include "kubernetes/models/EndpointSlice.h"
#include "kubernetes/models/Endpoints.h"
#include "kubernetes/models/Deployment.h"
#include "kubernetes/models/HorizontalPodAutoscaler.h"
#include "kubernetes/models/Ingress.h"
#include "kubernetes/models/IngressClass.h"
#include "kubernetes/models/Job.h"
#include "kubernetes/models/KubeEvent.h"
#include "kubernetes/models/KubeNamespace.h"
#include "kubernetes/models/KubernetesApplication.h"
#include "kubernetes/models/Lease.h"
#include "kubernetes/models/LimitRange.h"
#include "kubernetes/models/MutatingWebhookConfiguration.h"
#include "kubernetes/models/NetworkPolicy.h"
#include "kubernetes/models/Node.h"
#include "kubernetes/models/Pod.h"
#include "kubernetes/models/HelmRelease.h"
#include "kubernetes/models/PersistentVolume.h"
#include "kubernetes/models/PersistentVolumeClaim.h"
#include "kubernetes/models/Secret.h"
#include "kubernetes/models/StorageClass.h"
#include "kubernetes/models/PriorityClass.h"
#include "kubernetes/models/PodDisruptionBudget.h"
#include "kubernetes/models/ReplicationController.h"
#include "kubernetes/models/ResourceQuota.h"
#include "kubernetes/models/ValidatingWebhookConfiguration.h"
#include "kubernetes/models/ReplicaSet.h"
#include "kubernetes/models/Role.h"
#include "kubernetes/models/RoleBinding.h"
#include "kubernetes/models/Service.h"
#include "kubernetes/models/ServiceAccount.h"
#include "kubernetes/models/StatefulSet.h"
#include "kubernetes/store/K8sColumnLayout.h"
#include "kubernetes/store/K8sKindRegistry.h"
#include "kubernetes/ui/workspace/K8sKindPage.h"
#include "kubernetes/ui/workspace/K8sResourceTableView.h"
#include "kubernetes/ui/workspace/K8sTableHeader.h"
#include "kubernetes/workspace/K8sResourceTableModel.h"
#include "platform/UserDefaults.h"

#include <QJsonDocument>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <cmath>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

// A table of four columns (status dot, flexible name, namespace, restarts) over rows given as
// their keys.
K8sKindTable smallTable()
{
    // The order of these columns is relied on by number elsewhere: names reads the name at index
    // 1, and the tests that sort the proxy themselves use restarts at index 3. The layout key
    // "small" turns up in the settings as "obre.k8s.cols.small".
    K8sKindTable table;
    table.layoutKey = QStringLiteral("small");
    table.columns = {kinds::statusDot(), kinds::flexName(), kinds::namespaceColumn(),
                     kinds::column("restarts", "RESTARTS", 64, 52)};
    return table;
}

// The name doubles as the row's uid, which lets the removal test look rows up as "r5". Restarts is
// given both as shown text and as sort key, so a test can sort by numbers, by texts or by an
// invalid variant, which shows as an empty text. Cells must be added in the column order of
// smallTable.
K8sRow keyedRow(const QString &name, const QVariant &restarts, const QString &ns = QStringLiteral("default"))
{
    K8sRow row = kinds::baseRow(name, name, ns);
    kinds::addDot(row);
    kinds::add(row, row.name);
    kinds::add(row, row.namespaceName);
    kinds::add(row, restarts.toString(), restarts);
    return row;
}

// The small table shown at 900 by 300 over the given rows, as a kind page shows its table.
struct ShownSmallTable {
    // The window is shown but may not be exposed yet when the constructor returns: a test that
    // sends mouse events or grabs pixels waits with qWaitForWindowExposed first. The rows go into
    // the model before the view is shown, so the table does not start with its empty message.
    ShownSmallTable(UserDefaults &settings, const QList<K8sRow> &rows)
        : layout(table.layoutKey, table.columns, settings)
        , model(table)
        , view(&model, &proxy, layout, nullptr)
    {
        model.setRows(rows);
        view.resize(900, 300);
        view.show();
    }
    // Declaration order matters here. Members are initialised from top to bottom, and layout and
    // model are built from table, so table has to come first. The view, which is given pointers to
    // the model and the proxy, comes last and is therefore destroyed before them.
    const K8sKindTable table = smallTable();
    K8sColumnLayout layout;
    K8sResourceTableModel model;
    K8sResourceFilterProxy proxy;
    K8sResourceTableView view;
};

// Reads the shown names from top to bottom. It takes any item model, so the same helper reads the
// proxy's sorted order. Column 1 is the name in smallTable; a kind without a status dot in front
// has its name at 0 and needs another way to read it.
QStringList names(const QAbstractItemModel &model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names << model.index(row, 1).data().toString();
    return names;
}

// Lists the column ids as they stand on screen from left to right. A moved column keeps its
// logical index and changes its visual one, so the loop walks the visual positions and maps each
// back to a logical index.
QStringList visualIds(const K8sTableHeader &header)
{
    QStringList ids;
    for (int visual = 0; visual < header.count(); ++visual)
        ids << header.columnAt(header.logicalIndex(visual)).id;
    return ids;
}

// A point on a column's header cell, in viewport coordinates. Twelve pixels in from the left edge
// it is on the label and away from the resize handle at the trailing edge; the narrow column of
// the status dot needs a smaller offset, 4 in the test that clicks it.
QPoint sectionPoint(const K8sTableHeader &header, const QString &id, int fromLeft = 12)
{
    const int section = header.sectionOf(id);
    return {header.sectionViewportPosition(section) + fromLeft, header.height() / 2};
}

// One row per object of `objects` (a JSON array of objects of the kind, named in their
// metadata, written with ' for "), built by the kind's own table.
template<class T>
QList<K8sRow> kindRows(K8sResource resource, const QByteArray &objects)
{
    // Every ' of the snippet becomes ", so a value cannot contain an apostrophe. A snippet that is
    // not valid JSON parses to an empty array and gives no rows, which shows up as an empty order
    // in the comparison. T has to be the type the resource's table expects: row takes an untyped
    // pointer, so the compiler does not catch a mismatch.
    QList<K8sRow> rows;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const T &item : fixtureObjects<T>(QJsonDocument::fromJson(QByteArray(objects).replace('\'', '"')).array()))
        rows << K8sKindRegistry::shared().table(resource)->row(&item, now);
    return rows;
}

template<class T>
K8sRow fixtureRow(K8sResource resource, const QJsonArray &objects)
{
    // The first object of the kind is the one tested, so an object placed before it in the fixture
    // changes what the column cases see. A kind missing from the fixture ends the run with qFatal,
    // since there is no row to return.
    const QList<T> items = fixtureObjects<T>(objects);
    if (items.isEmpty())
        qFatal("the column fixture has no %s", T::kind);
    return K8sKindRegistry::shared().table(resource)->row(&items.first(), QDateTime::currentDateTimeUtc());
}

// The index of a table's column, -1 when it has none.
int columnOf(const K8sKindTable &table, QStringView id)
{
    // The index is the column's place in the kind's own list, which is also its column number in
    // the model. With two columns of one id the first would be found.
    for (int i = 0; i < table.columns.size(); ++i)
        if (table.columns.at(i).id == id)
            return i;
    return -1;
}

// The rows a kind's table makes of fixture objects.
template<class T>
QList<K8sRow> rowsOf(const K8sKindTable &table, const QJsonArray &objects)
{
    // Rows come out in the order of the objects, so a test can address them by index afterwards.
    QList<K8sRow> rows;
    for (const T &object : fixtureObjects<T>(objects))
        rows << table.row(&object, QDateTime::currentDateTimeUtc());
    return rows;
}

// The names of `rows` of the kind's table as its sort by `columnId` shows them.
QStringList sortedRowNames(K8sResource resource, const QList<K8sRow> &rows, const QString &columnId, bool ascending)
{
    // Sorts through a real model and proxy rather than comparing keys itself. The names come from
    // the given rows by way of mapToSource, so the lookup does not depend on where a kind has its
    // name column. An unknown column id returns a one-entry list that names it, which fails the
    // comparison with a readable message instead of sorting by column -1.
    const K8sKindTable &table = *K8sKindRegistry::shared().table(resource);
    const int column = columnOf(table, columnId);
    if (column < 0)
        return {u"no column "_s + columnId};
    K8sResourceTableModel model(table);
    model.setRows(rows);
    K8sResourceFilterProxy proxy;
    proxy.setSourceModel(&model);
    proxy.sort(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    QStringList shown;
    for (int row = 0; row < proxy.rowCount(); ++row)
        shown << rows.at(proxy.mapToSource(proxy.index(row, 0)).row()).name;
    return shown;
}

// The names of `objects` (a JSON array as kindRows takes it) in the order the kind's table
// shows them sorted by `columnId`.
QStringList sortedNames(K8sResource resource, const QByteArray &objects, const QString &columnId, bool ascending)
{
    // Picks the C++ type that belongs to the resource. The pair must match, as kindRows hands the
    // object to the table through an untyped pointer. A resource that gets sort cases needs its
    // own line here; without one the run ends at the default branch.
    QList<K8sRow> rows;
    switch (resource) {
    case K8sResource::leases: rows = kindRows<kube::Lease>(resource, objects); break;
    case K8sResource::pvcs: rows = kindRows<kube::PersistentVolumeClaim>(resource, objects); break;
    case K8sResource::pvs: rows = kindRows<kube::PersistentVolume>(resource, objects); break;
    case K8sResource::storageClasses: rows = kindRows<kube::StorageClass>(resource, objects); break;
    case K8sResource::configMaps: rows = kindRows<kube::ConfigMap>(resource, objects); break;
    case K8sResource::secrets: rows = kindRows<kube::Secret>(resource, objects); break;
    case K8sResource::priorityClasses: rows = kindRows<kube::PriorityClass>(resource, objects); break;
    case K8sResource::mutatingWebhooks: rows = kindRows<kube::MutatingWebhookConfiguration>(resource, objects); break;
    case K8sResource::validatingWebhooks:
        rows = kindRows<kube::ValidatingWebhookConfiguration>(resource, objects);
        break;
    case K8sResource::pods: rows = kindRows<kube::Pod>(resource, objects); break;
    case K8sResource::nodes: rows = kindRows<kube::Node>(resource, objects); break;
    case K8sResource::deployments: rows = kindRows<kube::Deployment>(resource, objects); break;
    case K8sResource::statefulSets: rows = kindRows<kube::StatefulSet>(resource, objects); break;
    case K8sResource::daemonSets: rows = kindRows<kube::DaemonSet>(resource, objects); break;
    case K8sResource::jobs: rows = kindRows<kube::Job>(resource, objects); break;
    case K8sResource::cronJobs: rows = kindRows<kube::CronJob>(resource, objects); break;
    case K8sResource::replicaSets: rows = kindRows<kube::ReplicaSet>(resource, objects); break;
    case K8sResource::namespaces: rows = kindRows<kube::KubeNamespace>(resource, objects); break;
    case K8sResource::events: rows = kindRows<kube::KubeEvent>(resource, objects); break;
    case K8sResource::services: rows = kindRows<kube::Service>(resource, objects); break;
    case K8sResource::ingresses: rows = kindRows<kube::Ingress>(resource, objects); break;
    case K8sResource::ingressClasses: rows = kindRows<kube::IngressClass>(resource, objects); break;
    case K8sResource::endpoints: rows = kindRows<kube::Endpoints>(resource, objects); break;
    case K8sResource::endpointSlices: rows = kindRows<kube::EndpointSlice>(resource, objects); break;
    case K8sResource::networkPolicies: rows = kindRows<kube::NetworkPolicy>(resource, objects); break;
    case K8sResource::serviceAccounts: rows = kindRows<kube::ServiceAccount>(resource, objects); break;
    case K8sResource::roles: rows = kindRows<kube::Role>(resource, objects); break;
    case K8sResource::clusterRoles: rows = kindRows<kube::ClusterRole>(resource, objects); break;
    case K8sResource::roleBindings: rows = kindRows<kube::RoleBinding>(resource, objects); break;
    case K8sResource::clusterRoleBindings: rows = kindRows<kube::ClusterRoleBinding>(resource, objects); break;
    case K8sResource::hpas: rows = kindRows<kube::HorizontalPodAutoscaler>(resource, objects); break;
    case K8sResource::pdbs: rows = kindRows<kube::PodDisruptionBudget>(resource, objects); break;
    case K8sResource::resourceQuotas: rows = kindRows<kube::ResourceQuota>(resource, objects); break;
    case K8sResource::limitRanges: rows = kindRows<kube::LimitRange>(resource, objects); break;
    case K8sResource::replicationControllers:
        rows = kindRows<kube::ReplicationController>(resource, objects);
        break;
    default: qFatal("no rows for the kind");
    }
    return sortedRowNames(resource, rows, columnId, ascending);
}

// The columns of a table of sort cases: the kind, its objects (a JSON array), the column, the
// direction and the names in the order expected.
void addSortCaseColumns()
{
    // The names and types have to match the QFETCH lines of checkSortCase, and each case streams
    // its values in this order. The kind travels as an int and is cast back to K8sResource there.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("objects");
    QTest::addColumn<QString>("columnId");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<QStringList>("order");
}

// One case of such a table: the kind's table sorts its objects into the order expected.
void checkSortCase()
{
    // QFETCH reads the data row of the test that is running, so the helper has to be called from a
    // test function whose data function began with addSortCaseColumns. A failed comparison returns
    // from this helper and not from its caller, so nothing that relies on success may follow the
    // call.
    QFETCH(int, kind);
    QFETCH(QByteArray, objects);
    QFETCH(QString, columnId);
    QFETCH(bool, ascending);
    QFETCH(QStringList, order);
    QCOMPARE(sortedNames(K8sResource(kind), objects, columnId, ascending), order);
}

// "{'kind':K,'metadata':{'name':N<meta>}<rest>}" for each object, as a JSON array.
QByteArray objectList(const char *kind, std::initializer_list<std::array<const char *, 3>> objects)
{
    // The second and third string of each entry are pasted in as they are: the second goes inside
    // the metadata after the name, the third after the metadata. Each is empty or starts with its
    // own comma. For the kind "Pod" the strings a, then ,'namespace':'x' and then ,'spec':{} give
    // {'kind':'Pod','metadata':{'name':'a','namespace':'x'},'spec':{}}.
    QByteArrayList items;
    for (const auto &[name, meta, rest] : objects)
        items << QByteArray("{'kind':'") + kind + "','metadata':{'name':'" + name + "'" + meta + "}" + rest + "}";
    return "[" + items.join(',') + "]";
}

QStringList sortedApplications(const QList<kube::KubernetesApplication> &apps, const QString &columnId, bool ascending)
{
    // Applications are put together in code and not decoded from a snippet, so they have their own
    // helper; from the rows on, it takes the same path as the other kinds.
    QList<K8sRow> rows;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const kube::KubernetesApplication &app : apps)
        rows << K8sKindRegistry::shared().table(K8sResource::applications)->row(&app, now);
    return sortedRowNames(K8sResource::applications, rows, columnId, ascending);
}

} // namespace

// The tables' columns: their sort order, the header that sorts, moves and resizes them, and
// the columns each kind's rows fill.
class K8sTableColumnsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared after m_dir, so it is destroyed first and its file can still be written into an
    // existing directory.
    std::unique_ptr<UserDefaults> m_settings;

private slots:
    // Qt Test calls this before each test function, and for a data-driven one before each data
    // row. Stored widths, column order and sort state would otherwise pass from one test to the
    // next, because tests share layout keys such as "small" and "pods".
    void init()
    {
        // The last test's settings write their file when they go: gone before it is removed.
        m_settings.reset();
        QFile::remove(m_dir.filePath("settings.ini"));
        m_settings = std::make_unique<UserDefaults>(m_dir.filePath("settings.ini"));
    }

    // Equal keys keep the arrival order both ways; empty keys are the least (first ascending,
    // last descending); texts by code point after composition, case-sensitive.
    void sortIsStable_data()
    {
        // Variants as keys let one test cover numbers, texts and missing values. The expected
        // order names a row by its place in the list: with the keys 1, 1, 0, r2 is the row that
        // holds the 0.
        QTest::addColumn<QList<QVariant>>("keys");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QStringList>("order");
        // Rows are named r0, r1, … in arrival order.
        const QList<QVariant> ties{1, 1, 0};
        QTest::newRow("ties ascending") << ties << true << QStringList{"r2", "r0", "r1"};
        // Descending is not the ascending list turned around: r0 and r1 tie at 1 and keep r0
        // first, where a plain reversal would give r1, r0, r2.
        QTest::newRow("ties descending") << ties << false << QStringList{"r0", "r1", "r2"};
        const QList<QVariant> texts{"b", "A", "a"};
        // By code point "A" (65) comes before "a" (97), and that before "b" (98); without regard
        // to case the tied "A" and "a" would give the same result here only by their arrival
        // order.
        QTest::newRow("case-sensitive") << texts << true << QStringList{"r1", "r2", "r0"};
        const QList<QVariant> empties{QVariant(), 3, QString(), 1};
        // An invalid variant and an empty string count as the same key, so r0 and r2 stay in
        // arrival order at the front; then come 1 (r3) and 3 (r1).
        QTest::newRow("empty first ascending") << empties << true << QStringList{"r0", "r2", "r3", "r1"};
        QTest::newRow("empty last descending") << empties << false << QStringList{"r1", "r3", "r0", "r2"};
        const QList<QVariant> numbers{10, 9, 100};
        QTest::newRow("numbers as numbers") << numbers << true << QStringList{"r1", "r0", "r2"};
        const QList<QVariant> textNumbers{"10", "9"};
        // Compared character by character, "10" is less than "9" because 1 comes before 9. The
        // case above with real numbers gives 9, 10, 100.
        QTest::newRow("texts without numeric awareness") << textNumbers << true << QStringList{"r0", "r1"};
        // U+FFFD sorts before U+1F600, whose UTF-16 form begins with a lower unit.
        const QList<QVariant> planes{QStringLiteral("\U0001F600"), QStringLiteral("\uFFFD")};
        // U+1F600 is stored as a surrogate pair that starts with 0xD83D. A comparison of UTF-16
        // units would place that before 0xFFFD and give r0, r1; by code point 0x1F600 is the
        // greater.
        QTest::newRow("code points beyond the basic plane") << planes << true << QStringList{"r1", "r0"};
    }
    // Gives row i the name "r" plus i and the key at i, then sorts the proxy by column 3, the
    // restarts column. The model itself stays in arrival order, which is what equal keys fall back
    // to.
    void sortIsStable()
    {
        QFETCH(QList<QVariant>, keys);
        QFETCH(bool, ascending);
        QFETCH(QStringList, order);
        const K8sKindTable table = smallTable();
        K8sResourceTableModel model(table);
        QList<K8sRow> rows;
        for (int i = 0; i < keys.size(); ++i)
            rows << keyedRow(QStringLiteral("r%1").arg(i), keys.at(i));
        model.setRows(rows);
        K8sResourceFilterProxy proxy;
        proxy.setSourceModel(&model);
        proxy.sort(3, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        QCOMPARE(names(proxy), order);
    }

    // AGE ascending lists the oldest object first and one without a creation time before all;
    // descending the newest first and the one without a time last.
    void ageSortsOldestFirst()
    {
        // The array order new, none, old differs from both expected orders, so a sort that did
        // nothing would fail in either direction.
        const QList<kube::Pod> pods = fixtureObjects<kube::Pod>(QJsonDocument::fromJson(R"([
            {"kind": "Pod", "metadata": {"name": "new", "uid": "a1", "creationTimestamp": "2026-03-01T10:00:00Z"}},
            {"kind": "Pod", "metadata": {"name": "none", "uid": "a2"}},
            {"kind": "Pod", "metadata": {"name": "old", "uid": "a3", "creationTimestamp": "2024-01-01T10:00:00Z"}}
        ])").array());
        const K8sKindTable &table = *K8sKindRegistry::shared().table(K8sResource::pods);
        QList<K8sRow> rows;
        for (const kube::Pod &pod : pods)
            rows << table.row(&pod, QDateTime::currentDateTimeUtc());
        K8sResourceTableModel model(table);
        model.setRows(rows);
        K8sResourceFilterProxy proxy;
        proxy.setSourceModel(&model);
        int age = -1;
        for (int c = 0; c < table.columns.size(); ++c)
            if (table.columns.at(c).id == u"age")
                age = c;
        QVERIFY(age >= 0);
        // Reads uids and not names, so the check does not depend on where the name column stands.
        // It captures the proxy by reference and gives the order of the latest sort.
        const auto order = [&] {
            QStringList shown;
            for (int row = 0; row < proxy.rowCount(); ++row)
                shown << proxy.index(row, 0).data(K8sResourceTableModel::UidRole).toString();
            return shown;
        };
        // Ascending runs from the smallest timestamp up: 2024 before 2026, with the missing one in
        // front as the empty key.
        proxy.sort(age, Qt::AscendingOrder);
        QCOMPARE(order(), (QStringList{"a2", "a3", "a1"}));
        proxy.sort(age, Qt::DescendingOrder);
        QCOMPARE(order(), (QStringList{"a1", "a3", "a2"}));
    }

    // The events table leads with the type and gives the message the spare width; its age is
    // the event object's own creation, whenever the event last happened.
    void eventsTableColumnsAndKeys()
    {
        // This table has its own test because its first column is the type and its flexible one
        // the message, while tablesStartWithTheirColumns expects a flexible name column right
        // after any fixed dot.
        const K8sKindTable &table = *K8sKindRegistry::shared().table(K8sResource::events);
        QCOMPARE(table.layoutKey, QStringLiteral("events"));
        QStringList shown;
        // Each column is written as id, label, width and least width, followed by the flags that
        // set it apart from a plain column. The flexible message column has the width 0, as it
        // takes what the others leave; 100 is its lower limit.
        for (const K8sColumn &c : table.columns)
            shown << QStringLiteral("%1 %2 %3 %4").arg(c.id, c.label).arg(c.width).arg(c.minWidth)
                    + (c.isFlexible ? QStringLiteral(" flexible") : QString())
                    + (c.sortable ? QString() : QStringLiteral(" unsorted"));
        QCOMPARE(shown, (QStringList{"type TYPE 64 50", "reason REASON 110 70", "object OBJECT 140 80",
                                     "message MESSAGE 0 100 flexible unsorted", "age AGE 72 48"}));

        // Creation and last time disagree: e1 was created after e2 but last happened before it. e3
        // has neither a time nor an object, so its keys are empty and it leads both orders below.
        const QList<kube::KubeEvent> events = fixtureObjects<kube::KubeEvent>(QJsonDocument::fromJson(R"([
            {"kind": "Event", "metadata": {"name": "e1", "uid": "e1", "creationTimestamp": "2026-03-01T10:00:00Z"},
             "involvedObject": {"kind": "Pod", "name": "b"}, "lastTimestamp": "2024-01-01T10:00:00Z"},
            {"kind": "Event", "metadata": {"name": "e2", "uid": "e2", "creationTimestamp": "2025-01-01T10:00:00Z"},
             "involvedObject": {"kind": "Deployment", "name": "c"}, "lastTimestamp": "2026-06-01T10:00:00Z"},
            {"kind": "Event", "metadata": {"name": "e3", "uid": "e3"}}
        ])").array());
        QList<K8sRow> rows;
        for (const kube::KubeEvent &event : events)
            rows << table.row(&event, QDateTime::currentDateTimeUtc());
        K8sResourceTableModel model(table);
        model.setRows(rows);
        K8sResourceFilterProxy proxy;
        proxy.setSourceModel(&model);
        const auto order = [&](int column) {
            proxy.sort(column, Qt::AscendingOrder);
            QStringList uids;
            for (int row = 0; row < proxy.rowCount(); ++row)
                uids << proxy.index(row, 0).data(K8sResourceTableModel::UidRole).toString();
            return uids;
        };
        // By creation e2 (2025) comes before e1 (2026); by last time it would be the other way
        // round. This concerns the sort key alone: the text in the cell counts from lastTimestamp,
        // as registeredKindsAge in the age tests checks. Column 4 is the age, column 2 the object.
        QCOMPARE(order(4), (QStringList{"e3", "e2", "e1"}));
        QCOMPARE(order(2), (QStringList{"e3", "e1", "e2"})); // the involved object's name, not its kind
    }

    // Composed and decomposed spellings are one key: they keep their arrival order.
    void equivalentTextsAreEqualKeys()
    {
        K8sRow decomposed;
        kinds::add(decomposed, QStringLiteral("e\u0301"));
        K8sRow composed;
        kinds::add(composed, QStringLiteral("\u00E9"));
        // The stored keys themselves are equal, so the composing takes place when kinds::add makes
        // the key, and code that compares keys need not normalise them again.
        QCOMPARE(decomposed.sortKeys.first(), composed.sortKeys.first());
        QVERIFY(!k8sSortKeyLess(decomposed.sortKeys.first(), composed.sortKeys.first()));
        // A key given apart from the shown text (a binding's role name, its subjects) too.
        K8sRow keyedDecomposed;
        kinds::add(keyedDecomposed, QStringLiteral("Role/x"), QStringLiteral("e\u0301"));
        QCOMPARE(keyedDecomposed.sortKeys.first(), composed.sortKeys.first());
    }

    // Without rows the message fills the room below the header, centred in it; a table too
    // short for the message scrolls it instead of cutting it.
    void emptyStateScrollsOnlyWhenShorterThanItsMessage()
    {
        // No rows are set, which is what brings up the empty message. The first half gives the
        // table far more room than the message needs, the second leaves 30 pixels below the
        // header.
        const K8sKindTable table = smallTable();
        K8sColumnLayout layout(table.layoutKey, table.columns, *m_settings);
        K8sResourceTableModel model(table);
        K8sResourceFilterProxy proxy;
        K8sResourceTableView view(&model, &proxy, layout, nullptr);
        view.resize(1000, 650);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto *area = view.findChild<QScrollArea *>(QStringLiteral("K8sEmptyState"));
        QVERIFY(area && area->isVisible());
        const QWidget *content = area->widget();
        // With room to spare there is nothing to scroll, and the content is stretched to the
        // height of the scroll area's viewport, which itself fills the view below the header. That
        // stretching is what gives the message a space to be centred in.
        QCOMPARE(area->verticalScrollBar()->maximum(), 0);
        QVERIFY(!area->verticalScrollBar()->isVisible());
        QCOMPARE(content->height(), area->viewport()->height());
        QCOMPARE(area->viewport()->height(), 650 - view.header()->height());
        saveShot(view, QStringLiteral("k8s-table-empty"));
        // The label's middle is mapped into the content's coordinates before the comparison, so it
        // does not matter how deep the label is nested. Up to 20 pixels off the centre are
        // accepted.
        const QLabel *label = view.emptyLabel();
        const int labelMiddle = label->mapTo(content, label->rect().center()).y();
        QVERIFY2(std::abs(labelMiddle - content->height() / 2) <= 20, qPrintable(QString::number(labelMiddle)));

        view.resize(1000, view.header()->height() + 30);
        // The scroll range may follow the resize only once events have run, so it is polled
        // instead of read at once.
        QTRY_VERIFY(area->verticalScrollBar()->maximum() > 0);
        QVERIFY(area->verticalScrollBar()->isVisible());
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        // The label's rectangle as it lies in the viewport after scrolling to the end. It must be
        // contained whole, which shows that scrolling brings all of the message into view.
        const QRect seen = label->rect().translated(label->mapTo(area->viewport(), QPoint()));
        QVERIFY(area->viewport()->rect().contains(seen));
        saveShot(view, QStringLiteral("k8s-table-empty-short"));
    }

    // A click on a label sorts, a drag puts the column before the target, the handle resizes;
    // the rows follow the header without being rebuilt.
    void headerSortsMovesAndResizes()
    {
        // The keys 2, 5, 1 order the rows as c, b, a ascending and a, b, c descending. Neither is
        // the arrival order b, a, c, so each click has an effect that names can see.
        ShownSmallTable shown(*m_settings, {keyedRow("b", 2), keyedRow("a", 5), keyedRow("c", 1)});
        QVERIFY(QTest::qWaitForWindowExposed(&shown.view));
        K8sColumnLayout &layout = shown.layout;
        K8sResourceTableView &view = shown.view;
        K8sResourceTableModel &model = shown.model;
        K8sResourceFilterProxy &proxy = shown.proxy;
        K8sTableHeader &header = *view.header();
        // The column bar above the rows: 26 high, every row 36.
        QCOMPARE(header.height(), 26);
        QCOMPARE(view.rowHeight(0), 36);
        // Along its bottom a rule of "#34373F" at half strength over the bar's "#191A1B", under
        // every column and on past the last one.
        {
            const QImage bar = header.viewport()->grab().toImage();
            const qreal ratio = bar.devicePixelRatio();
            // One device pixel: at 1x a quarter of the rule's colour over the bar.
            const double strength = ratio >= 2 ? 0.5 : 0.25;
            // Accepts a pixel within 1 per channel of the mixed colour. For red at strength 0.25
            // the mix is 25 + (52 - 25) * 0.25 = 31.75, at 0.5 it is 38.5.
            const auto near = [strength](const QColor &seen) {
                const auto channel = [strength](int bar, int rule) { return bar + (rule - bar) * strength; };
                return std::abs(seen.red() - channel(0x19, 0x34)) <= 1 && std::abs(seen.green() - channel(0x1A, 0x37)) <= 1
                    && std::abs(seen.blue() - channel(0x1B, 0x3F)) <= 1;
            };
            // The x is in logical pixels and is scaled to the image, while the y is the last row
            // of device pixels, where the rule lies.
            const auto ruleAt = [&](int x) { return bar.pixelColor(int(x * ratio), bar.height() - 1); };
            // There must be bare bar to the right of the last column, or the sample taken two
            // pixels past the columns' end could fall outside the image.
            QVERIFY(header.length() < header.viewport()->width() - 4);
            QVERIFY2(near(ruleAt(header.sectionViewportPosition(1) + 20)), qPrintable(ruleAt(header.sectionViewportPosition(1) + 20).name()));
            QVERIFY2(near(ruleAt(header.length() + 2)), qPrintable(ruleAt(header.length() + 2).name()));
            QCOMPARE(bar.pixelColor(int(5 * ratio), int(10 * ratio)).name(), QStringLiteral("#191a1b"));
        }
        // Counting starts after the rows were set, so from here on a reset could come only from
        // the sorting, moving and resizing below; the last line of the test expects none.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

        // A first click on a column sorts it ascending, a second one on the same column
        // descending. The test touches neither the layout nor the proxy, so the new order shows
        // that the click reached both: the layout as its sort column, the proxy as its row order.
        QTest::mouseClick(header.viewport(), Qt::LeftButton, {}, sectionPoint(header, "restarts"));
        QCOMPARE(layout.sortColumnId(), QStringLiteral("restarts"));
        QCOMPARE(names(proxy), (QStringList{"c", "b", "a"}));
        QTest::mouseClick(header.viewport(), Qt::LeftButton, {}, sectionPoint(header, "restarts"));
        QCOMPARE(names(proxy), (QStringList{"a", "b", "c"}));
        // The status dot's column does not sort.
        QTest::mouseClick(header.viewport(), Qt::LeftButton, {}, sectionPoint(header, "status", 4));
        QCOMPARE(layout.sortColumnId(), QStringLiteral("restarts"));
        QVERIFY(!layout.sortAscending());

        // Name dragged onto restarts lands right before it; its cell slides there from where it
        // stood, easing in and out over 0.12 s, and the others make way the same.
        const int nameSection = header.sectionOf("name");
        // The logical index stays the same through the move, so nameSection can be used before and
        // after it; the old position has to be remembered, as the header gives the new one from
        // the drop on.
        const int nameWasAt = header.sectionViewportPosition(nameSection);
        QVERIFY(!header.columnMove().isMoving());
        // The drag goes over namespace first and ends on restarts, so the drop target has to
        // follow the pointer. Taking name out of status, name, namespace, restarts and putting it
        // back before restarts gives status, namespace, name, restarts.
        QTest::mousePress(header.viewport(), Qt::LeftButton, {}, sectionPoint(header, "name"));
        QTest::mouseMove(header.viewport(), sectionPoint(header, "namespace"));
        QTest::mouseMove(header.viewport(), sectionPoint(header, "restarts"));
        QCOMPARE(header.dropTargetId(), QStringLiteral("restarts"));
        QTest::mouseRelease(header.viewport(), Qt::LeftButton, {}, sectionPoint(header, "restarts"));
        QCOMPARE(visualIds(header), (QStringList{"status", "namespace", "name", "restarts"}));
        QVERIFY(!header.dropTargetId());
        QVERIFY(header.columnMove().isMoving());
        QCOMPARE(header.columnMove().motion().durationMs, 120);
        QCOMPARE(header.columnMove().motion().curve, Motion::Curve::easeInOut);
        // The section has its final place as soon as the button is released, while the painted
        // position sets out from the old one and catches up. Code that works with header positions
        // has to know which of the two it wants; they are equal again when the move has ended.
        QVERIFY(header.sectionViewportPosition(nameSection) > nameWasAt);
        QVERIFY(header.paintedPosition(nameSection) < header.sectionViewportPosition(nameSection));
        QVERIFY(header.paintedPosition(nameSection) >= nameWasAt);
        QTRY_VERIFY(!header.columnMove().isMoving());
        QCOMPARE(header.paintedPosition(nameSection), header.sectionViewportPosition(nameSection));
        // The rows' cells sit under their header cells.
        const QModelIndex nameCell = proxy.index(0, header.sectionOf("name"));
        QCOMPARE(view.visualRect(nameCell).left(), header.sectionViewportPosition(header.sectionOf("name")));
        // The move has been written to the settings, under a key that ends in the table's layout
        // key.
        QVERIFY(m_settings->contains("obre.k8s.cols.small"));
        // Dragged off the bar, over the rows, a label is over no cell: released there it moves nothing.
        {
            const QStringList order = visualIds(header);
            const QPoint below = sectionPoint(header, "namespace") + QPoint(0, 3 * header.height());
            // The target is set first by a move inside the bar. The check after the next move
            // therefore shows that leaving the bar clears it, and not merely that there was none.
            QTest::mousePress(header.viewport(), Qt::LeftButton, {}, sectionPoint(header, "restarts"));
            QTest::mouseMove(header.viewport(), sectionPoint(header, "namespace"));
            QCOMPARE(header.dropTargetId(), QStringLiteral("namespace"));
            QTest::mouseMove(header.viewport(), below);
            QVERIFY(!header.dropTargetId());
            QTest::mouseRelease(header.viewport(), Qt::LeftButton, {}, below);
            QCOMPARE(visualIds(header), order);
            QTRY_VERIFY(!header.columnMove().isMoving());
        }

        // Namespace (110, at least 60) dragged 100 to the left by its handle stops at its
        // minimum, or where its label would clip when that is wider.
        const int section = header.sectionOf("namespace");
        // The expected minimum depends on the font: the column's own least width is 60, but a
        // label that needs more than that wins.
        const double least = std::max(60.0, double(header.labelFitWidth(header.columnAt(section))));
        // Two pixels inside the column's trailing edge, which is within its resize handle. The
        // point is worked out once; the drags below are given as offsets from it.
        const QPoint handle(header.sectionViewportPosition(section) + header.sectionSize(section) - 2,
                            header.height() / 2);
        // Hovering is enough to change the cursor, so this move comes before the button is
        // pressed.
        QTest::mouseMove(header.viewport(), handle);
        QCOMPARE(header.viewport()->cursor().shape(), Qt::SplitHCursor);
        // The column move above has already stored an entry. Without this removal the check during
        // the drag would find that one and could not tell whether the resize had written too.
        m_settings->remove("obre.k8s.cols.small");
        QTest::mousePress(header.viewport(), Qt::LeftButton, {}, handle);
        QTest::mouseMove(header.viewport(), handle - QPoint(5, 0));
        // 110 less the 5 dragged so far is 105; the maximum with least covers a font whose label
        // needs more than that.
        QCOMPARE(layout.width("namespace"), std::max(105.0, least));
        QVERIFY(!m_settings->contains("obre.k8s.cols.small")); // stored when the drag ends
        QTest::mouseMove(header.viewport(), handle - QPoint(100, 0));
        QTest::mouseRelease(header.viewport(), Qt::LeftButton, {}, handle - QPoint(100, 0));
        // 110 less 100 would be 10, which is below the minimum, so the width stops at least. The
        // header's section is in whole pixels and drops the fraction, hence the int.
        QCOMPARE(layout.width("namespace"), least);
        QCOMPARE(header.sectionSize(section), int(least));
        QVERIFY(m_settings->contains("obre.k8s.cols.small"));
        QCOMPARE(resets.count(), 0);
    }

    // Only the sort column's label is marked: in white at 75 % with an amber chevron after it,
    // pointing up while ascending and down while descending; the others read "#A0A0A0".
    void headerMarksOnlyTheSortColumn()
    {
        // One row with any key will do: the test looks at the header alone and drives the sort
        // through the layout instead of by clicks.
        ShownSmallTable shown(*m_settings, {keyedRow("a", 1)});
        QVERIFY(QTest::qWaitForWindowExposed(&shown.view));
        K8sColumnLayout &layout = shown.layout;
        K8sResourceTableView &view = shown.view;
        K8sTableHeader &header = *view.header();
        struct Cell {
            int brightestGrey = 0;  // of the label's ink
            int chevronTop = 0;     // width of the amber ink along its top row and bottom row
            int chevronBottom = 0;
        };
        // Measures one header cell from a grab of the bar. Pixels whose channels lie within 3 of
        // each other count as grey, and the brightest of them stands for the label's colour;
        // pixels with clearly more red than blue count as the chevron. The bottom row is left out,
        // because the rule runs along it.
        const auto cell = [&header](const QString &id) {
            const QImage bar = header.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const int section = header.sectionOf(id);
            const int left = header.sectionViewportPosition(section);
            Cell out;
            QList<QPoint> amber;
            for (int x = left; x < left + header.sectionSize(section); ++x)
                for (int y = 0; y < bar.height() - 1; ++y) {
                    const QColor c = bar.pixelColor(x, y);
                    if (std::abs(c.red() - c.green()) <= 3 && std::abs(c.green() - c.blue()) <= 3)
                        out.brightestGrey = std::max(out.brightestGrey, c.red());
                    else if (c.red() > 120 && c.red() - c.blue() > 80 && c.green() > c.blue())
                        amber << QPoint(x, y);
                }
            // Without amber ink the cell has no chevron and both widths stay 0, which is what the
            // checks of the unsorted columns rely on.
            if (amber.isEmpty())
                return out;
            // The topmost and the bottommost amber pixel give the two rows in which the chevron's
            // width is measured.
            const auto [top, bottom] = std::ranges::minmax(amber, {}, &QPoint::y);
            // Width of the amber ink in one row, counted with both ends, so a single pixel gives
            // 1. The row must have amber in it, as the rows found by minmax do; otherwise the
            // starting limits would remain and the difference would mean nothing.
            const auto span = [&amber](int y) {
                int from = INT_MAX, to = INT_MIN;
                for (const QPoint &p : amber)
                    if (p.y() == y)
                        from = std::min(from, p.x()), to = std::max(to, p.x());
                return to - from + 1;
            };
            out.chevronTop = span(top.y());
            out.chevronBottom = span(bottom.y());
            return out;
        };
        // White at 75 % over the bar's "#191A1B" is 197.
        const auto sortedGrey = [](int grey) { return grey >= 190 && grey <= 200; };
        // The range reaches a little below 0xA0, because the antialiased strokes of a label may
        // not quite get to the full colour.
        const auto plainGrey = [](int grey) { return grey >= 0x9A && grey <= 0xA0; };

        Cell restarts = cell("restarts");
        QVERIFY2(plainGrey(restarts.brightestGrey), qPrintable(QString::number(restarts.brightestGrey)));
        QCOMPARE(restarts.chevronTop, 0);

        layout.toggleSort(QStringLiteral("restarts"));
        QVERIFY(layout.sortAscending());
        restarts = cell("restarts");
        QVERIFY2(sortedGrey(restarts.brightestGrey), qPrintable(QString::number(restarts.brightestGrey)));
        // A chevron pointing up is narrow in its top row and wide in its bottom row; pointing down
        // it is the reverse. Comparing the two widths tells the direction without knowing the size
        // of the glyph.
        QVERIFY2(restarts.chevronTop > 0 && restarts.chevronTop < restarts.chevronBottom, "chevron.up");
        const Cell other = cell("namespace");
        QVERIFY2(plainGrey(other.brightestGrey), qPrintable(QString::number(other.brightestGrey)));
        QCOMPARE(other.chevronTop, 0);

        layout.toggleSort(QStringLiteral("restarts"));
        QVERIFY(!layout.sortAscending());
        restarts = cell("restarts");
        QVERIFY2(restarts.chevronBottom > 0 && restarts.chevronTop > restarts.chevronBottom, "chevron.down");
        view.resize(1000, 650);
        saveShot(view, QStringLiteral("k8s-header-sorted-descending"));
    }

    // The blue marks of the header: the bar before the column a dragged label would land
    // before, and the resize handle lit while the pointer is on it or it is dragged. Between
    // columns a hairline, none after the last.
    void headerMarksDropTargetHandleAndGaps()
    {
        ShownSmallTable shown(*m_settings, {keyedRow("a", 1)});
        QVERIFY(QTest::qWaitForWindowExposed(&shown.view));
        K8sResourceTableView &view = shown.view;
        K8sTableHeader &header = *view.header();
        // The colour drawn at x, halfway down the bar, in device-independent points.
        const auto at = [&header](int x) {
            // Each sample takes a fresh grab, so a check sees the state after the latest event.
            // The point is scaled by the device pixel ratio, as the image is in device pixels.
            const QImage bar = header.viewport()->grab().toImage();
            const qreal ratio = bar.devicePixelRatio();
            return bar.pixelColor(int(x * ratio), int(header.height() / 2 * ratio));
        };
        const QColor background(0x19, 0x1A, 0x1B);
        // The bar's background has just 2 between blue and red (0x1B against 0x19), far from the
        // 60 asked for here, so a plain stretch of bar cannot pass for a mark.
        const auto blue = [](const QColor &c) { return c.blue() - c.red() > 60; };
        const auto left = [&header](const QString &id) { return header.sectionViewportPosition(header.sectionOf(id)); };
        // The last pixel that belongs to the column, hence the -1; the next one is the first of
        // the column after it.
        const auto right = [&header, &left](const QString &id) {
            return left(id) + header.sectionSize(header.sectionOf(id)) - 1;
        };

        QVERIFY(!blue(at(left("restarts"))));
        // While the button is held, the mark stands at the left edge of the column the label would
        // land before, here restarts. The pointer was on namespace on the way, so that column must
        // have lost its mark again.
        QTest::mousePress(header.viewport(), Qt::LeftButton, {}, sectionPoint(header, "name"));
        QTest::mouseMove(header.viewport(), sectionPoint(header, "namespace"));
        QTest::mouseMove(header.viewport(), sectionPoint(header, "restarts"));
        QVERIFY2(blue(at(left("restarts"))), qPrintable(at(left("restarts")).name()));
        QVERIFY(!blue(at(left("namespace"))));
        QTest::mouseRelease(header.viewport(), Qt::LeftButton, {}, sectionPoint(header, "restarts"));
        // The columns slide after the drop. Waiting until they rest makes sure that the samples
        // hit the column edges where the header says they are.
        QTRY_VERIFY(!header.columnMove().isMoving());
        for (const QString &id : visualIds(header))
            QVERIFY2(!blue(at(left(id))), qPrintable(id));

        // Restarts is the last column now: its handle lights under the pointer and while it is
        // dragged, even with the pointer off it; no hairline follows it.
        QCOMPARE(visualIds(header).last(), u"restarts"_s);
        // Two pixels in from the column's last one, well within the handle. No button is pressed
        // yet, and without the pointer on it the handle is dark.
        const int handleMiddle = right("restarts") - 2;
        QVERIFY(!blue(at(handleMiddle)));
        QTest::mouseMove(header.viewport(), QPoint(handleMiddle, header.height() / 2));
        QVERIFY2(blue(at(handleMiddle)), qPrintable(at(handleMiddle).name()));
        // A pixel shortly outside the handle's width stays dark, so the light is confined to the
        // handle and does not fill the cell.
        QVERIFY(!blue(at(right("restarts") - K8sTableHeader::handleWidth - 1)));
        // Dragging the last column's handle by 30 to the right moves the column's end, so the next
        // sample asks for the edge again through right instead of using handleMiddle.
        QTest::mousePress(header.viewport(), Qt::LeftButton, {}, QPoint(handleMiddle, header.height() / 2));
        QTest::mouseMove(header.viewport(), QPoint(handleMiddle + 30, header.height() / 2));
        QVERIFY(blue(at(right("restarts") - 2)));
        QTest::mouseRelease(header.viewport(), Qt::LeftButton, {}, QPoint(handleMiddle + 30, header.height() / 2));
        // The pointer has to leave the handle before the edges are sampled. A handle still lit
        // could colour the pixel where a hairline would be, and the comparison with the background
        // would say nothing about the hairline.
        QTest::mouseMove(header.viewport(), sectionPoint(header, "namespace"));
        QVERIFY(!blue(at(right("restarts") - 2)));
        QCOMPARE(at(right("restarts")), background);
        QVERIFY2(at(right("namespace")) != background, qPrintable(at(right("namespace")).name()));
    }

    // Every kind's row fills its columns in order, from one object of the column fixture.
    // Rows removed at once leave as one removal at the end, the rows kept past it taking the
    // freed slots: the sorted proxy then shows exactly the rows kept, in order, and every uid
    // still finds its row.
    void removedRowsLeaveInOneRemoval_data()
    {
        // The numbers stand for uids: 5 is turned into "r5" by the test.
        QTest::addColumn<QList<int>>("removed"); // of rows r0 … r39
        QTest::newRow("scattered") << QList<int>{1, 5, 6, 17, 30, 38};
        QTest::newRow("the last rows") << QList<int>{36, 37, 38, 39};
        // -1 and 99 become "r-1" and "r99", which no row has, and 2 is asked for twice. None of
        // that may count as a further removal: 3 rows go and 37 stay.
        QTest::newRow("the first rows, with unknown and repeated uids") << QList<int>{0, 1, 2, 2, -1, 99};
        QTest::newRow("one row") << QList<int>{12};
        // The list is built by a lambda that is called on the spot, as the case streams a finished
        // list. It leaves the model without rows, yet in one removal like the others.
        QTest::newRow("every row") << [] {
            QList<int> all;
            for (int i = 0; i < 40; ++i)
                all << i;
            return all;
        }();
    }
    // Takes the expected order from the proxy itself: the sorted names before the removal, less
    // the removed ones. That puts the proxy's mapping to the test after rows have been moved into
    // freed slots, where a stale index would show a wrong name or the same one twice.
    void removedRowsLeaveInOneRemoval()
    {
        QFETCH(QList<int>, removed);
        const K8sKindTable table = smallTable();
        K8sResourceTableModel model(table);
        QList<K8sRow> rows;
        // 7 and 40 have no common divisor, so (i * 7) % 40 gives every key from 0 to 39 exactly
        // once: r1 has 7, r6 has 2. Without ties the sorted order does not depend on the arrival
        // order, which the removal is free to change.
        for (int i = 0; i < 40; ++i)
            rows << keyedRow(QStringLiteral("r%1").arg(i), (i * 7) % 40);
        model.setRows(rows);
        K8sResourceFilterProxy proxy;
        proxy.setSourceModel(&model);
        proxy.sort(3, Qt::DescendingOrder);
        QStringList expected = names(proxy);
        QStringList uids;
        // removeAll does nothing for a name that is not there, so unknown and repeated uids leave
        // the expected list as it is.
        for (const int i : removed) {
            uids << QStringLiteral("r%1").arg(i);
            expected.removeAll(uids.last());
        }
        // Made after the rows were set and right before the removal, so it counts the removal's
        // signals alone. One is expected even where the uids are scattered over the table.
        QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);
        model.removeUids(uids);
        QCOMPARE(removals.size(), 1);
        QCOMPARE(model.rowCount(), expected.size());
        QCOMPARE(names(proxy), expected);
        // Rows that changed place must be found under their new index: looking up the uid of row n
        // has to lead back to n. A uid that was removed, or was not there to begin with, gives -1.
        for (int row = 0; row < model.rowCount(); ++row)
            QCOMPARE(model.rowOf(model.rowAt(row).uid), row);
        for (const QString &uid : std::as_const(uids))
            QCOMPARE(model.rowOf(uid), -1);
    }

    // The network, access, scheduling, storage, configuration and Helm tables start with these columns (id, label, width, least width);
    // the name column takes what the others leave. Columns that do not sort say so.
    void tablesStartWithTheirColumns_data()
    {
        // Each case writes its columns as "id LABEL width least", joined by commas. Spaces in a
        // label become underscores, a fixed dot reads "fixed id _ width least" with the underscore
        // for its empty label, and "unsorted" marks a column that does not sort. The name column
        // is not listed, since the test checks it apart.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("layoutKey");
        QTest::addColumn<QString>("columns");
        // The layout key is part of the expectation because a table's column settings are stored
        // under it: with another key, widths and an order saved earlier would no longer be found.
        QTest::newRow("services") << int(K8sResource::services) << "services.v2"
                                  << "namespace NAMESPACE 110 60, type TYPE 96 70, clusterIP CLUSTER-IP 110 70, "
                                     "externalIP EXTERNAL 120 70, ports PORTS 150 80, affinity AFFINITY 78 60, "
                                     "age AGE 60 40";
        QTest::newRow("ingresses") << int(K8sResource::ingresses) << "ingresses.v2"
                                   << "namespace NAMESPACE 110 60, class CLASS 90 55, hosts HOSTS 200 90, "
                                      "address ADDRESS 120 70, tls TLS 50 40, rules RULES 56 44, "
                                      "paths PATHS 56 44, age AGE 60 40";
        QTest::newRow("ingress classes") << int(K8sResource::ingressClasses) << "ingressclasses"
                                         << "controller CONTROLLER 220 100, isDefault DEFAULT 64 50, "
                                            "parameters PARAMETERS 160 80 unsorted, age AGE 60 40";
        QTest::newRow("endpoints") << int(K8sResource::endpoints) << "endpoints"
                                   << "namespace NAMESPACE 110 60, endpoints ENDPOINTS 220 100, "
                                      "ports PORTS 110 60, ready READY 70 54, age AGE 60 40";
        QTest::newRow("endpoint slices") << int(K8sResource::endpointSlices) << "endpointslices"
                                         << "namespace NAMESPACE 110 60, addrType ADDRESS 70 55, "
                                            "endpoints ENDPOINTS 84 60, ports PORTS 120 60, service SERVICE 140 80, "
                                            "managedBy MANAGED_BY 160 80, age AGE 60 40";
        QTest::newRow("network policies") << int(K8sResource::networkPolicies) << "networkpolicies"
                                          << "namespace NAMESPACE 110 60, selector POD_SELECTOR 220 100, "
                                             "types POLICY_TYPES 120 70, ingress INGRESS 68 52, egress EGRESS 68 52, "
                                             "age AGE 60 40";
        QTest::newRow("roles") << int(K8sResource::roles) << "roles"
                               << "namespace NAMESPACE 110 60, rules RULES 56 44, resources RES 56 44, "
                                  "verbs VERBS 200 100 unsorted, warn RISK 64 50, age AGE 60 40";
        QTest::newRow("cluster roles") << int(K8sResource::clusterRoles) << "clusterroles"
                                       << "rules RULES 56 44, resources RES 56 44, verbs VERBS 240 100 unsorted, "
                                          "aggregated AGG 50 40, warn RISK 96 70, age AGE 60 40";
        QTest::newRow("service accounts") << int(K8sResource::serviceAccounts) << "serviceaccounts.v2"
                                          << "namespace NAMESPACE 110 60, secrets SECRETS 56 48, "
                                             "pulls IMG_PULLS 70 56, automount AUTOMOUNT 78 60, "
                                             "bindings BINDINGS 64 50 unsorted, age AGE 60 40";
        QTest::newRow("role bindings") << int(K8sResource::roleBindings) << "rolebindings"
                                       << "namespace NAMESPACE 110 60, role ROLE 200 100, "
                                          "subjects SUBJECTS 240 100, subjectCount COUNT 56 44, age AGE 60 40";
        QTest::newRow("cluster role bindings") << int(K8sResource::clusterRoleBindings) << "clusterrolebindings"
                                               << "role ROLE 200 100, subjects SUBJECTS 280 100, "
                                                  "subjectCount COUNT 56 44, age AGE 60 40";
        QTest::newRow("priority classes") << int(K8sResource::priorityClasses) << "priorityclasses"
                                          << "value VALUE 80 60, default DEFAULT 64 50, "
                                             "preemption PREEMPTION 140 80, description DESCRIPTION 240 80, "
                                             "age AGE 60 40";
        // Claims and volumes have a status dot as well as a column with the phase in words. The
        // dot has no label and does not sort, so sorting by phase needs the second one.
        QTest::newRow("claims") << int(K8sResource::pvcs) << "pvcs"
                                << "fixed status _ 14 14, namespace NAMESPACE 110 60, phase STATUS 80 60, "
                                   "capacity CAPACITY 80 55, age AGE 60 40";
        QTest::newRow("volumes") << int(K8sResource::pvs) << "pvs"
                                 << "fixed status _ 14 14, capacity CAPACITY 80 55, phase STATUS 80 60, "
                                    "storageClass STORAGE_CLASS 120 80, age AGE 60 40";
        QTest::newRow("storage classes") << int(K8sResource::storageClasses) << "storageclasses"
                                         << "provisioner PROVISIONER 220 100, reclaim RECLAIM 80 60, "
                                            "binding BINDING 110 70, expansion EXPANSION 78 60, "
                                            "default DEFAULT 64 50, age AGE 60 40";
        QTest::newRow("runtime classes") << int(K8sResource::runtimeClasses) << "runtimeclasses"
                                         << "handler HANDLER 220 80, age AGE 60 40";
        QTest::newRow("leases") << int(K8sResource::leases) << "leases"
                                << "namespace NAMESPACE 110 60, holder HOLDER 240 100, renewTime RENEW 70 54, "
                                   "duration DURATION 70 56, transitions TRANS 56 44, age AGE 60 40";
        // Both kinds of webhook configuration are expected to have the same columns, so the two
        // cases share the text.
        const QString hooks = QStringLiteral("webhookCount HOOKS 56 44, failure FAILURE 90 60, "
                                             "sideEffects SIDE_FX 110 70, backend BACKEND 220 80, "
                                             "reviewVers REVIEW 88 60 unsorted, age AGE 60 40");
        QTest::newRow("mutating webhooks") << int(K8sResource::mutatingWebhooks) << "mutatingwebhooks" << hooks;
        QTest::newRow("validating webhooks") << int(K8sResource::validatingWebhooks) << "validatingwebhooks" << hooks;
        QTest::newRow("config maps") << int(K8sResource::configMaps) << "configmaps"
                                     << "namespace NAMESPACE 110 60, keys KEYS 50 42, age AGE 60 40";
        QTest::newRow("secrets") << int(K8sResource::secrets) << "secrets"
                                 << "namespace NAMESPACE 110 60, type TYPE 160 80, keys KEYS 50 42, age AGE 60 40";
        // The dot, 14 wide, which the cases below put in front of their columns. The pods table
        // has one of 18 and spells it out.
        const QString dot = QStringLiteral("fixed status _ 14 14, ");
        // The id status2 keeps this column apart from the dot, whose id is status. Columns are
        // looked up by id, so two with the same one could not both be reached.
        QTest::newRow("applications") << int(K8sResource::applications) << "applications"
                                      << dot + "namespace NAMESPACE 100 60, status2 STATUS 86 60, "
                                               "managedBy MANAGED_BY 80 60, version VERSION 72 52, pods PODS 60 48, "
                                               "age AGE 60 40";
        QTest::newRow("nodes") << int(K8sResource::nodes) << "nodes.v3"
                               << dot + "nodeStatus STATUS 80 60, roles ROLES 100 60, cpu CPU 120 104, "
                                        "memory MEMORY 120 104, disk DISK 120 104, version VERSION 100 70, "
                                        "os OS 130 80, gpu GPU 50 42, age AGE 60 40";
        // These widths reach into other tests through their sum: the columns besides the name add
        // up to 824, which decides how wide the name becomes in headerLabelsNeverClip and in
        // controllerColumnTakesTheSpareWidth.
        QTest::newRow("pods") << int(K8sResource::pods) << "pods"
                              << "fixed status _ 18 18, namespace NAMESPACE 96 60, cpu CPU 62 48, "
                                 "memory MEMORY 70 52, containers CONTAINERS 76 60, restarts RESTARTS 64 52, "
                                 "controller CONTROLLED_BY 128 80, node NODE 108 70, qos QOS 68 52, "
                                 "phase STATUS 82 60, age AGE 52 40";
        QTest::newRow("deployments") << int(K8sResource::deployments) << "deployments"
                                     << dot + "namespace NAMESPACE 110 60, ready READY 64 50, "
                                              "available AVAILABLE 80 56, age AGE 60 40";
        QTest::newRow("stateful sets") << int(K8sResource::statefulSets) << "statefulsets"
                                       << dot + "namespace NAMESPACE 110 60, ready READY 64 50, age AGE 60 40";
        QTest::newRow("daemon sets") << int(K8sResource::daemonSets) << "daemonsets"
                                     << dot + "namespace NAMESPACE 110 60, desired DESIRED 60 48, "
                                              "ready READY 60 48, age AGE 60 40";
        QTest::newRow("jobs") << int(K8sResource::jobs) << "jobs"
                              << dot + "namespace NAMESPACE 110 60, succeeded SUCCEEDED 72 56, "
                                       "failed FAILED 60 48, active ACTIVE 56 48, age AGE 60 40";
        QTest::newRow("cron jobs, no status dot") << int(K8sResource::cronJobs) << "cronjobs"
                                                  << "namespace NAMESPACE 110 60, schedule SCHEDULE 110 70, "
                                                     "active ACTIVE 56 48 unsorted, age AGE 60 40";
        QTest::newRow("replica sets") << int(K8sResource::replicaSets) << "replicasets"
                                      << dot + "namespace NAMESPACE 110 60, owner OWNER 130 80, "
                                               "ready READY 64 50, age AGE 60 40";
        // The columns between the phase and the age are all unsorted, so name, phase and age are
        // what this table can be ordered by.
        QTest::newRow("namespaces") << int(K8sResource::namespaces) << "namespaces.v3"
                                    << dot + "phase STATUS 70 56, pods PODS 56 44 unsorted, deployments DEPLOY 56 44 unsorted, "
                                             "unhealthy UNHEALTHY 70 56 unsorted, hpas HPAs 50 42 unsorted, "
                                             "pdbs PDBs 50 42 unsorted, netpols NET-POLS 60 48 unsorted, "
                                             "limitRanges LIMITS 56 44 unsorted, quota QUOTA 70 56 unsorted, "
                                             "age AGE 60 40";
        // This table has no age column; the time of the last update takes the last place instead.
        QTest::newRow("helm releases") << int(K8sResource::helmReleases) << "helm"
                                       << "namespace NAMESPACE 110 60, chart CHART 130 80, status STATUS 80 55, "
                                          "revision REVISION 64 50, updated UPDATED 80 55";
        QTest::newRow("autoscalers") << int(K8sResource::hpas) << "hpas"
                                     << "namespace NAMESPACE 110 60, target TARGET 200 100, replicas REPLICAS 110 80, "
                                        "cpuTarget CPU_TGT 70 56, memTarget MEM_TGT 70 56, "
                                        "cpuCurrent CPU_NOW 70 56 unsorted, memCurrent MEM_NOW 70 56 unsorted, "
                                        "scaling SCALING 92 70 unsorted, age AGE 60 40";
        QTest::newRow("disruption budgets")
            << int(K8sResource::pdbs) << "pdbs"
            << "namespace NAMESPACE 110 60, minAvail MIN_AVAIL 80 60 unsorted, maxUnavail MAX_UNAVAIL 90 70 unsorted, "
               "healthy HEALTHY 84 60, allowed ALLOWED 70 56, selector SELECTOR 220 100, "
               "status STATUS 110 70 unsorted, age AGE 60 40";
        QTest::newRow("resource quotas")
            << int(K8sResource::resourceQuotas) << "resourcequotas"
            << "namespace NAMESPACE 110 60, cpuReq CPU_REQ 110 80 unsorted, cpuLim CPU_LIM 110 80 unsorted, "
               "memReq MEM_REQ 120 80 unsorted, memLim MEM_LIM 120 80 unsorted, pods PODS 80 60 unsorted, "
               "storage STORAGE 120 70 unsorted, objects OBJECTS 200 80 unsorted, age AGE 60 40";
        QTest::newRow("limit ranges") << int(K8sResource::limitRanges) << "limitranges"
                                      << "namespace NAMESPACE 110 60, types TYPES 110 70, defaultCPU DEF_CPU 70 56, "
                                         "defaultMem DEF_MEM 80 60, maxCPU MAX_CPU 70 56, maxMem MAX_MEM 80 60, "
                                         "minCPU MIN_CPU 70 56, minMem MIN_MEM 80 60, "
                                         "maxRatio MAX_RATIO 92 70 unsorted, age AGE 60 40";
        QTest::newRow("replication controllers")
            << int(K8sResource::replicationControllers) << "replicationcontrollers"
            << dot + "namespace NAMESPACE 110 60, desired DESIRED 64 50, current CURRENT 64 50, ready READY 64 50, "
                     "containers CONTAINERS 160 80 unsorted, images IMAGES 240 100 unsorted, "
                     "selector SELECTOR 200 100 unsorted, age AGE 60 40";
    }
    // Rebuilds the expected text from the registry's table and compares it in one go. A difference
    // in a width, a label or a flag thus shows up with the whole list on both sides, while the
    // checks before it name the single column that breaks a general rule.
    void tablesStartWithTheirColumns()
    {
        QFETCH(int, kind);
        QFETCH(QString, layoutKey);
        QFETCH(QString, columns);
        const K8sKindTable &table = *K8sKindRegistry::shared().table(K8sResource(kind));
        QCOMPARE(table.layoutKey, layoutKey);
        QVERIFY(!table.columns.isEmpty());
        // A fixed status dot may lead; it never sorts.
        QStringList shown;
        qsizetype first = 0;
        // Leaves first at the name column: at 1 for a table with a dot, at 0 for one without.
        for (; first < table.columns.size() && table.columns.at(first).isFixed; ++first) {
            const K8sColumn &c = table.columns.at(first);
            QVERIFY2(!c.sortable && c.label.isEmpty(), qPrintable(c.id));
            shown << QStringLiteral("fixed %1 _ %2 %3").arg(c.id).arg(c.width).arg(c.minWidth);
        }
        // Guards the at(first) below: a table of nothing but fixed columns would otherwise be read
        // past its end.
        QVERIFY(first < table.columns.size());
        const K8sColumn &name = table.columns.at(first);
        QCOMPARE(name.id, QStringLiteral("name"));
        QCOMPARE(name.label, QStringLiteral("NAME"));
        QVERIFY(name.isFlexible);
        QCOMPARE(name.minWidth, 100.0);
        // After the name no column may be flexible or fixed, so the name is the table's one
        // flexible column and a fixed one can stand only in front of it.
        for (qsizetype i = first + 1; i < table.columns.size(); ++i) {
            const K8sColumn &c = table.columns.at(i);
            QVERIFY2(!c.isFlexible && !c.isFixed, qPrintable(c.id));
            shown << QStringLiteral("%1 %2 %3 %4").arg(c.id, QString(c.label).replace(u' ', u'_')).arg(c.width).arg(c.minWidth)
                    + (c.sortable ? QString() : QStringLiteral(" unsorted"));
        }
        QCOMPARE(shown.join(QStringLiteral(", ")), columns);
    }

    // What an empty list of each kind says under its column bar.
    void everyKindNamesItsEmptyList_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("applications") << int(K8sResource::applications) << QStringLiteral("No applications found");
        QTest::newRow("pods") << int(K8sResource::pods) << QStringLiteral("No pods found");
        QTest::newRow("deployments") << int(K8sResource::deployments) << QStringLiteral("No deployments found");
        QTest::newRow("daemonSets") << int(K8sResource::daemonSets) << QStringLiteral("No DaemonSets found");
        QTest::newRow("statefulSets") << int(K8sResource::statefulSets) << QStringLiteral("No StatefulSets found");
        QTest::newRow("replicaSets") << int(K8sResource::replicaSets) << QStringLiteral("No ReplicaSets found");
        QTest::newRow("replicationControllers") << int(K8sResource::replicationControllers) << QStringLiteral("No ReplicationControllers found");
        QTest::newRow("jobs") << int(K8sResource::jobs) << QStringLiteral("No Jobs found");
        QTest::newRow("cronJobs") << int(K8sResource::cronJobs) << QStringLiteral("No CronJobs found");
        QTest::newRow("configMaps") << int(K8sResource::configMaps) << QStringLiteral("No ConfigMaps found");
        QTest::newRow("secrets") << int(K8sResource::secrets) << QStringLiteral("No Secrets found");
        QTest::newRow("resourceQuotas") << int(K8sResource::resourceQuotas) << QStringLiteral("No ResourceQuotas found");
        QTest::newRow("limitRanges") << int(K8sResource::limitRanges) << QStringLiteral("No LimitRanges found");
        QTest::newRow("hpas") << int(K8sResource::hpas) << QStringLiteral("No HorizontalPodAutoscalers found");
        QTest::newRow("pdbs") << int(K8sResource::pdbs) << QStringLiteral("No PodDisruptionBudgets found");
        QTest::newRow("priorityClasses") << int(K8sResource::priorityClasses) << QStringLiteral("No PriorityClasses found");
        QTest::newRow("runtimeClasses") << int(K8sResource::runtimeClasses) << QStringLiteral("No RuntimeClasses found");
        QTest::newRow("leases") << int(K8sResource::leases) << QStringLiteral("No Leases found");
        QTest::newRow("mutatingWebhooks") << int(K8sResource::mutatingWebhooks) << QStringLiteral("No MutatingWebhookConfigurations found");
        QTest::newRow("validatingWebhooks") << int(K8sResource::validatingWebhooks) << QStringLiteral("No ValidatingWebhookConfigurations found");
        QTest::newRow("services") << int(K8sResource::services) << QStringLiteral("No services found");
        QTest::newRow("endpointSlices") << int(K8sResource::endpointSlices) << QStringLiteral("No EndpointSlices found");
        QTest::newRow("endpoints") << int(K8sResource::endpoints) << QStringLiteral("No Endpoints found");
        QTest::newRow("ingresses") << int(K8sResource::ingresses) << QStringLiteral("No ingresses found");
        QTest::newRow("ingressClasses") << int(K8sResource::ingressClasses) << QStringLiteral("No IngressClasses found");
        QTest::newRow("networkPolicies") << int(K8sResource::networkPolicies) << QStringLiteral("No NetworkPolicies found");
        QTest::newRow("pvcs") << int(K8sResource::pvcs) << QStringLiteral("No PVCs found");
        QTest::newRow("pvs") << int(K8sResource::pvs) << QStringLiteral("No PersistentVolumes found");
        QTest::newRow("storageClasses") << int(K8sResource::storageClasses) << QStringLiteral("No StorageClasses found");
        QTest::newRow("nodes") << int(K8sResource::nodes) << QStringLiteral("No nodes found");
        QTest::newRow("namespaces") << int(K8sResource::namespaces) << QStringLiteral("No namespaces found");
        // Events are worded differently: their text ends without "found".
        QTest::newRow("events") << int(K8sResource::events) << QStringLiteral("No events");
        QTest::newRow("serviceAccounts") << int(K8sResource::serviceAccounts) << QStringLiteral("No ServiceAccounts found");
        QTest::newRow("clusterRoles") << int(K8sResource::clusterRoles) << QStringLiteral("No ClusterRoles found");
        QTest::newRow("roles") << int(K8sResource::roles) << QStringLiteral("No Roles found");
        QTest::newRow("clusterRoleBindings") << int(K8sResource::clusterRoleBindings) << QStringLiteral("No ClusterRoleBindings found");
        QTest::newRow("roleBindings") << int(K8sResource::roleBindings) << QStringLiteral("No RoleBindings found");
        QTest::newRow("helmReleases") << int(K8sResource::helmReleases) << QStringLiteral("No Helm releases found");
    }
    // Compares the registered text alone, without a view. The table pointer is checked first, so a
    // kind that is not registered fails its own case instead of crashing the run.
    void everyKindNamesItsEmptyList()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        const K8sKindTable *table = K8sKindRegistry::shared().table(K8sResource(kind));
        QVERIFY(table);
        QCOMPARE(table->emptyText, text);
    }

    void rowsFillTheirColumns_data()
    {
        // Shown text and sort key are separate expectations because they can differ: a cell reads
        // "2/3" and sorts by 2. The keys are integers for counts, doubles for quantities and
        // strings for names.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("columnId");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("key");
        // Names each case after its kind and column, so a failure tells which cell is wrong. The
        // text is read as UTF-8, which the dashes below need.
        const auto row = [](K8sResource kind, const char *id, const char *text, QVariant key) {
            QTest::addRow("%s %s", qPrintable(toRaw(kind)), id) << int(kind) << QString::fromUtf8(id)
                                                                << QString::fromUtf8(text) << key;
        };
        // Two of three containers are ready. The key is the number that is ready, so a pod with
        // 2/3 sorts like one with 2/2.
        row(K8sResource::pods, "containers", "2/3", qint64(2));
        row(K8sResource::pods, "restarts", "5", qint64(5));
        row(K8sResource::pods, "controller", "StatefulSet/db", "StatefulSet/db");
        row(K8sResource::pods, "qos", "Burstable", "Burstable");
        row(K8sResource::pods, "phase", "Running", "Running");
        row(K8sResource::nodes, "roles", "control-plane, master", "control-plane, master");
        // Readiness sorts by a number and not by the word shown; a ready node has 1.
        row(K8sResource::nodes, "nodeStatus", "Ready", 1);
        row(K8sResource::nodes, "gpu", "2", qint64(2));
        row(K8sResource::deployments, "ready", "1/3", qint64(1));
        row(K8sResource::deployments, "available", "2", qint64(2));
        // The owner is shown by its name alone, where the pods' controller column has kind and
        // name.
        row(K8sResource::replicaSets, "owner", "a", "a");
        row(K8sResource::services, "type", "ClusterIP", "ClusterIP");
        row(K8sResource::services, "affinity", "None", "None");
        // 1Gi is 2^30 = 1 073 741 824 bytes. Held as a number of bytes, quantities written in
        // different units compare by value.
        row(K8sResource::pvcs, "capacity", "1Gi", double(1 << 30));
        row(K8sResource::configMaps, "keys", "3", qint64(3));
        // No TLS shows as a dash but sorts as 0, so such an ingress comes first in ascending
        // order, unlike a dash that is itself the key.
        row(K8sResource::ingresses, "tls", "\u2014", 0);
        row(K8sResource::ingresses, "paths", "0", qint64(0));
        row(K8sResource::roles, "resources", "2", qint64(2));
        row(K8sResource::roleBindings, "subjects", "User/alice, Group/ops, ServiceAccount/ci",
            "User/alice, Group/ops, ServiceAccount/ci");
        // Sorted by the role's name alone and by whether a rule grants "*", not by the shown text.
        row(K8sResource::roleBindings, "role", "Role/reader", "reader");
        row(K8sResource::roles, "warn", "sensitive", 0);
        row(K8sResource::serviceAccounts, "automount", "on", 1);
        // Thousandths of a core become cores, so 500m is 0.5. A bound that is not set shows a dash
        // and sorts as 0.
        row(K8sResource::limitRanges, "maxCPU", "500m", 0.5);
        row(K8sResource::limitRanges, "minMem", "\u2014", 0.0);
        // A target without a kind sorts as the empty text; a missing metric as the dash it shows.
        row(K8sResource::hpas, "target", "\u2014", "");
        row(K8sResource::hpas, "cpuTarget", "\u2014", "\u2014");
        row(K8sResource::hpas, "memTarget", "512Mi", "512Mi");
    }
    // The fixture holds objects of several kinds, and fixtureRow takes the first of the kind asked
    // for; a kind without a line in the switch fails its case. Before the cell itself, the test
    // compares the number of texts and keys with the number of columns: a row builder that leaves
    // out or adds a cell would shift the later ones under the wrong header.
    void rowsFillTheirColumns()
    {
        QFETCH(int, kind);
        QFETCH(QString, columnId);
        QFETCH(QString, text);
        QFETCH(QVariant, key);
        const QJsonArray objects = fixtureCluster(QStringLiteral("table-columns"));
        const auto resource = K8sResource(kind);
        K8sRow filled;
        switch (resource) {
        case K8sResource::pods: filled = fixtureRow<kube::Pod>(resource, objects); break;
        case K8sResource::nodes: filled = fixtureRow<kube::Node>(resource, objects); break;
        case K8sResource::deployments: filled = fixtureRow<kube::Deployment>(resource, objects); break;
        case K8sResource::replicaSets: filled = fixtureRow<kube::ReplicaSet>(resource, objects); break;
        case K8sResource::services: filled = fixtureRow<kube::Service>(resource, objects); break;
        case K8sResource::pvcs:
            filled = fixtureRow<kube::PersistentVolumeClaim>(resource, objects);
            break;
        case K8sResource::configMaps: filled = fixtureRow<kube::ConfigMap>(resource, objects); break;
        case K8sResource::ingresses: filled = fixtureRow<kube::Ingress>(resource, objects); break;
        case K8sResource::roles: filled = fixtureRow<kube::Role>(resource, objects); break;
        case K8sResource::roleBindings: filled = fixtureRow<kube::RoleBinding>(resource, objects); break;
        case K8sResource::serviceAccounts: filled = fixtureRow<kube::ServiceAccount>(resource, objects); break;
        case K8sResource::limitRanges: filled = fixtureRow<kube::LimitRange>(resource, objects); break;
        case K8sResource::hpas: filled = fixtureRow<kube::HorizontalPodAutoscaler>(resource, objects); break;
        default: QFAIL("no fixture for the kind");
        }
        const K8sKindTable &table = *K8sKindRegistry::shared().table(resource);
        QCOMPARE(filled.texts.size(), table.columns.size());
        QCOMPARE(filled.sortKeys.size(), table.columns.size());
        qsizetype at = -1;
        for (qsizetype i = 0; i < table.columns.size(); ++i)
            if (table.columns.at(i).id == columnId)
                at = i;
        // A mistyped column id fails here, before at is used as an index.
        QVERIFY(at >= 0);
        QCOMPARE(filled.texts.at(at), text);
        QCOMPARE(filled.sortKeys.at(at), key);
    }

    // A namespace cell opens its namespace; an object that names the empty namespace shows a
    // muted dash that is no link and has no tooltip.
    void namespaceCellIsALinkOnlyWithANamespace()
    {
        // The second object has a namespace field that is present and empty. That is another case
        // than an absent field, which the sort cases of the workload tables expect to rank as
        // "default".
        const QJsonArray objects{
            QJsonObject{{u"kind"_s, u"ConfigMap"_s},
                        {u"metadata"_s, QJsonObject{{u"name"_s, u"named"_s}, {u"namespace"_s, u"shop"_s}}}},
            QJsonObject{{u"kind"_s, u"ConfigMap"_s},
                        {u"metadata"_s, QJsonObject{{u"name"_s, u"blank"_s}, {u"namespace"_s, u""_s}}}}};
        const K8sKindTable &table = *K8sKindRegistry::shared().table(K8sResource::configMaps);
        const int column = columnOf(table, u"namespace");
        QVERIFY(column >= 0);
        const QList<K8sRow> rows = rowsOf<kube::ConfigMap>(table, objects);
        // The cells are addressed by row number below, so both objects must have become rows.
        QCOMPARE(rows.size(), 2);
        K8sResourceTableModel model(table);
        model.setRows(rows);
        const QModelIndex named = model.index(0, column);
        QCOMPARE(named.data().toString(), u"shop"_s);
        // Being a link is recorded in the row's style, while the tooltip comes from the model;
        // both have to agree that the cell leads to its namespace.
        QVERIFY(rows[0].styles.at(column).isLink);
        QCOMPARE(named.data(Qt::ToolTipRole).toString(), u"Open namespace 'shop'"_s);
        const QModelIndex blank = model.index(1, column);
        QCOMPARE(blank.data().toString(), u"\u2014"_s);
        const K8sCellStyle &muted = rows[1].styles.at(column);
        QVERIFY(!muted.isLink);
        QCOMPARE(muted.color, kinds::cell::muted);
        QCOMPARE(int(muted.opacity), 55);
        QVERIFY(blank.data(Qt::ToolTipRole).toString().isEmpty());
        // A dash says little when it is read aloud, so the accessible text puts the state into
        // words.
        QCOMPARE(blank.data(Qt::AccessibleTextRole).toString(), u"Namespace empty"_s);
    }

    // A cell's tooltip is its whole text, the dash of a missing value aside (a priority class
    // without a description).
    void dashCellsHaveNoTooltip()
    {
        // The second priority class has no description, which the table shows as a dash. The
        // cell's text and its tooltip are therefore checked apart: the dash is in the first and
        // must not get into the second.
        const QJsonArray objects{
            QJsonObject{{u"kind"_s, u"PriorityClass"_s}, {u"metadata"_s, QJsonObject{{u"name"_s, u"described"_s}}},
                        {u"description"_s, u"for the batch jobs of the night"_s}},
            QJsonObject{{u"kind"_s, u"PriorityClass"_s}, {u"metadata"_s, QJsonObject{{u"name"_s, u"bare"_s}}}}};
        const K8sKindTable &table = *K8sKindRegistry::shared().table(K8sResource::priorityClasses);
        const int column = columnOf(table, u"description");
        QVERIFY(column >= 0);
        K8sResourceTableModel model(table);
        model.setRows(rowsOf<kube::PriorityClass>(table, objects));
        QCOMPARE(model.index(0, column).data(Qt::ToolTipRole).toString(), u"for the batch jobs of the night"_s);
        QCOMPARE(model.index(1, column).data().toString(), u"\u2014"_s);
        QVERIFY(model.index(1, column).data(Qt::ToolTipRole).toString().isEmpty());
    }

    // The kind keys of leases, priority classes and webhook configurations: absent values take
    // their defaults, renew times and the webhook summaries compare as texts, and "—" (nothing
    // set) sorts after every ASCII text.
    void controlAndSchedulingKeysSort_data()
    {
        addSortCaseColumns();
        // Builds one lease. An empty spec string leaves the spec out altogether, which is how
        // "bare" comes by its missing fields.
        const auto lease = [](const char *name, const char *spec) {
            return QByteArray("{'kind':'Lease','metadata':{'name':'") + name + "','namespace':'n'}"
                + (*spec ? QByteArray(",'spec':") + spec : QByteArray()) + "}";
        };
        // The renew times differ only in the fraction of a second, .5 against .1. Shown as elapsed
        // time the two could look alike; as texts they still have an order.
        const QByteArray leases = "[" + lease("late", "{'holderIdentity':'b','renewTime':'2026-11-01T00:00:00.500000Z'}")
            + "," + lease("early", "{'holderIdentity':'a','renewTime':'2026-11-01T00:00:00.100000Z'}") + ","
            + lease("bare", "") + "]";
        QTest::newRow("lease renew as text") << int(K8sResource::leases) << leases << "renewTime" << true
                                             << QStringList{"bare", "early", "late"};
        QTest::newRow("lease renew descending") << int(K8sResource::leases) << leases << "renewTime" << false
                                                << QStringList{"late", "early", "bare"};
        QTest::newRow("lease holder") << int(K8sResource::leases) << leases << "holder" << true
                                      << QStringList{"bare", "early", "late"};
        // With bare counted as 0, the durations are 60, 10, 0 and the transitions 1, 3, 0. Long
        // and short change places between the two columns, so a case cannot pass by reading the
        // wrong one.
        const QByteArray counted = "[" + lease("long", "{'leaseDurationSeconds':60,'leaseTransitions':1}") + ","
            + lease("short", "{'leaseDurationSeconds':10,'leaseTransitions':3}") + "," + lease("bare", "") + "]";
        QTest::newRow("lease duration, absent is 0") << int(K8sResource::leases) << counted << "duration" << true
                                                     << QStringList{"bare", "short", "long"};
        QTest::newRow("lease transitions, absent is 0") << int(K8sResource::leases) << counted << "transitions" << true
                                                        << QStringList{"bare", "long", "short"};

        const auto priority = [](const char *name, const char *fields) {
            return QByteArray("{'kind':'PriorityClass','metadata':{'name':'") + name + "'}" + fields + "}";
        };
        // The absent policy gets the same key as the one written out, so absent and lower tie and
        // stay in input order after "Never".
        QTest::newRow("preemption absent is PreemptLowerPriority")
            << int(K8sResource::priorityClasses)
            << "[" + priority("absent", "") + "," + priority("never", ",'preemptionPolicy':'Never'") + ","
                   + priority("lower", ",'preemptionPolicy':'PreemptLowerPriority'") + "]"
            << "preemption" << true << QStringList{"never", "absent", "lower"};
        // Absent stands for 0 and lands between -5 and 10. As an empty key it would come before
        // -5.
        QTest::newRow("negative value before absent")
            << int(K8sResource::priorityClasses)
            << "[" + priority("absent", "") + "," + priority("negative", ",'value':-5") + ","
                   + priority("high", ",'value':10") + "]"
            << "value" << true << QStringList{"negative", "absent", "high"};
        // Absent and false are one key, so the two stay as they came, ahead of true.
        QTest::newRow("default absent and false together")
            << int(K8sResource::priorityClasses)
            << "[" + priority("default", ",'globalDefault':true") + "," + priority("absent", "") + ","
                   + priority("off", ",'globalDefault':false") + "]"
            << "default" << true << QStringList{"absent", "off", "default"};

        // Takes the webhooks as a JSON array, since these cases are about how the webhooks of one
        // object end up in a single cell.
        const auto hooks = [](const char *name, const char *webhooks) {
            return QByteArray("{'kind':'MutatingWebhookConfiguration','metadata':{'name':'") + name
                + "'},'webhooks':" + webhooks + "}";
        };
        // The configuration called none sets no policy and gets the dash, U+2014, whose code point
        // is above all of ASCII. That puts it last in ascending order, where an empty key would be
        // first.
        QTest::newRow("failure summary, none last")
            << int(K8sResource::mutatingWebhooks)
            << "[" + hooks("none", "[{'name':'a'}]") + ","
                   + hooks("mixed", "[{'name':'a','failurePolicy':'Ignore'},{'name':'b','failurePolicy':'Fail'},"
                                    "{'name':'c','failurePolicy':'Ignore'}]")
                   + "," + hooks("ignore", "[{'name':'a','failurePolicy':'Ignore'}]") + "]"
            << "failure" << true << QStringList{"mixed", "ignore", "none"};
        // If the search went on to the second webhook of emptyUrl, the address found there would
        // sort that object first. It comes last instead: the first webhook alone counts, and its
        // empty address is the same as nothing set.
        QTest::newRow("backend of the first webhook")
            << int(K8sResource::mutatingWebhooks)
            << "[" + hooks("emptyUrl", "[{'name':'a','clientConfig':{'url':''}},{'name':'b','clientConfig':{'url':'https://a'}}]")
                   + "," + hooks("service", "[{'name':'a','clientConfig':{'url':'https://z','service':{'namespace':'x','name':'svc'}}}]")
                   + "," + hooks("url", "[{'name':'a','clientConfig':{'url':'https://y'}}]") + "]"
            << "backend" << true << QStringList{"url", "service", "emptyUrl"};
        const auto validating = [](const char *name, const char *webhooks) {
            return QByteArray("{'kind':'ValidatingWebhookConfiguration','metadata':{'name':'") + name
                + "'},'webhooks':" + webhooks + "}";
        };
        // Three configurations with 2, 3 and 1 webhooks, so the same objects serve for the summary
        // and for the count. Among the side effects, dry mixes two values and unset has none.
        const QByteArray sideEffects = "[" + validating("unset", "[{'name':'a'},{'name':'b'}]") + ","
            + validating("dry", "[{'name':'a','sideEffects':'NoneOnDryRun'},{'name':'b','sideEffects':'None'},"
                                 "{'name':'c','sideEffects':'None'}]") + ","
            + validating("none", "[{'name':'a','sideEffects':'None'}]") + "]";
        QTest::newRow("validating side effects, none last") << int(K8sResource::validatingWebhooks) << sideEffects
                                                            << "sideEffects" << true
                                                            << QStringList{"none", "dry", "unset"};
        // Descending by number: dry has 3 webhooks, unset 2 and none 1.
        QTest::newRow("validating hook count") << int(K8sResource::validatingWebhooks) << sideEffects
                                               << "webhookCount" << false << QStringList{"dry", "unset", "none"};
        // A column that does not sort has to hand the rows back as they came. Both directions
        // therefore expect the input order, where a sort by equal or different keys could be told
        // apart in at least one of them.
        for (const bool ascending : {true, false})
            QTest::newRow(ascending ? "review versions leave the order" : "review versions leave the order, descending")
                << int(K8sResource::validatingWebhooks) << sideEffects << "reviewVers" << ascending
                << QStringList{"unset", "dry", "none"};
    }
    void controlAndSchedulingKeysSort()
    {
        checkSortCase();
    }

    // The storage and configuration tables: capacities by value, the substitutes of missing
    // fields, and fixed columns that leave the order alone.
    void storageAndConfigKeysSort_data()
    {
        addSortCaseColumns();
        const QByteArray claims = objectList("PersistentVolumeClaim",
                                             {{{"big", "", ",'status':{'phase':'Bound','capacity':{'storage':'2G'}}"}},
                                              {{"one", "", ",'status':{'phase':'Pending','capacity':{'storage':'1Gi'}}"}},
                                              {{"none", "", ",'spec':{'resources':{'requests':{'storage':'9Gi'}}}"}},
                                              {{"half", "", ",'status':{'capacity':{'storage':'500Mi'}}"}}});
        QTest::newRow("claim capacity by value, none first")
            << int(K8sResource::pvcs) << claims << "capacity" << true << QStringList{"none", "half", "one", "big"};
        QTest::newRow("claim capacity descending")
            << int(K8sResource::pvcs) << claims << "capacity" << false << QStringList{"big", "one", "half", "none"};
        // Sorting by the dot's column changes nothing, although the claims are in different
        // phases.
        QTest::newRow("claim status dot keeps the order")
            << int(K8sResource::pvcs) << claims << "status" << true << QStringList{"big", "one", "none", "half"};
        const QByteArray volumes = objectList("PersistentVolume",
                                              {{{"b", "", ",'spec':{'capacity':{'storage':'1Gi'},'storageClassName':'fast'}"}},
                                               {{"a", "", ",'spec':{'capacity':{'storage':'500Mi'}}"}},
                                               {{"c", "", ""}}});
        // c has no spec at all and ranks below 500Mi and 1Gi.
        QTest::newRow("volume capacity") << int(K8sResource::pvs) << volumes << "capacity" << true
                                         << QStringList{"c", "a", "b"};
        QTest::newRow("volume status dot keeps the order")
            << int(K8sResource::pvs) << volumes << "status" << false << QStringList{"b", "a", "c"};
        // a and c both lack a class. They share the empty key, which comes last when descending,
        // and keep their input order.
        QTest::newRow("volume class, missing as empty")
            << int(K8sResource::pvs) << volumes << "storageClass" << false << QStringList{"b", "a", "c"};

        // One set of classes covers four columns. retain and plain state their policies; beta and
        // capital leave them out and differ in how they claim to be the default: beta through the
        // beta annotation with "true", capital through the plain one with "True".
        const QByteArray classes = objectList(
            "StorageClass",
            {{{"retain", "", ",'reclaimPolicy':'Retain','volumeBindingMode':'WaitForFirstConsumer'"}},
             {{"plain", "", ",'reclaimPolicy':'Delete','volumeBindingMode':'Immediate','allowVolumeExpansion':true"}},
             {{"beta", ",'annotations':{'storageclass.beta.kubernetes.io/is-default-class':'true'}", ""}},
             {{"capital", ",'annotations':{'storageclass.kubernetes.io/is-default-class':'True'}", ""}}});
        // Three classes tie at Delete, two of them because they give no policy, and stay in input
        // order ahead of Retain.
        QTest::newRow("reclaim missing is Delete") << int(K8sResource::storageClasses) << classes << "reclaim" << true
                                                   << QStringList{"plain", "beta", "capital", "retain"};
        // Missing counts as Immediate, so the same three tie again and WaitForFirstConsumer comes
        // last.
        QTest::newRow("binding missing is Immediate") << int(K8sResource::storageClasses) << classes << "binding"
                                                      << true << QStringList{"plain", "beta", "capital", "retain"};
        // beta alone counts as the default: its annotation is honoured, while "True" with a
        // capital letter is not "true". The other three tie and follow in input order.
        QTest::newRow("default only through true") << int(K8sResource::storageClasses) << classes << "default" << false
                                                   << QStringList{"beta", "retain", "plain", "capital"};
        QTest::newRow("expansion missing as false") << int(K8sResource::storageClasses) << classes << "expansion"
                                                    << true << QStringList{"retain", "beta", "capital", "plain"};

        // three has two entries under data and one under binaryData, which makes 3. If the latter
        // were left out it would tie with two and, being earlier in the input, come before it.
        QTest::newRow("config map keys count both dictionaries")
            << int(K8sResource::configMaps)
            << objectList("ConfigMap", {{{"three", "", ",'data':{'a':'1','b':'2'},'binaryData':{'c':'AA=='}"}},
                                        {{"none", "", ""}},
                                        {{"two", "", ",'data':{'a':'1','b':'2'}"}}})
            << "keys" << true << QStringList{"none", "two", "three"};
        // By code point the capital O of Opaque comes before the small k of the longer type names,
        // so untyped and opaque lead as a tie; docker and tls then differ in the part after the
        // slash.
        const QByteArray secrets =
            objectList("Secret", {{{"tls", "", ",'type':'kubernetes.io/tls','data':{'a':'eA=='}"}},
                                  {{"untyped", "", ""}},
                                  {{"opaque", "", ",'type':'Opaque','data':{'a':'eA==','b':'eA=='}"}},
                                  {{"docker", "", ",'type':'kubernetes.io/dockerconfigjson'"}}});
        QTest::newRow("secret type missing is Opaque") << int(K8sResource::secrets) << secrets << "type" << true
                                                       << QStringList{"untyped", "opaque", "docker", "tls"};
        // untyped and docker have no data and tie at 0; tls has one key and opaque two.
        QTest::newRow("secret keys, none as 0") << int(K8sResource::secrets) << secrets << "keys" << true
                                                << QStringList{"untyped", "docker", "tls", "opaque"};
    }
    void storageAndConfigKeysSort()
    {
        checkSortCase();
    }

    // Helm releases: revisions numerically, chart by its name alone, releases without an update
    // date before every dated one.
    void helmReleaseKeysSort()
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QList<K8sRow> rows;
        // Adds a release's row to the list the four checks share. The status is the same for all,
        // and the date is optional, as a release may lack one.
        const auto add = [&](const char *name, const char *chart, const char *version, int revision,
                             std::optional<QDateTime> updated) {
            kube::HelmRelease release;
            release.name = QString::fromUtf8(name);
            release.namespaceName = QStringLiteral("shop");
            release.chart = QString::fromUtf8(chart);
            release.chartVersion = QString::fromUtf8(version);
            release.status = QStringLiteral("deployed");
            release.revision = revision;
            release.updatedAt = updated;
            rows << K8sKindRegistry::shared().table(K8sResource::helmReleases)->row(&release, now);
        };
        // As texts the revisions would run 10, 2, 9; the expected 2, 9, 10 shows that they compare
        // as numbers.
        add("ten", "nginx", "9.0.0", 10, now.addDays(-1));
        add("two", "nginx", "1.0.0", 2, std::nullopt);
        add("nine", "apache", "0.1.0", 9, now.addDays(-30));
        QCOMPARE(sortedRowNames(K8sResource::helmReleases, rows, u"revision"_s, true),
                 (QStringList{u"two"_s, u"nine"_s, u"ten"_s}));
        // ten and two share the chart nginx and keep their input order. With the version as part
        // of the key, 1.0.0 would put two ahead of ten.
        QCOMPARE(sortedRowNames(K8sResource::helmReleases, rows, u"chart"_s, true),
                 (QStringList{u"nine"_s, u"ten"_s, u"two"_s}));
        // two has no date and ranks below both that have one: first ascending, last descending.
        // nine was updated 30 days ago, ten yesterday.
        QCOMPARE(sortedRowNames(K8sResource::helmReleases, rows, u"updated"_s, true),
                 (QStringList{u"two"_s, u"nine"_s, u"ten"_s}));
        QCOMPARE(sortedRowNames(K8sResource::helmReleases, rows, u"updated"_s, false),
                 (QStringList{u"ten"_s, u"nine"_s, u"two"_s}));
    }

    // The workload, node, namespace and event tables sort by the keys their rows carry, with the
    // substitutes of missing fields; each case names its objects in their input order.
    void workloadKeysSort_data()
    {
        // One table of cases for several kinds. The entries of a list are the name, the text for
        // the metadata and the text for the rest, as objectList takes them; where both texts are
        // empty, the object consists of its kind and name and shows what missing fields count as.
        addSortCaseColumns();
        const auto list = objectList;
        using R = K8sResource;
        // The same three objects for each kind given below. The one without a namespace counts as
        // "default", which lies between "db" and "kube-system"; as an empty key it would come
        // first.
        const auto byNamespace = [&](const char *label, R resource, const char *kind) {
            QTest::newRow(label) << int(resource)
                                 << list(kind, {{{"kube", ",'namespace':'kube-system'", ""}},
                                                {{"none", "", ""}},
                                                {{"db", ",'namespace':'db'", ""}}})
                                 << "namespace" << true << QStringList{"db", "none", "kube"};
        };
        byNamespace("pod without namespace as default", R::pods, "Pod");
        byNamespace("deployment without namespace as default", R::deployments, "Deployment");
        byNamespace("stateful set without namespace as default", R::statefulSets, "StatefulSet");
        byNamespace("daemon set without namespace as default", R::daemonSets, "DaemonSet");
        byNamespace("job without namespace as default", R::jobs, "Job");
        byNamespace("cron job without namespace as default", R::cronJobs, "CronJob");
        byNamespace("replica set without namespace as default", R::replicaSets, "ReplicaSet");

        // bare has no status and nophase an empty one. Both count as Unknown, which sorts after
        // the four phases given, and they stay in input order.
        QTest::newRow("pod phase, missing as Unknown")
            << int(R::pods)
            << list("Pod", {{{"bare", "", ""}},
                            {{"running", "", ",'status':{'phase':'Running'}"}},
                            {{"nophase", "", ",'status':{}"}},
                            {{"succeeded", "", ",'status':{'phase':'Succeeded'}"}},
                            {{"failed", "", ",'status':{'phase':'Failed'}"}},
                            {{"pending", "", ",'status':{'phase':'Pending'}"}}})
            << "phase" << true << QStringList{"failed", "pending", "running", "succeeded", "bare", "nophase"};
        // Ready containers and restarts rank these pods in opposite ways: mixed has 2 ready and 3
        // + 2 = 5 restarts, one has 1 and 6, init has 3 and 4. The second container of mixed gives
        // no restart count and adds nothing.
        const QByteArray counted = list(
            "Pod", {{{"mixed", "",
                      ",'status':{'containerStatuses':[{'name':'a','ready':true,'restartCount':3},"
                      "{'name':'b','ready':false},{'name':'c','ready':true,'restartCount':2}]}"}},
                     {{"one", "", ",'status':{'containerStatuses':[{'name':'a','ready':true,'restartCount':6}]}"}},
                     {{"init", "",
                       ",'status':{'initContainerStatuses':[{'name':'i','ready':true,'restartCount':9}],"
                       "'containerStatuses':[{'name':'a','ready':true,'restartCount':4},"
                       "{'name':'b','ready':true},{'name':'c','ready':true}]}"}}});
        QTest::newRow("pod containers count the ready ones") << int(R::pods) << counted << "containers" << true
                                                             << QStringList{"one", "mixed", "init"};
        // The 9 restarts of the init container are left out: with them init would have 13 and come
        // last instead of first.
        QTest::newRow("pod restarts add the counts given") << int(R::pods) << counted << "restarts" << true
                                                           << QStringList{"init", "mixed", "one"};
        // sts lists an owner that does not control before the one that does. Its key is
        // StatefulSet/db; if the first owner were taken, it would be ReplicaSet/a and come before
        // rs. loose has an owner without the controller mark and counts as having none.
        QTest::newRow("pod controller: the first owner that controls")
            << int(R::pods)
            << list("Pod", {{{"sts", ",'ownerReferences':[{'kind':'ReplicaSet','name':'a','controller':false},"
                                     "{'kind':'StatefulSet','name':'db','controller':true}]", ""}},
                            {{"rs", ",'ownerReferences':[{'kind':'ReplicaSet','name':'z','controller':true}]", ""}},
                            {{"loose", ",'ownerReferences':[{'kind':'Job','name':'j'}]", ""}}})
            << "controller" << true << QStringList{"loose", "rs", "sts"};
        QTest::newRow("pod node and qos as text")
            << int(R::pods)
            << list("Pod", {{{"b", "", ",'spec':{'nodeName':'n2'}"}},
                            {{"none", "", ""}},
                            {{"a", "", ",'spec':{'nodeName':'n1'}"}}})
            << "node" << true << QStringList{"none", "a", "b"};
        // Here the first owner counts, even one that does not control: the set called first gets
        // a, which precedes b. Taking the controlling owner would give db, which sorts after b.
        QTest::newRow("replica set owner: the first owner, controller or not")
            << int(R::replicaSets)
            << list("ReplicaSet",
                    {{{"second", ",'ownerReferences':[{'kind':'Deployment','name':'b','controller':true}]", ""}},
                     {{"first", ",'ownerReferences':[{'kind':'ReplicaSet','name':'a','controller':false},"
                                "{'kind':'StatefulSet','name':'db','controller':true}]", ""}}})
            << "owner" << true << QStringList{"first", "second"};

        // A and D are ready, C says False, and B has no conditions at all. B and C share one key,
        // so a node that says nothing about readiness ranks with those that are not ready.
        const QByteArray nodes =
            list("Node", {{{"A", "", ",'status':{'conditions':[{'type':'Ready','status':'True'}]}"}},
                          {{"B", "", ""}},
                          {{"C", "", ",'status':{'conditions':[{'type':'Ready','status':'False'}]}"}},
                          {{"D", "", ",'status':{'conditions':[{'type':'Ready','status':'True'}]}"}}});
        QTest::newRow("node readiness ascending") << int(R::nodes) << nodes << "nodeStatus" << true
                                                  << QStringList{"B", "C", "A", "D"};
        QTest::newRow("node readiness descending") << int(R::nodes) << nodes << "nodeStatus" << false
                                                   << QStringList{"A", "D", "B", "C"};
        // A role is the part of the label's key after the slash, and several are joined in
        // alphabetical order, which gives cp "control-plane, master". A node without such a label
        // counts as worker and sorts after infra.
        QTest::newRow("node roles sorted and joined, none as worker")
            << int(R::nodes)
            << list("Node", {{{"plain", "", ""}},
                             {{"infra", ",'labels':{'node-role.kubernetes.io/infra':''}", ""}},
                             {{"cp", ",'labels':{'node-role.kubernetes.io/master':'',"
                                     "'node-role.kubernetes.io/control-plane':''}", ""}}})
            << "roles" << true << QStringList{"cp", "infra", "plain"};
        // minus is read as -1 and precedes the zeros. The word "two" cannot be read as a number
        // and counts as 0 like the missing value, so none and word keep their input order.
        QTest::newRow("node gpus, missing or unreadable as 0, a number as it reads")
            << int(R::nodes)
            << list("Node", {{{"two", "", ",'status':{'capacity':{'nvidia.com/gpu':'2'}}"}},
                             {{"none", "", ""}},
                             {{"word", "", ",'status':{'capacity':{'nvidia.com/gpu':'two'}}"}},
                             {{"minus", "", ",'status':{'capacity':{'nvidia.com/gpu':'-1'}}"}}})
            << "gpu" << true << QStringList{"minus", "none", "word", "two"};
        // At the first difference 2 stands against 3, so v1.29.9 precedes v1.30.1. The node
        // without node information has an empty key and leads.
        QTest::newRow("node kubelet version as text")
            << int(R::nodes)
            << list("Node", {{{"new", "", ",'status':{'nodeInfo':{'kubeletVersion':'v1.30.1'}}"}},
                             {{"old", "", ",'status':{'nodeInfo':{'kubeletVersion':'v1.29.9'}}"}},
                             {{"none", "", ""}}})
            << "version" << true << QStringList{"none", "old", "new"};

        // Here the whole status is missing, which counts as 0 ready replicas.
        QTest::newRow("deployment ready, missing as 0")
            << int(R::deployments)
            << list("Deployment", {{{"three", "", ",'status':{'readyReplicas':3}"}},
                                   {{"none", "", ""}},
                                   {{"one", "", ",'status':{'readyReplicas':1}"}}})
            << "ready" << true << QStringList{"none", "one", "three"};
        // Here the status is there but lacks the count, the other way in which the number can be
        // missing.
        QTest::newRow("deployment available, missing as 0")
            << int(R::deployments)
            << list("Deployment", {{{"two", "", ",'status':{'availableReplicas':2}"}},
                                   {{"none", "", ",'status':{}"}}})
            << "available" << true << QStringList{"none", "two"};
        // The number sorted by comes from the status, so a set that has no status yet counts as 0.
        QTest::newRow("daemon set desired")
            << int(R::daemonSets)
            << list("DaemonSet", {{{"five", "", ",'status':{'desiredNumberScheduled':5}"}},
                                  {{"none", "", ""}},
                                  {{"two", "", ",'status':{'desiredNumberScheduled':2}"}}})
            << "desired" << true << QStringList{"none", "two", "five"};
        QTest::newRow("daemon set ready, descending")
            << int(R::daemonSets)
            << list("DaemonSet", {{{"none", "", ""}}, {{"four", "", ",'status':{'numberReady':4}"}}})
            << "ready" << false << QStringList{"four", "none"};
        QTest::newRow("job failed, missing as 0")
            << int(R::jobs)
            << list("Job", {{{"many", "", ",'status':{'failed':4}"}},
                            {{"none", "", ""}},
                            {{"once", "", ",'status':{'failed':1}"}}})
            << "failed" << true << QStringList{"none", "once", "many"};
        QTest::newRow("job succeeded")
            << int(R::jobs)
            << list("Job", {{{"done", "", ",'status':{'succeeded':1}"}}, {{"none", "", ""}}})
            << "succeeded" << true << QStringList{"none", "done"};
        // The schedule is not interpreted: the star (42) has a lower code point than the 0 (48),
        // so every5 precedes hourly, and the missing schedule is the empty key.
        QTest::newRow("cron job schedule as written")
            << int(R::cronJobs)
            << list("CronJob", {{{"hourly", "", ",'spec':{'schedule':'0 * * * *'}"}},
                                {{"none", "", ""}},
                                {{"every5", "", ",'spec':{'schedule':'*/5 * * * *'}"}}})
            << "schedule" << true << QStringList{"none", "every5", "hourly"};
        // Unlike a pod's missing phase, which counts as Unknown and sorts behind, a namespace's
        // missing phase has no word of its own and sorts in front.
        QTest::newRow("namespace phase, missing as empty")
            << int(R::namespaces)
            << list("Namespace", {{{"ending", "", ",'status':{'phase':'Terminating'}"}},
                                  {{"active", "", ",'status':{'phase':'Active'}"}},
                                  {{"none", "", ""}}})
            << "phase" << true << QStringList{"none", "active", "ending"};
        // e3 names no object and has an empty key; then api precedes web.
        QTest::newRow("event object by name alone")
            << int(R::events)
            << list("Event", {{{"e1", "", ",'involvedObject':{'kind':'Pod','name':'web'}"}},
                              {{"e2", "", ",'involvedObject':{'kind':'Node','name':'api'}"}},
                              {{"e3", "", ""}}})
            << "object" << true << QStringList{"e3", "e2", "e1"};
        // The last times run against the creation times: sorted by them, later would come first.
        QTest::newRow("event age by the event's own creation")
            << int(R::events)
            << list("Event", {{{"later", ",'creationTimestamp':'2026-05-02T10:00:00Z'",
                                ",'lastTimestamp':'2026-01-01T00:00:00Z'"}},
                              {{"earlier", ",'creationTimestamp':'2026-05-01T10:00:00Z'",
                                ",'lastTimestamp':'2026-09-01T00:00:00Z'"}}})
            << "age" << true << QStringList{"earlier", "later"};
        QTest::newRow("event type and reason as text")
            << int(R::events)
            << list("Event", {{{"w", "", ",'type':'Warning','reason':'BackOff'"}},
                              {{"n", "", ",'type':'Normal','reason':'Pulled'"}}})
            << "type" << true << QStringList{"n", "w"};
    }
    void workloadKeysSort()
    {
        checkSortCase();
    }

    // The network and access tables sort by the keys their rows carry: texts by code point,
    // counts as numbers, flags false first, missing fields by their stand-ins, ties in incoming
    // order both ways; each case names its objects in their input order.
    void networkAndAccessKeysSort_data()
    {
        addSortCaseColumns();
        const auto list = objectList;
        using R = K8sResource;
        // Shortens the cases that follow. After the label, the arguments come in the order in
        // which addSortCaseColumns declares the columns, so a case reads as kind, objects, column,
        // direction, order.
        const auto row = [](const char *label, R kind, const QByteArray &objects, const char *column, bool ascending,
                            const QStringList &order) {
            QTest::newRow(label) << int(kind) << objects << QString::fromLatin1(column) << ascending << order;
        };

        // Services.
        row("service without type among ClusterIP", R::services,
            list("Service", {{{"np", "", ",'spec':{'type':'NodePort'}"}},
                             {{"bare", "", ""}},
                             {{"lb", "", ",'spec':{'type':'LoadBalancer'}"}},
                             {{"cip", "", ",'spec':{'type':'ClusterIP'}"}}}),
            "type", true, {"bare", "cip", "lb", "np"});
        // The addresses are not compared as numbers: at the first difference 1 stands against 9,
        // so the one ending in 10 precedes the one ending in 9. The capital N of None comes after
        // all digits.
        row("cluster IPs as text, None after digits", R::services,
            list("Service", {{{"none", "", ",'spec':{'clusterIP':'None'}"}},
                             {{"nine", "", ",'spec':{'clusterIP':'10.0.0.9'}"}},
                             {{"ten", "", ",'spec':{'clusterIP':'10.0.0.10'}"}}}),
            "clusterIP", true, {"ten", "nine", "none"});
        // both has an external address that starts with 5 and a balancer address that starts with
        // 1. It lands after lb, whose address starts with 3, so its own external address was
        // taken. host has nothing but a hostname, and its letters sort after the digits.
        row("external IP wins over the balancer, hostname stands in", R::services,
            list("Service", {{{"both", "",
                               ",'spec':{'externalIPs':['5.5.5.5']},"
                               "'status':{'loadBalancer':{'ingress':[{'ip':'1.1.1.1'}]}}"}},
                             {{"host", "", ",'status':{'loadBalancer':{'ingress':[{'hostname':'a.example'}]}}"}},
                             {{"lb", "", ",'status':{'loadBalancer':{'ingress':[{'ip':'3.3.3.3'}]}}"}}}),
            "externalIP", true, {"lb", "both", "host"});
        // nodeport and cluster list the same port and node port and differ in their type alone. If
        // cluster showed its node port too, the two would tie and nodeport, which is earlier in
        // the input, would come before it.
        row("node port only in NodePort services, five ports end in +2", R::services,
            list("Service", {{{"nodeport", "", ",'spec':{'type':'NodePort','ports':[{'port':80,'nodePort':30080}]}"}},
                             {{"cluster", "", ",'spec':{'type':'ClusterIP','ports':[{'port':80,'nodePort':30080}]}"}},
                             {{"many", "",
                               ",'spec':{'ports':[{'port':80},{'port':81},{'port':82},{'port':83},{'port':84}]}"}}}),
            "ports", true, {"cluster", "many", "nodeport"});
        // bare counts as None and ties with the service that says so; ClientIP precedes both by
        // its first letter.
        row("affinity missing as None", R::services,
            list("Service", {{{"client", "", ",'spec':{'sessionAffinity':'ClientIP'}"}},
                             {{"bare", "", ""}},
                             {{"none", "", ",'spec':{'sessionAffinity':'None'}"}}}),
            "affinity", true, {"client", "bare", "none"});
        // Missing counts as "default", between "db" and "kube-system", as in the workload tables.
        row("service namespace missing as default", R::services,
            list("Service", {{{"kube", ",'namespace':'kube-system'", ""}},
                             {{"none", "", ""}},
                             {{"db", ",'namespace':'db'", ""}}}),
            "namespace", true, {"db", "none", "kube"});

        // Ingresses.
        const QByteArray tls = list("Ingress", {{{"with", "", ",'spec':{'tls':[{'hosts':['a']}]}"}},
                                                 {{"empty", "", ",'spec':{'tls':[]}"}},
                                                 {{"bare", "", ""}}});
        // An empty TLS list is the same as none, so empty and bare tie and keep their order in
        // both directions.
        row("ingress without TLS first", R::ingresses, tls, "tls", true, {"empty", "bare", "with"});
        row("ingress with TLS first descending", R::ingresses, tls, "tls", false, {"with", "empty", "bare"});
        // nohttp has the most rules, three, but no path in them and counts 0. two adds up one path
        // from each of its two rules.
        row("ingress paths counted over rules", R::ingresses,
            list("Ingress", {{{"two", "",
                               ",'spec':{'rules':[{'http':{'paths':[{'path':'/a'}]}},"
                               "{'host':'x','http':{'paths':[{'path':'/b'}]}}]}"}},
                             {{"nohttp", "", ",'spec':{'rules':[{'host':'a'},{'host':'b'},{'host':'c'}]}"}},
                             {{"one", "", ",'spec':{'rules':[{'http':{'paths':[{'path':'/'}]}}]}"}}}),
            "paths", true, {"nohttp", "one", "two"});
        // Empty rule objects count as well: what is counted is the length of the list, not what
        // the rules say.
        row("ingress rules counted", R::ingresses,
            list("Ingress", {{{"three", "", ",'spec':{'rules':[{},{},{}]}"}},
                             {{"bare", "", ""}},
                             {{"one", "", ",'spec':{'rules':[{}]}"}}}),
            "rules", true, {"bare", "one", "three"});
        row("ingress without rules first by hosts", R::ingresses,
            list("Ingress", {{{"b", "", ",'spec':{'rules':[{'host':'b.example'},{'host':'a.example'}]}"}},
                             {{"a", "", ",'spec':{'rules':[{'host':'a.example'}]}"}},
                             {{"bare", "", ""}}}),
            "hosts", true, {"bare", "a", "b"});
        row("ingress class from the field alone", R::ingresses,
            list("Ingress", {{{"nginx", "", ",'spec':{'ingressClassName':'nginx'}"}},
                             {{"annotated", ",'annotations':{'kubernetes.io/ingress.class':'aaa'}", ""}},
                             {{"alb", "", ",'spec':{'ingressClassName':'alb'}"}}}),
            "class", true, {"annotated", "alb", "nginx"});

        // Ingress classes.
        const QByteArray classes =
            list("IngressClass",
                 {{{"default", ",'annotations':{'ingressclass.kubernetes.io/is-default-class':'true'}",
                    ""}},
                  {{"capital", ",'annotations':{'ingressclass.kubernetes.io/is-default-class':'True'}",
                    ""}},
                  {{"plain", "", ""}}});
        // The annotation must read exactly "true". capital therefore counts as an ordinary class
        // and ties with plain.
        row("default class last, True is not true", R::ingressClasses, classes, "isDefault", true,
            {"capital", "plain", "default"});
        row("default class first descending", R::ingressClasses, classes, "isDefault", false,
            {"default", "capital", "plain"});

        // Endpoints.
        row("ready count skips the not-ready addresses", R::endpoints,
            list("Endpoints", {{{"two", "", ",'subsets':[{'addresses':[{'ip':'10.0.0.1'}]},{'addresses':[{'ip':'10.0.0.2'}]}]"}},
                               {{"notready", "", ",'subsets':[{'notReadyAddresses':[{'ip':'10.0.0.3'},{'ip':'10.0.0.4'}]}]"}},
                               {{"one", "", ",'subsets':[{'addresses':[{'ip':'10.0.0.5'}]}]"}}}),
            "ready", true, {"notready", "one", "two"});
        // http lists port 80 in two subsets and ties with eighty, so a repeated port is written
        // once. mixed precedes both, so its 8 must lead: a text that starts with 80 and goes on
        // could not be less than "80" alone. https starts with a 4.
        row("endpoint ports as text, duplicates once", R::endpoints,
            list("Endpoints", {{{"http", "", ",'subsets':[{'ports':[{'port':80}]},{'ports':[{'port':80}]}]"}},
                               {{"eighty", "", ",'subsets':[{'ports':[{'port':80}]}]"}},
                               {{"https", "", ",'subsets':[{'ports':[{'port':443},{'port':8443}]}]"}},
                               {{"mixed", "", ",'subsets':[{'ports':[{'port':80}]},{'ports':[{'port':80},{'port':8}]}]"}}}),
            "ports", true, {"https", "mixed", "http", "eighty"});
        // notready has an address, but not a ready one; its text is empty and sorts first.
        row("endpoints text, not-ready only is empty", R::endpoints,
            list("Endpoints", {{{"b", "", ",'subsets':[{'addresses':[{'ip':'10.0.0.2'}]}]"}},
                               {{"notready", "", ",'subsets':[{'notReadyAddresses':[{'ip':'10.0.0.1'}]}]"}},
                               {{"a", "", ",'subsets':[{'addresses':[{'ip':'10.0.0.1'}]}]"}}}),
            "endpoints", true, {"notready", "a", "b"});

        // Endpoint slices.
        row("slice without address type among IPv4", R::endpointSlices,
            list("EndpointSlice", {{{"v6", "", ",'addressType':'IPv6'"}},
                                   {{"bare", "", ""}},
                                   {{"fqdn", "", ",'addressType':'FQDN'"}},
                                   {{"v4", "", ",'addressType':'IPv4'"}}}),
            "addrType", true, {"fqdn", "bare", "v4", "v6"});
        // three has an endpoint that is not ready and still counts 3; the single endpoint of one
        // is not ready either and counts 1.
        row("slice endpoints counted ready or not", R::endpointSlices,
            list("EndpointSlice", {{{"three", "", ",'endpoints':[{'addresses':['a']},{'addresses':['b'],'conditions':{'ready':false}},{'addresses':['c']}]"}},
                                   {{"none", "", ""}},
                                   {{"one", "", ",'endpoints':[{'addresses':['a'],'conditions':{'ready':false}}]"}}}),
            "endpoints", true, {"none", "one", "three"});
        // A slice names its service in a label and not in a field of its own, so one without the
        // label has an empty key and leads.
        row("slice service from its label", R::endpointSlices,
            list("EndpointSlice", {{{"web", ",'labels':{'kubernetes.io/service-name':'web'}", ""}},
                                   {{"bare", "", ""}},
                                   {{"api", ",'labels':{'kubernetes.io/service-name':'api'}", ""}}}),
            "service", true, {"bare", "api", "web"});
        row("slice manager from its label", R::endpointSlices,
            list("EndpointSlice", {{{"mirror", ",'labels':{'endpointslice.kubernetes.io/managed-by':'mirror'}", ""}},
                                   {{"ctrl", ",'labels':{'endpointslice.kubernetes.io/managed-by':'ctrl'}", ""}}}),
            "managedBy", true, {"ctrl", "mirror"});

        // Network policies.
        row("empty selector as <all pods>: after digits, before letters", R::networkPolicies,
            list("NetworkPolicy", {{{"letter", "", ",'spec':{'podSelector':{'matchLabels':{'app':'web'}}}"}},
                                   {{"all", "", ",'spec':{'podSelector':{}}"}},
                                   {{"digit", "", ",'spec':{'podSelector':{'matchLabels':{'1x':'y'}}}"}}}),
            "selector", true, {"digit", "all", "letter"});
        // multi writes tier before app. In key order its text begins with app and precedes b; as
        // written it would begin with tier and follow.
        row("selector labels sorted by key", R::networkPolicies,
            list("NetworkPolicy", {{{"single", "", ",'spec':{'podSelector':{'matchLabels':{'b':'1'}}}"}},
                                   {{"multi", "", ",'spec':{'podSelector':{'matchLabels':{'tier':'a','app':'z'}}}"}}}),
            "selector", true, {"multi", "single"});
        // A policy that gives no types is treated as one for Ingress, so declared and bare tie and
        // keep their order in both directions. egress names both types and has the greater text.
        const QByteArray types =
            list("NetworkPolicy", {{{"egress", "", ",'spec':{'policyTypes':['Ingress','Egress']}"}},
                                   {{"declared", "", ",'spec':{'policyTypes':['Ingress']}"}},
                                   {{"bare", "", ""}}});
        row("missing policy types equal Ingress", R::networkPolicies, types, "types", true,
            {"declared", "bare", "egress"});
        row("missing policy types equal Ingress descending", R::networkPolicies, types, "types", false,
            {"egress", "declared", "bare"});
        // one has three egress rules as well. Added to its single ingress rule they would make 4
        // and put it after two.
        row("ingress rules counted", R::networkPolicies,
            list("NetworkPolicy", {{{"two", "", ",'spec':{'ingress':[{},{}]}"}},
                                   {{"bare", "", ""}},
                                   {{"one", "", ",'spec':{'ingress':[{}],'egress':[{},{},{}]}"}}}),
            "ingress", true, {"bare", "one", "two"});

        // Service accounts.
        const QByteArray accounts =
            list("ServiceAccount", {{{"on", "", ",'automountServiceAccountToken':true"}},
                                    {{"off", "", ",'automountServiceAccountToken':false"}},
                                    {{"absent", "", ""}}});
        // on and absent tie at true and stay in input order both ways. off, the single false, is
        // first ascending and last descending.
        row("automount absent counts as true", R::serviceAccounts, accounts, "automount", true,
            {"off", "on", "absent"});
        row("automount false last descending", R::serviceAccounts, accounts, "automount", false,
            {"on", "absent", "off"});
        // Missing counts as "default", which by text lies between "backend" and "dev".
        row("account without namespace between backend and dev", R::serviceAccounts,
            list("ServiceAccount", {{{"dev", ",'namespace':'dev'", ""}},
                                    {{"none", "", ""}},
                                    {{"backend", ",'namespace':'backend'", ""}}}),
            "namespace", true, {"backend", "none", "dev"});
        // bare has three ordinary secrets and no pull secret. It comes first with 0, so the two
        // lists are counted apart.
        row("secrets and pulls counted", R::serviceAccounts,
            list("ServiceAccount", {{{"two", "", ",'imagePullSecrets':[{},{}]"}},
                                    {{"bare", "", ",'secrets':[{},{},{}]"}},
                                    {{"one", "", ",'imagePullSecrets':[{}]"}}}),
            "pulls", true, {"bare", "one", "two"});

        // Roles and cluster roles.
        const QByteArray rules = list("Role", {{{"first", "", ",'rules':[{},{}]"}},
                                               {{"second", "", ",'rules':[{},{}]"}},
                                               {{"one", "", ",'rules':[{}]"}}});
        // first and second have two rules each. They stay in input order here and in the
        // descending case below, where a reversed list would turn them around.
        row("equal rule counts keep their order", R::roles, rules, "rules", true, {"one", "first", "second"});
        row("equal rule counts keep their order descending", R::roles, rules, "rules", false,
            {"first", "second", "one"});
        // repeat names pods in two rules but has 2 distinct resources. cased has 3, because Pods
        // and pods are different names.
        row("distinct resources, case kept apart", R::roles,
            list("Role", {{{"repeat", "", ",'rules':[{'resources':['pods','secrets']},{'resources':['pods']}]"}},
                          {{"cased", "", ",'rules':[{'resources':['pods','Pods','secrets']}]"}},
                          {{"single", "", ",'rules':[{'resources':['pods']}]"}}}),
            "resources", true, {"single", "repeat", "cased"});
        // A star among the API groups is enough to raise the key, even though the rule's verb is a
        // plain get. A role without rules ties with plain.
        row("wildcard in api groups counts", R::clusterRoles,
            list("ClusterRole", {{{"groups", "", ",'rules':[{'apiGroups':['*'],'verbs':['get']}]"}},
                                 {{"plain", "", ",'rules':[{'apiGroups':[''],'verbs':['get']}]"}},
                                 {{"norules", "", ""}}}),
            "warn", true, {"plain", "norules", "groups"});
        // What counts is that the aggregation rule is there; its content may be empty.
        row("an empty aggregation rule counts", R::clusterRoles,
            list("ClusterRole", {{{"agg", "", ",'aggregationRule':{}"}}, {{"plain", "", ""}}}),
            "aggregated", true, {"plain", "agg"});
        row("cluster role age oldest first, none before", R::clusterRoles,
            list("ClusterRole", {{{"jan24", ",'creationTimestamp':'2024-01-10T00:00:00Z'", ""}},
                                 {{"may23", ",'creationTimestamp':'2023-05-10T00:00:00Z'", ""}},
                                 {{"none", "", ""}}}),
            "age", true, {"none", "may23", "jan24"});

        // Bindings.
        row("subjects summary of the first three", R::roleBindings,
            list("RoleBinding", {{{"four", "",
                                   ",'subjects':[{'kind':'User','name':'alice'},{'kind':'Group','name':'ops'},"
                                   "{'kind':'ServiceAccount','name':'ci'},{'kind':'User','name':'aaa'}]"}},
                                 {{"three", "",
                                   ",'subjects':[{'kind':'User','name':'alice'},{'kind':'Group','name':'ops'},"
                                   "{'kind':'ServiceAccount','name':'ci'}]"}}}),
            "subjects", true, {"four", "three"});
        // A question mark (63) stands in for the missing kind and comes before the capitals G (71)
        // and U (85).
        row("subject without kind as ?", R::roleBindings,
            list("RoleBinding", {{{"user", "", ",'subjects':[{'kind':'User','name':'a'}]"}},
                                 {{"nokind", "", ",'subjects':[{'name':'a'}]"}},
                                 {{"group", "", ",'subjects':[{'kind':'Group','name':'a'}]"}}}),
            "subjects", true, {"nokind", "group", "user"});
        // The key is the role's name without its kind, so admin precedes view. With the kind in
        // front, ClusterRole would precede Role and turn the two around.
        row("binding without roleRef first by role", R::clusterRoleBindings,
            list("ClusterRoleBinding", {{{"view", "", ",'roleRef':{'kind':'ClusterRole','name':'view'}"}},
                                        {{"bare", "", ""}},
                                        {{"admin", "", ",'roleRef':{'kind':'Role','name':'admin'}"}}}),
            "role", true, {"bare", "admin", "view"});
        row("subjects counted", R::clusterRoleBindings,
            list("ClusterRoleBinding", {{{"two", "", ",'subjects':[{'name':'a'},{'name':'b'}]"}},
                                        {{"bare", "", ""}},
                                        {{"one", "", ",'subjects':[{'name':'a'}]"}}}),
            "subjectCount", true, {"bare", "one", "two"});
    }
    void networkAndAccessKeysSort()
    {
        checkSortCase();
    }

    // The policy tables: autoscaler targets compare as the text they show, budget selectors as
    // their labels in key order, limit-range figures as quantities of the item that governs
    // containers, and missing counts as 0.
    void policyKeysSort_data()
    {
        addSortCaseColumns();
        const auto list = objectList;
        using R = K8sResource;
        const auto row = [](const char *label, R kind, const QByteArray &objects, const char *column, bool ascending,
                            const QStringList &order) {
            QTest::newRow(label) << int(kind) << objects << QString::fromLatin1(column) << ascending << order;
        };
        // Builds an autoscaler spec with two cpu metrics. The first has the type Pods and a
        // utilization of 1, and must be passed over because it is no Resource metric. The target
        // handed in goes into the second.
        const auto cpu = [](const char *target) {
            return QByteArray(",'spec':{'metrics':[{'type':'Pods','resource':{'name':'cpu','target':{'averageUtilization':1}}},"
                              "{'type':'Resource','resource':{'name':'cpu','target':{")
                + target + "}}}]}";
        };
        // The targets compare as texts, so 100 precedes 200m and that precedes 80. none has no
        // spec, and neither has a target without a figure; both show the dash. The pointers from
        // constData stay valid because the temporary arrays live until the whole statement ends,
        // and by then list has copied their bytes.
        const QByteArray hpas = list("HorizontalPodAutoscaler",
                                     {{{"none", "", ""}},
                                      {{"eighty", "", cpu("'averageUtilization':80").constData()}},
                                      {{"value", "", cpu("'averageValue':'200m'").constData()}},
                                      {{"hundred", "", cpu("'averageUtilization':100,'averageValue':'1'").constData()}},
                                      {{"neither", "", cpu("'type':'Utilization'").constData()}}});
        row("cpu targets as text, the dash last", R::hpas, hpas, "cpuTarget", true,
            {"hundred", "value", "eighty", "none", "neither"});
        // none and neither share the dash, so at the top of the descending order they are still as
        // they came.
        row("cpu targets descending", R::hpas, hpas, "cpuTarget", false, {"none", "neither", "eighty", "value", "hundred"});
        // A target without a kind counts as no target: it has the empty text as its key, as
        // rowsFillTheirColumns also checks, whatever its name is.
        row("scale target without a kind first", R::hpas,
            list("HorizontalPodAutoscaler",
                 {{{"web", "", ",'spec':{'scaleTargetRef':{'kind':'Deployment','name':'web'}}"}},
                  {{"kindless", "", ",'spec':{'scaleTargetRef':{'name':'api'}}"}},
                  {{"db", "", ",'spec':{'scaleTargetRef':{'kind':'Deployment','name':'db'}}"}}}),
            "target", true, {"kindless", "db", "web"});
        row("replicas 0 without status", R::hpas,
            list("HorizontalPodAutoscaler", {{{"three", "", ",'status':{'currentReplicas':3}"}},
                                             {{"bare", "", ""}},
                                             {{"one", "", ",'status':{'currentReplicas':1}"}}}),
            "replicas", true, {"bare", "one", "three"});

        // expr selects by expressions and has no labels, so its key is empty. tier writes its tier
        // label before app; in key order its text starts with the same app label as that of api
        // and goes on, which places it after.
        row("selector by its labels in key order", R::pdbs,
            list("PodDisruptionBudget",
                 {{{"tier", "", ",'spec':{'selector':{'matchLabels':{'tier':'front','app':'web'}}}"}},
                  {{"api", "", ",'spec':{'selector':{'matchLabels':{'app':'web'}}}"}},
                  {{"expr", "", ",'spec':{'selector':{'matchExpressions':[{'key':'app','operator':'Exists'}]}}"}}}),
            "selector", true, {"expr", "api", "tier"});
        row("allowed 0 without status", R::pdbs,
            list("PodDisruptionBudget", {{{"two", "", ",'status':{'disruptionsAllowed':2,'currentHealthy':1}"}},
                                         {{"bare", "", ""}}}),
            "allowed", true, {"bare", "two"});

        // pod bounds pods and not containers, so its 100 does not count and it ranks lowest. In
        // half the second item has no type and is taken as the one for containers: 500m is 0.5,
        // below the 2 of two. The 8 of its pod item would have put it last.
        const QByteArray ranges =
            list("LimitRange", {{{"two", "", ",'spec':{'limits':[{'type':'Container','max':{'cpu':'2'}}]}"}},
                                {{"pod", "", ",'spec':{'limits':[{'type':'Pod','max':{'cpu':'100'}}]}"}},
                                {{"half", "", ",'spec':{'limits':[{'type':'Pod','max':{'cpu':'8'}},{'max':{'cpu':'500m'}}]}"}}});
        row("max cpu by quantity of the container item", R::limitRanges, ranges, "maxCPU", true, {"pod", "half", "two"});
        row("types text in order", R::limitRanges,
            list("LimitRange", {{{"both", "", ",'spec':{'limits':[{'type':'Pod'},{'type':'Container'},{'type':'Pod'}]}"}},
                                {{"none", "", ""}},
                                {{"claim", "", ",'spec':{'limits':[{'type':'PersistentVolumeClaim'}]}"}}}),
            "types", true, {"none", "both", "claim"});

        const QByteArray controllers = list("ReplicationController", {{{"three", "", ",'spec':{'replicas':3}"}},
                                                                      {{"bare", "", ""}},
                                                                      {{"one", "", ",'spec':{'replicas':1}"}}});
        row("desired 0 without spec", R::replicationControllers, controllers, "desired", true, {"bare", "one", "three"});
        // The creation timestamp compares as the text the server sent, also one that is no time.
        row("age by the timestamp's text", R::replicationControllers,
            list("ReplicationController", {{{"jan", ",'creationTimestamp':'2024-01-31T10:00:00Z'", ""}},
                                           {{"odd", ",'creationTimestamp':'unknown'", ""}},
                                           {{"none", "", ""}},
                                           {{"may", ",'creationTimestamp':'2023-05-02T08:00:00Z'", ""}}}),
            "age", true, {"none", "may", "jan", "odd"});
    }
    void policyKeysSort()
    {
        checkSortCase();
    }

    // The applications table: managed by "Helm / " and the release name, else the grouping's
    // word; the version from the app or chart version, a workload's label or the first pod's tag.
    void applicationKeysSort()
    {
        // A bare application with a name and a namespace; the objects below each add what their
        // case needs.
        const auto app = [](const QString &name) {
            kube::KubernetesApplication made;
            made.name = name;
            made.namespaceName = QStringLiteral("shop");
            return made;
        };
        // released and helm have the same kind of source, but released also carries the release
        // itself. That gives it the longer text, with the release's name, which sorts right after
        // the plain word of helm.
        kube::KubernetesApplication released = app(u"released"_s);
        released.source = kube::HelmSource{u"web"_s};
        kube::HelmRelease release;
        release.name = u"web"_s;
        released.helmRelease = release;
        kube::KubernetesApplication helm = app(u"helm"_s);
        helm.source = kube::HelmSource{u"web"_s};
        kube::KubernetesApplication label = app(u"label"_s);
        label.source = kube::LabelNameSource{u"web"_s};
        kube::KubernetesApplication instance = app(u"instance"_s);
        instance.source = kube::LabelInstanceSource{u"web"_s};
        kube::KubernetesApplication workload = app(u"workload"_s);
        workload.source = kube::WorkloadSource{};
        QCOMPARE(sortedApplications({workload, label, released, instance, helm}, u"managedBy"_s, true),
                 (QStringList{"helm", "released", "instance", "label", "workload"}));

        // Makes an application that has a pod and nothing else, so its version can come only from
        // the pod's image.
        const auto withImage = [&](const QString &name, const QString &image) {
            kube::KubernetesApplication made = app(name);
            made.pods.append(std::make_shared<const kube::Pod>(decodedObject<kube::Pod>(
                QByteArray("{\"spec\":{\"containers\":[{\"name\":\"a\",\"image\":\"") + image.toUtf8() + "\"}]}}")));
            return made;
        };
        // chart has both versions. It ends up after the application tagged 2.4, so the app version
        // 3.0 was used and not the chart version 1.0, which would come before.
        kube::KubernetesApplication chart = app(u"chart"_s);
        chart.editParts().chartVersion = u"1.0"_s;
        chart.editParts().appVersion = u"3.0"_s;
        // The tagged image has a colon before its registry's port as well as one before the tag.
        // Its version is 2.4: a text beginning with the port's 5 would sort after 3.0. An image
        // without a tag has an empty key and leads.
        QCOMPARE(sortedApplications({chart, withImage(u"tagged"_s, u"registry.local:5000/team/app:2.4"_s),
                                     withImage(u"untagged"_s, u"nginx"_s)},
                                    u"version"_s, true),
                 (QStringList{"untagged", "tagged", "chart"}));

        // lone has no workload to take a time from and gets the empty key; deployed takes the
        // creation time of its deployment.
        kube::KubernetesApplication lone = app(u"lone"_s);
        kube::KubernetesApplication deployed = app(u"deployed"_s);
        deployed.editParts().deployments.append(decodedObject<kube::Deployment>(
            R"({"metadata":{"name":"d","creationTimestamp":"2025-01-01T00:00:00Z"}})"));
        QCOMPARE(sortedApplications({deployed, lone}, u"age"_s, true), (QStringList{"lone", "deployed"}));
    }

    // The pods, nodes and deployments tables as wide as the window's default size and at
    // narrower widths: every label whole, the name column at least 280, and sideways scrolling
    // where the columns do not fit.
    // Every cell but the one in the last place on screen carries a rule at its trailing edge,
    // also after the columns were reordered: the column moved off the end gains one and the
    // column now last has none.
    void cellRulesFollowTheScreenOrder()
    {
        ShownSmallTable shown(*m_settings, {keyedRow("a", 5)});
        QVERIFY(QTest::qWaitForWindowExposed(&shown.view));
        K8sColumnLayout &layout = shown.layout;
        K8sResourceTableView &view = shown.view;
        const K8sResourceFilterProxy &proxy = shown.proxy;
        // Puts restarts before namespace, so namespace is the last column on screen while restarts
        // keeps the highest logical index, 3. A rule left out by logical index would now be
        // missing at restarts instead of at namespace.
        layout.moveColumn(QStringLiteral("restarts"), QStringLiteral("namespace"));
        K8sTableHeader &header = *view.header();
        QTRY_COMPARE(visualIds(header), (QStringList{"status", "name", "restarts", "namespace"}));
        // Scaled back to the viewport's logical size, so that the coordinates of visualRect can be
        // used as pixel positions at any device pixel ratio.
        const QImage rows = view.viewport()->grab().toImage().scaled(view.viewport()->size());
        // A rule is there when the cell's last pixel differs in colour from one three pixels
        // further in. Both samples are taken two pixels below the cell's top edge, away from the
        // text in the middle of the 36-pixel row.
        const auto ruled = [&](const char *id) {
            const QRect cell = view.visualRect(proxy.index(0, header.sectionOf(id)));
            return rows.pixelColor(cell.right(), cell.top() + 2) != rows.pixelColor(cell.right() - 3, cell.top() + 2);
        };
        QVERIFY(ruled("status"));
        QVERIFY(ruled("restarts"));
        QVERIFY(!ruled("namespace"));
    }

    // Shows the pages of three kinds at three sizes and compares the layout with widths worked out
    // here. Page and layout are made anew for each kind, while the sizes run from large to small
    // on the same page, so shrinking a shown table is covered as well.
    void headerLabelsNeverClip()
    {
        WorkspaceFixture f;
        for (const K8sResource resource : {K8sResource::pods, K8sResource::nodes, K8sResource::deployments}) {
            const K8sKindTable &kind = *K8sKindRegistry::shared().table(resource);
            K8sColumnLayout layout(kind.layoutKey, kind.columns, *m_settings);
            K8sKindPage page(f.store, f.record.id, kind, layout, nullptr);
            // Sums up the columns that have a set width, which the name column has to leave room
            // for.
            double others = 0;
            for (const K8sColumn &column : kind.columns)
                others += column.isFlexible ? 0 : column.width;
            for (const QSize size : {QSize(1440, 900), QSize(900, 500), QSize(600, 400)}) {
                page.resize(size);
                page.show();
                QVERIFY(QTest::qWaitForWindowExposed(&page));
                K8sTableHeader &header = *page.table()->header();
                // The room left for the name: the viewport less the other columns less 28 for the
                // 14-pixel insets at both ends, kept between 280 and 480. In a viewport 1440 wide
                // the pods leave 1440 - 824 - 28 = 588, so the name stops at 480; at 900 they
                // leave 48 and it still gets 280.
                const double flexible = std::clamp(page.table()->viewport()->width() - others - 28, 280.0, 480.0);
                // The layout may follow the resize only after further events, so the value is
                // polled. The checks below rely on it having settled.
                QTRY_COMPARE(layout.resolvedFlexWidth(), flexible);
                // The width a label needs depends on the font in use, so this loop catches a
                // column whose set width is too small on the machine that runs the test.
                for (int section = 0; section < header.count(); ++section)
                    QVERIFY2(header.sectionSize(section) >= header.labelFitWidth(header.columnAt(section)),
                             qPrintable(header.columnAt(section).id));
                QCOMPARE(header.sectionSize(header.sectionOf("name")), int(flexible));
                // A scroll range and columns wider than the viewport have to go together: no range
                // without need, and no columns out of reach.
                QCOMPARE(page.table()->horizontalScrollBar()->maximum() > 0,
                         header.length() > page.table()->viewport()->width());
                saveShot(page, QStringLiteral("%1-%2").arg(toRaw(resource)).arg(size.width()));
            }
            if (resource != K8sResource::pods)
                continue;
            // Reordering and sorting go through the layout, and the header has to follow it. The
            // change stays with the pods' layout key; the nodes and deployments that come next in
            // the loop have keys of their own.
            layout.moveColumn(QStringLiteral("restarts"), QStringLiteral("namespace"));
            layout.toggleSort(QStringLiteral("restarts"));
            page.resize(1440, 900);
            QTRY_VERIFY(layout.resolvedFlexWidth() > 280);
            QCOMPARE(visualIds(*page.table()->header()).mid(0, 4),
                     (QStringList{"status", "name", "restarts", "namespace"}));
            saveShot(page, QStringLiteral("pods-reordered"));
        }
    }

    // A wide table gives CONTROLLED BY the width the name column leaves beyond its widest, so
    // no width stays unused and long owner names show whole; narrower, the column keeps its
    // 128. At every width the columns end at the viewport's edge or before it: none sits under
    // the scroll bar, and the table scrolls sideways only when they do not fit.
    void controllerColumnTakesTheSpareWidth()
    {
        WorkspaceFixture f;
        // Eighty rows of 36 pixels are 2880 high against a page of 650, so the table needs its
        // vertical scroll bar, whose width the columns must not run under. The long owner names
        // are what the controller column shows.
        QList<kube::Pod> pods;
        for (int i = 0; i < 80; ++i)
            pods << decodedObject<kube::Pod>(
                QStringLiteral(R"({"metadata":{"name":"checkout-%1","namespace":"default","uid":"spare-%1",)"
                               R"("ownerReferences":[{"kind":"ReplicaSet","name":"checkout-payments-api-7d4b9c6f5%1",)"
                               R"("controller":true}]}})")
                    .arg(i)
                    .toUtf8());
        // The pods go in through the store and not into a model, so the page itself builds its
        // rows from them.
        f.store.mergeListing(f.record.id, pods);
        const K8sKindTable &kind = *K8sKindRegistry::shared().table(K8sResource::pods);
        K8sColumnLayout layout(kind.layoutKey, kind.columns, *m_settings);
        K8sKindPage page(f.store, f.record.id, kind, layout, nullptr);
        // Goes from wide to narrow on one page. The pods' columns without name and controller take
        // 696; with 480 for the name and 28 for the insets that makes 1204. Of 1600 about 396 are
        // left for the controller, less the scroll bar. Of 1280 only 76 would be left, less than
        // its 128, so the name cannot reach 480 there.
        for (const int width : {1600, 1280, 1000}) {
            page.resize(width, 650);
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            K8sResourceTableView &table = *page.table();
            K8sTableHeader &header = *table.header();
            // Waits until the layout has taken in the viewport's present width; lastFlex may still
            // be empty, hence the check in front. The scroll bar can narrow the viewport once
            // more, so the width is compared again after the bar has shown up.
            QTRY_VERIFY(layout.lastFlex() && layout.lastFlex()->containerWidth == table.viewport()->width());
            QTRY_VERIFY(table.verticalScrollBar()->isVisible());
            QTRY_COMPARE(layout.lastFlex()->containerWidth, double(table.viewport()->width()));
            saveShot(page, QStringLiteral("pods-controller-%1").arg(width));
            const int viewport = table.viewport()->width();
            const int controller = header.sectionSize(header.sectionOf("controller"));
            // What a row takes up in full: all the columns and the inset at both ends.
            const int used = header.length() + 2 * int(K8sColumnLayout::rowPadding);
            // 480 is the upper limit of the name's width. Once it is reached, what remains goes to
            // the controller column, and columns and insets together fill the viewport to within a
            // pixel.
            if (layout.resolvedFlexWidth() >= 480) {
                QVERIFY2(std::abs(used - viewport) <= 1, qPrintable(QStringLiteral("%1 of %2").arg(used).arg(viewport)));
                QVERIFY(controller > 128);
            } else {
                QCOMPARE(controller, header.labelFitWidth(header.columnAt(header.sectionOf("controller"))));
                // Below that limit the columns may run past the viewport only when the name is
                // already at its least width of 280 and has nothing more to give.
                QVERIFY2(used <= viewport || layout.resolvedFlexWidth() == 280,
                         qPrintable(QStringLiteral("%1 of %2").arg(used).arg(viewport)));
            }
            QCOMPARE(table.horizontalScrollBar()->maximum() > 0, used > viewport);
            if (width == 1600)
                QVERIFY2(controller > 280, qPrintable(QString::number(controller)));
        }
    }

    // The header and the rows stand 14 points in from both ends of the scrolled content: the
    // first column starts 14 in at the left end of the scroll, the last one ends 14 before the
    // right edge at its right end. The insets are the rows': their stripes and the selection
    // fill them, and a click there selects the row.
    void rowsArePaddedAtBothEnds_data()
    {
        QTest::addColumn<int>("width");
        // At 1600 the columns fit and the scroll range is 0, so setting the bar's value moves
        // nothing. At 800 the pods' 824 and the name's 280 are too wide, and each end is reached
        // by scrolling.
        QTest::newRow("wide, nothing to scroll") << 1600;
        QTest::newRow("narrow, scrolled sideways") << 800;
    }
    // Six rows at 36 pixels take 216 of the page's 500, which leaves empty space below the last
    // row; the end of the test parks the pointer there.
    void rowsArePaddedAtBothEnds()
    {
        QFETCH(int, width);
        WorkspaceFixture f;
        QList<kube::Pod> pods;
        for (int i = 0; i < 6; ++i)
            pods << decodedObject<kube::Pod>(
                QStringLiteral(R"({"metadata":{"name":"pad-%1","namespace":"default","uid":"pad-%1"}})").arg(i).toUtf8());
        f.store.mergeListing(f.record.id, pods);
        const K8sKindTable &kind = *K8sKindRegistry::shared().table(K8sResource::pods);
        K8sColumnLayout layout(kind.layoutKey, kind.columns, *m_settings);
        K8sKindPage page(f.store, f.record.id, kind, layout, nullptr);
        page.resize(width, 500);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        K8sResourceTableView &table = *page.table();
        K8sTableHeader &header = *table.header();
        // Geometry is read only after the layout knows the viewport's width and the header has
        // taken over the name's resolved width. These are two steps, so each is polled.
        QTRY_VERIFY(layout.lastFlex() && layout.lastFlex()->containerWidth == table.viewport()->width());
        QTRY_COMPARE(header.sectionSize(header.sectionOf("name")), qRound(layout.resolvedFlexWidth()));
        const int pad = K8sRowStyle::cellHorizontalPadding;
        // First and last are meant by their place on screen and are turned into logical indexes
        // here, since the header's positions and the proxy's cells are addressed by those.
        const int first = header.logicalIndex(0);
        const int last = header.logicalIndex(header.count() - 1);
        QScrollBar &bar = *table.horizontalScrollBar();
        // Goes through the view's own proxy, so the row is the one shown at that place, whatever
        // its index in the model.
        const auto cellOf = [&](int row, int logical) { return table.visualRect(table.proxy()->index(row, logical)); };

        bar.setValue(0);
        QCOMPARE(header.sectionViewportPosition(first), pad);
        QCOMPARE(cellOf(0, first).left(), pad);
        // The header's cells and the rows' cells scroll as one, padding and all.
        bar.setValue(bar.maximum());
        // Where the last column has to end once the table is scrolled to its right end. A pixel of
        // difference is accepted.
        const int end = table.viewport()->width() - pad;
        const int headerEnd = header.sectionViewportPosition(last) + header.sectionSize(last);
        QVERIFY2(std::abs(headerEnd - end) <= 1, qPrintable(QStringLiteral("%1, not %2").arg(headerEnd).arg(end)));
        // QRect::right() is the last pixel inside the rectangle, left + width - 1, so 1 is added
        // to get the edge the header's sum gives.
        QCOMPARE(cellOf(0, last).right() + 1, headerEnd);
        QCOMPARE(bar.maximum() > 0, header.length() + 2 * pad > table.viewport()->width());

        // A click in the trailing inset selects its row, one in the leading inset another.
        const auto middleOf = [&](int row) { return table.rowViewportPosition(row) + table.rowHeight(row) / 2; };
        // The table is still scrolled to its right end here, which brings the trailing inset into
        // view. The leading one is clicked after scrolling back, and on another row, so the second
        // check cannot pass on the selection the first click made.
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, QPoint(headerEnd + pad / 2, middleOf(2)));
        QCOMPARE(table.selectionModel()->selectedRows().value(0).row(), 2);
        bar.setValue(0);
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, QPoint(pad / 2, middleOf(1)));
        QCOMPARE(table.selectionModel()->selectedRows().value(0).row(), 1);
        // Moves the pointer to the empty space below the rows, so that no row is under it when the
        // colours are sampled.
        QTest::mouseMove(table.viewport(), QPoint(table.viewport()->width() / 2, table.viewport()->height() - 2));
        // The fill of the selection can still be moving after the second click; a grab during that
        // time could catch it between the rows.
        QTRY_VERIFY(!table.isFillMoving());
        const QImage shown = table.viewport()->grab().toImage();
        // Samples the middle of the leading inset, where no cell lies, so the colour found is that
        // of the row itself.
        const auto insetAt = [&](int row) {
            const qreal ratio = shown.devicePixelRatio();
            return shown.pixelColor(int(pad / 2 * ratio), int(middleOf(row) * ratio));
        };
        // Row 1 is the selected one. Row 2 has lost the selection's colour again and shows the
        // plain stripe, row 3 the alternate one.
        QCOMPARE(insetAt(1), QColor::fromRgb(K8sRowStyle::selectedBackground));
        QCOMPARE(insetAt(2), QColor::fromRgb(K8sRowStyle::rowBackground));
        QCOMPARE(insetAt(3), QColor::fromRgb(K8sRowStyle::alternateRowBackground));
    }
};

OBRE_TEST(K8sTableColumnsTest)
#include "K8sTableColumnsTest.moc"
