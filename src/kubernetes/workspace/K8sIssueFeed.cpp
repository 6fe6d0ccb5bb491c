/*
 * Turns store changes into rescans for issues and publishes the results to the issue list. A
 * change sets a timer; when it fires, the state is copied on the UI thread and a worker runs the
 * rules, compares the outcome with the previous list and hands back a finished scan. The finish
 * handler publishes that, sets the ageing timer for the next pending pod and starts the wait for
 * changes noticed meanwhile. One scan runs at a time, which the shared pod finding cache relies
 * on.
 */
#include "kubernetes/workspace/K8sIssueFeed.h"

#include "core/BackgroundPool.h"
#include "kubernetes/issues/KubernetesIssueDetector.h"
#include "kubernetes/models/Pod.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/workspace/ClusterHealth.h"
#include "kubernetes/workspace/KubernetesIssueList.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <limits>
#include <memory>

namespace obre {

namespace {

// Row changes of other kinds start no scan. A rule that reads a further kind needs it added here,
// or its issues would wait for some other trigger.
bool issueRulesRead(K8sResource kind)
{
    using enum K8sResource;
    return kind == pods || kind == jobs || kind == nodes || kind == pvcs;
}

// Takes the finding apart by moving its texts out, so the issue is spent afterwards. The target is
// a pod when both its namespace and name are known, otherwise the cluster. A field added here must
// be compared in sameIssue as well.
KubernetesIssueRef issueRef(K8sDetectedIssue &&issue)
{
    K8sIssueFinding &f = issue.finding;
    using Kind = KubernetesIssueTarget::Kind;
    KubernetesIssueTarget target = f.podNamespace && f.podName
        ? KubernetesIssueTarget{Kind::kubernetesPod, f.clusterId, std::move(*f.podNamespace), std::move(*f.podName)}
        : KubernetesIssueTarget{Kind::kubernetesCluster, f.clusterId, {}, {}};
    return {std::move(f.issueId), std::move(f.source),  f.clusterId, toRaw(f.severity),
            std::move(f.title),   std::move(f.message), {},          std::move(f.details),
            std::move(target)};
}

// The finding as issueRef makes it, compared field by field without making it.
bool sameIssue(const K8sIssueFinding &f, const KubernetesIssueRef &held)
{
    if (held.id != f.issueId || held.clusterId != f.clusterId || held.severity != toRaw(f.severity)
        || held.title != f.title || held.message != f.message || held.source != f.source
        || !held.targetName.isEmpty() || held.details != f.details || !held.navigationTarget)
        return false;
    const KubernetesIssueTarget &target = *held.navigationTarget;
    if (target.clusterId != f.clusterId)
        return false;
    if (f.podNamespace && f.podName)
        return target.kind == KubernetesIssueTarget::Kind::kubernetesPod && target.namespaceName == *f.podNamespace
            && target.name == *f.podName;
    return target.kind == KubernetesIssueTarget::Kind::kubernetesCluster && target.namespaceName.isEmpty()
        && target.name.isEmpty();
}

} // namespace

std::function<void(K8sIssueFinding &)> heldIssueTexts(const QList<KubernetesIssueRef> &held)
{
    // Made at the first finding: a rescan whose pods mostly did not change makes few.
    auto places = std::make_shared<std::optional<QHash<QString, qsizetype>>>();
    // The index sits behind a shared pointer because a std::function can be copied, and its copies
    // should share one index. The list is captured by reference.
    return [places, &held](K8sIssueFinding &f) {
        if (!*places) {
            places->emplace().reserve(held.size());
            for (qsizetype i = 0; i < held.size(); ++i)
                (*places)->insert(held.at(i).id, i);
        }
        const auto place = (*places)->constFind(f.issueId);
        // A new or altered finding keeps its own texts.
        if (place == (*places)->cend() || !sameIssue(f, held.at(*place)))
            return;
        const KubernetesIssueRef &issue = held.at(*place);
        // These are equal in content already; the assignments make the finding share the held
        // strings' storage, so its duplicates are freed.
        f.issueId = issue.id;
        f.source = issue.source;
        f.title = issue.title;
        f.message = issue.message;
        f.details = issue.details;
        if (f.podNamespace && f.podName) {
            f.podNamespace = issue.navigationTarget->namespaceName;
            f.podName = issue.navigationTarget->name;
        }
    };
}

K8sIssueFeed::K8sIssueFeed(KubernetesStore &store, KubernetesIssueList &issues, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_issues(issues)
    , m_podFindings(std::make_shared<K8sPodFindingCache>())
{
    m_timer.setObjectName(QStringLiteral("K8sIssueFeed scan"));
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &K8sIssueFeed::scanNow);
    m_ageing.setObjectName(QStringLiteral("K8sIssueFeed ageing"));
    m_ageing.setSingleShot(true);
    // Goes round schedule(), whose wait grows with the number of pods.
    connect(&m_ageing, &QTimer::timeout, this, [this] { scheduleWithin(m_interval); });
    connect(&m_watcher, &QFutureWatcher<Scan>::finished, this, [this] {
        if (m_watcher.future().isValid() && m_watcher.future().resultCount() > 0) {
            // Taken out of the future: the next scan's future would otherwise free what a scan
            // found equal to the list (and so not kept) in a turn of the window.
            Scan scan = m_watcher.future().takeResult();
            // The issues replaced can be thousands of many strings each: freeing them takes
            // longer than a turn of the window may, so the last hold on them goes to a worker
            // (as does that on a new list equal to the one kept).
            QList<KubernetesIssueRef> replaced = m_issues.issues();
            m_issues.setIssues(scan.issues, scan.before, scan.changedClusters, scan.counts);
            m_issues.setScannedAt(scan.detectedAt);
            scheduleAgeing(scan.nextDue);
            backgroundPool()->start([replaced = std::move(replaced), scan = std::move(scan)]() mutable {
                replaced = {};
                scan = {};
            });
        }
        // Checked after publishing, so the next scan compares against the list just set.
        if (m_again) {
            m_again = false;
            scheduleWithin(m_againWithin);
        }
    });
    connect(&store, &KubernetesStore::clusterStateChanged, this, &K8sIssueFeed::schedule);
    connect(&store, &KubernetesStore::clusterStateRemoved, this, &K8sIssueFeed::schedule);
    connect(&store, &KubernetesStore::clustersChanged, this, &K8sIssueFeed::schedule);
    connect(&store, &KubernetesStore::kindRowsChanged, this, [this](const QUuid &, K8sResource kind) {
        if (issueRulesRead(kind))
            schedule();
    });
}

int K8sIssueFeed::intervalFor(qsizetype pods) const
{
    // With the default 500 ms, 25,000 pods give 24,999 / 25,000 = 0 and a wait of 500 ms; 25,001
    // give 1 and 1000 ms. From 75,001 on the wait stays at 2000 ms.
    const qsizetype beyond = std::max<qsizetype>(0, pods - 1) / podsPerInterval;
    return int(std::min<qsizetype>(m_interval * (1 + beyond), m_interval * 4));
}

void K8sIssueFeed::schedule()
{
    qsizetype pods = 0;
    for (const KubernetesClusterRecord &cluster : m_store.clusters())
        if (m_store.hasState(cluster.id))
            pods += m_store.state(cluster.id).list<kube::Pod>().size();
    scheduleWithin(intervalFor(pods));
}

void K8sIssueFeed::scheduleWithin(int wait)
{
    // No timer is started during a scan: the shortest wait asked for is kept and begins when the
    // scan ends.
    if (m_watcher.isRunning()) {
        m_againWithin = m_again ? std::min(m_againWithin, wait) : wait;
        m_again = true;
        return;
    }
    // A running timer is only ever brought forward. Restarting it at each change would let a
    // steady stream of events put the scan off without end.
    if (!m_timer.isActive() || m_timer.remainingTime() > wait)
        m_timer.start(wait);
}

void K8sIssueFeed::scanNow()
{
    // The copy taken below already holds the changes the timer was waiting to gather.
    m_timer.stop();
    if (m_watcher.isRunning()) {
        m_again = true;
        return;
    }
    ++m_scans;
    // Copied here because the store belongs to the UI thread; the worker sees this copy alone.
    auto input = std::make_shared<K8sIssueScanInput>(k8sIssueScanInput(m_store));
    m_watcher.setFuture(QtConcurrent::run(backgroundPool(), [input = std::move(input), before = m_issues.issues(),
                                                             podFindings = m_podFindings]() mutable {
        Scan scan;
        // Moved into the result first, since the function from heldIssueTexts refers to this list
        // throughout the scan.
        scan.before = std::move(before);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        K8sIssueScan found = kubernetesIssueScan(*input, now, heldIssueTexts(scan.before), podFindings.get());
        scan.issues.reserve(found.issues.size());
        for (K8sDetectedIssue &issue : found.issues)
            scan.issues.append(issueRef(std::move(issue)));
        scan.nextDue = found.nextPendingDue;
        scan.detectedAt = found.detectedAt;
        shareUnchangedIssues(scan.issues, scan.before);
        // The counts below are taken for these clusters, so this comes before them.
        scan.changedClusters = clustersWithChangedIssues(scan.before, scan.issues);
        scan.counts = issueCountsOf(scan.issues, scan.changedClusters);
        // The copy may hold the last reference to objects the store has replaced meanwhile:
        // they are freed here, off the UI thread.
        input.reset();
        return scan;
    }));
}

void K8sIssueFeed::scheduleAgeing(const std::optional<QDateTime> &due)
{
    if (!due) {
        m_ageing.stop();
        return;
    }
    // A due time already past gives 0 and fires at once. One beyond the int range, about 24 days,
    // is cut to it; the scan that then runs sets the timer anew.
    const qint64 wait = QDateTime::currentDateTimeUtc().msecsTo(*due);
    m_ageing.start(int(std::clamp<qint64>(wait, 0, std::numeric_limits<int>::max())));
}

} // namespace obre

#include "moc_K8sIssueFeed.cpp"
