/*
 * Runs downloads, uploads and host-to-host copies as queued jobs over one connection. A request
 * records a Transfer and its job in m_jobTransfers, enqueue queues the work, pumpQueue starts it
 * when a slot is free, and runJob clears the job's state and has the queue pumped again. A job is
 * either one transfer under the same id or a batch of small files under an id of its own, and
 * Transfer::job leads from a file to its job. While this object lives, a transfer that ends goes
 * through finishTransfer, and a timer polls progress and cancels jobs that stall. The coroutines
 * may outlive this object, so they hold a QPointer and test it after a wait before touching a
 * member.
 */
#include "sftp/SFTPTransfers.h"

#include "console/AppLogger.h"
#include "core/BackgroundPool.h"
#include "core/Utf8Text.h"
#include "platform/AppPaths.h"
#include "platform/ProcessRunner.h"
#include "security/AskpassSetup.h"
#include "sftp/RemoteCommands.h"
#include "sftp/SFTPLocalFiles.h"
#include "terminal/ConnectivityFailureCause.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace obre {

using namespace localfiles;

namespace {

// Sets the pace of the progress signals and also of the stall check, as pollTransfers does both.
constexpr std::chrono::milliseconds progressInterval{250};

// "user@host:path" for scp; an IPv6 address in brackets.
QString scpTarget(const QString &user, const QString &host, const QString &path)
{
    // Without the brackets, the first colon of the address would end the host: user bob, host ::1
    // and path /tmp/a give bob@[::1]:/tmp/a.
    const QString h = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    // An empty user drops the '@' as well, which leaves the login name to ssh.
    return (user.isEmpty() ? QString() : user + QLatin1Char('@')) + h + QLatin1Char(':') + path;
}

// One line for every folder download that ran, however it ended: ssh's status and the local
// tar's (-1 when it never ran), with the start of each one's error text.
void logTarDownloadExit(int sshStatus, const QString &sshError, int tarStatus, const QString &tarError)
{
    const auto shown = [](const QString &text) {
        // Trimmed before it is cut, so leading blank lines don't use up the 256 characters.
        const QString trimmed = text.trimmed();
        return trimmed.isEmpty() ? QStringLiteral("<empty>") : trimmed.left(256);
    };
    // Both texts go in through one arg call, so a "%4" inside ssh's own words is not taken for a
    // placeholder.
    AppLogger::shared().info(QStringLiteral("[tar-download.exit] ssh=%1 tar=%2 sshStderr=%3 tarStderr=%4")
                                 .arg(sshStatus)
                                 .arg(tarStatus)
                                 .arg(shown(sshError), shown(tarError)),
                             LogSource::files);
}

} // namespace

// Checks host, user and port in that order and keeps the first problem inside the source instead
// of failing here. runCopy reads login and reports the problem when the copy's turn comes, so a
// bad source still ends as a failed transfer with a message.
SFTPRemoteSource SFTPRemoteSource::of(const QUuid &sessionId, const QString &host, qint64 port,
                                      const QString &username, const QString &path, bool isDirectory)
{
    const auto login = [&]() -> std::expected<TerminalLaunch::SSHLogin, ArgumentProblem> {
        const auto checkedHost = HostName::parse(host);
        if (!checkedHost)
            return std::unexpected(checkedHost.error());
        const auto checkedUser = UserName::parse(username);
        if (!checkedUser)
            return std::unexpected(checkedUser.error());
        const auto checkedPort = PortNumber::of(port);
        if (!checkedPort)
            return std::unexpected(checkedPort.error());
        return TerminalLaunch::SSHLogin{*checkedHost, *checkedUser, *checkedPort};
    }();
    // The host is also kept as it was given, so a run's summary can name it even when login holds
    // an error.
    return SFTPRemoteSource{sessionId, host, login, path, isDirectory};
}

// hostKeyPolicyOf answers with the StrictHostKeyChecking value for a source session, and runCopy
// puts it into scp's options as it is. The timer is only set up here: work that begins to move
// data starts it, and finishTransfer stops it when no transfer is left.
SFTPTransfers::SFTPTransfers(SFTPConnection &connection, std::function<QString(const QUuid &)> hostKeyPolicyOf,
                             QObject *parent)
    : QObject(parent)
    , m_connection(connection)
    , m_hostKeyPolicyOf(std::move(hostKeyPolicyOf))
    , m_progressTimer(new QTimer(this))
{
    m_progressTimer->setInterval(progressInterval);
    connect(m_progressTimer, &QTimer::timeout, this, &SFTPTransfers::pollTransfers);
}

SFTPTransfers::~SFTPTransfers() = default;

// Drops the jobs that still wait. Running ones are not touched here, and the dropped transfers are
// not finished one by one, so no transferFinished is sent for them.
void SFTPTransfers::close()
{
    m_queue.clear();
}

// Changes of the count go through here so that the signal cannot be forgotten; a whole list of
// uploads is one call and one signal.
void SFTPTransfers::changeTransferCount(int delta)
{
    m_activeCount += delta;
    emit activeCountChanged();
}

// The new id serves both the transfer and its job. The transfer and the m_jobTransfers entry must
// exist before enqueue, because the work may start inside that call and a QCoro task runs at once
// up to its first wait.
QUuid SFTPTransfers::downloadItem(const SFTPItem &item, const QString &localPath, const SFTPDownloadOptions &options)
{
    const QUuid id = QUuid::createUuid();
    // A total of -1 means unknown: the listed size of a link or a folder is not the number of
    // bytes that will arrive. localPath and finalPath start out equal, and runDownload points
    // localPath at the partial file later.
    Transfer transfer{id, Transfer::Direction::download, item.path, localPath, localPath, 0,
                      item.isSymlink || item.isDirectory ? -1 : item.size, id};
    m_transfers.insert(id, transfer);
    changeTransferCount(+1);
    m_jobTransfers.insert(id, {id});
    enqueue(id, [this, id, item, localPath, options] { return runDownload(id, item, localPath, options); });
    return id;
}

namespace {

// Random (version 4) ids in one draw from the process's seeded generator: they only tell this
// run's transfers apart, and thousands of files must not wait on the system's entropy source
// (several milliseconds of the UI thread for 5,000 files).
QList<QUuid> freshIds(qsizetype count)
{
    // Four 32-bit words make the 16 bytes of one id, so id i starts at word i * 4.
    QList<quint32> words(count * 4);
    QRandomGenerator::global()->fillRange(words.data(), words.size());
    QList<QUuid> ids;
    ids.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        QByteArray bytes(reinterpret_cast<const char *>(words.constData() + i * 4), 16);
        // These two lines write the version and variant bits that mark a random id: 0xAB in byte 6
        // becomes 0x4B, and 0xFF in byte 8 becomes 0xBF. The other 122 bits stay random.
        bytes[6] = char((bytes[6] & 0x0F) | 0x40);
        bytes[8] = char((bytes[8] & 0x3F) | 0x80);
        ids << QUuid::fromRfc4122(bytes);
    }
    return ids;
}

// Without a slash lastIndexOf gives -1, so the whole text is the name; a path that ends in a slash
// gives an empty one.
QString fileNameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// What an upload needs to know of each local file, read on a worker thread.
struct LocalFileFacts {
    QString folder; // absolute
    qint64 size = -1;
    // Stays false for a folder or a missing file. Such a path is kept out of the batches and goes
    // to runUpload, which reports it as unreadable.
    bool isFile = false;
};

} // namespace

// Answers with one id for each path given, in the same order, but uploads a repeated path once.
// For a, b, a the unique list is a, b and order is 0, 1, 0, so the first and third answers are the
// same id. The transfers are on record before any file has been looked at, with a total of -1
// until planUploads knows the size.
QList<QUuid> SFTPTransfers::uploadFiles(const QStringList &localPaths, const QString &folder)
{
    QStringList unique;
    QHash<QString, qsizetype> position;
    QList<qsizetype> order;
    for (const QString &path : localPaths) {
        const auto found = position.constFind(path);
        if (found != position.cend()) {
            order << *found;
            continue;
        }
        position.insert(path, unique.size());
        order << unique.size();
        unique << path;
    }
    const QList<QUuid> fresh = freshIds(unique.size());
    m_transfers.reserve(m_transfers.size() + unique.size());
    // Each transfer is its own job for now, but m_jobTransfers gets no entry yet. cancelTransfer
    // reads that gap as "still being planned", so an entry made here would break cancelling at
    // this stage.
    for (qsizetype i = 0; i < unique.size(); ++i)
        m_transfers.insert(fresh[i], Transfer{fresh[i], Transfer::Direction::upload,
                                              remote::childPath(folder, fileNameOf(unique[i])), unique[i], {}, 0, -1,
                                              fresh[i]});
    changeTransferCount(int(unique.size()));
    // Not awaited: the planning runs on after the ids are returned. It takes its lists by value
    // because the ones here are gone when it resumes.
    planUploads(fresh, unique, folder);
    QList<QUuid> ids;
    ids.reserve(order.size());
    for (const qsizetype index : std::as_const(order))
        ids << fresh[index];
    return ids;
}

// Sorts the files into jobs: a small regular file joins a batch with others of its local folder,
// and everything else gets a job of its own. The jobs are collected first and handed to
// gateUploads together, so nothing is queued before the gate has answered.
QCoro::Task<> SFTPTransfers::planUploads(QList<QUuid> ids, QStringList paths, QString folder)
{
    QPointer<SFTPTransfers> self(this);
    // The file system is asked off the UI thread: thousands of files are thousands of stats.
    QFuture<QList<LocalFileFacts>> reading = QtConcurrent::run(backgroundPool(), [paths] {
        QList<LocalFileFacts> facts;
        facts.reserve(paths.size());
        for (const QString &path : paths) {
            const QFileInfo info(path);
            facts.append({info.absolutePath(), info.size(), info.isFile()});
        }
        return facts;
    });
    const QList<LocalFileFacts> facts = co_await reading;
    // self is tested first because m_connection is itself reached through this object.
    if (!self || m_connection.isClosed())
        co_return;
    // Small files by their folder, in the order given; each batch keeps that order.
    QStringList folders;
    // A hash has no order of its own, so the list of folders keeps the order in which they first
    // came up.
    QHash<QString, QList<BatchFile>> small;
    QList<std::pair<QUuid, std::function<QCoro::Task<>()>>> jobs;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        const QUuid id = ids[i];
        auto transfer = m_transfers.find(id);
        if (transfer == m_transfers.end())
            continue; // cancelled already
        // The polls and the batch's share of progress work from this figure, so it is set for
        // batched files too.
        transfer->bytesTotal = facts[i].size;
        const QString path = paths[i];
        const QString target = transfer->remotePath;
        // A file of exactly batchFileLimit bytes still counts as small.
        if (facts[i].isFile && facts[i].size <= batchFileLimit) {
            if (!small.contains(facts[i].folder))
                folders << facts[i].folder;
            // Grouping by folder is what lets runUploadBatch give tar one -C folder and bare file
            // names.
            small[facts[i].folder].append({id, path, fileNameOf(path)});
            continue;
        }
        m_jobTransfers.insert(id, {id});
        jobs.append({id, [this, id, path, target] { return runUpload(id, path, target); }});
    }
    for (const QString &from : std::as_const(folders)) {
        const QList<BatchFile> &files = small[from];
        // A lone small file gains nothing from an archive and takes the same way as a large one.
        if (files.size() == 1) {
            const BatchFile file = files.first();
            const QString target = remote::childPath(folder, file.name);
            m_jobTransfers.insert(file.id, {file.id});
            jobs.append({file.id, [this, file, target] { return runUpload(file.id, file.path, target); }});
            continue;
        }
        QList<BatchFile> batch;
        qint64 bytes = 0;
        // Closes the current batch under a fresh job id and resets the byte count. It does nothing
        // on an empty batch, so the call after the loop needs no test.
        const auto flush = [&] {
            if (batch.isEmpty())
                return;
            const QUuid job = QUuid::createUuid();
            QList<QUuid> members;
            for (const BatchFile &file : std::as_const(batch)) {
                // Moves the file from its own job to the batch's. From here on, cancelling one
                // file finds the batch and stops all of it. The lookup cannot create an entry:
                // presence was checked above and nothing has waited since.
                m_transfers[file.id].job = job;
                members << file.id;
            }
            m_jobTransfers.insert(job, members);
            jobs.append({job, [this, job, batch, folder] { return runUploadBatch(job, batch, folder); }});
            batch.clear();
            bytes = 0;
        };
        for (const BatchFile &file : files) {
            const qint64 size = m_transfers.value(file.id).bytesTotal;
            // The batch is closed before the file that would push it over the limit. With a limit
            // of 10, sizes 4, 5 and 3 give one batch of 4 and 5 and another of 3. A sum equal to
            // the limit still fits, and a file that alone exceeds it gets a batch to itself, since
            // an empty batch is not flushed.
            if (!batch.isEmpty() && bytes + size > batchByteLimit)
                flush();
            batch.append(file);
            bytes += size;
        }
        flush();
    }
    co_await gateUploads(std::move(jobs));
}

// Asks the gate once for all jobs of one request and either queues them all or refuses them all.
// Downloads and copies ask for themselves when they run; uploads have the answer before they enter
// the queue, so runUpload and runUploadBatch don't ask again.
QCoro::Task<> SFTPTransfers::gateUploads(QList<std::pair<QUuid, std::function<QCoro::Task<>()>>> jobs)
{
    QPointer<SFTPTransfers> self(this);
    const bool allowed = co_await m_connection.passProdGate();
    if (!self)
        co_return;
    if (allowed) {
        for (auto &[job, work] : jobs)
            enqueue(job, std::move(work));
        co_return;
    }
    const QString host = m_connection.session().host;
    for (const auto &[job, work] : std::as_const(jobs)) {
        // take also removes the entry: a refused job never reaches runJob, which would otherwise
        // clear it.
        for (const QUuid &id : m_jobTransfers.take(job)) {
            if (!m_transfers.contains(id))
                continue;
            const Transfer transfer = m_transfers.value(id);
            const QString name = QFileInfo(transfer.localPath).fileName();
            // A refusal is recorded for each file, unlike a batch that ran, which leaves one
            // record for the whole.
            m_connection.audit(QStringLiteral("file_uploaded"), AuditOutcome::denied, name,
                  QStringLiteral("Upload failed for '") + transfer.remotePath + QStringLiteral("' on ") + host,
                  transfer.remotePath, prodRefusal);
            failUpload(id, name, transfer.remotePath, prodRefusal, false);
        }
    }
}

// Counts files, not jobs: a waiting batch of 200 files and one waiting large file give 201.
int SFTPTransfers::queuedTransferCount() const
{
    int count = 0;
    for (const QueuedJob &queued : m_queue)
        count += int(m_jobTransfers.value(queued.job).size());
    return count;
}

// A job with a non-null after stays in the queue while that job is waiting or running. A null id
// waits for nothing but a free slot.
void SFTPTransfers::enqueue(const QUuid &job, std::function<QCoro::Task<>()> work, const QUuid &after)
{
    m_queue.push_back({job, std::move(work), after});
    pumpQueue();
}


// Starts jobs until the slots are full or those left must wait for another. It takes the first one
// that is ready, so a download may pass a copy that waits for its predecessor. When nothing runs
// or waits any more, it sends idleAfterChanges if an upload or copy has set m_reloadWhenIdle, and
// clears the flag so that the signal goes out once.
void SFTPTransfers::pumpQueue()
{
    // Until the host's control connection is there (or a first transfer ended without making
    // one), one transfer at a time: the others then ride it instead of each logging in.
    const int limit = m_oneJobEnded || m_connection.controlConnectionIsUp() ? transfersInFlight : 1;
    // With A running, B after A and C after B, B is held by m_runningJobs and C by m_queue. A
    // predecessor found in neither has ended, however it did, and holds nothing back.
    const auto waiting = [this](const QueuedJob &queued) {
        if (queued.after.isNull())
            return false;
        return m_runningJobs.contains(queued.after)
            || std::any_of(m_queue.cbegin(), m_queue.cend(), [&](const QueuedJob &q) { return q.job == queued.after; });
    };
    while (!m_connection.isClosed() && m_runningJobs.size() < limit) {
        const auto ready = std::find_if_not(m_queue.begin(), m_queue.end(), waiting);
        if (ready == m_queue.end())
            break;
        // The job is moved out, erased and marked as running before its work starts. The work runs
        // at once up to its first wait and may change m_queue, which could make the iterator
        // invalid, and cancelTransfer must already find the job among the running ones.
        QueuedJob next = std::move(*ready);
        m_queue.erase(ready);
        m_runningJobs.insert(next.job);
        runJob(next.job, std::move(next.work));
    }
    // One listing after a run of uploads, not one per file.
    if (!m_connection.isClosed() && m_runningJobs.isEmpty() && m_queue.empty() && std::exchange(m_reloadWhenIdle, false))
        emit idleAfterChanges();
}

// Takes the work by value so that the function object lives in this frame as long as its task.
// Clean-up that belongs to the job and not to a single file is done here, after the work has
// settled its transfers.
QCoro::Task<> SFTPTransfers::runJob(QUuid job, std::function<QCoro::Task<>()> work)
{
    QPointer<SFTPTransfers> self(this);
    QCoro::Task<> running = work();
    co_await running;
    if (!self)
        co_return;
    m_runningJobs.remove(job);
    // Set even after a failure: from now on pumpQueue allows the full number of jobs, so a host
    // that gives no control connection doesn't keep the queue at one at a time.
    m_oneJobEnded = true;
    m_jobTransfers.remove(job);
    m_batchBytes.remove(job);
    m_lastProgressAt.remove(job);
    m_stalled.remove(job);
    // Pumped from the event loop and not from here, so jobs that end without waiting don't nest
    // one runJob in the next. The call is dropped if this object is gone by then.
    QTimer::singleShot(0, this, &SFTPTransfers::pumpQueue);
}

// Takes the id of a transfer or of a job. There are three cases: still being planned, where the
// transfer just ends; running, where the process is stopped; and queued, where the job is taken
// out and its transfers end here. For a file of a batch, the last two stop the whole batch.
void SFTPTransfers::cancelTransfer(const QUuid &id)
{
    const QUuid job = m_transfers.contains(id) ? m_transfers.value(id).job : id;
    if (m_transfers.contains(id) && !m_jobTransfers.contains(job)) {
        // Still being planned (its files are being looked at): it never starts.
        finishTransfer(id, false, SFTPError{SFTPError::Kind::cancelled, -1, {}}.description());
        return;
    }
    const auto queued = std::find_if(m_queue.begin(), m_queue.end(), [&job](const QueuedJob &q) { return q.job == job; });
    if (queued == m_queue.end()) {
        // Only the process is stopped. The job's own coroutine then sees the failure, cleans up
        // its files and finishes the transfer, so finishing it here as well would pull the record
        // from under it.
        m_connection.cancel(job);
        // A folder download has a second child, the local tar, which runs under a key of its own.
        if (const auto tar = m_tarKeys.constFind(job); tar != m_tarKeys.cend())
            m_connection.cancel(*tar);
        return;
    }
    m_queue.erase(queued);
    // The job never ran, so its entry has to be taken out here and not by runJob.
    for (const QUuid &member : m_jobTransfers.take(job))
        if (m_transfers.contains(member))
            finishTransfer(member, false, SFTPError{SFTPError::Kind::cancelled, -1, {}}.description());
}

// Passes the gate, fetches into a partial file, sets the mode and renames it into place; a folder
// goes through downloadFolder instead. Failures are gathered in one variable and reported at one
// place near the end. The arguments are values because this frame outlives its caller.
QCoro::Task<> SFTPTransfers::runDownload(QUuid id, SFTPItem item, QString localPath, SFTPDownloadOptions options)
{
    QPointer<SFTPTransfers> self(this);
    const QString host = m_connection.session().host;
    const bool allowed = co_await m_connection.passProdGate();
    if (!self)
        co_return;
    if (!allowed) {
        emit errorRaised(QStringLiteral("Download failed: ") + prodRefusal);
        m_connection.audit(QStringLiteral("file_downloaded"), AuditOutcome::denied, item.name,
              QStringLiteral("Download refused for '") + item.path + QStringLiteral("' on ") + host, item.path,
              prodRefusal);
        finishTransfer(id, false, prodRefusal);
        co_return;
    }
    // finishTransfer measures the arrived file at finalPath, as localPath names the partial file
    // during the download.
    m_transfers[id].finalPath = localPath;
    std::optional<QString> failure;
    // A folder streams into its place and leaves no partial file; a file lands beside it first.
    const QString partial = item.isDirectory ? QString() : partialPathFor(localPath, id);
    if (!item.isDirectory) {
        // pollTransfers takes the size of the file at localPath as the progress, so it must point
        // at the file that grows.
        m_transfers[id].localPath = partial;
        failure = createPartial(partial, localPath);
    }
    // A partial file that could not be made is not ours to remove: the name may be taken.
    const bool made = !failure;
    Outcome outcome;
    if (made) {
        // Starts the stall clock. A job without an entry here is not judged by pollTransfers, so
        // time spent at the gate doesn't count against the transfer.
        m_lastProgressAt.insert(id, QDateTime::currentDateTimeUtc());
        m_progressTimer->start();
    }
    if (!made) {
    } else if (item.isDirectory) {
        failure = co_await downloadFolder(id, item, localPath, options.folderFailure, options.keyOnlyLabel);
        if (!self)
            co_return;
    } else {
        // Once under way the copy outlives its browser: closing the browser spares its ssh
        // child, and the file still lands in place, silently.
        SFTPConnection *connection = &m_connection;
        // The connection's address is kept in this frame because m_connection cannot be reached
        // through this object once it is gone. release pairs with keep on both ways out of the
        // wait.
        connection->keep(id);
        outcome = co_await connection->runProcess(id, remote::readCommand(item.path), {}, partial, false, std::nullopt,
                                                  {}, {}, options.keyOnlyLabel);
        // With the browser gone there is no record, signal or audit to serve. Only the file work
        // is left: mode and rename on success, removal of the partial file otherwise.
        if (!self) {
            if (!outcome.error) {
                // The mode is set before the rename, so the file never shows under its final name
                // with the partial file's bits. When the remote mode is unknown, the file keeps
                // those bits.
                if (const std::optional<int> bits = co_await connection->remoteMode(item, options.keyOnlyLabel))
                    applyRemoteMode(partial, *bits);
                if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(localPath).constData()) != 0)
                    QFile::remove(partial);
            } else {
                QFile::remove(partial);
            }
            connection->release(id);
            co_return;
        }
        connection->release(id);
    }
    if (!made || item.isDirectory) {
    } else if (outcome.error) {
        // A stall is stopped through the same cancel call as a user's wish, and only m_stalled
        // tells the two apart. It has to be read before finishTransfer, which clears it.
        failure = m_stalled.contains(id) ? QStringLiteral("No data arrived for too long; the transfer was stopped.")
                                         : transferFailureMessage(*outcome.error, options.fileFailure);
    } else {
        const std::optional<int> bits = co_await m_connection.remoteMode(item, options.keyOnlyLabel);
        if (!self) {
            QFile::remove(partial);
            co_return;
        }
        if (bits)
            applyRemoteMode(partial, *bits);
        // The partial file lies in the destination's folder, so this is a rename within one file
        // system: it replaces an existing file in one step, and a reader sees either the old file
        // or the whole new one.
        if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(localPath).constData()) != 0)
            failure = QStringLiteral("The downloaded file could not be put in place: ")
                + QString::fromLocal8Bit(std::strerror(errno));
    }
    if (failure) {
        // Also reached when the rename failed, so the hidden partial file doesn't stay behind. For
        // a folder the name is empty, and downloadFolder has cleaned up after itself.
        if (made && !partial.isEmpty())
            QFile::remove(partial);
        emit errorRaised(QStringLiteral("Download failed: ") + *failure);
        // The choice rests on the wording of the failure: text that no longer holds "permission
        // denied" would silently end this signal.
        if (failure->contains(QStringLiteral("permission denied"), Qt::CaseInsensitive)) {
            emit permissionDenied(item);
        }
        AppLogger::shared().error(QStringLiteral("SFTP download '") + item.name + QStringLiteral("' failed: ") + *failure,
                                  LogSource::files);
        m_connection.audit(QStringLiteral("file_downloaded"), AuditOutcome::failure, item.name,
              QStringLiteral("Download failed for '") + item.path + QStringLiteral("' on ") + host, item.path, *failure);
        finishTransfer(id, false, *failure);
        co_return;
    }
    announce(QStringLiteral("Downloaded '") + item.name + QStringLiteral("' from ") + host);
    m_connection.audit(QStringLiteral("file_downloaded"), AuditOutcome::success, item.name,
          QStringLiteral("Downloaded '") + item.path + QStringLiteral("' from ") + host, item.path);
    finishTransfer(id, true, {});
}

// The job id given as after holds the copy back until that job has ended. The total stays at -1
// because the size of the source isn't asked for.
QUuid SFTPTransfers::copyFromHost(const RemoteSource &source, const QString &folder, const QUuid &after)
{
    const QUuid id = QUuid::createUuid();
    const QString target = remote::childPath(folder, remote::lastComponent(source.path));
    m_transfers.insert(id, Transfer{id, Transfer::Direction::copy, target, {}, {}, 0, -1, id});
    changeTransferCount(+1);
    m_jobTransfers.insert(id, {id});
    enqueue(id, [this, id, source, folder] { return runCopy(id, source, folder); }, after);
    return id;
}

// Copies several items as one run with a shared record, so that errors are shown together and not
// as one banner for each item.
void SFTPTransfers::copyFromHosts(const QList<RemoteSource> &sources, const QString &folder)
{
    if (sources.isEmpty())
        return;
    auto run = std::make_shared<CopyRun>();
    run->summary = QString::number(sources.size()) + QStringLiteral(" item") + (sources.size() == 1 ? QString() : QStringLiteral("s"))
        + QStringLiteral(" \u00b7 ") + sources.first().host + QStringLiteral(" \u2192 ") + m_connection.session().host + QLatin1Char(':')
        + folder;
    // Each item has its own slot, so the collected errors follow the order of the sources.
    run->lines.resize(sources.size());
    run->remaining = int(sources.size());
    AppLogger::shared().activity(QStringLiteral("R\u2192R transfer start: ") + run->summary, LogSource::files);
    // One item after another: each pull and push has the hosts to itself.
    QUuid previous;
    for (qsizetype i = 0; i < sources.size(); ++i) {
        // The first item gets a null id and is free to start. Three sources give A, B after A, and
        // C after B.
        previous = copyFromHost(sources[i], folder, previous);
        m_copyRuns.insert(previous, {run, int(i)});
    }
}

// Notes how one item of a run ended, an empty line meaning success, and reports when the last one
// is in. A copy that belongs to no run has no entry and is left alone.
void SFTPTransfers::copyEnded(const QUuid &id, const QString &line)
{
    const auto found = m_copyRuns.constFind(id);
    if (found == m_copyRuns.cend())
        return;
    // Copies the shared pointer and the index out before the entry is erased, since erasing the
    // last entry would otherwise free the run while it is still read.
    const auto [run, index] = *found;
    m_copyRuns.erase(found);
    run->lines[index] = line;
    if (--run->remaining > 0)
        return;
    QStringList lines;
    for (const QString &text : std::as_const(run->lines))
        if (!text.isEmpty())
            lines << text;
    AppLogger::shared().activity(QStringLiteral("R\u2192R transfer ")
                                     + (lines.isEmpty() ? QStringLiteral("completed") : QStringLiteral("completed with errors"))
                                     + QStringLiteral(": ") + run->summary,
                                 LogSource::files);
    if (lines.isEmpty())
        return;
    const QString joined = lines.join(QLatin1Char('\n'));
    AppLogger::shared().error(QStringLiteral("R\u2192R transfer errors: ") + joined, LogSource::files);
    emit errorRaised(joined);
}

// Runs one scp to its end; no value means success. The process is keyed by the transfer's id, so
// cancelTransfer reaches the pull and the push alike.
QCoro::Task<std::optional<SFTPTransfers::ScpFailure>> SFTPTransfers::runScp(QUuid id, QStringList arguments,
                                                                            QString label)
{
    ProcessSpec spec;
    spec.program = QStringLiteral("/usr/bin/scp");
    spec.arguments = std::move(arguments);
    const AskpassSetup auth = AskpassSetup::make(QString(), label);
    spec.environment = auth.processEnvironment();
    QFuture<ProcessResult> future = m_connection.startLocal(spec, auth, id);
    const ProcessResult result = co_await future;
    std::optional<ScpFailure> failure;
    if (result.exit == ProcessExit::cancelled)
        failure = ScpFailure{-1, QStringLiteral("The copy was cancelled.")};
    else if (result.exit == ProcessExit::failedToStart)
        failure = ScpFailure{-1, QStringLiteral("Process.run failed: ") + result.errorText};
    else if (!result.succeeded()) {
        // scp runs with -v for ssh's word on the keys; what is shown goes without its trace.
        const QString error = utf8OrEmpty(result.standardError);
        // Only a normal exit has a code; an scp that ended in another way is told as -1.
        const int status = result.exit == ProcessExit::exited ? result.exitCode : -1;
        // The classifier gets the full text with ssh's trace in it, so the filtering must come
        // after this line.
        const ConnectivityFailureClassification classified = classifyConnectivityFailure(error, status, QString());
        QStringList shown = withoutSshDebugLines(error).split(u'\n');
        // scp's own verbose line about the program it starts is not one of ssh's debug lines and
        // is dropped by its own test.
        shown.removeIf([](const QString &line) { return line.startsWith(QLatin1StringView("Executing: program ")); });
        // The text can end up empty when scp said nothing but trace lines; runCopy then shows the
        // exit status instead.
        failure = ScpFailure{status, classified.cause == ConnectivityFailureCause::keyNeedsPassphrase
                                         ? classified.message
                                         : shown.join(u'\n').trimmed()};
    }
    co_return failure;
}

// Copies in two steps through a private local folder: scp pulls the source into it, then pushes it
// to this connection's host. The checks and both steps leave their message in failure, so the
// clean-up and the report stand once, after them.
QCoro::Task<> SFTPTransfers::runCopy(QUuid id, RemoteSource source, QString folder)
{
    QPointer<SFTPTransfers> self(this);
    const QString host = m_connection.session().host;
    const QString name = remote::lastComponent(source.path);
    const QString target = remote::childPath(folder, name);
    std::optional<QString> failure;
    QString phase = QStringLiteral("pull");
    QString detail;              // what the collected line of a run says
    bool scpLineWritten = false; // a failed pull or push has told its own line
    const bool allowed = co_await m_connection.passProdGate();
    if (!self)
        co_return;
    const auto transport = m_connection.effectiveTransport();
    QString stage;
    if (!allowed) {
        failure = prodRefusal;
    } else if (!source.login) {
        // This is the problem that SFTPRemoteSource::of kept for later.
        failure = QStringLiteral("The source host is not valid: ") + source.login.error().description();
    } else if (!remote::isRemotePath(source.path) || !remote::isRemotePath(folder) || name.isEmpty()) {
        failure = QStringLiteral("The paths of the copy are not absolute.");
    } else if (!transport) {
        failure = transport.error().description();
    } else if (transport->chain.size() != 1) {
        // The push is given the host and port of the first hop only, so a chain with further hops
        // could not be followed.
        failure = QStringLiteral("Copying between hosts needs a direct connection to this host.");
    } else {
        const QString staging = AppPaths::runtimeDirectory() + QStringLiteral("/staging");
        AppPaths::ensurePrivateDirectory(staging);
        stage = staging + QStringLiteral("/r2r-") + id.toString(QUuid::WithoutBraces);
        // mkdir fails on a name that exists, so the copy starts in a new, empty folder, and mode
        // 0700 keeps other users out of the files while they pass through.
        if (::mkdir(QFile::encodeName(stage).constData(), 0700) != 0)
            failure = QStringLiteral("The staging folder could not be made: ") + QString::fromLocal8Bit(std::strerror(errno));
    }
    if (failure)
        detail = *failure;
    if (!failure) {
        const SshHop &hop = transport->chain.first();
        // Both steps share these options and differ only in the strictness for host keys.
        // BatchMode=yes makes ssh fail instead of stopping to ask, and -s has scp speak SFTP, so
        // the remote path doesn't pass through a remote shell.
        const auto options = [&](const QString &strict) {
            QStringList arguments{QStringLiteral("-s")};
            if (source.isDirectory)
                arguments << QStringLiteral("-r");
            arguments << QStringLiteral("-o") << QStringLiteral("StrictHostKeyChecking=") + strict << QStringLiteral("-o")
                      << QStringLiteral("UserKnownHostsFile=") + m_connection.environment().knownHostsPath << QStringLiteral("-o")
                      << QStringLiteral("ConnectTimeout=15") << QStringLiteral("-o") << QStringLiteral("ForwardAgent=no")
                      << QStringLiteral("-o") << QStringLiteral("BatchMode=yes") << QStringLiteral("-v");
            return arguments;
        };
        const QString local = stage + QLatin1Char('/') + name;
        // The pull follows the host key policy of the source's session; the push below follows the
        // one of this connection's host.
        QStringList pull = options(m_hostKeyPolicyOf(source.sessionId));
        const QString sourceHost = source.login->host.text();
        pull << QStringLiteral("-P") << source.login->port.text() << QStringLiteral("--")
             << scpTarget(source.login->user.text(), sourceHost, source.path) << local;
        std::optional<ScpFailure> scp =
            co_await runScp(id, pull, QStringLiteral("r2r-pull[") + sourceHost + QLatin1Char(']'));
        if (!self)
            co_return;
        if (scp) {
            AppLogger::shared().error(QStringLiteral("R\u2192R pull failed [") + sourceHost + QLatin1Char(':') + source.path
                                          + QStringLiteral("] exit %1: ").arg(scp->status) + scp->text,
                                      LogSource::files);
        } else {
            // The phase changes only after a good pull, and both the choice of message and the
            // collected line of a run depend on it.
            phase = QStringLiteral("push");
            QStringList push = options(m_connection.hostStrictChecking());
            push << QStringLiteral("-P") << hop.port.text() << QStringLiteral("--") << local
                 << scpTarget(hop.user ? hop.user->text() : QString(), hop.host.text(), target);
            scp = co_await runScp(id, push, QStringLiteral("r2r-push[") + hop.host.text() + QLatin1Char(']'));
            if (!self)
                co_return;
            if (scp)
                AppLogger::shared().error(QStringLiteral("R\u2192R push failed [") + host + QLatin1Char(':') + target
                                              + QStringLiteral("] exit %1: ").arg(scp->status) + scp->text,
                                          LogSource::files);
        }
        if (scp) {
            scpLineWritten = true;
            // A silent scp that ended with 1 becomes "scp exit 1", so the user never sees an empty
            // reason.
            detail = scp->text.isEmpty() ? QStringLiteral("scp exit %1").arg(scp->status) : scp->text;
            failure = (phase == QLatin1StringView("pull") ? QStringLiteral("copying from ") + sourceHost
                                                          : QStringLiteral("copying to ") + host)
                + QStringLiteral(" failed: ") + detail;
        }
    }
    // The test matters: a QDir made from an empty path means the current directory, which
    // removeRecursively would then empty. The path is empty when an earlier check failed.
    if (!stage.isEmpty())
        QDir(stage).removeRecursively();
    // Asked before copyEnded, which takes the entry out.
    const bool inRun = m_copyRuns.contains(id);
    if (failure) {
        // A run tells its failures together when its last item ends.
        if (!inRun)
            emit errorRaised(QStringLiteral("Copy failed: ") + *failure);
        // A failed pull or push was logged above with its exit status; this line covers the checks
        // before them.
        if (!scpLineWritten)
            AppLogger::shared().error(QStringLiteral("R\u2192R copy of '") + name + QStringLiteral("' failed: ") + *failure,
                                      LogSource::files);
        m_connection.audit(QStringLiteral("file_copied"), allowed ? AuditOutcome::failure : AuditOutcome::denied, name,
              QStringLiteral("Copy failed for '") + target + QStringLiteral("' on ") + host, target, *failure);
        finishTransfer(id, false, *failure);
        // Gives a line such as 'notes' (push): followed by the reason. It comes after
        // finishTransfer, so the summary of a run follows the end of its last transfer.
        copyEnded(id, QLatin1Char('\'') + name + QStringLiteral("' (") + phase + QStringLiteral("): ") + detail);
        co_return;
    }
    const QString sourceHost = source.login->host.text();
    announce(QStringLiteral("Copied '") + name + QStringLiteral("' from ") + sourceHost + QStringLiteral(" to ") + host);
    m_connection.audit(QStringLiteral("file_copied"), AuditOutcome::success, name,
          QStringLiteral("Copied '") + source.path + QStringLiteral("' from ") + sourceHost + QStringLiteral(" to '")
              + target + QStringLiteral("' on ") + host,
          target);
    finishTransfer(id, true, {});
    copyEnded(id, {});
    // Set only on success, before runJob has the queue pumped, so the pump that finds the queue
    // idle sees it.
    m_reloadWhenIdle = true;
}

// Streams a remote folder as a tar archive from ssh through a named pipe into a local tar, then
// renames the unpacked folder into place. Answers with the reason for a failure, or nothing on
// success and also when this object is gone, so the caller must test its own pointer before it
// trusts an empty answer.
QCoro::Task<std::optional<QString>> SFTPTransfers::downloadFolder(QUuid id, SFTPItem item, QString destination,
                                                                   QString silentFailure, QString keyOnlyLabel)
{
    QPointer<SFTPTransfers> self(this);
    const QString name = remote::lastComponent(item.path);
    const QString parent = QFileInfo(destination).absolutePath();
    if (!QDir().mkpath(parent))
        co_return QStringLiteral("The download folder could not be made: ") + parent;
    // Unpacked into a folder of its own beside the destination (same file system, so the
    // final rename is atomic), never into a folder that exists: nothing is merged, and a
    // stream that breaks off leaves nothing in place.
    const QString fresh = parent + QStringLiteral("/.obre-") + shortId(id) + QStringLiteral(".unpack");
    // Fails if the name exists, which keeps the folder new and this user's alone while it fills.
    if (::mkdir(QFile::encodeName(fresh).constData(), 0700) != 0)
        co_return QStringLiteral("The download folder could not be made: ") + QString::fromLocal8Bit(std::strerror(errno));
    // The archive goes from ssh to the local tar through a pipe: nothing of it is stored.
    const QString pipe = stagingFolder() + QStringLiteral("/tar-") + id.toString(QUuid::WithoutBraces) + QStringLiteral(".pipe");
    const QByteArray pipeName = QFile::encodeName(pipe);
    int holder = -1;
    // Opening for both reading and writing keeps this open from waiting for a partner on Linux.
    // O_CLOEXEC is needed because a tar that inherited the descriptor would hold a writing end
    // itself and never see the end of the stream.
    if (::mkfifo(pipeName.constData(), 0600) == 0)
        holder = ::open(pipeName.constData(), O_RDWR | O_CLOEXEC);
    if (holder < 0) {
        // Read before the clean-up, whose calls may change errno.
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        ::unlink(pipeName.constData());
        QDir(fresh).removeRecursively();
        co_return QStringLiteral("The archive pipe could not be made: ") + reason;
    }
    // Held open until ssh has ended: neither end's opening waits for the other, the local tar
    // never reads an end of file before ssh has begun, and ssh never writes into a pipe the
    // local tar has not opened yet (it would die of the broken pipe). Only then does the tar
    // see the end of the stream.
    const auto release = [&holder] {
        // The exchange leaves -1 behind, so a second call doesn't close a descriptor that may by
        // then belong to something else.
        if (holder >= 0)
            ::close(std::exchange(holder, -1));
    };
    const QUuid tarKey = QUuid::createUuid();
    // Through this entry cancelTransfer finds the second child, and pollTransfers counts what the
    // tar reads instead of looking at a local file's size.
    m_tarKeys.insert(id, tarKey);
    ProcessSpec unpack;
    unpack.program = QStringLiteral("/usr/bin/tar");
    // The archive comes from standard input, which is the pipe. --no-same-owner makes the files
    // this user's, whatever owner the remote side recorded.
    unpack.arguments = {QStringLiteral("-x"), QStringLiteral("--no-same-owner"), QStringLiteral("-f"), QStringLiteral("-"),
                        QStringLiteral("-C"), fresh};
    unpack.inputFile = pipe;
    std::optional<QFuture<ProcessResult>> unpacking;
    // Whether the local tar gave up while ssh was still streaming; shared with the tar's
    // continuation, which may run after this frame is gone.
    const auto streaming = std::make_shared<bool>(true);
    const auto tarGaveUp = std::make_shared<bool>(false);
    // The local tar starts once ssh runs, as the stream's reader from its first byte. One that
    // ends early stops ssh, which would otherwise wait on a pipe nobody reads.
    const auto startTar = [&] {
        // The connection may call this after the browser is gone, and m_connection is reached
        // through it.
        if (!self)
            return;
        unpacking = m_connection.startLocal(unpack, AskpassSetup{}, tarKey);
        // With this object as context, the continuation is dropped when the object is gone.
        unpacking->then(this, [this, id, streaming, tarGaveUp](const ProcessResult &result) {
            // A tar that ends after ssh, or ends well, needs no action. Only one that fails in
            // mid-stream leaves ssh writing to nobody.
            if (!*streaming || (result.exit == ProcessExit::exited && result.exitCode == 0))
                return;
            *tarGaveUp = true;
            // Makes the fetch below end with an error; tarGaveUp is set first, so that error is
            // not mistaken for ssh's own.
            m_connection.cancel(id);
        });
    };
    QCoro::Task<Outcome> fetching =
        m_connection.runProcess(id, SFTPConnection::TarStream{remote::parentPath(item.path), name}, {}, pipe, false,
                                std::nullopt, {}, startTar,
                                keyOnlyLabel);
    const Outcome outcome = co_await fetching;
    *streaming = false;
    // Closes the holder's writing end. It must come before the wait for the tar, which would
    // otherwise wait for more input while this frame waits for it.
    release();
    ProcessResult unpacked;
    // Stands for a tar that was never started because ssh didn't run; it turns into status -1
    // below.
    unpacked.exit = ProcessExit::failedToStart;
    if (unpacking) {
        QFuture<ProcessResult> tarDone = *unpacking;
        unpacked = co_await tarDone;
    }
    ::unlink(pipeName.constData());
    // Nobody is left to take the folder, so what was unpacked goes, even when it is complete.
    if (!self) {
        QDir(fresh).removeRecursively();
        co_return std::nullopt;
    }
    m_tarKeys.remove(id);
    const int tarStatus = unpacked.exit == ProcessExit::exited ? unpacked.exitCode : -1;
    const QString tarError = QString::fromUtf8(unpacked.standardError).trimmed();
    // ssh's own status and words, not what the failure tells the user (a lost connection
    // names the host, a refused login says what to do).
    logTarDownloadExit(outcome.exitStatus, outcome.errorText, tarStatus, tarError);
    std::optional<QString> failure;
    // The archive was asked for by the folder's name within its parent, so the folder is expected
    // directly below the unpack folder.
    const QString folder = fresh + QLatin1Char('/') + name;
    const QFileInfo folderInfo(folder);
    // ssh is judged first: a stream cut short also makes the local tar fail. A tar that gave up
    // first had ssh stopped for it, and says why.
    if (outcome.error && !*tarGaveUp) {
        failure = m_stalled.contains(id) ? QStringLiteral("No data arrived for too long; the transfer was stopped.")
                                         : transferFailureMessage(*outcome.error, silentFailure);
    } else if (tarStatus != 0) {
        // The tar's own words are shown where it had any, otherwise a fixed text, so a failure is
        // not reported as an empty line.
        failure = tarError.isEmpty() ? QStringLiteral("local tar failed") : tarError;
    } else if (!folderInfo.isDir() || folderInfo.isSymLink()) {
        failure = QStringLiteral("The folder archive did not hold '") + name + QStringLiteral("'.");
    } else if (std::rename(QFile::encodeName(folder).constData(), QFile::encodeName(destination).constData()) != 0) {
        failure = QStringLiteral("The downloaded folder could not be put in place: ")
            + QString::fromLocal8Bit(std::strerror(errno));
    }
    // After a good rename only the empty shell is left to remove; after a failure this also clears
    // whatever was unpacked.
    QDir(fresh).removeRecursively();
    co_return failure;
}

// Sends one file through a single ssh command. The gate was passed before the job was queued, so
// only the file is checked here.
QCoro::Task<> SFTPTransfers::runUpload(QUuid id, QString localPath, QString target)
{
    QPointer<SFTPTransfers> self(this);
    const QString host = m_connection.session().host;
    const QString name = QFileInfo(localPath).fileName();
    std::optional<QString> failure;
    // Checked when the job runs and not only at planning: the file may have gone or changed while
    // it waited.
    if (!QFileInfo(localPath).isFile() || !QFileInfo(localPath).isReadable()) {
        failure = QStringLiteral("The file '") + localPath + QStringLiteral("' cannot be read.");
    } else {
        m_lastProgressAt.insert(id, QDateTime::currentDateTimeUtc());
        m_progressTimer->start();
        // Measured again just before the start, since this is the size told to the remote command
        // and the planned one may be out of date.
        const qint64 bytes = QFileInfo(localPath).size();
        // As a download: once under way the upload runs to its end without its browser.
        SFTPConnection *connection = &m_connection;
        connection->keep(id);
        const Outcome outcome =
            co_await connection->runProcess(id, remote::atomicWriteCommand(target, bytes, shortId(id)), localPath, {}, false);
        connection->release(id);
        if (!self)
            co_return;
        if (outcome.error)
            failure = m_stalled.contains(id) ? QStringLiteral("No data moved for too long; the transfer was stopped.")
                                             : transferFailureMessage(*outcome.error, QStringLiteral("ssh upload failed"));
    }
    if (failure) {
        m_connection.audit(QStringLiteral("file_uploaded"), AuditOutcome::failure, name,
              QStringLiteral("Upload failed for '") + target + QStringLiteral("' on ") + host, target, *failure);
        failUpload(id, name, target, *failure, false);
        co_return;
    }
    announce(QStringLiteral("Uploaded '") + name + QStringLiteral("' to ") + host + QStringLiteral(" [")
             + m_connection.environmentLabel() + QLatin1Char(']'));
    m_connection.audit(QStringLiteral("file_uploaded"), AuditOutcome::success, name,
          QStringLiteral("Uploaded '") + target + QStringLiteral("' to ") + host, target);
    finishTransfer(id, true, {});
    m_reloadWhenIdle = true;
}

// Raises, logs and finishes a failed upload in one go. The audit record is left to the callers,
// since a batch writes one for all its files.
void SFTPTransfers::failUpload(const QUuid &id, const QString &name, const QString &target, const QString &failure,
                               bool batch)
{
    Q_UNUSED(target);
    // Among many files the banner names the one that failed.
    emit errorRaised(QStringLiteral("Upload failed: ") + (batch ? QLatin1Char('\'') + name + QStringLiteral("': ") : QString())
                 + failure);
    AppLogger::shared().error(QStringLiteral("SFTP upload '") + name + QStringLiteral("' failed: ") + failure,
                              LogSource::files);
    finishTransfer(id, false, batch ? QLatin1Char('\'') + name + QStringLiteral("': ") + failure : failure);
}

// Sends small files of one local folder as a single archive: writes a list of names, packs them
// with a local tar, streams the archive and settles each file by the remote side's answer. One bad
// file doesn't stop the others, but a failed pack or stream applies to those the answer doesn't
// settle.
QCoro::Task<> SFTPTransfers::runUploadBatch(QUuid job, QList<BatchFile> files, QString folder)
{
    QPointer<SFTPTransfers> self(this);
    const QString host = m_connection.session().host;
    // The archive is made here first: its size is what the remote side checks, and its
    // read position is the progress.
    const QString stage = stagingFolder();
    const QString archive = stage + QStringLiteral("/upload-") + job.toString(QUuid::WithoutBraces) + QStringLiteral(".tar");
    const QString list = stage + QStringLiteral("/upload-") + job.toString(QUuid::WithoutBraces) + QStringLiteral(".names");
    struct Listed {
        // Has one entry for each file of the batch in the same order, so both lists are read with
        // one index.
        QList<bool> readable;
        QString failure;
    };
    // Off the UI thread: a stat per file, and the list tar reads.
    QFuture<Listed> listing = QtConcurrent::run(backgroundPool(), [files, list] {
        Listed listed;
        QByteArray names;
        for (const BatchFile &file : files) {
            const QFileInfo info(file.path);
            listed.readable << (info.isFile() && info.isReadable());
            // Names end in a zero byte to match tar's --null: a.txt and b.txt become
            // "a.txt\0b.txt\0". A line break within a name is thus harmless.
            if (listed.readable.last())
                names += QFile::encodeName(file.name) + '\0';
        }
        QFile listFile(list);
        // The explicit flush brings a full disk to light here, before tar reads a list cut short.
        if (!listFile.open(QIODevice::WriteOnly | QIODevice::Truncate) || listFile.write(names) != names.size()
            || !listFile.flush())
            listed.failure = QStringLiteral("The list of files could not be written: ") + listFile.errorString();
        return listed;
    });
    const Listed listed = co_await listing;
    if (!self) {
        QFile::remove(list);
        co_return;
    }
    QList<BatchFile> readable;
    for (qsizetype i = 0; i < files.size(); ++i) {
        // Files that cannot be read fail at once under their own name, and the batch goes on with
        // the rest.
        if (listed.readable[i])
            readable << files[i];
        else
            failUpload(files[i].id, files[i].name, remote::childPath(folder, files[i].name),
                       QStringLiteral("The file '") + files[i].path + QStringLiteral("' cannot be read."), true);
    }
    if (readable.isEmpty()) {
        QFile::remove(list);
        co_return;
    }
    std::optional<QString> batchFailure;
    if (!listed.failure.isEmpty())
        batchFailure = listed.failure;
    remote::BatchUploadResult result;
    if (!batchFailure) {
        ProcessSpec pack;
        // The files share one folder, so the first one's path serves for -C. --dereference packs
        // what a link points to, and --verbatim-files-from keeps a name that begins with a dash
        // from being read as an option.
        pack.program = QStringLiteral("tar");
        pack.arguments = {QStringLiteral("-c"), QStringLiteral("-f"), archive, QStringLiteral("--format=gnu"),
                          QStringLiteral("--dereference"), QStringLiteral("--no-recursion"), QStringLiteral("-C"),
                          QFileInfo(readable.first().path).absolutePath(), QStringLiteral("--null"),
                          QStringLiteral("--verbatim-files-from"), QStringLiteral("-T"), list};
        // Packing many files takes longer than a single command: a command limit of 30 seconds
        // would give 300 here.
        pack.timeout = m_connection.environment().commandTimeout * 10;
        QFuture<ProcessResult> packing = m_connection.startLocal(pack, AskpassSetup{}, job);
        const ProcessResult packed = co_await packing;
        // tar has read the list by now, and removing it before the test below covers both ways on.
        QFile::remove(list);
        if (!self) {
            QFile::remove(archive);
            co_return;
        }
        if (packed.exit == ProcessExit::cancelled)
            batchFailure = SFTPError{SFTPError::Kind::cancelled, -1, {}}.description();
        else if (!packed.succeeded())
            batchFailure = QStringLiteral("The files could not be packed: ")
                + QString::fromLocal8Bit(packed.standardError).trimmed();
    }
    if (!batchFailure) {
        const qint64 bytes = QFileInfo(archive).size();
        // The entry is what makes pollTransfers treat the job as a batch and share its progress
        // among the files.
        m_batchBytes.insert(job, bytes);
        m_lastProgressAt.insert(job, QDateTime::currentDateTimeUtc());
        m_progressTimer->start();
        const Outcome outcome =
            co_await m_connection.runProcess(job, remote::batchUploadCommand(folder, bytes, shortId(job)), archive, {}, false);
        if (!self) {
            QFile::remove(archive);
            co_return;
        }
        // Parsed even when ssh reported an error, so the answer can still settle files that the
        // remote side dealt with.
        result = remote::parseBatchUploadResult(outcome.output);
        if (outcome.error)
            batchFailure = m_stalled.contains(job)
                ? QStringLiteral("No data moved for too long; the transfer was stopped.")
                : transferFailureMessage(*outcome.error, QStringLiteral("ssh upload failed"));
    }
    QFile::remove(list);
    QFile::remove(archive);
    int failed = 0;
    QString firstFailure;
    for (const BatchFile &file : std::as_const(readable)) {
        if (!m_transfers.contains(file.id))
            continue;
        // A file counts as arrived only if the whole answer came and doesn't name the file as
        // refused.
        if (result.complete && !result.refused.contains(file.name)) {
            finishTransfer(file.id, true, {});
            continue;
        }
        // The most exact reason wins: the remote side's word on this file, then what stopped the
        // batch, then the general text.
        const QString reason = result.refused.value(
            file.name, batchFailure.value_or(QStringLiteral("The file did not arrive.")));
        if (failed++ == 0)
            firstFailure = QLatin1Char('\'') + file.name + QStringLiteral("': ") + reason;
        failUpload(file.id, file.name, remote::childPath(folder, file.name), reason, true);
    }
    // Raised after the banners of the single files, as a summary: two failures among five readable
    // files give "2 of 5 files" and the first reason. Files that could not be read are in neither
    // number.
    if (failed > 1)
        emit errorRaised(QStringLiteral("Upload failed for %1 of %2 files; ").arg(failed).arg(readable.size()) + firstFailure);
    const qsizetype arrived = readable.size() - failed;
    if (arrived > 0) {
        announce(QStringLiteral("Uploaded %1 files to ").arg(arrived) + host + QStringLiteral(" [")
                 + m_connection.environmentLabel() + QLatin1Char(']'));
        m_reloadWhenIdle = true;
    }
    // One action, one record: the folder and how many of the files arrived.
    const QString what = QStringLiteral("%1 of %2 files to '").arg(arrived).arg(readable.size()) + folder
        + QStringLiteral("' on ") + host;
    if (failed == 0)
        m_connection.audit(QStringLiteral("file_uploaded"), AuditOutcome::success, remote::lastComponent(folder),
              QStringLiteral("Uploaded ") + what, folder);
    else
        m_connection.audit(QStringLiteral("file_uploaded"), AuditOutcome::failure, remote::lastComponent(folder),
              QStringLiteral("Upload failed for ") + what, folder, firstFailure);
}

// Measures how far each running job has come, reports what moved and stops jobs that have been
// still for too long.
void SFTPTransfers::pollTransfers()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // A copy: a receiver of the progress may cancel.
    const QSet<QUuid> running = m_runningJobs;
    for (const QUuid &job : running) {
        const QList<QUuid> members = m_jobTransfers.value(job);
        bool moved = false;
        if (const auto archive = m_batchBytes.constFind(job); archive != m_batchBytes.cend()) {
            // A batch's files count as arrived in their order, by how far the archive was read.
            const qint64 position = inputPosition(m_connection.pid(job));
            qint64 sum = 0;
            for (const QUuid &id : members)
                sum += std::max<qint64>(0, m_transfers.value(id).bytesTotal);
            // The archive is larger than its files, so its position is scaled to their sum. With
            // files of 100 and 300 bytes, an archive of 2000 and a position of 1000, left is 200:
            // the first file gets its 100 and the second the other 100. An unknown position (-1)
            // counts as no progress, and doubles keep the product from overflowing.
            qint64 left = *archive > 0 && position > 0
                ? qint64(double(sum) * double(std::min(position, *archive)) / double(*archive))
                : 0;
            for (const QUuid &id : members) {
                auto it = m_transfers.find(id);
                if (it == m_transfers.end())
                    continue;
                const qint64 done = std::min(left, std::max<qint64>(0, it->bytesTotal));
                left -= done;
                // Progress only goes forward: a lower or unknown reading is dropped and doesn't
                // count as movement.
                if (done > it->bytesDone) {
                    it->bytesDone = done;
                    moved = true;
                    emit transferProgress(id, done, it->bytesTotal);
                }
            }
        } else {
            for (const QUuid &id : members) {
                auto it = m_transfers.find(id);
                if (it == m_transfers.end())
                    continue;
                Transfer &transfer = it.value();
                const auto tar = m_tarKeys.constFind(job);
                // A folder's archive is counted as the local tar reads it from the pipe.
                const qint64 done = tar != m_tarKeys.cend() ? bytesRead(m_connection.pid(*tar))
                    : transfer.direction == Transfer::Direction::download
                    ? QFileInfo(transfer.localPath).size()
                    : inputPosition(m_connection.pid(job));
                // An unknown position is -1 and never passes this test, so a child that cannot be
                // read leaves the last figure standing.
                if (done > transfer.bytesDone) {
                    transfer.bytesDone = done;
                    moved = true;
                    emit transferProgress(transfer.id, transfer.bytesDone, transfer.bytesTotal);
                }
            }
        }
        // Any movement in the job restarts its clock. Copies get no entry in m_lastProgressAt when
        // they start, so one that shows no movement is not stopped here.
        if (moved) {
            m_lastProgressAt.insert(job, now);
        } else if (m_lastProgressAt.contains(job)
                   && m_lastProgressAt.value(job).msecsTo(now) > m_connection.environment().transferStallTimeout.count()) {
            // Marked before the cancel, because the job's coroutine reads the mark to tell a stall
            // from a user's cancel.
            m_stalled.insert(job);
            m_connection.cancel(job);
        }
    }
}

void SFTPTransfers::announce(const QString &text)
{
    AppLogger::shared().activity(text, LogSource::files);
    emit completed(text);
}

// Ends a transfer once: the record goes, the count drops and the outcome is sent. A later call for
// the same id does nothing, so the first outcome stands.
void SFTPTransfers::finishTransfer(const QUuid &id, bool succeeded, const QString &error)
{
    if (!m_transfers.contains(id))
        return; // ended already (cancelled while it waited)
    if (succeeded && m_transfers.contains(id)) {
        // The last figure is what arrived, which the polls may not have seen yet.
        Transfer &transfer = m_transfers[id];
        // A finished download has been renamed, so it is measured at its final path and not at the
        // partial one; the others report their planned total.
        const qint64 done = transfer.direction == Transfer::Direction::download
            ? QFileInfo(transfer.finalPath).size()
            : transfer.bytesTotal;
        emit transferProgress(id, done, done);
    }
    m_transfers.remove(id);
    // For a single transfer these are the job's own entries; a batch keeps its entries under the
    // job id until runJob clears them.
    m_lastProgressAt.remove(id);
    m_stalled.remove(id);
    // Transfers that still wait keep the timer going too. The next one that starts to move data
    // starts it again.
    if (m_transfers.isEmpty())
        m_progressTimer->stop();
    changeTransferCount(-1);
    // Sent last, so a receiver that asks back finds the transfer gone and the count already
    // lowered.
    emit transferFinished(id, succeeded, error);
}


} // namespace obre

#include "moc_SFTPTransfers.cpp"
