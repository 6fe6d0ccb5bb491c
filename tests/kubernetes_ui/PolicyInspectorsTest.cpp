/*
 * Feeds hand-written JSON for autoscalers, disruption budgets, quotas and limit ranges through the
 * inspectors and checks the chips, colours, figures, rows and sections that come out. Most tests
 * are table-driven: a slot ending in _data fills rows, and Qt Test runs the slot of the same name
 * once per row, which splices the row's fragment into a full JSON object and compares the content
 * model. The later tests go further and put an object into a workspace fixture, open the real
 * panel, then click links or measure geometry. There the object must be in the store before the
 * view opens it by id. Colours are compared as hex text, so a palette change shows up here as well
 * as a change of verdict.
 */
#include "InspectedContent.h"
#include "TestRegistry.h"
#include "kubernetes/models/Deployment.h"
#include "kubernetes/models/HorizontalPodAutoscaler.h"
#include "kubernetes/models/KubeNamespace.h"
#include "kubernetes/models/LimitRange.h"
#include "kubernetes/models/PodDisruptionBudget.h"
#include "kubernetes/models/ReplicationController.h"
#include "kubernetes/models/ResourceQuota.h"
#include "kubernetes/ui/inspector/InspChips.h"
#include "kubernetes/ui/inspector/InspLinkRow.h"
#include "kubernetes/ui/inspector/InspPanelHeader.h"
#include "kubernetes/ui/inspector/InspQuotaRow.h"
#include "kubernetes/ui/inspector/InspSections.h"
#include "kubernetes/ui/inspector/InspText.h"
#include "kubernetes/ui/inspector/InspectorPanel.h"
#include "kubernetes/ui/inspector/K8sInspectorPane.h"
#include "kubernetes/ui/inspector/K8sNavLinks.h"
#include "kubernetes/workspace/K8sNavigation.h"
#include "platform/ui/HoverHighlight.h"

#include "platform/NotificationCenter.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

// An autoscaler of Deployment/web with the given spec and status members.
QByteArray autoscaler(const QByteArray &spec, const QByteArray &status)
{
    // The raw string closes scaleTargetRef but leaves spec open, so extra spec members can follow
    // after a comma; the comma is left out when there are none. autoscaler("", "") gives a spec
    // with just the target and an empty status object.
    return R"({"metadata":{"name":"web","namespace":"shop"},"spec":{"scaleTargetRef":{"kind":"Deployment","name":"web"})"
        + (spec.isEmpty() ? QByteArray() : "," + spec) + "},\"status\":{" + status + "}}";
}

// A single cpu reading of 40 %, enough for the inspector to count metrics as arriving. It is a
// bare member without commas, so whatever is placed before or after it has to bring its own.
const QByteArray flowing = R"("currentMetrics":[{"type":"Resource","resource":{"name":"cpu","current":{"averageUtilization":40}}}])";

QByteArray conditions(const QByteArray &entries)
{
    // Starts with a comma, so it has to follow another status member; placed first in a status it
    // would make the JSON invalid. Entries are the comma-separated condition objects without the
    // brackets.
    return ",\"conditions\":[" + entries + "]";
}

QString quotaRowsText(const InspectorContent &content)
{
    // The rows are drawn with this local widget as parent, so their text is gathered into plain
    // strings before it goes out of scope.
    QWidget parent;
    QStringList rows;
    for (const InspQuotaRow *row : drawnOf<InspQuotaRow>(content, parent))
        rows << row->resource() + u' ' + row->usedOfHard() + u' ' + row->percentText() + u' ' +
                row->percentColor().name().toUpper();
    // One segment per drawn row, such as "pods 10 / 10 100% #F87171". quotaGrades counts the bars
    // to learn how many rows to expect, so no row text may contain one.
    return rows.join(u'|');
}

// Puts one object into the fixture's cluster state and gives its id.
template<class T>
QString storedPolicyObject(WorkspaceFixture &f, const QByteArray &json)
{
    const T object = decodedObject<T>(json);
    // The flush comes right after the queued upsert so that the object is in the cluster state by
    // the time the caller opens the returned id.
    f.store.queueUpsert(f.record.id, object);
    f.store.flushQueuedChanges();
    return object.id();
}

} // namespace

// The autoscaler, disruption budget, quota and limit range inspectors: their verdicts are
// those of the kinds' table rows.
class PolicyInspectorsTest : public QObject {
    Q_OBJECT

private slots:
    void autoscalerVerdicts_data()
    {
        // The values streamed into each row must follow this column order and these types. The
        // hints column lists which of the Metrics and Saturation rows should appear.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("figures");
        QTest::addColumn<QStringList>("hints");

        // An empty object still yields figures: a missing minReplicas reads as 1, a missing
        // maxReplicas as 0. The Metrics hint appears beside the verdict "invalid", so hints are
        // worked out separately from the word.
        QTest::newRow("nothing") << QByteArray("{}") << "invalid" << "#F87171" << "Current 0, Desired 0, Min 1, Max 0"
                                 << QStringList{u"Metrics"_s};
        // Readings are present, so the Metrics hint is gone, yet a target without a name alone is
        // enough for "invalid".
        QTest::newRow("target without name")
            << QByteArray(R"({"spec":{"scaleTargetRef":{"kind":"Deployment"}},"status":{)" + flowing + "}}")
            << "invalid" << "#F87171" << "Current 0, Desired 0, Min 1, Max 0" << QStringList();
        // AbleToScale being False outranks everything that looks healthy here: the target is
        // named, readings arrive and ScalingActive is True.
        QTest::newRow("unable to scale")
            << autoscaler("", flowing + conditions(R"({"type":"AbleToScale","status":"False"},{"type":"ScalingActive","status":"True"})"))
            << "invalid" << "#F87171" << "Current 0, Desired 0, Min 1, Max 0" << QStringList();
        QTest::newRow("metrics silent") << autoscaler("", "") << "no metrics" << "#F87171"
                                        << "Current 0, Desired 0, Min 1, Max 0" << QStringList{u"Metrics"_s};
        // Desired 10 of max 10 would be "maxed", but missing metrics win the word and the red
        // colour. Both hints are shown, because the saturation check does not depend on the
        // verdict.
        QTest::newRow("silent yet at max")
            << autoscaler(R"("maxReplicas":10)", R"("desiredReplicas":10)") << "no metrics" << "#F87171"
            << "Current 0, Desired 10, Min 1, Max 10" << QStringList{u"Metrics"_s, u"Saturation"_s};
        // ScalingActive being True makes up for an empty list of readings: neither the "no
        // metrics" verdict nor the Metrics hint appears.
        QTest::newRow("no readings but active")
            << autoscaler("", R"("currentMetrics":[])" + conditions(R"({"type":"ScalingActive","status":"True"})"))
            << "active" << "#22C55E" << "Current 0, Desired 0, Min 1, Max 0" << QStringList();
        // Both "maxed" and "limited" would fit, since ScalingLimited is True too; reaching the
        // maximum takes precedence.
        QTest::newRow("at max")
            << autoscaler(R"("minReplicas":2,"maxReplicas":10)",
                          R"("currentReplicas":10,"desiredReplicas":10,)" + flowing +
                              conditions(R"({"type":"ScalingActive","status":"True"},{"type":"ScalingLimited","status":"True"})"))
            << "maxed" << "#F59E0B" << "Current 10, Desired 10, Min 2, Max 10" << QStringList{u"Saturation"_s};
        // Sitting at the minimum, 2 of 2, is a normal resting state: no hint and no amber.
        QTest::newRow("at min")
            << autoscaler(R"("minReplicas":2,"maxReplicas":10)",
                          R"("currentReplicas":2,"desiredReplicas":2,)" + flowing +
                              conditions(R"({"type":"ScalingActive","status":"True"})"))
            << "active" << "#22C55E" << "Current 2, Desired 2, Min 2, Max 10" << QStringList();
        // Desired 0 equals max 0, but a maximum of zero does not count as saturation. With
        // readings and no ScalingActive condition the verdict falls through to "stuck".
        QTest::newRow("max of zero is never maxed")
            << autoscaler(R"("maxReplicas":0)", R"("desiredReplicas":0,)" + flowing) << "stuck" << "#F59E0B"
            << "Current 0, Desired 0, Min 1, Max 0" << QStringList();
        // Same conditions as the "at max" row, but desired 4 is below 10, so the limit condition
        // itself decides the word.
        QTest::newRow("limited")
            << autoscaler(R"("maxReplicas":10)", R"("desiredReplicas":4,)" + flowing +
                              conditions(R"({"type":"ScalingActive","status":"True"},{"type":"ScalingLimited","status":"True"})"))
            << "limited" << "#F59E0B" << "Current 0, Desired 4, Min 1, Max 10" << QStringList();
        // Condition statuses are compared case-sensitively: "true" counts as if ScalingActive were
        // not met, which gives the same "stuck" as having no such condition.
        QTest::newRow("lower-case true is not true")
            << autoscaler(R"("maxReplicas":10)", R"("desiredReplicas":4,)" + flowing +
                              conditions(R"({"type":"ScalingActive","status":"true"})"))
            << "stuck" << "#F59E0B" << "Current 0, Desired 4, Min 1, Max 10" << QStringList();
    }
    void autoscalerVerdicts()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, word);
        QFETCH(QString, color);
        QFETCH(QString, figures);
        QFETCH(QStringList, hints);
        const InspectorContent content = contentOfJson<kube::HorizontalPodAutoscaler>(K8sResource::hpas, json);
        // Three chips are expected for every row, even the empty object, so index 2 can be relied
        // on as the verdict.
        QCOMPARE(content.header.chips.size(), 3);
        QCOMPARE(content.header.chips.at(2).text, word);
        QCOMPARE(hexOf(content.header.chips.at(2).color), color);
        QCOMPARE(hexOf(content.header.statusDotColor), color);
        QCOMPARE(figuresText(content), figures);
        QStringList shownHints;
        // Hints are collected in this fixed order, not in the order they are drawn, and the list
        // comparison is order-sensitive. Data rows therefore have to name Metrics before
        // Saturation.
        for (const QString &hint : {u"Metrics"_s, u"Saturation"_s})
            if (propertyRow(content, hint))
                shownHints << hint;
        QCOMPARE(shownHints, hints);
        const bool saturated = hints.contains(u"Saturation"_s);
        // The amber of Max and Desired follows the saturation hint, not the verdict: "silent yet
        // at max" has a red chip but amber figures. Otherwise both keep the neutral grey.
        QCOMPARE(hexOf(figureOf(content, u"Max"_s)->color), saturated ? u"#F59E0B"_s : u"#C4CAD4"_s);
        QCOMPARE(hexOf(figureOf(content, u"Desired"_s)->color), saturated ? u"#F59E0B"_s : u"#C4CAD4"_s);
    }

    void autoscalerMetricsAndTarget()
    {
        // The cases are chosen for their gaps. The cpu target carries both a utilization and an
        // averageValue, so one must win; the last spec metric and the last reading have a type but
        // no details.
        const QByteArray json = autoscaler(
            R"("maxReplicas":5,"metrics":[
                {"type":"Resource","resource":{"name":"cpu","target":{"type":"Utilization","averageUtilization":50,"averageValue":"200m"}}},
                {"type":"Pods","pods":{"metric":{"name":"packets-per-second"},"target":{"type":"AverageValue","averageValue":"1k"}}},
                {"type":"Object","object":{"metric":{"name":"requests"},"target":{"type":"Value","value":"10"}}},
                {"type":"ContainerResource"}])",
            R"("lastScaleTime":"2026-12-01T11:55:00Z","currentMetrics":[
                {"type":"Resource","resource":{"name":"cpu","current":{"averageUtilization":40}}},
                {"type":"Resource","resource":{"name":"memory","current":{"averageValue":"300Mi"}}},
                {"type":"Pods"}])");
        const InspectorContent content = contentOfJson<kube::HorizontalPodAutoscaler>(K8sResource::hpas, json);
        // Spec targets come first, then the readings prefixed with "current". For cpu the
        // utilization of 50 wins over 200m. The Object metric shows dashes for name and value
        // although its JSON has both, and entries without details keep their row with dashes
        // instead of being dropped.
        QCOMPARE(rowsUnder(content, u"METRICS"_s),

                 (QStringList{u"Resource (cpu)=averageUtilization=50%"_s,
                              u"Pods (packets-per-second)=averageValue=1k"_s, u"Object (—)=—"_s,
                              u"ContainerResource (—)=—"_s, u"current cpu=40%"_s, u"current memory=300Mi"_s,
                              u"current —=—"_s}));
        // A last scaling at 11:55 reads as "5m ago" when the time contentOfJson works with is
        // about 12:00 UTC on the same day, so the result hangs on that clock.
        QCOMPARE(propertyRow(content, u"Last scale"_s)->value, u"5m ago"_s);
        // Metric readings are the section's key/value entries, not properties of the autoscaler.
        for (const char *key : {"Resource (cpu)", "current memory"}) {
            // The optional is tested first, so a missing row fails with the key as its message
            // instead of being dereferenced.
            const std::optional<InspRowData> metricRow = propertyRow(content, QString::fromUtf8(key));
            QVERIFY2(metricRow && metricRow->entry && metricRow->monospaced && metricRow->valueLines == 1, key);
        }
        QVERIFY(!propertyRow(content, u"Min replicas"_s)->entry);
        saveContentShot(content, u"inspector-hpa"_s);

        // Readings without spec metrics show no METRICS section.
        const InspectorContent bare = contentOfJson<kube::HorizontalPodAutoscaler>(K8sResource::hpas, autoscaler("", flowing));
        QVERIFY(!sectionTitles(bare).contains(u"METRICS"_s));
        QVERIFY(!propertyRow(bare, u"Last scale"_s));

        // The target is a link to the workload of the autoscaler's namespace: a click shows it in
        // the inspector, when the cluster has it.
        WorkspaceFixture f;
        // Locals are destroyed in reverse order, so the navigator goes before the notification
        // center and the fixture it was built from.
        NotificationCenter center;
        K8sNavigator navigator(f.store, f.inspector, center);
        // The spy has to exist before the click; postings made earlier would not be counted.
        QSignalSpy reveals(&center, &NotificationCenter::posted);
        K8sInspectorContext context;
        // Cluster id, store and navigator together give the inspector what it needs to look up the
        // target and act on a click.
        context.clusterId = f.record.id;
        context.store = &f.store;
        context.navigator = &navigator;
        const InspectorContent linked = contentOfJson<kube::HorizontalPodAutoscaler>(K8sResource::hpas, json, context);
        QWidget parent;
        const QList<InspLinkRow *> links = drawnOf<InspLinkRow>(linked, parent);
        QCOMPARE(links.size(), 1);
        QCOMPARE(links.first()->value()->text(), u"Deployment/web"_s);
        QVERIFY(links.first()->isLive());
        // The click goes to the value label, the part of the row that acts as the link.
        QTest::mouseClick(links.first()->value(), Qt::LeftButton);
        // Runs the event loop until one notification has been posted or the time limit passes. On
        // failure the macro returns from the test, so the dereferences below are reached only
        // after the navigation has been reported.
        QTRY_COMPARE_WITH_TIMEOUT(reveals.count(), 1, hang);
        QCOMPARE(f.inspector.inspected()->resource, K8sResource::deployments);
        // scaleTargetRef holds no namespace; "shop" can come only from the autoscaler's own
        // metadata.
        QCOMPARE(*f.inspector.object<kube::Deployment>()->metadata->namespaceName, u"shop"_s);

        // The context is the same as for the live link, so the lack of a link row here is due to
        // the missing target name alone.
        const InspectorContent nameless = contentOfJson<kube::HorizontalPodAutoscaler>(
            K8sResource::hpas, R"({"spec":{"scaleTargetRef":{"kind":"Deployment"}}})", context);
        QCOMPARE(chipsOf(nameless).at(1), u"<no target>"_s);
        QCOMPARE(propertyRow(nameless, u"Target"_s)->value, u"—"_s);
        QVERIFY(drawnOf<InspLinkRow>(nameless, parent).isEmpty());
    }

    void budgetVerdicts_data()
    {
        // The effective column says whether an "Effective" row should exist at all. "none" in
        // allowedColor is the text hexOf gives for a row without a colour of its own.
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("color");
        QTest::addColumn<bool>("effective");
        QTest::addColumn<QString>("allowedColor");

        // Without a status the allowed disruptions read as zero, hence the red number, but no pods
        // are expected, so the verdict stays "ready".
        QTest::newRow("no status") << QByteArray() << "ready" << "#22C55E" << false << "#F87171";
        // Zero allowed blocks evictions only when there are pods to protect: 3 expected pods make
        // this "blocking", while the next row, with 0 expected, is "ready". The number itself is
        // red in both.
        QTest::newRow("zero allowed with pods expected")
            << QByteArray(R"("status":{"expectedPods":3,"disruptionsAllowed":0,"currentHealthy":3,"desiredHealthy":3})")
            << "blocking" << "#F87171" << true << "#F87171";
        QTest::newRow("zero allowed, no pods expected")
            << QByteArray(R"("status":{"expectedPods":0,"disruptionsAllowed":0})") << "ready" << "#22C55E" << false
            << "#F87171";
        // One allowed disruption is still "tight"; the next row shows that two are enough for
        // "ready". Neither number gets a colour, so amber is confined to the chip and the dot.
        QTest::newRow("headroom one")
            << QByteArray(R"("status":{"expectedPods":3,"disruptionsAllowed":1,"currentHealthy":3,"desiredHealthy":2})")
            << "tight" << "#F59E0B" << false << "none";
        QTest::newRow("headroom two")
            << QByteArray(R"("status":{"expectedPods":4,"disruptionsAllowed":2,"currentHealthy":4,"desiredHealthy":2})")
            << "ready" << "#22C55E" << false << "none";
    }
    void budgetAmounts_data()
    {
        // The amount is raw JSON, so a string value carries its own quotes and a number or boolean
        // does not.
        QTest::addColumn<QByteArray>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("percentage") << QByteArray(R"("50%")") << "50%";
        QTest::newRow("count") << QByteArray("2") << "2";
        // These fields take a whole number or a string. A fraction or a boolean is neither and
        // ends up as a dash, without being rounded or converted.
        QTest::newRow("fraction") << QByteArray("1.5") << "—";
        QTest::newRow("yes or no") << QByteArray("true") << "—";
    }
    void budgetAmounts()
    {
        QFETCH(QByteArray, amount);
        QFETCH(QString, text);
        // The same amount goes into both fields, which holds them to one way of reading.
        const InspectorContent content = contentOfJson<kube::PodDisruptionBudget>(
            K8sResource::pdbs, R"({"spec":{"minAvailable":)" + amount + R"(,"maxUnavailable":)" + amount + "}}");
        QCOMPARE(propertyRow(content, u"Min available"_s)->value, text);
        QCOMPARE(propertyRow(content, u"Max unavailable"_s)->value, text);
    }

    void budgetVerdicts()
    {
        QFETCH(QByteArray, status);
        QFETCH(QString, word);
        QFETCH(QString, color);
        QFETCH(bool, effective);
        QFETCH(QString, allowedColor);
        // A row's status text is a whole member, key included, so just the comma is added here; an
        // empty one leaves the status out altogether.
        const QByteArray json = R"({"metadata":{"name":"web","namespace":"shop"},"spec":{"minAvailable":"50%","selector":{"matchLabels":{"app":"web"}}})"
            + (status.isEmpty() ? QByteArray() : "," + status) + "}";
        const InspectorContent content = contentOfJson<kube::PodDisruptionBudget>(K8sResource::pdbs, json);
        QCOMPARE(chipsOf(content), (QStringList{u"shop"_s, word}));
        QCOMPARE(hexOf(content.header.chips.last().color), color);
        QCOMPARE(hexOf(content.header.statusDotColor), color);
        // The row's presence is checked, not its text: it should appear for "blocking" and be
        // absent otherwise.
        QCOMPARE(propertyRow(content, u"Effective"_s).has_value(), effective);
        QCOMPARE(hexOf(propertyRow(content, u"Disruptions allowed"_s)->color), allowedColor);
        QCOMPARE(propertyRow(content, u"Min available"_s)->value, u"50%"_s);
        QCOMPARE(propertyRow(content, u"Max unavailable"_s)->value, u"—"_s);
        // One picture for the most telling state; saving in each data row would use the same file
        // name again.
        if (word == u"blocking")
            saveContentShot(content, u"inspector-pdb"_s);
    }

    // The API reads an empty selector as every pod of the namespace and a missing one as none.
    void budgetSelectors_data()
    {
        QTest::addColumn<QByteArray>("spec");
        QTest::addColumn<QStringList>("selector");

        // Labels are sorted by character code, so the capital in "App" puts it before "app",
        // whatever the order in the JSON.
        QTest::newRow("labels, sorted") << QByteArray(R"({"selector":{"matchLabels":{"tier":"fe","App":"x","app":"web"}}})")
                                        << QStringList{u"App=x"_s, u"app=web"_s, u"tier=fe"_s};
        QTest::newRow("empty selector")
            << QByteArray(R"({"selector":{}})")
            << QStringList{u"—=<empty selector — matches every pod in the namespace>"_s};
        // Selector parts that are present but empty count the same as an empty selector object, so
        // this too matches every pod.
        QTest::newRow("empty labels and expressions")
            << QByteArray(R"({"selector":{"matchLabels":{},"matchExpressions":[]}})")
            << QStringList{u"—=<empty selector — matches every pod in the namespace>"_s};
        QTest::newRow("no selector") << QByteArray(R"({"minAvailable":2})")
                                     << QStringList{u"—=<no selector — matches no pods>"_s};
        // A selector with expressions is not empty, so the "matches every pod" placeholder would
        // be wrong; there are no labels to list either, and the section is left out.
        QTest::newRow("expressions only")
            << QByteArray(R"({"selector":{"matchExpressions":[{"key":"app","operator":"Exists"}]}})") << QStringList();
    }
    void budgetSelectors()
    {
        QFETCH(QByteArray, spec);
        QFETCH(QStringList, selector);
        const InspectorContent content = contentOfJson<kube::PodDisruptionBudget>(
            K8sResource::pdbs, R"({"metadata":{"name":"all"},"spec":)" + spec + "}");
        // An empty expected list stands for no SELECTOR section at all, not for a section without
        // rows.
        QCOMPARE(sectionTitles(content).contains(u"SELECTOR"_s), !selector.isEmpty());
        QCOMPARE(rowsUnder(content, u"SELECTOR"_s), selector);
        // Key-value entries in the fixed-width face; the placeholder takes two lines.
        bool inSection = false;
        // Rows do not know their section, so the blocks are walked in order and each title
        // switches the flag on or off. Blocks of other kinds leave it unchanged.
        for (const InspBlock &block : content.blocks) {
            if (const auto *title = std::get_if<InspSectionTitle>(&block))
                inSection = title->title == u"SELECTOR";
            else if (const auto *row = std::get_if<InspRowData>(&block); row && inSection) {
                QVERIFY2(row->entry && row->monospaced, qPrintable(row->label));
                // The dash label marks the placeholder text, which is long and gets two lines;
                // real labels get one.
                QCOMPARE(row->valueLines, row->label == u"—" ? 2 : 1);
            }
        }
    }

    void quotaGrades_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("chipColor");
        QTest::addColumn<QString>("dotColor");
        QTest::addColumn<QString>("rows");

        // Fixes the hard limit at 2 cores, that is 2000m, so the percentage follows from the used
        // amount: 1500m gives 75 %, 1900m gives 95 %.
        const auto cpu = [](const char *used) {
            return QByteArray(R"({"hard":{"requests.cpu":"2"},"used":{"requests.cpu":")") + used + "\"}}";
        };
        QTest::newRow("75 %") << cpu("1500m") << "ok" << "#22C55E" << "#22C55E" << "requests.cpu 1500m / 2 75% #22C55E";
        // Row colour and header verdict have different thresholds: at 80 % the row already turns
        // amber while the chip stays "ok". At 95 % both turn red.
        QTest::newRow("80 %") << cpu("1600m") << "ok" << "#22C55E" << "#22C55E" << "requests.cpu 1600m / 2 80% #F59E0B";
        QTest::newRow("95 %") << cpu("1900m") << "pressure" << "#F87171" << "#F87171"
                              << "requests.cpu 1900m / 2 95% #F87171";
        // Exactly full is still "pressure"; "over" needs more than 100 %, as the 105 % row shows.
        // There the chip and the row take the darker red, but the status dot keeps the lighter
        // one.
        QTest::newRow("100 %") << cpu("2") << "pressure" << "#F87171" << "#F87171" << "requests.cpu 2 / 2 100% #F87171";
        QTest::newRow("105 %") << cpu("2100m") << "over" << "#E11D48" << "#F87171" << "requests.cpu 2100m / 2 105% #E11D48";
        // Rows are ordered by resource name, so limits.cpu comes first although the JSON lists it
        // second. A limit with no used entry counts as 0 used.
        QTest::newRow("memory at 80 %")
            << QByteArray(R"({"hard":{"requests.memory":"10Gi","limits.cpu":"4"},"used":{"requests.memory":"8Gi"}})")
            << "ok" << "#22C55E" << "#22C55E" << "limits.cpu 0 / 4 0% #22C55E|requests.memory 8Gi / 10Gi 80% #F59E0B";
        // The row is graded like any other and turns red at 100 %, but this resource does not feed
        // the header verdict. Compare "pods full" below, with the same numbers and "pressure".
        QTest::newRow("untracked dimension full")
            << QByteArray(R"({"hard":{"count/configmaps":"10"},"used":{"count/configmaps":"10"}})") << "ok" << "#22C55E"
            << "#22C55E" << "count/configmaps 10 / 10 100% #F87171";
        QTest::newRow("pods full") << QByteArray(R"({"hard":{"pods":"10"},"used":{"pods":"10"}})") << "pressure"
                                   << "#F87171" << "#F87171" << "pods 10 / 10 100% #F87171";
        // Percentages are not capped: 150 of 1 is 15000 %.
        QTest::newRow("far over") << QByteArray(R"({"hard":{"pods":"1"},"used":{"pods":"150"}})") << "over"
                                  << "#E11D48" << "#F87171" << "pods 150 / 1 15000% #E11D48";
        // A limit of zero gives 0 % in place of a division by zero, even with 1 used, and stays
        // green.
        QTest::newRow("hard of zero") << QByteArray(R"({"hard":{"limits.cpu":"0"},"used":{"limits.cpu":"1"}})") << "ok"
                                      << "#22C55E" << "#22C55E" << "limits.cpu 1 / 0 0% #22C55E";
        // A limit that cannot be parsed also gives 0 %, and its text is still shown as written.
        QTest::newRow("unreadable hard") << QByteArray(R"({"hard":{"pods":"lots"},"used":{"pods":"3"}})") << "ok"
                                         << "#22C55E" << "#22C55E" << "pods 3 / lots 0% #22C55E";
        // quotaGrades turns the empty status into one with an empty hard map. That still counts as
        // reported by the cluster, so the spec's limit of 3 secrets brings no row.
        QTest::newRow("nothing limited") << QByteArray() << "ok" << "#22C55E" << "#22C55E" << "";
    }
    void quotaGrades()
    {
        QFETCH(QByteArray, status);
        QFETCH(QString, word);
        QFETCH(QString, chipColor);
        QFETCH(QString, dotColor);
        QFETCH(QString, rows);
        // The declared hard limits count only when the status reports none.
        const QByteArray json = R"({"metadata":{"name":"compute","namespace":"shop"},"spec":{"hard":{"secrets":"3"},"scopes":["NotTerminating"]})"
            + (status.isEmpty() ? QByteArray(R"(,"status":{"hard":{}})") : ",\"status\":" + status) + "}";
        const InspectorContent content = contentOfJson<kube::ResourceQuota>(K8sResource::resourceQuotas, json);
        QCOMPARE(chipsOf(content), (QStringList{u"shop"_s, word}));
        QCOMPARE(hexOf(content.header.chips.last().color), chipColor);
        QCOMPARE(hexOf(content.header.statusDotColor), dotColor);
        QCOMPARE(quotaRowsText(content), rows);
        // Two rows are joined by one bar, so the count is bars plus one. The empty text is handled
        // apart, since it would otherwise count as one row.
        QCOMPARE(propertyRow(content, u"Dimensions tracked"_s)->value, QString::number(rows.isEmpty() ? 0 : rows.count(u'|') + 1));
        // The section title stays even when no dimension is limited.
        QVERIFY(sectionTitles(content).contains(u"DIMENSIONS"_s));
        QCOMPARE(rowsUnder(content, u"SCOPES"_s), QStringList{u"scope=NotTerminating"_s});
        // A scope is a key-value entry in the fixed-width face, like the items of a limit range.
        const auto scope = std::ranges::find_if(content.blocks, [](const InspBlock &block) {
            const auto *row = std::get_if<InspRowData>(&block);
            return row && row->label == u"scope";
        });
        // Guards the dereferences that follow: find_if returns end() when no block is a scope row.
        QVERIFY(scope != content.blocks.end());
        QVERIFY(std::get<InspRowData>(*scope).entry && std::get<InspRowData>(*scope).monospaced);
        QCOMPARE(std::get<InspRowData>(*scope).valueLines, 1);
    }

    void limitRangeFlags_data()
    {
        QTest::addColumn<QByteArray>("limits");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("chipColor");
        QTest::addColumn<QStringList>("warnings");

        // These texts must match the inspector's warnings exactly. The first covers cpu and memory
        // together, so one line appears whichever of them is low.
        const QString low = u"Default CPU < 50m or memory < 64Mi"_s;
        const QString overcommit = u"Has default limit but no defaultRequest — overcommit risk"_s;
        QTest::newRow("no spec") << QByteArray() << "ok" << "#22C55E" << QStringList();
        QTest::newRow("low cpu with requests")
            << QByteArray(R"([{"type":"Container","default":{"cpu":"20m"},"defaultRequest":{"cpu":"10m"}}])")
            << "restrictive" << "#F59E0B" << QStringList{low};
        // Both problems at once: "restrictive" wins the word, while the missing defaultRequest
        // decides the colour. With a defaultRequest, as in the row above, the same word is amber.
        QTest::newRow("low cpu without requests")
            << QByteArray(R"([{"type":"Container","default":{"cpu":"20m"}}])") << "restrictive" << "#F87171"
            << QStringList{low, overcommit};
        // The bound is exclusive. An item without a type is treated as a container item, and an
        // empty defaultRequest is enough to avoid the overcommit warning.
        QTest::newRow("64Mi is not below 64Mi")
            << QByteArray(R"([{"default":{"memory":"64Mi"},"defaultRequest":{}}])") << "ok" << "#22C55E" << QStringList();
        // Decimal and binary suffixes differ: 64M is 64,000,000 bytes, below the 67,108,864 bytes
        // of 64Mi.
        QTest::newRow("64M is")
            << QByteArray(R"([{"default":{"memory":"64M"},"defaultRequest":{}}])") << "restrictive" << "#F59E0B"
            << QStringList{low};
        // An amount that cannot be parsed is not taken as low, and it does not stop the memory
        // check: the single warning comes from 32Mi.
        QTest::newRow("unreadable cpu, low memory")
            << QByteArray(R"([{"default":{"cpu":"abc","memory":"32Mi"},"defaultRequest":{}}])") << "restrictive"
            << "#F59E0B" << QStringList{low};
        // What counts is that default is present, not that it limits anything: an empty map
        // without a defaultRequest is still "overcommit".
        QTest::newRow("empty defaults")
            << QByteArray(R"([{"type":"Container","default":{}}])") << "overcommit" << "#F87171" << QStringList{overcommit};
        // The second item, with 1m and no defaultRequest, would raise both warnings if it were
        // looked at.
        QTest::newRow("only the first container item counts")
            << QByteArray(R"([{"type":"Container","default":{"cpu":"100m","memory":"128Mi"},"defaultRequest":{"cpu":"100m"}},
                              {"type":"Container","default":{"cpu":"1m"}}])")
            << "ok" << "#22C55E" << QStringList();
    }
    void limitRangeFlags()
    {
        QFETCH(QByteArray, limits);
        QFETCH(QString, chip);
        QFETCH(QString, chipColor);
        QFETCH(QStringList, warnings);
        // Without limits the whole spec is left out, which covers an object that has metadata and
        // nothing else.
        const QByteArray json = R"({"metadata":{"name":"defaults","namespace":"shop"})"
            + (limits.isEmpty() ? QByteArray() : ",\"spec\":{\"limits\":" + limits + "}") + "}";
        const InspectorContent content = contentOfJson<kube::LimitRange>(K8sResource::limitRanges, json);
        QCOMPARE(chipsOf(content), (QStringList{u"shop"_s, chip}));
        QCOMPARE(hexOf(content.header.chips.last().color), chipColor);
        // The dot is green for each row, even beside a red chip: these flags are advice and do not
        // change the object's status.
        QCOMPARE(hexOf(content.header.statusDotColor), u"#22C55E"_s);
        QStringList shown;
        // Warnings are gathered in the order shown, so the low-default one has to come before the
        // overcommit one.
        for (const InspRowData &row : rowsOf(content))
            if (row.label == u"Warning")
                shown << row.value;
        QCOMPARE(shown, warnings);
    }

    void limitRangeItems()
    {
        const InspectorContent content = contentOfJson<kube::LimitRange>(K8sResource::limitRanges, R"({"spec":{"limits":[
            {"type":"Pod","max":{"memory":"2Gi"}},
            {"type":"Container","default":{"memory":"512Mi","cpu":"500m"},"defaultRequest":{},"maxLimitRequestRatio":{"cpu":"2"}},
            {"type":"Pod"}, {}]}})");
        QCOMPARE(propertyRow(content, u"Items"_s)->value, u"4"_s);
        // Distinct types in sorted order: the two Pod items are listed once, and the item without
        // a type adds nothing beyond Container.
        QCOMPARE(propertyRow(content, u"Types"_s)->value, u"Container, Pod"_s);
        // Items are numbered from 1 in JSON order, and the last, empty one is shown as Container.
        // Sub-rows are marked by two leading spaces, their amounts sorted by resource, so cpu
        // precedes memory. The empty defaultRequest of item 2 gets no row, and
        // maxLimitRequestRatio is labelled "ratio".
        QCOMPARE(rowsUnder(content, u"ITEMS"_s),
                 (QStringList{u"item 1=Pod"_s, u"  max=memory=2Gi"_s, u"item 2=Container"_s,
                              u"  default=cpu=500m memory=512Mi"_s, u"  ratio=cpu=2"_s, u"item 3=Pod"_s,
                              u"item 4=Container"_s}));
        // Entries of the section, drawn like the rows of a map.
        for (const InspRowData &row : rowsOf(content))
            if (row.label.startsWith(u"item ") || row.label.startsWith(u"  "))
                QVERIFY2(row.entry && row.monospaced && row.valueLines == 1, qPrintable(row.label));
        saveContentShot(content, u"inspector-limitrange"_s);
        const InspectorContent none = contentOfJson<kube::LimitRange>(K8sResource::limitRanges, "{}");
        QCOMPARE(propertyRow(none, u"Items"_s)->value, u"0"_s);
        QCOMPARE(propertyRow(none, u"Types"_s)->value, u"—"_s);
        QVERIFY(!sectionTitles(none).contains(u"ITEMS"_s));
    }

    // The "Namespace" row of these inspectors opens the namespace in the inspector.
    void namespaceRowOpensTheNamespace_data()
    {
        QTest::addColumn<K8sResource>("resource");
        QTest::newRow("disruption budget") << K8sResource::pdbs;
        QTest::newRow("limit range") << K8sResource::limitRanges;
        QTest::newRow("replication controller") << K8sResource::replicationControllers;
        QTest::newRow("autoscaler") << K8sResource::hpas;
        QTest::newRow("resource quota") << K8sResource::resourceQuotas;
    }
    void namespaceRowOpensTheNamespace()
    {
        QFETCH(K8sResource, resource);
        WorkspaceFixture f;
        const QByteArray json = R"({"metadata":{"name":"edge","namespace":"shop","uid":"policy-1"}})";
        // The element type is a template argument and must be known at compile time, hence a
        // switch on the run-time value. The default branch stores a ReplicationController, so a
        // new data row needs a case of its own or it would be stored as the wrong kind.
        const QString id = [&] {
            switch (resource) {
            case K8sResource::pdbs:
                return storedPolicyObject<kube::PodDisruptionBudget>(f, json);
            case K8sResource::limitRanges:
                return storedPolicyObject<kube::LimitRange>(f, json);
            case K8sResource::hpas:
                return storedPolicyObject<kube::HorizontalPodAutoscaler>(f, json);
            case K8sResource::resourceQuotas:
                return storedPolicyObject<kube::ResourceQuota>(f, json);
            default:
                return storedPolicyObject<kube::ReplicationController>(f, json);
            }
        }();
        auto &view = f.open();
        view.resize(1000, 650);
        view.show();
        // The object is already stored at this point, and the panel is read straight afterwards
        // without waiting.
        view.openInInspector(resource, id);
        InspectorPanel *panel = view.inspectorPane()->panel();
        QVERIFY(panel);
        // Found by object name, which is built from the row's label; renaming the label would
        // break this lookup.
        auto *row = panel->body()->findChild<InspNavRow *>(u"link:Namespace"_s);
        QVERIFY(row);
        QCOMPARE(row->valuePart()->text(), u"shop"_s);
        // Each data row gets its own picture; spaces in the tag become hyphens, as in
        // "disruption-budget".
        saveShot(view, u"inspector-namespace-link-"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
        QTest::mouseClick(row->valuePart(), Qt::LeftButton);
        // No namespace object is stored by this test, so "shop" has to be supplied by the fixture.
        // The wait allows the click to take effect through the event loop.
        QTRY_VERIFY_WITH_TIMEOUT(f.inspector.object<kube::KubeNamespace>(), hang);
        QCOMPARE(kube::nameOrEmpty(f.inspector.object<kube::KubeNamespace>()->metadata), u"shop"_s);
    }

    // The controller's and the autoscaler's four counts stand between the header and the scroll
    // area: they stay in view while a long body scrolls under them.
    void countBandAboveTheScroll_data()
    {
        // The resource travels as an int here and is cast back where it is used.
        QTest::addColumn<int>("resource");
        QTest::addRow("replication controller") << int(K8sResource::replicationControllers);
        QTest::addRow("autoscaler") << int(K8sResource::hpas);
    }

    void countBandAboveTheScroll()
    {
        QFETCH(int, resource);
        WorkspaceFixture f;
        QString id;
        if (K8sResource(resource) == K8sResource::replicationControllers) {
            // Forty containers, like the forty metrics of the other branch, make the body taller
            // than the 650-pixel window, so that there is something to scroll.
            QByteArrayList containers;
            for (int i = 0; i < 40; ++i)
                containers << "{\"name\":\"c" + QByteArray::number(i) + "\",\"image\":\"nginx\"}";
            const QByteArray json = "{\"metadata\":{\"name\":\"legacy\",\"namespace\":\"shop\",\"uid\":\"rc-1\"},"
                                    "\"spec\":{\"replicas\":3,\"selector\":{\"app\":\"legacy\"},\"template\":{\"spec\":"
                                    "{\"containers\":[" + containers.join(',') + "]}}},"
                                    "\"status\":{\"replicas\":3,\"readyReplicas\":2,\"availableReplicas\":1}}";
            id = storedPolicyObject<kube::ReplicationController>(f, json);
        } else {
            QByteArrayList metrics;
            for (int i = 0; i < 40; ++i)
                metrics << "{\"type\":\"Resource\",\"resource\":{\"name\":\"cpu" + QByteArray::number(i)
                               + "\",\"target\":{\"type\":\"Utilization\",\"averageUtilization\":80}}}";
            const QByteArray json = "{\"metadata\":{\"name\":\"web\",\"namespace\":\"shop\",\"uid\":\"hpa-1\"},"
                                    "\"spec\":{\"scaleTargetRef\":{\"kind\":\"Deployment\",\"name\":\"web\"},"
                                    "\"minReplicas\":2,\"maxReplicas\":10,\"metrics\":[" + metrics.join(',') + "]},"
                                    "\"status\":{\"currentReplicas\":3,\"desiredReplicas\":4}}";
            id = storedPolicyObject<kube::HorizontalPodAutoscaler>(f, json);
        }
        auto &view = f.open();
        view.resize(1000, 650);
        view.show();
        view.openInInspector(K8sResource(resource), id);
        InspectorPanel *panel = view.inspectorPane()->panel();
        QVERIFY(panel);
        // Geometry means nothing before the layout has run, so the test waits until the band is
        // visible and has a height.
        QTRY_VERIFY_WITH_TIMEOUT(panel->banner() && panel->banner()->isVisible() && panel->banner()->height() > 0, hang);
        QWidget *band = panel->banner();
        QVERIFY(!panel->body()->isAncestorOf(band));
        // The body must not hold a second band, or the counts would be shown twice and one copy
        // would scroll away.
        QVERIFY(panel->body()->findChildren<InspFigureBand *>().isEmpty());
        // Limited to direct children so that a scroll area nested deeper is not picked up. It also
        // means both geometries are in the panel's coordinates and can be compared.
        auto *header = panel->findChild<InspPanelHeader *>(QString(), Qt::FindDirectChildrenOnly);
        auto *scroll = panel->findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(header && scroll);
        QVERIFY(band->geometry().top() > header->geometry().top());
        // QRect::bottom() is top plus height minus 1, hence the added 1: a band at 100 with height
        // 40 has its bottom at 139, and the scroll area must start at 140, without a gap or
        // overlap.
        QCOMPARE(scroll->geometry().top(), band->geometry().bottom() + 1);

        // Scrolled to the end of the long body, the band has not moved.
        const QRect before = band->geometry();
        QScrollBar *bar = scroll->verticalScrollBar();
        // A maximum above zero proves that the body is longer than its viewport; without that, the
        // check that the band stays put would pass without any scrolling.
        QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() > 0, hang);
        bar->setValue(bar->maximum());
        QCOMPARE(band->geometry(), before);
        QVERIFY(band->isVisible());
        saveShot(*view.inspectorPane(), u"inspector-band-"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
    }

    void quotaPanelInTheWorkspace()
    {
        WorkspaceFixture f;
        // Covers several grades in one panel: requests.cpu at 97.5 %, memory at 75 %, pods over
        // the limit with 21 of 20, and limits.cpu without a used amount.
        const auto quota = decodedObject<kube::ResourceQuota>(R"({"metadata":{"name":"compute","namespace":"shop","uid":"q1",
            "creationTimestamp":"2026-11-01T00:00:00Z","labels":{"team":"shop"}},
            "spec":{"hard":{"requests.cpu":"4","requests.memory":"8Gi","pods":"20","count/configmaps":"10","limits.cpu":"8"},"scopes":["NotTerminating"]},
            "status":{"hard":{"requests.cpu":"4","requests.memory":"8Gi","pods":"20","count/configmaps":"10","limits.cpu":"8"},
                      "used":{"requests.cpu":"3900m","requests.memory":"6Gi","pods":"21","count/configmaps":"3"}}})");
        f.store.queueUpsert(f.record.id, quota);
        f.store.flushQueuedChanges();
        auto &view = f.open();
        view.resize(1200, 800);
        view.show();
        view.openInInspector(K8sResource::resourceQuotas, quota.id());
        InspectorPanel *panel = view.inspectorPane()->panel();
        QVERIFY(panel);
        QList<InspQuotaRow *> rows = panel->findChildren<InspQuotaRow *>();
        // One row for each hard limit, including limits.cpu, for which no usage is reported.
        QCOMPARE(rows.size(), 5);

        // The policy header's strip: the age follows the chips, and the YAML capsule takes the
        // plain white highlight with the pointing hand.
        auto *header = panel->findChild<InspPanelHeader *>();
        QVERIFY(header);
        QWidget *strip = header->findChild<QWidget *>(u"chips"_s);
        const QList<InspStatusChip *> chips = strip->findChildren<InspStatusChip *>();
        auto *age = strip->findChild<InspText *>(u"age"_s);
        QVERIFY(chips.size() == 2 && age);
        // QRect::right() is the last pixel inside the chip, so 1 leads to the first free pixel and
        // 6 is the gap. A chip from 60 with width 50 ends at 109, and the age starts at 116.
        QCOMPARE(age->geometry().left(), chips.last()->geometry().right() + 1 + 6);
        // value(0) gives a null pointer for an empty list, which the next check reports; first()
        // on an empty list would not be allowed.
        InspHeaderActionButton *yaml = header->actionButtons().value(0);
        QVERIFY(yaml);
        auto *highlight = yaml->findChild<HoverHighlight *>();
        QVERIFY(highlight);
        QCOMPARE(highlight->cornerRadius(), 10.0);
        QCOMPARE(yaml->cursor().shape(), Qt::PointingHandCursor);
        saveShot(*view.inspectorPane(), u"inspector-resourcequota"_s);
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the output of moc is included below, after the
// class definition it refers to.
OBRE_TEST(PolicyInspectorsTest)
#include "PolicyInspectorsTest.moc"
