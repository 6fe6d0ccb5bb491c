#include "core/OBRETime.h"
#include "TestRegistry.h"
#include "WorkspaceFixture.h"
#include "kubernetes/ui/workspace/K8sWorkspaceStyle.h"
#include "kubernetes/ui/inspector/K8sInspectorRegistry.h"
#include "kubernetes/ui/inspector/InspRows.h"
#include "kubernetes/ui/inspector/InspSections.h"
#include "kubernetes/ui/inspector/InspText.h"

#include <QTest>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

kube::KubeEvent makeEvent(const QString &kind, const QString &namespaceName, const QString &name,
                          std::optional<QString> last, const QString &reason = QStringLiteral("Seen"))
{
    kube::KubeEvent made;
    made.metadata = kube::ObjectMeta();
    made.metadata->name = reason + u'.' + last.value_or(QStringLiteral("none"));
    made.involvedObject = kube::ObjectReference();
    made.involvedObject->kind = kind;
    made.involvedObject->namespaceName = namespaceName;
    made.involvedObject->name = name;
    made.reason = reason;
    made.lastTimestamp = last;
    return made;
}

QString stamp(int minute)
{
    return QStringLiteral("2026-12-01T10:%1:00Z").arg(minute, 2, 10, QLatin1Char('0'));
}

InspectorContent contentOf(K8sResource resource, const void *object)
{
    K8sInspectorContext context;
    context.now = QDateTime(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC);
    return K8sInspectorRegistry::builtIn().find(resource)->content(object, context);
}

const InspRowData *rowOf(const InspectorContent &content, const QString &label)
{
    for (const InspBlock &block : content.blocks)
        if (const auto *row = std::get_if<InspRowData>(&block); row && row->label == label)
            return row;
    return nullptr;
}

template<class Block>
const Block *blockOf(const InspectorContent &content)
{
    for (const InspBlock &block : content.blocks)
        if (const auto *found = std::get_if<Block>(&block))
            return found;
    return nullptr;
}

QStringList figureLabels(const InspectorContent &content)
{
    QStringList labels;
    for (const InspFigure &figure : content.figures)
        labels << figure.label + u' ' + QString::number(figure.value);
    return labels;
}

} // namespace

// The values the inspectors derive from their objects, over fixture objects.
class InspectorContentTest : public QObject {
    Q_OBJECT

private slots:
    // Health comes from the workload verdict the tables share; optional figures and rows
    // follow the status's fields.
    void deploymentHealthAndFigures_data()
    {
        QTest::addColumn<std::optional<qint64>>("desired");
        QTest::addColumn<std::optional<qint64>>("ready");
        QTest::addColumn<std::optional<qint64>>("updated");
        QTest::addColumn<std::optional<qint64>>("unavailable");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QStringList>("figures");
        const std::optional<qint64> none;
        QTest::newRow("all ready") << std::optional<qint64>(3) << std::optional<qint64>(3) << std::optional<qint64>(3)
                                   << none << u"Healthy"_s
                                   << QStringList{u"Desired 3"_s, u"Ready 3"_s, u"Available 0"_s, u"Updated 3"_s};
        QTest::newRow("one short") << std::optional<qint64>(3) << std::optional<qint64>(2) << none
                                   << std::optional<qint64>(1) << u"Degraded"_s
                                   << QStringList{u"Desired 3"_s, u"Ready 2"_s, u"Available 0"_s, u"Unavail 1"_s};
        QTest::newRow("surge") << std::optional<qint64>(2) << std::optional<qint64>(4) << std::optional<qint64>(0)
                               << std::optional<qint64>(0) << u"Healthy"_s
                               << QStringList{u"Desired 2"_s, u"Ready 4"_s, u"Available 0"_s, u"Updated 0"_s};
        QTest::newRow("scaled to zero") << std::optional<qint64>(0) << none << none << none << u"Degraded"_s
                                        << QStringList{u"Desired 0"_s, u"Ready 0"_s, u"Available 0"_s};
        QTest::newRow("no replica count") << none << std::optional<qint64>(1) << none << none << u"Degraded"_s
                                          << QStringList{u"Desired 0"_s, u"Ready 1"_s, u"Available 0"_s};
    }
    void deploymentHealthAndFigures()
    {
        QFETCH(std::optional<qint64>, desired);
        QFETCH(std::optional<qint64>, ready);
        QFETCH(std::optional<qint64>, updated);
        QFETCH(std::optional<qint64>, unavailable);
        QFETCH(QString, chip);
        QFETCH(QStringList, figures);
        kube::Deployment deployment = fixtureObjects<kube::Deployment>(fixtureCluster()).at(0);
        deployment.spec->replicas = desired;
        deployment.status = kube::DeploymentStatus();
        deployment.status->readyReplicas = ready;
        deployment.status->updatedReplicas = updated;
        deployment.status->unavailableReplicas = unavailable;
        const InspectorContent content = contentOf(K8sResource::deployments, &deployment);

        const QColor health = chip == u"Healthy"_s ? k8sstyle::healthy : k8sstyle::warning;
        QCOMPARE(content.header.chips, (QList<InspChip>{{u"shop"_s, k8sstyle::accent}, {chip, health}}));
        QCOMPARE(content.header.statusDotColor, health);
        QCOMPARE(figureLabels(content), figures);
        QCOMPARE(content.figures.at(1).color, health);
        QCOMPARE(rowOf(content, u"Ready"_s)->color, health);
        QCOMPARE(rowOf(content, u"Updated"_s) != nullptr, updated.has_value());
        QCOMPARE(rowOf(content, u"Unavailable"_s) != nullptr, unavailable.value_or(0) > 0);
        QCOMPARE(rowOf(content, u"Selector"_s)->value, u"app=web"_s);
        QVERIFY(!rowOf(content, u"Generation"_s));
    }

    // The status's available count and observed generation reach the band and the rows.
    void deploymentAvailableAndGeneration()
    {
        kube::Deployment deployment = fixtureObjects<kube::Deployment>(fixtureCluster()).at(0);
        deployment.status = kube::DeploymentStatus();
        deployment.status->availableReplicas = 2;
        deployment.status->observedGeneration = 7;
        const InspectorContent content = contentOf(K8sResource::deployments, &deployment);
        QCOMPARE(content.figures.at(2).label, u"Available"_s);
        QCOMPARE(content.figures.at(2).value, 2);
        QCOMPARE(rowOf(content, u"Available"_s)->value, u"2"_s);
        QCOMPARE(rowOf(content, u"Generation"_s)->value, u"7"_s);
    }

    // Without metadata, spec or status nothing fails: "default" namespace, empty name, "—".
    void objectsWithoutFieldsFallBack()
    {
        const kube::Deployment deployment;
        const InspectorContent workload = contentOf(K8sResource::deployments, &deployment);
        QCOMPARE(workload.header.title, QString());
        QCOMPARE(workload.header.chips.at(0).text, u"default"_s);
        QCOMPARE(workload.header.age, u"—"_s);
        QCOMPARE(rowOf(workload, u"Created"_s)->value, u"—"_s);
        QVERIFY(!rowOf(workload, u"Selector"_s) && !rowOf(workload, u"Strategy"_s));
        QVERIFY(blockOf<InspConditionsSection>(workload)->conditions.isEmpty());

        const kube::CronJob cronJob;
        const InspectorContent batch = contentOf(K8sResource::cronJobs, &cronJob);
        QCOMPARE(rowOf(batch, u"Schedule"_s)->value, QString());
        QCOMPARE(rowOf(batch, u"Suspended"_s)->value, u"No"_s);
        QCOMPARE(rowOf(batch, u"Suspended"_s)->color, k8sstyle::healthy);
        QVERIFY(!rowOf(batch, u"History Limit"_s) && !rowOf(batch, u"Last Run"_s));
        QCOMPARE(batch.header.chips, (QList<InspChip>{{u"default"_s, k8sstyle::accent}}));
    }

    void cronJobChipsAndRows_data()
    {
        QTest::addColumn<std::optional<bool>>("suspend");
        QTest::addColumn<int>("active");
        QTest::addColumn<QStringList>("chips");
        QTest::newRow("running") << std::optional<bool>() << 0 << QStringList{u"shop"_s};
        QTest::newRow("suspended") << std::optional<bool>(true) << 0 << QStringList{u"shop"_s, u"Suspended"_s};
        QTest::newRow("one active") << std::optional<bool>(false) << 1 << QStringList{u"shop"_s, u"1 active"_s};
        QTest::newRow("three active, suspended")
            << std::optional<bool>(true) << 3 << QStringList{u"shop"_s, u"Suspended"_s, u"3 active"_s};
    }
    void cronJobChipsAndRows()
    {
        QFETCH(std::optional<bool>, suspend);
        QFETCH(int, active);
        QFETCH(QStringList, chips);
        kube::CronJob cronJob = fixtureObjects<kube::CronJob>(fixtureCluster()).at(0);
        cronJob.spec->suspend = suspend;
        cronJob.spec->successfulJobsHistoryLimit = 0;
        cronJob.status = kube::CronJobStatus();
        cronJob.status->active = QList<kube::ObjectReference>(active);
        cronJob.status->lastScheduleTime = u"2026-12-01T03:00:00Z"_s;
        const InspectorContent content = contentOf(K8sResource::cronJobs, &cronJob);

        QStringList shown;
        for (const InspChip &chip : content.header.chips)
            shown << chip.text;
        QCOMPARE(shown, chips);
        const bool suspended = suspend.value_or(false);
        QCOMPARE(content.header.statusDotColor, suspended ? k8sstyle::warning : k8sstyle::healthy);
        QCOMPARE(rowOf(content, u"Suspended"_s)->value, suspended ? u"Yes"_s : u"No"_s);
        QCOMPARE(rowOf(content, u"Schedule"_s)->value, u"0 3 * * *"_s);
        QCOMPARE(rowOf(content, u"Last Run"_s)->value, u"2026-12-01T03:00:00Z"_s);
        QCOMPARE(rowOf(content, u"History Limit"_s)->value, u"0"_s);
    }

    // Labels in plain key order; annotations without kubectl's last-applied copy (case
    // matters); conditions in the object's order, green only for "True".
    void mapsAndConditions()
    {
        const InspMapSection labels{InspMapSection::Kind::labels,
                                    {{u"b"_s, u"2"_s}, {u"a"_s, u"1"_s}, {u"C"_s, u"3"_s}}};
        QCOMPARE(visibleEntries(labels),
                 (QList<std::pair<QString, QString>>{{u"C"_s, u"3"_s}, {u"a"_s, u"1"_s}, {u"b"_s, u"2"_s}}));
        InspMapSection annotations{InspMapSection::Kind::annotations,
                                   {{u"kubectl.kubernetes.io/last-applied-configuration"_s, u"{}"_s}}};
        QVERIFY(visibleEntries(annotations).isEmpty());
        annotations.entries.insert(u"Kubectl.kubernetes.io/last-applied-configuration"_s, u"{}"_s);
        QCOMPARE(visibleEntries(annotations).size(), 1);

        kube::Deployment deployment = fixtureObjects<kube::Deployment>(fixtureCluster()).at(0);
        deployment.status->conditions = QList<kube::DeploymentCondition>{
            {u"Progressing"_s, u"True"_s, u"NewReplicaSetAvailable"_s, std::nullopt},
            {u"Available"_s, u"False"_s, std::nullopt, u"Deployment does not have minimum availability."_s},
            {u"ReplicaFailure"_s, std::nullopt, std::nullopt, std::nullopt}};
        const auto *conditions = blockOf<InspConditionsSection>(contentOf(K8sResource::deployments, &deployment));
        QStringList order;
        for (const InspCondition &condition : conditions->conditions)
            order << condition.type + u':' + condition.status;
        QCOMPARE(order, (QStringList{u"Progressing:True"_s, u"Available:False"_s, u"ReplicaFailure:"_s}));
        QCOMPARE(conditionColor(u"True"_s), k8sstyle::healthy);
        for (const QString &status : {u"False"_s, u"Unknown"_s, QString(), u"true"_s})
            QCOMPARE(conditionColor(status), k8sstyle::error);
    }

    // Events about the object by kind, namespace and name (or uid), never by name alone;
    // newest first, those without a time last, at most 15.
    void eventsOfTheShownObject()
    {
        InspEventsQuery query{u"Deployment"_s, u"shop"_s, u"web"_s, QString(), false};
        QList<kube::KubeEvent> events{
            makeEvent(u"Deployment"_s, u"shop"_s, u"web"_s, stamp(1), u"Old"_s),
            makeEvent(u"Service"_s, u"shop"_s, u"web"_s, stamp(9), u"OtherKind"_s),
            makeEvent(u"Deployment"_s, u"kube-system"_s, u"web"_s, stamp(9), u"OtherNamespace"_s),
            makeEvent(u"Deployment"_s, u"shop"_s, u"web"_s, std::nullopt, u"Timeless"_s),
            makeEvent(u"Deployment"_s, u"shop"_s, u"web"_s, stamp(5), u"Newer"_s),
            makeEvent(u"Deployment"_s, u"shop"_s, u"web"_s, stamp(5), u"SameTime"_s),
            kube::KubeEvent(),
        };
        events[1].involvedObject->kind.reset(); // no kind: not ours either
        QStringList reasons;
        for (const kube::KubeEvent &found : inspectorEvents(events, query))
            reasons << found.reason.value_or(QString());
        QCOMPARE(reasons, (QStringList{u"Newer"_s, u"SameTime"_s, u"Old"_s, u"Timeless"_s}));

        // With uids on both sides the uid decides: the re-created object's events only.
        query.uid = u"uid-new"_s;
        events[0].involvedObject->uid = u"uid-old"_s;
        events[4].involvedObject->uid = u"uid-new"_s;
        events[2].involvedObject->uid = u"uid-new"_s;
        reasons.clear();
        for (const kube::KubeEvent &found : inspectorEvents(events, query))
            reasons << found.reason.value_or(QString());
        QCOMPARE(reasons, (QStringList{u"OtherNamespace"_s, u"Newer"_s, u"SameTime"_s, u"Timeless"_s}));

        QList<kube::KubeEvent> many;
        for (int minute = 0; minute < 20; ++minute)
            many << makeEvent(u"Deployment"_s, u"shop"_s, u"web"_s, stamp(minute), QString::number(minute));
        const QList<kube::KubeEvent> shown =
            inspectorEvents(many, InspEventsQuery{u"Deployment"_s, u"shop"_s, u"web"_s, QString(), false});
        QCOMPARE(shown.size(), 15);
        QCOMPARE(shown.first().reason, u"19"_s);
        QCOMPARE(shown.last().reason, u"5"_s);
    }

    // Without matching events the section shows its header and "No events found" only when
    // asked to, and otherwise nothing at all; with events, the header and one row each.
    void eventsSectionEmptyState()
    {
        const QDateTime now(QDate(2026, 12, 1), QTime(10, 30), Qt::UTC);
        QWidget host;
        const auto texts = [](const QWidget *section) {
            QStringList shown;
            for (const InspText *text : section->findChildren<InspText *>())
                shown << text->text();
            return shown;
        };
        QVERIFY(!makeEventsSection({}, false, now, &host));

        const QWidget *empty = makeEventsSection({}, true, now, &host);
        QVERIFY(empty);
        QCOMPARE(empty->findChild<InspSectionHeader *>()->title(), u"EVENTS"_s);
        QVERIFY(texts(empty).contains(u"No events found"_s));
        QVERIFY(empty->findChildren<InspEventRow *>().isEmpty());

        const QWidget *listed = makeEventsSection({makeEvent(u"Pod"_s, u"shop"_s, u"web-1"_s, stamp(25))}, false,
                                                  now, &host);
        QVERIFY(listed);
        QCOMPARE(listed->findChild<InspSectionHeader *>()->title(), u"EVENTS"_s);
        QCOMPARE(listed->findChildren<InspEventRow *>().size(), 1);
        QVERIFY(!texts(listed).contains(u"No events found"_s));
    }

    void eventRowTexts()
    {
        const QDateTime now(QDate(2026, 12, 1), QTime(10, 30), Qt::UTC);
        kube::KubeEvent seen = makeEvent(u"Pod"_s, u"shop"_s, u"web-1"_s, std::nullopt);
        seen.firstTimestamp = stamp(25);
        QCOMPARE(eventAge(seen, now), u"5m"_s);
        seen.lastTimestamp = u"not a time"_s;
        QCOMPARE(eventAge(seen, now), u"—"_s);
        QVERIFY(!eventCount(seen));
        seen.count = 1;
        QVERIFY(!eventCount(seen));
        seen.count = 2;
        QCOMPARE(eventCount(seen)->text, u"×2"_s);
        QVERIFY(!eventCount(seen)->amber);
        seen.count = 5;
        QVERIFY(!eventCount(seen)->amber);
        seen.count = 6;
        QVERIFY(eventCount(seen)->amber);
        seen.type = u"warning"_s;
        QVERIFY(!isWarning(seen));
        seen.type = u"Warning"_s;
        QVERIFY(isWarning(seen));
    }

    // Read-only: no actions; "—" for what is missing, the empty text for what is empty.
    void eventInspectorRows()
    {
        kube::KubeEvent bare;
        InspectorContent content = contentOf(K8sResource::events, &bare);
        QCOMPARE(content.header.title, u"Event: Unknown"_s);
        QVERIFY(!content.header.subtitle);
        QVERIFY(content.header.actions.isEmpty());
        QCOMPARE(content.header.statusDotColor, k8sstyle::accent);
        QCOMPARE(content.header.iconSystemName, u"info.circle.fill"_s);
        for (const QString &label : {u"Type"_s, u"Count"_s, u"Kind"_s, u"UID"_s, u"Resource Version"_s, QString()})
            QCOMPARE(rowOf(content, label)->value, u"—"_s);
        QVERIFY(!rowOf(content, u"Type"_s)->color);

        kube::KubeEvent warning = fixtureObjects<kube::KubeEvent>(fixtureCluster()).at(1);
        warning.reason = QString();
        warning.involvedObject->kind.reset();
        content = contentOf(K8sResource::events, &warning);
        QCOMPARE(content.header.title, u"Event: "_s);
        QCOMPARE(content.header.subtitle, u"default / debug-shell"_s);
        QCOMPARE(content.header.statusDotColor, k8sstyle::error);
        QCOMPARE(rowOf(content, u"Type"_s)->color, k8sstyle::error);
        QCOMPARE(rowOf(content, u"Reason"_s)->value, QString());
        QCOMPARE(rowOf(content, u"Count"_s)->value, u"3"_s);
        QCOMPARE(rowOf(content, QString())->valueLines, 12);

        // Seen times read relative, their tooltips in full; each row reads its own timestamp.
        warning.firstTimestamp = u"2026-11-28T12:00:00Z"_s;
        warning.lastTimestamp = u"2026-12-01T11:55:00Z"_s;
        content = contentOf(K8sResource::events, &warning);
        const QDateTime inspectedAt(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC);
        for (const auto &[label, seen] : {std::pair{u"First Seen"_s, *warning.firstTimestamp},
                                           std::pair{u"Last Seen"_s, *warning.lastTimestamp}}) {
            QCOMPARE(rowOf(content, label)->value, OBRETime::text(seen, OBRETime::Style::relative, inspectedAt));
            QCOMPARE(rowOf(content, label)->tooltip, OBRETime::text(seen, OBRETime::Style::full, inspectedAt));
        }
        QVERIFY(rowOf(content, u"First Seen"_s)->value != rowOf(content, u"Last Seen"_s)->value);

        // The subtitle: kind, namespace and name, only those present and not empty.
        struct Subject {
            std::optional<QString> kind, namespaceName, name, subtitle;
        };
        const QList<Subject> subjects{
            {u"Pod"_s, u"shop"_s, u"web-1"_s, u"Pod / shop / web-1"_s},
            {QString(), u"shop"_s, u"web-1"_s, u"shop / web-1"_s},
            {u"Node"_s, QString(), u"n-1"_s, u"Node / n-1"_s},
            {u"Pod"_s, u"shop"_s, QString(), u"Pod / shop"_s},
            {std::nullopt, std::nullopt, u"web-1"_s, u"web-1"_s},
            {QString(), QString(), QString(), std::nullopt},
        };
        for (const Subject &subject : subjects) {
            kube::KubeEvent event;
            event.involvedObject = kube::ObjectReference();
            event.involvedObject->kind = subject.kind;
            event.involvedObject->namespaceName = subject.namespaceName;
            event.involvedObject->name = subject.name;
            QCOMPARE(contentOf(K8sResource::events, &event).header.subtitle, subject.subtitle);
        }
    }

    // A destructive action runs only through the action service, which asks first; without
    // the service it does nothing, and its own handler is never the way.
    void destructiveActionsGoThroughTheService()
    {
        ServedCluster served;
        WorkspaceFixture f;
        FixtureActions actions(f.store, [&served] { return served.client.get(); });
        actions.confirmAnswer = false;
        int handled = 0;
        std::optional<K8sActionResult> outcome;
        InspectorAction remove;
        remove.id = u"delete"_s;
        remove.title = u"Delete"_s;
        remove.role = InspectorActionRole::destructive;
        remove.handler = [&handled] { ++handled; };
        remove.change = [&f](KubernetesActionService &service) {
            return service.deleteObject({f.record.id, u"Deployment"_s, u"shop"_s, u"web"_s});
        };
        QVERIFY(!runInspectorAction(remove, nullptr));
        QVERIFY(runInspectorAction(remove, &actions.service, [&outcome](const K8sActionResult &r) { outcome = r; }));
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), hang);
        QCOMPARE(outcome->error().kind, K8sActionError::Kind::notConfirmed);
        QCOMPARE(actions.asked.size(), 1);
        QVERIFY(actions.asked.first().contains(u"web"_s));
        QCOMPARE(handled, 0);

        remove.isLoading = true;
        QVERIFY(!runInspectorAction(remove, &actions.service));
        InspectorAction yaml;
        yaml.handler = [&handled] { ++handled; };
        QVERIFY(runInspectorAction(yaml, nullptr));
        QCOMPARE(handled, 1);
    }
};

OBRE_TEST(InspectorContentTest)
#include "InspectorContentTest.moc"
