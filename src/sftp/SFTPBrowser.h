#pragma once

#include "model/Session.h"
#include "security/HostTrustManager.h"
#include "security/VaultClient.h"
#include "sftp/SFTPError.h"
#include "sftp/SFTPItem.h"
#include "terminal/RemotePathSuggestion.h"
#include "terminal/TerminalContext.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <chrono>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

class QProcessEnvironment;
class QTimer;

namespace obre {

class AuditLogStore;
class RemoteCommandRunner;
class SecurityPolicy;
struct AskpassSetup;
struct ProcessResult;

// Where the file browser meets the rest of the system; tests hand their own.
struct SFTPBrowserEnvironment {
    // The trust verdict of the first hop (the one this machine connects to).
    std::function<QCoro::Task<HostTrustDecision>(QString host, qint64 port, EnvironmentID environment)>
        verifyHostTrust;
    // The login password of the session ("" for keys, the agent or a control master). When
    // empty, the session's Vault secret read through `vault`.
    std::function<QCoro::Task<QString>(Session session)> resolvePassword;
    // Where that secret is read; none: no saved password.
    std::function<VaultContext()> vault;
    // Whether a change aimed at a PROD host may go ahead.
    std::function<QCoro::Task<bool>(Session session)> prodGate;
    // What the trust verdict, the saved password and the PROD gate follow when they are not
    // given; none: the policy's defaults.
    SecurityPolicy *policy = nullptr;
    QString knownHostsPath;           // the app's own known-hosts file when empty
    AuditLogStore *audit = nullptr;   // the shared audit log when null
    std::chrono::milliseconds commandTimeout{60000};
    // A transfer that moves no byte for this long is ended (ssh's keep-alives catch a
    // dead connection sooner).
    std::chrono::milliseconds transferStallTimeout{120000};
};


// The model of one remote file-browser tab: the listing of a folder on an SSH host and every
// change to its files, each run as one shell command over /usr/bin/ssh. No widgets; all state
// lives on the UI thread and the children run as processes the browser owns: closing it ends
// them. Results carry a generation, so an older listing never overwrites a newer one.
class SFTPBrowser : public QObject {
    Q_OBJECT
public:
    enum class ConnectionState { connecting, ready, cancelled };

    using Environment = SFTPBrowserEnvironment;

    struct Transfer {
        QUuid id;
        enum class Direction { download, upload, copy } direction = Direction::download;
        QString remotePath;
        QString localPath; // where the bytes are read or written now
        QString finalPath; // a download's destination
        qint64 bytesDone = 0;
        qint64 bytesTotal = -1; // unknown
        QUuid job;              // the queued work it is part of (a batch holds several files)
    };

    // Transfers wait in one queue; this many run at once, each one ssh session over the
    // host's control connection (sshd allows 10 by default).
    static constexpr int transfersInFlight = 4;
    // Files up to this size from one folder travel together, as one tar stream.
    static constexpr qint64 batchFileLimit = qint64(1) << 20;
    static constexpr qint64 batchByteLimit = qint64(64) << 20;

    SFTPBrowser(Session session, std::optional<FilesystemTransport> transport, Environment environment = {},
                QObject *parent = nullptr);
    ~SFTPBrowser() override;

    // Trust check of the host, then the listing of the start folder. The constructor starts it
    // once control returns to the event loop.
    QCoro::Task<> connectToHost();
    // The folder the connection lists first ("/" unless set before it runs): one listing, so
    // no listing of "/" can finish after it and replace it.
    void setStartPath(const QString &path) { m_startPath = path; }
    const QString &startPath() const { return m_startPath; }

    QCoro::Task<> navigate(QString path);
    QCoro::Task<> deepSearch(QString text);
    QCoro::Task<QList<RemotePathSuggestion>> completePath(QString typed);

    QCoro::Task<> deleteItem(SFTPItem item);
    QCoro::Task<> renameItem(SFTPItem item, QString newName);
    QCoro::Task<> createFile(QString name);
    QCoro::Task<> createFolder(QString name);

    QCoro::Task<> openItem(SFTPItem item);
    // The text becomes the remote file only once it arrived whole (the file keeps its mode).
    // True when it was saved.
    QCoro::Task<bool> saveRemoteFile(QString content, QString path);

    // Sudo mode, for files the login may not read. The password goes to sudo on the standard
    // input of the ssh child only. A successful open or download keeps it in memory for the
    // browser's life, so that a file opened as sudo is saved the same way.
    QCoro::Task<bool> sudoOpen(SFTPItem item, QString password);
    // The file's bytes replace localPath only once they all arrived.
    QCoro::Task<bool> sudoDownload(SFTPItem item, QString localPath, QString password);
    // The text goes to a private staging file in /tmp on the host, is copied over the file as
    // root and the file gets its owner, group and mode back; the staging file is removed.
    QCoro::Task<bool> sudoSave(QString content, QString path, QString password);

    // Streams a remote file into localPath; the file there is replaced only on success.
    QUuid downloadItem(const SFTPItem &item, const QString &localPath);
    // Streams a local file into the current folder under its own name.
    QUuid uploadFile(const QString &localPath);
    // The same for many files, with one PROD check for all: small files of one folder go as
    // one tar stream, the others one by one; each file's transfer ends on its own, with its
    // name in any failure. The ids in the order of the paths (a path given twice counts once).
    QList<QUuid> uploadFiles(const QStringList &localPaths);
    // Transfers not started yet.
    int queuedTransferCount() const;
    void cancelTransfer(const QUuid &id);

    // An item on some host (this one or another) to copy into a folder here.
    struct RemoteSource {
        QUuid sessionId;
        QString host;
        int port = 22;
        QString username;
        QString path;
        bool isDirectory = false;
    };
    // Copies the item into `folder` on this host: it comes down with scp into a private staging
    // folder and goes up with scp, keys and the agent only. Each host is checked as its own
    // browser checks it (the source strictly when no browser of its session is open).
    QUuid copyFromHost(const RemoteSource &source, const QString &folder);
    // Several items as one run: a start line, the items through the queue, an end line, and
    // when some failed the collected lines ("'name' (pull): why") as the error.
    void copyFromHosts(const QList<RemoteSource> &sources, const QString &folder);
    // The host-key mode of an open browser of the session; "yes" when none is open.
    static QString hostKeyPolicyOf(const QUuid &sessionId);
    QList<Transfer> transfers() const { return m_transfers.values(); }

    // Ends every child of this browser (also done when it goes away).
    void close();

    const Session &session() const { return m_session; }
    const FilesystemTransport &transport() const { return m_transport; }
    FilesystemTransport effectiveTransport() const;
    QString hostStrictChecking() const { return m_hostStrictChecking; }
    ConnectionState connectionState() const { return m_connectionState; }

    const QList<SFTPItem> &items() const { return m_items; }
    const QHash<QString, FolderSizeState> &folderSizes() const { return m_folderSizes; }
    QString currentPath() const { return m_currentPath; }
    bool isLoading() const { return m_isLoading; }
    bool isTransferring() const { return m_activeTransferCount > 0; }
    bool isShowingSearchResults() const { return m_isShowingSearchResults; }
    std::optional<QString> fileContentToView() const { return m_fileContentToView; }
    std::optional<QString> viewingFileName() const { return m_viewingFileName; }
    std::optional<QString> viewingFilePath() const { return m_viewingFilePath; }
    bool viewingFileSudoMode() const { return m_viewingFileSudoMode; }
    QString sudoPasswordInMemory() const { return m_sudoPassword; }
    std::optional<SFTPItem> permissionDeniedItem() const { return m_permissionDeniedItem; }
    std::optional<QString> lastError() const { return m_lastError; }
    // The editor was closed.
    void clearViewingFile();
    void clearLastError() { setLastError(std::nullopt); }
    // A refusal found by the view (a dropped folder), in the same banner.
    void showError(const QString &text) { setLastError(text); }
    void clearPermissionDeniedItem() { setPermissionDeniedItem(std::nullopt); }

    // The hop trust is pinned to when no transport is given: the session's own, riding the
    // control socket of its terminal.
    static FilesystemTransport fallbackTransport(const Session &session);

signals:
    void connectionStateChanged();
    void itemsChanged();
    void folderSizesChanged();
    void currentPathChanged();
    void loadingChanged();
    void searchResultsShownChanged();
    void transferringChanged();
    void viewingFileChanged();
    void permissionDeniedItemChanged();
    void lastErrorChanged();
    void transferProgress(const QUuid &id, qint64 bytesDone, qint64 bytesTotal);
    // Success only when every byte arrived and the remote side confirmed it.
    void transferFinished(const QUuid &id, bool succeeded, const QString &error);

private:
    struct Outcome {
        QByteArray output;
        std::optional<SFTPError> error;
    };

    QCoro::Task<AskpassSetup> prepareAuthentication();
    void logAuthentication(const Session &session, bool hasPassword) const;
    // One remote command; its output or why there is none.
    QCoro::Task<Outcome> runRemote(QString command, bool toleratesExitOne = false);
    // The same with standard input from a file and/or standard output into one; `key` names
    // the child for cancelling and progress.
    QCoro::Task<Outcome> runProcess(QUuid key, QString command, QString inputFile, QString outputFile,
                                    bool toleratesExitOne, std::optional<QByteArray> input = std::nullopt);
    // A command under sudo, the password and a line feed on its standard input; its output
    // goes into outputFile when one is given.
    QCoro::Task<Outcome> runSudo(QString command, QString password, QString outputFile = {});
    // The permission bits of the file a download reads: from its listing, else asked.
    QCoro::Task<std::optional<int>> remoteMode(SFTPItem item);
    void setPermissionDeniedItem(const std::optional<SFTPItem> &item);
    void setViewingFile(const SFTPItem &item, const QString &content, bool sudoMode);
    std::optional<SFTPError> judge(const ProcessResult &result, const QString &command, bool toleratesExitOne,
                                   const QProcessEnvironment &env) const;
    // True when the session is not PROD or the operator passed the gate.
    QCoro::Task<bool> passProdGate();
    QCoro::Task<> calculateFolderSizes(quint64 generation);
    QCoro::Task<> runDownload(QUuid id, SFTPItem item, QString localPath);
    QCoro::Task<> runUpload(QUuid id, QString localPath, QString target);
    struct BatchFile {
        QUuid id;
        QString path;
        QString name;
    };
    QCoro::Task<> runUploadBatch(QUuid job, QList<BatchFile> files, QString folder);
    QCoro::Task<> planUploads(QList<QUuid> ids, QStringList paths, QString folder);
    QCoro::Task<> gateUploads(QList<std::pair<QUuid, std::function<QCoro::Task<>()>>> jobs);
    void failUpload(const QUuid &id, const QString &name, const QString &target, const QString &failure,
                    bool batch);
    // The queue: work starts in order, at most transfersInFlight at once.
    void enqueue(const QUuid &job, std::function<QCoro::Task<>()> work);
    void pumpQueue();
    bool controlConnectionIsUp() const;
    QCoro::Task<> reloadAfterTransfers();
    QCoro::Task<> runJob(QUuid job, std::function<QCoro::Task<>()> work);
    QCoro::Task<> runCopy(QUuid id, RemoteSource source, QString folder);
    // One scp child under the transfer's key; the reason when it failed.
    struct ScpFailure {
        int status = -1;
        QString text; // its error output, trimmed
    };
    QCoro::Task<std::optional<ScpFailure>> runScp(QUuid id, QStringList arguments);
    struct CopyRun {
        QString summary;
        QStringList lines; // by item, empty for an item that arrived
        int remaining = 0;
    };
    // A copied item of a run ended; `line` is empty when it arrived.
    void copyEnded(const QUuid &id, const QString &line);
    // Unpacks a downloaded folder archive and moves the folder to its destination; why not.
    QCoro::Task<std::optional<QString>> unpackFolder(QUuid id, QString archive, QString name, QString destination);
    struct Change {
        QString action;      // the audit action
        QString command;
        QString targetName;
        QString successLine;
        QString failurePrefix; // "Delete failed: "
        QString failureLine;   // empty: none
        QString auditMessage;  // "Deleted '/x' on host"
        QString auditFailure;  // "Delete failed for '/x' on host"
        QString path;
    };
    QCoro::Task<> changeAndReload(Change change);
    QCoro::Task<> create(QString name, bool folder);
    void pollTransfers();
    void finishTransfer(const QUuid &id, bool succeeded, const QString &error);

    enum class AuditOutcome { success, failure, denied };
    void audit(const QString &action, AuditOutcome outcome, const QString &targetName, const QString &message,
               const QString &path, const std::optional<QString> &error = {});
    void setLastError(const std::optional<QString> &error);
    void setLoading(bool loading);
    void changeTransferCount(int delta);
    QString environmentLabel() const;
    QString label() const;

    Session m_session;
    FilesystemTransport m_transport;
    Environment m_environment;
    RemoteCommandRunner *m_runner = nullptr;
    QTimer *m_progressTimer = nullptr;

    ConnectionState m_connectionState = ConnectionState::connecting;
    QString m_hostStrictChecking = QStringLiteral("yes");
    QList<SFTPItem> m_items;
    QHash<QString, FolderSizeState> m_folderSizes;
    QString m_currentPath = QStringLiteral("/");
    QString m_startPath = QStringLiteral("/");
    QString m_requestedPath = QStringLiteral("/"); // of the newest listing asked for
    bool m_searching = false;                      // the newest listing asked for is a search
    bool m_isLoading = false;
    bool m_isShowingSearchResults = false;
    int m_activeTransferCount = 0;
    std::optional<QString> m_fileContentToView;
    std::optional<QString> m_viewingFileName;
    std::optional<QString> m_viewingFilePath;
    bool m_viewingFileSudoMode = false;
    QString m_sudoPassword;
    std::optional<SFTPItem> m_permissionDeniedItem;
    std::optional<QString> m_lastError;
    QHash<QUuid, Transfer> m_transfers;
    QHash<QUuid, QDateTime> m_lastProgressAt; // by job
    QSet<QUuid> m_stalled;                    // by job
    struct QueuedJob {
        QUuid job;
        std::function<QCoro::Task<>()> work;
    };
    std::deque<QueuedJob> m_queue;
    QHash<QUuid, QList<QUuid>> m_jobTransfers; // the files of each queued or running job
    QSet<QUuid> m_runningJobs;
    QHash<QUuid, qint64> m_batchBytes; // a running batch's archive size
    bool m_reloadWhenIdle = false;
    bool m_oneJobEnded = false;
    QHash<QUuid, std::pair<std::shared_ptr<CopyRun>, int>> m_copyRuns; // item → its run and place

    // Every listing or search takes the next value; only the newest one may publish.
    quint64 m_listingGeneration = 0;
    quint64 m_openGeneration = 0;
    QUuid m_folderSizeKey; // the running du child, cancelled by the next listing
    bool m_closed = false;
};

} // namespace obre
