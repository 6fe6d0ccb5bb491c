#pragma once

#include "runbooks/store/RunbookProjectIO.h"

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace obre {

// The one writer of the change files: a thread of its own that writes each version of a change
// it is handed whole, through the protected write (synced, swapped in atomically), in the order
// handed, so that no step of a review waits on the disk. A version handed while an earlier one
// of the same file still waits takes its place: every version holds the whole trail.
class RunbookChangeWriter {
public:
    // How a version goes to disk: the protected write when none is given.
    using Write = std::function<RunbookIOResult<>(const QByteArray &bytes, const QString &path)>;
    // Told on the writer's thread when a version could not be written.
    using Failed = std::function<void(const RunbookIOError &error)>;

    RunbookChangeWriter();
    // Writes what it was handed, then ends its thread.
    ~RunbookChangeWriter();
    RunbookChangeWriter(const RunbookChangeWriter &) = delete;
    RunbookChangeWriter &operator=(const RunbookChangeWriter &) = delete;

    void write(QString path, QByteArray bytes, Failed failed = {}, Write how = {});
    // Returns once every version handed so far is on disk or has failed.
    void sync();

private:
    struct Job {
        QString path;
        QByteArray bytes;
        Failed failed;
        Write how;
    };
    void work();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<Job> m_queue;
    std::uint64_t m_handed = 0;  // versions handed, replaced ones included
    std::uint64_t m_settled = 0; // of those, written, failed or replaced
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace obre
