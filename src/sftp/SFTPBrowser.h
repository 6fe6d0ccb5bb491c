#pragma once

#include "model/Session.h"
#include "sftp/SFTPConnection.h"
#include "sftp/SFTPError.h"
#include "sftp/SFTPItem.h"
#include "sftp/SFTPTransfers.h"
#include "terminal/RemotePathSuggestion.h"
#include "terminal/TerminalContext.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <optional>

namespace obre {

// The model of one remote file-browser tab: the listing of a folder on an SSH host and every
// change to its files, each run as one shell command over /usr/bin/ssh. No widgets; all state
// lives on the UI thread and the children run as processes the browser owns: closing it ends
// them. Results carry a generation, so an older listing never overwrites a newer one.
class SFTPBrowser : public QObject {
    Q_OBJECT
public:
    enum class ConnectionState { connecting, ready, cancelled };

    using Environment = SFTPBrowserEnvironment;

    using Transfer = SFTPTransfer;
    using RemoteSource = SFTPRemoteSource;
    static constexpr int transfersInFlight = SFTPTransfers::transfersInFlight;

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
    QUuid downloadItem(const SFTPItem &item, const QString &localPath, const SFTPDownloadOptions &options = {});
    // Streams a local file into the current folder under its own name.
    QUuid uploadFile(const QString &localPath);
    // The same for many files, with one PROD check for all: small files of one folder go as
    // one tar stream, the others one by one; each file's transfer ends on its own, with its
    // name in any failure. The ids in the order of the paths (a path given twice counts once).
    QList<QUuid> uploadFiles(const QStringList &localPaths);
    // Transfers not started yet.
    int queuedTransferCount() const;
    void cancelTransfer(const QUuid &id);

    // Copies the item into `folder` on this host: it comes down with scp into a private staging
    // folder and goes up with scp, keys and the agent only. Each host is checked as its own
    // browser checks it (the source strictly when no browser of its session is open).
    QUuid copyFromHost(const RemoteSource &source, const QString &folder);
    // Several items as one run: a start line, the items through the queue, an end line, and
    // when some failed the collected lines ("'name' (pull): why") as the error.
    void copyFromHosts(const QList<RemoteSource> &sources, const QString &folder);
    // The host-key mode of an open browser of the session; "yes" when none is open.
    static QString hostKeyPolicyOf(const QUuid &sessionId);
    QList<Transfer> transfers() const;

    // Ends every child of this browser (also done when it goes away).
    void close();

    const Session &session() const { return m_connection->session(); }
    void followSession(const Session &session) { m_connection->followSession(session); }
    const std::expected<FilesystemTransport, ArgumentProblem> &transport() const { return m_connection->transport(); }
    std::expected<FilesystemTransport, ArgumentProblem> effectiveTransport() const
    {
        return m_connection->effectiveTransport();
    }
    QString hostStrictChecking() const { return m_connection->hostStrictChecking(); }
    ConnectionState connectionState() const { return m_connectionState; }

    const QList<SFTPItem> &items() const { return m_items; }
    const QHash<QString, FolderSizeState> &folderSizes() const { return m_folderSizes; }
    QString currentPath() const { return m_currentPath; }
    // The folder of the newest listing asked for (the current one once it is shown).
    QString requestedPath() const { return m_requestedPath; }
    bool isLoading() const { return m_isLoading; }
    bool isTransferring() const;
    bool isShowingSearchResults() const { return m_isShowingSearchResults; }
    std::optional<QString> fileContentToView() const { return m_fileContentToView; }
    std::optional<QString> viewingFileName() const { return m_viewingFileName; }
    std::optional<QString> viewingFilePath() const { return m_viewingFilePath; }
    bool viewingFileSudoMode() const { return m_viewingFileSudoMode; }
    QString sudoPasswordInMemory() const { return m_sudoPassword; }
    std::optional<SFTPItem> permissionDeniedItem() const { return m_permissionDeniedItem; }
    std::optional<QString> lastError() const { return m_lastError; }
    // The last transfer that arrived whole ("Downloaded 'x' from host"), until dismissed or
    // an error takes its place: a long transfer's end is seen when the user comes back.
    std::optional<QString> lastCompletion() const { return m_lastCompletion; }
    void clearLastCompletion() { setLastCompletion(std::nullopt); }
    // The editor was closed.
    void clearViewingFile();
    void clearLastError() { setLastError(std::nullopt); }
    // A refusal found by the view (a dropped folder), in the same banner.
    void showError(const QString &text) { setLastError(text); }
    void clearPermissionDeniedItem() { setPermissionDeniedItem(std::nullopt); }

    // The hop trust is pinned to when no transport is given: the session's own, riding the
    // control socket of its terminal; why there is none when the session's hop fails its parse.
    static std::expected<FilesystemTransport, ArgumentProblem> fallbackTransport(const Session &session);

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
    void lastCompletionChanged();
    void transferProgress(const QUuid &id, qint64 bytesDone, qint64 bytesTotal);
    // Success only when every byte arrived and the remote side confirmed it.
    void transferFinished(const QUuid &id, bool succeeded, const QString &error);

private:
    using Outcome = SFTPConnection::Outcome;

    void setPermissionDeniedItem(const std::optional<SFTPItem> &item);
    void setViewingFile(const SFTPItem &item, const QString &content, bool sudoMode);
    QCoro::Task<> calculateFolderSizes();
    QCoro::Task<> reloadAfterTransfers();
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

    void setLastError(const std::optional<QString> &error);
    void setLastCompletion(const std::optional<QString> &text);
    void setLoading(bool loading);
    // Saves and sudo downloads, which run beside the queue; delta 0 only re-reads the queue's.
    void changeTransferCount(int delta);

    SFTPConnection *m_connection = nullptr;
    SFTPTransfers *m_transfers = nullptr;

    ConnectionState m_connectionState = ConnectionState::connecting;
    QList<SFTPItem> m_items;
    QHash<QString, FolderSizeState> m_folderSizes;
    QString m_currentPath = QStringLiteral("/");
    QString m_startPath = QStringLiteral("/");
    QString m_requestedPath = QStringLiteral("/"); // of the newest listing asked for
    bool m_searching = false;                      // the newest listing asked for is a search
    bool m_isLoading = false;
    bool m_isShowingSearchResults = false;
    int m_ownTransferCount = 0;
    int m_transferTotal = 0; // own and the transfers' running ones, as last told
    std::optional<QString> m_fileContentToView;
    std::optional<QString> m_viewingFileName;
    std::optional<QString> m_viewingFilePath;
    bool m_viewingFileSudoMode = false;
    QString m_sudoPassword;
    std::optional<SFTPItem> m_permissionDeniedItem;
    std::optional<QString> m_lastError;
    std::optional<QString> m_lastCompletion;

    // Every listing or search takes the next value; only the newest one may publish.
    quint64 m_listingGeneration = 0;
    quint64 m_openGeneration = 0;
    quint64 m_folderSizeGeneration = 0; // each navigation takes the next value
    QUuid m_folderSizeKey; // the running du child, cancelled by the next listing
};

} // namespace obre
