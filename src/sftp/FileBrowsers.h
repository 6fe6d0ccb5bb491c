#pragma once

#include "sftp/FileBrowserState.h"

#include <QObject>

namespace obre {

class SignalBatch;
class WorkspaceTabs;

// The window model's part for the runtime of its file browsers: per session the remote
// browser and the local folder shown, per SFTP tab its attachment to a terminal's machine,
// per machine the remembered browser state, and the sessions whose files are open. Reads
// answer from FileBrowserState.
class FileBrowsers : public QObject, private FileBrowserState {
    Q_OBJECT
public:
    FileBrowsers(SignalBatch &batch, const WorkspaceTabs &tabs, QObject *parent = nullptr);

    using FileBrowserState::Complete;
    using FileBrowserState::initialSFTPPath;
    using FileBrowserState::localFilePaths;
    using FileBrowserState::Navigate;
    using FileBrowserState::Refresh;
    using FileBrowserState::remoteBrowser;
    using FileBrowserState::remoteHistory;
    using FileBrowserState::remotePath;
    using FileBrowserState::tabRemoteHistory;
    using FileBrowserState::tabRemotePath;
    using FileBrowserState::sessionFilesOpen;
    using FileBrowserState::sftpAttachments;
    using FileBrowserState::sftpAttachmentStateByIdentity;

    // The folder a session's remote browser shows; it goes on the browser's history.
    void recordRemoteDirectory(const QUuid &sessionId, const QString &path);
    void recordLocalDirectory(const QUuid &sessionId, const QUrl &url);
    // An SFTP browser moved to `path`. Attached to a terminal's machine (the attachment as its
    // pane was made with), the machine's folder and history follow, which every browser on
    // that machine shares; otherwise the session's.
    void recordSFTPPath(const QString &path, const std::optional<SFTPAttachment> &attachment,
                        const QUuid &sessionId);
    // Has the remote browser show the history's previous or next folder.
    void navigateBack(const QUuid &sessionId);
    void navigateForward(const QUuid &sessionId);
    // The same for a file tab (-1 back, +1 forward): an attached tab steps its machine's
    // history, which every tab on that machine follows.
    void navigateTab(const QUuid &tabId, const QUuid &sessionId, int direction);
    void registerCallbacks(const QUuid &sessionId, Refresh refresh, Navigate navigate, Complete complete);
    void setAttachment(const QUuid &tabId, const SFTPAttachment &attachment);
    void setAttachmentState(const RuntimeIdentity &identity, const SFTPState &state);
    void setSessionFilesOpen(const QUuid &sessionId, bool open);

    // The window model's operations on closing and reconnecting tabs.
    void refreshRemote(const QUuid &sessionId) const;
    void restartRemoteHistory(const QUuid &sessionId);
    void forgetRemote(const QUuid &sessionId) { FileBrowserState::forgetRemote(sessionId); }
    void forgetLocal(const QUuid &sessionId) { localFilePaths.remove(sessionId); }
    void detach(const QUuid &tabId);
    void orphanAttachments(const QUuid &terminalId);

signals:
    // The selected browser's folder or history changed.
    void directoryChanged();
    // Some remote browser moved to another folder (the selected one or not).
    void remoteDirectoryRecorded();
    void sftpAttachmentsChanged();
    void sftpAttachmentStateByIdentityChanged();
    void sessionFilesOpenChanged();

private:
    void step(const QUuid &sessionId, int delta);

    SignalBatch &m_batch;
    const WorkspaceTabs &m_tabs;
};

} // namespace obre
