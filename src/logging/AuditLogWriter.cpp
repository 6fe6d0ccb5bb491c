#include "AuditLogWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace obre {

namespace {
constexpr qsizetype kMaxUnwritten = 64 * 1024 * 1024;

QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

bool writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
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
// is kept without decoding it. Dates of this form order as text.
bool newerThanCutoff(const char *line, qsizetype size, const QByteArray &cutoff)
{
    static constexpr char key[] = "\"timestamp\"";
    constexpr size_t keySize = sizeof key - 1;
    const char *hit = static_cast<const char *>(::memmem(line, size_t(size), key, keySize));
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
    if (end - p < 22 || p[0] != '"' || p[21] != '"')
        return false;
    const char *v = p + 1;
    if (v[4] != '-' || v[7] != '-' || v[10] != 'T' || v[13] != ':' || v[16] != ':' || v[19] != 'Z')
        return false;
    return std::memcmp(v, cutoff.constData(), 20) >= 0;
}

bool rewriteAtomically(const QString &path, const QByteArray &data, const std::vector<std::pair<qsizetype, qsizetype>> &ranges,
                       bool addFinalLineFeed, QString *error)
{
    const QFileInfo info(path);
    const QByteArray dir = QFile::encodeName(info.absolutePath());
    const QByteArray temp = QFile::encodeName(info.absolutePath() + "/." + info.fileName() + ".tmp-"
                                              + QString::number(::getpid()));
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = errnoText();
        return false;
    }
    ::fchmod(fd, 0600);
    bool ok = true;
    for (const auto &[start, length] : ranges) {
        if (!writeAll(fd, data.constData() + start, length)) {
            ok = false;
            break;
        }
    }
    if (ok && addFinalLineFeed)
        ok = writeAll(fd, "\n", 1);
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
    if (const int dirFd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}
} // namespace

AuditLogLoadResult loadAndPruneAuditLog(const QString &path, std::optional<QDateTime> cutoff, int maxEvents)
{
    AuditLogLoadResult result;
    QFile file(path);
    if (!file.exists())
        return result;
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
    // A private copy, not a mapping: the rewrite must not depend on the old file staying put.
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.error = file.errorString();
        return result;
    }
    file.close();
    const char *base = data.constData();
    const qsizetype size = data.size();

    // Newest first: walk lines back from the end until enough events decode.
    qsizetype end = size;
    while (end > 0 && result.newestFirst.size() < maxEvents) {
        const void *nl = end > 0 ? ::memrchr(base, '\n', size_t(end)) : nullptr;
        const qsizetype start = nl ? static_cast<const char *>(nl) - base + 1 : 0;
        if (end > start) {
            if (auto event = AuditEvent::fromJsonLine(QByteArrayView(base + start, end - start)))
                result.newestFirst.append(std::move(*event));
        }
        end = start > 0 ? start - 1 : 0;
    }

    if (!cutoff)
        return result;
    const QByteArray cutoffText = AuditEvent::formatTimestamp(*cutoff).toLatin1();
    std::vector<std::pair<qsizetype, qsizetype>> kept; // merged byte ranges, line feeds included
    bool lastHasLineFeed = true;
    for (qsizetype start = 0; start < size;) {
        const void *nl = ::memchr(base + start, '\n', size_t(size - start));
        const qsizetype lineEnd = nl ? static_cast<const char *>(nl) - base : size;
        const qsizetype length = lineEnd - start;
        if (length > 0) {
            ++result.lines;
            bool keep = newerThanCutoff(base + start, length, cutoffText);
            if (!keep) {
                const auto event = AuditEvent::fromJsonLine(QByteArrayView(base + start, length));
                keep = !event || event->timestamp >= *cutoff;
            }
            if (keep) {
                const qsizetype withFeed = nl ? length + 1 : length;
                if (!kept.empty() && kept.back().first + kept.back().second == start)
                    kept.back().second += withFeed;
                else
                    kept.emplace_back(start, withFeed);
                lastHasLineFeed = nl != nullptr;
            } else {
                ++result.removed;
            }
        }
        start = lineEnd + 1;
    }
    if (result.removed == 0)
        return result;
    QString error;
    if (!rewriteAtomically(path, data, kept, !kept.empty() && !lastHasLineFeed, &error))
        result.error = error;
    return result;
}

AuditLogWriter::AuditLogWriter(QString path, Report report)
    : m_path(std::move(path))
    , m_report(std::move(report))
{
    m_thread.setObjectName(QStringLiteral("obre.audit.writer"));
    m_worker = new QObject;
    m_worker->moveToThread(&m_thread);
    m_thread.start();
}

AuditLogWriter::~AuditLogWriter()
{
    sync();
    m_thread.quit();
    m_thread.wait();
    delete m_worker;
}

void AuditLogWriter::post(std::function<void()> job)
{
    QMetaObject::invokeMethod(m_worker, std::move(job), Qt::QueuedConnection);
}

void AuditLogWriter::loadAndPrune(std::optional<QDateTime> cutoff, int maxEvents, std::function<void(AuditLogLoadResult)> done)
{
    post([this, cutoff, maxEvents, done = std::move(done)] {
        AuditLogLoadResult result = loadAndPruneAuditLog(m_path, cutoff, maxEvents);
        if (result.error)
            fail(QStringLiteral("Audit log could not be read or pruned: %1").arg(*result.error));
        done(std::move(result));
    });
}

void AuditLogWriter::append(QByteArray line)
{
    QMutexLocker lock(&m_mutex);
    m_queue.emplace_back(std::move(line));
    scheduleFlush();
}

void AuditLogWriter::clear()
{
    QMutexLocker lock(&m_mutex);
    m_queue.emplace_back(std::nullopt);
    scheduleFlush();
}

void AuditLogWriter::scheduleFlush()
{
    if (m_flushScheduled)
        return;
    m_flushScheduled = true;
    post([this] { flush(); });
}

void AuditLogWriter::sync()
{
    if (QThread::currentThread() == &m_thread)
        return;
    QMetaObject::invokeMethod(m_worker, [] {}, Qt::BlockingQueuedConnection);
}

void AuditLogWriter::flush()
{
    std::vector<std::optional<QByteArray>> queue;
    {
        QMutexLocker lock(&m_mutex);
        queue.swap(m_queue);
        m_flushScheduled = false;
    }
    QByteArray batch;
    swap(batch, m_unwritten);
    auto writePending = [&] {
        if (batch.isEmpty())
            return;
        if (!writeBatch(batch)) {
            // Keep it for the next attempt, within reason.
            if (batch.size() > kMaxUnwritten) {
                const qsizetype cut = batch.indexOf('\n', batch.size() - kMaxUnwritten);
                batch.remove(0, cut < 0 ? batch.size() : cut + 1);
            }
            m_unwritten = batch;
        }
        batch.clear();
    };
    for (auto &item : queue) {
        if (item) {
            batch += *item;
            batch += '\n';
            continue;
        }
        batch.clear();
        m_unwritten.clear();
        const QByteArray path = QFile::encodeName(m_path);
        if (::unlink(path.constData()) != 0 && errno != ENOENT)
            fail(QStringLiteral("Audit log could not be cleared: %1").arg(errnoText()));
    }
    writePending();
}

bool AuditLogWriter::writeBatch(const QByteArray &batch)
{
    const QByteArray path = QFile::encodeName(m_path);
    int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 && errno == ENOENT) {
        QDir().mkpath(QFileInfo(m_path).absolutePath());
        fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    }
    if (fd < 0) {
        fail(QStringLiteral("Audit log could not be opened for writing: %1").arg(errnoText()));
        return false;
    }
    // After an earlier torn write, start on a line of our own.
    bool ok = true;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        char last = '\n';
        if (::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n')
            ok = writeAll(fd, "\n", 1);
    }
    ok = ok && writeAll(fd, batch.constData(), batch.size());
    ok = ok && ::fdatasync(fd) == 0;
    const QString problem = ok ? QString() : errnoText();
    ::close(fd);
    if (!ok) {
        fail(QStringLiteral("Audit log could not be written: %1").arg(problem));
        return false;
    }
    m_failing = false;
    return true;
}

void AuditLogWriter::fail(const QString &problem)
{
    // One warning per run of failures, not one per event.
    if (m_failing)
        return;
    m_failing = true;
    if (m_report)
        m_report(problem);
}

} // namespace obre
