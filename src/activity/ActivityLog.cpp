/*
 * Feeds audit events to filtered and sorted queries along two asynchronous paths. Indexing goes
 * from a file snapshot through its own pool back to the application's thread, where the index and
 * the live events form a new source. Querying hands the current source, filter and order to a
 * worker and returns through the future watcher. One query runs at a time; a request made
 * meanwhile raises the generation, cancels the running one and waits for it to finish. Sources are
 * replaced, never edited, so a worker can keep reading the one it was given.
 */
#include "activity/ActivityLog.h"

#include "core/BackgroundPool.h"
#include "logging/AuditLogStore.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace obre {

namespace {
// Indexing a large log keeps its threads busy for seconds: queries (on the global pool) get
// threads of their own. Kept for the life of the process, so no work outlives it.
QThreadPool *indexPool()
{
    static QThreadPool *const pool = [] {
        auto *made = new QThreadPool;
        // Half the cores, but at least one thread: 8 give 4, and 1 gives 1 instead of 0.
        made->setMaxThreadCount(std::max(1, QThread::idealThreadCount() / 2));
        return made;
    }();
    return pool;
}
} // namespace

ActivityLog::ActivityLog(AuditLogStore &store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
    m_changes.setSingleShot(true);
    m_changes.setInterval(150);
    connect(&m_changes, &QTimer::timeout, this, &ActivityLog::runQuery);
    connect(&m_watcher, &QFutureWatcher<ActivityQueryResult>::finished, this, [this] {
        m_querying = false;
        // Tested before the cancel flag, because runQuery sets that flag too: in the other order a
        // superseded query would be reported as cancelled and the newer request would never start.
        if (m_queryAgain) {
            // Superseded: the newer request runs now, this one's result is dropped.
            m_queryAgain = false;
            startQuery();
            return;
        }
        if (m_queryCancel && m_queryCancel->load()) {
            // Later reruns (of recorded events) keep to what the list shows.
            m_filter = m_resultRequest.filter;
            m_column = m_resultRequest.column;
            m_newestFirst = m_resultRequest.newestFirst;
            emit queryCancelled();
            return;
        }
        ActivityQueryResult made = m_watcher.result();
        if (made.generation != m_requested)
            return;
        // The result, its request and its source change together, since the entries can be
        // resolved only against the source they came from.
        m_result = std::move(made);
        m_resultRequest = m_runningRequest;
        m_resultSource = m_runningSource;
        // The cache is keyed by file offset, and another source may hold a different line there;
        // it is emptied before the signal makes views ask for rows.
        m_decoded.clear();
        emit resultChanged();
    });
    connect(&m_store, &AuditLogStore::eventRecorded, this, [this](const AuditEvent &event) {
        // With neither a file nor an index under way, rebuildSource takes the store's recent
        // events, and m_live is not needed.
        if (m_file || m_indexing)
            m_live.prepend(event);
        rebuildSource();
        scheduleQuery();
    });
    connect(&m_store, &AuditLogStore::logCleared, this, [this] {
        m_file.reset();
        m_live.clear();
        reindex();
    });
    connect(&m_store, &AuditLogStore::loaded, this, [this] {
        rebuildSource();
        runQuery();
    });
    reindex();
}

ActivityLog &ActivityLog::of(AuditLogStore &store)
{
    // The store is the parent, so the shared instance is found among its children and is deleted
    // with it.
    if (auto *kept = store.findChild<ActivityLog *>(QString(), Qt::FindDirectChildrenOnly))
        return *kept;
    return *new ActivityLog(store, &store);
}

// An instance made by of() is deleted by the store's QObject base, after the store's own
// destructor has run, so m_store must not be used here.
ActivityLog::~ActivityLog()
{
    if (m_indexCancel)
        m_indexCancel->store(true);
    if (m_queryCancel)
        m_queryCancel->store(true);
    // The worker's progress callback holds this, so the query has to end first. Indexing needs no
    // wait: it holds a QPointer and a shared flag.
    m_watcher.waitForFinished();
}

void ActivityLog::reindex()
{
    if (m_indexCancel)
        m_indexCancel->store(true);
    // A new flag, not the old one reset: an earlier indexing still holds the old one and has to
    // keep seeing true.
    m_indexCancel = std::make_shared<std::atomic<bool>>(false);
    const quint64 generation = ++m_indexGeneration;
    m_indexing = bool(m_store.logFileURL());
    rebuildSource();
    emit coverageChanged();
    if (!m_indexing)
        return;
    QPointer<ActivityLog> self(this);
    auto cancel = m_indexCancel;
    m_store.snapshotFile([self, cancel, generation](int fd, qint64 size) {
        // On the writer's thread: the indexing itself goes to its pool.
        QThreadPool *pool = indexPool();
        auto index = [fd, size, cancel, pool] { return AuditLogFileIndex::build(fd, size, cancel.get(), pool); };
        QFuture<std::shared_ptr<const AuditLogFileIndex>> future = QtConcurrent::run(pool, index);
        // Runs on the thread that finishes the index, so no event loop is needed there.
        future.then(QtFuture::Launch::Sync, [self, cancel, generation](std::shared_ptr<const AuditLogFileIndex> file) {
            if (cancel->load())
                return;
            // Posted to the application object because this log may be destroyed at any moment;
            // self is then tested on the thread that destroys it.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [self, generation, file] {
                    // A reindex started meanwhile has raised the generation: an index made for 3
                    // is dropped once 4 is current.
                    if (!self || generation != self->m_indexGeneration)
                        return;
                    self->m_indexing = false;
                    self->m_file = file;
                    // Before rebuildSource, or an event that is both in the file and in m_live
                    // would be listed twice.
                    self->dropIndexedLiveEvents();
                    self->rebuildSource();
                    emit self->coverageChanged();
                    self->runQuery();
                },
                Qt::QueuedConnection);
        });
    });
}

void ActivityLog::dropIndexedLiveEvents()
{
    // An event recorded while the snapshot was being taken may have reached the file too.
    if (!m_file || m_live.isEmpty())
        return;
    QSet<QUuid> inFile;
    const std::vector<ActivityEntry> &entries = m_file->entries();
    // Looks only at the file's tail, as many entries as there are live events: 10,000 entries and
    // 3 live ones start at 9,997. With fewer entries than live events it starts at 0, as the
    // unsigned subtraction would wrap.
    for (size_t i = entries.size() > size_t(m_live.size()) ? entries.size() - size_t(m_live.size()) : 0;
         i < entries.size(); ++i)
        if (const auto event = AuditEvent::fromJsonLine(m_file->line(entries[i])))
            inFile.insert(event->id);
    m_live.removeIf([&inFile](const AuditEvent &e) { return inFile.contains(e.id); });
}

void ActivityLog::rebuildSource()
{
    // Until the file is indexed, the held events stand for the log.
    if (m_file)
        m_source = std::make_shared<const ActivitySource>(m_file, m_live);
    else
        m_source = std::make_shared<const ActivitySource>(nullptr, m_store.recentEvents());
}

quint64 ActivityLog::setQuery(const ActivityFilter &filter, ActivitySortColumn column, bool newestFirst)
{
    m_filter = filter;
    m_column = column;
    m_newestFirst = newestFirst;
    // The query run now reads the current source, so a pending rerun for recorded events would
    // repeat it.
    m_changes.stop();
    runQuery();
    return m_requested;
}

void ActivityLog::cancelQuery()
{
    m_changes.stop();
    // Drops a waiting request as well, so the finished handler takes the cancel path. The flag is
    // only a request to stop: m_querying stays true until the watcher reports the end.
    m_queryAgain = false;
    if (m_querying && m_queryCancel)
        m_queryCancel->store(true);
}

void ActivityLog::scheduleQuery()
{
    // A running timer is not restarted: under a steady stream of events a restart would put the
    // query off without end.
    if (!m_changes.isActive())
        m_changes.start();
}

void ActivityLog::runQuery()
{
    // Raised even when the request has to wait: with 5 running, two more requests make it 7, and a
    // single query then starts as 7.
    ++m_requested;
    if (m_querying) {
        // The running one stops; the newest request starts once it has.
        if (m_queryCancel)
            m_queryCancel->store(true);
        m_queryAgain = true;
        return;
    }
    startQuery();
}

void ActivityLog::startQuery()
{
    m_querying = true;
    m_queryCancel = std::make_shared<std::atomic<bool>>(false);
    m_runningSource = m_source;
    m_runningRequest = {m_filter, m_column, m_newestFirst};
    const quint64 generation = m_running = m_requested;
    m_queryProgress = 0;
    emit queryStarted();
    // Told on the UI thread, and only while this request is still the one running.
    const auto progress = [this, generation](int percent) {
        QMetaObject::invokeMethod(
            this,
            [this, generation, percent] {
                // Drops late reports of an earlier query and those that would move the progress
                // backwards, such as 40 after 45.
                if (!m_querying || generation != m_running || percent <= m_queryProgress)
                    return;
                m_queryProgress = percent;
                emit queryProgressChanged(percent);
            },
            Qt::QueuedConnection);
    };
    // The captures are copied here on the UI thread, the clock included, so the worker shares no
    // changing members and "today" stays fixed for the whole query.
    m_watcher.setFuture(
        QtConcurrent::run(backgroundPool(),
                          [source = m_source, filter = m_filter, column = m_column, newestFirst = m_newestFirst,
                           clock = ActivityClock::current(), cancel = m_queryCancel, generation, progress] {
                              ActivityQueryResult made =
                                  runActivityQuery(*source, filter, column, newestFirst, clock, cancel.get(), progress);
                              made.generation = generation;
                              return made;
                          }));
}

std::optional<AuditEvent> ActivityLog::event(const ActivityEntry &entry) const
{
    if (!m_resultSource)
        return std::nullopt;
    if (!entry.inFile())
        return m_resultSource->event(entry);
    if (auto found = m_decoded.constFind(entry.offset); found != m_decoded.constEnd())
        return *found;
    auto decoded = m_resultSource->event(entry);
    if (decoded) {
        // Emptied as a whole when over the limit, so it never holds more than 4,097 events.
        if (m_decoded.size() > 4096)
            m_decoded.clear();
        m_decoded.insert(entry.offset, *decoded);
    }
    return decoded;
}

} // namespace obre

#include "moc_ActivityLog.cpp"
