#pragma once

#include "sftp/SFTPConnection.h"
#include "sftp/SFTPItem.h"
#include "terminal/TerminalLaunch.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QDateTime>

#include <QCoro/QCoroTask>

#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace obre {

struct SFTPTransfer {
    QUuid id;
    enum class Direction { download, upload, copy } direction = Direction::download;
    QString remotePath;
    QString localPath; // where the bytes are read or written now
    QString finalPath; // a download's destination
    qint64 bytesDone = 0;
    qint64 bytesTotal = -1; // unknown
    QUuid job;              // the queued work it is part of (a batch holds several files)
};

// An item on some host (this one or another) to copy into a folder here.
// How a download runs: what its failure is called when ssh (or the remote tar) said nothing
// about it, and how it logs in.
struct SFTPDownloadOptions {
    QString fileFailure = QStringLiteral("ssh download failed");
    QString folderFailure = QStringLiteral("ssh tar-download failed");
    // Not empty: keys, the agent or an open control master only, never the stored password,
    // under this label in the askpass lines.
    QString keyOnlyLabel;
};

struct SFTPRemoteSource {
    QUuid sessionId;
    QString host; // as picked up: what the run's summary names
    // Its host, user and port, parsed where the item was picked up; why not when one of them
    // is refused.
    std::expected<TerminalLaunch::SSHLogin, ArgumentProblem> login;
    QString path;
    bool isDirectory = false;

    static SFTPRemoteSource of(const QUuid &sessionId, const QString &host, qint64 port, const QString &username,
                               const QString &path, bool isDirectory);
};

// The transfers of one browser: one queue of downloads, uploads and copies from other hosts,
// their progress and stall watch, their audit records. Each ends with transferFinished.
// Transfers are audited like the browser's changes: which files left or reached a host (a
// PROD host above all) can be traced from the audit log alone, not only from the console.
class SFTPTransfers : public QObject {
    Q_OBJECT
public:
    using Transfer = SFTPTransfer;
    using RemoteSource = SFTPRemoteSource;

    // Transfers wait in one queue; this many run at once, each one ssh session over the
    // host's control connection (sshd allows 10 by default).
    static constexpr int transfersInFlight = 4;
    // Files up to this size from one folder travel together, as one tar stream.
    static constexpr qint64 batchFileLimit = qint64(1) << 20;
    static constexpr qint64 batchByteLimit = qint64(64) << 20;

    // `hostKeyPolicyOf` gives the host-key mode a copy's source host is checked with.
    SFTPTransfers(SFTPConnection &connection, std::function<QString(const QUuid &sessionId)> hostKeyPolicyOf,
                  QObject *parent = nullptr);
    ~SFTPTransfers() override;

    // Streams a remote file (a folder as one archive) into localPath; the file there is
    // replaced only on success. `options` name a failure ssh said nothing about.
    QUuid downloadItem(const SFTPItem &item, const QString &localPath, const SFTPDownloadOptions &options = {});
    // Streams local files into `folder`, with one PROD check for all: small files of one
    // folder go as one tar stream, the others one by one. The ids in the order of the paths
    // (a path given twice counts once).
    QList<QUuid> uploadFiles(const QStringList &localPaths, const QString &folder);
    // Copies the item into `folder` on this host through a private local staging folder; with
    // `after`, not before that transfer has ended.
    QUuid copyFromHost(const RemoteSource &source, const QString &folder, const QUuid &after = {});
    // Several items as one run, copied one after another, their failures collected into one error.
    void copyFromHosts(const QList<RemoteSource> &sources, const QString &folder);

    int queuedTransferCount() const;
    void cancelTransfer(const QUuid &id);
    QList<Transfer> transfers() const { return m_transfers.values(); }
    // Transfers not finished yet, queued or running.
    int activeCount() const { return m_activeCount; }
    // Nothing queued starts any more.
    void close();

signals:
    void transferProgress(const QUuid &id, qint64 bytesDone, qint64 bytesTotal);
    // Success only when every byte arrived and the remote side confirmed it.
    void transferFinished(const QUuid &id, bool succeeded, const QString &error);
    void activeCountChanged();
    // A failure for the browser's banner.
    void errorRaised(const QString &text);
    // A transfer that arrived whole, in the words of its console line.
    void completed(const QString &text);
    // A download the login may not read.
    void permissionDenied(const SFTPItem &item);
    // The queue ran empty after transfers that changed the host's files.
    void idleAfterChanges();

private:
    // The console's activity line of a transfer that arrived, and the same words for the view.
    void announce(const QString &text);
    using Outcome = SFTPConnection::Outcome;
    using AuditOutcome = SFTPConnection::AuditOutcome;

    struct BatchFile {
        QUuid id;
        QString path;
        QString name;
    };
    struct QueuedJob {
        QUuid job;
        std::function<QCoro::Task<>()> work;
        QUuid after; // a job that must end first; null for none
    };
    // One scp child under the transfer's key; the reason when it failed.
    struct ScpFailure {
        int status = -1;
        QString text; // its error output, trimmed
    };
    struct CopyRun {
        QString summary;
        QStringList lines; // by item, empty for an item that arrived
        int remaining = 0;
    };

    QCoro::Task<> runDownload(QUuid id, SFTPItem item, QString localPath, SFTPDownloadOptions options);
    QCoro::Task<> runUpload(QUuid id, QString localPath, QString target);
    QCoro::Task<> runUploadBatch(QUuid job, QList<BatchFile> files, QString folder);
    QCoro::Task<> planUploads(QList<QUuid> ids, QStringList paths, QString folder);
    QCoro::Task<> gateUploads(QList<std::pair<QUuid, std::function<QCoro::Task<>()>>> jobs);
    void failUpload(const QUuid &id, const QString &name, const QString &target, const QString &failure,
                    bool batch);
    // The queue: work starts in order, at most transfersInFlight at once; a job waiting for
    // another lets the ones behind it go first.
    void enqueue(const QUuid &job, std::function<QCoro::Task<>()> work, const QUuid &after = {});
    void pumpQueue();
    QCoro::Task<> runJob(QUuid job, std::function<QCoro::Task<>()> work);
    QCoro::Task<> runCopy(QUuid id, RemoteSource source, QString folder);
    // `label` names the run in the key-only lines ("r2r-pull[host]", "r2r-push[host]").
    QCoro::Task<std::optional<ScpFailure>> runScp(QUuid id, QStringList arguments, QString label);
    // A copied item of a run ended; `line` is empty when it arrived.
    void copyEnded(const QUuid &id, const QString &line);
    // Streams a folder from the remote tar into a local tar and moves it to `destination`
    // whole; why not.
    QCoro::Task<std::optional<QString>> downloadFolder(QUuid id, SFTPItem item, QString destination,
                                                       QString silentFailure, QString keyOnlyLabel);
    void pollTransfers();
    void finishTransfer(const QUuid &id, bool succeeded, const QString &error);
    void changeTransferCount(int delta);

    SFTPConnection &m_connection;
    std::function<QString(const QUuid &)> m_hostKeyPolicyOf;
    QTimer *m_progressTimer = nullptr;
    int m_activeCount = 0;
    QHash<QUuid, Transfer> m_transfers;
    QHash<QUuid, QDateTime> m_lastProgressAt; // by job
    QSet<QUuid> m_stalled;                    // by job
    std::deque<QueuedJob> m_queue;
    QHash<QUuid, QList<QUuid>> m_jobTransfers; // the files of each queued or running job
    QSet<QUuid> m_runningJobs;
    QHash<QUuid, qint64> m_batchBytes; // a running batch's archive size
    QHash<QUuid, QUuid> m_tarKeys;     // a folder download's local tar, by job
    bool m_reloadWhenIdle = false;
    bool m_oneJobEnded = false;
    QHash<QUuid, std::pair<std::shared_ptr<CopyRun>, int>> m_copyRuns; // item → its run and place
};

} // namespace obre
