#pragma once

#include "kubernetes/workspace/KubernetesIssueList.h"

#include <QDateTime>
#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace obre {

class KubernetesStore;
struct K8sIssueFinding;
struct K8sPodFindingCache;

// What a rescan gives the pod rules (K8sFindingReuse): a finding equal to the issue `held` has
// under its id takes that issue's texts, details and target, and lets its own go at once.
// `held` must outlive it.
std::function<void(K8sIssueFinding &)> heldIssueTexts(const QList<KubernetesIssueRef> &held);

// Keeps an issue list in step with a store's live state. Changes are coalesced: the first
// change after a scan schedules the next one `interval` later, so a burst of watch events
// costs one scan, never one per event. A scan reads a copy of the state (sharing its objects)
// on a worker thread, so passing over every pod of a large cluster never holds up the window,
// and reads again only the pods whose objects changed since the scan before (K8sPodFindingCache);
// its result is published on the UI thread, and a change during a scan schedules one more.
// A pending pod becomes an issue by ageing, with nothing changing: the feed scans again when
// the next one comes of age, `interval` after it whatever the clusters' size. Each change of a
// large cluster costs a pass over its pods and a new list for every reader of the issues, so
// beyond `podsPerInterval` pods in all, changes are gathered an interval longer for each
// `podsPerInterval` more, up to four intervals. UI thread.
class K8sIssueFeed : public QObject {
    Q_OBJECT
public:
    static constexpr int defaultInterval = 500; // ms
    static constexpr qsizetype podsPerInterval = 25'000;

    K8sIssueFeed(KubernetesStore &store, KubernetesIssueList &issues, QObject *parent = nullptr);

    void setInterval(int milliseconds) { m_interval = milliseconds; }
    // How long changes are gathered with `pods` pods in all the clusters.
    int intervalFor(qsizetype pods) const;
    // Starts a scan now and cancels a scheduled one; the list follows when it ends.
    void scanNow();
    int scanCount() const { return m_scans; }
    // How long the scheduled scan was set to wait; none when none is scheduled.
    std::optional<int> scheduledWait() const
    {
        return m_timer.isActive() ? std::optional<int>(m_timer.interval()) : std::nullopt;
    }
    bool isScanning() const { return m_watcher.isRunning(); }

private:
    struct Scan {
        QList<KubernetesIssueRef> issues;
        QList<KubernetesIssueRef> before; // the list when the scan began
        QList<QUuid> changedClusters;     // whose issues differ from `before`
        QHash<QUuid, qsizetype> counts;   // of those clusters' issues
        std::optional<QDateTime> nextDue;
        QDateTime detectedAt;
    };
    void schedule();
    // A scan no later than `wait` from now.
    void scheduleWithin(int wait);
    void scheduleAgeing(const std::optional<QDateTime> &due);

    KubernetesStore &m_store;
    KubernetesIssueList &m_issues;
    QTimer m_timer;
    QTimer m_ageing;
    QFutureWatcher<Scan> m_watcher;
    // What each scan leaves the next of the pods' findings; read by one scan at a time.
    std::shared_ptr<K8sPodFindingCache> m_podFindings;
    int m_interval = defaultInterval;
    bool m_again = false; // something changed while the scan ran
    int m_againWithin = 0;
    int m_scans = 0;
};

} // namespace obre
