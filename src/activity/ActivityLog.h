#pragma once

#include "activity/ActivitySource.h"

#include <QFutureWatcher>
#include <QObject>
#include <QTimer>

#include <memory>

namespace obre {

class AuditLogStore;

// The activity browser's view of the audit log: at first the events the audit log holds in
// memory, then, once the log file is indexed off the UI thread, the whole file and every
// event recorded since. Queries run on a worker; the newest query's result replaces the
// last one on the UI thread. UI thread only.
class ActivityLog : public QObject {
    Q_OBJECT
public:
    explicit ActivityLog(AuditLogStore &store, QObject *parent = nullptr);
    // The one kept with the store, made on first use: the Activity view and the sidebar share
    // its index of the file and its counts.
    static ActivityLog &of(AuditLogStore &store);
    ~ActivityLog() override;

    // Whether the whole log file is covered yet (else only the held events are).
    bool coversWholeLog() const { return m_source && m_source->hasFile(); }
    bool isIndexing() const { return m_indexing; }
    std::shared_ptr<const ActivitySource> source() const { return m_source; }

    // Runs the query now (superseding one that runs, whose result is then dropped) and again
    // whenever the log changes. Gives the request's generation, which its result carries.
    quint64 setQuery(const ActivityFilter &filter, ActivitySortColumn column, bool newestFirst);
    // Stops the running query; the list keeps the last result (queryCancelled tells).
    void cancelQuery();
    const ActivityQueryResult &result() const { return m_result; }
    bool isQuerying() const { return m_querying; }
    quint64 queryGeneration() const { return m_requested; }
    // How far the running query is, 0 to 100.
    int queryProgress() const { return m_queryProgress; }
    // The whole event of a result entry; decoded lines are kept for the rows on screen.
    std::optional<AuditEvent> event(const ActivityEntry &entry) const;

signals:
    void resultChanged();
    void coverageChanged();
    void queryStarted();
    void queryProgressChanged(int percent);
    void queryCancelled();

private:
    void reindex();
    void rebuildSource();
    void dropIndexedLiveEvents();
    void scheduleQuery();
    void runQuery();
    void startQuery();

    AuditLogStore &m_store;
    std::shared_ptr<const AuditLogFileIndex> m_file;
    QList<AuditEvent> m_live; // recorded since the file was indexed, newest first
    std::shared_ptr<const ActivitySource> m_source;
    bool m_indexing = false;
    quint64 m_indexGeneration = 0;
    std::shared_ptr<std::atomic<bool>> m_indexCancel;

    ActivityFilter m_filter;
    ActivitySortColumn m_column = ActivitySortColumn::date;
    bool m_newestFirst = true;
    // The request running, and the one the result answers: a cancel goes back to that one.
    struct Request {
        ActivityFilter filter;
        ActivitySortColumn column = ActivitySortColumn::date;
        bool newestFirst = true;
    };
    Request m_runningRequest;
    Request m_resultRequest;
    bool m_querying = false;
    bool m_queryAgain = false;
    quint64 m_requested = 0; // the generation of the newest request
    quint64 m_running = 0;   // the one running
    int m_queryProgress = 0;
    ActivityQueryResult m_result;
    std::shared_ptr<const ActivitySource> m_runningSource;
    std::shared_ptr<const ActivitySource> m_resultSource; // the one m_result refers to
    QFutureWatcher<ActivityQueryResult> m_watcher;
    std::shared_ptr<std::atomic<bool>> m_queryCancel;
    QTimer m_changes; // gathers bursts of recorded events into one query
    mutable QHash<qint64, AuditEvent> m_decoded;
};

} // namespace obre
