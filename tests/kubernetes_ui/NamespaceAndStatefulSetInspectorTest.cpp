/*
 * Kubernetes objects, built by hand or taken from the fixture cluster, are run through the
 * inspector registered for their kind, and the InspectorContent that comes back is checked:
 * header, figures and rows. Most tests stop at that data and need no window; the replica strip and
 * workspace tests go on to real widgets. Tests that need a cluster change it through the fixture's
 * store and then ask for the content again, or look at the pane again, so each check reads the
 * state left by the steps before it.
 */
#include "SaveShot.h"
#include "TestRegistry.h"
#include "InspectedContent.h"
#include "WorkspaceFixture.h"
#include "kubernetes/models/ConfigMap.h"
#include "kubernetes/models/Ingress.h"
#include "kubernetes/models/ResourceQuota.h"
#include "kubernetes/models/Secret.h"
#include "kubernetes/ui/drawer/K8sBottomDrawer.h"
#include "kubernetes/ui/inspector/InspChips.h"
#include "kubernetes/ui/inspector/InspPanelHeader.h"
#include "kubernetes/ui/inspector/InspRows.h"
#include "kubernetes/ui/inspector/InspSections.h"
#include "kubernetes/ui/inspector/InspText.h"
#include "kubernetes/ui/inspector/InspectorPanel.h"
#include "kubernetes/ui/inspector/K8sInspectorPane.h"
#include "kubernetes/ui/inspector/K8sInspectorRegistry.h"
#include "platform/ui/HoverHighlight.h"

#include <QTest>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

// Expected health colours. The StatefulSet test expects the same one in three places: the header
// dot, the Ready figure and the Ready row.
const QColor amberDot{0xF5, 0x9E, 0x0B};
const QColor greenDot{0x34, 0xC7, 0x59};

// The object pointer is untyped, so the caller must pass an object of the type that belongs to the
// resource; the compiler won't catch a mismatch. The lookup result is used directly, so the
// resource must be registered. The state may be left null, in which case the namespace inspector
// reports its counts as 0.
InspectorContent inspectedContent(K8sResource resource, const void *object, const KubernetesClusterRuntimeState *state = nullptr)
{
    K8sInspectorContext context;
    // A fixed time, so that whatever the content derives from the context's clock is the same on
    // every run.
    context.now = QDateTime(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC);
    context.state = state;
    return K8sInspectorRegistry::builtIn().find(resource)->content(object, context);
}

// Keeps the blocks' order and skips the blocks that hold another kind of data. The rows are
// copies, so they outlive the content.
QList<InspRowData> blockRows(const InspectorContent &content)
{
    QList<InspRowData> rows;
    for (const InspBlock &block : content.blocks)
        if (const auto *row = std::get_if<InspRowData>(&block))
            rows.append(*row);
    return rows;
}

// Labels are compared exactly, leading spaces included, so "  pods" under a quota and "Pods" in
// the inventory are different rows. With repeated labels the first one wins. Reading a field with
// -> needs the row to exist; where a row should be absent, test the optional itself.
std::optional<InspRowData> blockRow(const InspectorContent &content, const QString &label)
{
    for (const InspRowData &row : blockRows(content))
        if (row.label == label)
            return row;
    return std::nullopt;
}

QStringList headerChips(const InspectorContent &content)
{
    QStringList texts;
    for (const InspChip &chip : content.header.chips)
        texts << chip.text;
    return texts;
}

// Looks at the name alone, so the first object of that type wins if two namespaces share a name.
// The result is a reference, so tests that want to alter an object copy it first and store the
// copy. A missing name ends the run through qFatal, which is why nothing is returned after the
// loop.
template<class T>
const T &fixtureNamed(const WorkspaceFixture &f, const QString &name)
{
    for (const T &object : f.store.state(f.record.id).list<T>())
        if (kube::nameOrEmpty(object.metadata) == name)
            return object;
    qFatal("no fixture object %s", qPrintable(name));
}

// Flushing straight after queueing lets the caller read the change on its next line, without
// waiting for the store to do it later.
template<class T>
void storeObject(WorkspaceFixture &f, const T &object)
{
    f.store.queueUpsert(f.record.id, object);
    f.store.flushQueuedChanges();
}

// The quota is placed in "shop", with a uid made from its name, so "pods-quota" gets
// "uid-pods-quota" and two quotas with different names stay distinct.
kube::ResourceQuota quotaIn(const QString &name, const kube::Labels &hard, std::optional<kube::Labels> used)
{
    kube::ResourceQuota made;
    made.metadata = kube::ObjectMeta();
    made.metadata->name = name;
    made.metadata->namespaceName = u"shop"_s;
    made.metadata->uid = u"uid-"_s + name;
    made.spec = kube::ResourceQuotaSpec();
    made.spec->hard = hard;
    // Without usage the whole status stays unset, not just its used map, so the limit can then be
    // read only from the spec.
    if (used) {
        made.status = kube::ResourceQuotaStatus();
        made.status->hard = hard;
        made.status->used = used;
    }
    return made;
}

// An empty namespaceName stands for an object that lives in no namespace: the event itself is then
// filed under "default", while the object it refers to carries no namespace. The id names the
// event, and name is the object it is about. The kind goes into the message so that a test can
// tell which event it got.
kube::KubeEvent eventOf(const QString &kind, const QString &namespaceName, const QString &name, const QString &id)
{
    kube::KubeEvent made;
    made.metadata = kube::ObjectMeta();
    made.metadata->name = id;
    made.metadata->namespaceName = namespaceName.isEmpty() ? u"default"_s : namespaceName;
    made.involvedObject = kube::ObjectReference();
    made.involvedObject->kind = kind;
    made.involvedObject->name = name;
    if (!namespaceName.isEmpty())
        made.involvedObject->namespaceName = namespaceName;
    made.reason = u"Seen"_s;
    made.message = u"about "_s + kind;
    // One minute before the real clock, not the fixed time used by inspectedContent.
    made.lastTimestamp = QDateTime::currentDateTimeUtc().addSecs(-60).toString(Qt::ISODate);
    return made;
}

} // namespace

// The namespace inspector counts what lives in the namespace from the store's lists; the
// StatefulSet inspector draws the shared workload verdict.
class NamespaceAndStatefulSetInspectorTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs this with statefulSetHealthAndRows by the _data suffix and runs that slot once
    // per row. The values of a row must follow the order and the exact types of the columns.
    void statefulSetHealthAndRows_data()
    {
        QTest::addColumn<std::optional<qint64>>("desired");
        QTest::addColumn<std::optional<qint64>>("ready");
        QTest::addColumn<std::optional<qint64>>("current");
        QTest::addColumn<QString>("service");
        QTest::addColumn<bool>("healthy");
        QTest::addColumn<QStringList>("figures");

        // The Current figure depends on whether the count is set, not on its size: "surge" reports
        // 0 and still expects three figures.
        const QStringList two{u"Desired"_s, u"Ready"_s};
        const QStringList three{u"Desired"_s, u"Ready"_s, u"Current"_s};
        QTest::newRow("all ready") << std::optional<qint64>(3) << std::optional<qint64>(3) << std::optional<qint64>(3)
                                   << u"db"_s << true << three;
        // 2 ready of 3 desired is amber.
        QTest::newRow("one missing") << std::optional<qint64>(3) << std::optional<qint64>(2)
                                     << std::optional<qint64>() << QString() << false << two;
        // More ready than desired, 4 of 3, still counts as healthy, so the comparison can't be a
        // plain equality.
        QTest::newRow("surge") << std::optional<qint64>(3) << std::optional<qint64>(4) << std::optional<qint64>(0)
                               << QString() << true << three;
        // 0 of 0 is amber, so ready reaching desired is not enough by itself.
        QTest::newRow("scaled to zero") << std::optional<qint64>(0) << std::optional<qint64>(0)
                                        << std::optional<qint64>() << QString() << false << two;
        // Unset counts are read as 0: the rows print "0" and the result is the same as for a set
        // scaled to zero.
        QTest::newRow("no replica count") << std::optional<qint64>() << std::optional<qint64>()
                                          << std::optional<qint64>() << QString() << false << two;
    }

    void statefulSetHealthAndRows()
    {
        QFETCH(std::optional<qint64>, desired);
        QFETCH(std::optional<qint64>, ready);
        QFETCH(std::optional<qint64>, current);
        QFETCH(QString, service);
        QFETCH(bool, healthy);
        QFETCH(QStringList, figures);

        kube::StatefulSet set;
        set.metadata = kube::ObjectMeta();
        set.metadata->name = u"db"_s;
        set.metadata->namespaceName = u"shop"_s;
        set.spec = kube::StatefulSetSpec();
        set.spec->replicas = desired;
        // Assigned even when the row's service is empty, so an empty name has to leave out the
        // Service row.
        set.spec->serviceName = service;
        set.status = kube::StatefulSetStatus();
        set.status->readyReplicas = ready;
        set.status->currentReplicas = current;
        const InspectorContent content = inspectedContent(K8sResource::statefulSets, &set);

        const QColor health = healthy ? greenDot : amberDot;
        QCOMPARE(content.header.statusDotColor, health);
        QCOMPARE(content.header.iconSystemName, u"cylinder.split.1x2"_s);
        QCOMPARE(headerChips(content), QStringList{u"shop"_s});
        QStringList labels;
        for (const InspFigure &figure : content.figures)
            labels << figure.label;
        QCOMPARE(labels, figures);
        // Index 1 is the Ready figure. It is sure to exist here, because a failed comparison of
        // the labels would already have left the test.
        QCOMPARE(content.figures.at(1).color, health);
        QCOMPARE(blockRow(content, u"Ready"_s)->color, health);
        QCOMPARE(blockRow(content, u"Ready"_s)->value, QString::number(ready.value_or(0)));
        QCOMPARE(blockRow(content, u"Desired"_s)->value, QString::number(desired.value_or(0)));
        QCOMPARE(blockRow(content, u"Current"_s).has_value(), current.has_value());
        QCOMPARE(blockRow(content, u"Service"_s).has_value(), !service.isEmpty());
        if (!service.isEmpty())
            QCOMPARE(blockRow(content, u"Service"_s)->value, service);
    }

    // The replica strip: the figures share its width equally, each starting right at the
    // divider before it, the first at the strip's 12-point inset.
    void statefulSetReplicaStrip()
    {
        kube::StatefulSet set;
        set.spec = kube::StatefulSetSpec();
        set.spec->replicas = 3;
        set.status = kube::StatefulSetStatus();
        set.status->readyReplicas = 2;
        set.status->currentReplicas = 3;
        const InspectorContent content = inspectedContent(K8sResource::statefulSets, &set);
        InspFigureBand strip(content.figures);
        // With 314 points, the two 12-point insets leave 290 and the two 1-point dividers leave
        // 288, so each of the three tiles gets 96. They start at 12, 109 and 206.
        strip.resize(314, strip.sizeHint().height());
        strip.show();
        // Positions are read only once the window is exposed, when the layout has placed the
        // tiles.
        QVERIFY(QTest::qWaitForWindowExposed(&strip));
        QList<QWidget *> tiles;
        // findChild matches on the object name, so each tile must carry its label as its object
        // name.
        for (const QString &label : {u"Desired"_s, u"Ready"_s, u"Current"_s})
            tiles << strip.findChild<QWidget *>(label);
        QVERIFY(!tiles.contains(nullptr));
        QCOMPARE(tiles.first()->x(), 12);
        for (int i = 0; i < tiles.size(); ++i) {
            // One point of slack, since a width that doesn't divide by three can't be shared out
            // equally in whole points.
            QVERIFY2(qAbs(tiles.at(i)->width() - tiles.first()->width()) <= 1, qPrintable(QString::number(i)));
            auto *number = tiles.at(i)->findChild<InspText *>(u"value"_s);
            QVERIFY(number);
            QCOMPARE(number->x(), 0);
            // QRect::right() is the last column inside the tile. The first 1 steps to its outer
            // edge and the second crosses the divider: 12 + 96 - 1 = 107, so the next tile starts
            // at 109.
            if (i > 0)
                QCOMPARE(tiles.at(i)->x(), tiles.at(i - 1)->geometry().right() + 1 + 1);
        }
        // The last tile ends at 206 + 96 = 302, which is 314 less the right inset.
        QCOMPARE(tiles.last()->geometry().right() + 1, strip.width() - 12);
    }

    // Metadata, spec and status are all unset. The title is then empty, the namespace falls back
    // to "default", and the age and creation time show a dash instead of a made-up date.
    void statefulSetWithoutMetadata()
    {
        const kube::StatefulSet bare;
        const InspectorContent content = inspectedContent(K8sResource::statefulSets, &bare);
        QCOMPARE(content.header.title, QString());
        QCOMPARE(headerChips(content), QStringList{u"default"_s});
        QCOMPARE(content.header.age, u"—"_s);
        QCOMPARE(blockRow(content, u"Namespace"_s)->value, u"default"_s);
        QCOMPARE(blockRow(content, u"Created"_s)->value, u"—"_s);
        QCOMPARE(blockRow(content, u"Created"_s)->tooltip, u"—"_s);
        QVERIFY(!blockRow(content, u"Current"_s));
    }

    void namespaceInventoryAndWorkloads()
    {
        WorkspaceFixture f;
        const QJsonArray objects = fixtureCluster();
        // Merges the three kinds whose counts are expected below as Ingresses=1, ConfigMaps=1 and
        // Secrets=1.
        f.store.mergeListing(f.record.id, fixtureObjects<kube::Ingress>(objects));
        f.store.mergeListing(f.record.id, fixtureObjects<kube::ConfigMap>(objects));
        f.store.mergeListing(f.record.id, fixtureObjects<kube::Secret>(objects));
        // Held by reference, because the crash-loop check at the end stores a pod and expects to
        // see it through this same state.
        const auto &state = f.store.state(f.record.id);
        const kube::KubeNamespace &shop = fixtureNamed<kube::KubeNamespace>(f, u"shop"_s);
        const InspectorContent content = inspectedContent(K8sResource::namespaces, &shop, &state);
        QCOMPARE(content.header.title, u"Namespace: shop"_s);
        QCOMPARE(content.header.actions.size(), 1);
        QCOMPARE(content.header.actions.first().id, u"yaml"_s);
        QCOMPARE(content.header.actions.first().icon, std::optional(u"doc.text"_s));
        QCOMPARE(content.header.statusDotColor, greenDot);
        QCOMPARE(headerChips(content), QStringList{u"Active"_s});
        QCOMPARE(blockRow(content, u"Workloads"_s)->value, u"2 deploy · 1 sts · 0 ds · 0 jobs"_s);
        QVERIFY(blockRow(content, u"Workloads"_s)->monospaced);
        // With nothing wrong and no quota, these rows are left out altogether, whereas the
        // inventory does print its zeros.
        QVERIFY(!blockRow(content, u"Unhealthy"_s));
        QVERIFY(!blockRow(content, u"Quota pressure"_s));

        // The comparison covers order as well as values. The list has its own parentheses because
        // the preprocessor would otherwise split the macro's arguments at the commas inside the
        // braces.
        QCOMPARE(rowsUnder(content, u"INVENTORY"_s), (QStringList{u"Pods=4"_s, u"Services=2"_s, u"Ingresses=1"_s, u"Network Policies=0"_s,
                                         u"HPAs=0"_s, u"PDBs=0"_s, u"Resource Quotas=0"_s, u"Limit Ranges=0"_s,
                                         u"ConfigMaps=1"_s, u"Secrets=1"_s, u"PVCs=0"_s}));
        // Counts are entries of their section, drawn smaller than the properties above them.
        QVERIFY(blockRow(content, u"Pods"_s)->entry);
        QVERIFY(blockRow(content, u"PVCs"_s)->entry);
        QVERIFY(!blockRow(content, u"Name"_s)->entry);

        // "default" also holds the objects that name no namespace; a namespace without a
        // phase is amberDot, and with no cluster state every count is 0.
        kube::KubeNamespace bare;
        bare.metadata = kube::ObjectMeta();
        bare.metadata->name = u"default"_s;
        const InspectorContent noState = inspectedContent(K8sResource::namespaces, &bare);
        QCOMPARE(noState.header.statusDotColor, amberDot);
        // A missing phase still yields one chip, with empty text, and not an empty chip list.
        QCOMPARE(headerChips(noState), QStringList{QString()});
        QCOMPARE(blockRow(noState, u"Phase"_s)->color, amberDot);
        QCOMPARE(blockRow(noState, u"Pods"_s)->value, u"0"_s);
        QCOMPARE(blockRow(inspectedContent(K8sResource::namespaces, &bare, &state), u"Pods"_s)->value, u"1"_s);

        // A crash-looping pod counts as unhealthy once.
        kube::Pod pod = fixtureNamed<kube::Pod>(f, u"db-0"_s);
        // Every container is set to waiting, yet the expected count is 1, since pods are counted
        // and not containers.
        for (kube::ContainerStatus &status : *pod.status->containerStatuses) {
            status.state = kube::ContainerState();
            status.state->waiting = kube::ContainerStateWaiting();
            status.state->waiting->reason = u"CrashLoopBackOff"_s;
        }
        // The name and uid stay as they were, so this is an update of the stored db-0, and a
        // Kubernetes update carries a changed resourceVersion.
        pod.metadata->resourceVersion = u"9999"_s;
        storeObject(f, pod);
        const InspectorContent crashing = inspectedContent(K8sResource::namespaces, &shop, &state);
        QCOMPARE(headerChips(crashing), (QStringList{u"Active"_s, u"1 unhealthy"_s}));
        QCOMPARE(blockRow(crashing, u"Unhealthy"_s)->value, u"1"_s);
    }

    // Usage is measured against a limit of 10 pods, so "9.5" gives 95%. The colour changes between
    // the 50%, 80% and 95% rows and again once usage passes 100%, while exactly 100% keeps the 95%
    // colour. The chip is absent at 80% and present at 95%.
    void namespaceQuotaPressure_data()
    {
        QTest::addColumn<QString>("used");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<bool>("chip");

        QTest::newRow("half") << u"5"_s << u"50%"_s << QColor(0x22, 0xC5, 0x5E) << false;
        QTest::newRow("0.8") << u"8"_s << u"80%"_s << QColor(0xF5, 0x9E, 0x0B) << false;
        QTest::newRow("0.95") << u"9.5"_s << u"95%"_s << QColor(0xF8, 0x71, 0x71) << true;
        QTest::newRow("full") << u"10"_s << u"100%"_s << QColor(0xF8, 0x71, 0x71) << true;
        QTest::newRow("over") << u"11"_s << u"110%"_s << QColor(0xE1, 0x1D, 0x48) << true;
        // Far beyond any whole percentage: still printed as one, at the shared cap.
        QTest::newRow("vastly over") << u"1000000000000000000000000"_s << u"10000%"_s << QColor(0xE1, 0x1D, 0x48)
                                     << true;
    }

    void namespaceQuotaPressure()
    {
        QFETCH(QString, used);
        QFETCH(QString, row);
        QFETCH(QColor, color);
        QFETCH(bool, chip);

        WorkspaceFixture f;
        storeObject(f, quotaIn(u"pods-quota"_s, {{u"pods"_s, u"10"_s}}, kube::Labels{{u"pods"_s, used}}));
        // A quota of a dimension the pressure does not track lists its limit but adds nothing.
        storeObject(f, quotaIn(u"objects"_s, {{u"configmaps"_s, u"2"_s}, {u"secrets"_s, u"5"_s}}, std::nullopt));
        const kube::KubeNamespace &shop = fixtureNamed<kube::KubeNamespace>(f, u"shop"_s);
        const InspectorContent content = inspectedContent(K8sResource::namespaces, &shop, &f.store.state(f.record.id));

        QCOMPARE(blockRow(content, u"Quota pressure"_s)->value, row);
        QCOMPARE(blockRow(content, u"Quota pressure"_s)->color, color);
        // The chip repeats the row's percentage, for example "quota 95%".
        QCOMPARE(headerChips(content).contains(u"quota "_s + row), chip);

        QStringList quotaRows = rowsUnder(content, u"RESOURCE QUOTAS"_s);
        // Sorting keeps the check independent of the order in which the quotas are listed. A space
        // sorts before letters, so the indented dimension rows come ahead of the "quota" rows. The
        // quota stored without usage shows 0 against its spec limit, as in "configmaps=0 / 2".
        quotaRows.sort();
        QCOMPARE(quotaRows, (QStringList{u"  configmaps=0 / 2"_s, u"  pods="_s + used + u" / 10"_s,
                                         u"  secrets=0 / 5"_s, u"quota=objects"_s, u"quota=pods-quota"_s}));
        QVERIFY(blockRow(content, u"quota"_s)->entry);
        QVERIFY(blockRow(content, u"  pods"_s)->entry);
    }

    // The event about "shop" is itself filed under "default", so choosing events by their own
    // namespace would miss it, and matching on the object's name alone would let the Pod's event
    // in as well. The kind has to match too.
    void namespaceEventsAreTheNamespaces()
    {
        WorkspaceFixture f;
        storeObject(f, eventOf(u"Namespace"_s, QString(), u"shop"_s, u"shop.ns"_s));
        // A Pod that happens to be called like the namespace, in another namespace.
        storeObject(f, eventOf(u"Pod"_s, u"default"_s, u"shop"_s, u"shop.pod"_s));
        const kube::KubeNamespace &shop = fixtureNamed<kube::KubeNamespace>(f, u"shop"_s);
        const auto &state = f.store.state(f.record.id);
        const InspectorContent content = inspectedContent(K8sResource::namespaces, &shop, &state);
        // Points into content.blocks, so content must stay alive and unchanged while it is used.
        const InspEventsQuery *query = nullptr;
        for (const InspBlock &block : content.blocks)
            if (const auto *found = std::get_if<InspEventsQuery>(&block))
                query = found;
        QVERIFY(query && query->showEmptyState);
        // The block holds only the query; the events are picked from the store's list when the
        // query is applied.
        const QList<kube::KubeEvent> shown = inspectorEvents(state.list<kube::KubeEvent>(), *query);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().message, u"about Namespace"_s);
    }

    void panelsInTheWorkspace()
    {
        WorkspaceFixture f;
        auto &view = f.open();
        view.resize(1200, 800);
        view.show();
        K8sInspectorPane *pane = view.inspectorPane();
        view.openInInspector(K8sResource::namespaces, fixtureNamed<kube::KubeNamespace>(f, u"shop"_s).id());
        InspectorPanel *panel = pane->panel();
        QVERIFY(panel && pane->isVisible());
        QCOMPARE(panel->row(u"Pods"_s)->value()->text(), u"4"_s);

        // A new pod of the namespace redraws the counts.
        kube::Pod extra = fixtureNamed<kube::Pod>(f, u"db-0"_s);
        // A new name and uid make this a second pod. Stored under the old ones, it would be db-0
        // again and the count would stay at 4.
        extra.metadata->name = u"db-1"_s;
        extra.metadata->uid = u"uid-db-1"_s;
        storeObject(f, extra);
        // The panel is fetched again after each change, so the check holds whether the redraw
        // updates the old panel or puts a new one in its place.
        QCOMPARE(pane->panel()->row(u"Pods"_s)->value()->text(), u"5"_s);
        // Pods are at 5 of 5, or 100%, and CPU at 500m of 2, or 25%. The row must show the highest
        // of them, not an average.
        storeObject(f, quotaIn(u"pods-quota"_s, {{u"pods"_s, u"5"_s}, {u"requests.cpu"_s, u"2"_s}},
                        kube::Labels{{u"pods"_s, u"5"_s}, {u"requests.cpu"_s, u"500m"_s}}));
        QCOMPARE(pane->panel()->row(u"Quota pressure"_s)->value()->text(), u"100%"_s);
        saveShot(*pane, u"inspector-namespace"_s);

        QTest::mouseClick(pane->panel()->header()->actionButtons().value(0), Qt::LeftButton);
        QVERIFY(f.store.isDrawerOpen());
        QCOMPARE(view.drawer()->tab(), K8sDrawerTab::yaml);
        // The namespace's own object, which lives in no namespace.
        const std::optional<K8sYAMLSession> &yaml = f.store.activeYAMLSession();
        QVERIFY(yaml);
        QCOMPARE(yaml->clusterId, f.record.id);
        QCOMPARE(yaml->path, u"/api/v1/namespaces/shop"_s);
        QCOMPARE(yaml->resourceKind, u"Namespace"_s);
        QCOMPARE(yaml->resourceName, u"shop"_s);
        QCOMPARE(yaml->namespace_, QString());

        // The drawer is still open on the namespace's YAML while the pane moves on to the
        // StatefulSet.
        view.openInInspector(K8sResource::statefulSets, fixtureNamed<kube::StatefulSet>(f, u"db"_s).id());
        QVERIFY(pane->panel());
        QCOMPARE(pane->panel()->header()->findChild<InspText *>(u"title"_s)->text(), u"db"_s);
        QCOMPARE(pane->panel()->row(u"Ready"_s)->value()->text(), u"1"_s);
        // Its YAML capsule takes the header buttons' plain white highlight and no help tag, and
        // opens the set's own object.
        InspHeaderActionButton *setYaml = pane->panel()->header()->actionButtons().value(0);
        QVERIFY(setYaml && setYaml->text() == u"YAML"_s);
        const auto *setHover = setYaml->findChild<HoverHighlight *>();
        QVERIFY(setHover);
        QCOMPARE(setHover->cornerRadius(), 10.0);
        QCOMPARE(setYaml->toolTip(), QString());
        QTest::mouseClick(setYaml, Qt::LeftButton);
        QCOMPARE(view.drawer()->tab(), K8sDrawerTab::yaml);
        QVERIFY(f.store.activeYAMLSession());
        // The drawer was already on the YAML tab, so it is the path that proves the session
        // changed. StatefulSets belong to the apps group and live in a namespace, hence
        // /apis/apps/v1 and the namespaces/shop part, where a namespace sits directly under
        // /api/v1.
        QCOMPARE(f.store.activeYAMLSession()->path, u"/apis/apps/v1/namespaces/shop/statefulsets/db"_s);
        QCOMPARE(f.store.activeYAMLSession()->resourceKind, u"StatefulSet"_s);
        QCOMPARE(f.store.activeYAMLSession()->resourceName, u"db"_s);
        QCOMPARE(f.store.activeYAMLSession()->namespace_, u"shop"_s);
        // Widgets released with deleteLater go away only when their deferred delete event is
        // handled. Sending those events now, then activating the layout, keeps leftovers and stale
        // positions out of the picture.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        pane->layout()->activate();
        saveShot(*pane, u"inspector-statefulset"_s);
    }
};

// The class is declared in a .cpp file, so its moc output has to be included after the class for
// the Q_OBJECT code to be built.
OBRE_TEST(NamespaceAndStatefulSetInspectorTest)
#include "NamespaceAndStatefulSetInspectorTest.moc"
