#pragma once

#include <QObject>
#include <QTimer>

namespace obre {

class KubernetesIssueList;
class KubernetesStore;

// Keeps an issue list in step with a store's live state. Changes are coalesced: the first
// change after a scan schedules the next one `interval` later, so a burst of watch events
// costs one scan, never one per event. UI thread.
class K8sIssueFeed : public QObject {
    Q_OBJECT
public:
    static constexpr int defaultInterval = 500; // ms

    K8sIssueFeed(KubernetesStore &store, KubernetesIssueList &issues, QObject *parent = nullptr);

    void setInterval(int milliseconds) { m_timer.setInterval(milliseconds); }
    // Scans now and cancels a scheduled scan.
    void scanNow();
    int scanCount() const { return m_scans; }

private:
    void schedule();

    KubernetesStore &m_store;
    KubernetesIssueList &m_issues;
    QTimer m_timer;
    int m_scans = 0;
};

} // namespace obre
