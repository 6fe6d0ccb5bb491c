#include "sftp/FileBrowsers.h"

#include "window/SignalBatch.h"
#include "window/WorkspaceTabs.h"

namespace obre {

FileBrowsers::FileBrowsers(SignalBatch &batch, const WorkspaceTabs &tabs, QObject *parent)
    : QObject(parent)
    , m_batch(batch)
    , m_tabs(tabs)
{
}

void FileBrowsers::recordRemoteDirectory(const QUuid &sessionId, const QString &path)
{
    const bool moved = FileBrowserState::remotePath(sessionId) != path;
    FileBrowserState::recordRemoteDirectory(sessionId, path);
    if (moved)
        m_batch.notify(this, &FileBrowsers::remoteDirectoryRecorded);
    if (const std::optional<Session> shown = m_tabs.selectedSFTPSession(); shown && shown->id == sessionId)
        m_batch.notify(this, &FileBrowsers::directoryChanged);
}

void FileBrowsers::recordSFTPPath(const QString &path, const std::optional<SFTPAttachment> &attachment,
                                  const QUuid &sessionId)
{
    if (!attachment) {
        recordRemoteDirectory(sessionId, path);
        return;
    }
    const auto before = sftpAttachmentStateByIdentity.constFind(attachment->runtimeIdentity);
    setAttachmentState(attachment->runtimeIdentity,
                       movedSFTPState(before != sftpAttachmentStateByIdentity.cend() ? std::optional(*before)
                                                                                     : std::nullopt,
                                      path));
}

void FileBrowsers::recordLocalDirectory(const QUuid &sessionId, const QUrl &url)
{
    localFilePaths.insert(sessionId, url);
    if (const std::optional<WorkspaceTab> tab = m_tabs.selectedTab();
        tab && tab->holds<LocalFilesTabData>() && tab->session.id == sessionId)
        m_batch.notify(this, &FileBrowsers::directoryChanged);
}

void FileBrowsers::navigateBack(const QUuid &sessionId)
{
    step(sessionId, -1);
}

void FileBrowsers::navigateForward(const QUuid &sessionId)
{
    step(sessionId, +1);
}

void FileBrowsers::navigateTab(const QUuid &tabId, const QUuid &sessionId, int direction)
{
    if (!sftpAttachments.contains(tabId)) {
        step(sessionId, direction);
        return;
    }
    const std::optional<TabStep> moved = stepTab(tabId, sessionId, direction);
    if (!moved)
        return;
    // The tab moves before the other tabs on the machine hear of it, so it does not move twice.
    SignalBatch::Scope batch(m_batch);
    setAttachmentState(moved->machine, moved->state);
    m_batch.notify(this, &FileBrowsers::directoryChanged);
    const Navigate navigate = remoteBrowsers.value(sessionId).navigate;
    navigate(moved->state.cwd);
}

void FileBrowsers::step(const QUuid &sessionId, int delta)
{
    const std::optional<QString> path = FileBrowserState::step(sessionId, delta);
    if (!path)
        return;
    m_batch.notify(this, &FileBrowsers::directoryChanged);
    // Copied first: the browser may register a new callback while it navigates.
    const Navigate navigate = remoteBrowsers.value(sessionId).navigate;
    navigate(*path);
}

void FileBrowsers::registerCallbacks(const QUuid &sessionId, Refresh refresh, Navigate navigate, Complete complete)
{
    RemoteBrowserRuntime &browser = remoteBrowsers[sessionId];
    browser.refresh = std::move(refresh);
    browser.navigate = std::move(navigate);
    browser.complete = std::move(complete);
}

void FileBrowsers::setAttachment(const QUuid &tabId, const SFTPAttachment &attachment)
{
    sftpAttachments.insert(tabId, attachment);
    m_batch.notify(this, &FileBrowsers::sftpAttachmentsChanged);
}

void FileBrowsers::setAttachmentState(const RuntimeIdentity &identity, const SFTPState &state)
{
    sftpAttachmentStateByIdentity.insert(identity, state);
    m_batch.notify(this, &FileBrowsers::sftpAttachmentStateByIdentityChanged);
}

void FileBrowsers::setSessionFilesOpen(const QUuid &sessionId, bool open)
{
    const bool changed = open ? !sessionFilesOpen.contains(sessionId) : sessionFilesOpen.contains(sessionId);
    if (!changed)
        return;
    if (open)
        sessionFilesOpen.insert(sessionId);
    else
        sessionFilesOpen.remove(sessionId);
    m_batch.notify(this, &FileBrowsers::sessionFilesOpenChanged);
}

void FileBrowsers::refreshRemote(const QUuid &sessionId) const
{
    if (const RemoteBrowserRuntime *browser = remoteBrowser(sessionId); browser && browser->refresh)
        browser->refresh();
}

void FileBrowsers::restartRemoteHistory(const QUuid &sessionId)
{
    if (const auto browser = remoteBrowsers.find(sessionId); browser != remoteBrowsers.end())
        browser->history.reset();
}

void FileBrowsers::detach(const QUuid &tabId)
{
    bool identityStateChanged = false;
    if (FileBrowserState::detach(tabId, &identityStateChanged))
        m_batch.notify(this, &FileBrowsers::sftpAttachmentsChanged);
    if (identityStateChanged)
        m_batch.notify(this, &FileBrowsers::sftpAttachmentStateByIdentityChanged);
}

void FileBrowsers::orphanAttachments(const QUuid &terminalId)
{
    if (FileBrowserState::orphanAttachments(terminalId))
        m_batch.notify(this, &FileBrowsers::sftpAttachmentsChanged);
}

} // namespace obre
