/*
 * Holds the Kubernetes models to the values they derive from decoded JSON: ages, identities,
 * health verdicts, risk hints, Helm releases and display texts. Where a test has a slot of the
 * same name ending in _data, Qt Test runs that slot first to build a table, then runs the test
 * once per row, which fetches its columns by name. Most tests pass a JSON literal through read<T>,
 * call the model's methods and compare the results with literals. The tests share no mutable
 * state, so their order does not matter. Many rows use sparse or malformed input, since the
 * fallbacks are as much a part of the contract as the normal results.
 */
#include "KubeFixtures.h"
#include "TestRegistry.h"
#include "core/OBRETime.h"
#include "kubernetes/models/HelmRelease.h"
#include "kubernetes/models/HorizontalPodAutoscaler.h"
#include "kubernetes/models/Job.h"
#include "kubernetes/models/KubeList.h"
#include "kubernetes/models/PersistentVolumeClaim.h"
#include "kubernetes/models/Pod.h"
#include "kubernetes/models/PodDisruptionBudget.h"
#include "kubernetes/models/ReplicationController.h"
#include "kubernetes/models/StatefulSet.h"
#include "kubernetes/models/ClusterRole.h"
#include "kubernetes/models/Role.h"
#include "kubernetes/models/WorkloadHealth.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QTest>
#include <QTimeZone>

using namespace obre;
using namespace obre::kube;
using fixtures::read;

namespace {
// A fixed "now" of 13:00 UTC keeps the age rows exact on any day and in any time zone. The data
// slot and the test both call it, so the creation texts and the measured ages refer to the same
// instant.
QDateTime ageNow()
{
    return QDateTime(QDate(2025, 6, 18), QTime(13, 0), QTimeZone::utc());
}
} // namespace

// Qt Test finds the private slots by name through the meta-object, so a test and its _data slot
// must be renamed together. As the class lives in a .cpp file, the generated .moc must be included
// after it.
class KubernetesDerivedTest : public QObject {
    Q_OBJECT

private slots:
    // An object's age from its creation text, counted back from now: whole units, no word,
    // the same ahead of now as behind; the date itself past a year; a dash without a
    // readable time.
    void objectAge_data()
    {
        QTest::addColumn<QString>("created"); // "-" for no creation time at all
        QTest::addColumn<QString>("age");
        const QDateTime now = ageNow();
        // Milliseconds must stay in the text. 59.9 seconds back is 12:59:00.100; cut to whole
        // seconds it would become 12:59:00, a full minute ago, and the "59s" row would see "1m".
        const auto ago = [&](qint64 ms) { return now.addMSecs(-ms).toString(Qt::ISODateWithMs); };
        QTest::newRow("this instant") << ago(0) << "0s";
        // Ages are cut down, not rounded: 59.9 seconds is still 59 whole seconds.
        QTest::newRow("59.9 seconds") << ago(59'900) << "59s";
        QTest::newRow("60 seconds") << ago(60'000) << "1m";
        QTest::newRow("3599 seconds") << ago(3'599'000) << "59m";
        QTest::newRow("3600 seconds") << ago(3'600'000) << "1h";
        QTest::newRow("86399 seconds") << ago(86'399'000) << "23h";
        QTest::newRow("86400 seconds") << ago(86'400'000) << "1d";
        // Exactly 365 days still counts in days, so the limit itself belongs to the unit form and
        // only a longer age turns into a date.
        QTest::newRow("365 days") << ago(31'536'000'000) << "365d";
        // The expected text comes from OBRETime::compactText, so this row pins which form is
        // chosen past the limit, not how the date is written.
        QTest::newRow("a second past 365 days")
            << ago(31'536'001'000) << OBRETime::compactText(now.addSecs(-31'536'001));
        QTest::newRow("two hours ahead") << now.addSecs(7200).toString(Qt::ISODate) << "2h";
        // The gap is 119.5 seconds, which holds one whole minute.
        QTest::newRow("fractional seconds") << "2025-06-18T12:58:00.500Z"
                                            << "1m";
        // The offset has to be applied: reading 12:00 as UTC would give "1h".
        QTest::newRow("whole seconds, offset") << "2025-06-18T12:00:00+02:00"
                                               << "3h"; // 10:00 UTC
        // A space in place of the T and no zone make the text unreadable here, even though a
        // person could read it as a time.
        QTest::newRow("not ISO 8601") << "2025-06-18 07:00:00"
                                      << "\u2014";
        QTest::newRow("empty") << ""
                               << "\u2014";
        QTest::newRow("absent") << "-"
                                << "\u2014";
    }
    void objectAge()
    {
        QFETCH(QString, created);
        ObjectMeta meta;
        meta.name = QStringLiteral("web");
        // The "-" marker leaves the optional timestamp unset, which is a different input from the
        // "empty" row, where it is set to an empty text.
        if (created != u"-")
            meta.creationTimestamp = created;
        QTEST(ageText(meta, ageNow()), "age");
    }

    // Absent metadata reads as no age, the default namespace and no name.
    void objectMetaFallbacks()
    {
        const std::optional<ObjectMeta> none;
        // No clock is passed here; the dash must come out whatever the current time is.
        QCOMPARE(ageText(none), QStringLiteral("\u2014"));
        QCOMPARE(namespaceOrDefault(none), QStringLiteral("default"));
        QCOMPARE(nameOrEmpty(none), QString());
        ObjectMeta bare;
        // Metadata that is present but has no fields set must give the same fallbacks as metadata
        // that is absent.
        QCOMPARE(namespaceOrDefault(bare), QStringLiteral("default"));
        QCOMPARE(nameOrEmpty(bare), QString());
        bare.namespaceName = QStringLiteral("shop");
        bare.name = QStringLiteral("db-0");
        QCOMPARE(namespaceOrDefault(bare), QStringLiteral("shop"));
        QCOMPARE(nameOrEmpty(bare), QStringLiteral("db-0"));
    }

    void podChecks_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("crashLooping");
        QTest::addColumn<bool>("oomKilled");
        QTest::addColumn<qint64>("ready");
        QTest::addColumn<qint64>("restarts");
        QTest::addColumn<QString>("controller");

        QTest::newRow("empty") << QByteArray("{}") << false << false << qint64(0) << qint64(0) << QString();
        // Only containerStatuses feeds these checks, so a crash loop in initContainerStatuses
        // changes nothing.
        QTest::newRow("init container crash-looping does not count")
            << QByteArray(
                   R"({"status":{"initContainerStatuses":[{"state":{"waiting":{"reason":"CrashLoopBackOff"}}}]}})")
            << false << false << qint64(0) << qint64(0) << QString();
        // One crash-looping container is enough to flag the pod, while its ready neighbour is
        // still counted.
        QTest::newRow("app container crash-looping") << QByteArray(
            R"({"status":{"containerStatuses":[{"ready":true},{"state":{"waiting":{"reason":"CrashLoopBackOff"}}}]}})")
                                                     << true << false << qint64(1) << qint64(0) << QString();
        // The waiting reason is compared exactly, including letter case.
        QTest::newRow("reason in other letter case")
            << QByteArray(R"({"status":{"containerStatuses":[{"state":{"waiting":{"reason":"crashloopbackoff"}}}]}})")
            << false << false << qint64(0) << qint64(0) << QString();
        // The kill is read from lastState, so the pod stays flagged although the container is
        // running again.
        QTest::newRow("previous OOM kill counts") << QByteArray(
            R"({"status":{"containerStatuses":[{"state":{"running":{}},"lastState":{"terminated":{"reason":"OOMKilled"}}}]}})")
                                                  << false << true << qint64(0) << qint64(0) << QString();
        // A kill that appears only under state is not reported, because the check looks at the
        // previous termination alone.
        QTest::newRow("current OOM kill does not")
            << QByteArray(R"({"status":{"containerStatuses":[{"state":{"terminated":{"reason":"OOMKilled"}}}]}})")
            << false << false << qint64(0) << qint64(0) << QString();
        // Missing fields count as not ready and as zero restarts: the sum is 2 + 0 + 5 = 7, and
        // one of three containers is ready.
        QTest::newRow("ready and restart sums") << QByteArray(
            R"({"status":{"containerStatuses":[{"ready":true,"restartCount":2},{},{"ready":false,"restartCount":5}]}})")
                                                << false << false << qint64(1) << qint64(7) << QString();
        // Adding 1 to the largest qint64 would overflow, which is undefined for signed integers,
        // so the sum has to stop at the maximum. The row also needs the JSON number to be decoded
        // as an exact 64-bit integer.
        QTest::newRow("restarts saturate")
            << QByteArray(
                   R"({"status":{"containerStatuses":[{"restartCount":9223372036854775807},{"restartCount":1}]}})")
            << false << false << qint64(0) << std::numeric_limits<qint64>::max() << QString();
        // Owner "a" lacks the controller flag and is passed over; "b" then wins over "c" because
        // it comes first among the flagged ones.
        QTest::newRow("first owner marked controller")
            << QByteArray(R"({"metadata":{"ownerReferences":[{"kind":"ReplicaSet","name":"a"},
                {"kind":"ReplicaSet","name":"b","controller":true},{"kind":"Job","name":"c","controller":true}]}})")
            << false << false << qint64(0) << qint64(0) << "ReplicaSet/b";
        // A missing kind leaves its side of the slash empty instead of discarding the owner.
        QTest::newRow("controller without kind")
            << QByteArray(R"({"metadata":{"ownerReferences":[{"name":"x","controller":true}]}})") << false << false
            << qint64(0) << qint64(0) << "/x";
        QTest::newRow("only owner not a controller")
            << QByteArray(R"({"metadata":{"ownerReferences":[{"kind":"Job","name":"x","controller":false}]}})") << false
            << false << qint64(0) << qint64(0) << QString();
    }

    void podChecks()
    {
        QFETCH(QByteArray, json);
        const Pod pod = read<Pod>(json);
        // QTEST compares with the column of the given name and leaves the function on a mismatch,
        // so the later checks of that row do not run after a failure.
        QTEST(pod.isCrashLooping(), "crashLooping");
        QTEST(pod.wasOOMKilled(), "oomKilled");
        QTEST(pod.readyContainerCount(), "ready");
        QTEST(pod.totalRestarts(), "restarts");
        QTEST(pod.controllerOwner(), "controller");
    }

    // One verdict for every workload kind: every desired replica ready; scaled to 0 is healthy.
    void workloadHealth_data()
    {
        // One JSON text serves the three kinds that count spec.replicas against
        // status.readyReplicas. Daemon sets need their own, since both of their numbers,
        // desiredNumberScheduled and numberReady, sit in the status.
        QTest::addColumn<QByteArray>("replicated");
        QTest::addColumn<QByteArray>("daemon");
        QTest::addColumn<bool>("healthy");
        // An absent replica count must not be read as 1: with nothing ready that would be
        // unhealthy, as the "none ready" row shows.
        QTest::newRow("nothing said") << QByteArray("{}") << QByteArray("{}") << true;
        QTest::newRow("scaled to 0") << QByteArray(R"({"spec":{"replicas":0}})")
                                     << QByteArray(R"({"status":{"desiredNumberScheduled":0}})") << true;
        QTest::newRow("ready below desired")
            << QByteArray(R"({"spec":{"replicas":3},"status":{"readyReplicas":2}})")
            << QByteArray(R"({"status":{"desiredNumberScheduled":3,"numberReady":2}})") << false;
        // A missing ready count stands for 0, so 0 of 1 fails.
        QTest::newRow("none ready") << QByteArray(R"({"spec":{"replicas":1}})")
                                    << QByteArray(R"({"status":{"desiredNumberScheduled":1}})") << false;
        QTest::newRow("all ready") << QByteArray(R"({"spec":{"replicas":3},"status":{"readyReplicas":3}})")
                                   << QByteArray(R"({"status":{"desiredNumberScheduled":3,"numberReady":3}})") << true;
        // The test is ready >= desired, not equality; 4 ready of 3 desired can occur during a
        // rollout and must not look broken.
        QTest::newRow("ready above desired (surge)")
            << QByteArray(R"({"spec":{"replicas":3},"status":{"readyReplicas":4}})")
            << QByteArray(R"({"status":{"desiredNumberScheduled":3,"numberReady":4}})") << true;
    }
    void workloadHealth()
    {
        QFETCH(QByteArray, replicated);
        QFETCH(QByteArray, daemon);
        QFETCH(bool, healthy);
        QCOMPARE(isHealthy(read<Deployment>(replicated)), healthy);
        QCOMPARE(isHealthy(read<StatefulSet>(replicated)), healthy);
        QCOMPARE(isHealthy(read<ReplicaSet>(replicated)), healthy);
        QCOMPARE(isHealthy(read<DaemonSet>(daemon)), healthy);
    }

    // The risk hint of a role's rules; a role is never cluster-admin.
    void accessRisk_data()
    {
        QTest::addColumn<QByteArray>("rules");
        // The levels travel as plain int, so the test casts each result before comparing and a
        // failure prints a number instead of a level name.
        QTest::addColumn<int>("asRole");
        QTest::addColumn<int>("asClusterRole");
        const auto none = int(AccessRiskLevel::none), sensitive = int(AccessRiskLevel::sensitive),
                   dangerous = int(AccessRiskLevel::dangerous), admin = int(AccessRiskLevel::clusterAdmin);
        // A null rule list reads like an empty one and carries no risk.
        QTest::newRow("no rules") << QByteArray("null") << none << none;
        QTest::newRow("read pods") << QByteArray(R"([{"verbs":["get","list"],"resources":["pods"]}])") << none << none;
        // Read verbs alone are enough to raise the hint when the resource is secrets; the same
        // verbs on pods give none.
        QTest::newRow("read secrets") << QByteArray(R"([{"verbs":["get","list"],"resources":["secrets"]}])")
                                      << sensitive << sensitive;
        // The verb alone decides here: bind is dangerous even on a resource that is harmless to
        // read.
        QTest::newRow("bind only") << QByteArray(R"([{"verbs":["bind"],"resources":["pods"]}])") << dangerous
                                   << dangerous;
        // A single wildcard is enough for dangerous, even with only a get on pods.
        QTest::newRow("wildcard group only")
            << QByteArray(R"([{"verbs":["get"],"apiGroups":["*"],"resources":["pods"]}])") << dangerous << dangerous;
        // Wildcard verbs, groups and resources together make cluster-admin, but only for a cluster
        // role; a role stays at dangerous with the same rule.
        QTest::newRow("everything in one rule")
            << QByteArray(R"([{"verbs":["*"],"apiGroups":["*"],"resources":["*"]}])") << dangerous << admin;
        // Rules are judged one at a time. Between them these two hold all three wildcards, but
        // neither holds them alone, so the result stays below cluster-admin.
        QTest::newRow("everything over two rules")
            << QByteArray(R"([{"verbs":["*"],"apiGroups":["*"],"resources":["pods"]},)"
                          R"({"verbs":["get"],"apiGroups":["*"],"resources":["*"]}])")
            << dangerous << dangerous;
        // Names and URLs neither raise nor lower the hint.
        QTest::newRow("secrets by name") << QByteArray(R"([{"verbs":["get"],"resources":["secrets"],)"
                                                       R"("resourceNames":["one"]}])")
                                         << sensitive << sensitive;
        QTest::newRow("URLs only") << QByteArray(R"([{"verbs":["get"],"nonResourceURLs":["*"]}])") << none << none;
    }
    void accessRisk()
    {
        QFETCH(QByteArray, rules);
        // The rules text is spliced in as raw JSON, which is why the "null" row yields a present
        // but null field.
        const QByteArray json = "{\"rules\":" + rules + "}";
        QFETCH(int, asRole);
        QFETCH(int, asClusterRole);
        // Both kinds decode the same JSON and share one function; the boolean tells it whether the
        // rules belong to a cluster role and so may reach the top level.
        QCOMPARE(int(kube::accessRisk(read<Role>(json).rules, false)), asRole);
        QCOMPARE(int(kube::accessRisk(read<ClusterRole>(json).rules, true)), asClusterRole);
    }

    void jobFailedAndClaimBound()
    {
        // The first piece is made a QByteArray so that + joins text; two plain character pointers
        // cannot be added.
        auto job = [](const char *conditions) {
            return read<Job>(QByteArray(R"({"status":{"conditions":)") + conditions + "}}");
        };
        // Type and status must match within the same condition: the "True" of Complete must not
        // count for Failed.
        QVERIFY(!job(R"([{"type":"Failed","status":"False"},{"type":"Complete","status":"True"}])").isFailed());
        QVERIFY(job(R"([{"type":"Complete","status":"True"},{"type":"Failed","status":"True"}])").isFailed());
        QVERIFY(!job(R"([{"type":"failed","status":"True"}])").isFailed());
        // A condition without a type matches nothing, even when its status is "True".
        QVERIFY(!job(R"([{"status":"True"}])").isFailed());
        // status.failed counts failed pods. A job can go on retrying after some of them, so the
        // count alone does not make the job failed.
        QVERIFY(!read<Job>(R"({"status":{"failed":3}})").isFailed());

        QVERIFY(read<PersistentVolumeClaim>(R"({"status":{"phase":"Bound"}})").isBound());
        QVERIFY(!read<PersistentVolumeClaim>(R"({"status":{"phase":"bound"}})").isBound());
        QVERIFY(!read<PersistentVolumeClaim>(R"({"status":{"phase":"Pending"}})").isBound());
        QVERIFY(!read<PersistentVolumeClaim>("{}").isBound());
    }

    // A uid from the metadata is used as the id unchanged. Without one, the id is derived from the
    // kind, namespace and name, so the same object keeps its id when it is read again.
    void identityIsStable()
    {
        QCOMPARE(read<Pod>(R"({"metadata":{"uid":"u-1"}})").id(), "u-1");

        const Pod web = read<Pod>(R"({"metadata":{"name":"web","namespace":"shop"}})");
        QCOMPARE(web.id(), web.id());
        // An empty uid counts as absent; otherwise every object with an empty uid would share one
        // empty id.
        QCOMPARE(web.id(), read<Pod>(R"({"metadata":{"name":"web","namespace":"shop","uid":""}})").id());
        // The derived id has the length of a UUID text without braces, 32 hex digits and 4
        // hyphens, and is in upper case.
        QCOMPARE(web.id().size(), 36);
        QCOMPARE(web.id(), web.id().toUpper());
        QVERIFY(web.id() != read<Pod>(R"({"metadata":{"name":"web","namespace":"other"}})").id());
        QVERIFY(web.id() != read<Pod>(R"({"metadata":{"name":"api","namespace":"shop"}})").id());
        // The kind is part of the derived id, so a pod and a stateful set with the same name and
        // namespace stay distinct.
        QVERIFY(web.id() != read<StatefulSet>(R"({"metadata":{"name":"web","namespace":"shop"}})").id());
    }

    void metadataTexts()
    {
        // This test has its own clock at 08:00 UTC; the timestamps below are chosen against it,
        // not against ageNow().
        const QDateTime now(QDate(2025, 6, 18), QTime(8, 0), QTimeZone::utc());
        auto age = [&](const char *json) { return read<Pod>(json).age(now); };
        QCOMPARE(age("{}"), "—");
        QCOMPARE(age(R"({"metadata":{"creationTimestamp":"yesterday"}})"), "—");
        QCOMPARE(age(R"({"metadata":{"creationTimestamp":""}})"), "—");
        // 07:58:30 is 90 seconds before 08:00, which gives one whole minute; the next row's 44.5
        // seconds are cut to 44 in the same way.
        QCOMPARE(age(R"({"metadata":{"creationTimestamp":"2025-06-18T07:58:30Z"}})"), "1m");
        QCOMPARE(age(R"({"metadata":{"creationTimestamp":"2025-06-18T07:59:15.5Z"}})"), "44s");
        QCOMPARE(age(R"({"metadata":{"creationTimestamp":"2025-06-15T06:00:00Z"}})"), "3d");
        // The age is 899 days, past the limit for counting days. Only the absence of a trailing
        // "d" is checked, which leaves the form of the date open.
        QVERIFY(!age(R"({"metadata":{"creationTimestamp":"2023-01-01T00:00:00Z"}})").endsWith(u'd'));

        const StatefulSet bare = read<StatefulSet>("{}");
        QCOMPARE(bare.name(), QString());
        QCOMPARE(nameOrEmpty(bare.metadata), QString());
        QCOMPARE(namespaceOrDefault(bare.metadata), "default");
        QCOMPARE(namespaceOrDefault(read<Pod>(R"({"metadata":{"namespace":"shop"}})").metadata), "shop");
    }

    void anyCodable_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("text"); // null: no text
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("integer") << QByteArray("8080") << "8080" << QByteArray("8080");
        QTest::newRow("negative") << QByteArray("-3") << "-3" << QByteArray("-3");
        QTest::newRow("text") << QByteArray("\"web\"") << "web" << QByteArray("\"web\"");
        // A flag survives encoding but has no text, so "no text" does not mean that the value was
        // lost.
        QTest::newRow("flag") << QByteArray("true") << QString() << QByteArray("true");
        // Fractions, objects and arrays are not kept: they have no text and encode as null, so a
        // round trip through this type drops them.
        QTest::newRow("fraction") << QByteArray("1.5") << QString() << QByteArray("null");
        QTest::newRow("object") << QByteArray("{}") << QString() << QByteArray("null");
        QTest::newRow("array") << QByteArray("[1]") << QString() << QByteArray("null");
    }

    void anyCodable()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, text);
        QFETCH(QByteArray, encoded);
        // The value is wrapped in an array of one so that scalars, objects and arrays can all be
        // picked out of the document in the same way.
        const auto document = json::Document::parse("[" + json + "]");
        QVERIFY(document);
        json::Value element;
        document->root().forEachElement([&](qsizetype, const json::Value &v) { element = v; });
        const AnyCodable value = AnyCodable::fromJson(element);
        QCOMPARE(value.stringValue().value_or(QString()), text);
        // A null and an empty QString compare equal, so the check above cannot tell "no text" from
        // an empty text; this one can.
        QCOMPARE(value.stringValue().has_value(), !text.isNull());
        // QJsonDocument takes only an array or an object at the top level, so the scalar is
        // wrapped again for encoding.
        QCOMPARE(QJsonDocument(QJsonArray{value.toJson()}).toJson(QJsonDocument::Compact), "[" + encoded + "]");
    }

    void helmReleases_data()
    {
        QTest::addColumn<QByteArray>("secret");
        QTest::addColumn<QStringList>("release"); // name, namespace, chart, appVersion, status, revision; empty: none

        // Without an appVersion label the version label fills that field too, so "3" appears both
        // as the app version and as the revision.
        QTest::newRow("labels of a release")
            << QByteArray(R"({"type":"helm.sh/release.v1","metadata":{"namespace":"shop",
                "labels":{"name":"web","status":"deployed","version":"3"}}})")
            << QStringList{"web", "shop", "", "3", "deployed", "3"};
        // The name is the part between the fixed prefix and the revision suffix. The revision
        // still comes out as 0, not 12, because it is read from the version label alone.
        QTest::newRow("no labels: name from the secret's name")
            << QByteArray(R"({"type":"helm.sh/release.v1","metadata":{"name":"sh.helm.release.v1.api.v12"}})")
            << QStringList{"api", "default", "", "", "unknown", "0"};
        QTest::newRow("no labels, a name of another pattern: up to its first dot")
            << QByteArray(R"({"type":"helm.sh/release.v1","metadata":{"name":"legacy.web.rev3"}})")
            << QStringList{"legacy", "default", "", "", "unknown", "0"};
        // An appVersion label takes precedence over the version label, and a version that does not
        // parse gives revision 0.
        QTest::newRow("version not a number") << QByteArray(
            R"({"type":"helm.sh/release.v1","metadata":{"labels":{"name":"a","version":"x1","appVersion":"2.0"}}})")
                                              << QStringList{"a", "default", "", "2.0", "unknown", "0"};
        // The app version keeps the label's text as written, sign included, while the revision is
        // its number: "+7" and 7.
        QTest::newRow("signed versions") << QByteArray(
            R"({"type":"helm.sh/release.v1","metadata":{"labels":{"name":"a","version":"+7","chart":"c"}}})")
                                         << QStringList{"a", "default", "c", "+7", "unknown", "7"};
        QTest::newRow("negative version")
            << QByteArray(R"({"type":"helm.sh/release.v1","metadata":{"labels":{"name":"a","version":"-2"}}})")
            << QStringList{"a", "default", "", "-2", "unknown", "-2"};
        // An empty name label is not treated as a missing one: there is no fallback to "x" from
        // the secret's name, and the secret yields no release.
        QTest::newRow("empty name label skips") << QByteArray(
            R"({"type":"helm.sh/release.v1","metadata":{"name":"sh.helm.release.v1.x.v1","labels":{"name":""}}})")
                                                << QStringList();
        QTest::newRow("opaque secret") << QByteArray(R"({"type":"Opaque","metadata":{"labels":{"name":"a"}}})")
                                       << QStringList();
        // The type is required; labels alone do not make a secret a release.
        QTest::newRow("no type") << QByteArray(R"({"metadata":{"labels":{"name":"a"}}})") << QStringList();
    }

    void helmReleases()
    {
        QFETCH(QByteArray, secret);
        QFETCH(QStringList, release);
        const QList<HelmRelease> releases = HelmRelease::fromSecrets({read<Secret>(secret)});
        if (release.isEmpty()) {
            // Rows without a release must end here, since the checks below index the first
            // element.
            QVERIFY(releases.isEmpty());
            return;
        }
        QCOMPARE(releases.size(), 1);
        const HelmRelease &r = releases[0];
        QCOMPARE((QStringList{r.name, r.namespaceName, r.chart, r.appVersion, r.status, QString::number(r.revision)}),
                 release);
        // None of these secrets yields a chart version or an update time, so both must stay empty
        // instead of being filled with a guess.
        QVERIFY(r.chartVersion.isEmpty());
        QVERIFY(!r.updatedAt);
        QVERIFY(!r.id.isNull());
        // Each decode gives a release a new id, unlike the ids checked in identityIsStable. An id
        // must therefore not be used to match releases between two reads; name and namespace have
        // to serve for that.
        QVERIFY(HelmRelease::fromSecrets({read<Secret>(secret)})[0].id != r.id);
    }
    // Spec metrics and status metrics for "cpu" and "memory".
    void autoscalerMetricTexts_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("cpuTarget");
        QTest::addColumn<QString>("memoryTarget");
        QTest::addColumn<QString>("memoryCurrent");

        QTest::newRow("nothing") << QByteArray(R"({"metadata":{"name":"h"}})") << "—"
                                 << "—"
                                 << "—";
        QTest::newRow("utilisation") << QByteArray(
            R"({"spec":{"metrics":[{"type":"Resource","resource":{"name":"cpu","target":{"averageUtilization":70}}}]}})")
                                     << "70%"
                                     << "—"
                                     << "—";
        // When a target has both, the percentage is shown and the average value is ignored.
        QTest::newRow("utilisation before average value") << QByteArray(
            R"({"spec":{"metrics":[{"type":"Resource","resource":{"name":"cpu","target":{"averageUtilization":50,"averageValue":"200m"}}}]}})")
                                                          << "50%"
                                                          << "—"
                                                          << "—";
        // Only averageUtilization and averageValue have a text; a target with a plain value gives
        // the same dash as no target.
        QTest::newRow("average value, then a plain value shows nothing") << QByteArray(R"({"spec":{"metrics":[
                {"type":"Resource","resource":{"name":"cpu","target":{"averageValue":"200m"}}},
                {"type":"Resource","resource":{"name":"memory","target":{"value":"1Gi"}}}]}})")
                                                                         << "200m"
                                                                         << "—"
                                                                         << "—";
        QTest::newRow("type must be Resource exactly") << QByteArray(R"({"spec":{"metrics":[
                {"type":"resource","resource":{"name":"cpu","target":{"averageUtilization":1}}},
                {"type":"Pods","resource":{"name":"cpu","target":{"averageUtilization":2}}}]}})")
                                                       << "—"
                                                       << "—"
                                                       << "—";
        // The search stops at the first Resource metric named cpu. That one has no target, so the
        // 9% further on is not reached.
        QTest::newRow("first match decides even without a target")
            << QByteArray(R"({"spec":{"metrics":[{"type":"Resource","resource":{"name":"cpu"}},
                {"type":"Resource","resource":{"name":"cpu","target":{"averageUtilization":9}}}]}})")
            << "—"
            << "—"
            << "—";
        // Targets are read from the spec and current values from the status. The 5 in this status
        // entry must not appear as the memory target.
        QTest::newRow("current from the status only")
            << QByteArray(R"({"status":{"currentMetrics":[{"type":"Resource","resource":{"name":"memory",
                "target":{"averageUtilization":5},"current":{"averageValue":"312Mi"}}}]}})")
            << "—"
            << "—"
            << "312Mi";
    }

    void autoscalerMetricTexts()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, cpuTarget);
        QFETCH(QString, memoryTarget);
        QFETCH(QString, memoryCurrent);
        const auto hpa = read<HorizontalPodAutoscaler>(json);
        QCOMPARE(hpa.targetText(QStringLiteral("cpu")), cpuTarget);
        QCOMPARE(hpa.targetText(QStringLiteral("memory")), memoryTarget);
        QCOMPARE(hpa.currentText(QStringLiteral("memory")), memoryCurrent);
    }

    void autoscalerConditions_data()
    {
        QTest::addColumn<QByteArray>("conditions");
        QTest::addColumn<bool>("able");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("limited");
        QTest::addColumn<QString>("summary");

        // The defaults differ: with no conditions the autoscaler counts as able to scale, but
        // neither as active nor as limited.
        QTest::newRow("none") << QByteArray("null") << true << false << false << QString();
        // AbleToScale=True is the normal state and is left out of the summary; the other
        // conditions are listed whatever their status.
        QTest::newRow("healthy able to scale left out")
            << QByteArray(R"([{"type":"AbleToScale","status":"True"},{"type":"ScalingActive","status":"True"},
                {"type":"ScalingLimited","status":"False"}])")
            << true << true << false << "ScalingActive=True, ScalingLimited=False";
        QTest::newRow("unable") << QByteArray(
            R"([{"type":"AbleToScale","status":"False"},{"type":"ScalingActive","status":"False"}])")
                                << false << false << false << "AbleToScale=False, ScalingActive=False";
        // The verdict stops at the first AbleToScale entry, which has no status, and so takes the
        // default of true. The summary goes on through the list and shows the second entry.
        QTest::newRow("first match without status takes the default")
            << QByteArray(R"([{"type":"AbleToScale"},{"type":"AbleToScale","status":"False"}])") << true << false
            << false << "AbleToScale=False";
        // Only the exact text "True" counts as true, while the summary repeats the status as
        // received.
        QTest::newRow("lower-case true is not True") << QByteArray(R"([{"type":"ScalingLimited","status":"true"}])")
                                                     << true << false << false << "ScalingLimited=true";
    }

    void autoscalerConditions()
    {
        QFETCH(QByteArray, conditions);
        QFETCH(bool, able);
        QFETCH(bool, active);
        QFETCH(bool, limited);
        QFETCH(QString, summary);
        const auto hpa = read<HorizontalPodAutoscaler>(R"({"status":{"conditions":)" + conditions + "}}");
        QCOMPARE(hpa.isAbleToScale(), able);
        QCOMPARE(hpa.isScalingActive(), active);
        QCOMPARE(hpa.isScalingLimited(), limited);
        QCOMPARE(hpa.conditionSummary(), summary);
    }

    void autoscalerTarget()
    {
        QCOMPARE(read<HorizontalPodAutoscaler>(R"({"spec":{"scaleTargetRef":{"kind":"Deployment","name":"web"}}})")
                     .scaleTargetText(),
                 "Deployment/web");
        // An empty name gives no text at all, not a dangling "Deployment/".
        QCOMPARE(read<HorizontalPodAutoscaler>(R"({"spec":{"scaleTargetRef":{"kind":"Deployment","name":""}}})")
                     .scaleTargetText(),
                 QString());
        QCOMPARE(read<HorizontalPodAutoscaler>("{}").scaleTargetText(), QString());
    }

    void disruptionBudgets_data()
    {
        QTest::addColumn<QByteArray>("spec");
        QTest::addColumn<QString>("minAvailable");
        QTest::addColumn<QString>("maxUnavailable");
        QTest::addColumn<QString>("selector");
        QTest::addColumn<bool>("emptySelector");
        QTest::newRow("no spec") << QByteArray("null") << "—"
                                 << "—" << QString() << true;
        // Either limit may be a number or a percentage, and both show as written. The labels come
        // out ordered by key, so the text does not depend on their order in the JSON.
        QTest::newRow("count and percent") << QByteArray(
            R"({"minAvailable":2,"maxUnavailable":"50%","selector":{"matchLabels":{"tier":"fe","app":"web"}}})")
                                           << "2"
                                           << "50%"
                                           << "app=web, tier=fe" << false;
        QTest::newRow("a flag has no text") << QByteArray(R"({"minAvailable":true,"selector":{}})") << "—"
                                            << "—" << QString() << true;
        // The selector text covers matchLabels only. An empty text therefore does not mean an
        // empty selector, and hasEmptySelector() has to be asked separately.
        QTest::newRow("expressions only")
            << QByteArray(R"({"selector":{"matchExpressions":[{"key":"app","operator":"Exists"}]}})") << "—"
            << "—" << QString() << false;
    }

    void disruptionBudgets()
    {
        QFETCH(QByteArray, spec);
        QFETCH(QString, minAvailable);
        QFETCH(QString, maxUnavailable);
        QFETCH(QString, selector);
        QFETCH(bool, emptySelector);
        const auto pdb = read<PodDisruptionBudget>(R"({"spec":)" + spec + "}");
        QCOMPARE(pdb.minAvailableText(), minAvailable);
        QCOMPARE(pdb.maxUnavailableText(), maxUnavailable);
        QCOMPARE(pdb.selectorText(), selector);
        QCOMPARE(pdb.hasEmptySelector(), emptySelector);
    }

    void replicationControllerTexts()
    {
        const auto rc = read<ReplicationController>(
            R"({"spec":{"selector":{"tier":"fe","app":"web"},"template":{"spec":{"containers":[
                {"name":"a","image":"nginx"},{"name":"b"},{"name":"c","image":"busybox"}]}}}})");
        QCOMPARE(rc.selectorText(), "app=web, tier=fe");
        QCOMPARE(rc.containerNames(), QStringList({"a", "b", "c"}));
        // Container "b" has no image and is left out here but kept in the names. The two lists can
        // differ in length, 2 and 3 here, and must not be paired by index.
        QCOMPARE(rc.containerImages(), QStringList({"nginx", "busybox"}));
        const auto bare = read<ReplicationController>("{}");
        QCOMPARE(bare.selectorText(), QString());
        QVERIFY(bare.containerNames().isEmpty());
        // Only the controller's own selector counts, not the pod template's labels.
        const auto byTemplate =
            read<ReplicationController>(R"({"spec":{"template":{"metadata":{"labels":{"app":"web"}}}}})");
        QCOMPARE(byTemplate.selectorText(), QString());
    }
};

OBRE_TEST(KubernetesDerivedTest)
#include "KubernetesDerivedTest.moc"
