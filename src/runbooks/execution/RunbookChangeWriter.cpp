/*
 * Runs one thread that takes file versions from the front of a queue and puts them on disk, while
 * callers touch only the queue, under a short lock. Two counters kept under that same lock tell
 * sync() when to return.
 */
#include "runbooks/execution/RunbookChangeWriter.h"

#include <pthread.h>

namespace obre {

RunbookChangeWriter::RunbookChangeWriter()
    : m_thread([this] { work(); })
{
    pthread_setname_np(m_thread.native_handle(), "obre.changes");
}

RunbookChangeWriter::~RunbookChangeWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void RunbookChangeWriter::write(QString path, QByteArray bytes, Failed failed, Write how)
{
    {
        std::lock_guard lock(m_mutex);
        ++m_handed;
        bool replaced = false;
        for (Job &waiting : m_queue) {
            if (waiting.path == path) {
                waiting = Job{std::move(path), std::move(bytes), std::move(failed), std::move(how)};
                // Nothing will write the replaced version, so it has to settle here or sync()
                // would wait forever: handing A, B, A gives 3 handed and 1 settled, and the two
                // writes left bring it to 3.
                ++m_settled; // the version it replaces
                replaced = true;
                break;
            }
        }
        if (!replaced)
            m_queue.push_back(Job{std::move(path), std::move(bytes), std::move(failed), std::move(how)});
    }
    m_wake.notify_one();
}

void RunbookChangeWriter::sync()
{
    std::unique_lock lock(m_mutex);
    const std::uint64_t handed = m_handed;
    m_done.wait(lock, [&] { return m_settled >= handed; });
}

void RunbookChangeWriter::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
        if (m_queue.empty())
            return; // stopping, and everything handed is written
        Job job = std::move(m_queue.front());
        m_queue.pop_front();
        // Unlocked during the write, so that write() does not wait on the disk and a failure
        // callback can hand in a new version without deadlocking.
        lock.unlock();
        const auto written = job.how ? job.how(job.bytes, job.path) : RunbookProjectIO::writeProtected(job.bytes, job.path);
        if (!written && job.failed)
            job.failed(written.error());
        lock.lock();
        ++m_settled;
        m_done.notify_all();
    }
}

} // namespace obre
