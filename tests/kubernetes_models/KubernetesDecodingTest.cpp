/*
 * Checks that Kubernetes objects decode from API JSON into typed records and encode back to the
 * expected JSON, and that failures name the exact path of the offending value. Single objects go
 * through a table that maps a kind name to a decode-then-encode function, driven by data rows that
 * hold either the expected output or the expected error path. The remaining tests call decodeList
 * directly and look at what holds for whole lists: skipped items, storage shared between equal
 * parts, joining pages with objects already held, and errors in the list envelope. A diagnostic
 * capture is created before each test run and dropped after it, so a test can assert which lines
 * its own decoding logged.
 */
#include "DiagnosticCapture.h"
#include "TestRegistry.h"
#include "kubernetes/models/ClusterRole.h"
#include "kubernetes/models/ClusterRoleBinding.h"
#include "kubernetes/models/ConfigMap.h"
#include "kubernetes/models/CronJob.h"
#include "kubernetes/models/CustomResourceDefinition.h"
#include "kubernetes/models/DaemonSet.h"
#include "kubernetes/models/Deployment.h"
#include "kubernetes/models/EndpointSlice.h"
#include "kubernetes/models/Endpoints.h"
#include "kubernetes/models/ExecCredential.h"
#include "kubernetes/models/HorizontalPodAutoscaler.h"
#include "kubernetes/models/Ingress.h"
#include "kubernetes/models/IngressClass.h"
#include "kubernetes/models/Job.h"
#include "kubernetes/models/KubeEvent.h"
#include "kubernetes/models/KubeList.h"
#include "kubernetes/models/KubeNamespace.h"
#include "kubernetes/models/Lease.h"
#include "kubernetes/models/LimitRange.h"
#include "kubernetes/models/Metrics.h"
#include "kubernetes/models/MutatingWebhookConfiguration.h"
#include "kubernetes/models/NetworkPolicy.h"
#include "kubernetes/models/Node.h"
#include "kubernetes/models/PersistentVolume.h"
#include "kubernetes/models/PersistentVolumeClaim.h"
#include "kubernetes/models/Pod.h"
#include "kubernetes/models/PodDisruptionBudget.h"
#include "kubernetes/models/PriorityClass.h"
#include "kubernetes/models/ReplicaSet.h"
#include "kubernetes/models/ReplicationController.h"
#include "kubernetes/models/ResourceQuota.h"
#include "kubernetes/models/Role.h"
#include "kubernetes/models/RoleBinding.h"
#include "kubernetes/models/RuntimeClass.h"
#include "kubernetes/models/Secret.h"
#include "kubernetes/models/Service.h"
#include "kubernetes/models/ServiceAccount.h"
#include "kubernetes/models/StatefulSet.h"
#include "kubernetes/models/StorageClass.h"
#include "kubernetes/models/ValidatingWebhookConfiguration.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <functional>

using namespace obre;
using namespace obre::kube;

namespace {

// Decodes one object as the named kind and gives its JSON form again.
using RoundTrip = std::function<std::expected<QJsonObject, json::DecodeError>(const json::Value &)>;

// Each instantiation yields a lambda without captures, and std::function erases its type, so
// records of unrelated types fit in one table. The template argument must be named explicitly at
// the call because nothing in the parameters lets it be deduced.
template<typename T>
RoundTrip roundTrip()
{
    // The return type is spelled out because the two returns have different types, a
    // std::unexpected and a QJsonObject; deduction would not compile.
    return [](const json::Value &value) -> std::expected<QJsonObject, json::DecodeError> {
        auto record = json::decode<T>(value);
        // The decode error is passed on untouched, so the path the test compares is the one the
        // decoder built, relative to the value handed in. A Container row therefore expects
        // "ports[0].containerPort" with no "spec.containers" in front.
        if (!record)
            return std::unexpected(record.error());
        return json::toJson(*record);
    };
}

// The keys are the strings that the data rows use, which are not always the API's own kind:
// "KubeEvent" and "KubeNamespace" follow the C++ type names, and Container, Volume and
// ContainerStatus are parts of a Pod that get rows of their own. A new kind needs an entry here
// before a row can name it.
const QMap<QString, RoundTrip> &roundTrips()
{
    // A function-local static is built on the first call and kept, so the returned reference stays
    // valid for all rows and the table is not rebuilt for each of them.
    static const QMap<QString, RoundTrip> table{
        {"Pod", roundTrip<Pod>()},
        {"Container", roundTrip<Container>()},
        {"Volume", roundTrip<Volume>()},
        {"ContainerStatus", roundTrip<ContainerStatus>()},
        {"Deployment", roundTrip<Deployment>()},
        {"ReplicaSet", roundTrip<ReplicaSet>()},
        {"StatefulSet", roundTrip<StatefulSet>()},
        {"DaemonSet", roundTrip<DaemonSet>()},
        {"Job", roundTrip<Job>()},
        {"CronJob", roundTrip<CronJob>()},
        {"Secret", roundTrip<Secret>()},
        {"ConfigMap", roundTrip<ConfigMap>()},
        {"PersistentVolume", roundTrip<PersistentVolume>()},
        {"PersistentVolumeClaim", roundTrip<PersistentVolumeClaim>()},
        {"KubeEvent", roundTrip<KubeEvent>()},
        {"NodeMetrics", roundTrip<NodeMetrics>()},
        {"PodMetrics", roundTrip<PodMetrics>()},
        {"NodeStatsSummary", roundTrip<NodeStatsSummary>()},
        {"ServiceAccount", roundTrip<ServiceAccount>()},
        {"CustomResourceDefinition", roundTrip<CustomResourceDefinition>()},
        {"ExecCredential", roundTrip<ExecCredential>()},
        {"HorizontalPodAutoscaler", roundTrip<HorizontalPodAutoscaler>()},
        {"ResourceQuota", roundTrip<ResourceQuota>()},
        {"LimitRange", roundTrip<LimitRange>()},
        {"PodDisruptionBudget", roundTrip<PodDisruptionBudget>()},
        {"ReplicationController", roundTrip<ReplicationController>()},
        {"Role", roundTrip<Role>()},
        {"ClusterRole", roundTrip<ClusterRole>()},
        {"RoleBinding", roundTrip<RoleBinding>()},
        {"ClusterRoleBinding", roundTrip<ClusterRoleBinding>()},
        {"ValidatingWebhookConfiguration", roundTrip<ValidatingWebhookConfiguration>()},
        {"MutatingWebhookConfiguration", roundTrip<MutatingWebhookConfiguration>()},
        {"RuntimeClass", roundTrip<RuntimeClass>()},
        {"PriorityClass", roundTrip<PriorityClass>()},
        {"Lease", roundTrip<Lease>()},
        {"StorageClass", roundTrip<StorageClass>()},
        {"Node", roundTrip<Node>()},
        {"KubeNamespace", roundTrip<KubeNamespace>()},
        {"Service", roundTrip<Service>()},
        {"Ingress", roundTrip<Ingress>()},
        {"IngressClass", roundTrip<IngressClass>()},
        {"Endpoints", roundTrip<Endpoints>()},
        {"EndpointSlice", roundTrip<EndpointSlice>()},
        {"NetworkPolicy", roundTrip<NetworkPolicy>()},
    };
    return table;
}

} // namespace

// Qt Test finds the tests through the meta-object: private slots are run as tests, a slot with the
// suffix _data fills the rows for the slot it is named after, and init and cleanup are special
// names that wrap each run. Renaming one half of a _data pair breaks the link without a compile
// error.
class KubernetesDecodingTest : public QObject {
    Q_OBJECT

    std::optional<test::DiagnosticCapture> m_capture;
    // Dereferences the optional unchecked, so it may be called only between init and cleanup,
    // which means from inside a running test.
    const QList<DiagnosticLine> &lines() const { return m_capture->lines(); }

private slots:
    // Qt Test calls this before each test function and, for data-driven ones, before each row. A
    // new capture per row keeps the lines of one decode from being counted in another, which
    // matters to the tests that assert exactly one line or none at all.
    void init() { m_capture.emplace(); }
    // Runs after a failed row as well, so the capture ends with its row however that row turned
    // out.
    void cleanup() { m_capture.reset(); }

    // Each row: a kind, its JSON, and either the JSON it encodes back to (only the modelled
    // keys that were present, nulls left out) or the path of the failure.
    void kinds_data()
    {
        // The order here is the order in which the two lambdas below stream their values, and name
        // and type must match the QFETCH lines in kinds(). Qt checks both at run time, not at
        // compile time.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QByteArray>("encoded");
        QTest::addColumn<QString>("errorPath");

        // The closing QString() is null, and that is what marks the row as one that must decode:
        // kinds() picks its branch with isNull(). The expected JSON is passed as text and parsed
        // there, so its spacing and key order carry no meaning.
        auto reads = [](const char *row, const char *kind, const char *json, const char *encoded) {
            QTest::newRow(row) << kind << QByteArray(json) << QByteArray(encoded) << QString();
        };
        // fromLatin1 gives a non-null string even for "", so a failure at the root, whose path
        // might be empty, would still count as a failure row. That is why the branch in kinds()
        // tests for null and not for empty.
        auto fails = [](const char *row, const char *kind, const char *json, const char *path) {
            QTest::newRow(row) << kind << QByteArray(json) << QByteArray() << QString::fromLatin1(path);
        };

        // Pods, containers, volumes and statuses.
        reads("pod: unknown keys and nulls drop", "Pod",
              R"({"apiVersion":"v1","kind":"Pod","metadata":{"name":"web","labels":null,"ownerReferences":null,
                  "managedFields":[{"manager":"x"}]},"spec":{"nodeName":"n1","containers":[{"name":"c",
                  "imagePullPolicy":"Always","ports":[{"containerPort":8080,"hostPort":80}]}]},
                  "status":{"phase":"Running","containerStatuses":[{"name":"c","restartCount":9007199254740993,
                  "containerID":"x"}]}})",
              R"({"metadata":{"name":"web"},"spec":{"nodeName":"n1","containers":[{"name":"c",
                  "ports":[{"containerPort":8080}]}]},"status":{"phase":"Running","containerStatuses":[
                  {"name":"c","restartCount":9007199254740993}]}})");
        // Null counts as absent: lastProbeTime is not written back at all, while the transition
        // time next to it returns unchanged.
        reads("pod: conditions keep their reasons and times", "Pod",
              R"({"status":{"conditions":[{"type":"Ready","status":"False","reason":"ContainersNotReady",
                  "message":"m","lastTransitionTime":"2026-01-01T08:00:00Z","lastProbeTime":null}]}})",
              R"({"status":{"conditions":[{"type":"Ready","status":"False","reason":"ContainersNotReady",
                  "message":"m","lastTransitionTime":"2026-01-01T08:00:00Z"}]}})");
        // Four forms in one list: a fraction of a second, whole seconds, no time, and a date that
        // does not exist, since 2025 has no 29 February. The text has to return letter for letter,
        // so a time that cannot be converted exactly must be kept as text and neither rounded nor
        // rejected.
        reads("pod: condition times in other forms and missing ones kept as they came", "Pod",
              R"({"status":{"conditions":[{"type":"A","lastTransitionTime":"2026-01-01T08:00:00.250Z"},
                  {"type":"B","lastTransitionTime":"2026-01-01T08:00:00Z"},{"type":"C"},
                  {"type":"D","lastTransitionTime":"2025-02-29T00:00:00Z"}]}})",
              R"({"status":{"conditions":[{"type":"A","lastTransitionTime":"2026-01-01T08:00:00.250Z"},
                  {"type":"B","lastTransitionTime":"2026-01-01T08:00:00Z"},{"type":"C"},
                  {"type":"D","lastTransitionTime":"2025-02-29T00:00:00Z"}]}})");
        // 1969-12-31T23:59:59Z is -1 in seconds since the Unix epoch. A record that stored times
        // as seconds and used -1 for "no time" would drop this one, or give a time to its
        // neighbours A and C.
        reads("pod: some conditions without a time", "Pod",
              R"({"status":{"conditions":[{"type":"A"},{"type":"B","lastTransitionTime":"1969-12-31T23:59:59Z"},
                  {"type":"C"}]}})",
              R"({"status":{"conditions":[{"type":"A"},{"type":"B","lastTransitionTime":"1969-12-31T23:59:59Z"},
                  {"type":"C"}]}})");
        // No top-level key of a Pod is required, and absent parts must not come back as empty
        // objects such as "metadata":{}.
        reads("pod: empty", "Pod", "{}", "{}");
        // The owner reference's true flags and the finalizer text are all modelled, in contrast to
        // managedFields in the first row, which is dropped.
        reads("metadata: every key kept", "Pod",
              R"({"metadata":{"name":"web-1","generateName":"web-","finalizers":["a/b"],"ownerReferences":[
                  {"kind":"ReplicaSet","name":"web","controller":true,"blockOwnerDeletion":true}]}})",
              R"({"metadata":{"name":"web-1","generateName":"web-","finalizers":["a/b"],"ownerReferences":[
                  {"kind":"ReplicaSet","name":"web","controller":true,"blockOwnerDeletion":true}]}})");
        reads("metadata: deletion time kept", "Pod",
              R"({"metadata":{"name":"web-1","deletionTimestamp":"2026-01-01T08:00:00Z"}})",
              R"({"metadata":{"name":"web-1","deletionTimestamp":"2026-01-01T08:00:00Z"}})");
        fails("metadata: finalizer not text", "Pod", R"({"metadata":{"finalizers":[1]}})", "metadata.finalizers[0]");
        // Both values are bad and labels stands first in the text, yet the deletion time is
        // reported. The error thus follows the decoder's own reading order and not the order of
        // keys in the document.
        fails("metadata: deletion time not text, read before the labels", "Pod",
              R"({"metadata":{"labels":{"a":1},"deletionTimestamp":5}})", "metadata.deletionTimestamp");
        // The mirror case: finalizers stands first in the text, but the label fails first. With
        // the row above this fixes the order deletionTimestamp, labels, finalizers; reordering the
        // reads in the decoder changes which path is reported and breaks these rows.
        fails("metadata: finalizers read after the labels", "Pod",
              R"({"metadata":{"finalizers":[1],"labels":{"a":1}}})", "metadata.labels.a");
        // The first status has no restartCount and passes, so a missing count is fine while a
        // count of the wrong type is not. The text "3" is not converted to a number, and the index
        // in the path counts from zero.
        fails("pod: restart count as text", "Pod",
              R"({"status":{"containerStatuses":[{"name":"a"},{"name":"b","restartCount":"3"}]}})",
              "status.containerStatuses[1].restartCount");
        // A missing required key is reported at the object that lacks it, hence
        // "spec.containers[0]" without ".name". Compare the row with a null name further down,
        // where the key exists and the path ends in it.
        fails("pod: container without name", "Pod", R"({"spec":{"containers":[{"image":"x"}]}})", "spec.containers[0]");
        // For a map the path continues with the entry's key, here "app", in the same dotted form
        // as a modelled field.
        fails("pod: label value a number", "Pod", R"({"metadata":{"name":"a","labels":{"app":1}}})",
              "metadata.labels.app");
        fails("pod: list where an object belongs", "Pod", R"({"spec":[]})", "spec");
        // valueFrom is not modelled, so the entry shrinks to its name, but it must not vanish or
        // fail for want of a value. The probe loses httpGet in the same way and stays as {}, which
        // still tells a container with a probe from one without.
        reads("container: env drawn from a secret keeps its name", "Container",
              R"({"name":"c","env":[{"name":"P","valueFrom":{"secretKeyRef":{"name":"s","key":"k"}}}],
                  "readinessProbe":{"httpGet":{"path":"/"}}})",
              R"({"name":"c","env":[{"name":"P"}],"readinessProbe":{}})");
        // Input and output are equal here, so a field that is dropped, renamed or given a default
        // shows up as a difference. The three probes set different subsets of fields to show that
        // unset ones are not filled in.
        reads("container: every modelled field kept", "Container",
              R"({"name":"c","image":"nginx:1","command":["sh","-c"],"args":["run"],"env":[{"name":"A","value":"1"}],
                  "ports":[{"containerPort":80,"name":"http","protocol":"TCP"}],
                  "resources":{"requests":{"cpu":"100m"},"limits":{"memory":"1Gi"}},
                  "volumeMounts":[{"name":"data","mountPath":"/data","readOnly":true}],
                  "readinessProbe":{"initialDelaySeconds":1,"periodSeconds":2,"failureThreshold":3},
                  "livenessProbe":{"periodSeconds":10},"startupProbe":{"failureThreshold":30}})",
              R"({"name":"c","image":"nginx:1","command":["sh","-c"],"args":["run"],"env":[{"name":"A","value":"1"}],
                  "ports":[{"containerPort":80,"name":"http","protocol":"TCP"}],
                  "resources":{"requests":{"cpu":"100m"},"limits":{"memory":"1Gi"}},
                  "volumeMounts":[{"name":"data","mountPath":"/data","readOnly":true}],
                  "readinessProbe":{"initialDelaySeconds":1,"periodSeconds":2,"failureThreshold":3},
                  "livenessProbe":{"periodSeconds":10},"startupProbe":{"failureThreshold":30}})");
        fails("container: port number as text", "Container", R"({"name":"c","ports":[{"containerPort":"80"}]})",
              "ports[0].containerPort");
        // The key is present with null, so the path names the key itself. Elsewhere null is
        // treated as absent, but a required value cannot be left out.
        fails("container: name null", "Container", R"({"name":null,"image":"x"})", "name");
        // Inside each source some keys are dropped: the hostPath type, the claim's readOnly and
        // the projected sources. The source object itself stays, since it is what tells which kind
        // of volume this is.
        reads("pod: each volume source kept", "Pod",
              R"({"spec":{"volumes":[{"name":"a","hostPath":{"path":"/var","type":"Directory"}},
                  {"name":"b","persistentVolumeClaim":{"claimName":"data","readOnly":true}},
                  {"name":"c","projected":{"defaultMode":420,"sources":[]}},
                  {"name":"d","nfs":{"server":"nfs.local","path":"/export"}},
                  {"name":"e","emptyDir":{"medium":"Memory"}}]}})",
              R"({"spec":{"volumes":[{"name":"a","hostPath":{"path":"/var"}},
                  {"name":"b","persistentVolumeClaim":{"claimName":"data"}},
                  {"name":"c","projected":{"defaultMode":420}},
                  {"name":"d","nfs":{"server":"nfs.local","path":"/export"}},
                  {"name":"e","emptyDir":{"medium":"Memory"}}]}})");
        // restartCount and ready false are written although they could look like defaults, and
        // state and lastState are separate, each with its own variant inside.
        reads("status: running and waiting states with the previous one", "ContainerStatus",
              R"({"name":"c","ready":false,"restartCount":4,"state":{"waiting":{"reason":"CrashLoopBackOff","message":"m"}},
                  "lastState":{"running":{"startedAt":"2026-01-01T08:00:00Z"}}})",
              R"({"name":"c","ready":false,"restartCount":4,"state":{"waiting":{"reason":"CrashLoopBackOff","message":"m"}},
                  "lastState":{"running":{"startedAt":"2026-01-01T08:00:00Z"}}})");
        // Same rule as for a container without a name: the entry that lacks the key is named, not
        // the key.
        fails("container: env entry without name", "Container", R"({"name":"c","env":[{"value":"v"}]})", "env[0]");
        fails("container: command as one text", "Container", R"({"name":"c","command":"sh"})", "command");
        fails("container: readOnly as text", "Container", R"({"name":"c","volumeMounts":[{"readOnly":"true"}]})",
              "volumeMounts[0].readOnly");
        // An empty object is a value and not an absence. Dropping it would turn an emptyDir volume
        // into one without any source.
        reads("volume: empty emptyDir stays present", "Volume", R"({"name":"v","emptyDir":{}})",
              R"({"name":"v","emptyDir":{}})");
        // A source that the record does not model leaves a bare name, so the volume can still be
        // listed and matched to its mounts.
        reads("volume: other kinds keep the name", "Volume", R"({"name":"v","downwardAPI":{"items":[]}})",
              R"({"name":"v"})");
        // Nothing enforces that a volume has one source; both are decoded and written back, and
        // neither wins over the other.
        reads("volume: two sources both kept", "Volume",
              R"({"name":"v","configMap":{"name":"a"},"secret":{"secretName":"b"}})",
              R"({"name":"v","configMap":{"name":"a"},"secret":{"secretName":"b"}})");
        reads("status: image and resolved image kept", "ContainerStatus",
              R"({"name":"c","image":"nginx:1","imageID":"docker.io/library/nginx@sha256:ab","started":true})",
              R"({"name":"c","image":"nginx:1","imageID":"docker.io/library/nginx@sha256:ab","started":true})");
        // A digest of the full 64 hexadecimal digits, against the two-digit "ab" in the row above.
        // Both must return letter for letter, so a compact way of storing full digests has to
        // rebuild the text exactly and leave odd ones as they are.
        reads("status: resolved image with a full digest kept", "ContainerStatus",
              R"({"imageID":"registry.example.org/shop/app@sha256:9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"})",
              R"({"imageID":"registry.example.org/shop/app@sha256:9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"})");
        // The empty state survives as {} while signal, which is not modelled, goes. Exit code 137
        // is 128 + 9, the usual shell form for a process ended by signal 9, so the number still
        // carries that information.
        reads("status: empty state and OOM termination", "ContainerStatus",
              R"({"state":{},"lastState":{"terminated":{"exitCode":137,"reason":"OOMKilled","signal":9}}})",
              R"({"state":{},"lastState":{"terminated":{"exitCode":137,"reason":"OOMKilled"}}})");
        fails("status: exit code as text", "ContainerStatus", R"({"lastState":{"terminated":{"exitCode":"137"}}})",
              "lastState.terminated.exitCode");

        // Workloads.
        reads("deployment: metadata only", "Deployment", R"({"metadata":{"name":"d"}})",
              R"({"metadata":{"name":"d"}})");
        // Three losses in one row: the null replicas, the rollingUpdate settings under the
        // strategy, and the condition's lastUpdateTime. The condition has no lastTransitionTime,
        // and none may be invented for it on the way back.
        reads("deployment: strategy type alone, conditions without times", "Deployment",
              R"({"spec":{"replicas":null,"strategy":{"type":"RollingUpdate","rollingUpdate":{"maxSurge":1}},
                  "template":{"metadata":{"labels":{"app":"d"}},"spec":{"containers":[{"name":"c"}]}}},
                  "status":{"conditions":[{"type":"Available","status":"True","reason":"R","message":"M",
                  "lastUpdateTime":"2025-01-01T00:00:00Z"}]}})",
              R"({"spec":{"strategy":{"type":"RollingUpdate"},"template":{"metadata":{"labels":{"app":"d"}},
                  "spec":{"containers":[{"name":"c"}]}}},"status":{"conditions":[{"type":"Available",
                  "status":"True","reason":"R","message":"M"}]}})");
        fails("deployment: replicas as text", "Deployment", R"({"status":{"replicas":"3"}})", "status.replicas");
        // Inside a single object one bad element fails the whole decode, even though conditions[0]
        // is fine. Skipping bad elements applies to the items of a list, as
        // aBadItemIsSkippedCountedAndLoggedOnce shows.
        fails("deployment: one bad condition", "Deployment", R"({"status":{"conditions":[{"type":"A"},{"type":5}]}})",
              "status.conditions[1].type");
        // minReadySeconds is not modelled and drops; the replica counts in spec and status are
        // separate fields with separate values.
        reads("replica set", "ReplicaSet",
              R"({"spec":{"replicas":2,"minReadySeconds":3},"status":{"replicas":2,"readyReplicas":1}})",
              R"({"spec":{"replicas":2},"status":{"replicas":2,"readyReplicas":1}})");
        reads("stateful set", "StatefulSet",
              R"({"spec":{"replicas":3,"serviceName":"db"},"status":{"currentReplicas":3}})",
              R"({"spec":{"replicas":3,"serviceName":"db"},"status":{"currentReplicas":3}})");
        // 18446744073709551616 is 2^64, one more than even an unsigned 64-bit integer holds. It
        // must fail at its path and not wrap around to 0 or be clamped.
        fails("daemon set: count beyond 64 bits", "DaemonSet", R"({"status":{"numberReady":18446744073709551616}})",
              "status.numberReady");
        reads(
            "daemon set", "DaemonSet",
            R"({"spec":{"selector":{"matchLabels":{"app":"x"},"matchExpressions":[{"key":"k","operator":"In","values":["a"]}]}}})",
            R"({"spec":{"selector":{"matchLabels":{"app":"x"},"matchExpressions":[{"key":"k","operator":"In","values":["a"]}]}}})");
        // The microseconds would be lost by a conversion to milliseconds, so the text itself has
        // to be what the record returns.
        reads(
            "job: times stay text", "Job",
            R"({"spec":{"completions":1,"parallelism":2},"status":{"active":1,"startTime":"2025-01-01T00:00:00.123456Z"}})",
            R"({"spec":{"completions":1,"parallelism":2},"status":{"active":1,"startTime":"2025-01-01T00:00:00.123456Z"}})");
        // False must be told apart from unset, so suspend is written. Null active is left out, yet
        // status remains as {} because the object was present. The schedule is carried as text
        // without being parsed, so one that is no cron expression passes.
        reads("cron job: suspend false kept, null active absent", "CronJob",
              R"({"spec":{"schedule":"not cron","suspend":false},"status":{"active":null}})",
              R"({"spec":{"schedule":"not cron","suspend":false},"status":{}})");
        // The list is not sorted by name, b stays ahead of a, and the second reference is accepted
        // without a kind. The time "t" shows that this field is not checked as a date either.
        reads("cron job: active references in order", "CronJob",
              R"({"status":{"active":[{"name":"b","kind":"Job"},{"name":"a"}],"lastScheduleTime":"t"}})",
              R"({"status":{"active":[{"name":"b","kind":"Job"},{"name":"a"}],"lastScheduleTime":"t"}})");
        fails("cron job: schedule as number", "CronJob", R"({"spec":{"schedule":5}})", "spec.schedule");
        fails("cron job: suspend as text", "CronJob", R"({"spec":{"suspend":"false"}})", "spec.suspend");

        // Configuration and storage.
        reads("secret: base64 held as sent", "Secret",
              R"({"type":"Opaque","data":{"k":"not base64!"},"stringData":{"a":"b"}})",
              R"({"type":"Opaque","data":{"k":"not base64!"}})");
        // Values under binaryData stay in their base64 form and are not decoded to bytes. The
        // secret row above relies on the same rule: text that is not valid base64 returns
        // unchanged, where a decoding step would fail or alter it. That row also drops stringData.
        reads("config map", "ConfigMap", R"({"data":{"a":"1"},"binaryData":{"b":"AAE="}})",
              R"({"data":{"a":"1"},"binaryData":{"b":"AAE="}})");
        fails("config map: value not text", "ConfigMap", R"({"data":{"a":1}})", "data.a");
        // The order of access modes is kept. The nfs source is dropped here although a Pod volume
        // keeps it: the two specs are modelled separately, so adding a source to one does not add
        // it to the other.
        reads("persistent volume", "PersistentVolume",
              R"({"spec":{"capacity":{"storage":"1Gi"},"accessModes":["ReadWriteOnce","ReadOnlyMany"],
                  "claimRef":{"name":"c","namespace":"ns"},"nfs":{"server":"s"}},"status":{"phase":"Bound"}})",
              R"({"spec":{"capacity":{"storage":"1Gi"},"accessModes":["ReadWriteOnce","ReadOnlyMany"],
                  "claimRef":{"name":"c","namespace":"ns"}},"status":{"phase":"Bound"}})");
        // The selector is not modelled for a claim, so even an empty one is left out, unlike the
        // empty emptyDir of a volume, whose key is modelled.
        reads("persistent volume claim", "PersistentVolumeClaim",
              R"({"spec":{"resources":{"requests":{"storage":"5Gi"}},"selector":{}},"status":{"phase":"Pending"}})",
              R"({"spec":{"resources":{"requests":{"storage":"5Gi"}}},"status":{"phase":"Pending"}})");
        fails("persistent volume claim: access modes as text", "PersistentVolumeClaim",
              R"({"spec":{"accessModes":"ReadWriteOnce"}})", "spec.accessModes");

        // Events and metrics.
        reads("event: empty", "KubeEvent", "{}", "{}");
        // eventTime is not among the modelled keys, so it drops along with the two null
        // timestamps, and what remains is the count and the source. An event without any usable
        // time must still decode.
        reads("event: newer form only", "KubeEvent",
              R"({"eventTime":"2025-01-01T00:00:00.000000Z","firstTimestamp":null,"lastTimestamp":null,"count":3,
                  "source":{"component":"kubelet"}})",
              R"({"count":3,"source":{"component":"kubelet"}})");
        fails("event: count as text", "KubeEvent", R"({"count":"3"})", "count");
        // 3.5 is a JSON number but no integer; it is rejected and not cut down to 3.
        fails("event: count with a fraction", "KubeEvent", R"({"count":3.5})", "count");
        // With the next row this separates "measured, no figures" from "no usage reported": {}
        // comes back as {}, and a missing usage stays missing.
        reads("node metrics: empty usage kept", "NodeMetrics", R"({"usage":{}})", R"({"usage":{}})");
        reads("node metrics: missing usage absent", "NodeMetrics", R"({"window":"10s"})", R"({"window":"10s"})");
        fails("node metrics: usage value a number", "NodeMetrics", R"({"usage":{"cpu":1}})", "usage.cpu");
        // Order is kept as received, b before a, and the second container shows that a container's
        // usage may be absent.
        reads("pod metrics: container order kept", "PodMetrics",
              R"({"containers":[{"name":"b","usage":{"cpu":"1m"}},{"name":"a"}]})",
              R"({"containers":[{"name":"b","usage":{"cpu":"1m"}},{"name":"a"}]})");
        // The element has the wrong type as a whole, so the path stops at its index.
        fails("pod metrics: container not an object", "PodMetrics", R"({"containers":["a"]})", "containers[0]");
        // usedBytes is 2^63 - 1, the largest signed 64-bit value, and must not pass through a
        // double, which would round it to 2^63. Negative figures are accepted as sent, the runtime
        // keeps its empty object, and the pods list is dropped as a key that is not modelled.
        reads("stats summary: runtime without image fs, negative figures", "NodeStatsSummary",
              R"({"node":{"fs":{"capacityBytes":-1,"usedBytes":9223372036854775807},"runtime":{}},"pods":[]})",
              R"({"node":{"fs":{"capacityBytes":-1,"usedBytes":9223372036854775807},"runtime":{}}})");
        // One more than the largest figure in the row above, 2^63, so the two rows mark the exact
        // border of the signed range.
        fails("stats summary: figure beyond 64 bits", "NodeStatsSummary",
              R"({"node":{"fs":{"availableBytes":9223372036854775808}}})", "node.fs.availableBytes");

        // Accounts, definitions and credentials.
        reads("service account: empty", "ServiceAccount", "{}", "{}");
        // The explicit false has to survive: for the token setting, unset and false mean different
        // things in Kubernetes.
        reads("service account", "ServiceAccount", R"({"secrets":[{"name":"t"}],"automountServiceAccountToken":false})",
              R"({"secrets":[{"name":"t"}],"automountServiceAccountToken":false})");
        // The empty versions list is written back because it was present, while validation drops
        // as an unmodelled key. An encoder that left out empty lists would fail here.
        reads("definition: empty versions differ from none", "CustomResourceDefinition",
              R"({"spec":{"group":"g","versions":[],"names":{"plural":"ps","shortNames":["p"]},"validation":{}}})",
              R"({"spec":{"group":"g","versions":[],"names":{"plural":"ps","shortNames":["p"]}}})");
        // The first version keeps its false and the second gains no served key, so the field needs
        // three states: true, false and unset.
        reads("definition: served false kept, absent stays absent", "CustomResourceDefinition",
              R"({"spec":{"versions":[{"name":"v1","served":false},{"name":"v2"}]}})",
              R"({"spec":{"versions":[{"name":"v1","served":false},{"name":"v2"}]}})");
        fails("definition: served as text", "CustomResourceDefinition", R"({"spec":{"versions":[{"served":"true"}]}})",
              "spec.versions[0].served");
        fails("definition: short names as text", "CustomResourceDefinition", R"({"spec":{"names":{"shortNames":"p"}}})",
              "spec.names.shortNames");
        // The apiVersion is kept for this kind, although the first Pod row drops it. The expiry
        // "soon" is carried as text, so checking that it is a date is left to whoever uses the
        // record, and no token is needed for the decode to succeed.
        reads("credential: expiry only", "ExecCredential",
              R"({"apiVersion":"client.authentication.k8s.io/v1","status":{"expirationTimestamp":"soon"}})",
              R"({"apiVersion":"client.authentication.k8s.io/v1","status":{"expirationTimestamp":"soon"}})");
        fails("credential: token as number", "ExecCredential", R"({"status":{"token":1}})", "status.token");

        // Autoscaling, quotas and policies.
        reads("autoscaler: metadata only", "HorizontalPodAutoscaler", R"({"metadata":{"name":"h"}})",
              R"({"metadata":{"name":"h"}})");
        // Each metric keeps its type even if the part that the type refers to is not modelled, so
        // the list keeps its length: ContainerResource is left with the type alone. The scaling
        // policies drop but selectPolicy stays, and in the status the current figures go while the
        // metric's name remains.
        reads("autoscaler: container metrics and scaling policies drop", "HorizontalPodAutoscaler",
              R"({"spec":{"metrics":[{"type":"ContainerResource","containerResource":{"name":"cpu"}},
                  {"type":"Pods","pods":{"metric":{"name":"rps"},"target":{"averageValue":"1k"}}}],
                  "behavior":{"scaleUp":{"policies":[{"type":"Pods","value":4}],"selectPolicy":"Max"}},
                  "minReplicas":1},"status":{"currentMetrics":[{"type":"Pods","pods":{"metric":{"name":"rps"},
                  "current":{"averageValue":"5"}}}]}})",
              R"({"spec":{"metrics":[{"type":"ContainerResource"},{"type":"Pods","pods":{"metric":{"name":"rps"},
                  "target":{"averageValue":"1k"}}}],"behavior":{"scaleUp":{"selectPolicy":"Max"}},"minReplicas":1},
                  "status":{"currentMetrics":[{"type":"Pods","pods":{"metric":{"name":"rps"}}}]}})");
        fails("autoscaler: min replicas as text", "HorizontalPodAutoscaler", R"({"spec":{"minReplicas":"1"}})",
              "spec.minReplicas");
        fails("autoscaler: condition status a number", "HorizontalPodAutoscaler",
              R"({"status":{"conditions":[{"type":"AbleToScale","status":1}]}})", "status.conditions[0].status");
        // The failure lies five steps deep, to show that each level adds its own part to the path,
        // list index included.
        fails("autoscaler: average value a number", "HorizontalPodAutoscaler",
              R"({"spec":{"metrics":[{"type":"Resource","resource":{"name":"cpu","target":{"averageValue":5}}}]}})",
              "spec.metrics[0].resource.target.averageValue");
        reads("quota", "ResourceQuota",
              R"({"spec":{"hard":{"pods":"10"},"scopes":["BestEffort"]},"status":{"used":{"pods":"2"}}})",
              R"({"spec":{"hard":{"pods":"10"},"scopes":["BestEffort"]},"status":{"used":{"pods":"2"}}})");
        fails("quota: hard value a number", "ResourceQuota", R"({"spec":{"hard":{"pods":10}}})", "spec.hard.pods");
        // "default" is a reserved word in C++, so no member can carry that name. The record has to
        // map the JSON key to a member named otherwise, in both directions, and this row catches a
        // mapping that was changed on one side only.
        reads("limit range: default under its own key", "LimitRange",
              R"({"spec":{"limits":[{"type":"Container","default":{"cpu":"1"},"maxLimitRequestRatio":{"cpu":"2"}}]}})",
              R"({"spec":{"limits":[{"type":"Container","default":{"cpu":"1"},"maxLimitRequestRatio":{"cpu":"2"}}]}})");
        // The same kind of field holds a number in one place and text in the other, and each must
        // be written back as the JSON type it came with: 2 must not turn into "2".
        reads("budget: int-or-percent kept as sent", "PodDisruptionBudget",
              R"({"spec":{"minAvailable":2,"maxUnavailable":"50%"},"status":{"disruptionsAllowed":1}})",
              R"({"spec":{"minAvailable":2,"maxUnavailable":"50%"},"status":{"disruptionsAllowed":1}})");
        reads("replication controller: plain selector", "ReplicationController",
              R"({"spec":{"replicas":3,"selector":{"app":"nginx"}},"status":{"fullyLabeledReplicas":3}})",
              R"({"spec":{"replicas":3,"selector":{"app":"nginx"}},"status":{"fullyLabeledReplicas":3}})");
        // This kind takes a flat map from label to text. A matchLabels wrapper is then read as a
        // label called "matchLabels" whose value is an object, which explains why the path ends in
        // that key.
        fails("replication controller: selector as label selector", "ReplicationController",
              R"({"spec":{"selector":{"matchLabels":{"app":"x"}}}})", "spec.selector.matchLabels");

        // Access and admission.
        reads("role: rules kept in order", "Role",
              R"({"rules":[{"verbs":["get"],"apiGroups":[""],"resources":["pods"]},{"nonResourceURLs":["/x"]}]})",
              R"({"rules":[{"verbs":["get"],"apiGroups":[""],"resources":["pods"]},{"nonResourceURLs":["/x"]}]})");
        // A null rules list is left out, while the aggregation is kept with its selectors.
        reads("cluster role: aggregation", "ClusterRole",
              R"({"aggregationRule":{"clusterRoleSelectors":[{"matchLabels":{"a":"b"}}]},"rules":null})",
              R"({"aggregationRule":{"clusterRoleSelectors":[{"matchLabels":{"a":"b"}}]}})");
        fails("role: verbs as text", "Role", R"({"rules":[{"verbs":"get"}]})", "rules[0].verbs");
        reads(
            "binding", "RoleBinding",
            R"({"subjects":[{"kind":"ServiceAccount","name":"b","namespace":"ci"}],"roleRef":{"kind":"Role","name":"r"}})",
            R"({"subjects":[{"kind":"ServiceAccount","name":"b","namespace":"ci"}],"roleRef":{"kind":"Role","name":"r"}})");
        fails("cluster binding: subject name a number", "ClusterRoleBinding", R"({"subjects":[{"name":1}]})",
              "subjects[0].name");
        // The rule's scope, the operations and the port of the service behind the webhook are
        // nested at different depths and all return, so input and output are equal.
        reads("validating webhooks", "ValidatingWebhookConfiguration",
              R"({"webhooks":[{"name":"w","clientConfig":{"service":{"namespace":"n","name":"s","port":443}},
                  "rules":[{"operations":["CREATE"],"scope":"*"}],"timeoutSeconds":5}]})",
              R"({"webhooks":[{"name":"w","clientConfig":{"service":{"namespace":"n","name":"s","port":443}},
                  "rules":[{"operations":["CREATE"],"scope":"*"}],"timeoutSeconds":5}]})");
        fails("mutating webhooks: timeout as text", "MutatingWebhookConfiguration",
              R"({"webhooks":[{"timeoutSeconds":"5"}]})", "webhooks[0].timeoutSeconds");
        // The overhead is not modelled, so it drops although it was present as an empty object.
        reads("runtime class", "RuntimeClass", R"({"handler":"runc","overhead":{}})", R"({"handler":"runc"})");
        fails("priority class: default as text", "PriorityClass", R"({"globalDefault":"false"})", "globalDefault");
        reads("lease", "Lease", R"({"spec":{"holderIdentity":"h","leaseDurationSeconds":15}})",
              R"({"spec":{"holderIdentity":"h","leaseDurationSeconds":15}})");
        // mountOptions drops because the key is not modelled, not because the list is empty; the
        // empty versions list of a definition is kept.
        reads("storage class", "StorageClass", R"({"provisioner":"p","parameters":{"type":"gp3"},"mountOptions":[]})",
              R"({"provisioner":"p","parameters":{"type":"gp3"}})");

        // Cluster and network kinds.
        reads("node: keys in the API's case", "Node",
              R"({"spec":{"podCIDR":"10.0.0.0/24","taints":[{"key":"k","effect":"NoSchedule"}]},
                  "status":{"capacity":null,"nodeInfo":{"machineID":"m","kubeletVersion":"v1.29"}}})",
              R"({"spec":{"podCIDR":"10.0.0.0/24","taints":[{"key":"k","effect":"NoSchedule"}]},
                  "status":{"nodeInfo":{"machineID":"m","kubeletVersion":"v1.29"}}})");
        // Booleans are as strict as numbers: the text "true" is not converted.
        fails("node: unschedulable as text", "Node", R"({"spec":{"unschedulable":"true"}})", "spec.unschedulable");
        reads("namespace", "KubeNamespace", R"({"status":{"phase":"Terminating"}})",
              R"({"status":{"phase":"Terminating"}})");
        // Both forms occur in one list, and each port keeps its own JSON type, 8080 as a number
        // and "https" as text. The plain port field is stricter, as the next row shows.
        reads(
            "service: target port a number or a name", "Service",
            R"({"spec":{"ports":[{"port":80,"targetPort":8080},{"port":443,"targetPort":"https"}],"clusterIP":"None"}})",
            R"({"spec":{"ports":[{"port":80,"targetPort":8080},{"port":443,"targetPort":"https"}],"clusterIP":"None"}})");
        fails("service: port as text", "Service", R"({"spec":{"ports":[{"port":"80"}]}})", "spec.ports[0].port");
        // A backend that points at a resource becomes {} instead of making the whole ingress fail,
        // so the path "/" stays listed. The second path has no path key and gains none.
        reads("ingress: other backend forms drop", "Ingress",
              R"({"spec":{"rules":[{"host":"a","http":{"paths":[{"path":"/","backend":{"resource":{"kind":"X"}}},
                  {"backend":{"service":{"name":"s","port":{"name":"http"}}}}]}}]}})",
              R"({"spec":{"rules":[{"host":"a","http":{"paths":[{"path":"/","backend":{}},
                  {"backend":{"service":{"name":"s","port":{"name":"http"}}}}]}}]}})");
        fails("ingress: port number as text", "Ingress",
              R"({"spec":{"defaultBackend":{"service":{"name":"s","port":{"number":"80"}}}}})",
              "spec.defaultBackend.service.port.number");
        reads("ingress class", "IngressClass",
              R"({"spec":{"controller":"c","parameters":{"kind":"K","scope":"Cluster"}}})",
              R"({"spec":{"controller":"c","parameters":{"kind":"K","scope":"Cluster"}}})");
        reads("endpoints", "Endpoints",
              R"({"subsets":[{"addresses":[{"ip":"10.0.0.1","targetRef":{"kind":"Pod","name":"p","namespace":"n"}}],
                  "ports":[{"port":80,"appProtocol":"http"}]}]})",
              R"({"subsets":[{"addresses":[{"ip":"10.0.0.1","targetRef":{"kind":"Pod","name":"p","namespace":"n"}}],
                  "ports":[{"port":80,"appProtocol":"http"}]}]})");
        fails("endpoints: port as text", "Endpoints", R"({"subsets":[{"ports":[{"port":"80"}]}]})",
              "subsets[0].ports[0].port");
        // Null readiness is left out while serving stays, so a reader can tell "unknown" from
        // false. The unmodelled newField shows that an extra top-level key does not stop the
        // decode.
        reads(
            "endpoint slice", "EndpointSlice",
            R"({"addressType":"IPv4","endpoints":[{"addresses":["10.0.0.1"],"conditions":{"ready":null,"serving":true},
                  "hints":{"forZones":[{"name":"a"}]}}],"ports":[{"port":80}],"newField":1})",
            R"({"addressType":"IPv4","endpoints":[{"addresses":["10.0.0.1"],"conditions":{"serving":true},
                  "hints":{"forZones":[{"name":"a"}]}}],"ports":[{"port":80}]})");
        // Four ports, four outcomes: 8080 stays a number, "http" stays text, 8.5 is neither an
        // integer nor text and is written as null, and a null port is treated as absent and leaves
        // {}. The list keeps its length throughout. The "to" key drops because it is placed under
        // an ingress rule, while the next row shows it being read under egress.
        reads(
            "network policy: ports held as sent, a fraction as null", "NetworkPolicy",
            R"({"spec":{"ingress":[{"to":[{}],"ports":[{"port":8080},{"port":"http"},{"port":8.5},{"port":null}]}]}})",
            R"({"spec":{"ingress":[{"ports":[{"port":8080},{"port":"http"},{"port":null},{}]}]}})");
        fails("network policy: cidr a number", "NetworkPolicy",
              R"({"spec":{"egress":[{"to":[{"ipBlock":{"cidr":10}}]}]}})", "spec.egress[0].to[0].ipBlock.cidr");
    }

    // Runs once per row of kinds_data. A failed check returns from the function at once, so later
    // lines may rely on the earlier checks, for instance on the document being there.
    void kinds()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, json);
        QFETCH(QByteArray, encoded);
        QFETCH(QString, errorPath);

        // The local variable named json does not hide the namespace here: a name in front of :: is
        // looked up among namespaces, types and templates only.
        auto document = json::Document::parse(json);
        // Checked apart from the decode, so that a typing mistake in a row's JSON is not mistaken
        // for a decoding failure, which in a failure row could otherwise look like the expected
        // result.
        QVERIFY2(document, "fixture is not JSON");
        // QMap::value returns an empty std::function for an unknown key, and calling that throws
        // std::bad_function_call. This check turns a kind without a table entry into a readable
        // failure that names it.
        QVERIFY2(roundTrips().contains(kind), qPrintable(kind));
        const auto result = roundTrips().value(kind)(document->root());
        if (errorPath.isNull()) {
            // error() may be called only on a result without a value, so the message is built
            // behind a condition of its own and does not depend on when the macro evaluates it.
            QVERIFY2(result, qPrintable(result ? QString() : result.error().description()));
            // QJsonObject comparison ignores the order of keys but not the order of array
            // elements. Rows may therefore write keys in any order, while lists of ports,
            // conditions or rules have to match element by element.
            QCOMPARE(*result, QJsonDocument::fromJson(encoded).object());
        } else {
            QVERIFY2(!result, "decoded but should fail");
            // Only the path is compared, not the wording of the error, so messages for single
            // objects can change without touching the rows.
            QCOMPARE(result.error().pathText(), errorPath);
        }
    }

    void aBadItemIsSkippedCountedAndLoggedOnce()
    {
        // Four items, of which the second and fourth are bad in different ways: a restart count
        // sent as text deep inside the status, and a name that is a number. Good and bad alternate
        // so that skipping one must not disturb the item after it.
        const auto list = decodeList<Pod>(R"({"kind":"PodList","items":[
            {"metadata":{"name":"a"}},
            {"metadata":{"name":"b"},"status":{"containerStatuses":[{"restartCount":"3"}]}},
            {"metadata":{"name":"c"}},
            {"metadata":{"name":7}}]})");
        QVERIFY(list);
        // The surviving items close up: c was third in the JSON and is now at index 1. An index
        // into items is therefore not an index into the list as it was sent.
        QCOMPARE(list->items.size(), 2);
        QCOMPARE(*list->items[0].metadata->name, "a");
        QCOMPARE(*list->items[1].metadata->name, "c");
        QCOMPARE(list->skippedItems, 2);
        // The path uses the position in the JSON, items[1], and belongs to the first failure. The
        // later one, at items[3], is counted but its path is not held here.
        QCOMPARE(list->firstSkipped->pathText(), "items[1].status.containerStatuses[0].restartCount");
        // Two skipped items give one line, not two, so a large list full of bad items does not
        // flood the log.
        QCOMPARE(lines().size(), 1);
        QCOMPARE(lines()[0].tag, "K8sClient");
        // The start of the text ties the count to the list's own kind and to the total of items
        // sent, 4, not to the 2 that are left. What follows is not checked.
        QVERIFY2(lines()[0].text.startsWith("PodList: skipped 2 of 4 items"), qPrintable(lines()[0].text));
    }

    // Pods of one workload listed together hold one copy of their containers, as a cluster
    // sets them out (several containers, each with its environment, ports, resources, mounts
    // and probes); a pod whose containers differ in one value has its own, whose parts still
    // share the equal ones'.
    void podsOfOneListingShareTheirContainers()
    {
        // Builds a container that varies in three values, while the environment, resources and
        // mounts are the same for all calls. The port goes into both the ports and the probe, so
        // web and sidecar differ in these parts as well as in name and image.
        const auto container = [](const QString &name, int port, const QString &image) {
            QJsonArray env;
            for (int e = 0; e < 6; ++e)
                env.append(QJsonObject{{"name", QStringLiteral("SETTING_%1").arg(e)},
                                       {"value", QStringLiteral("value-%1").arg(e)}});
            return QJsonObject{
                {"name", name},
                {"image", image},
                {"ports", QJsonArray{QJsonObject{{"containerPort", port}, {"protocol", "TCP"}}}},
                {"env", env},
                {"resources", QJsonObject{{"requests", QJsonObject{{"cpu", "100m"}, {"memory", "128Mi"}}},
                                          {"limits", QJsonObject{{"cpu", "500m"}, {"memory", "512Mi"}}}}},
                {"volumeMounts", QJsonArray{QJsonObject{{"name", "token"}, {"mountPath", "/var/run/token"}}}},
                {"readinessProbe", QJsonObject{{"httpGet", QJsonObject{{"path", "/healthz"}, {"port", port}}}}}};
        };
        QJsonArray items;
        // The first two pods are equal in their containers and the third differs in the image of
        // one, the smallest change that must break the sharing of the list. The loop variable is a
        // QString, so each literal is converted as it is taken from the braces.
        for (const QString image : {"web:1.0", "web:1.0", "web:1.1"}) {
            // The size is read before the append takes place, so the pods are named web-0, web-1
            // and web-2. Names differ on purpose: sharing containers must not depend on the whole
            // pod being equal.
            items.append(QJsonObject{
                {"metadata", QJsonObject{{"name", QStringLiteral("web-%1").arg(items.size())}}},
                {"spec", QJsonObject{{"containers", QJsonArray{container("web", 8080, image),
                                                                 container("sidecar", 9090, "proxy:2")}}}}});
        }
        // The objects are written out to bytes first, so nothing is shared from the start through
        // the QJson values; sharing found below comes from decodeList itself.
        const auto list =
            decodeList<Pod>(QJsonDocument(QJsonObject{{"kind", "PodList"}, {"items", items}}).toJson());
        QVERIFY(list);
        QCOMPARE(list->items.size(), 3);
        // Returns the list by value. That does not disturb the test, because isSharedWith compares
        // the storage behind the copies, and copying an implicitly shared list does not duplicate
        // it.
        const auto containersOf = [&](int i) { return *list->items[i].spec->containers; };
        QCOMPARE(containersOf(0).size(), 2);
        // Equal content would not be enough here; the check is that both pods refer to the same
        // storage.
        QVERIFY(containersOf(0).isSharedWith(containersOf(1)));
        QVERIFY(!containersOf(0).isSharedWith(containersOf(2)));
        // Sharing must not go too far: the third pod still reports its own image and not that of
        // the list seen first.
        QCOMPARE(*containersOf(2).first().image, QStringLiteral("web:1.1"));
        QCOMPARE(containersOf(2).last().env->size(), 6);
        // Their own containers still hold the resources every pod of the listing sets alike.
        QVERIFY(containersOf(2).first().resources.sharesWith(containersOf(0).first().resources));
        // Looks at the content as well, since two handles could share something that is wrong or
        // empty.
        QCOMPARE(containersOf(2).first().resources->limits->value("memory"), QStringLiteral("512Mi"));
    }

    // Pods whose conditions differ only in their transition times share one list of them, and
    // each still writes its own times; a time in another form keeps the list its own.
    void podsShareConditionsButKeepTheirTimes()
    {
        // The first two have whole seconds and differ only in value; the third has half a second
        // and so a different form, which decides whether the list can be shared.
        const QStringList times{"2026-01-01T08:00:00Z", "2026-01-02T09:30:15Z", "2026-01-02T09:30:15.5Z"};
        QJsonArray items;
        // The time also serves as the pod's name. The second condition has no time at all, so each
        // pod mixes a timed and an untimed condition.
        for (const QString &time : times)
            items.append(QJsonObject{
                {"metadata", QJsonObject{{"name", time}}},
                {"status", QJsonObject{{"conditions",
                                        QJsonArray{QJsonObject{{"type", "Initialized"},
                                                               {"status", "True"},
                                                               {"lastTransitionTime", time}},
                                                   QJsonObject{{"type", "Ready"}, {"status", "True"}}}}}}});
        const auto list =
            decodeList<Pod>(QJsonDocument(QJsonObject{{"kind", "PodList"}, {"items", items}}).toJson());
        QVERIFY(list);
        QCOMPARE(list->items.size(), 3);
        const auto conditionsOf = [&](int i) { return *list->items[i].status->conditions; };
        // The two lists are one storage although their times differ, so code that reads conditions
        // from a pod cannot expect the pod's own times to sit in this list. The loop below gets
        // them by encoding the pod.
        QVERIFY(conditionsOf(0).isSharedWith(conditionsOf(1)));
        QVERIFY(!conditionsOf(0).isSharedWith(conditionsOf(2)));
        for (int i = 0; i < 3; ++i) {
            // Encodes the pod as a whole, because that is where the shared conditions and the
            // pod's own times come together again.
            const QJsonArray written =
                json::toJson(list->items[i]).value("status").toObject().value("conditions").toArray();
            QCOMPARE(written.size(), 2);
            // For pods 0 and 1 this proves that sharing did not give one pod the other's time, and
            // for pod 2 that the fraction ".5" comes back as written.
            QCOMPARE(written[0].toObject().value("lastTransitionTime").toString(), times[i]);
            // The times have to be put back at the right condition. A time shifted by one place,
            // or an empty one written for Ready, would fail here.
            QVERIFY(!written[1].toObject().contains("lastTransitionTime"));
        }
    }

    // The pages of a list decoded against held objects, joined: every item in the list's order,
    // each held one the held object itself, the decoded ones in their order among themselves.
    void pagesDecodedAgainstHeldObjectsJoinInOrder()
    {
        // Stands in for what a caller already has from an earlier listing, keyed by uid. The
        // pointers are kept so that identity, and not just equality, can be checked at the end.
        QHash<QString, std::shared_ptr<const Pod>> held;
        for (const QString uid : {"a", "b", "c"}) {
            Pod pod;
            pod.metadata = ObjectMeta{};
            pod.metadata->uid = uid;
            pod.metadata->name = uid;
            pod.metadata->resourceVersion = QStringLiteral("1");
            held.insert(uid, std::make_shared<const Pod>(pod));
        }
        // Answers with the held object only if both uid and version match, and with null
        // otherwise, which makes the list decode the item afresh. The object is tested first,
        // since an unknown uid gives a null pointer that must not be dereferenced.
        const HeldObjects<Pod> heldObjects = [&](const QString &uid, const QString &version) {
            const std::shared_ptr<const Pod> object = held.value(uid);
            return object && object->metadata->resourceVersion == version ? object : nullptr;
        };
        // Builds one page from pairs of uid and version. The name gets the suffix "-listed", which
        // the held pods lack, so the name alone tells later whether an item was taken from the
        // held objects or decoded.
        const auto page = [&](const QList<std::pair<QString, QString>> &pods) {
            QJsonArray items;
            for (const auto &[uid, version] : pods)
                items.append(QJsonObject{{"metadata", QJsonObject{{"uid", uid},
                                                                  {"name", uid + QStringLiteral("-listed")},
                                                                  {"resourceVersion", version}}}});
            auto list = decodeList<Pod>(QJsonDocument(QJsonObject{{"items", items}}).toJson(), heldObjects);
            // A page that fails to decode yields no items, which then shows as a gap in the order
            // compared below.
            return list ? list->takeListed() : ListItems<Pod>();
        };
        // Decoded only, mixed, held only, decoded only: each way two pages can meet.
        ListItems<Pod> joined = page({{"d", "1"}, {"e", "1"}});
        // a matches the held version and is reused, f is unknown, and b is held at version 1 but
        // listed at 2, so it has to be decoded. One page thus holds both sorts, with a held item
        // in front of decoded ones.
        joined.append(page({{"a", "1"}, {"f", "1"}, {"b", "2"}}));
        joined.append(page({{"c", "1"}}));
        joined.append(page({{"g", "1"}}));

        QStringList order;
        for (const Pod &pod : joined)
            order.append(*pod.metadata->name);
        // A bare "a" and "c" are the held objects, while "b-listed" shows that the outdated b was
        // replaced by the listed one. The order is that of the pages, not held and decoded items
        // in separate groups.
        QCOMPARE(order, QStringList({"d-listed", "e-listed", "a", "f-listed", "b-listed", "c", "g-listed"}));
        QStringList decoded;
        for (const Pod &pod : joined.decoded())
            decoded.append(*pod.metadata->uid);
        // The decoded items on their own, without a and c, still in list order across all four
        // pages.
        QCOMPARE(decoded, QStringList({"d", "e", "f", "b", "g"}));
        // Walks the joined list by position and checks three views against each other: the item,
        // the held pointer and the index among the decoded items.
        for (qsizetype i = 0; i < joined.size(); ++i) {
            const QString uid = *joined.at(i).metadata->uid;
            const bool isHeld = uid == "a" || uid == "c";
            // Comparing shared pointers compares addresses, so a copy of the held pod with equal
            // content would fail. Decoded items must give null here.
            QCOMPARE(joined.heldAt(i), isHeld ? held.value(uid) : nullptr);
            // Positions and decoded indexes drift apart: b is at position 4 but is decoded item 3,
            // because a before it was held. f was the first decoded item of its own page and must
            // become 2 after the join, so append has to shift the indexes by what is already
            // there. Held items give -1.
            QCOMPARE(joined.decodedIndexAt(i), isHeld ? -1 : decoded.indexOf(uid));
        }
    }

    // Covers the part of a list around its items: its kind, its paging metadata and the items key
    // itself. Problems there fail the whole list, in contrast to a bad item, which is skipped.
    void listEnvelope_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("error"); // empty when the list reads
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("empty items, nothing else")
            << QByteArray(R"({"items":[]})") << QString() << QByteArray(R"({"items":[]})");
        // The continue token and the remaining count are what a caller needs to fetch the next
        // page, so both must survive; selfLink is not modelled and drops.
        QTest::newRow("paging kept")
            << QByteArray(
                   R"({"kind":"PodList","metadata":{"continue":"tok","remainingItemCount":12,"selfLink":"x"},"items":[]})")
            << QString()
            << QByteArray(R"({"kind":"PodList","metadata":{"continue":"tok","remainingItemCount":12},"items":[]})");
        // Unlike most keys, items is required. A missing key is reported at the object that lacks
        // it, here the root, which the text shows as <root>.
        QTest::newRow("no items") << QByteArray(R"({"kind":"PodList"})")
                                  << "Missing key 'items': No value associated with key \"items\". @ <root>"
                                  << QByteArray();
        // Null differs from missing in both kind of error and place: the path now names items.
        // Neither is taken as an empty list, which would make a broken answer look like a
        // namespace without pods.
        QTest::newRow("null items") << QByteArray(R"({"items":null})")
                                    << "Value not found for Array: Expected Array value but found null instead. @ items"
                                    << QByteArray();
        QTest::newRow("items not a list") << QByteArray(R"({"items":{}})")
                                          << "Type mismatch for Array: Expected to decode Array but found a "
                                             "dictionary instead. @ items"
                                          << QByteArray();
        // The items are fine, but a bad count in the metadata still fails the list. The path has
        // no items part, which tells this case from a skipped item.
        QTest::newRow("bad list metadata") << QByteArray(R"({"metadata":{"remainingItemCount":"12"},"items":[]})")
                                           << "Type mismatch for Int64: Expected to decode Int64 but found a string "
                                              "instead. @ metadata.remainingItemCount"
                                           << QByteArray();
        // The text breaks off inside the array, so this error comes from parsing. Just the start
        // of the message is given, and listEnvelope compares only that much.
        QTest::newRow("not JSON") << QByteArray(R"({"items":[)") << "Data corrupted" << QByteArray();
    }

    void listEnvelope()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        QFETCH(QByteArray, encoded);
        // A list body is read item by item; a list inside a parsed document reads the same.
        const auto list = decodeList<Pod>(json);
        const auto parsed = json::Document::parse(json);
        // Both arms of the conditional need one common type, so the parse error is wrapped in the
        // full std::expected by hand. This way a text that does not parse ends in the same kind of
        // result as one that parses but does not decode.
        const auto inDocument = parsed
            ? json::decode<KubeList<Pod>>(parsed->root())
            : std::expected<KubeList<Pod>, json::DecodeError>(std::unexpected(parsed.error()));
        // Looping over the two addresses compiles only as long as both ways of reading give
        // exactly the same type. Each check then applies to both, so a message or path that
        // differs between them fails the row.
        for (const auto *result : {&list, &inDocument}) {
            if (error.isEmpty()) {
                QVERIFY2(*result, qPrintable(*result ? QString() : result->error().description()));
                // Encoding is checked for the envelope too: the key metadata must be missing when
                // the list had none.
                QCOMPARE((*result)->toJson(), QJsonDocument::fromJson(encoded).object());
            } else {
                QVERIFY(!*result);
                // A prefix is enough, so a row may give the full message or only its stable start.
                QVERIFY2(result->error().description().startsWith(error), qPrintable(result->error().description()));
            }
        }
        // Errors of the envelope are returned to the caller and not logged as well, and reading an
        // intact list is silent. A line is expected only when items are skipped.
        QVERIFY(lines().isEmpty());
    }
};

OBRE_TEST(KubernetesDecodingTest)
#include "KubernetesDecodingTest.moc"
