/*
 * Keeps the audit log file: reads back its newest events, drops lines older than a cutoff, and
 * appends new lines from a thread of its own. Callers put events and clear requests in a queue
 * under m_mutex, and a flush job on the writer thread swaps that queue out, encodes it into
 * m_unwritten and writes it. Every job goes through post(), so loads, flushes, snapshots and syncs
 * run one after another and the state used only by that thread needs no lock. Lines leave
 * m_unwritten when a sync succeeds, a clear discards them or the size cap cuts them; otherwise
 * they wait for the next flush.
 */
#include "AuditLogWriter.h"

#include "core/BackgroundPool.h"
#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace obre {

namespace {
constexpr qsizetype kMaxUnwritten = 64 * 1024 * 1024;

QString errnoText()
{
    // Reads errno, so call it before any other call that may change errno.
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        // A write may take only part of the data, so the loop moves on by what was accepted. On
        // failure errno is left for the caller's message.
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Fast path of retention: a line whose one "timestamp" key holds a date at or after the cutoff
// is kept without decoding it. Dates of this form order as text. A line with any escape may
// spell a key differently ("time\u0073tamp"), so it is decoded properly.
bool newerThanCutoff(const char *line, qsizetype size, const QByteArray &cutoff)
{
    if (::memchr(line, '\\', size_t(size)))
        return false;
    static constexpr char key[] = "\"timestamp\"";
    constexpr size_t keySize = sizeof key - 1;
    const char *hit = static_cast<const char *>(::memmem(line, size_t(size), key, keySize));
    // A line without the key may still be one that has to be kept, so it too goes to the decoder.
    if (!hit)
        return false;
    const char *end = line + size;
    const char *p = hit + keySize;
    if (::memmem(p, size_t(end - p), key, keySize))
        return false; // a nested key of the same name: decode properly
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    if (p >= end || *p++ != ':')
        return false;
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    // The value takes 22 bytes: a quote, 20 characters such as 2024-05-01T10:20:30Z, and a quote.
    // Checking the length first keeps the fixed indexes below inside the line.
    if (end - p < 22 || p[0] != '"' || p[21] != '"')
        return false;
    const char *v = p + 1;
    if (v[4] != '-' || v[7] != '-' || v[10] != 'T' || v[13] != ':' || v[16] != ':' || v[19] != 'Z')
        return false;
    // Compares exactly 20 bytes, so the cutoff text must have this same form and length. A
    // timestamp equal to the cutoff counts as new enough.
    return std::memcmp(v, cutoff.constData(), 20) >= 0;
}

// Appends `length` bytes of `from`, starting at `offset`, at the current position of `to`. The
// position of `from` is neither used nor moved.
bool copyRange(int from, int to, off_t offset, qsizetype length)
{
    while (length > 0) {
        // The kernel advances `offset` itself, and the loop reduces `length`. If it copies 300 of
        // 1000 bytes and then gives up, the fallback below carries on with the remaining 700 from
        // the right place.
        const ssize_t n = ::copy_file_range(from, &offset, to, nullptr, size_t(length), 0);
        if (n > 0) {
            length -= n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)
            break;
        return false;
    }
    // Fallback where the kernel cannot copy between these files.
    QByteArray buffer(qsizetype(std::min<qsizetype>(length, 1 << 20)), Qt::Uninitialized);
    while (length > 0) {
        const ssize_t n = ::pread(from, buffer.data(), size_t(std::min<qsizetype>(length, buffer.size())), offset);
        if (n < 0 && errno == EINTR)
            continue;
        // The end of the source before `length` bytes were copied counts as failure, since a kept
        // range would be cut short.
        if (n <= 0 || !writeAll(to, buffer.constData(), n))
            return false;
        offset += n;
        length -= n;
    }
    return true;
}

// Writes the kept byte ranges of `source` to a temporary file beside `path`, syncs it and
// renames it over `path`.
bool rewriteAtomically(const QString &path, int source, const std::vector<std::pair<qsizetype, qsizetype>> &ranges,
                       bool addFinalLineFeed, QString *error)
{
    const QFileInfo info(path);
    const QByteArray dir = QFile::encodeName(info.absolutePath());
    // The temporary file sits in the same directory because rename can only replace a file within
    // one file system.
    const QByteArray temp = QFile::encodeName(info.absolutePath() + QLatin1String("/.") + info.fileName()
                                              + QLatin1String(".tmp-") + QString::number(::getpid()));
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = errnoText();
        return false;
    }
    ::fchmod(fd, 0600);
    bool ok = true;
    for (const auto &[start, length] : ranges) {
        if (!copyRange(source, fd, off_t(start), length)) {
            ok = false;
            break;
        }
    }
    // Only the file's last line can lack a line feed. If that line was kept, it gets one here so
    // that the next append starts on a new line.
    if (ok && addFinalLineFeed)
        ok = writeAll(fd, "\n", 1);
    // The contents must reach the disk before the rename; otherwise a crash could leave the new
    // name on an incomplete file.
    if (ok)
        ok = ::fsync(fd) == 0;
    if (!ok)
        *error = errnoText();
    ::close(fd);
    if (ok && ::rename(temp.constData(), QFile::encodeName(path).constData()) != 0) {
        *error = errnoText();
        ok = false;
    }
    if (!ok) {
        ::unlink(temp.constData());
        return false;
    }
    // Syncing the directory makes the rename itself durable. It is a best effort: the file is
    // already replaced, so a failure here is not reported.
    if (const int dirFd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

// Returns fewer bytes than asked only at the end of the file, and -1 on a read error. Being pread,
// it leaves the descriptor's position alone.
ssize_t preadAll(int fd, char *data, qsizetype size, off_t offset)
{
    qsizetype done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, data + done, size_t(size - done), offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

// The newest `maxEvents` events that decode, read backwards from the end of the file.
bool readNewest(int fd, qsizetype size, int maxEvents, QList<AuditEvent> &out)
{
    constexpr qsizetype chunkSize = 1 << 20;
    QByteArray carry; // the start of a line whose beginning lies further back
    qsizetype pos = size;
    // Stops as soon as enough events are found, so a long log costs only the chunks at its end.
    while (pos > 0 && out.size() < maxEvents) {
        const qsizetype length = std::min(chunkSize, pos);
        pos -= length;
        QByteArray data(length, Qt::Uninitialized);
        if (preadAll(fd, data.data(), length, off_t(pos)) != length)
            return false;
        // The carried bytes follow this chunk in the file, so joining them completes the line that
        // was cut at the chunk boundary.
        data += carry;
        qsizetype end = data.size();
        while (end > 0 && out.size() < maxEvents) {
            const void *nl = ::memrchr(data.constData(), '\n', size_t(end));
            if (!nl && pos > 0)
                break; // incomplete: carried into the next chunk
            // With "a\nbc\n" the search first finds the final feed (an empty line, skipped), then
            // the feed at 1, giving "bc" from 2 to 4, and at last no feed, giving "a" from 0.
            const qsizetype start = nl ? static_cast<const char *>(nl) - data.constData() + 1 : 0;
            if (end > start) {
                if (auto event = AuditEvent::fromJsonLine(QByteArrayView(data.constData() + start, end - start)))
                    out.append(std::move(*event));
            }
            // Steps over the line feed before this line; 0 ends the loop once the first line of
            // the data is done.
            end = start > 0 ? start - 1 : 0;
        }
        carry = data.left(end);
    }
    return true;
}
} // namespace

AuditLogLoadResult loadAndPruneAuditLog(const QString &path, std::optional<QDateTime> cutoff, int maxEvents)
{
    AuditLogLoadResult result;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file or directory is a normal first start: the result is empty and carries no
        // error.
        if (errno != ENOENT && errno != ENOTDIR) // no file yet
            result.error = errnoText();
        return result;
    }
    struct stat st { };
    if (::fstat(fd, &st) != 0 || !readNewest(fd, qsizetype(st.st_size), maxEvents, result.newestFirst)) {
        result.error = errnoText();
        ::close(fd);
        return result;
    }
    // Without a cutoff the file is never walked in full, so `lines` and `removed` stay 0.
    if (!cutoff) {
        ::close(fd);
        return result;
    }

    // Retention: one pass forward through a reused buffer, noting the byte ranges to keep.
    const QByteArray cutoffText = AuditEvent::formatTimestamp(*cutoff).toLatin1();
    // Each pair is a file offset and a length. Neighbours are joined, so a log with one removed
    // block in the middle needs just two copies.
    std::vector<std::pair<qsizetype, qsizetype>> kept; // merged, line feeds included
    bool lastHasLineFeed = true;
    // `data` points into the read buffer, so a Line is valid only until the buffer is shifted or
    // resized.
    struct Line {
        const char *data;
        qsizetype length;
        qsizetype fileOffset;
        bool hasFeed;
        bool keep;
    };
    std::vector<Line> lines;
    std::vector<Line *> undecided;
    // Lines the fast path can't keep are decoded, in parallel when there are many of them.
    auto settle = [&] {
        undecided.clear();
        for (Line &line : lines) {
            line.keep = newerThanCutoff(line.data, line.length, cutoffText);
            if (!line.keep)
                undecided.push_back(&line);
        }
        // Each call writes only the flag of its own line, which lets the calls run in parallel. A
        // line that doesn't decode is kept.
        auto decide = [&](Line *line) {
            const auto event = AuditEvent::fromJsonLine(QByteArrayView(line->data, line->length));
            line->keep = !event || event->timestamp >= *cutoff;
        };
        if (undecided.size() > 256)
            QtConcurrent::blockingMap(backgroundPool(), undecided, decide);
        else
            std::for_each(undecided.begin(), undecided.end(), decide);
        for (const Line &line : lines) {
            ++result.lines;
            if (!line.keep) {
                ++result.removed;
                continue;
            }
            const qsizetype withFeed = line.hasFeed ? line.length + 1 : line.length;
            // Two lines of 9 bytes plus feed at offsets 0 and 10 become one range (0, 20). A blank
            // line between them would leave a gap, start a new range and so vanish in a rewrite.
            if (!kept.empty() && kept.back().first + kept.back().second == line.fileOffset)
                kept.back().second += withFeed;
            else
                kept.emplace_back(line.fileOffset, withFeed);
            lastHasLineFeed = line.hasFeed;
        }
        lines.clear();
    };
    auto consider = [&](const char *line, qsizetype length, qsizetype fileOffset, bool hasFeed) {
        if (length > 0)
            lines.push_back({line, length, fileOffset, hasFeed, false});
    };
    QByteArray buffer(8 << 20, Qt::Uninitialized);
    qsizetype filled = 0;   // bytes in buffer
    qsizetype bufferAt = 0; // file offset of buffer[0]
    bool readOk = true;
    for (;;) {
        // A full buffer here holds no line feed at all, as finished lines were shifted out.
        // Without the growth, read would be asked for 0 bytes, and its 0 would look like the end
        // of the file.
        if (filled == buffer.size())
            buffer.resize(buffer.size() * 2); // one line longer than the buffer
        // Starts at offset 0, because the backward pass used pread and never moved the
        // descriptor's position.
        const ssize_t n = ::read(fd, buffer.data() + filled, size_t(buffer.size() - filled));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            readOk = false;
            break;
        }
        if (n == 0) {
            // What remains at the end of the file is a last line without a line feed; if nothing
            // remains, consider() ignores it.
            consider(buffer.constData(), filled, bufferAt, false);
            settle();
            break;
        }
        filled += n;
        const char *base = buffer.constData();
        qsizetype start = 0;
        while (start < filled) {
            const void *nl = ::memchr(base + start, '\n', size_t(filled - start));
            if (!nl)
                break;
            const qsizetype lineEnd = static_cast<const char *>(nl) - base;
            consider(base + start, lineEnd - start, bufferAt + start, true);
            start = lineEnd + 1;
        }
        settle();
        // Moves the unfinished line to the front. With 100 bytes filled and the last feed at 79,
        // 20 bytes move and bufferAt grows by 80, so file offsets stay right.
        std::memmove(buffer.data(), buffer.constData() + start, size_t(filled - start));
        filled -= start;
        bufferAt += start;
    }
    // After a read error the ranges are incomplete, so the file is not rewritten. The events
    // already found are still returned.
    if (!readOk) {
        result.error = errnoText();
    } else if (result.removed > 0) {
        QString error;
        // The open descriptor keeps referring to the old file, even after the rename. If no line
        // was kept, the log becomes an empty file rather than being deleted.
        if (!rewriteAtomically(path, fd, kept, !kept.empty() && !lastHasLineFeed, &error))
            result.error = error;
    }
    ::close(fd);
    return result;
}

AuditLogWriter::AuditLogWriter(QString path, Report report, AuditLogFileOps ops)
    : m_path(std::move(path))
    , m_report(std::move(report))
    , m_ops(std::move(ops))
{
    if (!m_ops.write)
        m_ops.write = [](int fd, const char *data, size_t size) { return ::write(fd, data, size); };
    if (!m_ops.fdatasync)
        m_ops.fdatasync = [](int fd) { return ::fdatasync(fd); };
    m_thread.setObjectName(QStringLiteral("obre.audit.writer"));
    m_worker = new QObject;
    // Jobs sent to this object run on the thread it belongs to. It has no parent, which
    // moveToThread requires.
    m_worker->moveToThread(&m_thread);
    m_thread.start();
}

AuditLogWriter::~AuditLogWriter()
{
    // Lets the jobs posted so far finish before the event loop is told to quit. The worker is
    // deleted only after the thread has ended, when nothing can be running on it.
    sync();
    m_thread.quit();
    m_thread.wait();
    delete m_worker;
}

void AuditLogWriter::post(std::function<void()> job)
{
    // Queued calls to one receiver run in the order they were posted; the ordering of the whole
    // class rests on this.
    QMetaObject::invokeMethod(m_worker, std::move(job), Qt::QueuedConnection);
}

void AuditLogWriter::loadAndPrune(std::optional<QDateTime> cutoff, int maxEvents,
                                  std::function<void(AuditLogLoadResult)> done)
{
    post([this, cutoff, maxEvents, done = std::move(done)] {
        AuditLogLoadResult result = loadAndPruneAuditLog(m_path, cutoff, maxEvents);
        if (result.error)
            fail(QStringLiteral("Audit log could not be read or pruned: %1").arg(*result.error));
        // Called after a failure too, with whatever could be read and the error set.
        done(std::move(result));
    });
}

void AuditLogWriter::append(AuditEvent event)
{
    // The lock covers both the queue and m_flushScheduled, so an event can't slip in between a
    // flush taking the queue and resetting the flag.
    QMutexLocker lock(&m_mutex);
    m_queue.emplace_back(std::move(event));
    scheduleFlush();
}

void AuditLogWriter::clear()
{
    QMutexLocker lock(&m_mutex);
    m_queue.emplace_back(std::nullopt);
    scheduleFlush();
}

void AuditLogWriter::snapshot(std::function<void(int fd, qint64 size)> done)
{
    post([this, done = std::move(done)] {
        // Flushes directly instead of posting, so that the size below includes the lines queued so
        // far. Lines whose write failed stay held and are not in the file.
        flush();
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CLOEXEC);
        struct stat st { };
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            if (fd >= 0)
                ::close(fd);
            done(-1, 0);
            return;
        }
        done(fd, qint64(st.st_size));
    });
}

void AuditLogWriter::scheduleFlush()
{
    // Call with m_mutex held. A hundred appends made before the flush starts share one job, and so
    // one write and one sync.
    if (m_flushScheduled)
        return;
    m_flushScheduled = true;
    post([this] { flush(); });
}

void AuditLogWriter::sync()
{
    // On the writer thread a blocking call to itself would never return.
    if (QThread::currentThread() == &m_thread)
        return;
    // An empty job at the end of the queue: once it has run, everything posted before it has too.
    QMetaObject::invokeMethod(
        m_worker, [] {}, Qt::BlockingQueuedConnection);
}

void AuditLogWriter::flush()
{
    std::deque<std::optional<AuditEvent>> queue;
    {
        // Taking the whole queue at once keeps the lock short, so append() never waits for the
        // disk.
        QMutexLocker lock(&m_mutex);
        queue.swap(m_queue);
        m_flushScheduled = false;
    }
    for (auto &item : queue) {
        if (item) {
            m_unwritten += item->toJsonLine();
            m_unwritten += '\n';
            continue;
        }
        // A clear drops what was held before it. For the queue A, clear, B, line A is never
        // written, the file is deleted, and B starts a new one. The remembered offset belonged to
        // the deleted file, so it goes too.
        m_unwritten.clear();
        m_unwrittenAt.reset();
        const QByteArray path = QFile::encodeName(m_path);
        if (::unlink(path.constData()) != 0 && errno != ENOENT)
            fail(QStringLiteral("Audit log could not be cleared: %1").arg(errnoText()));
    }
    // There is no retry timer: lines that failed are tried again by the next flush, which an
    // append, a clear or a snapshot brings about.
    if (m_unwritten.isEmpty() || writeUnwritten())
        return;
    // Held for the next attempt, within reason: the oldest whole lines go first.
    if (m_unwritten.size() > kMaxUnwritten) {
        // If the data is 10 bytes over the limit, the search starts at 10; a feed found at 15
        // removes 16 bytes, so the rest begins with a whole line.
        const qsizetype cut = m_unwritten.indexOf('\n', m_unwritten.size() - kMaxUnwritten);
        const qsizetype removed = cut < 0 ? m_unwritten.size() : cut + 1;
        m_unwritten.remove(0, removed);
        // The offset must follow the first held byte: 1000 becomes 1016 after a cut of 16. If the
        // file doesn't reach that far, the next attempt starts afresh.
        if (m_unwrittenAt)
            *m_unwrittenAt += removed;
    }
}

// Appends the held lines and syncs them. A failed attempt may have left any prefix of them in
// the file (a write that stopped part-way, or a whole write whose sync failed): the file's
// length says how much, and only the rest is written again.
bool AuditLogWriter::writeUnwritten()
{
    const QByteArray path = QFile::encodeName(m_path);
    // Read access is needed to compare the file's end with the held lines, while O_APPEND puts
    // every write at the end.
    int fd = ::open(path.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 && errno == ENOENT) {
        AppPaths::ensurePrivateDirectory(QFileInfo(m_path).absolutePath());
        fd = ::open(path.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    }
    if (fd < 0) {
        fail(QStringLiteral("Audit log could not be opened for writing: %1").arg(errnoText()));
        return false;
    }
    // Takes the error text before close can change errno. The held lines and their offset stay as
    // they are for the next attempt.
    auto failed = [&] {
        const QString problem = errnoText();
        ::close(fd);
        fail(QStringLiteral("Audit log could not be written: %1").arg(problem));
        return false;
    };

    struct stat st { };
    if (::fstat(fd, &st) != 0)
        return failed();
    const qsizetype size = qsizetype(st.st_size);
    qsizetype done = 0;
    // With an offset of 1000, 300 bytes held and a file of 1120, the 120 bytes found are compared
    // and the other 180 written. At 1300 nothing is left to write and only the sync is repeated.
    if (m_unwrittenAt && heldPrefixIsInFile(fd, size))
        done = size - *m_unwrittenAt;
    else {
        // A fresh start. After a torn line that isn't ours to finish, start on a line of our own.
        m_unwrittenAt.reset();
        qsizetype at = size;
        char last = '\n';
        if (size > 0 && ::pread(fd, &last, 1, off_t(size - 1)) == 1 && last != '\n') {
            if (m_ops.write(fd, "\n", 1) != 1)
                return failed();
            // A torn file of 50 bytes gets its feed at 50, so the held lines start at 51.
            ++at;
        }
        // Set before the first write, so that a partial write can be recognised next time.
        m_unwrittenAt = at;
    }
    while (done < m_unwritten.size()) {
        const ssize_t n = m_ops.write(fd, m_unwritten.constData() + done, size_t(m_unwritten.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        // Writing nothing counts as failure too; otherwise the loop could spin without progress.
        if (n <= 0)
            return failed();
        done += n;
    }
    if (m_ops.fdatasync(fd) != 0)
        return failed();
    ::close(fd);
    // Only after the sync are the lines given up. Resetting m_failing lets the next failure be
    // reported again.
    m_unwritten.clear();
    m_unwrittenAt.reset();
    m_failing = false;
    return true;
}

// Whether the file ends inside or right after the held lines, as the last attempt left it.
bool AuditLogWriter::heldPrefixIsInFile(int fd, qsizetype size) const
{
    // Call only when m_unwrittenAt is set.
    const qsizetype at = *m_unwrittenAt;
    // A shorter file was cut or replaced, and a longer one holds bytes that aren't ours. A file
    // ending exactly at the offset passes, with nothing written yet.
    if (size < at || size - at > m_unwritten.size())
        return false;
    QByteArray onDisk(size - at, Qt::Uninitialized);
    return preadAll(fd, onDisk.data(), onDisk.size(), off_t(at)) == onDisk.size()
        && std::memcmp(onDisk.constData(), m_unwritten.constData(), size_t(onDisk.size())) == 0;
}

void AuditLogWriter::fail(const QString &problem)
{
    // One warning per run of failures, not one per event.
    if (m_failing)
        return;
    // Load, clear and write problems share this flag, and only a successful write resets it.
    m_failing = true;
    if (m_report)
        m_report(problem);
}

} // namespace obre
