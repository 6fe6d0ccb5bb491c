/*
 * Turns decoded Kubernetes objects into table rows and checks them as data, through the table
 * model, and as drawn widgets. JSON goes through decoded() to a typed object, rowOf() has the
 * registry's table for that kind make a K8sRow of it, and columnOf() finds cells by column id, so
 * the tests don't depend on the order of columns. The widget tests merge objects into a
 * WorkspaceFixture's store, build a column layout and a K8sKindPage on it, wait for the rows to
 * arrive, then measure pixels or save a screenshot. Their settings go to separate ini files in one
 * temporary directory.
 */
#include "TestRegistry.h"
#include "WorkspaceFixture.h"
#include "core/Diagnostics.h"
#include "kubernetes/metrics/KubernetesMetricsEngine.h"
#include "kubernetes/models/ClusterRole.h"
#include "kubernetes/models/ClusterRoleBinding.h"
#include "kubernetes/models/CronJob.h"
#include "kubernetes/models/DaemonSet.h"
#include "kubernetes/models/HelmRelease.h"
#include "kubernetes/models/HorizontalPodAutoscaler.h"
#include "kubernetes/models/Job.h"
#include "kubernetes/models/KubeNamespace.h"
#include "kubernetes/models/KubeEvent.h"
#include "kubernetes/models/KubernetesApplication.h"
#include "kubernetes/models/Lease.h"
#include "kubernetes/models/LimitRange.h"
#include "kubernetes/models/MutatingWebhookConfiguration.h"
#include "kubernetes/models/Node.h"
#include "kubernetes/models/PodDisruptionBudget.h"
#include "kubernetes/models/PriorityClass.h"
#include "kubernetes/models/ReplicaSet.h"
#include "kubernetes/models/ReplicationController.h"
#include "kubernetes/models/ResourceQuota.h"
#include "kubernetes/models/Role.h"
#include "kubernetes/models/RoleBinding.h"
#include "kubernetes/models/RuntimeClass.h"
#include "kubernetes/models/ServiceAccount.h"
#include "kubernetes/models/StorageClass.h"
#include "kubernetes/models/ValidatingWebhookConfiguration.h"
#include "kubernetes/store/K8sColumnLayout.h"
#include "kubernetes/store/K8sKindRegistry.h"
#include "kubernetes/store/K8sKindTable.h"
#include "kubernetes/store/K8sQuotaFigure.h"
#include "kubernetes/store/K8sUsageBar.h"
#include "kubernetes/ui/workspace/K8sCellPainter.h"
#include "kubernetes/ui/workspace/K8sKindPage.h"
#include "kubernetes/ui/workspace/NamespacePickerPopover.h"
#include "kubernetes/ui/diagnostics/K8sProviderIcon.h"
#include "kubernetes/ui/workspace/K8sResourceTableView.h"
#include "kubernetes/ui/workspace/K8sTableHeader.h"
#include "kubernetes/workspace/K8sCountFigures.h"
#include "kubernetes/workspace/K8sResourceTableModel.h"
#include "kubernetes/workspace/NamespaceCounts.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QLabel>
#include <QToolButton>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

using namespace obre;
using namespace Qt::StringLiterals;
using namespace obre::test;

namespace {

// A desktop that activates list items on a single click.
class SingleClickActivationStyle : public QProxyStyle {
public:
    // Overrides a single hint and passes the others to the base style. With it an item view
    // reports one click twice, as a click and as an activation; namespacePicker() relies on that
    // to show that an entry is still chosen once.
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returned) const override
    {
        if (hint == SH_ItemView_ActivateItemOnSingleClick)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

// Decodes a test object or ends the whole run. A QVERIFY would merely return from the helper, and
// a helper that has to return a T has nothing to return, so qFatal stops the process with the
// decoder's own description of the error. The value is moved out of the result.
template<class T>
T decoded(const QByteArray &json)
{
    auto object = kube::decodeObject<T>(json);
    if (!object)
        qFatal("test object does not decode: %s", qPrintable(object.error().description()));
    return std::move(*object);
}

// The row a kind's table makes of one object.
template<class T>
K8sRow rowOf(K8sResource resource, const QByteArray &json)
{
    // row() accepts the address of very different objects (pods, leases, Helm releases), so T and
    // resource have to name the same kind; the caller is responsible for the pairing. The object
    // dies when this function returns, which means the row must carry its own texts and not point
    // into it. The current time is passed in because ages are counted from it.
    const T object = decoded<T>(json);
    return K8sKindRegistry::shared().table(resource)->row(&object, QDateTime::currentDateTimeUtc());
}

// Looks a column up by its id and ends the run when there is none. Returning -1 instead would send
// the callers' texts.at() and styles.at() out of range, far from the misspelt id that caused it.
// qFatal doesn't return, hence no value after the loop.
int columnOf(K8sResource resource, const QString &id)
{
    const auto &columns = K8sKindRegistry::shared().table(resource)->columns;
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).id == id)
            return i;
    qFatal("no column %s", qPrintable(id));
}

// Spells a colour as "#RRGGBB" in capitals, the form in which the expected values are written.
// name() leaves the alpha out, so two colours that differ just in alpha look the same here;
// opacity is checked separately through the style's own field.
QString hex(QRgb color)
{
    return QColor::fromRgba(color).name().toUpper();
}

// A null extra gives an empty list. A cell drawn as plain text can therefore be compared in the
// same way as one drawn from runs, without a check at the call.
QStringList runTexts(const K8sCellExtra *extra)
{
    QStringList texts;
    if (extra)
        for (const K8sCellRun &run : extra->runs)
            texts << run.text;
    return texts;
}

// Built to tell counting from deduplicating: two rules, eight different verbs with "get" named in
// both rules, and "pods" named three times. accessCells() expects 2 rules, 1 resource and a verb
// list that is sorted and shortened. The name and uid matter as well, because screenshots() merges
// the same role into a store.
const QByteArray wideRole = R"({"metadata":{"name":"editor","namespace":"shop","uid":"r1"},"rules":[
    {"verbs":["watch","get","list","create","update","patch","delete","deletecollection"],
     "apiGroups":[""],"resources":["pods","pods"]},
    {"verbs":["get"],"apiGroups":[""],"resources":["pods"]}]})";

// The bands of pixel rows with ink inside one cell of a drawn table: the lines its text takes.
int textLines(K8sKindPage &page, K8sResource resource, const QString &rowName, const char *column)
{
    // The picture is taken of the viewport and not of the whole table, because visualRect()
    // answers in viewport coordinates. Both are then read with the same x and y, which holds at a
    // device pixel ratio of 1.
    K8sResourceTableView *table = page.table();
    const QImage drawn = table->viewport()->grab().toImage();
    int row = 0;
    // Rows are searched by name through the proxy, since the proxy decides the order in which they
    // are drawn. The name has to be in the table: the loop stops at rowCount() otherwise, and that
    // index has no cell.
    while (row < page.proxy()->rowCount()
           && page.proxy()->index(row, columnOf(resource, u"name"_s)).data().toString() != rowName)
        ++row;
    // Trimming 2 at the left, 1 at the top, 3 at the right and 1 at the bottom keeps whatever is
    // drawn along the cell's edges from being taken for text.
    const QRect cell = table->visualRect(page.proxy()->index(row, columnOf(resource, QString::fromLatin1(column))))
                           .adjusted(2, 1, -3, -1);
    // The trimmed cell's top left pixel stands for the background, so it has to be free of text.
    // Any pixel that differs from it, however slightly, counts as ink; this also catches the faint
    // edge pixels of smoothed glyphs.
    const QColor ground = drawn.pixelColor(cell.topLeft());
    int count = 0;
    bool inked = false;
    // A band begins where a row with ink follows one without, and only that step raises the count.
    // For rows reading blank, ink, ink, blank, ink the result is 2. A lone dash gives 1, like a
    // line of words. The inner loop stops at the first pixel with ink, as one is enough for the
    // row.
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        bool ink = false;
        for (int x = cell.left(); x <= cell.right() && !ink; ++x)
            ink = drawn.pixelColor(x, y) != ground;
        if (ink && !inked)
            ++count;
        inked = ink;
    }
    return count;
}

} // namespace

// How the rows draw their objects: colours, chips, usage bars and the screenshots of the pods,
// nodes and roles tables.
class K8sRowDrawingTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // A pod's cells and dot, by its containers and phase.
    void podCells_data()
    {
        // The pods carry just the fields under test, so the table also fixes what stands in for
        // absent ones: phase "Unknown", containers "0/0", namespace "default", and a dash for the
        // node and the quality class.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("color");
        QTest::newRow("running phase") << QByteArray(R"({"status":{"phase":"Running"}})") << "phase" << "Running"
                                       << "#34C759";
        QTest::newRow("pending phase") << QByteArray(R"({"status":{"phase":"Pending"}})") << "phase" << "Pending"
                                       << "#F59E0B";
        QTest::newRow("no phase") << QByteArray("{}") << "phase" << "Unknown" << "#6E6E6E";
        // The phase alone would read "Running" in green. A container waiting with CrashLoopBackOff
        // overrides both the word and the colour, and the word is shortened to "CrashLoop".
        QTest::newRow("crash loop wins over running")
            << QByteArray(R"({"status":{"phase":"Running","containerStatuses":[{"state":{"waiting":)"
                          R"({"reason":"CrashLoopBackOff"}}}]}})")
            << "phase" << "CrashLoop" << "#F87171";
        // Here the word and the colour part ways: the pod runs again, so the text stays "Running",
        // but a container whose last state ended with OOMKilled turns it red. The colour can't be
        // worked out from the text alone.
        QTest::newRow("out of memory before")
            << QByteArray(R"({"status":{"phase":"Running","containerStatuses":[{"lastState":{"terminated":)"
                          R"({"reason":"OOMKilled"}}}]}})")
            << "phase" << "Running" << "#F87171";
        // The three counts mark out the steps: 0 is plain grey, 5 is still amber, 6 is red. Moving
        // the upper limit by one in either direction breaks one of the last two rows.
        QTest::newRow("no restarts") << QByteArray(R"({"status":{"containerStatuses":[{"restartCount":0}]}})")
                                     << "restarts" << "0" << "#C4CAD4";
        QTest::newRow("five restarts") << QByteArray(R"({"status":{"containerStatuses":[{"restartCount":5}]}})")
                                       << "restarts" << "5" << "#F59E0B";
        QTest::newRow("six restarts") << QByteArray(R"({"status":{"containerStatuses":[{"restartCount":6}]}})")
                                      << "restarts" << "6" << "#F87171";
        // One declared container with one ready status reads "1/1" in green. The row after it
        // shows that equal numbers aren't enough: "0/0" is amber, because a pod without containers
        // has nothing that could be ready.
        QTest::newRow("all ready") << QByteArray(R"({"spec":{"containers":[{"name":"a"}]},)"
                                                 R"("status":{"containerStatuses":[{"ready":true}]}})")
                                   << "containers" << "1/1" << "#34C759";
        QTest::newRow("no containers") << QByteArray("{}") << "containers" << "0/0" << "#F59E0B";
        QTest::newRow("guaranteed") << QByteArray(R"({"status":{"qosClass":"Guaranteed"}})") << "qos"
                                    << "Guaranteed" << "#34C759";
        QTest::newRow("no class") << QByteArray("{}") << "qos" << "\u2014" << "#6E6E6E";
        QTest::newRow("no node") << QByteArray("{}") << "node" << "\u2014" << "#C4CAD4";
        QTest::newRow("namespace link") << QByteArray("{}") << "namespace" << "default" << "#3B82F6";
        // Two owners are listed and the second is the controller. Taking simply the first entry
        // would show "ReplicaSet/a", so this row proves that the controller flag is what decides.
        QTest::newRow("controller")
            << QByteArray(R"({"metadata":{"ownerReferences":[{"kind":"ReplicaSet","name":"a","controller":false},)"
                          R"({"kind":"ReplicaSet","name":"checkout-api-canary-7d4b9c6f5","controller":true}]}})")
            << "controller" << "ReplicaSet/checkout-api-canary-7d4b9c6f5" << "#C4CAD4";
    }
    void podCells()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, column);
        QFETCH(QString, text);
        QFETCH(QString, color);
        const K8sRow row = rowOf<kube::Pod>(K8sResource::pods, json);
        const int at = columnOf(K8sResource::pods, column);
        QCOMPARE(row.texts.at(at), text);
        QCOMPARE(hex(row.styles.at(at).color), color);
        // The dot of the row follows the phase cell. For the pod that ran out of memory before,
        // this means a red dot beside the word "Running". statusColor is a text and is compared as
        // it stands, so its capitals matter here.
        if (column == u"phase")
            QCOMPARE(row.statusColor, color);
        // Too long for its column, it keeps its kind and the end that tells controllers apart;
        // a namespace keeps its head and its tail too.
        if (column == u"controller" || column == u"namespace")
            QVERIFY(row.styles.at(at).elideMiddle);
    }

    // Rows of pods in one state hold one copy of their styles and of the texts they repeat; a
    // pod styled otherwise (a restart count a step further) keeps its own.
    void rowsStyledAlikeShareTheirStyles()
    {
        // The two equal pods are decoded and turned into rows separately. Had one row been copied
        // from the other, Qt's implicit sharing would make the checks below pass by itself; this
        // way the sharing has to come from the code that builds rows.
        const QByteArray five = R"({"status":{"phase":"Running","containerStatuses":[{"restartCount":5}]}})";
        const K8sRow a = rowOf<kube::Pod>(K8sResource::pods, five);
        const K8sRow b = rowOf<kube::Pod>(K8sResource::pods, five);
        const K8sRow six =
            rowOf<kube::Pod>(K8sResource::pods, R"({"status":{"phase":"Running","containerStatuses":[{"restartCount":6}]}})");
        // isSharedWith() asks whether two lists use the same storage, which is stricter than being
        // equal. With 5 restarts the cell is amber and with 6 it is red, so the third row needs a
        // list of its own.
        QVERIFY(a.styles.isSharedWith(b.styles));
        QVERIFY(!a.styles.isSharedWith(six.styles));
        const int restarts = columnOf(K8sResource::pods, "restarts");
        QCOMPARE(hex(six.styles.at(restarts).color), "#F87171");
        // constData() yields addresses, so the comparison is between buffers and not between
        // contents: two equal texts in separate memory would fail. The line for the containers
        // column shows that a text can be shared even between rows whose styles differ.
        QCOMPARE(a.texts.at(restarts).constData(), b.texts.at(restarts).constData());
        const int containers = columnOf(K8sResource::pods, "containers");
        QCOMPARE(a.texts.at(containers).constData(), six.texts.at(containers).constData());
        QCOMPARE(a.statusColor.constData(), b.statusColor.constData());
    }

    // The workload rows colour the dot and the ready figure green only when replicas are wanted
    // and ready: at least as many for deployments and replica sets, exactly as many for stateful
    // and daemon sets; a workload scaled to zero is never green.
    void workloadCells_data()
    {
        QTest::addColumn<K8sResource>("resource");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("ready");
        QTest::addColumn<QString>("color");
        using R = K8sResource;
        // The same numbers are judged by two rules. With 4 ready of 3 wanted the deployment is
        // green, since 4 is at least 3 and 3 is above zero. The stateful set below has the same
        // 4/3 and is amber, because it asks for exactly 3.
        QTest::newRow("deployment surge") << R::deployments << QByteArray(R"({"spec":{"replicas":3},"status":{"readyReplicas":4}})") << "4/3" << "#34C759";
        QTest::newRow("stateful set surge") << R::statefulSets << QByteArray(R"({"spec":{"replicas":3},"status":{"readyReplicas":4}})") << "4/3" << "#F59E0B";
        QTest::newRow("stateful set behind") << R::statefulSets << QByteArray(R"({"spec":{"replicas":3},"status":{"readyReplicas":2}})") << "2/3" << "#F59E0B";
        QTest::newRow("deployment scaled to zero") << R::deployments << QByteArray(R"({"spec":{"replicas":0}})") << "0/0" << "#F59E0B";
        QTest::newRow("deployment without status") << R::deployments << QByteArray(R"({"spec":{"replicas":3}})") << "0/3" << "#F59E0B";
        // Without a spec the wanted number counts as 0, which gives "2/0". Two ready replicas are
        // more than none, yet the cell is amber: zero wanted rules green out before the numbers
        // are compared.
        QTest::newRow("deployment without spec") << R::deployments << QByteArray(R"({"status":{"readyReplicas":2}})") << "2/0" << "#F59E0B";
        QTest::newRow("replica set surge") << R::replicaSets << QByteArray(R"({"spec":{"replicas":1},"status":{"readyReplicas":2}})") << "2/1" << "#34C759";
        // A daemon set's cell shows just the ready number, without the wanted one. In the surge
        // row the text is "3" while 2 are wanted, so the amber is the one sign of the mismatch in
        // this cell.
        QTest::newRow("daemon set at zero") << R::daemonSets << QByteArray(R"({"status":{"desiredNumberScheduled":0,"numberReady":0}})") << "0" << "#F59E0B";
        QTest::newRow("daemon set surge") << R::daemonSets << QByteArray(R"({"status":{"desiredNumberScheduled":2,"numberReady":3}})") << "3" << "#F59E0B";
        QTest::newRow("daemon set ready") << R::daemonSets << QByteArray(R"({"status":{"desiredNumberScheduled":2,"numberReady":2}})") << "2" << "#34C759";
    }
    void workloadCells()
    {
        QFETCH(K8sResource, resource);
        QFETCH(QByteArray, json);
        QFETCH(QString, ready);
        QFETCH(QString, color);
        // The type to decode has to be known at compile time while the resource comes from the
        // data row, hence a branch per kind. The last one takes whatever isn't named before it, so
        // a further kind in the data needs a branch here or it is decoded as a DaemonSet.
        const K8sRow row = resource == K8sResource::deployments    ? rowOf<kube::Deployment>(resource, json)
                           : resource == K8sResource::statefulSets ? rowOf<kube::StatefulSet>(resource, json)
                           : resource == K8sResource::replicaSets  ? rowOf<kube::ReplicaSet>(resource, json)
                                                                   : rowOf<kube::DaemonSet>(resource, json);
        const int at = columnOf(resource, "ready");
        QCOMPARE(row.texts.at(at), ready);
        QCOMPARE(hex(row.styles.at(at).color), color);
        QCOMPARE(row.statusColor, color);
    }

    // Covers the job and cron job cells, whose colours follow the counts. Two failed runs turn
    // both the dot and the failed count red, while the succeeded count beside them is green even
    // at 0. The pointer to a cell is its column id, so the checks hold when columns move.
    void jobAndCronJobCells()
    {
        const K8sRow failing = rowOf<kube::Job>(K8sResource::jobs, R"({"status":{"failed":2,"succeeded":0}})");
        QCOMPARE(failing.statusColor, "#F87171");
        QCOMPARE(hex(failing.styles.at(columnOf(K8sResource::jobs, "failed")).color), "#F87171");
        QCOMPARE(hex(failing.styles.at(columnOf(K8sResource::jobs, "succeeded")).color), "#34C759");
        // One active job is listed, but a suspended schedule shows a dash in place of "1". The
        // next row has suspend set to false and two entries, and there the number of entries is
        // shown. The entries can be empty objects, as it is their number that counts.
        const K8sRow suspended =
            rowOf<kube::CronJob>(K8sResource::cronJobs, R"({"spec":{"suspend":true},"status":{"active":[{}]}})");
        QCOMPARE(suspended.texts.at(columnOf(K8sResource::cronJobs, "active")), "\u2014");
        const K8sRow running = rowOf<kube::CronJob>(K8sResource::cronJobs, R"({"spec":{"suspend":false},"status":{"active":[{},{}]}})");
        QCOMPARE(running.texts.at(columnOf(K8sResource::cronJobs, "active")), "2");
        // A long schedule is shown whole, over more lines; a name stays on one.
        QVERIFY(running.styles.at(columnOf(K8sResource::cronJobs, "schedule")).wraps);
        QVERIFY(!running.styles.at(columnOf(K8sResource::cronJobs, "name")).wraps);
        // A job that has reported nothing yet has no failures, so its dot is green and its failed
        // count plain grey. The missing succeeded count reads "0" and not a dash.
        const K8sRow fresh = rowOf<kube::Job>(K8sResource::jobs, R"({})");
        QCOMPARE(fresh.statusColor, "#34C759");
        QCOMPARE(hex(fresh.styles.at(columnOf(K8sResource::jobs, "failed")).color), "#C4CAD4");
        QCOMPARE(fresh.texts.at(columnOf(K8sResource::jobs, "succeeded")), "0");
    }

    // What the pointer over a cell shows: a text cut short is shown whole, a help text of its
    // own wins, and a chip, a badge or the dash without one shows nothing.
    void cellHelpTexts_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("help");
        using R = K8sResource;
        // Takes plain literals so that a data row fits on a line or two. The kind travels as an
        // int and is turned back in the test; texts go through fromUtf8.
        const auto add = [](const char *name, R kind, const QByteArray &json, const char *column, const char *help) {
            QTest::newRow(name) << int(kind) << json << QString::fromUtf8(column) << QString::fromUtf8(help);
        };
        add("autoscaler without conditions: stuck", R::hpas, R"({"spec":{"scaleTargetRef":{"kind":"Deployment","name":"web"}}})",
            "scaling", "");
        add("active autoscaler", R::hpas,
            R"({"status":{"currentMetrics":[{}],"conditions":[{"type":"ScalingActive","status":"True"}]}})", "scaling",
            "");
        // The help names the condition that holds the autoscaler back, as type and status:
        // "AbleToScale=False". The two autoscalers above it, one with no conditions and one whose
        // ScalingActive is "True", have no such condition to name and so get an empty help.
        add("unable autoscaler", R::hpas, R"({"status":{"conditions":[{"type":"AbleToScale","status":"False"}]}})",
            "scaling", "AbleToScale=False");
        add("autoscaler target", R::hpas, R"({"spec":{"scaleTargetRef":{"kind":"Deployment","name":"web"}}})",
            "target", "Deployment/web");
        add("autoscaler without target", R::hpas, "{}", "target", "");
        add("role without verbs", R::roles, "{}", "verbs", "");
        // The verbs come in as list, get and are shown as "get, list": the help is sorted like the
        // cell. In the next row the single verb "bind" is enough for the chip "dangerous".
        add("role verbs", R::roles, R"({"rules":[{"verbs":["list","get"]}]})", "verbs", "get, list");
        add("risk chip", R::roles, R"({"rules":[{"verbs":["bind"]}]})", "warn", "dangerous");
        add("budget status chip", R::pdbs, "{}", "status", "");
        add("gpu badge", R::nodes, R"({"status":{"capacity":{"nvidia.com/gpu":"2"}}})", "gpu", "");
        add("binding subjects", R::roleBindings, R"({"subjects":[{"kind":"User","name":"ann"}]})", "subjects",
            "User/ann");
    }
    void cellHelpTexts()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, json);
        QFETCH(QString, column);
        const K8sResource resource = K8sResource(kind);
        K8sRow row;
        // Picks the type to decode for the fetched kind. Role bindings have no case of their own
        // and fall to the default, so a new kind in the data needs a case, or its JSON is read as
        // a RoleBinding.
        switch (resource) {
        case K8sResource::hpas: row = rowOf<kube::HorizontalPodAutoscaler>(resource, json); break;
        case K8sResource::roles: row = rowOf<kube::Role>(resource, json); break;
        case K8sResource::pdbs: row = rowOf<kube::PodDisruptionBudget>(resource, json); break;
        case K8sResource::nodes: row = rowOf<kube::Node>(resource, json); break;
        default: row = rowOf<kube::RoleBinding>(resource, json);
        }
        // The help is read through the model's tooltip role instead of from the row, because it is
        // the model that settles whether a cell's own help, its text or nothing is shown. The
        // model is built on the registry's table, of which a reference is taken here and not a
        // copy.
        const K8sKindTable &table = *K8sKindRegistry::shared().table(resource);
        K8sResourceTableModel model(table);
        model.setRows({row});
        // QTEST compares with the data column called "help" and fetches it itself, which is why
        // that column has no QFETCH above.
        QTEST(model.index(0, columnOf(resource, column)).data(Qt::ToolTipRole).toString(), "help");
    }

    // Chips, coloured verbs and the risk hint of the access rows.
    void accessCells()
    {
        const K8sRow role = rowOf<kube::Role>(K8sResource::roles, wideRole);
        QCOMPARE(role.texts.at(columnOf(K8sResource::roles, "rules")), "2");
        QCOMPARE(role.texts.at(columnOf(K8sResource::roles, "resources")), "1");
        // Eight different verbs remain after sorting and merging. Six are drawn: create, delete,
        // deletecollection, get, list, patch. The other two, update and watch, become the run
        // "+2", and the tooltip gives the full list. The extra parentheses round the expected list
        // keep its commas from being read as separate macro arguments.
        const K8sCellExtra *verbs = role.extraAt(columnOf(K8sResource::roles, "verbs"));
        QCOMPARE(runTexts(verbs),
                 (QStringList{"create", "delete", "deletecollection", "get", "list", "patch", "+2"}));
        QCOMPARE(verbs->tooltip, "create, delete, deletecollection, get, list, patch, update, watch");
        QCOMPARE(role.extraAt(columnOf(K8sResource::roles, "name")), nullptr); // no wildcard chip
        // The hint names the fixed set of sensitive resources; verbs on pods alone are not in it.
        QCOMPARE(role.texts.at(columnOf(K8sResource::roles, "warn")), "\u2014");
        // Create on pods/exec is in the sensitive set. The reader that follows has get and list on
        // plain pods and shows a dash, so it is the subresource that makes the difference and not
        // the mention of pods.
        const K8sRow exec = rowOf<kube::Role>(
            K8sResource::roles, R"({"metadata":{"name":"x"},"rules":[{"verbs":["create"],"resources":["pods/exec"]}]})");
        QCOMPARE(exec.texts.at(columnOf(K8sResource::roles, "warn")), "sensitive");
        const K8sRow reader = rowOf<kube::Role>(
            K8sResource::roles, R"({"metadata":{"name":"r"},"rules":[{"verbs":["get","list"],"resources":["pods"]}]})");
        QCOMPARE(reader.texts.at(columnOf(K8sResource::roles, "warn")), "\u2014");

        // A wildcard among the verbs shows in three cells at once: a chip "*" after the name, the
        // first verb in red, and "dangerous" as the hint. The name stays the first run, which
        // other checks count on when they drop it to get at the chips.
        const K8sRow wildcard = rowOf<kube::Role>(
            K8sResource::roles, R"({"metadata":{"name":"w"},"rules":[{"verbs":["*"],"resources":["pods"]}]})");
        const K8sCellExtra *name = wildcard.extraAt(columnOf(K8sResource::roles, "name"));
        QCOMPARE(runTexts(name), (QStringList{"w", "*"}));
        QCOMPARE(name->runs.last().form, K8sCellRun::chip);
        QCOMPARE(hex(wildcard.extraAt(columnOf(K8sResource::roles, "verbs"))->runs.first().color), "#F87171");
        QCOMPARE(runTexts(wildcard.extraAt(columnOf(K8sResource::roles, "warn"))), QStringList{"dangerous"});

        // Wildcards in verbs, groups and resources together are named "cluster-admin", in a red of
        // its own, instead of the "dangerous" that a wildcard verb on pods gets. The aggregation
        // rule is an empty object, and its mere presence is enough for the "agg" chip.
        const K8sRow admin = rowOf<kube::ClusterRole>(
            K8sResource::clusterRoles,
            R"({"aggregationRule":{},"rules":[{"verbs":["*"],"apiGroups":["*"],"resources":["*"]}]})");
        const K8sCellExtra *risk = admin.extraAt(columnOf(K8sResource::clusterRoles, "warn"));
        QCOMPARE(runTexts(risk), QStringList{"cluster-admin"});
        QCOMPARE(hex(risk->runs.first().color), "#E11D48");
        QCOMPARE(runTexts(admin.extraAt(columnOf(K8sResource::clusterRoles, "aggregated"))), QStringList{"agg"});

        // Automount is shown by exception: an explicit false becomes the chip "off" with an
        // explanation, while an absent value reads as the plain text "on" and has no extra at all.
        // The two secrets are counted in normal grey; the missing pull secrets are muted and at
        // half opacity.
        const K8sRow account = rowOf<kube::ServiceAccount>(
            K8sResource::serviceAccounts, R"({"automountServiceAccountToken":false,"secrets":[{},{}]})");
        const K8sCellExtra *off = account.extraAt(columnOf(K8sResource::serviceAccounts, "automount"));
        QCOMPARE(runTexts(off), QStringList{"off"});
        QCOMPARE(off->tooltip, "automountServiceAccountToken: false \u2014 no auto-mounted token");
        QCOMPARE(hex(account.styles.at(columnOf(K8sResource::serviceAccounts, "secrets")).color), "#C4CAD4");
        const K8sCellStyle none = account.styles.at(columnOf(K8sResource::serviceAccounts, "pulls"));
        QCOMPARE(hex(none.color), "#6E6E6E");
        QCOMPARE(int(none.opacity), 50);
        const K8sRow defaults = rowOf<kube::ServiceAccount>(K8sResource::serviceAccounts, "{}");
        QCOMPARE(defaults.texts.at(columnOf(K8sResource::serviceAccounts, "automount")), "on");
        QCOMPARE(defaults.extraAt(columnOf(K8sResource::serviceAccounts, "automount")), nullptr);

        // Without a role reference the kind and the name are both empty, and what remains of
        // "kind/name" is the slash between them. The subjects show a dash while their count shows
        // "0": one cell lists, the other counts.
        const K8sRow binding = rowOf<kube::RoleBinding>(K8sResource::roleBindings, "{}");
        QCOMPARE(binding.texts.at(columnOf(K8sResource::roleBindings, "role")), "/");
        QVERIFY(binding.styles.at(columnOf(K8sResource::roleBindings, "role")).elideMiddle);
        QCOMPARE(binding.texts.at(columnOf(K8sResource::roleBindings, "subjects")), "\u2014");
        QCOMPARE(binding.texts.at(columnOf(K8sResource::roleBindings, "subjectCount")), "0");
    }

    // A namespace's dot and phase cell are green only for the exact phase "Active".
    void namespacePhase_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("color");
        // The rows differ in one respect at a time: another phase, the same word in lower case,
        // and none at all. A missing phase leaves the cell empty instead of filling in a dash or a
        // default word, and it is amber like the other two.
        QTest::newRow("active") << QByteArray(R"({"status":{"phase":"Active"}})") << "Active" << "#22C55E";
        QTest::newRow("terminating") << QByteArray(R"({"status":{"phase":"Terminating"}})") << "Terminating"
                                     << "#F59E0B";
        QTest::newRow("lower case") << QByteArray(R"({"status":{"phase":"active"}})") << "active" << "#F59E0B";
        QTest::newRow("no status") << QByteArray("{}") << "" << "#F59E0B";
    }
    void namespacePhase()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, text);
        QFETCH(QString, color);
        const K8sRow row = rowOf<kube::KubeNamespace>(K8sResource::namespaces, json);
        const int at = columnOf(K8sResource::namespaces, "phase");
        QCOMPARE(row.texts.at(at), text);
        QCOMPARE(hex(row.styles.at(at).color), color);
        QCOMPARE(row.styles.at(at).weight, K8sCellStyle::medium);
        // The dot's colour is put into capitals first, so the namespace table may spell it in
        // either case. The cell's colour has gone through hex() and is in capitals already.
        QCOMPARE(QString(row.statusColor).toUpper(), color);
    }

    // A namespace's figures from the cluster's lists, and the
    // bindings that name each service account.
    void namespaceCounts()
    {
        WorkspaceFixture f;
        const QUuid id = f.record.id;
        // Both deployments are meant to count as unhealthy, for different reasons: d0 wants no
        // replicas, d1 wants 2 and has 1 ready. The stateful set merged next also wants none, and
        // it shows that scaling to zero is held against deployments alone of these two kinds.
        f.store.mergeListing(id, QList<kube::Deployment>{
                                     decoded<kube::Deployment>(R"({"metadata":{"namespace":"n1","uid":"d0"},)"
                                                               R"("spec":{"replicas":0}})"),
                                     decoded<kube::Deployment>(R"({"metadata":{"namespace":"n1","uid":"d1"},)"
                                                               R"("spec":{"replicas":2},"status":{"readyReplicas":1}})")});
        f.store.mergeListing(id, QList<kube::StatefulSet>{decoded<kube::StatefulSet>(
                                     R"({"metadata":{"namespace":"n1","uid":"s1"},"spec":{"replicas":0}})")});
        f.store.mergeListing(id, QList<kube::DaemonSet>{decoded<kube::DaemonSet>(
                                     R"({"metadata":{"namespace":"n1","uid":"ds"},)"
                                     R"("status":{"desiredNumberScheduled":3,"numberReady":2}})")});
        // Two containers of one pod are crash-looping. If containers were counted instead of pods,
        // the total below would be 5 and not 4.
        f.store.mergeListing(
            id, QList<kube::Pod>{decoded<kube::Pod>(R"({"metadata":{"namespace":"n1","uid":"p1"},"status":)"
                                                    R"({"containerStatuses":[{"state":{"waiting":)"
                                                    R"({"reason":"CrashLoopBackOff"}}},{"state":{"waiting":)"
                                                    R"({"reason":"CrashLoopBackOff"}}}]}})")});
        // The first quota has 12 pods used where 10 are allowed, a fraction of 1.2. The second
        // limits just config maps, which isn't one of the dimensions that give a pressure figure.
        f.store.mergeListing(id, QList<kube::ResourceQuota>{
                                     decoded<kube::ResourceQuota>(R"({"metadata":{"namespace":"n1","uid":"q1"},)"
                                                                  R"("status":{"hard":{"pods":"10"},"used":{"pods":"12"}}})"),
                                     decoded<kube::ResourceQuota>(R"({"metadata":{"namespace":"n2","uid":"q2"},)"
                                                                  R"("status":{"hard":{"configmaps":"5"}}})")});
        // A subject without a namespace is read differently in the two kinds of binding. The role
        // binding lies in n1, so both of its service account subjects mean n1/ci; the user of the
        // same name is left out. The cluster role binding has no namespace to lend, so only its
        // second subject counts. That makes 2 + 1 = 3, counted by subject and not by binding.
        f.store.mergeListing(id, QList<kube::RoleBinding>{decoded<kube::RoleBinding>(
                                     R"({"metadata":{"namespace":"n1","uid":"b1"},"subjects":[)"
                                     R"({"kind":"ServiceAccount","name":"ci"},)"
                                     R"({"kind":"ServiceAccount","name":"ci","namespace":"n1"},)"
                                     R"({"kind":"User","name":"ci"}]})")});
        f.store.mergeListing(id, QList<kube::ClusterRoleBinding>{decoded<kube::ClusterRoleBinding>(
                                     R"({"metadata":{"uid":"c1"},"subjects":[{"kind":"ServiceAccount","name":"ci"},)"
                                     R"({"kind":"ServiceAccount","name":"ci","namespace":"n1"}]})")});
        const auto counts = namespaceOperationalCounts(f.store.state(id));
        const NamespaceOperationalCounts n1 = counts.value(QStringLiteral("n1"));
        QCOMPARE(n1.pods, qint64(1));
        QCOMPARE(n1.deployments, qint64(2));
        // Both deployments (one scaled to 0, one short), the daemon set one short, the
        // crash-looping pod once; the stateful set scaled to 0 does not count.
        QCOMPARE(n1.unhealthyWorkloads, qint64(4));
        // Despite its name the field holds a fraction and not a percentage: 12 / 10 is 1.2, and
        // the figure built from it further down prints as "120%".
        QCOMPARE(n1.quotaPressurePercent, std::optional<double>(1.2));
        // A quota that limits no tracked dimension still gives its namespace a figure, 0.
        QCOMPARE(counts.value(QStringLiteral("n2")).quotaPressurePercent, std::optional<double>(0.0));
        QCOMPARE(serviceAccountBindingCounts(f.store.state(id)).value(QStringLiteral("n1/ci")), qint64(3));

        K8sCountFigures figures;
        // recount() takes the store's state as it is at this moment, so it has to come after the
        // listings are merged. The rows made afterwards hold little more than a name; the numbers
        // come from the figures object.
        figures.recount(f.store.state(id));
        K8sRow n1Row = kinds::baseRow(QStringLiteral("n1"), QStringLiteral("n1"), std::nullopt);
        const auto quota = figures.figure(n1Row, K8sUsageFigure::namespaceQuota);
        QCOMPARE(quota->text, "120%");
        QCOMPARE(hex(quota->style->color), "#E11D48");
        QCOMPARE(hex(figures.figure(n1Row, K8sUsageFigure::namespaceUnhealthy)->style->color), "#F87171");
        // A count of zero is still a figure: the namespace has no autoscalers and shows "0",
        // dimmed to half opacity. That differs from the quota of a namespace without quotas, where
        // figure() gives back nothing.
        const auto none = figures.figure(n1Row, K8sUsageFigure::namespaceHpas);
        QCOMPARE(none->text, "0");
        QCOMPARE(int(none->style->opacity), 50);
        // A quota without a tracked dimension reads 0%; a namespace without a quota has no figure.
        K8sRow n2Row = kinds::baseRow(QStringLiteral("n2"), QStringLiteral("n2"), std::nullopt);
        QCOMPARE(figures.figure(n2Row, K8sUsageFigure::namespaceQuota)->text, "0%");
        K8sRow n3Row = kinds::baseRow(QStringLiteral("n3"), QStringLiteral("n3"), std::nullopt);
        QVERIFY(!figures.figure(n3Row, K8sUsageFigure::namespaceQuota));
    }

    // The quota percentage is cut toward zero; the colour steps at 0.8, 0.95 and above 1 and
    // follows the fraction, not the printed number; figures beyond reason are clamped first.
    void quotaFigures_data()
    {
        QTest::addColumn<double>("fraction");
        QTest::addColumn<qint64>("percent");
        QTest::addColumn<QString>("color");
        // In binary floating point 0.29 * 100 comes out a hair below 29, and cutting leaves 28;
        // rounding would print 29. The row for 0.999 is the other half of the rule: it prints 99
        // and is already red, because the colour looks at the fraction.
        QTest::newRow("low") << 0.29 << qint64(28) << "#22C55E";
        QTest::newRow("just below amber") << 0.7999 << qint64(79) << "#22C55E";
        QTest::newRow("amber") << 0.8 << qint64(80) << "#F59E0B";
        QTest::newRow("just below red") << 0.9499 << qint64(94) << "#F59E0B";
        QTest::newRow("red") << 0.95 << qint64(95) << "#F87171";
        QTest::newRow("red, cut") << 0.999 << qint64(99) << "#F87171";
        QTest::newRow("at the limit") << 1.0 << qint64(100) << "#F87171";
        // Exactly 1.0 still belongs to the red step and 1.01 is the first value here in the darker
        // one, so the last step is "above 1" and not "from 1".
        QTest::newRow("over") << 1.01 << qint64(101) << "#E11D48";
        // Such values can't be turned into a qint64 directly: the conversion is undefined when the
        // result doesn't fit. They are limited before that, to 10000 percent, which is a fraction
        // of 100. Something that isn't a number reads as 0 in green.
        QTest::newRow("huge") << 1e300 << qint64(10000) << "#E11D48";
        QTest::newRow("not a number") << std::nan("") << qint64(0) << "#22C55E";
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << qint64(10000) << "#E11D48";
    }
    void quotaFigures()
    {
        QFETCH(double, fraction);
        QTEST(quotaFigure::percent(fraction), "percent");
        QTEST(hex(quotaFigure::color(fraction)), "color");
    }

    // A quota row's cells: used/hard with the percentage and its tooltip, the muted dash of a
    // dimension the quota does not limit, and the objects summary.
    void quotaCells()
    {
        // One quota covers several cases. Requested CPU has 500m used of 2, which is 0.5 / 2 =
        // 25%. The plain "cpu" limit of 8 stands beside it, so a mix-up of the two keys would show
        // as a different hard value. The config maps have a limit but no used value, which reads
        // as 0.
        const K8sRow row = rowOf<kube::ResourceQuota>(
            K8sResource::resourceQuotas,
            R"({"metadata":{"name":"q"},"spec":{"hard":{"pods":"1"}},"status":{"hard":{"requests.cpu":"2",)"
            R"("cpu":"8","limits.memory":"1m","configmaps":"10"},"used":{"requests.cpu":"500m",)"
            R"("limits.memory":"1Ei"}}})");
        const K8sCellExtra *cpu = row.extraAt(columnOf(K8sResource::resourceQuotas, "cpuReq"));
        QCOMPARE(runTexts(cpu), (QStringList{"500m/2", "25%"}));
        QCOMPARE(hex(cpu->runs.last().color), "#22C55E");
        QCOMPARE(cpu->tooltip, "used 500m of hard 2");
        // A used value far above a tiny hard limit still prints a whole percentage.
        QCOMPARE(runTexts(row.extraAt(columnOf(K8sResource::resourceQuotas, "memLim"))),
                 (QStringList{"1Ei/1m", "10000%"}));
        // The hard limits the status reports win over the requested ones: pods is not limited.
        const int pods = columnOf(K8sResource::resourceQuotas, "pods");
        QCOMPARE(row.texts.at(pods), "\u2014");
        QCOMPARE(int(row.styles.at(pods).opacity), 50);
        QCOMPARE(row.extraAt(pods), nullptr);
        QCOMPARE(row.texts.at(columnOf(K8sResource::resourceQuotas, "objects")), "configmaps=0/10");
    }

    // An autoscaler's target and a controller's images lose their middle when too long; absent
    // values are dashes at the type size of the values beside them.
    void policyValuesAndDashes()
    {
        // Sizes are kept in tenths of a point, so 105 stands for 10.5, and opacities in percent.
        // Both are cast to int to be compared with plain numbers.
        const auto kind = K8sResource::hpas;
        const K8sRow named = rowOf<kube::HorizontalPodAutoscaler>(
            kind, R"({"spec":{"scaleTargetRef":{"kind":"Deployment","name":"checkout-api-canary"}}})");
        const int target = columnOf(kind, "target");
        QCOMPARE(named.texts.at(target), "Deployment/checkout-api-canary");
        QVERIFY(named.styles.at(target).elideMiddle);
        const K8sRow bare = rowOf<kube::HorizontalPodAutoscaler>(kind, "{}");
        // The three columns take a dash for different reasons, as a missing reference, a missing
        // target and a missing reading. They have to look alike all the same: 105 in size and
        // dimmed to 50.
        for (const char *id : {"target", "cpuTarget", "memCurrent"}) {
            const int at = columnOf(kind, id);
            QCOMPARE(bare.texts.at(at), "\u2014");
            QCOMPARE(int(bare.styles.at(at).size), 105);
            QCOMPARE(int(bare.styles.at(at).opacity), 50);
        }
        const auto rcs = K8sResource::replicationControllers;
        // An image keeps both ends when it is shortened, since the registry stands at the front
        // and the tag at the back. The container names in the neighbouring column are not
        // shortened in that way.
        const K8sRow imaged = rowOf<kube::ReplicationController>(
            rcs, R"({"spec":{"template":{"spec":{"containers":[{"name":"a","image":"registry.local/team/web:1.2"}]}}}})");
        QCOMPARE(imaged.texts.at(columnOf(rcs, "images")), "registry.local/team/web:1.2");
        QVERIFY(imaged.styles.at(columnOf(rcs, "images")).elideMiddle);
        QVERIFY(!imaged.styles.at(columnOf(rcs, "containers")).elideMiddle);
        const K8sRow emptyRc = rowOf<kube::ReplicationController>(rcs, "{}");
        const K8sRow emptyPdb = rowOf<kube::PodDisruptionBudget>(K8sResource::pdbs, "{}");
        // The pairs hold pointers, so that the rows aren't copied into the list; both rows are
        // locals that outlive the loop. Checking the cells in one loop fixes that the dashes of
        // two different kinds have the same size and opacity.
        for (const auto &[row, at] : {std::pair{&emptyRc, columnOf(rcs, "selector")},
                                      std::pair{&emptyRc, columnOf(rcs, "containers")},
                                      std::pair{&emptyPdb, columnOf(K8sResource::pdbs, "selector")}}) {
            QCOMPARE(row->texts.at(at), "\u2014");
            QCOMPARE(int(row->styles.at(at).size), 105);
            QCOMPARE(int(row->styles.at(at).opacity), 50);
        }
    }

    // Which health hints a policy row shows beside its name, in order.
    void policyHints_data()
    {
        QTest::addColumn<int>("resource");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("hints");
        const int hpa = int(K8sResource::hpas);
        // Fragments shared by the autoscaler rows. Spliced into a row, they supply a complete
        // target and a metrics report, so the row itself spells out what is wrong with that
        // autoscaler.
        const QByteArray target = R"("scaleTargetRef":{"kind":"Deployment","name":"web"})";
        const QByteArray reporting = R"("currentMetrics":[{"type":"Resource"}])";
        QTest::newRow("hpa just created") << hpa << "{\"spec\":{" + target + ",\"maxReplicas\":5}}"
                                          << QStringList{"no metrics"};
        // Desired and maximum are both 5, which alone would give "maxed". The target lacks a name,
        // though, and "invalid" replaces it. For autoscalers the rows below fix the order:
        // invalid, then no metrics, then maxed, with a single hint shown.
        QTest::newRow("hpa target without name")
            << hpa << "{\"spec\":{\"scaleTargetRef\":{\"kind\":\"Deployment\"},\"maxReplicas\":5},\"status\":{"
                          + reporting + R"(,"desiredReplicas":5}})"
            << QStringList{"invalid"};
        QTest::newRow("hpa unable before silent")
            << hpa << "{\"spec\":{" + target + R"(},"status":{"conditions":[{"type":"AbleToScale","status":"False"}]}})"
            << QStringList{"invalid"};
        QTest::newRow("hpa silent before maxed")
            << hpa << "{\"spec\":{" + target + R"(,"maxReplicas":5},"status":{"desiredReplicas":5}})"
            << QStringList{"no metrics"};
        QTest::newRow("hpa maxed") << hpa
                                   << "{\"spec\":{" + target + ",\"maxReplicas\":5},\"status\":{" + reporting
                                          + R"(,"desiredReplicas":5}})"
                                   << QStringList{"maxed"};
        // Desired 0 against a missing maximum would look like "at the limit" if the maximum were
        // simply read as 0. The empty list shows that an absent maximum switches the hint off.
        QTest::newRow("hpa without maximum never maxed")
            << hpa << "{\"spec\":{" + target + "},\"status\":{" + reporting + R"(,"desiredReplicas":0}})"
            << QStringList{};
        const int pdb = int(K8sResource::pdbs);
        // Unlike autoscalers, budgets can show two hints, in this order. The spec is present here
        // but has no selector at all; in the next row the selector is there and empty, which means
        // the opposite: it covers all pods.
        QTest::newRow("pdb without selector, blocking")
            << pdb << QByteArray(R"({"spec":{},"status":{"expectedPods":3,"disruptionsAllowed":0,)"
                                 R"("currentHealthy":2,"desiredHealthy":2}})")
            << QStringList{"no selector", "blocking"};
        QTest::newRow("pdb empty selector covers every pod")
            << pdb << QByteArray(R"({"spec":{"selector":{}}})") << QStringList{"all pods"};
        QTest::newRow("pdb expressions only")
            << pdb << QByteArray(R"({"spec":{"selector":{"matchExpressions":[{"key":"app","operator":"Exists"}]}}})")
            << QStringList{};
        const QByteArray labels = R"("spec":{"selector":{"matchLabels":{"app":"web"}}})";
        // One disruption is allowed and the healthy pods stand one above the required number, 3
        // against 2, which is "tight". With 4 healthy against 2 and two disruptions allowed the
        // hint goes away.
        QTest::newRow("pdb tight") << pdb
                                   << "{" + labels + R"(,"status":{"expectedPods":3,"disruptionsAllowed":1,)"
                                                     R"("currentHealthy":3,"desiredHealthy":2}})"
                                   << QStringList{"tight"};
        QTest::newRow("pdb with slack") << pdb
                                        << "{" + labels + R"(,"status":{"expectedPods":4,"disruptionsAllowed":2,)"
                                                          R"("currentHealthy":4,"desiredHealthy":2}})"
                                        << QStringList{};
        // Zero disruptions are allowed, as in the blocking budget above, but no pods are expected
        // either. There is nothing whose eviction could be refused, so no hint appears.
        QTest::newRow("pdb expecting no pods")
            << pdb << "{" + labels + R"(,"status":{"expectedPods":0,"disruptionsAllowed":0}})" << QStringList{};
        const int rc = int(K8sResource::replicationControllers);
        // The template's labels would match the pods the controller makes, yet they don't count as
        // its selector. All 3 replicas are ready, so "no selector" is the only thing left to
        // report.
        QTest::newRow("rc with only template labels selects nothing")
            << rc << QByteArray(R"({"spec":{"replicas":3,"template":{"metadata":{"labels":{"app":"web"}}}},)"
                                R"("status":{"readyReplicas":3}})")
            << QStringList{"no selector"};
        QTest::newRow("rc matching nothing before unhealthy")
            << rc << QByteArray(R"({"spec":{"replicas":3},"status":{"readyReplicas":1}})") << QStringList{"no selector"};
        // Unhealthy means fewer ready than wanted, here 2 of 3. The scaling-down row has 3 ready
        // of 2 and gets no hint, although controllerCounts() shows that such a surplus turns the
        // dot amber.
        QTest::newRow("rc short of ready")
            << rc << QByteArray(R"({"spec":{"replicas":3,"selector":{"app":"web"}},"status":{"readyReplicas":2}})")
            << QStringList{"unhealthy"};
        QTest::newRow("rc scaling down")
            << rc << QByteArray(R"({"spec":{"replicas":2,"selector":{"app":"web"}},"status":{"readyReplicas":3}})")
            << QStringList{};
        const int quota = int(K8sResource::resourceQuotas);
        // 19 / 20 is 0.95, exactly the step where pressure begins. At 10 of 10 the hint is still
        // "pressure"; it takes 11 of 10 to make it "over".
        QTest::newRow("quota at 95%") << quota << QByteArray(R"({"status":{"hard":{"pods":"20"},"used":{"pods":"19"}}})")
                                      << QStringList{"pressure"};
        QTest::newRow("quota at the limit")
            << quota << QByteArray(R"({"status":{"hard":{"pods":"10"},"used":{"pods":"10"}}})")
            << QStringList{"pressure"};
        // Two dimensions are in trouble: pods at 1.1 and CPU at 960m / 1 = 0.96. The quota has one
        // hint for its worst dimension, so "over" stands alone and the pressure on the CPU isn't
        // mentioned.
        QTest::newRow("quota over before pressure")
            << quota << QByteArray(R"({"status":{"hard":{"pods":"10","cpu":"1"},"used":{"pods":"11","cpu":"960m"}}})")
            << QStringList{"over"};
        QTest::newRow("quota objects never raise")
            << quota << QByteArray(R"({"status":{"hard":{"configmaps":"10"},"used":{"configmaps":"12"}}})")
            << QStringList{};
        const int lr = int(K8sResource::limitRanges);
        // 0.04 CPU is 40m, below the 50m under which a default counts as restrictive. No default
        // request accompanies the limit, which adds "overcommit" as a second chip.
        QTest::newRow("limit range restrictive and overcommitting")
            << lr << QByteArray(R"({"spec":{"limits":[{"type":"Container","default":{"cpu":"0.04"}}]}})")
            << QStringList{"restrictive", "overcommit"};
        // 64Mi is the boundary itself and not below it, so the default isn't restrictive. The
        // default request is an empty object: its presence is enough to keep the overcommit hint
        // away.
        QTest::newRow("limit range at 64Mi with requests")
            << lr << QByteArray(R"({"spec":{"limits":[{"default":{"memory":"64Mi"},"defaultRequest":{}}]}})")
            << QStringList{};
    }
    void policyHints()
    {
        QFETCH(int, resource);
        QFETCH(QByteArray, json);
        const auto kind = K8sResource(resource);
        K8sRow row;
        // Five kinds share this test and the type is chosen by the fetched resource. Limit ranges
        // are handled by the default, so a kind added to the data without a case would be decoded
        // as a LimitRange.
        switch (kind) {
        case K8sResource::hpas:
            row = rowOf<kube::HorizontalPodAutoscaler>(kind, json);
            break;
        case K8sResource::pdbs:
            row = rowOf<kube::PodDisruptionBudget>(kind, json);
            break;
        case K8sResource::replicationControllers:
            row = rowOf<kube::ReplicationController>(kind, json);
            break;
        case K8sResource::resourceQuotas:
            row = rowOf<kube::ResourceQuota>(kind, json);
            break;
        default:
            row = rowOf<kube::LimitRange>(kind, json);
        }
        QStringList hints = runTexts(row.extraAt(columnOf(kind, "name")));
        // The name is the first run when the cell is drawn from runs. A row without hints may have
        // no runs at all, and then runTexts() is empty; removeFirst() on an empty list isn't
        // allowed, hence the check.
        if (!hints.isEmpty())
            hints.removeFirst(); // the name
        QTEST(hints, "hints");
    }

    // A limit range's figures and their missing ones share one size; a missing one is muted,
    // while an empty TYPES keeps its own colour. A figure runs on over more lines when long,
    // TYPES keeps to one.
    void limitRangeFigureCells()
    {
        const auto kind = K8sResource::limitRanges;
        const K8sRow row = rowOf<kube::LimitRange>(
            kind, R"({"spec":{"limits":[{"default":{"cpu":"500m"},"maxLimitRequestRatio":{"memory":"4"}}]}})");
        // The style is filled in order: colour, opacity, size, weight. The flags aren't part of
        // that list and are set afterwards. "figure" and "missing" differ in colour and opacity
        // and agree in size, weight and wrapping.
        K8sCellStyle figure{kinds::cell::secondary, 100, 105, K8sCellStyle::regular};
        figure.wraps = true;
        K8sCellStyle missing{kinds::cell::muted, 50, 105, K8sCellStyle::regular};
        missing.wraps = true;
        // The cells are compared with whole styles, so a flag that is set unexpectedly fails just
        // like a wrong colour. The types entry is written out in place because it differs in two
        // ways: it is medium in weight and doesn't wrap.
        const std::tuple<const char *, const char *, K8sCellStyle> cells[] = {
            {"defaultCPU", "500m", figure},  {"defaultMem", "—", missing}, {"maxCPU", "—", missing},
            {"maxRatio", "4 (mem)", figure}, {"types", "—", {kinds::cell::secondary, 100, 105, K8sCellStyle::medium}},
        };
        for (const auto &[id, text, style] : cells) {
            const int at = columnOf(kind, QString::fromLatin1(id));
            QCOMPARE(row.texts.at(at), QString::fromUtf8(text));
            QCOMPARE(row.styles.at(at), style);
        }
        // The ratio column was filled in the row above, as "4 (mem)". With nothing set it takes
        // the same muted style as the other missing figures.
        const K8sRow none = rowOf<kube::LimitRange>(kind, "{}");
        QCOMPARE(none.styles.at(columnOf(kind, "maxRatio")), missing);
        // The namespace link: medium 10.5 in the link colour, shortened in its middle.
        K8sCellStyle link{kinds::cell::link, 100, 105, K8sCellStyle::medium};
        link.isLink = true;
        link.elideMiddle = true;
        QCOMPARE(none.texts.at(columnOf(kind, "namespace")), u"default"_s);
        QCOMPARE(none.styles.at(columnOf(kind, "namespace")), link);
    }

    // What the hint chips of budgets and quotas explain, one line per chip.
    void policyHintTooltips_data()
    {
        QTest::addColumn<int>("resource");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("tooltip");
        const int pdb = int(K8sResource::pdbs);
        // A budget that shows two chips needs two explanations. They are written here as one text
        // with a line break between them and split again in the test, so the number of lines has
        // to equal the number of chips.
        QTest::newRow("pdb without selector, blocking")
            << pdb
            << QByteArray(R"({"spec":{},"status":{"expectedPods":3,"disruptionsAllowed":0,)"
                          R"("currentHealthy":2,"desiredHealthy":2}})")
            << QString("Empty selector \u2014 PDB does not match any pods\n"
                       "disruptionsAllowed=0 \u2014 would reject voluntary evictions (drain)");
        QTest::newRow("pdb tight")
            << pdb
            << QByteArray(R"({"spec":{"selector":{"matchLabels":{"app":"web"}}},"status":{"expectedPods":3,)"
                          R"("disruptionsAllowed":1,"currentHealthy":3,"desiredHealthy":2}})")
            << QString("Healthy pods barely above the required minimum");
        const int quota = int(K8sResource::resourceQuotas);
        QTest::newRow("quota over")
            << quota << QByteArray(R"({"status":{"hard":{"pods":"10"},"used":{"pods":"11"}}})")
            << QString("Used > hard \u2014 quota was tightened after over-consumption");
        QTest::newRow("quota pressure")
            << quota << QByteArray(R"({"status":{"hard":{"pods":"20"},"used":{"pods":"19"}}})")
            << QString("\u2265" "95% of at least one quota dimension");
        QTest::newRow("priority class in the system range")
            << int(K8sResource::priorityClasses) << QByteArray(R"({"metadata":{"name":"node-critical"},"value":1000000000})")
            << QString("Reserved system-critical priority range (\u2265 1,000,000,000)");
    }
    void policyHintTooltips()
    {
        QFETCH(int, resource);
        QFETCH(QByteArray, json);
        const auto kind = K8sResource(resource);
        // The resource decides which type is decoded; anything but a budget or a priority class is
        // read as a quota. The row comes from the registry's table as in the other data tests.
        const K8sRow row = kind == K8sResource::pdbs             ? rowOf<kube::PodDisruptionBudget>(kind, json)
            : kind == K8sResource::priorityClasses ? rowOf<kube::PriorityClass>(kind, json)
                                                   : rowOf<kube::ResourceQuota>(kind, json);
        const K8sCellExtra *extra = row.extraAt(columnOf(kind, "name"));
        // Stops here when the name cell has no chips, since the lines below read through the
        // pointer.
        QVERIFY(extra);
        // The name explains nothing; each chip its own hint.
        QFETCH(QString, tooltip);
        // The list of explanations runs in step with the list of runs: the first entry is empty
        // and belongs to the name, the rest come from splitting the expected text. For the
        // blocking budget that makes three entries for a name and two chips.
        QCOMPARE(extra->runTooltips, QStringList{QString()} + tooltip.split(u'\n'));
    }

    // Across a limit range's name cell the pointer meets the name, then each chip with its own
    // explanation.
    void hintChipsExplainThemselves()
    {
        WorkspaceFixture f;
        // 32Mi is below 64Mi and there is no default request, so this limit range gets both chips,
        // restrictive and overcommit, in one cell.
        f.store.mergeListing(f.record.id, QList<kube::LimitRange>{decoded<kube::LimitRange>(
                                              R"({"metadata":{"name":"tiny","namespace":"shop","uid":"l1"},)"
                                              R"("spec":{"limits":[{"default":{"memory":"32Mi"}}]}})")});
        UserDefaults settings(m_dir.filePath(QStringLiteral("hint-tips.ini")));
        const K8sKindTable &kind = *K8sKindRegistry::shared().table(K8sResource::limitRanges);
        // The layout works on the settings, and the page on the store and the layout, so they are
        // declared in that order. Locals are destroyed in reverse, which takes the page down
        // before the things it refers to. The other widget tests here keep to the same order.
        K8sColumnLayout layout(kind.layoutKey, kind.columns, settings);
        K8sKindPage page(f.store, f.record.id, kind, layout, nullptr);
        page.resize(1000, 300);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The rows reach the page some time after it is shown, so the count is waited for and not
        // read once. visualRect() below would have no cell to measure before that.
        QTRY_COMPARE(page.proxy()->rowCount(), 1);
        K8sResourceTableView *table = page.table();
        const QRect cell = table->visualRect(table->model()->index(0, columnOf(K8sResource::limitRanges, "name")));
        // The sweep across the cell also meets the name's own help and stretches without any. With
        // both removed, what is left has to be the two explanations in the order of their chips.
        QStringList met = tooltipsAcross(*table, cell);
        met.removeAll(QStringLiteral("tiny"));
        met.removeAll(QString());
        QCOMPARE(met, (QStringList{"Default CPU < 50m or memory < 64Mi \u2014 workloads may be unscheduleable",
                                   "Has default limit but no defaultRequest \u2014 pods may burst beyond requests"}));
    }

    // A runtime class whose handler is longer than its column shows it whole, on two lines of
    // the row; a short one and the dash keep to one.
    void runtimeClassHandlerRunsOn()
    {
        WorkspaceFixture f;
        // Puts the JSON together by hand so that a null handler leaves the key out altogether,
        // which isn't the same as an empty text. Nothing is escaped: the arguments must not
        // contain quotes or backslashes.
        const auto runtime = [](const char *name, const char *uid, const char *handler) {
            QByteArray json = QByteArray("{\"metadata\":{\"name\":\"") + name + "\",\"uid\":\"" + uid + "\"}";
            if (handler)
                json += QByteArray(",\"handler\":\"") + handler + '"';
            return decoded<kube::RuntimeClass>(json + '}');
        };
        f.store.mergeListing(f.record.id,
                             QList<kube::RuntimeClass>{runtime("confidential", "rc1",
                                                               "kata-qemu-snp-confidential-containers-sandbox"),
                                                       runtime("runc", "rc2", "runc"), runtime("plain", "rc3", nullptr)});
        UserDefaults settings(m_dir.filePath(QStringLiteral("runtime-classes.ini")));
        const K8sKindTable &kind = *K8sKindRegistry::shared().table(K8sResource::runtimeClasses);
        K8sColumnLayout layout(kind.layoutKey, kind.columns, settings);
        K8sKindPage page(f.store, f.record.id, kind, layout, nullptr);
        page.resize(1000, 650);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTRY_COMPARE(page.proxy()->rowCount(), 3);
        // The three classes cover a handler that doesn't fit its column, a short one and a missing
        // one. The names lead textLines() to the right row whatever the sort order is. Expecting 1
        // for the dash also shows that the measuring itself sees a single mark as one line.
        const auto bands = [&](const QString &name) { return textLines(page, K8sResource::runtimeClasses, name, "handler"); };
        QCOMPARE(bands(QStringLiteral("confidential")), 2);
        QCOMPARE(bands(QStringLiteral("runc")), 1);
        QCOMPARE(bands(QStringLiteral("plain")), 1);
        saveShot(page, QStringLiteral("rows-runtimeclasses"));
    }

    // A limit range's figure longer than its column is shown whole over two lines; a short one
    // and the dash keep to one, and so do the types.
    void limitRangeFiguresRunOn()
    {
        WorkspaceFixture f;
        // One range serves four checks. The CPU default is a figure too long for its column, the
        // memory default a short one, the CPU maximum is absent, and three types are listed so
        // that the types cell has something long to keep on one line.
        f.store.mergeListing(f.record.id,
                             QList<kube::LimitRange>{decoded<kube::LimitRange>(
                                 R"({"metadata":{"name":"long","namespace":"shop","uid":"l1"},"spec":{"limits":)"
                                 R"([{"type":"Container","default":{"cpu":"1500000000000m","memory":"512Mi"},)"
                                 R"("defaultRequest":{}},{"type":"PersistentVolumeClaim"},{"type":"Pod"}]}})")});
        UserDefaults settings(m_dir.filePath(QStringLiteral("limit-range-figures.ini")));
        const K8sKindTable &kind = *K8sKindRegistry::shared().table(K8sResource::limitRanges);
        K8sColumnLayout layout(kind.layoutKey, kind.columns, settings);
        K8sKindPage page(f.store, f.record.id, kind, layout, nullptr);
        page.resize(1000, 650);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTRY_COMPARE(page.proxy()->rowCount(), 1);
        // Two bands of ink mean that the figure has wrapped. The three checks after it guard the
        // other direction: a short figure, a dash and the types must not take a second line.
        QCOMPARE(textLines(page, K8sResource::limitRanges, u"long"_s, "defaultCPU"), 2);
        QCOMPARE(textLines(page, K8sResource::limitRanges, u"long"_s, "defaultMem"), 1);
        QCOMPARE(textLines(page, K8sResource::limitRanges, u"long"_s, "maxCPU"), 1);
        QCOMPARE(textLines(page, K8sResource::limitRanges, u"long"_s, "types"), 1);
        saveShot(page, QStringLiteral("rows-limitranges"));
    }

    // A controller is settled when at least one replica is wanted and exactly that many are
    // ready: then its dot is green and READY primary, else both amber. DESIRED and CURRENT
    // count 0 for what the object leaves out.
    void controllerCounts_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("counts"); // DESIRED, CURRENT, READY
        QTest::addColumn<QString>("color");      // of the dot and of READY

        const QString green = QStringLiteral("#22C55E"), amber = QStringLiteral("#F59E0B");
        // The third figure is ready against desired, not against current. Scaling down reads "2",
        // "3", "3/2" and is amber, since a controller wants exactly the desired number; a replica
        // set with a surplus is green in workloadCells().
        QTest::newRow("settled") << QByteArray(R"({"spec":{"replicas":3},"status":{"replicas":3,"readyReplicas":3}})")
                                 << QStringList{"3", "3", "3/3"} << green;
        QTest::newRow("one short") << QByteArray(R"({"spec":{"replicas":3},"status":{"replicas":3,"readyReplicas":2}})")
                                   << QStringList{"3", "3", "2/3"} << amber;
        QTest::newRow("scaled to zero") << QByteArray(R"({"spec":{"replicas":0},"status":{"replicas":0}})")
                                        << QStringList{"0", "0", "0/0"} << amber;
        QTest::newRow("scaling down") << QByteArray(R"({"spec":{"replicas":2},"status":{"replicas":3,"readyReplicas":3}})")
                                      << QStringList{"2", "3", "3/2"} << amber;
        // Without a spec the desired number is 0, although one replica exists. READY is "0/0" and
        // amber: equal numbers don't settle a controller that wants nothing.
        QTest::newRow("no spec") << QByteArray(R"({"status":{"replicas":1,"readyReplicas":0}})")
                                 << QStringList{"0", "1", "0/0"} << amber;
        QTest::newRow("no status") << QByteArray(R"({"spec":{"replicas":2}})") << QStringList{"2", "0", "0/2"} << amber;
    }
    void controllerCounts()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, counts);
        QFETCH(QString, color);
        const auto kind = K8sResource::replicationControllers;
        const K8sRow row = rowOf<kube::ReplicationController>(kind, json);
        QCOMPARE(row.statusColor, color);
        const int ready = columnOf(kind, "ready");
        QCOMPARE((QStringList{row.texts.at(columnOf(kind, "desired")), row.texts.at(columnOf(kind, "current")),
                              row.texts.at(ready)}),
                 counts);
        // The dot and the READY cell share the amber but not the green: for a settled controller
        // the dot is green while READY has the primary text colour. The expected cell colour is
        // therefore derived from the dot's.
        QCOMPARE(hex(row.styles.at(ready).color), color == QLatin1StringView("#22C55E") ? QStringLiteral("#E8E8E8") : QStringLiteral("#F59E0B"));
        QCOMPARE(row.styles.at(ready).weight, K8sCellStyle::semibold);
        for (const char *id : {"desired", "current"})
            QCOMPARE(hex(row.styles.at(columnOf(kind, id)).color), QStringLiteral("#C4CAD4"));
    }

    // A budget's healthy and allowed counts, each in the colour that tells how close it is to
    // blocking a drain, and its selector: the labels sorted by key with the whole text as tooltip,
    // or a dimmed dash without labels.
    void budgetCountsAndSelector_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("healthy"); // text, colour
        QTest::addColumn<QStringList>("allowed");
        QTest::addColumn<QString>("selector");
        // The labels are given with tier before app, so an unsorted selector would fail against
        // "app=web, tier=front".
        const QByteArray labels = R"("spec":{"selector":{"matchLabels":{"tier":"front","app":"web"}}})";
        const QByteArray sorted = "app=web, tier=front";
        // No status reads as zero for all three numbers. "0/0" isn't a shortage and keeps the
        // primary colour, while 0 allowed disruptions is red by itself.
        QTest::newRow("no status") << "{" + labels + "}" << QStringList{"0/0", "#E8E8E8"}
                                   << QStringList{"0", "#F87171"} << QString(sorted);
        // These rows step through the distance between healthy and required pods: 1 of 2 is below
        // and red, 3 of 2 is one above and amber, 4 of 2 has slack and is plain. The equal case, 2
        // of 2, is amber too and is checked in policyCells().
        QTest::newRow("below the minimum")
            << "{" + labels + R"(,"status":{"currentHealthy":1,"desiredHealthy":2,"disruptionsAllowed":0}})"
            << QStringList{"1/2", "#F87171"} << QStringList{"0", "#F87171"} << QString(sorted);
        QTest::newRow("one above the minimum")
            << "{" + labels + R"(,"status":{"currentHealthy":3,"desiredHealthy":2,"disruptionsAllowed":1}})"
            << QStringList{"3/2", "#F59E0B"} << QStringList{"1", "#E8E8E8"} << QString(sorted);
        QTest::newRow("with slack")
            << "{" + labels + R"(,"status":{"currentHealthy":4,"desiredHealthy":2,"disruptionsAllowed":2}})"
            << QStringList{"4/2", "#E8E8E8"} << QStringList{"2", "#E8E8E8"} << QString(sorted);
        // One above zero would be amber by distance alone, yet "1/0" stays plain because nothing
        // is required. The selector has expressions but no labels; the column shows labels, so the
        // expected text is empty, which the test takes to mean a dash.
        QTest::newRow("nothing desired, expressions only")
            << QByteArray(R"({"spec":{"selector":{"matchExpressions":[{"key":"app","operator":"Exists"}]}},)"
                          R"("status":{"currentHealthy":1,"disruptionsAllowed":1}})")
            << QStringList{"1/0", "#E8E8E8"} << QStringList{"1", "#E8E8E8"} << QString();
    }
    void budgetCountsAndSelector()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, healthy);
        QFETCH(QStringList, allowed);
        QFETCH(QString, selector);
        const auto kind = K8sResource::pdbs;
        const K8sRow row = rowOf<kube::PodDisruptionBudget>(kind, json);
        const auto shown = [&row](int column) {
            return QStringList{row.texts.at(column), hex(row.styles.at(column).color)};
        };
        QCOMPARE(shown(columnOf(kind, "healthy")), healthy);
        QCOMPARE(shown(columnOf(kind, "allowed")), allowed);
        const int column = columnOf(kind, "selector");
        const K8sCellExtra *extra = row.extraAt(column);
        if (selector.isEmpty()) {
            QCOMPARE(shown(column), (QStringList{u"\u2014"_s, "#6E6E6E"}));
            QCOMPARE(row.styles.at(column).opacity, 50);
            // Either form will do for the dash: no extra at all, or an extra without a tooltip.
            // What matters is that pointing at it shows nothing.
            QVERIFY(!extra || extra->tooltip.isEmpty());
        } else {
            QCOMPARE(shown(column), (QStringList{selector, "#C4CAD4"}));
            QVERIFY(extra);
            QCOMPARE(extra->tooltip, selector);
        }
    }

    // The status chips and counts of budgets and controllers, and the controller's selector
    // sorted by key.
    void policyCells()
    {
        // This budget has no spec. Three pods are expected, none may be disrupted, and 2 are
        // healthy where 2 are required, which gives the "blocking" chip, an amber "2/2" and a red
        // allowed count.
        const K8sRow blocking = rowOf<kube::PodDisruptionBudget>(
            K8sResource::pdbs, R"({"status":{"expectedPods":3,"disruptionsAllowed":0,"currentHealthy":2,)"
                               R"("desiredHealthy":2}})");
        QCOMPARE(runTexts(blocking.extraAt(columnOf(K8sResource::pdbs, "status"))), QStringList{"blocking"});
        const int healthy = columnOf(K8sResource::pdbs, "healthy");
        QCOMPARE(blocking.texts.at(healthy), "2/2");
        QCOMPARE(hex(blocking.styles.at(healthy).color), "#F59E0B");
        QCOMPARE(hex(blocking.styles.at(columnOf(K8sResource::pdbs, "allowed")).color), "#F87171");

        // The second container has no image. The images cell reads "nginx" without a trailing
        // comma or a dash, so containers without an image are left out of the list. The selector
        // is given as tier, app and shown sorted.
        const K8sRow controller = rowOf<kube::ReplicationController>(
            K8sResource::replicationControllers,
            R"({"spec":{"replicas":3,"selector":{"tier":"front","app":"web"},)"
            R"("template":{"metadata":{"labels":{"tier":"front","app":"web"}},)"
            R"("spec":{"containers":[{"name":"a","image":"nginx"},{"name":"b"}]}}},"status":{"readyReplicas":3}})");
        QCOMPARE(controller.statusColor, "#22C55E");
        QCOMPARE(controller.texts.at(columnOf(K8sResource::replicationControllers, "selector")),
                 "app=web, tier=front");
        QCOMPARE(controller.texts.at(columnOf(K8sResource::replicationControllers, "images")), "nginx");
        QCOMPARE(controller.texts.at(columnOf(K8sResource::replicationControllers, "ready")), "3/3");
    }

    // Leases, priority, runtime and storage classes, webhook configurations, Helm releases and
    // applications: what a cell shows (its runs joined by "|" when it is drawn from runs), the
    // colour of its last run or of its text, and its tooltip (or what each run shows under the
    // pointer, joined by "|").
    void clusterKindCells_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("tooltip");
        // The tooltip may be left out and is then empty, and the test demands that the cell has
        // none. Cells without a tooltip are thus checked as strictly as those with one.
        const auto add = [](const char *name, K8sResource kind, const QByteArray &json, const char *column,
                            const char *text, const char *color, const char *tooltip = "") {
            QTest::newRow(name) << int(kind) << json << QString::fromUtf8(column) << QString::fromUtf8(text)
                                << QString::fromUtf8(color) << QString::fromUtf8(tooltip);
        };
        using R = K8sResource;
        const char *dash = "\u2014";
        add("lease without spec: holder", R::leases, "{}", "holder", dash, "#6E6E6E");
        // An empty holder looks the same as a missing one: a muted dash. A reader can't tell from
        // the cell which of the two the lease had.
        add("lease empty holder", R::leases, R"({"spec":{"holderIdentity":""}})", "holder", dash, "#6E6E6E");
        add("lease holder", R::leases, R"({"spec":{"holderIdentity":"node-a_1"}})", "holder", "node-a_1", "#C4CAD4");
        add("lease without spec: transitions", R::leases, "{}", "transitions", "0", "#C4CAD4");
        add("lease three transitions", R::leases, R"({"spec":{"leaseTransitions":3}})", "transitions", "3",
            "#C4CAD4");
        // Three transitions are still plain and four are amber with an explanation, so the warning
        // starts above 3.
        add("lease four transitions", R::leases, R"({"spec":{"leaseTransitions":4}})", "transitions", "4", "#F59E0B",
            "High transitions count \u2014 leader churn");
        add("lease duration", R::leases, R"({"spec":{"leaseDurationSeconds":15}})", "duration", "15s", "#C4CAD4");
        // A duration of 0 seconds is shown as a dash and not as "0s". It keeps the normal grey,
        // unlike the muted dash of a missing holder. A time that can't be read gets a dash both in
        // the cell and as its help.
        add("lease duration zero", R::leases, R"({"spec":{"leaseDurationSeconds":0}})", "duration", dash, "#C4CAD4");
        add("lease unreadable renew", R::leases, R"({"spec":{"renewTime":"soon"}})", "renewTime", dash, "#C4CAD4",
            dash);

        // The system range begins at 1,000,000,000 itself; 999,999,999 in the next row gets no
        // chip. The expected tooltip starts with "|" because the name is the first run and
        // explains nothing, so the joined text begins with an empty part.
        add("priority at the system range", R::priorityClasses,
            R"({"metadata":{"name":"node-critical"},"value":1000000000})", "name", "node-critical|system", "#A855F7",
            "|Reserved system-critical priority range (\u2265 1,000,000,000)");
        add("priority just below", R::priorityClasses, R"({"metadata":{"name":"high"},"value":999999999})", "name",
            "high", "#E8E8E8");
        add("priority without value", R::priorityClasses, "{}", "value", "0", "#E8E8E8");
        add("priority global default", R::priorityClasses, R"({"globalDefault":true})", "default",
            "checkmark.circle.fill", "#22C55E", "Global default \u2014 applied to Pods without an explicit priorityClassName");
        add("priority not default", R::priorityClasses, R"({"globalDefault":false})", "default", dash, "#6E6E6E");
        // Where Kubernetes has a default, the cell shows that value instead of a dash:
        // PreemptLowerPriority here, and Delete and Immediate for storage classes further down.
        add("priority preemption absent", R::priorityClasses, "{}", "preemption", "PreemptLowerPriority", "#C4CAD4");
        add("priority preemption never", R::priorityClasses, R"({"preemptionPolicy":"Never"})", "preemption", "Never",
            "#C4CAD4");
        add("priority description", R::priorityClasses, R"({"description":"Batch jobs"})", "description",
            "Batch jobs", "#C4CAD4", "Batch jobs");
        add("priority empty description", R::priorityClasses, R"({"description":""})", "description", dash,
            "#6E6E6E");

        add("runtime class without handler", R::runtimeClasses, "{}", "handler", dash, "#6E6E6E");
        add("runtime class handler", R::runtimeClasses, R"({"handler":"runsc"})", "handler", "runsc", "#C4CAD4");

        const QByteArray byDefault =
            R"({"metadata":{"name":"fast","annotations":{"storageclass.kubernetes.io/is-default-class":"true"}}})";
        add("storage class default check", R::storageClasses, byDefault, "default", "checkmark.circle.fill",
            "#22C55E");
        // The older beta annotation marks a default class just as the current one does. The value
        // must be the exact text "true"; "True" in the next row leaves the class unmarked.
        add("storage class beta default", R::storageClasses,
            R"({"metadata":{"annotations":{"storageclass.beta.kubernetes.io/is-default-class":"true"}}})", "default",
            "checkmark.circle.fill", "#22C55E");
        add("storage class capital True", R::storageClasses,
            R"({"metadata":{"annotations":{"storageclass.kubernetes.io/is-default-class":"True"}}})", "default", dash,
            "#6E6E6E");
        // Amber is tied to the exact spelling "Retain". The lower case form is shown as it came
        // and in plain grey, so an unknown policy isn't taken for a known one.
        add("storage class retain", R::storageClasses, R"({"reclaimPolicy":"Retain"})", "reclaim", "Retain",
            "#F59E0B");
        add("storage class retain lower case", R::storageClasses, R"({"reclaimPolicy":"retain"})", "reclaim",
            "retain", "#C4CAD4");
        add("storage class reclaim absent", R::storageClasses, "{}", "reclaim", "Delete", "#C4CAD4");
        add("storage class binding absent", R::storageClasses, "{}", "binding", "Immediate", "#C4CAD4");
        add("storage class expansion absent", R::storageClasses, "{}", "expansion", "no", "#C4CAD4");
        add("storage class expansion", R::storageClasses, R"({"allowVolumeExpansion":true})", "expansion", "yes",
            "#22C55E");

        // Three webhooks with overlaps: the policies are Fail, Ignore, Fail and become "Fail,
        // Ignore"; the versions are v1beta1 and v1, then v1, then none, and become "v1,v1beta1".
        // One webhook with Ignore is enough to give the whole configuration the fail-open chip.
        const QByteArray hooks = R"({"metadata":{"name":"policy"},"webhooks":[
            {"name":"a","failurePolicy":"Fail","admissionReviewVersions":["v1beta1","v1"]},
            {"name":"b","failurePolicy":"Ignore","admissionReviewVersions":["v1"]},
            {"name":"c","failurePolicy":"Fail"}]})";
        add("webhooks fail-open chip", R::validatingWebhooks, hooks, "name", "policy|fail-open", "#F59E0B",
            "|One or more webhooks use failurePolicy: Ignore \u2014 admission errors silently pass");
        add("webhooks failure policies", R::validatingWebhooks, hooks, "failure", "Fail, Ignore", "#F59E0B");
        add("webhooks review versions once, sorted", R::mutatingWebhooks, hooks, "reviewVers", "v1,v1beta1",
            "#6E6E6E");
        add("webhooks count", R::mutatingWebhooks, hooks, "webhookCount", "3", "#C4CAD4");
        // An absent failure policy isn't replaced by a default, unlike the storage class fields
        // above. The cell shows a dash in the normal grey.
        add("webhooks absent policies", R::mutatingWebhooks, R"({"webhooks":[{"name":"a"}]})", "failure", dash,
            "#C4CAD4");
        add("webhooks none", R::mutatingWebhooks, "{}", "webhookCount", "0", "#C4CAD4");
    }
    void clusterKindCells()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, json);
        QFETCH(QString, column);
        // The type can't be deduced, because the lambda has no parameter that mentions it. It
        // therefore has to be named in the call, and for a templated lambda that is spelled
        // make.operator()<T>(). The kind and the JSON are captured.
        const auto make = [&]<class T>() { return rowOf<T>(K8sResource(kind), json); };
        K8sRow row;
        switch (K8sResource(kind)) {
        case K8sResource::leases: row = make.operator()<kube::Lease>(); break;
        case K8sResource::priorityClasses: row = make.operator()<kube::PriorityClass>(); break;
        case K8sResource::runtimeClasses: row = make.operator()<kube::RuntimeClass>(); break;
        case K8sResource::storageClasses: row = make.operator()<kube::StorageClass>(); break;
        case K8sResource::mutatingWebhooks: row = make.operator()<kube::MutatingWebhookConfiguration>(); break;
        default: row = make.operator()<kube::ValidatingWebhookConfiguration>();
        }
        const int at = columnOf(K8sResource(kind), column);
        const K8sCellExtra *extra = row.extraAt(at);
        // A cell may be drawn from runs or as plain text, and an extra may exist for the sake of
        // its tooltip alone. Runs count only when there are some; otherwise the text and the style
        // of the cell itself are compared.
        const bool runs = extra && !extra->runs.isEmpty();
        QTEST(runs ? runTexts(extra).join(u'|') : row.texts.at(at), "text");
        const QRgb color = runs ? extra->runs.last().color : row.styles.at(at).color;
        QTEST(hex(color ? color : 0xFFC4CAD4), "color"); // 0: the rows' secondary grey
        // Explanations given per run take precedence over the one of the whole cell. Without any
        // extra the expected tooltip has to be empty.
        QTEST(extra ? (extra->runTooltips.isEmpty() ? extra->tooltip : extra->runTooltips.join(u'|')) : QString(),
              "tooltip");
    }

    // A release is green only while exactly "deployed"; an application without pods shows 0/0
    // in amber and an empty version as a grey dash.
    void releaseAndApplicationCells()
    {
        // Releases and applications are filled in field by field here instead of being decoded
        // from JSON. The lambda below changes the status of this one object and makes a fresh row,
        // so the rows differ in nothing but that.
        kube::HelmRelease release;
        release.name = QStringLiteral("web");
        release.namespaceName = QStringLiteral("shop");
        release.chart = QStringLiteral("nginx");
        release.chartVersion = QStringLiteral("15.3.2");
        release.revision = 3;
        const auto releaseRow = [&](const QString &status) {
            release.status = status;
            return K8sKindRegistry::shared().table(K8sResource::helmReleases)->row(&release, QDateTime::currentDateTimeUtc());
        };
        const int status = columnOf(K8sResource::helmReleases, "status");
        const K8sRow deployed = releaseRow(QStringLiteral("deployed"));
        QCOMPARE(hex(deployed.styles.at(status).color), "#34C759");
        QCOMPARE(deployed.texts.at(columnOf(K8sResource::helmReleases, "chart")), "nginx 15.3.2");
        QCOMPARE(deployed.texts.at(columnOf(K8sResource::helmReleases, "revision")), "rev 3");
        QCOMPARE(deployed.texts.at(columnOf(K8sResource::helmReleases, "updated")), "\u2014");
        // "Deployed" with a capital is amber like the real failures, so the comparison is exact.
        // The text is passed through unchanged in each of the three cases.
        for (const char *other : {"Deployed", "failed", "superseded"}) {
            const K8sRow row = releaseRow(QString::fromUtf8(other));
            QCOMPARE(row.texts.at(status), QString::fromUtf8(other));
            QCOMPARE(hex(row.styles.at(status).color), "#F59E0B");
        }

        kube::KubernetesApplication app;
        app.name = QStringLiteral("web");
        app.namespaceName = QStringLiteral("shop");
        const K8sRow empty =
            K8sKindRegistry::shared().table(K8sResource::applications)->row(&app, QDateTime::currentDateTimeUtc());
        // No pods were added, so the figure is "0/0", amber as for a pod without containers. The
        // version was never set and is empty.
        const int pods = columnOf(K8sResource::applications, "pods");
        QCOMPARE(empty.texts.at(pods), "0/0");
        QCOMPARE(hex(empty.styles.at(pods).color), "#F59E0B");
        const int version = columnOf(K8sResource::applications, "version");
        QCOMPARE(empty.texts.at(version), "\u2014");
        QCOMPARE(hex(empty.styles.at(version).color), "#A0A0A0");
        // The kind icon before the name is a symbol: layers for a grouping, a package for a release;
        // the managed-by cell names the grouping.
        const auto icon = [&](const kube::KubernetesApplication &of) {
            const K8sRow row =
                K8sKindRegistry::shared().table(K8sResource::applications)->row(&of, QDateTime::currentDateTimeUtc());
            const K8sCellRun first = row.extraAt(columnOf(K8sResource::applications, "name"))->runs.first();
            // The four things that identify a grouping are packed into one tuple: how the first
            // run is drawn, which symbol it is, its colour and the word in the managed-by cell.
            // One comparison per source then covers them together.
            return std::tuple{int(first.form), first.text, hex(first.color),
                              row.texts.at(columnOf(K8sResource::applications, "managedBy"))};
        };
        const int symbol = int(K8sCellRun::symbol);
        const QString layers = QStringLiteral("square.3.layers.3d");
        // Three of the four sources share the layers symbol in grey and differ just in the word.
        // Helm alone has the package symbol, in blue.
        const std::pair<kube::ApplicationSource, std::tuple<int, QString, QString, QString>> sources[] = {
            {kube::HelmSource{QStringLiteral("web")}, {symbol, QStringLiteral("shippingbox"), QStringLiteral("#3B82F6"), QStringLiteral("Helm")}},
            {kube::LabelInstanceSource{QStringLiteral("web")}, {symbol, layers, QStringLiteral("#6E6E6E"), QStringLiteral("Instance")}},
            {kube::LabelNameSource{QStringLiteral("web")}, {symbol, layers, QStringLiteral("#6E6E6E"), QStringLiteral("Label")}},
            {kube::WorkloadSource{}, {symbol, layers, QStringLiteral("#6E6E6E"), QStringLiteral("Workload")}},
        };
        for (const auto &[source, look] : sources) {
            app.source = source;
            QCOMPARE(icon(app), look);
        }
        // The name follows its icon 5 points on.
        const K8sRow named =
            K8sKindRegistry::shared().table(K8sResource::applications)->row(&app, QDateTime::currentDateTimeUtc());
        const int name = columnOf(K8sResource::applications, "name");
        const QList<K8sCellRun> runs = named.extraAt(name)->runs;
        const K8sCellPainter cells(QApplication::font());
        const QRect cell(0, 0, 300, 36);
        // The icon's width isn't known here, so it is found by asking which run lies under x, from
        // the left and a pixel at a time, until the answer is no longer run 0. Half a pixel is
        // added so that the questions fall between the whole numbers, where an edge could go
        // either way.
        int iconEnd = 0;
        while (cells.runAt(cell, runs, named.styles.at(name), Qt::AlignLeft, iconEnd + 0.5) == 0)
            ++iconEnd;
        QVERIFY(iconEnd > 0);
        // Between 0 and 5 behind the icon there is no run, which runAt() reports as -1. At 4.5 the
        // pointer is still in the gap and at 5.5 it is on the name, run 1; together they pin the
        // distance to 5.
        QCOMPARE(cells.runAt(cell, runs, named.styles.at(name), Qt::AlignLeft, iconEnd + 4.5), -1);
        QCOMPARE(cells.runAt(cell, runs, named.styles.at(name), Qt::AlignLeft, iconEnd + 5.5), 1);
    }

    // The health decides the dot and the word, in one colour: a running pod reads healthy, a failed
    // one failed, a short deployment with a pending pod progressing, without one degraded, and an
    // application with nothing in it unknown.
    void applicationHealthCells()
    {
        const auto pod = [](const char *phase) {
            return std::make_shared<const kube::Pod>(decoded<kube::Pod>(
                QByteArray("{\"metadata\":{\"name\":\"web-1\",\"namespace\":\"shop\"},\"status\":{\"phase\":\"")
                + phase + "\"}}"));
        };
        // One ready of two wanted: a workload that is short. On its own it means degraded, and a
        // pending pod beside it turns that into progressing, as there is something still on its
        // way.
        const auto shortDeployment = decoded<kube::Deployment>(
            R"({"metadata":{"name":"web","namespace":"shop"},"spec":{"replicas":2},"status":{"readyReplicas":1}})");
        struct Case {
            const char *name;
            QList<kube::SharedPod> pods;
            bool shortWorkload;
            const char *word;
            const char *color;
        };
        // The failed pod comes without a workload and the short workload with and without a pod,
        // so the cases separate the influence of pods from that of workloads. "Unknown" has a grey
        // of its own and isn't shown as healthy.
        const Case cases[] = {
            {"nothing", {}, false, "Unknown", "#6B7280"},
            {"running", {pod("Running")}, false, "Healthy", "#34C759"},
            {"failed pod", {pod("Failed")}, false, "Failed", "#F87171"},
            {"short with pending pod", {pod("Pending")}, true, "Progressing", "#3B82F6"},
            {"short without pods", {}, true, "Degraded", "#F59E0B"},
        };
        const int word = columnOf(K8sResource::applications, "status2");
        // The cases run in a loop and not as data rows, so a plain comparison would not say which
        // one failed; QVERIFY2 prints the case's name. The dot is compared without regard to case
        // because it is a text from the row, not a value from hex().
        for (const Case &c : cases) {
            kube::KubernetesApplication app;
            app.name = QStringLiteral("web");
            app.namespaceName = QStringLiteral("shop");
            app.pods = c.pods;
            if (c.shortWorkload)
                app.editParts().deployments = {shortDeployment};
            const K8sRow row =
                K8sKindRegistry::shared().table(K8sResource::applications)->row(&app, QDateTime::currentDateTimeUtc());
            QVERIFY2(row.texts.at(word) == QLatin1StringView(c.word), c.name);
            QVERIFY2(hex(row.styles.at(word).color) == QLatin1StringView(c.color), c.name);
            QVERIFY2(row.statusColor.compare(QLatin1StringView(c.color), Qt::CaseInsensitive) == 0, c.name);
        }
    }

    // An event shows its type as a symbol, the involved object's name alone, and when it last
    // happened; without a last time the age is "—" whatever else the event carries.
    void eventCells()
    {
        // The count of 7 is there to be left out: further down no cell may consist of "7". The
        // event has a last time but no creation time, which separates the two uses of the age
        // column, what it shows and how it sorts.
        const K8sRow warning = rowOf<kube::KubeEvent>(
            K8sResource::events, R"({"type":"Warning","involvedObject":{"kind":"Pod","name":"web-1"},)"
                                 R"("lastTimestamp":"2025-03-01T09:15:42Z","count":7})");
        QCOMPARE(hex(warning.styles.at(0).color), "#F59E0B");
        // Reads the type cell as one tuple. Unless there is exactly one run it returns -1 for the
        // form, so a missing or crowded cell fails the comparison instead of reading a run that
        // isn't there.
        const auto typeSymbol = [](const K8sRow &row) {
            const K8sCellExtra *extra = row.extraAt(columnOf(K8sResource::events, "type"));
            if (!extra || extra->runs.size() != 1)
                return std::tuple{-1, QString(), QString()};
            const K8sCellRun &run = extra->runs.first();
            return std::tuple{int(run.form), run.text, hex(run.color)};
        };
        const int symbol = int(K8sCellRun::symbol);
        QCOMPARE(typeSymbol(warning), (std::tuple{symbol, QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("#F59E0B")}));
        QVERIFY(warning.texts.at(columnOf(K8sResource::events, "type")).isEmpty());
        QCOMPARE(warning.texts.at(columnOf(K8sResource::events, "object")), "web-1");
        const int age = columnOf(K8sResource::events, "age");
        QVERIFY(warning.texts.at(age) != u"\u2014");
        QVERIFY(!warning.extraAt(age)->tooltip.isEmpty());
        QVERIFY(!warning.texts.contains(QStringLiteral("7")));
        // "warning" in lower case isn't recognised as a warning and gets the look of an ordinary
        // event, the blue info symbol. It has a first time and a creation time, but neither stands
        // in for the missing last time, so the age is a dash without help.
        const K8sRow lower = rowOf<kube::KubeEvent>(
            K8sResource::events, R"({"type":"warning","firstTimestamp":"2025-03-01T09:15:42Z",)"
                                 R"("metadata":{"creationTimestamp":"2025-03-01T09:15:42Z"}})");
        QCOMPARE(hex(lower.styles.at(0).color), "#3B82F6");
        QCOMPARE(typeSymbol(lower), (std::tuple{symbol, QStringLiteral("info.circle.fill"), QStringLiteral("#3B82F6")}));
        QCOMPARE(lower.texts.at(age), "\u2014");
        QCOMPARE(lower.extraAt(age), nullptr);
        // Sorted by when the event object was made, not by when it last happened.
        QVERIFY(!warning.sortKeys.at(age).isValid());
        QVERIFY(lower.sortKeys.at(age).isValid());
        // Reason and object in grey, the message brighter.
        QCOMPARE(hex(warning.styles.at(columnOf(K8sResource::events, "reason")).color), "#C4CAD4");
        QCOMPARE(hex(warning.styles.at(columnOf(K8sResource::events, "object")).color), "#C4CAD4");
        QCOMPARE(hex(warning.styles.at(columnOf(K8sResource::events, "message")).color), "#E8E8E8");
    }

    // Bar colour thresholds, the percentage and how a fraction beyond reason is clamped.
    void usageBars_data()
    {
        QTest::addColumn<double>("fraction");
        QTest::addColumn<qint64>("percent");
        QTest::addColumn<double>("filled");
        QTest::addColumn<QString>("color");
        // Here percentages are rounded, unlike the quota's, which are cut: 0.125 becomes 12.5 and
        // then 13. As 0.4999 shows, the printed 50 doesn't decide the colour; the bar is still
        // green because the fraction is below 0.5.
        QTest::newRow("idle") << 0.0 << qint64(0) << 0.0 << "#34C759";
        QTest::newRow("half away from zero") << 0.125 << qint64(13) << 0.125 << "#34C759";
        QTest::newRow("just below half") << 0.4999 << qint64(50) << 0.4999 << "#34C759";
        QTest::newRow("half") << 0.5 << qint64(50) << 0.5 << "#3B82F6";
        QTest::newRow("three quarters") << 0.75 << qint64(75) << 0.75 << "#F59E0B";
        QTest::newRow("ninety") << 0.9 << qint64(90) << 0.9 << "#F87171";
        // The number and the bar are limited differently. 1.5 prints 150% while the bar stops at
        // its full length, and -0.2 prints -20% with an empty bar. Only fractions beyond reason
        // are capped in the number too, at 10000%.
        QTest::newRow("over capacity") << 1.5 << qint64(150) << 1.0 << "#F87171";
        QTest::newRow("negative") << -0.2 << qint64(-20) << 0.0 << "#34C759";
        QTest::newRow("not a number") << std::nan("") << qint64(0) << 0.0 << "#34C759";
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << qint64(10000) << 1.0 << "#F87171";
        QTest::newRow("huge") << 1e300 << qint64(10000) << 1.0 << "#F87171";
    }
    void usageBars()
    {
        QFETCH(double, fraction);
        QTEST(usageBar::percent(fraction), "percent");
        QTEST(usageBar::filled(fraction), "filled");
        QTEST(hex(usageBar::color(fraction)), "color");
    }

    // Each page shows the figures of the metrics it is given, as a bar, and says why a figure
    // is missing.
    void figuresPerCluster()
    {
        WorkspaceFixture f;
        UserDefaults settings(m_dir.filePath(QStringLiteral("figures.ini")));
        const K8sKindTable &nodes = *K8sKindRegistry::shared().table(K8sResource::nodes);
        K8sColumnLayout layout(nodes.layoutKey, nodes.columns, settings);
        // The second set of metrics belongs to another cluster but has a node with the same name.
        // Both pages show the same store and the same record, so whatever differs between them can
        // come from nothing but the metrics they were given.
        ClusterMetrics mine(f.record.id), other(QUuid::createUuid());
        mine.updateNode(QStringLiteral("node-a"), [](kube::NodeMetricState &state) {
            state.cpuRaw = QStringLiteral("1.20 cores");
            state.cpuPercent = 0.3;
            // Fractions beside no usable text: still no figure.
            state.memoryRaw = QString();
            state.memPercent = 0.4;
            // The disk has a text and a fraction, but hasDiskMetrics isn't set. The disk cell is
            // therefore expected to show a dash and its own explanation; screenshots() sets the
            // flag for node-b.
            state.diskRaw = QStringLiteral("12 GiB");
            state.diskPercent = 0.5;
        });
        other.updateNode(QStringLiteral("node-a"), [](kube::NodeMetricState &state) {
            state.cpuRaw = QStringLiteral("3.80 cores");
            state.cpuPercent = 0.95;
        });
        K8sKindPage page(f.store, f.record.id, nodes, layout, nullptr);
        K8sKindPage otherPage(f.store, f.record.id, nodes, layout, nullptr);
        page.setMetrics(&mine);
        otherPage.setMetrics(&other);
        // Finds the node by its name, as the order of rows isn't fixed here. When it isn't there
        // the result is an invalid QVariant, which reads as 0.0 or as an empty text and so fails
        // the checks that expect a figure.
        const auto cell = [](K8sKindPage &shown, const char *id, int role) {
            const K8sResourceTableModel &model = *shown.model();
            for (int row = 0; row < model.rowCount(); ++row)
                if (model.rowAt(row).name == u"node-a")
                    return model.index(row, columnOf(K8sResource::nodes, QString::fromLatin1(id))).data(role);
            return QVariant();
        };
        // Waits for the fixture's two nodes. The figures are read from the model's rows, so there
        // is nothing to look at until they have arrived.
        QTRY_VERIFY(page.model()->rowCount() == 2);
        // The role hands out the bare fraction for the bar, while the tooltip joins the metric's
        // text with the percentage: 0.3 becomes "1.20 cores (30%)". The other page has 0.95 for a
        // node of the same name.
        QCOMPARE(cell(page, "cpu", K8sResourceTableModel::UsageFractionRole).toDouble(), 0.3);
        QCOMPARE(cell(page, "cpu", Qt::ToolTipRole).toString(), "1.20 cores (30%)");
        QCOMPARE(cell(otherPage, "cpu", K8sResourceTableModel::UsageFractionRole).toDouble(), 0.95);
        QVERIFY(!cell(page, "memory", K8sResourceTableModel::UsageFractionRole).isValid());
        QCOMPARE(cell(page, "memory", Qt::ToolTipRole).toString(), "metrics-server not available");
        QCOMPARE(cell(page, "disk", Qt::ToolTipRole).toString(),
                 "kubelet /stats/summary unavailable (nodes/proxy RBAC may be denied)");
        QCOMPARE(cell(page, "disk", Qt::DisplayRole).toString(), "\u2014");
        // A sort by a usage column reads, off the UI thread, the keys the cells have.
        int read = 0;
        for (const K8sKindPage *shown : {&page, &otherPage})
            for (int column = 0; column < nodes.columns.size(); ++column)
                if (const auto key = shown->model()->liveKey(column); key && ++read)
                    for (int row = 0; row < shown->model()->rowCount(); ++row)
                        QCOMPARE(key(shown->model()->orderRows()[row]), shown->model()->sortKey(row, column).toDouble());
        QVERIFY(read >= 4);
    }

    // A provider's badge draws its bundled logo on the provider's tint; a generic cluster has no
    // logo and shows the grey cloud.
    void providerIconsDrawTheBundledLogos()
    {
        using P = KubernetesClusterRecord::CloudProvider;
        QCOMPARE(providerIconName(P::gke), QStringLiteral("GoogleCloud"));
        QCOMPARE(providerIconName(P::generic), QString());
        // Counts pixels that come within 20 of the colour in red, green and blue. The margin takes
        // in pixels slightly changed by smoothing. The checks ask for a minimum number and not for
        // an exact one, so the shape of a logo isn't fixed here.
        const auto count = [](const QImage &image, const QColor &colour) {
            int n = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    n += std::abs(c.red() - colour.red()) < 20 && std::abs(c.green() - colour.green()) < 20
                        && std::abs(c.blue() - colour.blue()) < 20;
                }
            return n;
        };
        K8sProviderIconBadge badge(P::eks, 40, 8);
        QVERIFY(count(badge.grab().toImage(), QColor("#FF9900")) > 20);
        saveShot(badge, QStringLiteral("provider-badge-eks"));
        K8sProviderIcon openshift(P::openshift, 32);
        QVERIFY(count(openshift.grab().toImage(), QColor("#EE0000")) > 40);
        QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // For a generic cluster the logo function draws nothing and says so with false; the icon
        // function is the one that falls back to the cloud. Painting both into the same
        // transparent image shows that the grey comes from the second call.
        QVERIFY(!paintProviderLogo(painter, P::generic, QRectF(0, 0, 32, 32)));
        paintProviderIcon(painter, P::generic, QRectF(0, 0, 32, 32));
        painter.end();
        QVERIFY(count(image, QColor("#6E6E6E")) > 20);

        // A logo that is not bundled is reported each time it is looked for; an empty name (a
        // generic cluster) is looked for nowhere and reported never.
        QStringList lines;
        // The sink collects the lines of this one tag and drops the rest. It writes to a local
        // list, so the earlier sink has to be put back before the list goes out of scope; that
        // happens right after the last call that could report something.
        const DiagnosticSink previous = installDiagnosticSink([&](const DiagnosticLine &line) {
            if (line.tag == u"K8sProviderIcon")
                lines << line.line();
        });
        QVERIFY(loadProviderSVG(QString(), 20, 1).isNull());
        QVERIFY(!loadProviderSVG(QStringLiteral("aws"), 20, 1).isNull());
        // The same missing name is asked for twice on purpose. Two lines are expected, so a failed
        // lookup isn't remembered silently. The empty name before it and the generic icon after it
        // must add no line.
        QVERIFY(loadProviderSVG(QStringLiteral("no-such-cloud"), 20, 1).isNull());
        QVERIFY(loadProviderSVG(QStringLiteral("no-such-cloud"), 20, 1).isNull());
        QImage generic(20, 20, QImage::Format_ARGB32);
        QPainter genericPainter(&generic);
        paintProviderIcon(genericPainter, P::generic, QRectF(0, 0, 20, 20));
        genericPainter.end();
        installDiagnosticSink(previous);
        const QString missing = QStringLiteral("[K8sProviderIcon] \u26A0\uFE0F 'no-such-cloud.svg' not found in the "
                                               "application's resources \u2014 do a clean build");
        QCOMPARE(lines, (QStringList{missing, missing}));

        // The fallback cloud is 0.65 of the icon's side, centred: nothing grey near the edges.
        QImage cloud(40, 40, QImage::Format_ARGB32);
        cloud.fill(Qt::transparent);
        QPainter cloudPainter(&cloud);
        paintProviderIcon(cloudPainter, P::generic, QRectF(0, 0, 40, 40));
        cloudPainter.end();
        QRect drawn;
        // The drawn area is the union of all pixels that aren't fully transparent. It starts as an
        // empty rectangle, and uniting that with a pixel gives the pixel.
        for (int y = 0; y < cloud.height(); ++y)
            for (int x = 0; x < cloud.width(); ++x)
                if (cloud.pixelColor(x, y).alpha() > 0)
                    drawn |= QRect(x, y, 1, 1);
        QVERIFY2(QRect(6, 6, 28, 28).contains(drawn) && drawn.width() >= 20,
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(drawn.x()).arg(drawn.y()).arg(drawn.width()).arg(drawn.height())));

        // The badge's square is the provider's tint, at the provider's opacity, outside the icon
        // (which is 0.72 of the side and centred).
        const struct {
            P provider;
            const char *colour;
            double opacity;
        } fills[] = {{P::eks, "#FF9900", 0.1}, {P::gke, "#4285F4", 0.08}, {P::aks, "#0078D4", 0.1},
                     {P::openshift, "#34373F", 0.5}, {P::generic, "#34373F", 0.5}};
        for (const auto &fill : fills) {
            // With a side of 50 the icon takes 0.72 * 50 = 36 and reaches from 7 to 43. The three
            // points sampled below, at 4 and 45, lie outside it and inside the rounded corners, so
            // they show the bare tint.
            K8sProviderIconBadge tinted(fill.provider, 50, 10);
            QImage square(50, 50, QImage::Format_ARGB32);
            square.fill(Qt::transparent);
            // DrawChildren is passed without DrawWindowBackground. The default flags would fill
            // the widget's background first, and the alpha of the tint could no longer be read
            // from the image.
            tinted.render(&square, QPoint(), QRegion(), QWidget::DrawChildren);
            const QString what = QString::fromLatin1(fill.colour);
            for (const QPoint at : {QPoint(4, 25), QPoint(25, 4), QPoint(45, 25)}) {
                const QColor seen = square.pixelColor(at);
                // An opacity of 0.1 is 25.5 of 255 and rounds to 26; a difference of 1 is allowed
                // because the painting may round the other way.
                QVERIFY2(std::abs(seen.alpha() - qRound(fill.opacity * 255)) <= 1, qPrintable(what));
                // Compared as painted over black, where a faint tint's rounding stays small.
                const QColor tint(fill.colour);
                for (const auto &[channel, wanted] : {std::pair{seen.red(), tint.red()}, std::pair{seen.green(), tint.green()},
                                                      std::pair{seen.blue(), tint.blue()}})
                    QVERIFY2(std::abs(channel * seen.alphaF() - wanted * fill.opacity) <= 1.5, qPrintable(what));
            }
            // Rounded corners: the very corner is left clear.
            QCOMPARE(square.pixelColor(0, 0).alpha(), 0);
        }
    }

    // The picker narrows by the entry's own text (every namespace as "all") and reports the
    // clicked entry; a namespace called "all" is an entry of its own.
    void namespacePicker()
    {
        // The empty entry stands for all namespaces. The others are chosen for the search: "all"
        // is a real namespace with the same word, and "tall" contains it. The counts name just
        // four of the six entries, so some are without one.
        NamespacePickerPopover picker({"", "all", "default", "kube-system", "shop", "tall"}, "shop",
                                  {{"", 7}, {"default", 1}, {"kube-system", 2}, {"shop", 4}});
        QSignalSpy chosen(&picker, &NamespacePickerPopover::chosen);
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        saveShot(picker, QStringLiteral("namespace-picker"));
        QCOMPARE(picker.searchField()->placeholderText(), QStringLiteral("Search namespaces…"));
        QCOMPARE(picker.searchField()->palette().color(QPalette::PlaceholderText), QColor::fromRgbF(1, 1, 1, 0.40f));
        QCOMPARE(picker.searchField()->palette().color(QPalette::Text), QColor::fromRgbF(1, 1, 1, 0.92f));
        // The search bar's symbols are drawn at the size of their 10-point font.
        QCOMPARE(picker.findChild<QLabel *>(QStringLiteral("searchGlass"))->pixmap().deviceIndependentSize(),
                 QSizeF(10, 10));
        QCOMPARE(picker.findChild<QToolButton *>()->iconSize(), QSize(10, 10));
        // "AL" finds "tall" and "all" in spite of the capitals, and the empty entry because it is
        // searched as "all". It is displayed as "All Namespaces", but typing "names" finds
        // nothing, so the displayed title isn't what is searched.
        QTest::keyClicks(picker.searchField(), QStringLiteral("AL"));
        QCOMPARE(picker.shown(), (QStringList{"", "all", "tall"}));
        QCOMPARE(picker.list()->item(0)->text(), QStringLiteral("All Namespaces"));
        QCOMPARE(picker.list()->item(1)->text(), QStringLiteral("all"));
        picker.searchField()->clear();
        QTest::keyClicks(picker.searchField(), QStringLiteral("names"));
        QCOMPARE(picker.shown(), QStringList());
        picker.searchField()->clear();
        QCOMPARE(picker.shown().size(), 6);
        {
            // Case is ignored as the user's language reads it: a sharp s is found by "SS".
            NamespacePickerPopover local({"", "straße", "shop"}, "");
            // In capitals the sharp s becomes "SS", so comparing letter by letter would miss it.
            // The empty entry isn't found, as "all" has no "ss" in it.
            local.searchField()->setText(QStringLiteral("SS"));
            QCOMPARE(local.shown(), QStringList{"straße"});
        }
        // New entries and counts keep the search; Return in the field chooses nothing.
        QTest::keyClicks(picker.searchField(), QStringLiteral("sh"));
        // The entries are replaced while "sh" is still typed. Both names that contain it remain,
        // including the new "shop-b", and the empty entry stays hidden although it has a count.
        picker.setEntries({"", "default", "shop", "shop-b"}, {{"", 9}, {"shop-b", 2}});
        QCOMPARE(picker.shown(), (QStringList{"shop", "shop-b"}));
        // The picker closes up round fewer entries; its search bar keeps its own height.
        QWidget *bar = picker.findChild<QWidget *>(QStringLiteral("K8sNamespaceSearch"));
        QVERIFY(bar);
        QCOMPARE(bar->height(), bar->sizeHint().height());
        // The picker's inner height is exactly the bar plus the list, so no empty space is left
        // when the list gets shorter.
        QCOMPARE(picker.contentsRect().height(), bar->height() + picker.list()->height());
        // The hairline under the search bar is drawn over its bottom edge and takes no height:
        // the bar is its padding round the field, and its last pixel row is lighter than the rest.
        QCOMPARE(bar->height(), bar->layout()->contentsMargins().top() + bar->layout()->contentsMargins().bottom()
                                    + bar->layout()->contentsRect().height());
        QCOMPARE(bar->contentsRect(), bar->rect());
        const QImage barShot = picker.grab(bar->geometry()).toImage();
        const int middle = barShot.width() / 2;
        // Three rows up from the edge is plain bar, the last row is the hairline. Comparing the
        // two grey values avoids fixing either colour. The middle of the width is used to stay
        // away from the ends.
        QVERIFY(qGray(barShot.pixel(middle, barShot.height() - 1)) > qGray(barShot.pixel(middle, barShot.height() - 3)));
        // The list holds the filtered entries, so its second item is "shop-b" with the count 2.
        // The count is kept in a role of its own beside the text.
        QCOMPARE(picker.list()->item(1)->data(Qt::UserRole + 2).toLongLong(), 2);
        QTest::keyClick(picker.searchField(), Qt::Key_Return);
        QCOMPARE(chosen.count(), 0);
        // The first six entries are restored and the search is cleared, because the clicks below
        // address entries by their position: 1 is "all", 2 is "default", 4 is "shop".
        picker.setEntries({"", "all", "default", "kube-system", "shop", "tall"},
                          {{"", 7}, {"default", 1}, {"kube-system", 2}, {"shop", 4}});
        picker.searchField()->clear();
        QListWidget &list = *picker.list();
        // The search bar sits above the entries: a click anywhere on the first one reaches the list.
        const QRect first = list.visualItemRect(list.item(0));
        // Asks which widget lies under a point, near both top corners and in the middle of the
        // first entry. If the search bar overlapped the list, the answer would be the bar and a
        // click there would be lost.
        for (const QPoint at : {first.topLeft() + QPoint(4, 4), first.center(), first.topRight() + QPoint(-4, 4)})
            QCOMPARE(picker.childAt(list.viewport()->mapTo(&picker, at)), list.viewport());
        // "shop" is the current choice already, and clicking it is still reported. The second
        // click picks the namespace called "all", which has to arrive as "all" and not as the
        // empty text that stands for all namespaces.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(4)).center());
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(1)).center());
        QCOMPARE(chosen.count(), 2);
        QCOMPARE(chosen.at(0).first().toString(), "shop");
        QCOMPARE(chosen.at(1).first().toString(), "all");
        // Where a single click activates the item as well, the click still chooses once; Enter
        // on the list chooses the current entry.
        SingleClickActivationStyle singleClick;
        // setStyle() doesn't take ownership, and this style is a local declared after the picker,
        // so it is destroyed first. That is why the list gets its own style back at the end of the
        // test.
        list.setStyle(&singleClick);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(2)).center());
        QCOMPARE(chosen.count(), 3);
        QCOMPARE(chosen.at(2).first().toString(), "default");
        // Lets anything the click has queued run first, so that the key press below is counted by
        // itself.
        QCoreApplication::processEvents();
        // Return on the list takes the current entry, which the click before has made "default".
        // The count goes up by exactly one, though the single-click style is still in place.
        QTest::keyClick(&list, Qt::Key_Return);
        QCOMPARE(chosen.count(), 4);
        QCOMPARE(chosen.at(3).first().toString(), "default");
        list.setStyle(nullptr);
    }

    // Only the chosen row has the check mark, the tint and the accent bar, and its name starts
    // 20 further right; hovering tints only the others; a namespace without pods has no count.
    void namespacePickerRowsMarkOnlyTheChosenOne()
    {
        NamespacePickerPopover picker({"", "default", "shop", "quiet"}, "shop",
                                      {{"", 5}, {"default", 1}, {"shop", 4}});
        QListWidget &list = *picker.list();
        const QColor background(0x1A, 0x1F, 0x2A);
        // Works out the opaque colour that results from laying a translucent one over the
        // background. White at 0.06 over a red of 26 gives 255 * 0.06 + 26 * 0.94 = 39.74, so 40.
        // The drawn rows are opaque, so this is the form in which tints can be compared.
        const auto over = [&](const QColor &top, double alpha) {
            return QColor(qRound(top.red() * alpha + background.red() * (1 - alpha)),
                          qRound(top.green() * alpha + background.green() * (1 - alpha)),
                          qRound(top.blue() * alpha + background.blue() * (1 - alpha)));
        };
        // Has the list's own delegate paint one row into an image, without a window and without a
        // real pointer. initFrom() fills in rect, state and more from the viewport, so it has to
        // come before the lines that set them. The state never says "selected": the delegate must
        // know the chosen entry by other means.
        const auto row = [&](int at, bool hovered) {
            QImage image(240, 30, QImage::Format_RGB32);
            image.fill(background);
            QPainter painter(&image);
            QStyleOptionViewItem option;
            option.initFrom(list.viewport());
            option.rect = image.rect();
            option.font = list.font();
            option.state = QStyle::State_Enabled | (hovered ? QStyle::State_MouseOver : QStyle::StateFlag(0));
            list.itemDelegate()->paint(&painter, option, list.model()->index(at, 0));
            return image;
        };
        const auto near = [](QColor a, QColor b) {
            return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2
                && std::abs(a.blue() - b.blue()) <= 2;
        };
        // The first column holding the name's white, past the check mark's box.
        const auto nameStart = [](const QImage &image) {
            for (int x = 0; x < image.width(); ++x)
                for (int y = 0; y < image.height(); ++y) {
                    const QColor c = image.pixelColor(x, y);
                    if (c.red() > 110 && std::abs(c.red() - c.blue()) < 30)
                        return x;
                }
            return -1;
        };
        const auto hasColour = [&](const QImage &image, const QRect &area, const QColor &colour) {
            for (int x = area.left(); x <= area.right(); ++x)
                for (int y = area.top(); y <= area.bottom(); ++y)
                    if (near(image.pixelColor(x, y), colour))
                        return true;
            return false;
        };
        // The check mark's blue, however much of a pixel its stroke covers.
        const auto hasCheckmark = [](const QImage &image, const QRect &area) {
            for (int x = area.left(); x <= area.right(); ++x)
                for (int y = area.top(); y <= area.bottom(); ++y) {
                    const QColor c = image.pixelColor(x, y);
                    // The accent colour has 246 in blue and 59 in red, far beyond both limits, so
                    // pixels half covered by the stroke still pass. The background has just 42 in
                    // blue and doesn't.
                    if (c.blue() > 140 && c.blue() - c.red() > 50)
                        return true;
                }
            return false;
        };
        const QColor accent(0x3B, 0x82, 0xF6);
        const QImage chosen = row(2, false);
        // The accent bar is two pixels wide: columns 0 and 1 have the full colour and column 2
        // already shows the tint at 0.18. The tint is sampled near the top, away from the symbol
        // and the name.
        QVERIFY(near(chosen.pixelColor(0, 15), accent) && near(chosen.pixelColor(1, 15), accent));
        QVERIFY(near(chosen.pixelColor(2, 2), over(accent, 0.18)));
        QVERIFY(hasCheckmark(chosen, QRect(10, 0, 12, 30)));
        // The whole images are compared, so hovering must not change a single pixel of the chosen
        // row.
        QCOMPARE(row(2, true), chosen);

        const QImage plain = row(1, false);
        QVERIFY(near(plain.pixelColor(0, 15), background) && near(plain.pixelColor(2, 2), background));
        QVERIFY(!hasCheckmark(plain, plain.rect()));
        QVERIFY(near(row(1, true).pixelColor(2, 2), over(Qt::white, 0.06)));
        const int plainStart = nameStart(plain);
        // The name begins at 10; up to 2 pixels are allowed for the space a glyph has at its left.
        // The chosen row is then measured against this value instead of against a fixed number.
        QVERIFY2(plainStart >= 10 && plainStart <= 12, qPrintable(QString::number(plainStart)));
        QCOMPARE(nameStart(chosen) - plainStart, 20);

        // A count has its capsule at the right; none without pods.
        const QRect badgeArea(170, 0, 60, 30);
        QVERIFY(hasColour(plain, badgeArea, over(Qt::white, 0.10)));
        const QImage quiet = row(3, false);
        QVERIFY(!hasColour(quiet, badgeArea, over(Qt::white, 0.10)));
        // Stricter than the check before it: for a namespace without a count the area has to be
        // pure background, so neither an empty capsule nor a "0" may be drawn. The lambda builds a
        // blank image of the same size and format and is called on the spot.
        QCOMPARE(quiet.copy(badgeArea), [&] {
            QImage empty(badgeArea.size(), QImage::Format_RGB32);
            empty.fill(background);
            return empty;
        }());
    }

    // The pods, nodes and roles tables drawn, at the window's size and at 900 by 500, one with
    // the keyboard focus on a selected row.
    void screenshots()
    {
        WorkspaceFixture f;
        f.store.mergeListing(f.record.id,
                             QList<kube::Role>{decoded<kube::Role>(wideRole),
                                               decoded<kube::Role>(R"({"metadata":{"name":"secret-reader",)"
                                                                   R"("namespace":"shop","uid":"r2"},"rules":[)"
                                                                   R"({"verbs":["get"],"resources":["secrets"]}]})"),
                                               decoded<kube::Role>(R"({"metadata":{"name":"root","namespace":)"
                                                                   R"("shop","uid":"r3"},"rules":[{"verbs":["*"],)"
                                                                   R"("resources":["*"],"apiGroups":["*"]}]})")});
        // Reads the fixture's pods back and adds one with a long name and a long controller, then
        // merges the extended list. The pictures thus show ordinary rows next to one whose texts
        // have to be shortened.
        QList<kube::Pod> pods = f.store.state(f.record.id).list<kube::Pod>().items();
        pods.prepend(decoded<kube::Pod>(
                                 R"({"metadata":{"name":"checkout-api-canary-7d4b9c6f5-x8k2p","namespace":"shop",)"
                                 R"("uid":"p-long","ownerReferences":[{"kind":"ReplicaSet","controller":true,)"
                                 R"("name":"checkout-api-canary-7d4b9c6f5"}]},"spec":{"nodeName":"node-a"},)"
                                 R"("status":{"phase":"Running"}})"));
        f.store.mergeListing(f.record.id, pods);
        UserDefaults settings(m_dir.filePath(QStringLiteral("shots.ini")));
        ClusterMetrics metrics(f.record.id);
        // node-a has no disk reading and node-b has one together with its flag, so the picture
        // shows a missing figure beside real ones. The fractions 0.3, 0.78, 0.95 and 0.55 bring
        // out the four colours of the bars.
        metrics.updateNode(QStringLiteral("node-a"), [](kube::NodeMetricState &state) {
            state.cpuRaw = QStringLiteral("1.20 cores");
            state.cpuPercent = 0.3;
            state.memoryRaw = QStringLiteral("6.10 GiB");
            state.memPercent = 0.78;
        });
        metrics.updateNode(QStringLiteral("node-b"), [](kube::NodeMetricState &state) {
            state.cpuRaw = QStringLiteral("3.80 cores");
            state.cpuPercent = 0.95;
            state.memoryRaw = QStringLiteral("2.00 GiB");
            state.memPercent = 0.55;
            state.diskRaw = QStringLiteral("40 GiB");
            state.diskPercent = 0.41;
            state.hasDiskMetrics = true;
        });
        for (const K8sResource resource : {K8sResource::pods, K8sResource::nodes, K8sResource::roles}) {
            const K8sKindTable &kind = *K8sKindRegistry::shared().table(resource);
            K8sColumnLayout layout(kind.layoutKey, kind.columns, settings);
            K8sKindPage page(f.store, f.record.id, kind, layout, nullptr);
            page.setMetrics(&metrics);
            // The other columns as drawn: a label wider than its column widens it.
            double others = 0;
            for (const K8sColumn &column : kind.columns)
                others += column.isFlexible
                              ? 0
                              : std::max(column.width, double(page.table()->header()->labelFitWidth(column)));
            for (const QSize size : {QSize(1600, 400), QSize(1440, 400), QSize(900, 500)}) {
                page.resize(size);
                page.show();
                QVERIFY(QTest::qWaitForWindowExposed(&page));
                QTRY_VERIFY(page.proxy()->rowCount() > 0);
                // The flexible column follows the width once it settles.
                const double flexible =
                    std::clamp(page.table()->viewport()->width() - others - 28, 280.0, 480.0);
                // Waited for and not read once, because the layout follows the new size after the
                // page is shown. The screenshot comes after it, so the picture shows the settled
                // widths.
                QTRY_COMPARE(layout.resolvedFlexWidth(), flexible);
                saveShot(page, QStringLiteral("rows-%1-%2").arg(toRaw(resource)).arg(size.width()));
            }
            page.table()->setFocus();
            page.table()->selectRow(0);
            // A window that isn't active can't give its table the keyboard focus. The second
            // condition lets the test go on there instead of waiting until it times out; the
            // picture then may lack the look of the focus.
            QTRY_VERIFY(page.table()->hasFocus() || !page.isActiveWindow());
            saveShot(page, QStringLiteral("rows-%1-focus").arg(toRaw(resource)));
        }

        // Applications by their grouping, and storage classes with the default one marked.
        QList<kube::KubernetesApplication> apps;
        const std::pair<const char *, kube::ApplicationSource> groupings[] = {
            {"web", kube::HelmSource{QStringLiteral("web")}},
            {"cart", kube::LabelInstanceSource{QStringLiteral("cart")}},
            {"db", kube::WorkloadSource{}}};
        // The applications are built directly, with a fresh id each, and have neither pods nor
        // workloads. They differ in name and grouping, so the picture shows the symbols and the
        // managed-by words side by side.
        for (const auto &[name, source] : groupings) {
            kube::KubernetesApplication app;
            app.id = QUuid::createUuid();
            app.name = QString::fromLatin1(name);
            app.namespaceName = QStringLiteral("shop");
            app.source = source;
            apps.append(app);
        }
        f.store.mergeListing(f.record.id, apps);
        // The first class has the annotation, Retain and expansion set; the second leaves these
        // out, so its cells fall back to what absent values show. The picture has both next to
        // each other.
        f.store.mergeListing(
            f.record.id,
            QList<kube::StorageClass>{
                decoded<kube::StorageClass>(
                    R"({"metadata":{"name":"standard","uid":"s1","annotations":)"
                    R"({"storageclass.kubernetes.io/is-default-class":"true"}},"provisioner":"rancher.io/local-path",)"
                    R"("reclaimPolicy":"Retain","allowVolumeExpansion":true})"),
                decoded<kube::StorageClass>(
                    R"({"metadata":{"name":"fast","uid":"s2"},"provisioner":"ebs.csi.aws.com",)"
                    R"("volumeBindingMode":"WaitForFirstConsumer"})")});
        // Cron jobs: a long schedule runs on to a second line.
        f.store.mergeListing(
            f.record.id,
            QList<kube::CronJob>{
                decoded<kube::CronJob>(R"({"metadata":{"name":"nightly-report","namespace":"shop","uid":"c1"},)"
                                       R"("spec":{"schedule":"CRON_TZ=Europe/Berlin 0 3 * * 1-5"}})"),
                decoded<kube::CronJob>(R"({"metadata":{"name":"cleanup","namespace":"shop","uid":"c2"},)"
                                       R"("spec":{"schedule":"*/5 * * * *","suspend":true}})")});
        // These tables are drawn once, at 1000 by 650. The settings object is shared with the loop
        // before, while the layout and the page are made anew for each kind.
        for (const K8sResource resource :
             {K8sResource::applications, K8sResource::storageClasses, K8sResource::cronJobs}) {
            const K8sKindTable &kind = *K8sKindRegistry::shared().table(resource);
            K8sColumnLayout layout(kind.layoutKey, kind.columns, settings);
            K8sKindPage page(f.store, f.record.id, kind, layout, nullptr);
            page.resize(1000, 650);
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            QTRY_VERIFY(page.proxy()->rowCount() > 0);
            saveShot(page, QStringLiteral("rows-%1-1000").arg(toRaw(resource)));
        }
    }

    // The quotas and disruption budgets tables with their cells and hints, and a kind without
    // objects showing its header and empty state.
    void policyScreenshots()
    {
        WorkspaceFixture f;
        // The first quota walks through the colour steps: CPU limits at 7 / 8 = 87% are amber,
        // memory requests at 7800Mi of 8Gi = 95% red, and memory limits at exactly 100% still red.
        // The second is over with 14 pods of 10, and the third limits nothing but config maps, so
        // its other cells are dashes.
        f.store.mergeListing(
            f.record.id,
            QList<kube::ResourceQuota>{
                decoded<kube::ResourceQuota>(
                    R"({"metadata":{"name":"team-a","namespace":"shop","uid":"q1"},"status":{"hard":)"
                    R"({"requests.cpu":"4","limits.cpu":"8","requests.memory":"8Gi","limits.memory":"16Gi",)"
                    R"("pods":"20","requests.storage":"100Gi","configmaps":"10","secrets":"20",)"
                    R"("services":"5","services.loadbalancers":"1"},"used":{"requests.cpu":"500m",)"
                    R"("limits.cpu":"7","requests.memory":"7800Mi","limits.memory":"16Gi","pods":"19",)"
                    R"("requests.storage":"20Gi","configmaps":"3","secrets":"12","services":"1"}}})"),
                decoded<kube::ResourceQuota>(R"({"metadata":{"name":"tightened","namespace":"shop","uid":"q2"},)"
                                             R"("status":{"hard":{"pods":"10"},"used":{"pods":"14"}}})"),
                decoded<kube::ResourceQuota>(R"({"metadata":{"name":"objects-only","namespace":"ops","uid":"q3"},)"
                                             R"("status":{"hard":{"configmaps":"50"},"used":{"configmaps":"2"}}})")});
        // Between them the two budgets show a blocking one with a sorted selector and one whose
        // empty selector covers all pods. The second also gives its maximum as a percentage
        // instead of a number.
        f.store.mergeListing(
            f.record.id,
            QList<kube::PodDisruptionBudget>{
                decoded<kube::PodDisruptionBudget>(
                    R"({"metadata":{"name":"web","namespace":"shop","uid":"p1"},"spec":{"minAvailable":2,)"
                    R"("selector":{"matchLabels":{"tier":"front","app":"web"}}},"status":{"expectedPods":3,)"
                    R"("disruptionsAllowed":0,"currentHealthy":2,"desiredHealthy":2}})"),
                decoded<kube::PodDisruptionBudget>(
                    R"({"metadata":{"name":"everything","namespace":"shop","uid":"p2"},"spec":{)"
                    R"("maxUnavailable":"25%","selector":{}},"status":{"expectedPods":4,)"
                    R"("disruptionsAllowed":1,"currentHealthy":4,"desiredHealthy":3}})")});
        UserDefaults settings(m_dir.filePath(QStringLiteral("policy-shots.ini")));
        // Limit ranges are on the list although none was merged, to get a picture of a table
        // without rows.
        for (const K8sResource resource : {K8sResource::resourceQuotas, K8sResource::pdbs, K8sResource::limitRanges}) {
            const K8sKindTable &kind = *K8sKindRegistry::shared().table(resource);
            K8sColumnLayout layout(kind.layoutKey, kind.columns, settings);
            K8sKindPage page(f.store, f.record.id, kind, layout, nullptr);
            page.resize(1440, 300);
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            // Waiting for a row would run into the timeout for the kind without objects. There the
            // sign that loading is over is the label of the empty table becoming visible.
            if (resource == K8sResource::limitRanges)
                QTRY_VERIFY(page.table()->emptyLabel()->isVisibleTo(&page));
            else
                QTRY_VERIFY(page.proxy()->rowCount() > 0);
            saveShot(page, QStringLiteral("rows-%1").arg(toRaw(resource)));
        }
    }
};

// Registers the class with the test runner. Its Q_OBJECT stands in a .cpp and not in a header, so
// the .moc with its slots is included below, after the full definition of the class.
OBRE_TEST(K8sRowDrawingTest)
#include "K8sRowDrawingTest.moc"
