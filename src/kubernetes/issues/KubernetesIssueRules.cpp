/*
 * Checks a cluster's runtime state for known kinds of trouble and words each case as a finding
 * with an id, title, message and details. The pod rules share one pass, which runs over all pods
 * or, with a cache, over those whose object changed; connectivity, jobs, nodes and claims have a
 * function each. Ids come from the rule, the cluster's UUID and escaped object names or a status
 * word, so a lasting problem keeps its id. Only pending pods depend on time: they are reported
 * after a grace period and until then yield the moment they fall due.
 */
#include "kubernetes/issues/KubernetesIssueRules.h"

#include "core/OBRETime.h"
#include "kubernetes/models/Job.h"
#include "kubernetes/models/Node.h"
#include "kubernetes/models/PersistentVolumeClaim.h"
#include "kubernetes/models/Pod.h"
#include "kubernetes/store/KubernetesClusterRuntimeState.h"

#include <QHash>
#include <QStringBuilder>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <vector>

namespace obre {

using namespace Qt::StringLiterals;

QString toRaw(K8sIssueSeverity severity)
{
    switch (severity) {
    case K8sIssueSeverity::critical:
        return u"critical"_s;
    case K8sIssueSeverity::warning:
        return u"warning"_s;
    // Leaves the switch for the return below, which also gives a value outside the enum a text.
    case K8sIssueSeverity::info:
        break;
    }
    return u"info"_s;
}

namespace {

// Handed out by reference where an object lacks a field, so it has to outlive the calls, as do the
// two default names below.
const QString emptyText;
// Views with their lengths fixed when compiled: a scan compares every container's reasons.
constexpr QStringView crashLoopBackOff = u"CrashLoopBackOff", oomKilledReason = u"OOMKilled",
                      imagePullBackOff = u"ImagePullBackOff", errImagePull = u"ErrImagePull", pendingPhase = u"Pending";
const QString defaultNamespace = u"default"_s;
const QString unknownContainer = u"unknown"_s;

// Part of the ids, so a change of case or braces here would change them all.
QString uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// `part` with "%" and "-" escaped, appended to `id`.
void appendEscaped(QString &id, QStringView part)
{
    // Copies the run between two escaped characters in one go: "a-b" appends "a", then "%2D", then
    // the rest, "b". Escaping "%" as well keeps a name that holds the text "%2D" apart from one
    // that holds "-".
    qsizetype from = 0;
    for (qsizetype at = 0; at < part.size(); ++at) {
        const QChar c = part[at];
        if (c != u'%' && c != u'-')
            continue;
        id.append(part.mid(from, at - from));
        id.append(c == u'%' ? u"%25" : u"%2D");
        from = at + 1;
    }
    id.append(part.mid(from));
}

// Joins the prefix and the parts with "-", which an escaped part cannot contain. The parts "a-b",
// "c" therefore end in "-a%2Db-c" and "a", "b-c" in "-a-b%2Dc", where plain joining would give
// both the same id.
QString issueId(QStringView prefix, std::initializer_list<QStringView> parts)
{
    // The exact length is counted first, so that the string is allocated once. An escaped
    // character grows from one unit to three, hence the 2: "a-b" counts 1 + 3 + 2 = 6, the length
    // of "-a%2Db".
    qsizetype size = prefix.size();
    for (const QStringView part : parts) {
        size += 1 + part.size();
        for (const QChar c : part)
            size += c == u'%' || c == u'-' ? 2 : 0;
    }
    QString id;
    id.reserve(size);
    id.append(prefix);
    for (const QStringView part : parts) {
        id.append(u'-');
        appendEscaped(id, part);
    }
    return id;
}

// The reference points into the object or at the default, so it may be used as long as the object
// lives. An object without a namespace reads as "default" in ids, messages and details alike.
template<typename T>
const QString &namespaceOf(const T &object)
{
    if (object.metadata && object.metadata->namespaceName)
        return *object.metadata->namespaceName;
    return defaultNamespace;
}

template<typename T>
const QString &nameOf(const T &object)
{
    return object.metadata && object.metadata->name ? *object.metadata->name : emptyText;
}

const QString &containerOf(const kube::ContainerStatus &status)
{
    return status.name ? *status.name : unknownContainer;
}

const QList<kube::ContainerStatus> &statusesOf(const kube::Pod &pod)
{
    // Lets callers loop over a pod without statuses as over an empty list; static, because a
    // reference to it is returned.
    static const QList<kube::ContainerStatus> none;
    return pod.status && pod.status->containerStatuses ? *pod.status->containerStatuses : none;
}

// What every finding on one cluster shares, made once for all of them.
struct ClusterFindings {
    explicit ClusterFindings(const KubernetesClusterRecord &record)
        : cluster(record)
        , source(u"kubernetes/"_s + record.contextName)
        , uuid(uuidText(record.id))
    {
        details.insert(u"Cluster"_s, record.contextName);
    }

    // "k8s-<rule>-<UUID>".
    QString idPrefix(const QString &rule) const { return u"k8s-"_s % rule % u'-' % uuid; }

    // A finding with the fields every rule fills the same way.
    K8sIssueFinding base(K8sIssueSeverity severity) const
    {
        K8sIssueFinding finding;
        finding.severity = severity;
        finding.source = source;
        finding.clusterId = cluster.id;
        // Implicitly shared, so the map is copied only when a rule inserts entries of its own.
        finding.details = details;
        return finding;
    }

    // For objects that live in a namespace: adds it to the details. Nodes have none and start from
    // base().
    template<typename T>
    K8sIssueFinding object(const T &object, K8sIssueSeverity severity) const
    {
        K8sIssueFinding finding = base(severity);
        finding.details.insert(u"Namespace"_s, namespaceOf(object));
        return finding;
    }

    // Held by reference: the record has to outlive this object and any PodRules that contains it.
    const KubernetesClusterRecord &cluster;
    const QString source;
    const QString uuid;
    QMap<QString, QString> details;
};

void pointAtPod(K8sIssueFinding &finding, const kube::Pod &pod)
{
    finding.podNamespace = namespaceOf(pod);
    finding.podName = nameOf(pod);
}

// The reason a container waits, empty when it does not.
QStringView waitingReason(const kube::SharedRecord<kube::ContainerState> &state)
{
    // The view points into the state's own string and must not outlive the status it was read
    // from.
    return state && state->waiting && state->waiting->reason ? QStringView(*state->waiting->reason) : QStringView();
}

} // namespace

// Gives the same id as issueId() with the prefix from idPrefix(), so the forms have to change
// together. With the rule "pvc" and the parts "db" and "data-0" the id ends in "-db-data%2D0".
QString k8sIssueId(const QString &rule, const QUuid &clusterId, const QStringList &objectParts)
{
    QString id = u"k8s-"_s + rule + u'-' + uuidText(clusterId);
    for (const QString &part : objectParts) {
        id += u'-';
        appendEscaped(id, part);
    }
    return id;
}

QList<K8sIssueFinding> connectivityFindings(const KubernetesClusterRecord &cluster,
                                            const KubernetesClusterRuntimeState &state)
{
    using K = ClusterConnectionStatus::Kind;
    const QString &context = cluster.contextName;
    // Makes a list of one, as a cluster has a single connection status at a time. The context name
    // is appended to the title, so the titles passed in end in a colon and a space. The status
    // ends the id, so a cluster that goes from unreachable to unauthorized gets a different issue.
    const auto finding = [&](K8sIssueSeverity severity, const QString &status, const QString &title,
                             const QString &message, const QString &detail, const QString &value) {
        const ClusterFindings on(cluster);
        K8sIssueFinding f = on.base(severity);
        f.issueId = on.idPrefix(u"connectivity"_s) + u'-' + status;
        f.title = title + context;
        f.message = message;
        f.details.insert(detail, value);
        return QList<K8sIssueFinding>{f};
    };
    const QString &reason = state.connectionStatus.text;
    switch (state.connectionStatus.kind) {
    // A cluster that is still connecting or whose status is not known gives no finding. With no
    // default label, compilers can warn when a new kind is not handled here.
    case K::connected:
    case K::unknown:
    case K::connecting:
        break;
    case K::unreachable:
        return finding(K8sIssueSeverity::critical, u"unreachable"_s, u"Kubernetes cluster unreachable: "_s,
                       u"OBRE can't reach cluster '"_s + context + u"'. "_s + reason, u"Reason"_s, reason);
    case K::unauthorized:
        return finding(
            K8sIssueSeverity::critical, u"unauthorized"_s, u"Kubernetes cluster unauthorized: "_s,
            u"Cluster '"_s + context
                + u"' rejected OBRE's credentials. Check the kubeconfig user / token / exec-credential helper."_s,
            u"Status"_s, u"Unauthorized"_s);
    case K::metricsUnavailable:
        return finding(
            K8sIssueSeverity::warning, u"metricsUnavailable"_s, u"Kubernetes metrics unavailable: "_s,
            u"Cluster '"_s + context
                + u"' is connected, but metrics-server is not responding. CPU/memory usage will not be shown."_s,
            u"Status"_s, u"Metrics unavailable"_s);
    }
    return {};
}

// The held findings of one cluster, one row for each position in the pod list. A row shares
// ownership of its pod, and that matters beyond lifetime: rows are matched by the pod's address,
// which cannot pass to a new object while the row holds the old one.
struct K8sPodFindingCache::Cluster {
    // What one pod object gave: `found.pending` holds its finding whatever its age.
    struct Read {
        K8sPodIssueFindings found;
        // Kept as a time rather than as a verdict, since the pod's age moves on while its object
        // stays the same.
        std::optional<QDateTime> pendingSince;
    };
    struct Row {
        std::shared_ptr<const kube::Pod> pod;
        std::shared_ptr<const Read> read; // null: the pod gave nothing
    };
    KubernetesClusterRecord record; // the findings' texts name it
    std::vector<Row> rows;
};

namespace {

constexpr qint64 pendingPodGraceSeconds = 300;

// Gives a time only for the exact phase "Pending" and a creation time that is present. Age
// therefore counts from the pod's creation, not from when it was first seen pending.
std::optional<QDateTime> pendingSince(const kube::Pod &pod)
{
    if (!pod.status || !pod.status->phase || *pod.status->phase != pendingPhase || !pod.metadata
        || !pod.metadata->creationTimestamp)
        return std::nullopt;
    return OBRETime::parseISO(*pod.metadata->creationTimestamp);
}

// When a pending pod created at `created` becomes an issue, if it is not one yet.
std::optional<QDateTime> pendingDue(const QDateTime &created, const QDateTime &now)
{
    // Creation times are whole seconds, the clock is not: 300.5 s is past the grace.
    if (created.msecsTo(now) > pendingPodGraceSeconds * 1000)
        return std::nullopt;
    // The test above is strict, so a pod aged exactly 300000 ms is not an issue yet; the added
    // millisecond names the first moment that passes it. A pod created at 12:00:00.000 is due at
    // 12:05:00.001, and a scan at that moment reports it.
    return created.addMSecs(pendingPodGraceSeconds * 1000 + 1);
}

// An empty `due` changes nothing, so pods already past the grace do not take part in the minimum.
void keepEarliest(std::optional<QDateTime> &next, const std::optional<QDateTime> &due)
{
    if (due && (!next || *due < *next))
        next = due;
}

// Looks at the previous state as well as the current one, so a container that was killed and has
// since restarted still counts while its last state names the kill. One that now waits in
// CrashLoopBackOff after such a kill gives both a crash loop and an OOM finding.
bool oomKilled(const kube::ContainerStatus &s)
{
    const QStringView current = s.state && s.state->terminated && s.state->terminated->reason
        ? QStringView(*s.state->terminated->reason)
        : waitingReason(s.state);
    const QStringView last = s.lastState && s.lastState->terminated && s.lastState->terminated->reason
        ? QStringView(*s.lastState->terminated->reason)
        : QStringView();
    return current == oomKilledReason || last == oomKilledReason;
}

// Kubernetes alternates between these two reasons as it retries a pull, so matching just one would
// make the finding come and go.
bool pullingFails(const kube::ContainerStatus &s)
{
    const QStringView reason = waitingReason(s.state);
    return reason == imagePullBackOff || reason == errImagePull;
}

// The pod rules in one pass over the pods, each pod's statuses read once for all of them.
class PodRules {
public:
    // Bits, so that a caller can run a single rule: 1 + 2 + 4 + 8 = 15. A further rule takes the
    // next power of two and has to be added to `allRules`.
    enum Rule { crashLoopRule = 1, pendingRule = 2, oomRule = 4, imagePullRule = 8, allRules = 15 };

    // An empty `reuse` function is treated like a null pointer, so that keep() has a single test
    // to make before calling it.
    PodRules(const KubernetesClusterRecord &cluster, const QDateTime &now, int rules = allRules,
             const K8sFindingReuse *reuse = nullptr)
        : m_rules(rules)
        , m_reuse(reuse && *reuse ? reuse : nullptr)
        , m_on(cluster)
        , m_now(now)
        , m_crashLoopPrefix(m_on.idPrefix(u"crashloop"_s))
        , m_pendingPrefix(m_on.idPrefix(u"pending"_s))
        , m_oomPrefix(m_on.idPrefix(u"oom"_s))
        , m_imagePullPrefix(m_on.idPrefix(u"imagepull"_s))
    {
    }

    void read(const kube::Pod &pod) { read(pod, found); }

    // One pod's findings, for a cache that lists them again while the pod's object stays;
    // null when the pod gives none and is not pending.
    std::shared_ptr<const K8sPodFindingCache::Cluster::Read> remember(const kube::Pod &pod)
    {
        auto kept = std::make_shared<K8sPodFindingCache::Cluster::Read>();
        // Findings meet `reuse` here, once, when the pod is read; later scans list the kept ones
        // without calling it again.
        read(pod, kept->found, &kept->pendingSince);
        const K8sPodIssueFindings &f = kept->found;
        // `pending` needs no test of its own, as in this mode it is filled only together with
        // `pendingSince`. The null result spares a healthy pod's row an object.
        if (!kept->pendingSince && f.crashLoop.isEmpty() && f.oomKilled.isEmpty() && f.imagePull.isEmpty()
            && f.crashLoopingPods == 0)
            return nullptr;
        return kept;
    }

    // Filled by the public read() alone; remember() puts its findings into the object it returns.
    K8sPodIssueFindings found;

private:
    // With `since`, a pending pod's finding is made whatever its age and its creation time put
    // there, so that whoever keeps the finding lists it once the pod has come of age.
    void read(const kube::Pod &pod, K8sPodIssueFindings &into, std::optional<QDateTime> *since = nullptr)
    {
        const QList<kube::ContainerStatus> &statuses = statusesOf(pod);
        // One looping container is enough for the pod to count. The restarts reported are the
        // highest count among its containers, not their sum: 3 and 12 give 12.
        bool looping = false;
        qint64 restarts = 0;
        for (const kube::ContainerStatus &s : statuses) {
            looping = looping || waitingReason(s.state) == crashLoopBackOff;
            restarts = std::max(restarts, s.restartCount.value_or(0));
        }
        // Counted whatever rules are asked for, unlike the findings.
        into.crashLoopingPods += looping ? 1 : 0;
        if (looping && (m_rules & crashLoopRule))
            crashLoop(pod, restarts, into);
        if (const std::optional<QDateTime> created = m_rules & pendingRule ? pendingSince(pod) : std::nullopt) {
            if (since) {
                *since = created;
                pending(pod, into);
            } else if (const std::optional<QDateTime> due = pendingDue(*created, m_now)) {
                // Still within the grace: no finding, just the moment at which it will become one.
                keepEarliest(into.nextPendingDue, due);
            } else {
                pending(pod, into);
            }
        }
        // These two rules work per container, so a pod with two killed containers gives two
        // findings, whose ids differ by the container's name.
        for (const kube::ContainerStatus &s : statuses) {
            if ((m_rules & oomRule) && oomKilled(s))
                oom(pod, s, into);
            if ((m_rules & imagePullRule) && pullingFails(s))
                imagePull(pod, s, into);
        }
    }

    void crashLoop(const kube::Pod &pod, qint64 restarts, K8sPodIssueFindings &into)
    {
        const QString &ns = namespaceOf(pod), &name = nameOf(pod);
        const QString count = QString::number(restarts);
        K8sIssueFinding finding = m_on.object(pod, K8sIssueSeverity::critical);
        // The restart count stays out of the id, so the issue remains the same one while the count
        // rises.
        finding.issueId = issueId(m_crashLoopPrefix, {ns, name});
        finding.title = u"CrashLoopBackOff: "_s % name;
        finding.message = u"Pod '"_s % name % u"' in "_s % m_on.cluster.contextName % u'/' % ns
            % u" is crash-looping ("_s % count % u" restarts)."_s;
        finding.details.insert(u"Restarts"_s, count);
        // Comes after the last insert, because a later one would detach the shared map and copy it
        // again.
        shareDetails(finding);
        pointAtPod(finding, pod);
        keep(into.crashLoop, std::move(finding));
    }

    void pending(const kube::Pod &pod, K8sPodIssueFindings &into)
    {
        static const QString unschedulable = u"Pod cannot be scheduled"_s;
        const QString *reason = &unschedulable;
        if (pod.status->conditions) {
            for (const kube::PodCondition &condition : *pod.status->conditions) {
                // The first condition whose status is "False" settles the search even when it has
                // no message; the general text then stays. With conditions "True", "False" without
                // a message and "False" with one, the third is not looked at.
                if (condition.status && *condition.status == u"False"_s) {
                    if (condition.message)
                        reason = &*condition.message;
                    break;
                }
            }
        }
        const QString &ns = namespaceOf(pod), &name = nameOf(pod);
        K8sIssueFinding finding = m_on.object(pod, K8sIssueSeverity::warning);
        finding.issueId = issueId(m_pendingPrefix, {ns, name});
        finding.title = u"Pending Pod: "_s % name;
        finding.message =
            u"Pod '"_s % name % u"' in "_s % m_on.cluster.contextName % u'/' % ns % u" has been pending. "_s % *reason;
        finding.details.insert(u"Reason"_s, *reason);
        shareDetails(finding);
        pointAtPod(finding, pod);
        keep(into.pending, std::move(finding));
    }

    // A critical finding on one container, pointing at its pod.
    K8sIssueFinding containerFinding(const kube::Pod &pod, const kube::ContainerStatus &s, const QString &prefix) const
    {
        K8sIssueFinding finding = m_on.object(pod, K8sIssueSeverity::critical);
        finding.issueId = issueId(prefix, {namespaceOf(pod), nameOf(pod), containerOf(s)});
        // Names the pod in the details, so these maps differ from pod to pod and are not put
        // through shareDetails().
        finding.details.insert(u"Pod"_s, nameOf(pod));
        pointAtPod(finding, pod);
        return finding;
    }

    void oom(const kube::Pod &pod, const kube::ContainerStatus &s, K8sPodIssueFindings &into)
    {
        const QString &ns = namespaceOf(pod), &name = nameOf(pod), &container = containerOf(s);
        K8sIssueFinding finding = containerFinding(pod, s, m_oomPrefix);
        finding.title = u"OOMKilled: "_s % name % u'/' % container;
        finding.message = u"Container '"_s % container % u"' in pod '"_s % name % u"' ("_s % m_on.cluster.contextName
            % u'/' % ns % u") was killed due to out-of-memory."_s;
        finding.details.insert(u"Container"_s, container);
        keep(into.oomKilled, std::move(finding));
    }

    void imagePull(const kube::Pod &pod, const kube::ContainerStatus &s, K8sPodIssueFindings &into)
    {
        const QString &ns = namespaceOf(pod), &name = nameOf(pod), &container = containerOf(s);
        // A status without an image leaves an empty text both between the quotes of the message
        // and in the details.
        const QString &image = s.image ? *s.image : emptyText;
        K8sIssueFinding finding = containerFinding(pod, s, m_imagePullPrefix);
        finding.title = u"Image Pull Error: "_s % name;
        finding.message = u"Container '"_s % container % u"' in '"_s % name % u"' ("_s % m_on.cluster.contextName % u'/'
            % ns % u") cannot pull image '"_s % image % u"'."_s;
        finding.details.insert(u"Image"_s, image);
        keep(into.imagePull, std::move(finding));
    }

    // Equal details share one map: a namespace's pending pods mostly wait for one reason, and
    // crash-looping pods repeat their namespaces and restart counts. Keyed by the entries' texts,
    // each after its length in two fixed units, so that no two maps make the same key whatever
    // their texts hold. The key is made in one buffer kept for the scan: a scan makes no
    // allocation for a finding whose details were seen before.
    void shareDetails(K8sIssueFinding &finding)
    {
        QString &key = m_detailsKey;
        // truncate(0) keeps the buffer's capacity, which clear() would give up.
        key.truncate(0);
        for (auto it = finding.details.cbegin(); it != finding.details.cend(); ++it)
            for (const QString *text : {&it.key(), &it.value()}) {
                // The low sixteen bits go first, then the high ones: a text of 7 units is preceded
                // by the units 7 and 0. Without the lengths, the pairs "ab", "c" and "a", "bc"
                // would run together into the same key.
                const auto length = quint32(text->size());
                key.append(QChar(char16_t(length & 0xffff))).append(QChar(char16_t(length >> 16))).append(*text);
            }
        // On a miss the key is stored as a deep copy. Inserting the buffer itself would share its
        // data with the map, and the next append would have to detach and allocate.
        const auto held = m_details.constFind(key);
        if (held != m_details.cend())
            finding.details = *held;
        else
            m_details.insert(QString(key.constData(), key.size()), finding.details);
    }

    // Runs last, once all fields are set, so that the hook sees the finding as it will be listed.
    void keep(QList<K8sIssueFinding> &findings, K8sIssueFinding &&finding) const
    {
        if (m_reuse)
            (*m_reuse)(finding);
        findings.append(std::move(finding));
    }

    const int m_rules;
    const K8sFindingReuse *const m_reuse;
    // Declared ahead of the prefixes, which the constructor builds from it: members are
    // initialised in the order of their declaration.
    const ClusterFindings m_on;
    const QDateTime m_now;
    const QString m_crashLoopPrefix, m_pendingPrefix, m_oomPrefix, m_imagePullPrefix;
    // Lives as long as this object, so maps are shared among the pods of one pass but are not
    // looked up from one pass to the next.
    QHash<QString, QMap<QString, QString>> m_details;
    QString m_detailsKey;
};

K8sPodIssueFindings readPods(const KubernetesClusterRecord &cluster, const KubernetesClusterRuntimeState &state,
                             const QDateTime &now, int rules = PodRules::allRules,
                             const K8sFindingReuse *reuse = nullptr)
{
    PodRules read(cluster, now, rules, reuse);
    for (const kube::Pod &pod : state.list<kube::Pod>())
        read.read(pod);
    // `found` is a member, so without the move its lists would be copied rather than taken over.
    return std::move(read.found);
}

// As readPods with every rule, reading only the pods whose object at a row is not the one the
// cache holds there.
K8sPodIssueFindings readChangedPods(const KubernetesClusterRecord &cluster, const KubernetesClusterRuntimeState &state,
                                    const QDateTime &now, const K8sFindingReuse *reuse, K8sPodFindingCache &cache)
{
    using Held = K8sPodFindingCache::Cluster;
    // Subscripting adds a null pointer for a cluster met for the first time. As this is a
    // reference into the map, the object made below is in the cache at once.
    std::shared_ptr<Held> &held = cache.clusters[cluster.id];
    // Any change to the record, such as a new context name, drops all rows, since the kept texts
    // were worded with the old one.
    if (!held || !(held->record == cluster)) {
        held = std::make_shared<Held>();
        held->record = cluster;
    }
    PodRules rules(cluster, now, PodRules::allRules, reuse);
    const K8sObjectList<kube::Pod> &pods = state.list<kube::Pod>();
    std::vector<Held::Row> &rows = held->rows;
    // Rows belong to positions. A shorter list drops the rows past its end; a longer one adds rows
    // with a null pod, which matches no address and so gets read. Removing the first of 100 pods
    // shifts the others by one place, so all 99 are read again, which costs time but leaves the
    // result the same.
    rows.resize(size_t(pods.size()));
    // Put together afresh from all rows, changed or not, so the findings follow the order of the
    // pod list.
    K8sPodIssueFindings found;
    for (qsizetype at = 0; at < pods.size(); ++at) {
        Held::Row &row = rows[size_t(at)];
        // Compares addresses, not contents: a changed pod is noticed because it comes as a new
        // object, and one altered in place would keep its old findings.
        if (const kube::Pod &pod = pods.at(at); row.pod.get() != &pod) {
            row.pod = pods.sharedAt(at);
            row.read = rules.remember(pod);
        }
        if (!row.read)
            continue;
        const Held::Read &read = *row.read;
        found.crashLoopingPods += read.found.crashLoopingPods;
        found.crashLoop.append(read.found.crashLoop);
        found.oomKilled.append(read.found.oomKilled);
        found.imagePull.append(read.found.imagePull);
        // The age is judged at each listing, not when the pod was read. For a pod created at
        // 12:00:00, a scan at 12:04 yields just the due time, and one at 12:06 lists the finding
        // kept since the first read, although the pod's object never changed.
        if (read.pendingSince) {
            if (const std::optional<QDateTime> due = pendingDue(*read.pendingSince, now))
                keepEarliest(found.nextPendingDue, due);
            else
                found.pending.append(read.found.pending);
        }
    }
    return found;
}

} // namespace

K8sPodIssueFindings podIssueFindings(const KubernetesClusterRecord &cluster, const KubernetesClusterRuntimeState &state,
                                     const QDateTime &now, const K8sFindingReuse &reuse, K8sPodFindingCache *cache)
{
    // Both ways list the findings of a rule in pod order. They differ in `reuse`, which sees each
    // finding at every uncached call but, with a cache, only those of pods read anew.
    if (cache)
        return readChangedPods(cluster, state, now, &reuse, *cache);
    return readPods(cluster, state, now, PodRules::allRules, &reuse);
}

QList<K8sIssueFinding> crashLoopFindings(const KubernetesClusterRecord &cluster,
                                         const KubernetesClusterRuntimeState &state)
{
    // A null time will do here, as the pending rule alone reads it.
    return readPods(cluster, state, {}, PodRules::crashLoopRule).crashLoop;
}

// Applies the age test of the pod pass without making findings, for clusters whose pods are not
// read for issues. Empty when no pending pod is still within the grace.
std::optional<QDateTime> nextPendingPodDue(const KubernetesClusterRuntimeState &state, const QDateTime &now)
{
    std::optional<QDateTime> next;
    for (const kube::Pod &pod : state.list<kube::Pod>())
        if (const std::optional<QDateTime> created = pendingSince(pod))
            keepEarliest(next, pendingDue(*created, now));
    return next;
}

QList<K8sIssueFinding> pendingPodFindings(const KubernetesClusterRecord &cluster,
                                          const KubernetesClusterRuntimeState &state, const QDateTime &now)
{
    return readPods(cluster, state, now, PodRules::pendingRule).pending;
}

QList<K8sIssueFinding> oomKilledFindings(const KubernetesClusterRecord &cluster,
                                         const KubernetesClusterRuntimeState &state)
{
    return readPods(cluster, state, {}, PodRules::oomRule).oomKilled;
}

QList<K8sIssueFinding> failedJobFindings(const KubernetesClusterRecord &cluster,
                                         const KubernetesClusterRuntimeState &state)
{
    const ClusterFindings on(cluster);
    const QString prefix = on.idPrefix(u"failedjob"_s);
    QList<K8sIssueFinding> findings;
    for (const kube::Job &job : state.list<kube::Job>()) {
        // A missing status or count reads as 0. The number of failed attempts decides alone;
        // whether the job completed is not looked at.
        const qint64 failed = job.status ? job.status->failed.value_or(0) : 0;
        if (failed <= 0)
            continue;
        const QString &ns = namespaceOf(job), &name = nameOf(job);
        const QString count = QString::number(failed);
        K8sIssueFinding finding = on.object(job, K8sIssueSeverity::warning);
        finding.issueId = issueId(prefix, {ns, name});
        finding.title = u"Failed Job: "_s % name;
        finding.message = u"Job '"_s % name % u"' in "_s % cluster.contextName % u'/' % ns % u" has "_s % count
            % u" failed attempt"_s % (failed == 1 ? QString() : u"s"_s) % u'.';
        finding.details.insert(u"Failed"_s, count);
        findings.append(std::move(finding));
    }
    return findings;
}

QList<K8sIssueFinding> notReadyNodeFindings(const KubernetesClusterRecord &cluster,
                                            const KubernetesClusterRuntimeState &state)
{
    const ClusterFindings on(cluster);
    const QString prefix = on.idPrefix(u"nodenotready"_s);
    QList<K8sIssueFinding> findings;
    for (const kube::Node &node : state.list<kube::Node>()) {
        // A node counts as not ready until a condition says otherwise: no status, no conditions,
        // no "Ready" entry, or one whose status is "False" or "Unknown" all lead to a finding.
        bool ready = false;
        if (node.status && node.status->conditions) {
            for (const kube::NodeCondition &condition : *node.status->conditions) {
                if (condition.type == u"Ready") {
                    ready = condition.status == u"True";
                    break;
                }
            }
        }
        if (ready)
            continue;
        const QString &name = nameOf(node);
        K8sIssueFinding finding = on.base(K8sIssueSeverity::critical);
        // A node belongs to no namespace, so its name is the only part after the prefix.
        finding.issueId = issueId(prefix, {name});
        finding.title = u"Node Not Ready: "_s % name;
        finding.message = u"Node '"_s % name % u"' in cluster '"_s % cluster.contextName
            % u"' is not in Ready state. Workloads on this node may be affected."_s;
        finding.details.insert(u"Node"_s, name);
        finding.details.insert(u"Roles"_s, node.roles().join(u", "_s));
        findings.append(std::move(finding));
    }
    return findings;
}

QList<K8sIssueFinding> pvcFindings(const KubernetesClusterRecord &cluster, const KubernetesClusterRuntimeState &state)
{
    const ClusterFindings on(cluster);
    const QString prefix = on.idPrefix(u"pvc"_s);
    QList<K8sIssueFinding> findings;
    for (const kube::PersistentVolumeClaim &claim : state.list<kube::PersistentVolumeClaim>()) {
        const QString &phase = claim.status && claim.status->phase ? *claim.status->phase : emptyText;
        // Lets through the two phases that give a finding; a bound claim, or one without a phase,
        // is passed over.
        if (phase != u"Pending"_s && phase != u"Lost"_s)
            continue;
        const QString &ns = namespaceOf(claim), &name = nameOf(claim);
        // A lost claim no longer has its volume, while a pending one may still be bound, hence the
        // two severities.
        K8sIssueFinding finding =
            on.object(claim, phase == u"Lost"_s ? K8sIssueSeverity::critical : K8sIssueSeverity::warning);
        // The phase is left out of the id, so a claim that goes from Pending to Lost stays the
        // same issue with a new title and severity.
        finding.issueId = issueId(prefix, {ns, name});
        finding.title = u"PVC "_s % phase % u": "_s % name;
        finding.message = u"PersistentVolumeClaim '"_s % name % u"' in "_s % cluster.contextName % u'/' % ns % u" is "_s
            % phase.toLower() % u". Dependent pods may fail to start."_s;
        finding.details.insert(u"Phase"_s, phase);
        findings.append(std::move(finding));
    }
    return findings;
}

QList<K8sIssueFinding> imagePullFindings(const KubernetesClusterRecord &cluster,
                                         const KubernetesClusterRuntimeState &state)
{
    return readPods(cluster, state, {}, PodRules::imagePullRule).imagePull;
}

} // namespace obre
