/*
 * Feeds small JSON objects through the inspector's content and compares its chips, dots, figures,
 * rows and sections with expected text and colours. Slots ending in _data fill a table, and Qt
 * Test then runs the slot of the same name once for each of its rows. The JSON goes through
 * inspectedJson, which decodes it into the model type that fits the kind. Some tests go on to
 * build the header or the figure band as real widgets from that content, to check highlights and
 * hairlines. The slots share no state, so each can be run alone.
 */
#include "InspectedContent.h"
#include "RuleRows.h"
#include "TestRegistry.h"
#include "kubernetes/models/DaemonSet.h"
#include "kubernetes/models/Job.h"
#include "kubernetes/models/ReplicaSet.h"
#include "kubernetes/models/ReplicationController.h"
#include "kubernetes/store/K8sKindRegistry.h"
#include "kubernetes/workspace/K8sApiPaths.h"
#include "kubernetes/ui/inspector/InspPanelHeader.h"
#include "kubernetes/ui/inspector/InspSections.h"
#include "platform/ui/HoverHighlight.h"

#include <QTest>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

// The JSON is decoded into the model type chosen here, so the type has to fit the kind. A kind
// without a case of its own is read as a Job and inspected as jobs, whatever was passed in;
// testing another kind needs a new case first.
InspectorContent inspectedJson(K8sResource resource, const QByteArray &json)
{
    switch (resource) {
    case K8sResource::daemonSets:
        return contentOfJson<kube::DaemonSet>(resource, json);
    case K8sResource::replicaSets:
        return contentOfJson<kube::ReplicaSet>(resource, json);
    case K8sResource::replicationControllers:
        return contentOfJson<kube::ReplicationController>(resource, json);
    default:
        return contentOfJson<kube::Job>(K8sResource::jobs, json);
    }
}

} // namespace

// The DaemonSet, ReplicaSet, ReplicationController and Job inspectors: the health they show.
class WorkloadInspectorsTest : public QObject {
    Q_OBJECT

private slots:
    void workloadHealth_data()
    {
        // Rows must stream their values in this order and with these types. Qt Test stores a plain
        // literal as a QString, which suits dot and figures, while the JSON has to be wrapped in a
        // QByteArray to match its column.
        QTest::addColumn<K8sResource>("resource");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("dot");
        QTest::addColumn<QString>("figures");

        // Daemon and replica sets are healthy when they want at least one and have that many
        // ready; one that wants none, or does not say, is amber.
        const auto ds = [](const char *status) {
            // The argument is a whole status object with its own braces; the last brace added here
            // closes the outer object.
            return QByteArray(R"({"metadata":{"name":"agent"},"status":)") + status + "}";
        };
        // Missing counts read as 0. Desired and Ready are listed even then, while the available
        // and unavailable figures stay out.
        QTest::newRow("daemon set without status") << K8sResource::daemonSets << QByteArray("{}") << "#F59E0B"
                                                   << "Desired 0, Ready 0";
        QTest::newRow("daemon set wanting none")
            << K8sResource::daemonSets << ds(R"({"desiredNumberScheduled":0,"numberReady":0})") << "#F59E0B"
            << "Desired 0, Ready 0";
        QTest::newRow("daemon set short")
            << K8sResource::daemonSets << ds(R"({"desiredNumberScheduled":3,"numberReady":2,"numberAvailable":2,"numberUnavailable":1})")
            << "#F59E0B" << "Desired 3, Ready 2, Available 2, Unavail 1";
        // An unavailable count of 0 adds no figure, so the text ends at Ready although the field
        // is present.
        QTest::newRow("daemon set ready")
            << K8sResource::daemonSets << ds(R"({"desiredNumberScheduled":3,"numberReady":3,"numberUnavailable":0})")
            << "#34C759" << "Desired 3, Ready 3";
        // More ready than desired still counts as healthy here: 4 of 3 is green. The controller
        // rows below expect amber for the same numbers.
        QTest::newRow("daemon set surplus")
            << K8sResource::daemonSets << ds(R"({"desiredNumberScheduled":3,"numberReady":4})") << "#34C759"
            << "Desired 3, Ready 4";
        // A replica set's desired count comes from its spec, not from its status as with a daemon
        // set, so an object without any status still wants 3.
        QTest::newRow("replica set waiting")
            << K8sResource::replicaSets << QByteArray(R"({"spec":{"replicas":3}})") << "#F59E0B" << "Desired 3, Ready 0";
        QTest::newRow("replica set scaled to zero")
            << K8sResource::replicaSets << QByteArray(R"({"spec":{"replicas":0}})") << "#F59E0B" << "Desired 0, Ready 0";
        QTest::newRow("replica set ready")
            << K8sResource::replicaSets << QByteArray(R"({"spec":{"replicas":2},"status":{"readyReplicas":2}})")
            << "#34C759" << "Desired 2, Ready 2";
        // The controllers' rows want exactly the desired count, and at least one.
        const auto rc = [](int replicas, int ready) {
            // The first arg() replaces both %1 markers and the second both %2 markers. So rc(3, 2)
            // has 3 in the spec and as current, and 2 as ready and available.
            return QStringLiteral(R"({"spec":{"replicas":%1},"status":{"replicas":%1,"readyReplicas":%2,"availableReplicas":%2}})")
                .arg(replicas)
                .arg(ready)
                .toUtf8();
        };
        QTest::newRow("controller settled") << K8sResource::replicationControllers << rc(3, 3) << "#22C55E"
                                            << "Desired 3, Current 3, Ready 3, Avail 3";
        QTest::newRow("controller short") << K8sResource::replicationControllers << rc(3, 2) << "#F59E0B"
                                          << "Desired 3, Current 3, Ready 2, Avail 2";
        QTest::newRow("controller surplus") << K8sResource::replicationControllers << rc(3, 4) << "#F59E0B"
                                            << "Desired 3, Current 3, Ready 4, Avail 4";
        // Desired equals ready here, yet the dot is amber, because at least one replica has to be
        // wanted.
        QTest::newRow("controller at zero") << K8sResource::replicationControllers << rc(0, 0) << "#F59E0B"
                                            << "Desired 0, Current 0, Ready 0, Avail 0";
    }
    // One expected colour is checked in the header dot, the Ready figure and the Ready row, so the
    // three cannot drift apart unnoticed.
    void workloadHealth()
    {
        QFETCH(K8sResource, resource);
        QFETCH(QByteArray, json);
        QFETCH(QString, dot);
        QFETCH(QString, figures);
        const InspectorContent content = inspectedJson(resource, json);
        QCOMPARE(hexOf(content.header.statusDotColor), dot);
        QCOMPARE(figuresText(content), figures);
        // The comparison above ends the test on a mismatch, and each data row expects a Ready
        // figure, so this lookup has one to find.
        QCOMPARE(hexOf(figureOf(content, u"Ready"_s)->color), dot);
        // A missing row and a row without a colour both come out as "none", which is what the
        // controllers expect. For the other kinds the row repeats the dot's colour.
        QCOMPARE(hexOf(propertyRow(content, u"Ready"_s) ? propertyRow(content, u"Ready"_s)->color : std::nullopt),
                 resource == K8sResource::replicationControllers ? u"none"_s : dot);
        // The YAML capsule takes the plain white highlight of the header's buttons.
        InspPanelHeader header(content.header, {});
        // value(0) gives a null pointer when the list is empty, so a header without buttons fails
        // the check below instead of crashing.
        const InspHeaderActionButton *yaml = header.actionButtons().value(0);
        QVERIFY(yaml && yaml->text() == u"YAML");
        const auto *highlight = yaml->findChild<HoverHighlight *>();
        QVERIFY(highlight);
        QCOMPARE(highlight->cornerRadius(), 10.0);
        if (resource == K8sResource::replicationControllers) {
            // The first chip is skipped. The next one follows the dot: rc(3, 3) reads Healthy,
            // while the short, surplus and zero rows read Degraded.
            QCOMPARE(chipsOf(content).mid(1),
                     (QStringList{dot == u"#22C55E" ? u"Healthy"_s : u"Degraded"_s, u"legacy"_s}));
            QCOMPARE(hexOf(content.header.chips.last().color), u"#6E6E6E"_s);
        }
    }

    void daemonSetStatusRows()
    {
        const InspectorContent some = inspectedJson(
            K8sResource::daemonSets,
            R"({"spec":{"selector":{"matchLabels":{"app":"agent"}}},"status":{"desiredNumberScheduled":3,"numberReady":1,"numberUnavailable":2}})");
        // The status gives no available count, so no row for it stands between Ready and
        // Unavailable.
        QCOMPARE(rowsUnder(some, u"STATUS"_s), (QStringList{u"Desired=3"_s, u"Ready=1"_s, u"Unavailable=2"_s}));
        QCOMPARE(hexOf(propertyRow(some, u"Unavailable"_s)->color), u"#F87171"_s);
        QCOMPARE(propertyRow(some, u"Selector"_s)->value, u"app=agent"_s);
        saveContentShot(some, u"inspector-daemonset"_s);
        // The tiles stand apart by half-point hairlines, one device pixel on any screen.
        InspFigureBand band(some.figures);
        // Desired, Ready and Unavail make three tiles, which leaves two gaps to divide.
        const QList<QWidget *> dividers = band.findChildren<QWidget *>(u"tileDivider"_s);
        QCOMPARE(dividers.size(), 2);
        QCOMPARE(dividers.first()->height(), 28);
        // Half a point is half a device pixel at ratio 1 and a full one at ratio 2; the line must
        // cover one column in both cases.
        for (int ratio : {1, 2})
            QCOMPARE(paintedDeviceColumns(*dividers.first(), ratio), 1);
        // The selector has only match expressions and the unavailable count is 0. The Unavailable
        // row stays but loses its colour, its figure goes, and neither a Selector row nor a chip
        // is made from the expressions.
        const InspectorContent none = inspectedJson(
            K8sResource::daemonSets, R"({"spec":{"selector":{"matchExpressions":[{"key":"a","operator":"Exists"}]}},"status":{"numberUnavailable":0}})");
        QCOMPARE(hexOf(propertyRow(none, u"Unavailable"_s)->color), u"none"_s);
        QVERIFY(!figureOf(none, u"Unavail"_s));
        QVERIFY(!propertyRow(none, u"Selector"_s));
        QCOMPARE(chipsOf(none), QStringList{u"default"_s});
    }

    void replicaSetOwner()
    {
        // With two owner references the first one supplies both the chip and the Owned By row;
        // "other" must not appear in either.
        const InspectorContent owned = inspectedJson(
            K8sResource::replicaSets,
            R"({"metadata":{"name":"web-7d4b9","namespace":"shop","ownerReferences":[{"kind":"Deployment","name":"web"},{"kind":"X","name":"other"}]}})");
        QCOMPARE(chipsOf(owned), (QStringList{u"shop"_s, u"⤴ web"_s}));
        QCOMPARE(propertyRow(owned, u"Owned By"_s)->value, u"web"_s);
        saveContentShot(owned, u"inspector-replicaset"_s);
        // The second reference, named web, does not step in for the first, so neither an owner
        // chip nor an Owned By row is shown.
        const InspectorContent unnamed = inspectedJson(
            K8sResource::replicaSets, R"({"metadata":{"ownerReferences":[{"kind":"Deployment","name":""},{"kind":"Deployment","name":"web"}]}})");
        QCOMPARE(chipsOf(unnamed), QStringList{u"default"_s});
        QVERIFY(!propertyRow(unnamed, u"Owned By"_s));
    }

    // The controller's own selector, sorted; its template's labels do not stand in for it.
    void controllerSelectorAndTemplate()
    {
        // The selector lists tier before app on purpose, so that the expected app, tier order
        // shows the sorting. The line breaks inside the raw string are plain JSON whitespace.
        const InspectorContent templated = inspectedJson(K8sResource::replicationControllers, R"({"spec":{"replicas":2,
            "selector":{"tier":"fe","app":"web"},
            "template":{"metadata":{"labels":{"tier":"fe","app":"web"}},
                        "spec":{"containers":[{"name":"init"},{"name":"web","image":"nginx:1.25"}]}}}})");
        QCOMPARE(propertyRow(templated, u"Selector"_s)->value, u"app=web, tier=fe"_s);
        QVERIFY(!propertyRow(templated, u"Selector"_s)->color);
        QCOMPARE(rowsUnder(templated, u"SELECTOR"_s), (QStringList{u"app=web"_s, u"tier=fe"_s}));
        // A container without an image keeps its row and shows a dash as the value.
        QCOMPARE(rowsUnder(templated, u"POD TEMPLATE"_s), (QStringList{u"init=—"_s, u"web=nginx:1.25"_s}));
        // Both sections list key-value entries, monospaced: two lines for an image, one for a label.
        bool inSections = false;
        // Blocks form a flat list in which a title opens a section that lasts until the next
        // title. The flag therefore follows the latest title, and rows outside the two sections
        // are passed over.
        for (const InspBlock &block : templated.blocks) {
            if (const auto *title = std::get_if<InspSectionTitle>(&block))
                inSections = title->title == u"POD TEMPLATE" || title->title == u"SELECTOR";
            else if (const auto *row = std::get_if<InspRowData>(&block); row && inSections) {
                QVERIFY2(row->entry && row->monospaced, qPrintable(row->label));
                // app and tier are the selector's labels; the other rows in these sections are
                // named after containers and hold images.
                QCOMPARE(row->valueLines, row->label == u"app" || row->label == u"tier" ? 1 : 2);
            }
        }
        saveContentShot(templated, u"inspector-replicationcontroller"_s);

        // The template has an extra tier label that must not show up in the controller's selector.
        // Its container list is empty, so the POD TEMPLATE section is left out altogether, title
        // included.
        const InspectorContent own = inspectedJson(K8sResource::replicationControllers, R"({"spec":{"selector":{"app":"legacy"},
            "template":{"metadata":{"labels":{"app":"legacy","tier":"be"}},"spec":{"containers":[]}}}})");
        QCOMPARE(rowsUnder(own, u"SELECTOR"_s), QStringList{u"app=legacy"_s});
        QVERIFY(!sectionTitles(own).contains(u"POD TEMPLATE"_s));

        // One object has neither selector nor template, the other only template labels. Both must
        // show the warning text in red and no SELECTOR section.
        for (const QByteArray &json : {QByteArray(R"({"spec":{"replicas":1}})"),
                                      QByteArray(R"({"spec":{"template":{"metadata":{"labels":{"app":"web"}}}}})")}) {
            const InspectorContent none = inspectedJson(K8sResource::replicationControllers, json);
            QCOMPARE(propertyRow(none, u"Selector"_s)->value, u"<empty — matches no pods>"_s);
            QCOMPARE(hexOf(propertyRow(none, u"Selector"_s)->color), u"#F87171"_s);
            QVERIFY(!sectionTitles(none).contains(u"SELECTOR"_s));
        }
    }

    void jobRunState_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("color");
        // The colours stand in the order of the counters: active, succeeded, failed. A counter at
        // zero is grey.
        QTest::addColumn<QStringList>("counterColors");

        const QString grey = u"#C4CAD4"_s;
        // An empty status means the key is left out of the JSON. With nothing active and no failed
        // condition the job reads as Completed, even though nothing has succeeded.
        QTest::newRow("no status") << QByteArray() << "Completed" << "#34C759" << QStringList{grey, grey, grey};
        // The Failed condition outranks the two active pods, which would otherwise make the job
        // Running. The active counter keeps its amber all the same.
        QTest::newRow("failed while active")
            << QByteArray(R"({"active":2,"failed":1,"conditions":[{"type":"Failed","status":"True"}]})") << "Failed"
            << "#F87171" << QStringList{u"#F59E0B"_s, grey, u"#F87171"_s};
        // The condition's type alone is not enough: its status has to be "True" before the job
        // counts as failed.
        QTest::newRow("failed condition false")
            << QByteArray(R"({"active":1,"conditions":[{"type":"Failed","status":"False"}]})") << "Running"
            << "#F59E0B" << QStringList{u"#F59E0B"_s, grey, grey};
        // The condition type is matched with its case, so "failed" is ignored and the job, with
        // nothing active, reads as Completed.
        QTest::newRow("lower-case failed")
            << QByteArray(R"({"succeeded":3,"conditions":[{"type":"failed","status":"True"}]})") << "Completed"
            << "#34C759" << QStringList{grey, u"#34C759"_s, grey};
    }
    void jobRunState()
    {
        QFETCH(QByteArray, status);
        QFETCH(QString, state);
        QFETCH(QString, color);
        QFETCH(QStringList, counterColors);
        // The object is left open after the spec so that a status can be added before the closing
        // brace. For an empty status the key is dropped, which keeps the JSON valid.
        const InspectorContent content = inspectedJson(
            K8sResource::jobs, R"({"metadata":{"name":"backup"},"spec":{"completions":1})"
                                   + (status.isEmpty() ? QByteArray() : ",\"status\":" + status) + "}");
        QCOMPARE(chipsOf(content), (QStringList{u"default"_s, state}));
        QCOMPARE(hexOf(content.header.statusDotColor), color);
        QStringList colors;
        for (const InspFigure &figure : content.figures)
            colors << hexOf(figure.color);
        // Comparing whole lists also fixes the number of counters at three, so those at zero must
        // be present too.
        QCOMPARE(colors, counterColors);
        // Just the "failed while active" row gets here, so the name is used once in a run.
        if (state == u"Failed")
            saveContentShot(content, u"inspector-job"_s);
        // Read-only: only the YAML button, with the header's plain white highlight.
        QCOMPARE(content.header.actions.size(), 1);
        QCOMPARE(content.header.actions.first().id, u"yaml"_s);
        InspPanelHeader header(content.header, {});
        const auto *highlight = header.actionButtons().value(0)->findChild<HoverHighlight *>();
        QVERIFY(highlight);
        QCOMPARE(highlight->cornerRadius(), 10.0);
        // The header and the counters bar close with hairlines, shown on any screen.
        InspFigureBand counters(content.figures);
        // The casts give both pointers the same type, without which the braced list could not be
        // looped over.
        for (QWidget *closed : {static_cast<QWidget *>(&header), static_cast<QWidget *>(&counters)}) {
            QCOMPARE(ruleDeviceRows(*closed), 1);
            QCOMPARE(ruleDeviceRows(*closed, 1), 1);
        }
        QCOMPARE(content.header.iconSystemName, u"clock.badge.checkmark"_s);
        // The spec sets completions but no parallelism, so the first has a row and the second
        // none.
        QCOMPARE(labelsOfRows(content).contains(u"Parallelism"_s), false);
        QCOMPARE(propertyRow(content, u"Completions"_s)->value, u"1"_s);
    }

    // The job's optional figures show only when it has them; the STATUS counts take their
    // colour from one up, and the YAML of a job without a namespace is read from "default".
    void jobRows_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("properties");
        QTest::addColumn<QStringList>("status");
        // These rows are there for every job, even though the JSON below gives neither a creation
        // time nor a namespace.
        const QStringList identity{u"Created"_s, u"Name"_s, u"Namespace"_s};
        // A status entry is written as label, value and colour, with "none" where the row has no
        // colour. Unlike the optional properties, the three counts are listed even at zero.
        QTest::newRow("no spec, no status")
            << QByteArray(R"({"metadata":{"name":"backup"}})") << identity
            << QStringList{u"Active=0 none"_s, u"Succeeded=0 none"_s, u"Failed=0 none"_s};
        // Active is given as 0 and failed is missing, and both read the same. Without completions
        // and a completion time, those two property rows stay out.
        QTest::newRow("started, not completed")
            << QByteArray(R"({"metadata":{"name":"backup"},"spec":{"parallelism":2},)"
                          R"("status":{"active":0,"succeeded":3,"startTime":"2026-11-30T12:00:00Z"}})")
            << identity + QStringList{u"Parallelism"_s, u"Started"_s}
            << QStringList{u"Active=0 none"_s, u"Succeeded=3 #34C759"_s, u"Failed=0 none"_s};
        QTest::newRow("every figure")
            << QByteArray(R"({"metadata":{"name":"backup"},"spec":{"completions":1,"parallelism":1},)"
                          R"("status":{"active":1,"failed":1,"startTime":"2026-11-30T12:00:00Z",)"
                          R"("completionTime":"2026-11-30T12:05:00Z"}})")
            << identity + QStringList{u"Completions"_s, u"Parallelism"_s, u"Started"_s, u"Completed"_s}
            << QStringList{u"Active=1 #F59E0B"_s, u"Succeeded=0 none"_s, u"Failed=1 #F87171"_s};
    }
    void jobRows()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, properties);
        QFETCH(QStringList, status);
        const InspectorContent content = inspectedJson(K8sResource::jobs, json);
        QStringList shownProperties, shownStatus;
        QString section;
        // The latest title decides which list a row goes to; rows under other titles are ignored.
        // In the last branch row is still in scope but may be null, hence the second test.
        for (const InspBlock &block : content.blocks) {
            if (const auto *title = std::get_if<InspSectionTitle>(&block))
                section = title->title;
            else if (const auto *row = std::get_if<InspRowData>(&block); row && section == u"PROPERTIES")
                shownProperties << row->label;
            else if (row && section == u"STATUS")
                shownStatus << row->label + u'=' + row->value + u' ' + hexOf(row->color);
        }
        QCOMPARE(shownProperties, properties);
        QCOMPARE(shownStatus, status);
        QCOMPARE(propertyRow(content, u"Namespace"_s)->value, u"default"_s);
        QCOMPARE(propertyRow(content, u"Created"_s)->value, u"—"_s);
        // The YAML drawer opens the inspected object's path from its row.
        const kube::Job job = decodedObject<kube::Job>(json);
        const K8sRow row = K8sKindRegistry::shared().table(K8sResource::jobs)->row(&job, inspectedAt);
        const auto yaml = k8sObjectTarget(K8sResource::jobs, row.namespaceName, row.name);
        // The target is dereferenced below, so its presence is checked first.
        QVERIFY(yaml);
        QCOMPARE(yaml->path, u"/apis/batch/v1/namespaces/default/jobs/backup"_s);
        QCOMPARE(yaml->kind, u"Job"_s);
    }
};

// A Q_OBJECT class defined in a .cpp file needs its .moc included after the class, as done below,
// or the build fails to link.
OBRE_TEST(WorkloadInspectorsTest)
#include "WorkloadInspectorsTest.moc"
