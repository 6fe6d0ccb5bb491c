#include "appstate/FileBrowserState.h"

namespace obre {

void FileBrowserState::recordRemoteDirectory(const QUuid &sessionId, const QString &path)
{
    sftpPaths.insert(sessionId, path);
    sftpHistories[sessionId].push(path);
}

std::optional<QString> FileBrowserState::step(const QUuid &sessionId, int direction)
{
    const auto history = sftpHistories.find(sessionId);
    if (history == sftpHistories.end() || !sftpNavigateCallbacks.contains(sessionId))
        return std::nullopt;
    if (direction < 0 ? !history->canGoBack() : !history->canGoForward())
        return std::nullopt;
    history->index += direction;
    const QString path = history->stack.at(history->index);
    sftpPaths.insert(sessionId, path);
    return path;
}

void FileBrowserState::forgetRemote(const QUuid &sessionId)
{
    sftpPaths.remove(sessionId);
    sftpHistories.remove(sessionId);
    sftpRefreshCallbacks.remove(sessionId);
    sftpNavigateCallbacks.remove(sessionId);
    sftpCompleteCallbacks.remove(sessionId);
}

bool FileBrowserState::detach(const QUuid &tabId, bool *identityStateChanged)
{
    *identityStateChanged = false;
    const auto found = sftpAttachments.constFind(tabId);
    if (found == sftpAttachments.constEnd())
        return false;
    const RuntimeIdentity identity = found->runtimeIdentity;
    sftpAttachments.erase(found);
    for (const SFTPAttachment &attachment : std::as_const(sftpAttachments))
        if (attachment.runtimeIdentity == identity)
            return true;
    *identityStateChanged = sftpAttachmentStateByIdentity.remove(identity) > 0;
    return true;
}

bool FileBrowserState::orphanAttachments(const QUuid &terminalId)
{
    bool changed = false;
    for (SFTPAttachment &attachment : sftpAttachments) {
        if (attachment.originTerminalSessionID != terminalId || attachment.lifecycle.orphaned)
            continue;
        attachment.originTerminalSessionID.reset();
        attachment.lifecycle =
            SFTPAttachment::Lifecycle::orphanedBy(SFTPAttachment::OrphanReason::originTerminalClosed);
        changed = true;
    }
    return changed;
}

} // namespace obre
