#pragma once

#include "model/DirHistory.h"
#include "terminal/RemotePathSuggestion.h"
#include "terminal/TerminalContext.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>

namespace obre {

// The remote file browser of one session: the folder shown, its history and the functions
// the browser registers.
struct RemoteBrowserRuntime {
    using Refresh = std::function<void()>;
    using Navigate = std::function<void(const QString &path)>;
    using Complete = std::function<QCoro::Task<QList<RemotePathSuggestion>>(const QString &partialPath)>;

    std::optional<QString> path;
    std::optional<DirHistory> history;
    Refresh refresh;
    Navigate navigate;
    Complete complete;
};

// A machine's browser state after its browser moved to `path`: the path pushed on its history
// (a new history when there is none yet).
SFTPState movedSFTPState(const std::optional<SFTPState> &before, const QString &path);

// What the window keeps for the remote and local file browsers: per session id its remote
// browser and the local folder shown; per SFTP tab id its attachment to a terminal's
// machine, and per machine the remembered browser state.
class FileBrowserState {
public:
    using Refresh = RemoteBrowserRuntime::Refresh;
    using Navigate = RemoteBrowserRuntime::Navigate;
    using Complete = RemoteBrowserRuntime::Complete;

    QHash<QUuid, SFTPAttachment> sftpAttachments;
    QHash<RuntimeIdentity, SFTPState> sftpAttachmentStateByIdentity;
    QHash<QUuid, RemoteBrowserRuntime> remoteBrowsers;
    QHash<QUuid, QUrl> localFilePaths;
    QSet<QUuid> sessionFilesOpen;

    const RemoteBrowserRuntime *remoteBrowser(const QUuid &sessionId) const;
    std::optional<QString> remotePath(const QUuid &sessionId) const;
    std::optional<DirHistory> remoteHistory(const QUuid &sessionId) const;
    // The folder and history a file tab shows: an attached tab's are its machine's, shared by
    // every tab on that machine; another tab's are its session's.
    std::optional<QString> tabRemotePath(const QUuid &tabId, const QUuid &sessionId) const;
    std::optional<DirHistory> tabRemoteHistory(const QUuid &tabId, const QUuid &sessionId) const;
    // The folder an SFTP browser starts in: with an attachment, its machine's folder; without,
    // the session's last folder; "/" when none is known.
    QString initialSFTPPath(const SFTPAttachment *attachment, const QUuid &sessionId) const;

    void recordRemoteDirectory(const QUuid &sessionId, const QString &path);
    // Moves the remote history one step (-1 back, +1 forward); the path to show, or nothing
    // when there is no step or no navigate callback.
    std::optional<QString> step(const QUuid &sessionId, int direction);
    // The same for an attached file tab, on its machine's history: the machine's state after
    // the step; nothing for a tab without an attachment.
    struct TabStep {
        RuntimeIdentity machine;
        SFTPState state; // its cwd is the path to show
    };
    std::optional<TabStep> stepTab(const QUuid &tabId, const QUuid &sessionId, int direction) const;

    // The remote browser of the session is gone: its paths, history and callbacks go.
    void forgetRemote(const QUuid &sessionId);
    // Removes the SFTP tab's attachment, and the machine's state with the last one. True
    // when something changed.
    bool detach(const QUuid &tabId, bool *identityStateChanged);
    // Attachments made from a closed terminal lose their origin. True when one changed.
    bool orphanAttachments(const QUuid &terminalId);

private:
    const SFTPState *tabMachineState(const QUuid &tabId, bool *attached) const;
};

} // namespace obre
