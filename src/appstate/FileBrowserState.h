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

// What the window keeps for the remote and local file browsers: per session id the folder
// shown, the remote history and the functions the remote browser registers; per SFTP tab
// id its attachment to a terminal's machine, and per machine the remembered browser state.
class FileBrowserState {
public:
    using Refresh = std::function<void()>;
    using Navigate = std::function<void(const QString &path)>;
    using Complete = std::function<QCoro::Task<QList<RemotePathSuggestion>>(const QString &partialPath)>;

    QHash<QUuid, SFTPAttachment> sftpAttachments;
    QHash<RuntimeIdentity, SFTPState> sftpAttachmentStateByIdentity;
    QHash<QUuid, QString> sftpPaths;
    QHash<QUuid, DirHistory> sftpHistories;
    QHash<QUuid, QUrl> localFilePaths;
    QHash<QUuid, Refresh> sftpRefreshCallbacks;
    QHash<QUuid, Navigate> sftpNavigateCallbacks;
    QHash<QUuid, Complete> sftpCompleteCallbacks;
    QSet<QUuid> sessionFilesOpen;

    void recordRemoteDirectory(const QUuid &sessionId, const QString &path);
    // Moves the remote history one step (-1 back, +1 forward); the path to show, or nothing
    // when there is no step or no navigate callback.
    std::optional<QString> step(const QUuid &sessionId, int direction);

    // The remote browser of the session is gone: its paths, history and callbacks go.
    void forgetRemote(const QUuid &sessionId);
    // Removes the SFTP tab's attachment, and the machine's state with the last one. True
    // when something changed.
    bool detach(const QUuid &tabId, bool *identityStateChanged);
    // Attachments made from a closed terminal lose their origin. True when one changed.
    bool orphanAttachments(const QUuid &terminalId);
};

} // namespace obre
