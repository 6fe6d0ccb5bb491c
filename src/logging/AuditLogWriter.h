#pragma once

#include "logging/AuditEvent.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>

#include <deque>
#include <functional>
#include <optional>
#include <sys/types.h>
#include <vector>

namespace obre {

struct AuditLogLoadResult {
    QList<AuditEvent> newestFirst; // the newest decodable events, newest first
    qsizetype lines = 0;           // non-empty lines read
    qsizetype removed = 0;         // lines dropped by retention
    std::optional<QString> error;  // set when reading or rewriting failed
};

// Reads the audit log at start: the newest `maxEvents` events that decode, and, when a cutoff
// is given, removes the lines whose events are older than it. Lines that don't decode are
// kept. The file is rewritten only when something was removed, through a temporary file
// that is synced and renamed over it, so a failure leaves the old file whole.
AuditLogLoadResult loadAndPruneAuditLog(const QString &path, std::optional<QDateTime> cutoff, int maxEvents);

// The calls through which the writer appends to the file; tests put failures in them.
struct AuditLogFileOps {
    std::function<ssize_t(int fd, const char *data, size_t size)> write;
    std::function<int(int fd)> fdatasync;
};

// The one owner of the audit log file: a thread of its own that performs, in order, the start-up
// load, appends (batched, each batch written, synced and never torn into a later line) and
// clears. Callers never wait for it, except through sync().
class AuditLogWriter {
public:
    using Report = std::function<void(const QString &problem)>; // called on the writer thread

    AuditLogWriter(QString path, Report report, AuditLogFileOps ops = {});
    ~AuditLogWriter();

    // done is called on the writer thread with the result.
    void loadAndPrune(std::optional<QDateTime> cutoff, int maxEvents, std::function<void(AuditLogLoadResult)> done);
    // Encoded and written on the writer thread.
    void append(AuditEvent event);
    // Deletes the file; lines appended earlier go with it, later ones start a new file.
    void clear();
    // Once the lines appended so far are written: done(fd, size) on the writer thread with a
    // read-only descriptor of the file (-1 when there is none), which done owns.
    void snapshot(std::function<void(int fd, qint64 size)> done);
    // Returns once everything asked for so far is done.
    void sync();

private:
    void post(std::function<void()> job);
    void scheduleFlush();
    void flush();
    bool writeUnwritten();
    bool heldPrefixIsInFile(int fd, qsizetype size) const;
    void fail(const QString &problem);

    const QString m_path;
    const Report m_report;
    AuditLogFileOps m_ops;
    QThread m_thread;
    QObject *m_worker = nullptr;

    QMutex m_mutex;
    std::deque<std::optional<AuditEvent>> m_queue; // nothing: clear
    bool m_flushScheduled = false;

    // Writer thread only.
    QByteArray m_unwritten;                 // lines not yet known to be on disk
    std::optional<qsizetype> m_unwrittenAt; // where they start in the file, once an attempt began
    bool m_failing = false;
};

} // namespace obre
