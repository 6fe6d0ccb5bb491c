#include "sftp/FileBrowserState.h"

namespace obre {

const RemoteBrowserRuntime *FileBrowserState::remoteBrowser(const QUuid &sessionId) const
{
    const auto found = remoteBrowsers.constFind(sessionId);
    return found != remoteBrowsers.constEnd() ? &*found : nullptr;
}

std::optional<QString> FileBrowserState::remotePath(const QUuid &sessionId) const
{
    const RemoteBrowserRuntime *browser = remoteBrowser(sessionId);
    return browser ? browser->path : std::nullopt;
}

std::optional<DirHistory> FileBrowserState::remoteHistory(const QUuid &sessionId) const
{
    const RemoteBrowserRuntime *browser = remoteBrowser(sessionId);
    return browser ? browser->history : std::nullopt;
}

// An attached tab's machine state: none when the tab has no attachment (`attached` false) or
// the machine none yet.
const SFTPState *FileBrowserState::tabMachineState(const QUuid &tabId, bool *attached) const
{
    const auto attachment = sftpAttachments.constFind(tabId);
    *attached = attachment != sftpAttachments.cend();
    if (!*attached)
        return nullptr;
    const auto state = sftpAttachmentStateByIdentity.constFind(attachment->runtimeIdentity);
    return state != sftpAttachmentStateByIdentity.cend() ? &*state : nullptr;
}

std::optional<QString> FileBrowserState::tabRemotePath(const QUuid &tabId, const QUuid &sessionId) const
{
    bool attached = false;
    const SFTPState *state = tabMachineState(tabId, &attached);
    if (!attached)
        return remotePath(sessionId);
    return state ? std::optional(state->cwd) : std::nullopt;
}

std::optional<DirHistory> FileBrowserState::tabRemoteHistory(const QUuid &tabId, const QUuid &sessionId) const
{
    bool attached = false;
    const SFTPState *state = tabMachineState(tabId, &attached);
    if (!attached)
        return remoteHistory(sessionId);
    return state ? std::optional(state->history) : std::nullopt;
}

std::optional<FileBrowserState::TabStep> FileBrowserState::stepTab(const QUuid &tabId, const QUuid &sessionId,
                                                                   int direction) const
{
    const auto attachment = sftpAttachments.constFind(tabId);
    if (attachment == sftpAttachments.cend())
        return std::nullopt;
    const auto state = sftpAttachmentStateByIdentity.constFind(attachment->runtimeIdentity);
    const auto browser = remoteBrowsers.constFind(sessionId);
    if (state == sftpAttachmentStateByIdentity.cend() || browser == remoteBrowsers.cend() || !browser->navigate)
        return std::nullopt;
    DirHistory history = state->history;
    if (direction < 0 ? !history.canGoBack() : !history.canGoForward())
        return std::nullopt;
    history.index += direction;
    const QString path = history.stack.at(history.index);
    return TabStep{attachment->runtimeIdentity, SFTPState{path, history}};
}

SFTPState movedSFTPState(const std::optional<SFTPState> &before, const QString &path)
{
    DirHistory history = before ? before->history : DirHistory{};
    history.push(path);
    return {path, history};
}

QString FileBrowserState::initialSFTPPath(const SFTPAttachment *attachment, const QUuid &sessionId) const
{
    if (!attachment)
        return remotePath(sessionId).value_or(QStringLiteral("/"));
    const auto state = sftpAttachmentStateByIdentity.constFind(attachment->runtimeIdentity);
    return state != sftpAttachmentStateByIdentity.cend() ? state->cwd : QStringLiteral("/");
}

void FileBrowserState::recordRemoteDirectory(const QUuid &sessionId, const QString &path)
{
    RemoteBrowserRuntime &browser = remoteBrowsers[sessionId];
    browser.path = path;
    if (!browser.history)
        browser.history.emplace();
    browser.history->push(path);
}

std::optional<QString> FileBrowserState::step(const QUuid &sessionId, int direction)
{
    const auto browser = remoteBrowsers.find(sessionId);
    if (browser == remoteBrowsers.end() || !browser->history || !browser->navigate)
        return std::nullopt;
    DirHistory &history = *browser->history;
    if (direction < 0 ? !history.canGoBack() : !history.canGoForward())
        return std::nullopt;
    history.index += direction;
    const QString path = history.stack.at(history.index);
    browser->path = path;
    return path;
}

void FileBrowserState::forgetRemote(const QUuid &sessionId)
{
    remoteBrowsers.remove(sessionId);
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
