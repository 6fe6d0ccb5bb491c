#pragma once

#include "activity/ActivityQuery.h"
#include "logging/AuditEvent.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QThreadPool;

namespace obre {

// One audit event as the activity queries see it: what the filters test, and where the whole
// event is (a line of the log file, or an event held in memory).
struct ActivityEntry {
    qint64 secs = 0;
    qint64 offset = 0; // file: where the line starts; memory: index of the event
    qint32 length = -1; // file: the line's length; memory: -1
    AuditCategory category = AuditCategory::system;
    AuditSeverity severity = AuditSeverity::info;
    AuditResult result = AuditResult::success;

    bool inFile() const { return length >= 0; }
};

// The audit log file as it stood at one moment, mapped read-only, with one entry per line
// that decodes (lines that don't are skipped, as the audit log skips them), in file order.
class AuditLogFileIndex {
public:
    // Takes the descriptor (it is closed here); size: the bytes to read. Nothing when the file
    // cannot be mapped; cancelled: stops early and gives nothing.
    // pool: where the pieces are decoded (the global pool when none).
    static std::shared_ptr<const AuditLogFileIndex> build(int fd, qint64 size,
                                                          const std::atomic<bool> *cancelled = nullptr,
                                                          QThreadPool *pool = nullptr);
    ~AuditLogFileIndex();

    const std::vector<ActivityEntry> &entries() const { return m_entries; }
    QByteArrayView line(const ActivityEntry &entry) const
    {
        return QByteArrayView(m_data + entry.offset, entry.length);
    }

private:
    AuditLogFileIndex() = default;
    const char *m_data = nullptr;
    qint64 m_size = 0;
    std::vector<ActivityEntry> m_entries;
};

// Everything a query runs over: the indexed file (when there is one) followed by events held
// in memory, oldest first. Immutable once made; shared with worker threads.
class ActivitySource {
public:
    // Held events are given newest first, as the audit log keeps them.
    ActivitySource(std::shared_ptr<const AuditLogFileIndex> file, const QList<AuditEvent> &newestFirst);

    // Oldest first: the file's entries, then the held ones.
    qsizetype size() const;
    const ActivityEntry &at(qsizetype i) const;
    std::optional<AuditEvent> event(const ActivityEntry &entry) const;
    // Whether the whole log file is indexed (otherwise only events held in memory are here).
    bool hasFile() const { return bool(m_file); }
    QByteArrayView line(const ActivityEntry &entry) const { return m_file->line(entry); }

private:
    std::shared_ptr<const AuditLogFileIndex> m_file;
    QList<AuditEvent> m_memory; // oldest first
    std::vector<ActivityEntry> m_memoryEntries;
};

// Counts over every event of a source, whatever the filters: the summary cards and the sidebar.
struct ActivityCounts {
    qint64 total = 0;
    qint64 today = 0;
    qint64 yesterday = 0;
    qint64 failures = 0;
    qint64 failuresYesterday = 0;
    qint64 runbookYesterday = 0;
    std::array<qint64, 16> perCategory{};
    // Twelve hourly counters, oldest hour first, of the cards: every event, today's,
    // failures, security, runbook.
    std::array<std::array<int, 12>, 5> sparklines{};

    qint64 of(AuditCategory c) const { return perCategory[size_t(c)]; }
};

struct ActivityDayGroup {
    QString title;
    qint64 dateSecs = 0; // the time stamp of its first event in the sorted order
    qsizetype start = 0; // its first event in ActivityQueryResult::ordered
    qsizetype count = 0;
};

struct ActivityQueryResult {
    quint64 generation = 0; // of the request it answers (ActivityLog::setQuery)
    std::vector<ActivityEntry> ordered; // filtered, sorted, each day's events together
    QList<ActivityDayGroup> groups;
    ActivityCounts counts;
};

// Filters, sorts and groups by day. The sort is stable over the audit log's own order (newest
// first). Runs on a worker; cancelled: gives an empty result early. progress(percent) is told
// how far it got, each figure greater than the last, from any of the threads it uses.
ActivityQueryResult runActivityQuery(const ActivitySource &source, const ActivityFilter &filter,
                                     ActivitySortColumn column, bool newestFirst, const ActivityClock &clock,
                                     const std::atomic<bool> *cancelled = nullptr,
                                     const std::function<void(int)> &progress = {});

enum class ActivityExportFormat { json, csv };

// Writes every event of the source, newest first, as the JSON array or the CSV text the
// audit log exports, to path (atomically). Nothing on success, else what went wrong.
// progress(done, total) is called on the calling thread between batches.
std::optional<QString> exportActivity(const ActivitySource &source, ActivityExportFormat format, const QString &path,
                                      const std::atomic<bool> *cancelled = nullptr,
                                      const std::function<void(qint64, qint64)> &progress = {});
// The same text in memory (the clipboard's copy).
QByteArray activityExportText(const ActivitySource &source, ActivityExportFormat format);

} // namespace obre
