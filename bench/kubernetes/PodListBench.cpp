// Decoding the pod list of a large cluster: 20,000 pods, about 100 MB of JSON as the API
// server sends it (managed fields, annotations, several containers, statuses).
#include "BenchMeters.h"
#include "kubernetes/models/KubeList.h"
#include "kubernetes/models/Pod.h"

#include <QByteArray>
#include <QFile>

#include <benchmark/benchmark.h>

#include <malloc.h>

using namespace obre;
using namespace obre::kube;
using namespace obre::bench;

namespace {

// Both `podList` and the check after decoding use this count. It also bounds arithmetic in the
// generators: `pod * 104729` in `containerStatus` is an int product, 2,094,475,271 for pod 19,999,
// and would overflow from pod 20,506 on.
constexpr int podCount = 20'000;

// One container's spec and status, numbered within its pod.
QByteArray container(int pod, int index)
{
    const QByteArray n = QByteArray::number(index);
    const QByteArray p = QByteArray::number(pod);
    QByteArray env;
    // The comma precedes each entry but the first. Pod 12 gets SETTING_0 = "value-12-0", so the
    // values differ from pod to pod.
    for (int e = 0; e < 4; ++e)
        env += (e ? "," : "") + QByteArray(R"({"name":"SETTING_)") + QByteArray::number(e) + R"(","value":"value-)" + p
            + "-" + QByteArray::number(e) + R"("})";
    // The leading comma relies on the loop above having written at least one entry. This entry has
    // `valueFrom` in place of `value`, so the decoder meets both shapes.
    env += R"(,{"name":"DB_PASSWORD","valueFrom":{"secretKeyRef":{"name":"db-credentials","key":"password"}}})";
    // Neighbouring raw literals are joined before any `+` applies, so a line break between two of
    // them adds nothing to the JSON. The image tag cycles through 50 values: pod 123 gets 1.24.23.
    return R"({"name":"app-)" + n + R"(","image":"registry.example.com/shop/service-)" + n + R"(:1.24.)"
        + QByteArray::number(pod % 50)
        + R"(","command":["/bin/service"],"args":["--port=8080",)"
          R"("--log-level=info","--config=/etc/service/config.yaml"],"ports":[{"name":"http","containerPort":8080,)"
          R"("protocol":"TCP"},{"name":"metrics","containerPort":9090,"protocol":"TCP"}],"env":[)"
        + env
        + R"(],"resources":{"requests":{"cpu":"250m","memory":"256Mi"},"limits":{"cpu":"1","memory":"512Mi"}},)"
          R"("volumeMounts":[{"name":"config","mountPath":"/etc/service","readOnly":true},{"name":"kube-api-access-)"
        + p
        + R"(","mountPath":"/var/run/secrets/kubernetes.io/serviceaccount","readOnly":true}],)"
          R"("livenessProbe":{"httpGet":{"path":"/healthz","port":8080,"scheme":"HTTP"},"initialDelaySeconds":10,)"
          R"("timeoutSeconds":1,"periodSeconds":10,"successThreshold":1,"failureThreshold":3},)"
          R"("readinessProbe":{"httpGet":{"path":"/ready","port":8080,"scheme":"HTTP"},"timeoutSeconds":1,)"
          R"("periodSeconds":5,"successThreshold":1,"failureThreshold":3},"terminationMessagePath":)"
          R"("/dev/termination-log","terminationMessagePolicy":"File","imagePullPolicy":"IfNotPresent",)"
          R"("securityContext":{"allowPrivilegeEscalation":false,"readOnlyRootFilesystem":true,)"
          R"("runAsNonRoot":true,"capabilities":{"drop":["ALL"]}}})";
}

// The status carries the same "app-N" name as the container built from the same index. `'a' +
// index` gives a valid hex digit only for indexes 0 to 5. The container ids are hex numbers padded
// on the left to 64 digits: pod 1, index 0 ends its last state's id in 1eef (7919) after 60 zeros.
QByteArray containerStatus(int pod, int index)
{
    const QByteArray n = QByteArray::number(index);
    return R"({"name":"app-)" + n
        + R"(","state":{"running":{"startedAt":"2025-03-01T09:15:42Z"}},)"
          R"("lastState":{"terminated":{"exitCode":137,"reason":"OOMKilled","startedAt":"2025-02-28T09:15:42Z",)"
          R"("finishedAt":"2025-03-01T09:15:40Z","containerID":"containerd://)"
        + QByteArray::number(pod * 7919 + index, 16).rightJustified(64, '0') + R"("}},"ready":true,"restartCount":)"
        + QByteArray::number(pod % 7) + R"(,"image":"registry.example.com/shop/service-)" + n
        + R"(:1.24.3","imageID":"registry.example.com/shop/service@sha256:)" + QByteArray(64, 'a' + index)
        + R"(","containerID":"containerd://)" + QByteArray::number(pod * 104729 + index, 16).rightJustified(64, '0')
        + R"(","started":true})";
}

// The raw literals keep the backslashes, so the JSON holds escaped quotes inside its keys, as in
// "k:{\"name\":\"app-0\"}", and the parser has to unescape them.
QByteArray managedFields(int containers)
{
    QByteArray fields = R"([{"manager":"kube-controller-manager","operation":"Update","apiVersion":"v1",)"
                        R"("time":"2025-03-01T09:15:40Z","fieldsType":"FieldsV1","fieldsV1":{"f:metadata":{)"
                        R"("f:generateName":{},"f:labels":{".":{},"f:app":{},"f:pod-template-hash":{},"f:tier":{}},)"
                        R"("f:ownerReferences":{".":{},"k:{\"uid\":\"6b1c\"}":{}}},"f:spec":{"f:containers":{)";
    for (int c = 0; c < containers; ++c)
        fields += (c ? "," : "") + QByteArray(R"("k:{\"name\":\"app-)") + QByteArray::number(c)
            + R"(\"}":{".":{},"f:args":{},"f:command":{},"f:env":{".":{},"k:{\"name\":\"SETTING_0\"}":{".":{},)"
              R"("f:name":{},"f:value":{}}},"f:image":{},"f:imagePullPolicy":{},"f:livenessProbe":{".":{},)"
              R"("f:failureThreshold":{},"f:httpGet":{".":{},"f:path":{},"f:port":{},"f:scheme":{}}},)"
              R"("f:name":{},"f:ports":{".":{},"k:{\"containerPort\":8080,\"protocol\":\"TCP\"}":{".":{},)"
              R"("f:containerPort":{},"f:name":{},"f:protocol":{}}},"f:resources":{".":{},"f:limits":{},)"
              R"("f:requests":{}},"f:volumeMounts":{}})";
    fields += R"(},"f:dnsPolicy":{},"f:enableServiceLinks":{},"f:restartPolicy":{},"f:schedulerName":{},)"
              R"("f:securityContext":{},"f:terminationGracePeriodSeconds":{},"f:volumes":{}}}}])";
    return fields;
}

QByteArray pod(int i)
{
    const QByteArray n = QByteArray::number(i);
    // Pods 0, 4, 8 and so on have two containers and the rest one: 25,000 containers over the
    // 20,000 pods.
    const int containers = 1 + (i % 4 == 0 ? 1 : 0);
    // The cast makes the product 64 bits wide; it stays far below overflow, so different pods get
    // different uids. The 32 hex digits are cut 8-4-4-4-12 below: pod 1 becomes
    // 00000000-0000-0000-0000-00009e3779b1.
    const QByteArray uid = QByteArray::number(quint64(i) * 2654435761u, 16).rightJustified(32, '0');
    QByteArray specContainers, statuses;
    // Spec and status entries grow in one loop, so they agree in number, order and names.
    for (int c = 0; c < containers; ++c) {
        specContainers += (c ? "," : "") + container(i, c);
        statuses += (c ? "," : "") + containerStatus(i, c);
    }
    // The index spreads the pods over 40 namespaces and 200 nodes. Dividing by 250 and taking the
    // remainder keeps each pod IP distinct and its octets in range: pod 19,999 gets 10.244.79.249.
    return R"({"metadata":{"name":"service-)" + n + R"(-7d9f8b6c5d-x)" + n + R"(","generateName":"service-)" + n
        + R"(-7d9f8b6c5d-","namespace":"team-)" + QByteArray::number(i % 40) + R"(","uid":")" + uid.left(8) + "-"
        + uid.mid(8, 4) + "-" + uid.mid(12, 4) + "-" + uid.mid(16, 4) + "-" + uid.mid(20, 12)
        + R"(","resourceVersion":")" + QByteArray::number(100000 + i)
        + R"(","creationTimestamp":"2025-03-01T09:15:40Z","labels":{"app":"service-)" + n
        + R"(","pod-template-hash":"7d9f8b6c5d","tier":"backend","app.kubernetes.io/part-of":"shop"},)"
          R"("annotations":{"kubectl.kubernetes.io/restartedAt":"2025-03-01T09:00:00Z",)"
          R"("prometheus.io/scrape":"true","prometheus.io/port":"9090"},"ownerReferences":[{"apiVersion":"apps/v1",)"
          R"("kind":"ReplicaSet","name":"service-)"
        + n + R"(-7d9f8b6c5d","uid":"6b1c","controller":true,"blockOwnerDeletion":true}],"managedFields":)"
        + managedFields(1) + R"(},"spec":{"volumes":[{"name":"config","configMap":{"name":"service-)" + n
        + R"(-config","defaultMode":420}},{"name":"kube-api-access-)" + n
        + R"(","projected":{"sources":[{"serviceAccountToken":{"expirationSeconds":3607,"path":"token"}},)"
          R"({"configMap":{"name":"kube-root-ca.crt","items":[{"key":"ca.crt","path":"ca.crt"}]}}],"defaultMode":420}}],)"
          R"("containers":[)"
        + specContainers
        + R"(],"restartPolicy":"Always","terminationGracePeriodSeconds":30,"dnsPolicy":"ClusterFirst",)"
          R"("serviceAccountName":"service","serviceAccount":"service","nodeName":"node-)"
        + QByteArray::number(i % 200)
        + R"(","securityContext":{},"schedulerName":"default-scheduler","tolerations":[{"key":)"
          R"("node.kubernetes.io/not-ready","operator":"Exists","effect":"NoExecute","tolerationSeconds":300},)"
          R"({"key":"node.kubernetes.io/unreachable","operator":"Exists","effect":"NoExecute","tolerationSeconds":300}],)"
          R"("priority":0,"enableServiceLinks":true,"preemptionPolicy":"PreemptLowerPriority"},"status":{"phase":)"
          R"("Running","conditions":[{"type":"Initialized","status":"True","lastProbeTime":null,"lastTransitionTime":)"
          R"("2025-03-01T09:15:40Z"},{"type":"Ready","status":"True","lastProbeTime":null,"lastTransitionTime":)"
          R"("2025-03-01T09:15:43Z"},{"type":"ContainersReady","status":"True","lastProbeTime":null,)"
          R"("lastTransitionTime":"2025-03-01T09:15:43Z"},{"type":"PodScheduled","status":"True","lastProbeTime":null,)"
          R"("lastTransitionTime":"2025-03-01T09:15:40Z"}],"hostIP":"10.0.)"
        + QByteArray::number(i % 200) + R"(.1","podIP":"10.244.)" + QByteArray::number(i / 250) + "."
        + QByteArray::number(i % 250) + R"(","podIPs":[{"ip":"10.244.)" + QByteArray::number(i / 250) + "."
        + QByteArray::number(i % 250) + R"("}],"startTime":"2025-03-01T09:15:40Z","containerStatuses":[)" + statuses
        + R"(],"qosClass":"Burstable"}})";
}

// Built at the first call and kept until the process ends; callers get a reference to the one
// body, whose spare capacity stays with it.
const QByteArray &podList()
{
    static const QByteArray body = [] {
        QByteArray out = R"({"kind":"PodList","apiVersion":"v1","metadata":{"resourceVersion":"987654"},"items":[)";
        // Allocating up front spares the repeated growing and copying of a very large buffer. It
        // is no limit: a longer body would still be appended correctly.
        out.reserve(110 * 1024 * 1024);
        for (int i = 0; i < podCount; ++i) {
            if (i)
                out += ',';
            out += pod(i);
        }
        out += "]}";
        // Room for the parser's padding, as the client leaves in a response body.
        out.reserve(out.size() + 64);
        return out;
    }();
    return body;
}

// glibc counts blocks carved from its arenas (`uordblks`) apart from large ones mapped on their
// own (`hblkhd`), so both are needed for the total.
qint64 heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

// Times only `decodeList`; preparing, checking, measuring and freeing happen while the timer is
// paused. The memory variables are overwritten in each round, so the counters report the last
// round, not an average.
void BM_DecodePodList(benchmark::State &state)
{
    // Fetched ahead of the loop, so generating the JSON falls outside the timing and the body is
    // already in the baseline.
    const QByteArray &body = podList();
    qint64 listBytes = 0;
    qint64 peakBytes = 0;
    qint64 baselineBytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Gives freed pages of the previous round back to the system. Left resident, they would
        // raise the baseline and be reused by the decoder, making the growth look too small.
        malloc_trim(0);
        resetPeakResident();
        baselineBytes = residentBytes();
        const qint64 before = heapInUse();
        state.ResumeTiming();

        auto list = decodeList<Pod>(body);

        state.PauseTiming();
        // `!list` has to come first, as the other tests dereference it. A decode that dropped pods
        // would be quicker and smaller, so it ends the benchmark with an error instead of giving
        // figures.
        if (!list || list->items.size() != podCount || list->skippedItems != 0) {
            state.SkipWithError("the pod list did not decode whole");
            return;
        }
        // Taken while the list is still alive; the body counts in both readings and cancels out.
        listBytes = heapInUse() - before;
        peakBytes = peakResidentBytes();
        benchmark::DoNotOptimize(list->items.back().totalRestarts());
        {
            // The inner scope destroys the pods here, with the timer paused. Otherwise they would
            // be freed at the end of the iteration, after timing has resumed.
            const auto discarded = std::move(*list);
        }
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * body.size());
    state.counters["input_MB"] = double(body.size()) / 1e6;
    state.counters["decoded_list_MB"] = double(listBytes) / 1e6;
    // The process's growth while decoding: the parsed document and the list together.
    state.counters["peak_growth_MB"] = double(peakBytes - baselineBytes) / 1e6;
    // The whole process at its peak, the JSON body included, unlike the growth above.
    state.counters["peak_resident_MB"] = double(peakBytes) / 1e6;
}
// A fixed count keeps the library from choosing its own number of rounds by running time.
BENCHMARK(BM_DecodePodList)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
