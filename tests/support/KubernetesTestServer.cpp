/*
 * Answers Kubernetes API requests from objects held in memory, keyed by resource and then by
 * "namespace/name". Routes set up at construction check credentials, and resource paths go on to
 * serveResource(), which picks the list, watch, log or write handler. Writes end in upsert() or
 * remove(), which take the next resource version, drop the cached JSON and send an event both to
 * the history and to open watches. Lists read the maps in key order, while a watch replays history
 * and then stays registered for later events. Tests drive the same state directly, to load data,
 * force failures or cut streams.
 */
#include "KubernetesTestServer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QPointer>
#include <QRandomGenerator>
#include <QThreadPool>
#include <QTimer>
#include <QUuid>

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace obre::test {

namespace {

// The same code goes into the HTTP status and the body's "code", so the two cannot disagree.
HttpResponse statusResponse(int code, const QString &reason, const QString &message)
{
    return HttpResponse::json(kubernetesStatus(code, reason, message), code);
}

// Compact JSON has no raw line breaks, so the newline added here marks where one event ends and
// the next begins in a watch stream.
QByteArray eventLine(const QString &type, const QJsonObject &object)
{
    return QJsonDocument(QJsonObject{{"type", type}, {"object", object}}).toJson(QJsonDocument::Compact) + '\n';
}

// A pod as a real cluster lists it: owner, labels, two containers with their settings, and
// the status the kubelet reports.
QJsonObject dataSetPod(int i, int namespaces, int nodes)
{
    // Everything in the pod follows from its index, so the same arguments give the same pod again.
    // Both counts are used as divisors and must be above zero.
    const QString ns = QStringLiteral("team-%1").arg(i % namespaces);
    const QString app = QStringLiteral("service-%1").arg(i % 97);
    // The index is padded to five digits and keeps names apart even for pods of one app: pod 3 is
    // "service-3-7d4b9c6f5-00003" and pod 100, of the same app, is "service-3-7d4b9c6f5-00100".
    const QString name = QStringLiteral("%1-7d4b9c6f5-%2").arg(app).arg(i, 5, 10, QChar('0'));
    // Start times step by seven seconds from a fixed moment and not from the current time; pod 10
    // starts at 08:01:10.
    const QString started = QDateTime(QDate(2026, 1, 1), QTime(8, 0), Qt::UTC).addSecs(i * 7).toString(Qt::ISODate);
    auto container = [&](const QString &cname, int port) {
        QJsonArray env;
        for (int e = 0; e < 6; ++e)
            env.append(QJsonObject{{"name", QStringLiteral("SETTING_%1").arg(e)},
                                   {"value", QStringLiteral("value-%1-for-%2").arg(e).arg(app)}});
        return QJsonObject{
            {"name", cname},
            {"image", QStringLiteral("registry.example.org/%1/%2:1.%3.0").arg(ns, cname).arg(i % 20)},
            {"ports", QJsonArray{QJsonObject{{"containerPort", port}, {"protocol", "TCP"}, {"name", "http"}}}},
            {"env", env},
            {"resources", QJsonObject{{"requests", QJsonObject{{"cpu", "100m"}, {"memory", "128Mi"}}},
                                      {"limits", QJsonObject{{"cpu", "500m"}, {"memory", "512Mi"}}}}},
            {"volumeMounts", QJsonArray{QJsonObject{{"name", "kube-api-access"},
                                                    {"mountPath", "/var/run/secrets/kubernetes.io/serviceaccount"},
                                                    {"readOnly", true}}}},
            {"readinessProbe", QJsonObject{{"httpGet", QJsonObject{{"path", "/healthz"}, {"port", port}}},
                                           {"periodSeconds", 10}}},
            {"terminationMessagePath", "/dev/termination-log"},
            {"imagePullPolicy", "IfNotPresent"}};
    };
    // One pod in eight (not a pending one) is crash-looping, as thousands are on a busy
    // cluster: its app container waits in CrashLoopBackOff after its last run ended, a third
    // of them killed for memory. A few running pods were killed for memory once and recovered.
    const bool pending = i % 17 == 0;
    // Pending is decided first and wins: pod 3 is crash-looping, but pod 51, which also leaves 3
    // when divided by 8, is a multiple of 17 and stays pending.
    const bool crashLooping = !pending && i % 8 == 3;
    // The three cases exclude each other. Pod 7 is a recovered one, while pod 219 leaves 7 when
    // divided by 53 and also 3 when divided by 8, so it counts as crash-looping.
    const bool recoveredFromOom = !pending && !crashLooping && i % 53 == 7;
    // The index fills the last group in decimal digits, which are valid hexadecimal too, so the
    // text parses as a UUID. Pod 42 ends in "000000000042".
    const QString uid = QUuid::fromString(QStringLiteral("{00000000-0000-4000-8000-%1}").arg(i, 12, 10, QChar('0')))
                            .toString(QUuid::WithoutBraces);
    // The container id is built from the index times 31, plus one for the sidecar, so a pod's two
    // containers differ: pod 2 gives 3e and 3f, padded on the left to 64 characters.
    auto containerStatus = [&](const QString &cname) {
        const QString containerID =
            QStringLiteral("containerd://%1")
                .arg(QString::number(i * 31 + (cname == app ? 0 : 1), 16).rightJustified(64, 'a'));
        QJsonObject status{{"name", cname},
                           {"ready", !pending},
                           {"restartCount", i % 7},
                           {"image", QStringLiteral("registry.example.org/%1/%2:1.%3.0").arg(ns, cname).arg(i % 20)},
                           {"imageID",
                            QStringLiteral("registry.example.org/%1@sha256:%2")
                                .arg(cname)
                                .arg(QString::number(i, 16).rightJustified(64, '0'))},
                           {"containerID", containerID},
                           {"started", true},
                           {"state", QJsonObject{{"running", QJsonObject{{"startedAt", started}}}}}};
        // The sidecar, and the app container of an ordinary pod, are finished here; what follows
        // applies to the app container alone.
        if (cname != app || !(crashLooping || recoveredFromOom))
            return status;
        // The remainder by 3 picks how a crash-looping container ended: pod 3 was killed for
        // memory with 137, pod 19 exits with 1 and pod 11 with 139. Codes above 128 are 128 plus
        // the signal number, so these two stand for SIGKILL and SIGSEGV. A recovered pod takes the
        // memory case whatever its remainder.
        const bool oom = recoveredFromOom || i % 3 == 0;
        status.insert("lastState",
                      QJsonObject{{"terminated",
                                   QJsonObject{{"exitCode",
                                                oom              ? 137
                                                    : i % 3 == 1 ? 1
                                                                 : 139},
                                               {"reason", oom ? "OOMKilled" : "Error"},
                                               {"startedAt", started},
                                               {"finishedAt", started},
                                               {"containerID", containerID}}}});
        // A recovered container keeps the running state and the readiness set above; its last
        // state is the one trace of the kill.
        if (recoveredFromOom)
            return status;
        // Inserting under an existing key replaces the value, so the healthy settings from above
        // are overwritten one by one.
        status.insert("ready", false);
        status.insert("started", false);
        // Gives 5 to 44 restarts, where other containers have at most 6; pod 3 shows 8.
        status.insert("restartCount", 5 + i % 40);
        // Replaces the "running" state, so that the container has exactly one state.
        // restartedOnce() recognises a crash loop by this reason text, so the two must stay the
        // same.
        status.insert(
            "state",
            QJsonObject{{"waiting",
                         QJsonObject{{"reason", "CrashLoopBackOff"},
                                     {"message",
                                      QStringLiteral("back-off 5m0s restarting failed container=%1 pod=%2_%3(%4)")
                                          .arg(app, name, ns, uid)}}}});
        return status;
    };
    QJsonArray conditions;
    // The loop variable is a plain C string, hence qstrcmp below: comparing with == would compare
    // addresses and not text.
    for (const char *type : {"Initialized", "Ready", "ContainersReady", "PodScheduled"}) {
        QJsonObject condition{
            {"type", type}, {"status", "True"}, {"lastProbeTime", QJsonValue()}, {"lastTransitionTime", started}};
        // A pod with a crash-looping container is still scheduled and initialized, so just the two
        // readiness conditions turn false.
        if (crashLooping && (qstrcmp(type, "Ready") == 0 || qstrcmp(type, "ContainersReady") == 0)) {
            condition.insert("status", "False");
            condition.insert("reason", "ContainersNotReady");
            condition.insert("message", QStringLiteral("containers with unready status: [%1]").arg(app));
        }
        conditions.append(condition);
    }
    return QJsonObject{
        {"apiVersion", "v1"},
        {"kind", "Pod"},
        {"metadata",
         QJsonObject{
             {"name", name},
             {"namespace", ns},
             {"uid", uid},
             {"creationTimestamp", started},
             {"generateName", app + "-7d4b9c6f5-"},
             {"labels",
              QJsonObject{
                  {"app", app}, {"app.kubernetes.io/name", app}, {"pod-template-hash", "7d4b9c6f5"}, {"team", ns}}},
             {"annotations", QJsonObject{{"kubectl.kubernetes.io/restartedAt", started}}},
             {"ownerReferences",
              QJsonArray{QJsonObject{{"apiVersion", "apps/v1"},
                                     {"kind", "ReplicaSet"},
                                     {"name", app + "-7d4b9c6f5"},
                                     // One ReplicaSet per app and namespace, each its own uid.
                                     {"uid", QStringLiteral("rs-%1-%2").arg(i % namespaces).arg(i % 97)},
                                     {"controller", true},
                                     {"blockOwnerDeletion", true}}}}}},
        {"spec",
         QJsonObject{{"containers", QJsonArray{container(app, 8080), container("sidecar", 9090)}},
                     {"nodeName", QStringLiteral("node-%1").arg(i % nodes)},
                     {"serviceAccountName", "default"},
                     {"restartPolicy", "Always"},
                     {"dnsPolicy", "ClusterFirst"},
                     {"schedulerName", "default-scheduler"},
                     {"terminationGracePeriodSeconds", 30},
                     {"tolerations",
                      QJsonArray{QJsonObject{{"key", "node.kubernetes.io/not-ready"},
                                             {"operator", "Exists"},
                                             {"effect", "NoExecute"},
                                             {"tolerationSeconds", 300}}}}}},
        {"status",
         QJsonObject{{"phase", pending ? "Pending" : "Running"},
                     {"conditions", conditions},
                     {"hostIP", QStringLiteral("192.168.%1.%2").arg(i % 50 / 250).arg(i % 50 + 1)},
                     {"podIP", QStringLiteral("10.%1.%2.%3").arg(i / 65536).arg(i / 256 % 256).arg(i % 256)},
                     {"startTime", started},
                     {"qosClass", "Burstable"},
                     {"containerStatuses", QJsonArray{containerStatus(app), containerStatus("sidecar")}}}}};
}

// A status change as the kubelet reports it: the pod's first container ran again and ended, so
// its restart count rises and its last state is the run that ended. A crash-looping container
// goes back to waiting in CrashLoopBackOff, another one is running again; the phase stays, so
// churn keeps the cluster's shares of running, pending and crash-looping pods.
QJsonObject restartedOnce(QJsonObject status)
{
    QJsonArray statuses = status.value("containerStatuses").toArray();
    // A status without containers comes back unchanged, as there is no run that could have ended.
    if (statuses.isEmpty())
        return status;
    QJsonObject container = statuses.at(0).toObject();
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    const QJsonObject state = container.value("state").toObject();
    const QJsonObject last = container.value("lastState").toObject().value("terminated").toObject();
    // Missing objects on the way read as empty ones, so a container without a waiting state simply
    // gives false here.
    const bool crashLooping = state.value("waiting").toObject().value("reason").toString() == "CrashLoopBackOff";
    // A crash loop repeats the exit code and reason of its last run, with 1 and "Error" when none
    // is recorded. A container that was running ends with 143, which is 128 plus 15 for SIGTERM,
    // and its run began when the running state says it did.
    QJsonObject ended{{"exitCode", crashLooping ? last.value("exitCode").toInt(1) : 143},
                      {"reason", crashLooping ? last.value("reason").toString("Error") : "Error"},
                      {"startedAt", state.value("running").toObject().value("startedAt").toString(now)},
                      {"finishedAt", now},
                      {"containerID", container.value("containerID")}};
    // A waiting container has no running start time, so the short run that just failed is given
    // one two seconds back.
    if (crashLooping)
        ended.insert("startedAt", QDateTime::currentDateTimeUtc().addSecs(-2).toString(Qt::ISODate));
    // A missing count reads as 0 and becomes 1.
    container.insert("restartCount", container.value("restartCount").toInteger() + 1);
    container.insert("lastState", QJsonObject{{"terminated", ended}});
    // The new run starts at the moment the old one ended, and the next call reads this time back
    // as the start of the run that ends then. A crash-looping container keeps its waiting state
    // untouched.
    if (!crashLooping)
        container.insert("state", QJsonObject{{"running", QJsonObject{{"startedAt", now}}}});
    // Qt's JSON values are copies, so the changed container has to be put back into the array, and
    // the array back into the status, for the change to show.
    statuses.replace(0, container);
    status.insert("containerStatuses", statuses);
    return status;
}

// The comparison is exact, so a query parameter that is absent, and therefore empty, counts as
// false, and so does "True".
bool isTrue(const QString &value)
{
    return value == QLatin1String("true") || value == QLatin1String("1");
}

// Equality selectors only ("app=web,tier!=db"); an empty selector takes everything.
bool matchesLabels(const QJsonObject &object, const QString &selector)
{
    // An object without metadata or labels is treated as having an empty label set, which fails
    // "app=web" but passes "tier!=db".
    const QJsonObject labels = object.value("metadata").toObject().value("labels").toObject();
    // The terms are joined by "and": the first one that fails rejects the object.
    for (const QString &term : selector.split(',', Qt::SkipEmptyParts)) {
        // The "!=" form has to be recognised before splitting; cutting "tier!=db" at "=" would
        // leave the key as "tier!".
        const bool negated = term.contains("!=");
        const QStringList parts = term.split(negated ? QStringLiteral("!=") : QStringLiteral("="));
        const QString key = parts.value(0).trimmed();
        // Taking the last part also handles the double sign: "app==web" splits into "app", an
        // empty part and "web".
        const QString value = parts.value(parts.size() - 1).trimmed();
        // A term fails when this equals the negation. For "tier!=db", a pod with tier db is
        // rejected, while one with another tier, or with none, passes. A term with no sign at all,
        // such as "app", merely asks that the label exists.
        const bool has = labels.contains(key) && labels.value(key).toString() == value;
        if (parts.size() == 1) {
            if (!labels.contains(key))
                return false;
        } else if (has == negated) {
            return false;
        }
    }
    return true;
}

// RFC 7386.
QJsonValue mergePatch(const QJsonValue &target, const QJsonValue &patch)
{
    // Anything but an object replaces the target whole, arrays included; lists are not merged item
    // by item.
    if (!patch.isObject())
        return patch;
    // A target that is missing or not an object starts out empty, so nested members can be created
    // and nulls inside them leave nothing behind.
    QJsonObject result = target.isObject() ? target.toObject() : QJsonObject();
    const QJsonObject changes = patch.toObject();
    // Members the patch does not name stay as they are: {"a":1,"b":2} patched with
    // {"b":null,"c":3} gives {"a":1,"c":3}.
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        if (it.value().isNull())
            result.remove(it.key());
        else
            result.insert(it.key(), mergePatch(result.value(it.key()), it.value()));
    }
    return result;
}

// RFC 6902 with add, replace, remove and test on object members and array indices.
std::optional<QJsonValue> applyPointer(const QJsonValue &document, QStringList tokens, const QString &op,
                                       const QJsonValue &value)
{
    // With no tokens left the pointer means the value at hand: add and replace put the new value
    // in its place, and remove leaves a null.
    if (tokens.isEmpty())
        return op == "remove" ? QJsonValue() : value;
    QString token = tokens.takeFirst();
    // The order matters: "~01" stands for the text "~1". Decoding "~0" first would turn it into
    // "~1" and then wrongly into "/".
    token.replace("~1", "/").replace("~0", "~");
    if (document.isObject()) {
        // The object is a copy. The change is made in the innermost copy and written back into
        // each parent as the recursion returns, so a failure further down leaves the caller's
        // document as it was.
        QJsonObject object = document.toObject();
        if (tokens.isEmpty()) {
            if (op == "remove" || op == "replace" || op == "test") {
                // Add may create a member or overwrite one, but the other three operations need it
                // to exist, and an empty result tells the caller that the operation failed.
                if (!object.contains(token))
                    return std::nullopt;
                // A passed test hands back the document unchanged, so that the next operation goes
                // on from it.
                if (op == "test")
                    return object.value(token) == value ? std::optional<QJsonValue>(document) : std::nullopt;
            }
            if (op == "remove")
                object.remove(token);
            else
                object.insert(token, value);
            return object;
        }
        // Parents are not created on the way: adding "/metadata/labels/app" to an object without
        // labels fails.
        if (!object.contains(token))
            return std::nullopt;
        const auto child = applyPointer(object.value(token), tokens, op, value);
        if (!child)
            return std::nullopt;
        object.insert(token, *child);
        return object;
    }
    if (document.isArray()) {
        QJsonArray array = document.toArray();
        bool ok = false;
        // The token "-" means the place after the last element. A token that is not a number
        // leaves ok false and is refused below.
        const qsizetype index = token == "-" ? array.size() : token.toLongLong(&ok);
        // An index equal to the size gets through here, because add may append; the branches below
        // refuse it for the other operations and for going deeper.
        if (token != "-" && (!ok || index < 0 || index > array.size()))
            return std::nullopt;
        if (tokens.isEmpty()) {
            // Inserting shifts the later elements by one, so adding at index 0 keeps the old first
            // element as the second.
            if (op == "add")
                array.insert(index, value);
            else if (index >= array.size())
                return std::nullopt;
            else if (op == "remove")
                array.removeAt(index);
            else if (op == "replace")
                array.replace(index, value);
            else
                return array.at(index) == value ? std::optional<QJsonValue>(document) : std::nullopt;
            return array;
        }
        // Stepping into an element needs one that exists, so the end position, including "-",
        // fails here.
        if (index >= array.size())
            return std::nullopt;
        const auto child = applyPointer(array.at(index), tokens, op, value);
        if (!child)
            return std::nullopt;
        array.replace(index, *child);
        return array;
    }
    // A string, number, boolean or null has no members, so a pointer that goes on past one cannot
    // be followed.
    return std::nullopt;
}

// UTC with whole seconds, ending in "Z", the form that Kubernetes uses for creation times.
QString nowStamp()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

} // namespace

QByteArray gzipCompressed(const QByteArray &data, int level)
{
    z_stream stream;
    // Zeroed allocator fields make zlib use its own default allocation functions.
    std::memset(&stream, 0, sizeof stream);
    // Adding 16 to the window bits makes zlib write a gzip header and trailer in place of its own,
    // which is what "Content-Encoding: gzip" promises. If the setup fails the result is an empty
    // array.
    if (deflateInit2(&stream, level, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // deflateBound gives an upper limit for the compressed size, so one call with Z_FINISH has
    // room for the whole output and no loop is needed.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(data.size()))), Qt::Uninitialized);
    // The cast is there because zlib's input pointer is not const by default; deflate reads the
    // input without changing it. The length must fit zlib's unsigned int.
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    // Cuts the buffer from the upper limit down to the bytes that were written.
    out.truncate(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// The outcome follows from the code: below 300 the status reads "Success", so an accepted eviction
// with 201 does, and 404 or 409 reads "Failure".
QJsonObject kubernetesStatus(int code, const QString &reason, const QString &message)
{
    return {{"kind", "Status"},
            {"apiVersion", "v1"},
            {"metadata", QJsonObject()},
            {"status", code < 300 ? "Success" : "Failure"},
            {"message", message},
            {"reason", reason},
            {"code", code}};
}

KubernetesTestServer::KubernetesTestServer(QObject *parent)
    : QObject(parent)
{
    // The group is empty for the core API, whose group version is plain "v1". "pods" and "nodes"
    // appear twice, once in the core group and once under metrics.k8s.io, so a plural alone does
    // not identify a kind; findKind() compares the group version as well.
    const auto add = [this](const QString &group, const QString &version, const QString &kind, const QString &plural,
                            bool namespaced) {
        m_kinds.append({group, version, kind, plural, namespaced});
    };
    add("", "v1", "Namespace", "namespaces", false);
    add("", "v1", "Pod", "pods", true);
    add("", "v1", "Service", "services", true);
    add("", "v1", "Endpoints", "endpoints", true);
    add("", "v1", "ConfigMap", "configmaps", true);
    add("", "v1", "Secret", "secrets", true);
    add("", "v1", "Node", "nodes", false);
    add("", "v1", "Event", "events", true);
    add("", "v1", "ServiceAccount", "serviceaccounts", true);
    add("", "v1", "PersistentVolumeClaim", "persistentvolumeclaims", true);
    add("", "v1", "PersistentVolume", "persistentvolumes", false);
    add("", "v1", "ReplicationController", "replicationcontrollers", true);
    add("", "v1", "ResourceQuota", "resourcequotas", true);
    add("", "v1", "LimitRange", "limitranges", true);
    add("apps", "v1", "Deployment", "deployments", true);
    add("apps", "v1", "StatefulSet", "statefulsets", true);
    add("apps", "v1", "DaemonSet", "daemonsets", true);
    add("apps", "v1", "ReplicaSet", "replicasets", true);
    add("batch", "v1", "Job", "jobs", true);
    add("batch", "v1", "CronJob", "cronjobs", true);
    add("networking.k8s.io", "v1", "Ingress", "ingresses", true);
    add("networking.k8s.io", "v1", "IngressClass", "ingressclasses", false);
    add("networking.k8s.io", "v1", "NetworkPolicy", "networkpolicies", true);
    add("discovery.k8s.io", "v1", "EndpointSlice", "endpointslices", true);
    add("rbac.authorization.k8s.io", "v1", "Role", "roles", true);
    add("rbac.authorization.k8s.io", "v1", "ClusterRole", "clusterroles", false);
    add("rbac.authorization.k8s.io", "v1", "RoleBinding", "rolebindings", true);
    add("rbac.authorization.k8s.io", "v1", "ClusterRoleBinding", "clusterrolebindings", false);
    add("coordination.k8s.io", "v1", "Lease", "leases", true);
    add("scheduling.k8s.io", "v1", "PriorityClass", "priorityclasses", false);
    add("node.k8s.io", "v1", "RuntimeClass", "runtimeclasses", false);
    add("storage.k8s.io", "v1", "StorageClass", "storageclasses", false);
    add("admissionregistration.k8s.io", "v1", "MutatingWebhookConfiguration", "mutatingwebhookconfigurations", false);
    add("admissionregistration.k8s.io", "v1", "ValidatingWebhookConfiguration", "validatingwebhookconfigurations",
        false);
    add("autoscaling", "v2", "HorizontalPodAutoscaler", "horizontalpodautoscalers", true);
    add("policy", "v1", "PodDisruptionBudget", "poddisruptionbudgets", true);
    add("apiextensions.k8s.io", "v1", "CustomResourceDefinition", "customresourcedefinitions", false);
    add("metrics.k8s.io", "v1beta1", "NodeMetrics", "nodes", false);
    add("metrics.k8s.io", "v1beta1", "PodMetrics", "pods", true);
    // These are defaults; loadFixture() replaces the single fields that a fixture names and leaves
    // the others.
    m_version = {{"major", "1"},
                 {"minor", "29"},
                 {"gitVersion", "v1.29.3"},
                 {"gitCommit", "6813625b7cd706db5bc7388921be03071e1a492d"},
                 {"gitTreeState", "clean"},
                 {"buildDate", "2024-03-14T23:58:36Z"},
                 {"goVersion", "go1.21.8"},
                 {"compiler", "gc"},
                 {"platform", "linux/amd64"}};
    // The routes consult the kind table when a request comes, not now, so kinds added later are
    // served without new routes.
    install();
}

KubernetesTestServer::~KubernetesTestServer()
{
    // The handlers hold a pointer to this object, so the listener is closed while the maps they
    // read still exist.
    m_http.close();
}

QString KubernetesTestServer::fixturePath(const QString &name)
{
    // With the variable unset the root is empty and the path starts at "/tests", so the open in
    // loadFixture() normally fails there with a warning that shows the path.
    const QString root = QProcessEnvironment::systemEnvironment().value("OBRE_SOURCE_DIR");
    return root + "/tests/fixtures/kubernetes/" + name + ".json";
}

bool KubernetesTestServer::loadFixture(const QString &name)
{
    QFile file(fixturePath(name));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("fixture %s: %s", qPrintable(file.fileName()), qPrintable(file.errorString()));
        return false;
    }
    const QJsonObject fixture = QJsonDocument::fromJson(file.readAll()).object();
    // Text that does not parse gives an empty object too, so this one check covers bad JSON, a
    // top-level array and an empty fixture.
    if (fixture.isEmpty()) {
        qWarning("fixture %s is not a JSON object", qPrintable(file.fileName()));
        return false;
    }
    const QJsonObject version = fixture.value("version").toObject();
    for (auto it = version.begin(); it != version.end(); ++it)
        m_version.insert(it.key(), it.value());
    for (const QJsonValue &value : fixture.value("objects").toArray()) {
        // An object of an unknown kind ends the load with false. The objects before it stay
        // stored, so a kind that a fixture needs has to be added before loading.
        if (!findKindOf(value.toObject())) {
            qWarning("fixture %s: no kind for %s", qPrintable(name), qPrintable(objectKey(value.toObject())));
            return false;
        }
        upsert(value.toObject());
    }
    const QJsonObject logs = fixture.value("logs").toObject();
    for (auto it = logs.begin(); it != logs.end(); ++it) {
        // Log times start at noon for each container and rise by one second per line, so the third
        // line reads 12:00:02. They are written straight into the store, since appendLog() would
        // stamp them with the current time.
        QDateTime at = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
        for (const QJsonValue &line : it.value().toArray()) {
            m_logs[it.key()].append({at.toString(Qt::ISODateWithMs), line.toString()});
            at = at.addSecs(1);
        }
    }
    // The fixture becomes the starting state: its ADDED events are dropped and the oldest known
    // version moves up to the current one. A watch from the current version then replays nothing,
    // while one from an earlier version is told that it expired.
    m_history.clear();
    m_oldestResourceVersion = m_resourceVersion;
    return true;
}

void KubernetesTestServer::addKind(const QString &group, const QString &version, const QString &kind,
                                   const QString &plural, bool namespaced)
{
    // Appending can move the entries, so a pointer from findKind() must not be kept across this
    // call.
    m_kinds.append({group, version, kind, plural, namespaced});
}

void KubernetesTestServer::addCustomResourceDefinition(const QString &group, const QString &kind,
                                                       const QString &plural, const QString &scope,
                                                       const QList<std::pair<QString, bool>> &versions)
{
    QJsonArray versionList;
    // The first version marked as served becomes the one the server answers for; with v1alpha1
    // unserved and v1 served, that is v1. The definition itself still lists both.
    std::optional<QString> served;
    for (const auto &[name, isServed] : versions) {
        versionList.append(QJsonObject{{"name", name}, {"served", isServed}, {"storage", isServed}});
        if (isServed && !served)
            served = name;
    }
    // With no served version the definition is stored but no kind exists, so upsert() would turn
    // away objects of that kind. A scope other than "Namespaced" makes the kind cluster-wide.
    if (served)
        addKind(group, *served, kind, plural, scope == QLatin1String("Namespaced"));
    // A definition is named after its plural and group, such as "widgets.example.org".
    const QString name = plural + '.' + group;
    upsert({{"apiVersion", "apiextensions.k8s.io/v1"},
            {"kind", "CustomResourceDefinition"},
            {"metadata", QJsonObject{{"name", name}, {"uid", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                     {"creationTimestamp", "2024-05-01T10:00:00Z"}}},
            {"spec", QJsonObject{{"group", group},
                                 {"scope", scope},
                                 {"names", QJsonObject{{"kind", kind}, {"plural", plural},
                                                       {"singular", kind.toLower()}}},
                                 {"versions", versionList}}}});
}

void KubernetesTestServer::addCustomResource(const QString &apiVersion, const QString &kind, const QString &name,
                                             const QString &namespaceName, const QJsonObject &spec)
{
    // The creation time lies three hours back, so the object shows an age. The kind has to be
    // known already, through addKind() or a served definition, because upsert() drops objects of
    // unknown kinds with a warning.
    QJsonObject metadata{{"name", name}, {"uid", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                         {"creationTimestamp", QDateTime::currentDateTimeUtc().addSecs(-3 * 3600).toString(Qt::ISODate)}};
    if (!namespaceName.isEmpty())
        metadata.insert("namespace", namespaceName);
    QJsonObject object{{"apiVersion", apiVersion}, {"kind", kind}, {"metadata", metadata}};
    if (!spec.isEmpty())
        object.insert("spec", spec);
    upsert(object);
}

const KubernetesTestServer::Kind *KubernetesTestServer::findKind(const QString &groupVersion,
                                                                 const QString &plural) const
{
    // A kind listed as unserved gives null, which callers turn into "not found", though its
    // objects remain stored. If two entries match, the first one added is taken.
    for (const Kind &kind : m_kinds)
        if (kind.groupVersion() == groupVersion && kind.plural == plural)
            return unservedResource.contains(kind.resource()) ? nullptr : &kind;
    return nullptr;
}

const KubernetesTestServer::Kind *KubernetesTestServer::findKindOf(const QJsonObject &object) const
{
    // Looks a kind up by what the object says about itself, and ignores the unserved list: a test
    // can store objects of a kind that requests cannot reach.
    const QString apiVersion = object.value("apiVersion").toString();
    const QString kindName = object.value("kind").toString();
    for (const Kind &kind : m_kinds)
        if (kind.groupVersion() == apiVersion && kind.kind == kindName)
            return &kind;
    return nullptr;
}

QString KubernetesTestServer::objectKey(const QJsonObject &object)
{
    const QJsonObject metadata = object.value("metadata").toObject();
    // Cluster-wide objects have no namespace and get a key with a leading slash, such as
    // "/node-1"; a pod's key is like "team-1/web".
    return metadata.value("namespace").toString() + '/' + metadata.value("name").toString();
}

void KubernetesTestServer::upsert(QJsonObject object)
{
    const Kind *kind = findKindOf(object);
    if (!kind) {
        qWarning("upsert: unknown kind %s %s", qPrintable(object.value("apiVersion").toString()),
                 qPrintable(object.value("kind").toString()));
        return;
    }
    QJsonObject metadata = object.value("metadata").toObject();
    // A namespace on a cluster-wide object would store it under a key where lookups without a
    // namespace could not find it, so it is removed before the key is built.
    if (!kind->namespaced)
        metadata.remove("namespace");
    const QString key = metadata.value("namespace").toString() + '/' + metadata.value("name").toString();
    QMap<QString, QJsonObject> &objects = m_objects[kind->resource()];
    // The cached JSON belongs to the old content; left in place, list() would keep sending it
    // after the change.
    m_encoded[kind->resource()].remove(key);
    // Has to be asked before the insert below, as it decides between ADDED and MODIFIED and tells
    // whether there is an old identity to keep.
    const bool existed = objects.contains(key);
    // An update that leaves out the uid keeps the stored one, so clients still see the same
    // object; a new object gets a random one. The creation time below follows the same rule.
    if (!metadata.contains("uid"))
        metadata.insert("uid",
                        existed ? objects[key]["metadata"].toObject().value("uid")
                                : QJsonValue(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    if (!metadata.contains("creationTimestamp"))
        metadata.insert("creationTimestamp",
                        existed ? objects[key]["metadata"].toObject().value("creationTimestamp")
                                : QJsonValue(nowStamp()));
    // Whatever version the caller sent is replaced. One counter serves all resources, so versions
    // order changes across kinds as well.
    metadata.insert("resourceVersion", QString::number(++m_resourceVersion));
    object.insert("metadata", metadata);
    objects.insert(key, object);
    // Sent after the version is taken and the object stored, because emitEvent() files the event
    // under the counter's current value.
    emitEvent(kind->resource(), existed ? "MODIFIED" : "ADDED", object);
}

bool KubernetesTestServer::remove(const QString &resource, const QString &namespaceName, const QString &name)
{
    auto it = m_objects.find(resource);
    // An unknown resource or key returns false and takes no version, so a failed removal leaves no
    // trace in the history. For a cluster-wide object the namespace argument is empty.
    if (it == m_objects.end())
        return false;
    const QString key = namespaceName + '/' + name;
    if (!it->contains(key))
        return false;
    QJsonObject object = it->take(key);
    m_encoded[resource].remove(key);
    QJsonObject metadata = object.value("metadata").toObject();
    // The removal takes a version of its own and the event carries the last content with it. A
    // client that resumes from an earlier version therefore still learns of the deletion.
    metadata.insert("resourceVersion", QString::number(++m_resourceVersion));
    object.insert("metadata", metadata);
    emitEvent(resource, "DELETED", object);
    return true;
}

QList<QJsonObject> KubernetesTestServer::sortedObjects(const QString &resource, const QString &namespaceName) const
{
    QList<QJsonObject> result;
    const QMap<QString, QJsonObject> objects = m_objects.value(resource);
    // The slash belongs to the prefix: without it "team-1" would also take the objects of
    // "team-10". An empty namespace is checked separately below and means all of them.
    const QString prefix = namespaceName + '/';
    for (auto it = objects.cbegin(); it != objects.cend(); ++it)
        if (namespaceName.isEmpty() || it.key().startsWith(prefix))
            result.append(it.value());
    return result;
}

QList<QJsonObject> KubernetesTestServer::objects(const QString &resource) const
{
    return sortedObjects(resource, {});
}

std::optional<QJsonObject> KubernetesTestServer::object(const QString &resource, const QString &namespaceName,
                                                        const QString &name) const
{
    // Both a missing object and an unknown resource give an empty result, and a found object is
    // returned as a copy, so changing it does not change the store.
    const QString key = namespaceName + '/' + name;
    const QMap<QString, QJsonObject> objects = m_objects.value(resource);
    if (!objects.contains(key))
        return std::nullopt;
    return objects.value(key);
}

void KubernetesTestServer::compact()
{
    // The compaction takes a version of its own: what was seen before it is gone, while a list
    // made after it is whole and its continue tokens hold.
    m_history.clear();
    // For example, from version 40 both counters move to 41: a watch from 40 is refused as too
    // old, while one from 41 goes on.
    m_oldestResourceVersion = ++m_resourceVersion;
}

void KubernetesTestServer::emitEvent(const QString &resource, const QString &type, const QJsonObject &object)
{
    // Kept for watches that start later from an older version. The history grows with each change
    // until loadFixture() or compact() empties it.
    m_history.append({m_resourceVersion, resource, type, object});
    const QString namespaceName = object.value("metadata").toObject().value("namespace").toString();
    // A watch without a namespace takes events from all of them. The selector is tested against
    // the object as the event carries it, and a watch whose responder is gone is passed over.
    for (const Watch &watch : std::as_const(m_watches))
        if (watch.responder && watch.resource == resource
            && (watch.namespaceName.isEmpty() || watch.namespaceName == namespaceName)
            && matchesLabels(object, watch.labelSelector))
            watch.responder->writeChunk(eventLine(type, object));
}

int KubernetesTestServer::openWatches(const QString &resource) const
{
    int open = 0;
    // A watch whose stream has ended or whose client has left may still be in the list, so both
    // are checked before it counts. An empty resource name counts watches of all resources.
    for (const Watch &watch : m_watches)
        if (watch.responder && watch.responder->isStreaming() && watch.responder->isConnected()
            && (resource.isEmpty() || watch.resource == resource))
            ++open;
    return open;
}

void KubernetesTestServer::sendBookmarks()
{
    for (const Watch &watch : std::as_const(m_watches)) {
        // Bookmarks go to the watches that asked for them with "allowWatchBookmarks". Each carries
        // just the current version, which lets a quiet client resume from there without replaying
        // other resources' changes.
        if (!watch.responder || !watch.bookmarks)
            continue;
        for (const Kind &kind : std::as_const(m_kinds))
            if (kind.resource() == watch.resource)
                watch.responder->writeChunk(
                    eventLine("BOOKMARK",
                              {{"kind", kind.kind},
                               {"apiVersion", kind.groupVersion()},
                               {"metadata", QJsonObject{{"resourceVersion", QString::number(m_resourceVersion)}}}}));
    }
}

void KubernetesTestServer::writeToWatches(const QByteArray &line)
{
    // Sent as it is to the watches of all resources, without a check that it is JSON and without a
    // place in the history, so a replay does not repeat it.
    for (const Watch &watch : std::as_const(m_watches))
        if (watch.responder)
            watch.responder->writeChunk(line + '\n');
}

void KubernetesTestServer::endWatches()
{
    // The list is emptied before any stream is ended, so code that runs in response cannot change
    // the list under this loop, and later events have nobody here to go to.
    for (const Watch &watch : std::exchange(m_watches, {}))
        if (watch.responder)
            watch.responder->endStream();
}

void KubernetesTestServer::dropWatches()
{
    // Unlike endWatches(), the connection is broken off and the client sees no proper end of the
    // stream.
    for (const Watch &watch : std::exchange(m_watches, {}))
        if (watch.responder)
            watch.responder->abortConnection();
}

void KubernetesTestServer::cutWatchesMidChunk()
{
    // The pod exists nowhere but in this line. Its version is one above the current one, yet the
    // counter does not move and the history gets no entry, so a client that reconnects finds no
    // such object.
    const QJsonObject partial{{"apiVersion", "v1"},
                              {"kind", "Pod"},
                              {"metadata", QJsonObject{{"name", "cut-mid-chunk"},
                                                       {"namespace", "cut"},
                                                       {"resourceVersion", QString::number(m_resourceVersion + 1)}}}};
    const QByteArray line = eventLine("ADDED", partial);
    // Half the length of the line is handed over as the place to cut, so that the event is
    // incomplete.
    for (const Watch &watch : std::exchange(m_watches, {}))
        if (watch.responder)
            watch.responder->cutMidChunk(line, line.size() / 2);
}

void KubernetesTestServer::appendLog(const QString &namespaceName, const QString &pod, const QString &container,
                                     const QString &line)
{
    // The container has to be named here, since unlike logKey() this does not fall back to the
    // pod's first one. The pod need not exist for a line to be stored, but podLog() answers 404
    // until it does.
    const QString key = namespaceName + '/' + pod + '/' + container;
    const LogLine entry{QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs), line};
    m_logs[key].append(entry);
    // The line is stored first and then pushed to followers of exactly this container, with the
    // time in front for those that asked for it.
    for (const LogFollow &follow : std::as_const(m_follows))
        if (follow.responder && follow.key == key)
            follow.responder->writeChunk(
                ((follow.timestamps ? entry.timestamp + ' ' : QString()) + entry.text + '\n').toUtf8());
}

void KubernetesTestServer::writeToLogFollows(const QByteArray &bytes)
{
    // The bytes go out without an added newline and are not stored, so a test can send half a line
    // or half a character, and a later read of the log does not contain them.
    for (const LogFollow &follow : std::as_const(m_follows))
        if (follow.responder)
            follow.responder->writeChunk(bytes);
}

void KubernetesTestServer::dropLogFollows()
{
    // The list is taken over first, as in endWatches(), and the connections are broken off without
    // an end of stream.
    for (const LogFollow &follow : std::exchange(m_follows, {}))
        if (follow.responder)
            follow.responder->abortConnection();
}

int KubernetesTestServer::openLogFollows() const
{
    int open = 0;
    for (const LogFollow &follow : m_follows)
        if (follow.responder && follow.responder->isConnected())
            ++open;
    return open;
}

std::optional<HttpResponse> KubernetesTestServer::authenticate(const HttpRequest &request, bool anonymousAllowed) const
{
    // An empty result means the request may go on; otherwise the response to send is returned. A
    // header that is present has to be right: a wrong token is refused even when a client
    // certificate came along or anonymous access is allowed.
    const QByteArray authorization = request.header("Authorization");
    const auto unauthorized = [] { return statusResponse(401, "Unauthorized", "Unauthorized"); };
    if (authorization.startsWith("Bearer ")) {
        // Seven characters are skipped, the length of "Bearer " with its space.
        if (!bearerTokens.contains(QString::fromUtf8(authorization.mid(7))))
            return unauthorized();
        return std::nullopt;
    }
    if (authorization.startsWith("Basic ")) {
        const QByteArray pair = QByteArray::fromBase64(authorization.mid(6));
        // Split at the first colon, so a password may contain colons: "ann:a:b" is user "ann" with
        // password "a:b". A pair with no colon is refused below.
        const qsizetype colon = pair.indexOf(':');
        const QString user = QString::fromUtf8(pair.left(colon));
        if (colon < 0 || !basicUsers.contains(user) || basicUsers.value(user) != QString::fromUtf8(pair.mid(colon + 1)))
            return unauthorized();
        return std::nullopt;
    }
    // Reached with a header of any other scheme, which is refused and not treated as anonymous.
    if (!authorization.isEmpty())
        return unauthorized();
    // The TLS listener verified the certificate against the test CA before the request came.
    if (!request.peerCertificate.isNull())
        return std::nullopt;
    if (anonymousAllowed || allowAnonymous)
        return std::nullopt;
    return statusResponse(401, "Unauthorized", "Unauthorized");
}

void KubernetesTestServer::install()
{
    // Wraps a handler so that it runs after the credentials were accepted, and a refusal is the
    // whole answer otherwise. The handler is copied into the result because the route outlives
    // this method.
    const auto guarded = [this](std::function<HttpResponse(const HttpRequest &)> handler, bool anonymous = false) {
        return [this, handler, anonymous](const HttpRequest &request) {
            if (auto refusal = authenticate(request, anonymous))
                return *refusal;
            return handler(request);
        };
    };
    m_http.route("GET", "/version",
                 guarded(
                     [this](const HttpRequest &) {
                         // Read for each request, so a test can make the server unready and ready
                         // again while it runs; zero gives the normal answer.
                         if (versionStatus > 0)
                             return statusResponse(versionStatus, "InternalError", "the server is not ready");
                         return HttpResponse::json(m_version);
                     },
                     true));
    m_http.route(
        "GET", "/api", guarded([this](const HttpRequest &) {
            return HttpResponse::json(QJsonObject{
                {"kind", "APIVersions"},
                {"versions", QJsonArray{"v1"}},
                {"serverAddressByClientCIDRs",
                 QJsonArray{QJsonObject{{"clientCIDR", "0.0.0.0/0"},
                                        {"serverAddress", QStringLiteral("127.0.0.1:%1").arg(m_http.port())}}}}});
        }));
    m_http.route("GET", "/api/v1",
                 guarded([this](const HttpRequest &) { return HttpResponse::json(apiResourceList("v1")); }));
    m_http.route(
        "GET", "/apis", guarded([this](const HttpRequest &) {
            QJsonArray groups;
            QStringList seen;
            // Each group is listed once, in the order its first kind was added. The core group has
            // an empty name and is skipped, as it is announced under "/api".
            for (const Kind &kind : std::as_const(m_kinds))
                if (!kind.group.isEmpty() && !seen.contains(kind.group)) {
                    seen << kind.group;
                    groups.append(apiGroup(kind.group));
                }
            return HttpResponse::json(QJsonObject{{"kind", "APIGroupList"}, {"apiVersion", "v1"}, {"groups", groups}});
        }));
    m_http.route("GET", "/apis/{group}", guarded([this](const HttpRequest &request) {
                     const QJsonObject group = apiGroup(request.pathParameters.value("group"));
                     // A group that is unknown, or whose kinds are all unserved, has no versions
                     // and is answered as if it did not exist.
                     if (group.value("versions").toArray().isEmpty())
                         return statusResponse(404, "NotFound", "the server could not find the requested resource");
                     return HttpResponse::json(group);
                 }));
    // OpenAPI v3, as far as kubectl reads it to learn that the server validates fields itself:
    // the root lists each group version; its document has a PATCH operation per kind that
    // takes "fieldValidation".
    m_http.route("GET", "/openapi/v3", guarded([this](const HttpRequest &) {
                     QJsonObject paths;
                     for (const Kind &kind : std::as_const(m_kinds)) {
                         const QString gv =
                             kind.group.isEmpty() ? "api/" + kind.version : "apis/" + kind.group + '/' + kind.version;
                         // Kinds of the same group version write the same key again, so each
                         // appears once.
                         paths.insert(gv, QJsonObject{{"serverRelativeURL", "/openapi/v3/" + gv}});
                     }
                     return HttpResponse::json(QJsonObject{{"paths", paths}});
                 }));
    // Shared by the two routes below, which take their own copies of it, because they run long
    // after install() has returned.
    auto openApiDocument = [this](const QString &group, const QString &version) {
        QJsonObject paths;
        for (const Kind &kind : std::as_const(m_kinds)) {
            if (kind.group != group || kind.version != version)
                continue;
            const QString base = group.isEmpty() ? "/api/" + version : "/apis/" + group + '/' + version;
            // A namespaced kind such as Deployment gives
            // "/apis/apps/v1/namespaces/{namespace}/deployments/{name}"; a cluster-wide one goes
            // without the namespace part.
            const QString path = base + (kind.namespaced ? "/namespaces/{namespace}/" : "/") + kind.plural + "/{name}";
            const QJsonObject patch{
                {"x-kubernetes-group-version-kind",
                 QJsonObject{{"group", group}, {"version", version}, {"kind", kind.kind}}},
                {"parameters",
                 QJsonArray{QJsonObject{
                     {"name", "fieldValidation"}, {"in", "query"}, {"schema", QJsonObject{{"type", "string"}}}}}}};
            paths.insert(path, QJsonObject{{"patch", patch}});
        }
        return HttpResponse::json(QJsonObject{
            {"openapi", "3.0.0"}, {"info", QJsonObject{{"title", "Kubernetes"}, {"version", "v1"}}}, {"paths", paths}});
    };
    m_http.route("GET", "/openapi/v3/api/{version}", guarded([openApiDocument](const HttpRequest &request) {
                     return openApiDocument(QString(), request.pathParameters.value("version"));
                 }));
    m_http.route("GET", "/openapi/v3/apis/{group}/{version}", guarded([openApiDocument](const HttpRequest &request) {
                     return openApiDocument(request.pathParameters.value("group"),
                                            request.pathParameters.value("version"));
                 }));
    m_http.route("GET", "/apis/{group}/{version}", guarded([this](const HttpRequest &request) {
                     const QString groupVersion =
                         request.pathParameters.value("group") + '/' + request.pathParameters.value("version");
                     const QJsonObject list = apiResourceList(groupVersion);
                     if (list.value("resources").toArray().isEmpty())
                         return statusResponse(404, "NotFound", "the server could not find the requested resource");
                     return HttpResponse::json(list);
                 }));
    // These routes get a responder and not a return value, because a watch, a followed log or a
    // delayed answer outlasts the call. They are not wrapped in the credential check above;
    // serveResource() makes it itself.
    m_http.routeAsync("*", "/api/v1/{rest*}", [this](const HttpRequest &request, HttpResponder *responder) {
        serveResource("v1", request, responder);
    });
    m_http.routeAsync(
        "*", "/apis/{group}/{version}/{rest*}", [this](const HttpRequest &request, HttpResponder *responder) {
            serveResource(request.pathParameters.value("group") + '/' + request.pathParameters.value("version"),
                          request, responder);
        });
}

QJsonObject KubernetesTestServer::apiResourceList(const QString &groupVersion) const
{
    QJsonArray resources;
    const QJsonArray verbs{"create", "delete", "deletecollection", "get", "list", "patch", "update", "watch"};
    for (const Kind &kind : m_kinds) {
        // Leaves out the same kinds that findKind() refuses, so discovery does not announce a
        // resource that would then answer 404.
        if (kind.groupVersion() != groupVersion || unservedResource.contains(kind.resource()))
            continue;
        resources.append(QJsonObject{{"name", kind.plural},
                                     {"singularName", kind.kind.toLower()},
                                     {"namespaced", kind.namespaced},
                                     {"kind", kind.kind},
                                     {"verbs", verbs}});
        // The group version is compared too, so that the subresources belong to core pods alone.
        // Eviction names its own group because its body is a policy/v1 object although it is
        // posted under a core pod.
        if (kind.kind == "Pod" && groupVersion == "v1") {
            resources.append(QJsonObject{{"name", "pods/log"},
                                         {"singularName", ""},
                                         {"namespaced", true},
                                         {"kind", "Pod"},
                                         {"verbs", QJsonArray{"get"}}});
            resources.append(QJsonObject{{"name", "pods/eviction"},
                                         {"singularName", ""},
                                         {"namespaced", true},
                                         {"group", "policy"},
                                         {"version", "v1"},
                                         {"kind", "Eviction"},
                                         {"verbs", QJsonArray{"create"}}});
        }
    }
    return {
        {"kind", "APIResourceList"}, {"apiVersion", "v1"}, {"groupVersion", groupVersion}, {"resources", resources}};
}

QJsonObject KubernetesTestServer::apiGroup(const QString &group) const
{
    QJsonArray versions;
    QStringList seen;
    for (const Kind &kind : m_kinds)
        if (kind.group == group && !seen.contains(kind.version) && !unservedResource.contains(kind.resource())) {
            seen << kind.version;
            versions.append(QJsonObject{{"groupVersion", kind.groupVersion()}, {"version", kind.version}});
        }
    return {{"kind", "APIGroup"},
            {"apiVersion", "v1"},
            {"name", group},
            {"versions", versions},
            {"preferredVersion", versions.isEmpty() ? QJsonValue() : versions.first()}};
}

std::optional<KubernetesTestServer::ResourcePath> KubernetesTestServer::parsePath(const QString &groupVersion,
                                                                                  const QString &rest) const
{
    QStringList segments = rest.split('/', Qt::SkipEmptyParts);
    ResourcePath path;
    // Three segments are needed for a namespace prefix: "namespaces/team-1/pods" means the pods in
    // team-1, but "namespaces/team-1" is the namespace object itself and is left for the lookup
    // below.
    if (segments.size() >= 3 && segments[0] == "namespaces") {
        path.namespaceName = segments[1];
        segments = segments.mid(2);
    }
    // What remains is a resource, a name and a subresource at most, as in "pods/web/log".
    if (segments.isEmpty() || segments.size() > 3)
        return std::nullopt;
    path.kind = findKind(groupVersion, segments[0]);
    // A cluster-wide kind under a namespace, such as "namespaces/team-1/nodes", is not a valid
    // path. A namespaced kind without a namespace is accepted, as that is how a client lists
    // across all of them.
    if (!path.kind || (path.kind->namespaced == false && !path.namespaceName.isEmpty()))
        return std::nullopt;
    // Segments that are not there read as empty, which is how the callers tell a collection from
    // an object and an object from its subresource.
    path.name = segments.value(1);
    path.subresource = segments.value(2);
    return path;
}

void KubernetesTestServer::record(const HttpRequest &request)
{
    // Create, replace and evict call this before they look at the body, so a test also sees the
    // writes that were then refused. patch() makes its own entry because its body may be an array.
    writes.append({request.method, request.path, request.header("Content-Type"), bodyObject(request),
                   request.header("Accept"), request.body});
}

void KubernetesTestServer::serveResource(const QString &groupVersion, const HttpRequest &request,
                                         HttpResponder *responder)
{
    // Checked before anything else, so a request without valid credentials learns nothing about
    // which resources exist.
    if (auto refusal = authenticate(request, false)) {
        responder->respond(*refusal);
        return;
    }
    // A true result means the proxy has taken the request. It is asked before parsePath(), which
    // accepts three segments at most and has no place for a longer path.
    if (groupVersion == "v1" && serveProxy(request, responder))
        return;
    const auto path = parsePath(groupVersion, request.pathParameters.value("rest"));
    if (!path) {
        responder->respond(statusResponse(404, "NotFound", "the server could not find the requested resource"));
        return;
    }
    const QString resource = path->kind->resource();
    // A forced status applies to all methods on the resource, watches included, because it is
    // looked up before they are told apart; zero, the value for a resource not listed, means none.
    // The message names "update" for any method but GET.
    if (const int status = failResource.value(resource); status) {
        const QString verb = request.method == "GET" ? (path->name.isEmpty() ? "list" : "get") : "update";
        responder->respond(
            status == 401
                ? statusResponse(401, "Unauthorized", "Unauthorized")
                : statusResponse(status, status == 403 ? "Forbidden" : "InternalError",
                                 QStringLiteral("%1 is forbidden: User \"test-user\" cannot %2 resource \"%3\" "
                                                "in API group \"%4\" at the cluster scope")
                                     .arg(resource, verb, path->kind->plural, path->kind->group)));
        return;
    }
    const QByteArray method = request.method;
    if (method == "GET" && path->name.isEmpty()) {
        // A watch is the list address with "watch" set, so it has to be picked out before the list
        // is built.
        if (isTrue(request.query.queryItemValue("watch"))) {
            watch(*path, request, responder);
            return;
        }
        const int delay = slowResourceMs.value(resource);
        if (delay > 0) {
            // The list is made now and sent later, so it shows the objects as they were when the
            // request came. Changes during the delay reach the client through a watch from the
            // list's version.
            const HttpResponse answer = compressed(request, list(*path, request));
            // The responder is the timer's context object: if it is destroyed before the delay is
            // over, the call is dropped and nothing is sent through a dead pointer.
            QTimer::singleShot(delay, responder, [responder, answer] { responder->respond(answer); });
            return;
        }
        HttpResponse answer = list(*path, request);
        if (compressAside && accepts(request, answer)) {
            // Just the compression moves to a pool thread. The list was built here because the
            // maps are shared with the other handlers and have no lock, and the worker gets its
            // own copy of the answer.
            QThreadPool::globalInstance()->start([responder = QPointer(responder), answer]() mutable {
                answer.body = gzipCompressed(answer.body);
                answer.withHeader("Content-Encoding", "gzip");
                // Posted back to the application's thread, since the responder must not be used
                // from the worker. It may have been destroyed meanwhile, which the guarded pointer
                // shows there.
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [responder, answer] {
                        if (responder)
                            responder->respond(answer);
                    },
                    Qt::QueuedConnection);
            });
            return;
        }
        responder->respond(compressed(request, std::move(answer)));
        return;
    }
    if (method == "GET" && path->subresource == "log" && path->kind->kind == "Pod") {
        podLog(*path, request, responder);
        return;
    }
    // Checked without regard to the method and before the plain GET, so an exec request reaches
    // podExec() whether it comes as GET or POST.
    if (path->subresource == "exec" && path->kind->kind == "Pod") {
        podExec(*path, request, responder);
        return;
    }
    if (method == "GET" && path->subresource.isEmpty()) {
        // YAML is sent when the Accept header is exactly that type; a list of types gets JSON. As
        // with slow lists, the answer is fixed before the delay begins.
        const HttpResponse answer = request.header("Accept") == "application/yaml" ? getYaml(*path) : get(*path);
        if (const int delay = slowObjectMs.value(resource); delay > 0) {
            QTimer::singleShot(delay, responder, [responder, answer] { responder->respond(answer); });
            return;
        }
        responder->respond(answer);
        return;
    }
    if (method == "POST" && path->name.isEmpty()) {
        responder->respond(create(*path, request));
        return;
    }
    if (method == "POST" && path->subresource == "eviction" && path->kind->kind == "Pod") {
        responder->respond(evict(*path, request));
        return;
    }
    // The scale subresource of workloads: a merge patch of spec.replicas applied to the object.
    if (method == "PATCH" && path->subresource == "scale"
        && (path->kind->kind == "Deployment" || path->kind->kind == "StatefulSet")) {
        // The patch runs against the whole object, and the answer is that object and not a
        // separate Scale one.
        responder->respond(patch(*path, request));
        return;
    }
    if (path->subresource.isEmpty() && !path->name.isEmpty()) {
        if (method == "PUT") {
            responder->respond(replace(*path, request));
            return;
        }
        if (method == "PATCH") {
            responder->respond(patch(*path, request));
            return;
        }
        if (method == "DELETE") {
            // Recorded here because destroy() gets the path without the request.
            record(request);
            responder->respond(destroy(*path));
            return;
        }
    }
    // Ends here with a known resource but a method or subresource that nothing above took, such as
    // a GET of "pods/web/status" or a DELETE of a whole collection.
    responder->respond(statusResponse(405, "MethodNotAllowed", "the server does not allow this method"));
}

bool KubernetesTestServer::accepts(const HttpRequest &request, const HttpResponse &response) const
{
    // The header counts if it has "gzip" anywhere in it, so "deflate, gzip" with its space matches
    // too. Weights are not read.
    const bool accepted = request.header("Accept-Encoding").split(',').contains("gzip")
        || request.header("Accept-Encoding").contains("gzip");
    // The size is that of the uncompressed body. A threshold of 0 compresses everything a client
    // accepts, and a negative one turns compression off.
    return accepted && gzipThreshold >= 0 && response.body.size() >= gzipThreshold;
}

HttpResponse KubernetesTestServer::compressed(const HttpRequest &request, HttpResponse response) const
{
    if (!accepts(request, response))
        return response;
    response.body = gzipCompressed(response.body);
    // The header is set together with the body; without it the client would take the compressed
    // bytes for JSON.
    response.withHeader("Content-Encoding", "gzip");
    return response;
}

void KubernetesTestServer::addPodDataSet(int count, int namespaces, int nodeCount)
{
    // Remembered for churnPod(), so that pods added later land on the same nodes; at least one is
    // kept because it is used as a divisor.
    m_dataSetNodes = std::max(1, nodeCount);
    // Objects go straight into the maps, without upsert(). This leaves the history empty of them
    // and tells open watches nothing, so a large set costs no events; clients have to list to see
    // it. The namespace count must be above zero if any pods are wanted.
    auto &pods = m_objects["pods"];
    auto &spaces = m_objects["namespaces"];
    auto &nodes = m_objects["nodes"];
    for (int n = 0; n < namespaces; ++n) {
        const QString name = QStringLiteral("team-%1").arg(n);
        spaces.insert('/' + name, QJsonObject{{"apiVersion", "v1"},
                                               {"kind", "Namespace"},
                                               {"metadata", QJsonObject{{"name", name},
                                                                        {"uid", QStringLiteral("ns-%1").arg(n)},
                                                                        {"resourceVersion", "1"}}},
                                               {"status", QJsonObject{{"phase", "Active"}}}});
    }
    for (int n = 0; n < m_dataSetNodes; ++n) {
        const QString name = QStringLiteral("node-%1").arg(n);
        nodes.insert('/' + name,
                     QJsonObject{{"apiVersion", "v1"},
                                 {"kind", "Node"},
                                 {"metadata", QJsonObject{{"name", name},
                                                          {"uid", QStringLiteral("node-uid-%1").arg(n)},
                                                          {"resourceVersion", "1"}}},
                                 {"status", QJsonObject{{"conditions", QJsonArray{QJsonObject{
                                                                           {"type", "Ready"}, {"status", "True"}}}}}}});
    }
    for (int i = 0; i < count; ++i) {
        // The pod counter runs on across calls and churn: if the last pod was number 99, the next
        // call starts at 100 and does not overwrite earlier ones.
        QJsonObject pod = dataSetPod(m_nextPod++, namespaces, m_dataSetNodes);
        QJsonObject metadata = pod.value("metadata").toObject();
        // Pods take versions one by one, unlike the namespaces and nodes above, so the list
        // version afterwards is that of the last pod.
        metadata.insert("resourceVersion", QString::number(++m_resourceVersion));
        pod.insert("metadata", metadata);
        pods.insert(objectKey(pod), pod);
    }
}

void KubernetesTestServer::encodeAhead()
{
    for (auto kind = m_objects.cbegin(); kind != m_objects.cend(); ++kind) {
        QHash<QString, QByteArray> &encoded = m_encoded[kind.key()];
        // Fills in just what is missing. Entries already there are current, because upsert() and
        // remove() drop them on a change. After this a first list copies ready bytes and does not
        // spend its time on encoding.
        for (auto it = kind->cbegin(); it != kind->cend(); ++it)
            if (!encoded.contains(it.key()))
                encoded.insert(it.key(), QJsonDocument(it.value()).toJson(QJsonDocument::Compact));
    }
}

void KubernetesTestServer::setChurn(int perSecond)
{
    if (perSecond <= 0) {
        // The pointer is cleared as the timer is deleted, so a later call makes a new one;
        // deleting null when none was running does nothing.
        delete std::exchange(m_churn, nullptr);
        return;
    }
    // One timer is reused, so a second call changes the rate and does not add to it.
    if (!m_churn) {
        m_churn = new QTimer(this);
        connect(m_churn, &QTimer::timeout, this, &KubernetesTestServer::churnOnce);
    }
    // The interval is in whole milliseconds: 50 per second gives 20 ms, 300 gives 3 ms and so
    // about 333, and anything above 1000 stays at 1 ms.
    m_churn->start(std::max(1, 1000 / perSecond));
}

void KubernetesTestServer::churn(int events)
{
    // Picked from the keys as they are now, each once: walking the map to a random place for
    // every event would cost a pass over every pod.
    const auto pods = [this] { return std::as_const(m_objects).constFind("pods"); };
    if (pods() == m_objects.cend())
        return;
    QStringList keys = pods()->keys();
    // Asking for more events than there are pods stops once each pod has been picked, and pods
    // created on the way are not in the list.
    for (int i = 0; i < events && !keys.isEmpty(); ++i) {
        const qsizetype at = QRandomGenerator::global()->bounded(keys.size());
        // The chosen key is swapped to the end and taken from there, which spares moving the rest
        // of the list. The remaining keys stay valid, since churnPod() removes no pod but the one
        // it is given.
        keys.swapItemsAt(at, keys.size() - 1);
        QJsonObject pod = pods()->value(keys.takeLast());
        churnPod(std::move(pod));
    }
}

void KubernetesTestServer::churnOnce()
{
    const auto pods = std::as_const(m_objects).constFind("pods");
    if (pods == m_objects.cend() || pods->isEmpty())
        return;
    auto it = pods->cbegin();
    // Walks the map step by step to the chosen place, which is affordable for a single event;
    // churn() avoids it for many.
    std::advance(it, QRandomGenerator::global()->bounded(int(pods->size())));
    churnPod(it.value()); // a copy: the map changes there
}

void KubernetesTestServer::churnPod(QJsonObject pod)
{
    ++m_churnEvents;
    // New pods spread over as many "team" namespaces as there are namespaces stored, and at least
    // one, as the number is a divisor.
    const int namespaces = std::max<int>(1, int(m_objects.value("namespaces").size()));
    const QJsonObject metadata = pod.value("metadata").toObject();
    // One event in five replaces the pod with a new one, which sends DELETED and then ADDED, and
    // the others restart it as MODIFIED. Of 100 events 20 are replacements, and the number of pods
    // stays the same. The counter is shared by the timer and churn().
    if (m_churnEvents % 5 == 0) {
        remove("pods", metadata.value("namespace").toString(), metadata.value("name").toString());
        upsert(dataSetPod(m_nextPod++, namespaces, m_dataSetNodes));
        return;
    }
    pod.insert("status", restartedOnce(pod.value("status").toObject()));
    upsert(pod);
}

HttpResponse KubernetesTestServer::list(const ResourcePath &path, const HttpRequest &request) const
{
    const QString resource = path.kind->resource();
    // Decoded in full, since the "=" and "," of a selector may arrive percent-encoded.
    const QString selector = request.query.queryItemValue("labelSelector", QUrl::FullyDecoded);
    // The one field selector clients send here: "spec.nodeName=<node>".
    const QString fields = request.query.queryItemValue("fieldSelector", QUrl::FullyDecoded);
    // Any other field selector is not applied, and the list comes back as if it had not been sent.
    const std::optional<QString> node = fields.startsWith("spec.nodeName=")
        ? std::optional(fields.mid(QStringLiteral("spec.nodeName=").size()))
        : std::nullopt;
    const bool filtered = !selector.isEmpty() || node;
    const auto wanted = [&](const QJsonObject &object) {
        return matchesLabels(object, selector)
            && (!node || object.value("spec").toObject().value("nodeName").toString() == *node);
    };

    // A page resumes after the last key the one before it served, as the API server's continue
    // token does: objects added or removed meanwhile shift no other object into or out of it.
    qint64 listVersion = m_resourceVersion;
    std::optional<QString> after;
    qsizetype served = 0;
    const QString token = request.query.queryItemValue("continue", QUrl::FullyDecoded);
    if (!token.isEmpty()) {
        // The token is base64 of a small JSON object with the list's version, the last key served
        // and the number served so far, so nothing about an unfinished list is kept on the server.
        const QJsonObject state = QJsonDocument::fromJson(QByteArray::fromBase64(token.toLatin1())).object();
        listVersion = state.value("rv").toInteger();
        // A token that does not decode gives an empty object and is answered like one that
        // expired. After compact() a token from an earlier list falls below the oldest version,
        // and the client has to start again.
        if (state.isEmpty() || !state.value("start").isString() || listVersion < m_oldestResourceVersion)
            return statusResponse(410, "Expired",
                                  "The provided continue parameter is too old to display a consistent list result. "
                                  "You can start a new list without the continue parameter.");
        // Later pages repeat the version of the first one. A watch started from it then replays
        // the changes that were made while the client was still paging.
        after = state.value("start").toString();
        served = state.value("served").toInteger();
    }

    // By key, as the API server lists: "namespace/name" → object, walked from where the page
    // begins only as far as it reaches.
    static const QMap<QString, QJsonObject> none;
    // A const lookup adds no entry for a resource that has no objects; the static empty map gives
    // the reference something to refer to in that case.
    const auto found = m_objects.constFind(resource);
    const QMap<QString, QJsonObject> &all = found == m_objects.cend() ? none : *found;
    const QString prefix = path.namespaceName.isEmpty() ? QString() : path.namespaceName + '/';
    // Keys are sorted, so those of one namespace stand together and the first key without the
    // prefix ends the walk.
    const auto inScope = [&](QMap<QString, QJsonObject>::const_iterator it) {
        return it != all.cend() && (prefix.isEmpty() || it.key().startsWith(prefix));
    };
    // A missing or unreadable limit reads as 0, which means no limit.
    const qsizetype limit = request.query.queryItemValue("limit").toLongLong();
    QList<QMap<QString, QJsonObject>::const_iterator> page;
    // Starts strictly after the last key served, which works even if that object has been deleted
    // since. The first page starts at the namespace's first key, or at the very beginning for an
    // empty prefix.
    auto it = after ? all.upperBound(*after) : all.lowerBound(prefix);
    bool more = false;
    for (; inScope(it); ++it) {
        if (!wanted(it.value()))
            continue;
        // The walk goes on until one more matching object turns up. If exactly two match and the
        // limit is 2, the page is full but no continue token is given, which spares the client an
        // empty last page.
        if (limit > 0 && page.size() == limit) {
            more = true;
            break;
        }
        page.append(it);
    }

    QJsonObject metadata;
    // For the resources listed there the version is left out of the list.
    if (!unversionedResource.contains(resource))
        metadata.insert("resourceVersion", QString::number(listVersion));
    if (more) {
        // Counted before it goes into the token, so it covers this page too.
        served += page.size();
        metadata.insert("continue", QString::fromLatin1(QJsonDocument(QJsonObject{{"rv", listVersion},
                                                                                    {"start", page.last().key()},
                                                                                    {"served", served}})
                                                            .toJson(QJsonDocument::Compact)
                                                            .toBase64()));
        // As the API server, only for a list without selectors, and an estimate once the objects
        // changed since the first page.
        if (!filtered) {
            qsizetype inAll = all.size();
            if (!prefix.isEmpty()) {
                inAll = 0;
                for (auto counted = all.lowerBound(prefix); inScope(counted); ++counted)
                    ++inAll;
            }
            metadata.insert("remainingItemCount", std::max<qsizetype>(1, inAll - served));
        }
    }
    // Written as the API server writes a list: kind, apiVersion and metadata before the items.
    const auto compact = [](const QJsonObject &object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); };
    // Written by hand because QJsonObject puts its keys in alphabetical order, which would place
    // "items" before "metadata". The closing brace is cut off and the rest is added as text.
    QByteArray body = compact(QJsonObject{{"kind", path.kind->kind + "List"},
                                          {"apiVersion", path.kind->groupVersion()}});
    body.chop(1);
    body += ",\"metadata\":" + compact(metadata) + ",\"items\":[";
    QHash<QString, QByteArray> &encoded = m_encoded[resource];
    for (qsizetype i = 0; i < page.size(); ++i) {
        if (i > 0)
            body += ',';
        // Encoded on first use and kept until upsert() or remove() drops the entry, so repeated
        // lists of unchanged objects mostly copy bytes.
        auto cached = encoded.find(page[i].key());
        if (cached == encoded.end())
            cached = encoded.insert(page[i].key(), compact(page[i].value()));
        body += *cached;
    }
    // Adds one item whose metadata is a string, after the good ones. The list is still valid JSON,
    // so this tests how a client deals with a single item it cannot read.
    if (malformedResource.contains(resource))
        body += (page.isEmpty() ? "" : ",") + compact(QJsonObject{{"apiVersion", path.kind->groupVersion()},
                                                                  {"kind", path.kind->kind},
                                                                  {"metadata", "not-an-object"},
                                                                  {"spec", 42}});
    body += "]}";
    // Sent as text under the JSON type, since the body is already encoded.
    return HttpResponse::text(body, 200, "application/json");
}

void KubernetesTestServer::watch(const ResourcePath &path, const HttpRequest &request, HttpResponder *responder)
{
    const QString resource = path.kind->resource();
    const QString from = request.query.queryItemValue("resourceVersion");
    // The stream opens before the version is checked, so an expired version arrives as an ERROR
    // event inside a 200 answer and not as an HTTP status.
    responder->beginStream(200, {{"Content-Type", "application/json"}});
    // With 41 as the oldest version, a watch from 40 is refused and one from 41 accepted. An empty
    // version or "0" asks for the current state and cannot be too old.
    if (!from.isEmpty() && from != "0" && from.toLongLong() < m_oldestResourceVersion) {
        responder->writeChunk(
            eventLine("ERROR",
                      kubernetesStatus(
                          410, "Expired",
                          QStringLiteral("too old resource version: %1 (%2)").arg(from).arg(m_oldestResourceVersion))));
        responder->endStream();
        return;
    }
    const QString selector = request.query.queryItemValue("labelSelector", QUrl::FullyDecoded);
    const auto wanted = [&](const QJsonObject &object) {
        return (path.namespaceName.isEmpty()
                || object.value("metadata").toObject().value("namespace").toString() == path.namespaceName)
            && matchesLabels(object, selector);
    };
    // Without a version to resume from, the client first gets the existing objects as ADDED events
    // and then the changes.
    if (from.isEmpty() || from == "0") {
        for (const QJsonObject &object : sortedObjects(resource, path.namespaceName))
            if (wanted(object))
                responder->writeChunk(eventLine("ADDED", object));
    } else {
        // Strictly greater, because the client already has the state at its version; watching from
        // 41 replays 42 and later.
        for (const Event &event : std::as_const(m_history))
            if (event.resource == resource && event.resourceVersion > from.toLongLong() && wanted(event.object))
                responder->writeChunk(eventLine(event.type, event.object));
    }
    // Watches whose client has gone are cleared out here, so the list does not grow with each
    // reconnect. The new one is added in the same call as the replay, so no change falls between
    // the two or is sent twice.
    m_watches.removeIf([](const Watch &watch) { return !watch.responder; });
    m_watches.append({resource, path.namespaceName, selector,
                      isTrue(request.query.queryItemValue("allowWatchBookmarks")), responder});
    // The earlier of the two ends counts: with "timeoutSeconds=5" and a test setting of 2000 ms,
    // the stream ends after two seconds. If neither is given it stays open.
    int endAfterMs = request.query.queryItemValue("timeoutSeconds").toInt() * 1000;
    if (watchEndAfterMs > 0 && (endAfterMs <= 0 || watchEndAfterMs < endAfterMs))
        endAfterMs = watchEndAfterMs;
    if (endAfterMs > 0)
        QTimer::singleShot(endAfterMs, responder, [responder] { responder->endStream(); });
}

HttpResponse KubernetesTestServer::get(const ResourcePath &path) const
{
    const auto found = object(path.kind->resource(), path.namespaceName, path.name);
    // The other handlers return get() for an object they could not find, so this 404 is worded in
    // one place.
    if (!found)
        return statusResponse(404, "NotFound",
                              QStringLiteral("%1 \"%2\" not found").arg(path.kind->resource(), path.name));
    return HttpResponse::json(*found);
}

HttpResponse KubernetesTestServer::create(const ResourcePath &path, const HttpRequest &request)
{
    record(request);
    QJsonObject object = request.json().object();
    if (object.isEmpty())
        return statusResponse(400, "BadRequest", "the body of the request was in an unknown format");
    // The hook is optional, and a returned text is the reason for refusing. It sees the object as
    // the client sent it, before a name or namespace is filled in.
    if (admission)
        if (const std::optional<QString> denied = admission(object))
            return statusResponse(400, "BadRequest",
                                  QStringLiteral("admission webhook \"policy.example.org\" denied the request: ")
                                      + *denied);
    QJsonObject metadata = object.value("metadata").toObject();
    // A generated name is the prefix plus a number from 10000 to 99998, such as "web-" becoming
    // "web-48213". It is used when there is no name; a given name wins.
    if (metadata.value("name").toString().isEmpty() && metadata.contains("generateName"))
        metadata.insert("name",
                        metadata.value("generateName").toString()
                            + QString::number(QRandomGenerator::global()->bounded(10000, 99999)));
    if (metadata.value("name").toString().isEmpty())
        return statusResponse(422, "Invalid", "metadata.name: Required value: name or generateName is required");
    // The namespace of the address replaces the one in the body, and without one in the address
    // the object goes to "default".
    if (path.kind->namespaced)
        metadata.insert("namespace", path.namespaceName.isEmpty() ? QStringLiteral("default") : path.namespaceName);
    object.insert("metadata", metadata);
    // The address also decides the type, so a body that left out its apiVersion or kind is still
    // found by upsert().
    object.insert("apiVersion", path.kind->groupVersion());
    object.insert("kind", path.kind->kind);
    // This check is what makes it a create: upsert() on its own would overwrite the existing
    // object.
    if (this->object(path.kind->resource(), metadata.value("namespace").toString(), metadata.value("name").toString()))
        return statusResponse(
            409, "AlreadyExists",
            QStringLiteral("%1 \"%2\" already exists").arg(path.kind->resource(), metadata.value("name").toString()));
    upsert(object);
    // Read back from the store, so the answer includes the uid, creation time and version that
    // upsert() filled in.
    return HttpResponse::json(
        *this->object(path.kind->resource(), metadata.value("namespace").toString(), metadata.value("name").toString()),
        201);
}

HttpResponse KubernetesTestServer::replace(const ResourcePath &path, const HttpRequest &request)
{
    record(request);
    const auto current = object(path.kind->resource(), path.namespaceName, path.name);
    // PUT does not create here; a missing object is answered with 404.
    if (!current)
        return get(path);
    QJsonObject object = bodyObject(request);
    if (object.isEmpty())
        return statusResponse(400, "BadRequest", "the body of the request was in an unknown format");
    if (admission)
        if (const std::optional<QString> denied = admission(object))
            return statusResponse(400, "BadRequest",
                                  QStringLiteral("admission webhook \"policy.example.org\" denied the request: ")
                                      + *denied);
    QJsonObject metadata = object.value("metadata").toObject();
    const QString expected = metadata.value("resourceVersion").toString();
    const QJsonObject currentMetadata = current->value("metadata").toObject();
    // A version in the body makes the write conditional: if the store is at "12" and the client
    // still has "11", it gets 409 and must read again. Without a version the write goes through
    // unchecked.
    if (!expected.isEmpty() && expected != currentMetadata.value("resourceVersion").toString())
        return statusResponse(
            409, "Conflict",
            QStringLiteral("Operation cannot be fulfilled on %1 \"%2\": the object has been modified; "
                           "please apply your changes to the latest version and try again")
                .arg(path.kind->resource(), path.name));
    // Name and namespace come from the address, and the uid and creation time from the stored
    // object, so the body cannot move the object or give it another identity. The kind is still
    // read from the body, and upsert() chooses the store by it.
    metadata.insert("name", path.name);
    if (path.kind->namespaced)
        metadata.insert("namespace", path.namespaceName);
    metadata.insert("uid", currentMetadata.value("uid"));
    metadata.insert("creationTimestamp", currentMetadata.value("creationTimestamp"));
    object.insert("metadata", metadata);
    upsert(object);
    return HttpResponse::json(*this->object(path.kind->resource(), path.namespaceName, path.name));
}

HttpResponse KubernetesTestServer::patch(const ResourcePath &path, const HttpRequest &request)
{
    // Entered with an empty body for now. It is filled in below once the content type shows how to
    // read it, so patches that are refused are on record as well.
    writes.append(
        {request.method, request.path, request.header("Content-Type"), {}, request.header("Accept"), request.body});
    const auto current = object(path.kind->resource(), path.namespaceName, path.name);
    if (!current)
        return get(path);
    // Parameters such as a charset after ";" are cut off before the types are compared.
    const QByteArray type = request.header("Content-Type").split(';').first().trimmed();
    const QJsonDocument body = request.json();
    QJsonValue patched;
    if (type == "application/merge-patch+json" || type == "application/strategic-merge-patch+json") {
        // Strategic merge is served as a plain merge patch: lists are replaced whole.
        if (!body.isObject())
            return statusResponse(400, "BadRequest", "the patch is not a JSON object");
        writes.last().body = body.object();
        patched = mergePatch(*current, body.object());
    } else if (type == "application/json-patch+json") {
        if (!body.isArray())
            return statusResponse(400, "BadRequest", "the JSON patch is not an array");
        // A JSON patch is an array while the record holds an object, so the list is wrapped under
        // "operations".
        writes.last().body = QJsonObject{{"operations", body.array()}};
        // The operations work on a copy, one after the other. If the third one fails, the method
        // returns before upsert() and the first two have no effect either.
        patched = *current;
        for (const QJsonValue &operation : body.array()) {
            const QJsonObject op = operation.toObject();
            QStringList tokens = op.value("path").toString().split('/');
            // The pointer "/spec/replicas" splits into an empty part, "spec" and "replicas", and
            // the empty one is dropped. An empty path leaves no tokens and so means the whole
            // object.
            tokens.removeFirst();
            const auto next = applyPointer(patched, tokens, op.value("op").toString(), op.value("value"));
            // Covers a missing member, an index out of range and a test that did not match.
            if (!next)
                return statusResponse(422, "Invalid",
                                      QStringLiteral("the JSON patch operation %1 %2 cannot be applied")
                                          .arg(op.value("op").toString(), op.value("path").toString()));
            patched = *next;
        }
    } else {
        return statusResponse(415, "UnsupportedMediaType",
                              QStringLiteral("the body of the request was in an unknown format - accepted media types "
                                             "include: application/json-patch+json, application/merge-patch+json, "
                                             "application/strategic-merge-patch+json"));
    }
    QJsonObject object = patched.toObject();
    QJsonObject metadata = object.value("metadata").toObject();
    // Put back after the patch, so that a patch that changes the name or type cannot store the
    // object under another key.
    metadata.insert("name", path.name);
    if (path.kind->namespaced)
        metadata.insert("namespace", path.namespaceName);
    object.insert("metadata", metadata);
    object.insert("apiVersion", path.kind->groupVersion());
    object.insert("kind", path.kind->kind);
    // The object gets a new version and watches get a MODIFIED event even if the patch changed
    // nothing.
    upsert(object);
    return HttpResponse::json(*this->object(path.kind->resource(), path.namespaceName, path.name));
}

HttpResponse KubernetesTestServer::destroy(const ResourcePath &path)
{
    const auto current = object(path.kind->resource(), path.namespaceName, path.name);
    if (!current)
        return get(path);
    remove(path.kind->resource(), path.namespaceName, path.name);
    // The answer is the object as it was before the deletion, with its old version; the DELETED
    // event carries the new one.
    return HttpResponse::json(*current);
}

HttpResponse KubernetesTestServer::evict(const ResourcePath &path, const HttpRequest &request)
{
    record(request);
    if (!object("pods", path.namespaceName, path.name))
        return get(path);
    // Asked after the pod is known to exist, so a missing pod gives 404 even while evictions are
    // blocked. The refused attempt is on record and the pod stays, so a client can try again.
    if (blockEvictions)
        return statusResponse(429, "TooManyRequests",
                              "Cannot evict pod as it would violate the pod's disruption budget.");
    // The pod is gone at once, without a grace period, and watches hear of it as of any other
    // removal.
    remove("pods", path.namespaceName, path.name);
    return HttpResponse::json(kubernetesStatus(201, "", ""), 201);
}

QString KubernetesTestServer::logKey(const ResourcePath &path, const QString &container) const
{
    QString name = container;
    // With no container named, the first one in the pod's spec is used, which for a generated pod
    // is its app container. The key has to match the one appendLog() builds.
    if (name.isEmpty()) {
        const auto pod = object("pods", path.namespaceName, path.name);
        name = pod
            ? pod->value("spec").toObject().value("containers").toArray().at(0).toObject().value("name").toString()
            : QString();
    }
    return path.namespaceName + '/' + path.name + '/' + name;
}

void KubernetesTestServer::podLog(const ResourcePath &path, const HttpRequest &request, HttpResponder *responder)
{
    if (!object("pods", path.namespaceName, path.name)) {
        responder->respond(get(path));
        return;
    }
    const QString key = logKey(path, request.query.queryItemValue("container"));
    const bool timestamps = isTrue(request.query.queryItemValue("timestamps"));
    // A container without stored lines gives an empty log and not an error.
    QList<LogLine> lines = m_logs.value(key);
    bool ok = false;
    // With ten lines, a tail of 3 keeps the last three and 0 keeps none. An absent, unreadable or
    // negative value sends the whole log.
    const int tail = request.query.queryItemValue("tailLines").toInt(&ok);
    if (ok && tail >= 0 && tail < lines.size())
        lines = lines.mid(lines.size() - tail);
    QByteArray text;
    for (const LogLine &line : lines)
        text += ((timestamps ? line.timestamp + ' ' : QString()) + line.text + '\n').toUtf8();
    if (!isTrue(request.query.queryItemValue("follow"))) {
        responder->respond(HttpResponse::text(text));
        return;
    }
    // The stored lines go out first and the follower is registered in the same call, so
    // appendLog() continues exactly where they end.
    responder->beginStream(200, {{"Content-Type", "text/plain"}});
    responder->writeChunk(text);
    // Followers whose client has gone are removed here, as watch() does with its own list.
    m_follows.removeIf([](const LogFollow &follow) { return !follow.responder; });
    m_follows.append({key, timestamps, responder});
}

} // namespace obre::test

#include "moc_KubernetesTestServer.cpp"
