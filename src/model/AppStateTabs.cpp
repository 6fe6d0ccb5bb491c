// Closing tabs, the questions about the selected tab, and the per-tab state of terminals
// and file browsers.
#include "model/AppState.h"

#include "files/MonacoHostStore.h"
#include "kubernetes/inspectors/YAMLDocumentCache.h"
#include "platform/MainQueue.h"
#include "rdp/RDPSessionManager.h"
#include "kubernetes/webui/KubernetesWebUIService.h"
#include "web/OBRETLSProxyManager.h"

#include <QPointer>

namespace obre {

using namespace std::chrono_literals;

namespace {

// Wait between a terminal's sender registering and its queued command being sent.
constexpr auto pendingCommandDelay = 600ms;
// How long a session id stays in navigatingSessionIds after a history step has sent its command.
constexpr auto navigationGuardTime = 1500ms;

// Text form used in the editor host keys. QUuid prints lower case inside braces by default, so
// both conversions are part of the key: {ab12...} becomes AB12....
QString upperUuid(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

// The position is clamped, so a stale index still inserts: with three tabs, 9 lands at the end and
// -1 at the front. Without a position the tab is appended. Ids are not checked for duplicates
// here.
void AppState::addTab(const WorkspaceTab &tab, std::optional<qsizetype> position)
{
    QList<WorkspaceTab> tabs = m_activeTabs;
    if (position)
        tabs.insert(std::clamp<qsizetype>(*position, 0, tabs.size()), tab);
    else
        tabs.append(tab);
    setActiveTabs(tabs);
}

// Replaces the tab that has the same id and the same kind. A tab whose kind differs from the
// stored one is not found, and false is returned with the list unchanged.
bool AppState::updateTab(const WorkspaceTab &tab)
{
    const qsizetype index = indexOfTab(tab.id, tab.kind);
    if (index < 0)
        return false;
    QList<WorkspaceTab> tabs = m_activeTabs;
    tabs[index] = tab;
    setActiveTabs(tabs);
    return true;
}

void AppState::moveTab(qsizetype from, qsizetype to)
{
    // Both indexes must name existing tabs, so the highest valid target is size - 1. Moving a tab
    // onto itself returns early and leaves the list unset.
    if (from < 0 || from >= m_activeTabs.size() || to < 0 || to >= m_activeTabs.size() || from == to)
        return;
    QList<WorkspaceTab> tabs = m_activeTabs;
    tabs.move(from, to);
    setActiveTabs(tabs);
}

// Takes the id by value: callers often pass a reference into the tab list this replaces.
void AppState::closeTab(QUuid id, bool force)
{
    // A pinned tab closes only when forced.
    if (!force && m_pinnedTabIds.contains(id))
        return;
    const qsizetype position = indexOfTab(id);
    if (position < 0)
        return;

    // Stays alive until the function returns, so every list, pin, selection and per-kind change
    // below happens inside one batch.
    ChangeBatch batch(*this);
    QList<WorkspaceTab> tabs = m_activeTabs;
    const WorkspaceTab closed = tabs.takeAt(position);
    // The tab leaves the list before anything is released. The searches below and in
    // releaseClosedTab ask whether another tab still needs a resource, and would find the closed
    // tab itself otherwise.
    setActiveTabs(tabs);

    releaseClosedTab(closed);

    const QUuid sessionId = closed.session.id;
    // Remote file state belongs to the session, not to a tab. Two SFTP tabs of one session share
    // it, so it is forgotten only when none is left.
    const bool sftpLeft = std::any_of(m_activeTabs.cbegin(), m_activeTabs.cend(), [&](const WorkspaceTab &tab) {
        return tab.session.id == sessionId && tab.kind == TabKind::sftp;
    });
    if (!sftpLeft)
        m_files.forgetRemote(sessionId);
    if (closed.kind == TabKind::localFiles)
        m_files.localFilePaths.remove(sessionId);
    if (closed.kind == TabKind::sftp || closed.kind == TabKind::localFiles) {
        const bool fileTabLeft = std::any_of(m_activeTabs.cbegin(), m_activeTabs.cend(),
                                             [&](const WorkspaceTab &tab) { return tab.isFileTab(sessionId); });
        // remove() returns whether the id was in the set, so the signal is sent only when the set
        // really changed.
        if (!fileTabLeft && m_files.sessionFilesOpen.remove(sessionId))
            notify(&AppState::sessionFilesOpenChanged);
    }

    // Reached with a pinned id only on a forced close. Dropping the pin keeps the set free of ids
    // that have no tab.
    if (m_pinnedTabIds.contains(id)) {
        QSet<QUuid> pinned = m_pinnedTabIds;
        pinned.remove(id);
        setPinnedTabIds(pinned);
    }

    // The old position now holds the right-hand neighbour. Closing B at 1 in A, B, C selects C;
    // closing C at 2 leaves two tabs, so min(2, 1) selects B. Closing the last remaining tab
    // clears the selection. A tab closed in the background leaves the selection alone.
    if (m_selectedTabId == id) {
        if (m_activeTabs.isEmpty())
            setSelectedTabId(std::nullopt);
        else
            setSelectedTabId(m_activeTabs.at(std::min(position, m_activeTabs.size() - 1)).id);
    }
}

// What the closed tab's kind holds of its own, here and in the shared services.
void AppState::releaseClosedTab(const WorkspaceTab &tab)
{
    switch (tab.kind) {
    case TabKind::terminal: {
        // Both facts are read before forget() runs, because afterwards the maps can no longer tell
        // whether there was anything to announce.
        const bool hadToken = m_terminals.reconnectTokens.contains(tab.id);
        const bool hadStack = m_terminals.terminalContextStacks.contains(tab.id);
        // Also drops a command still waiting for this terminal: it must not reach a later
        // terminal that opens under the same id.
        m_terminals.forget(tab.id);
        if (hadToken)
            notify(&AppState::reconnectTokensChanged);
        if (hadStack)
            notify(&AppState::terminalContextStacksChanged);
        if (m_files.orphanAttachments(tab.id))
            notify(&AppState::sftpAttachmentsChanged);
        break;
    }
    case TabKind::sftp: {
        // One detach can change two things: the attachments, reported by the return value, and the
        // state kept by identity, reported through the flag. Each has its own signal.
        bool identityStateChanged = false;
        if (m_files.detach(tab.id, &identityStateChanged))
            notify(&AppState::sftpAttachmentsChanged);
        if (identityStateChanged)
            notify(&AppState::sftpAttachmentStateByIdentityChanged);
        break;
    }
    case TabKind::web: {
        m_services.webUIService->stop(tab.id, QStringLiteral("tab closed"));
        // Taking the state may yield null, and then there is no proxy, challenge or toolbar
        // binding to undo.
        if (const std::shared_ptr<WebTabState> state = m_web->takeWebTabState(tab.id)) {
            // The exchange empties the stored upstream as it is read, so this state cannot release
            // the same proxy a second time.
            if (const auto upstream = std::exchange(state->proxiedUpstream, std::nullopt))
                m_services.tlsProxies->release(upstream->first, upstream->second);
            state->releaseHeldTLSChallenge(AuthChallengeDisposition::cancelAuthenticationChallenge);
            // The toolbar must not keep showing a page that is gone.
            m_web->unbindActiveWebState(state.get());
        }
        break;
    }
    case TabKind::rdp:
        m_services.rdpSessions->closeSession(tab.id);
        break;
    case TabKind::kubernetesYAML: {
        // A create tab has an editor host keyed by its own tab id. No other tab can share it, so
        // it goes without a search.
        if (tab.k8sYAMLIsCreate) {
            m_services.editorHosts->removeHost(QStringLiteral("yaml-create-") + upperUuid(tab.id));
            break;
        }
        const QString path = tab.k8sYAMLPath.value_or(QString());
        if (path.isEmpty() || !tab.kubernetesClusterId)
            break;
        const QUuid clusterId = *tab.kubernetesClusterId;
        // An existing resource is keyed by cluster and path, not by tab, so several tabs may show
        // the same document. Its editor host and cached entry must outlive all but the last of
        // them.
        const bool stillShown = std::any_of(m_activeTabs.cbegin(), m_activeTabs.cend(), [&](const WorkspaceTab &other) {
            return other.showsYAMLDocument(clusterId, path);
        });
        if (stillShown)
            break;
        m_services.editorHosts->removeHost(QStringLiteral("yaml-res-") + upperUuid(clusterId) + path);
        m_services.yamlDocuments->entries.remove({clusterId, path});
        break;
    }
    case TabKind::localFiles:
    case TabKind::dashboard:
    case TabKind::kubernetes:
    case TabKind::localTextFile:
        break;
    }
}

// Empty both when nothing is selected and when the selected tab is of another kind.
std::optional<Session> AppState::selectedTerminalSession() const
{
    const std::optional<WorkspaceTab> tab = selectedTab();
    if (tab && tab->kind == TabKind::terminal)
        return tab->session;
    return std::nullopt;
}

std::optional<Session> AppState::selectedSFTPSession() const
{
    const std::optional<WorkspaceTab> tab = selectedTab();
    if (tab && tab->kind == TabKind::sftp)
        return tab->session;
    return std::nullopt;
}

bool AppState::isSelectedSFTPTab(const WorkspaceTab &tab) const
{
    // The selected id is optional; with no selection the comparison is false for every tab.
    return m_selectedTabId == tab.id && tab.kind == TabKind::sftp;
}

bool AppState::isSelectedLocalFilesTab(const WorkspaceTab &tab) const
{
    return m_selectedTabId == tab.id && tab.kind == TabKind::localFiles;
}

bool AppState::isSelectedWebTab(const WorkspaceTab &tab) const
{
    return m_selectedTabId == tab.id && tab.kind == TabKind::web;
}

void AppState::recordSFTPDirectory(const QUuid &sessionId, const QString &path)
{
    m_files.recordRemoteDirectory(sessionId, path);
    // The directory is recorded for background sessions too, but modelChanged is sent only when
    // the selected SFTP tab shows this session.
    if (const std::optional<Session> shown = selectedSFTPSession(); shown && shown->id == sessionId)
        notify(&AppState::modelChanged);
}

void AppState::recordLocalDirectory(const QUuid &sessionId, const QUrl &url)
{
    m_files.localFilePaths.insert(sessionId, url);
    if (const std::optional<WorkspaceTab> tab = selectedTab();
        tab && tab->kind == TabKind::localFiles && tab->session.id == sessionId)
        notify(&AppState::modelChanged);
}

void AppState::navigateSFTPBack(const QUuid &sessionId)
{
    stepSFTPHistory(sessionId, -1);
}

void AppState::navigateSFTPForward(const QUuid &sessionId)
{
    stepSFTPHistory(sessionId, +1);
}

// A delta of -1 goes back and +1 forward. When the history yields no path, nothing is announced
// and the browser is not called.
void AppState::stepSFTPHistory(const QUuid &sessionId, int delta)
{
    const std::optional<QString> path = m_files.step(sessionId, delta);
    if (!path)
        return;
    notify(&AppState::modelChanged);
    // Copied first: the browser may register a new callback while it navigates.
    const FileBrowserState::Navigate navigate = m_files.sftpNavigateCallbacks.value(sessionId);
    navigate(*path);
}

void AppState::registerSFTPCallbacks(const QUuid &sessionId, FileBrowserState::Refresh refresh,
                                     FileBrowserState::Navigate navigate, FileBrowserState::Complete complete)
{
    // The three callbacks are stored as a set under the session id; registering again replaces all
    // of them.
    m_files.sftpRefreshCallbacks.insert(sessionId, std::move(refresh));
    m_files.sftpNavigateCallbacks.insert(sessionId, std::move(navigate));
    m_files.sftpCompleteCallbacks.insert(sessionId, std::move(complete));
}

void AppState::setSFTPAttachment(const QUuid &tabId, const SFTPAttachment &attachment)
{
    m_files.sftpAttachments.insert(tabId, attachment);
    notify(&AppState::sftpAttachmentsChanged);
}

void AppState::setSFTPAttachmentState(const RuntimeIdentity &identity, const SFTPState &state)
{
    m_files.sftpAttachmentStateByIdentity.insert(identity, state);
    notify(&AppState::sftpAttachmentStateByIdentityChanged);
}

void AppState::setSessionFileBrowserOpen(const QUuid &sessionId, bool open)
{
    // True only when the request differs from the current state. Opening an already open browser
    // therefore returns without a signal.
    const bool changed =
        open ? !m_files.sessionFilesOpen.contains(sessionId) : m_files.sessionFilesOpen.contains(sessionId);
    if (!changed)
        return;
    if (open)
        m_files.sessionFilesOpen.insert(sessionId);
    else
        m_files.sessionFilesOpen.remove(sessionId);
    notify(&AppState::sessionFilesOpenChanged);
}

void AppState::scheduleTerminalWork(const QUuid &id, std::chrono::milliseconds delay, std::function<void()> work)
{
    // Work for a terminal that has closed in the meantime is dropped.
    const quint64 generation = m_terminals.generation(id);
    m_services.mainQueue->after(delay, this, [this, id, generation, work = std::move(work)] {
        if (m_terminals.generation(id) == generation)
            work();
    });
}

void AppState::registerTerminalSender(const QUuid &sessionId, TerminalTabState::Sender sender)
{
    // The sender is stored first, so it is usable even when no command is waiting and the function
    // returns early.
    m_terminals.terminalSenders.insert(sessionId, sender);
    const auto pending = m_terminals.pendingTerminalCommands.constFind(sessionId);
    if (pending == m_terminals.pendingTerminalCommands.constEnd())
        return;
    // Copied before the erase, which invalidates the iterator. Erasing at once, not after the
    // delay, means a second registration cannot send the same command again.
    const QString command = *pending;
    m_terminals.pendingTerminalCommands.erase(pending);
    scheduleTerminalWork(sessionId, pendingCommandDelay, [sender, command] { sender(command); });
}

void AppState::queueTerminalCommand(const QUuid &sessionId, const QString &command)
{
    // One slot per session: queueing a second command before a sender registers replaces the
    // first. registerTerminalSender picks it up.
    m_terminals.pendingTerminalCommands.insert(sessionId, command);
}

void AppState::setTerminalContextStack(const TerminalContextStack &stack)
{
    m_terminals.terminalContextStacks.insert(stack.sessionId, stack);
    notify(&AppState::terminalContextStacksChanged);
}

std::function<void(const TerminalContextStack &)> AppState::terminalContextReporter()
{
    // The reporter may outlive the model. QPointer turns null when the model is destroyed, and
    // later reports are then ignored.
    return [model = QPointer<AppState>(this)](const TerminalContextStack &stack) {
        if (model)
            model->setTerminalContextStack(stack);
    };
}

void AppState::recordTerminalDirectory(const QUuid &sessionId, const QString &path)
{
    m_terminals.recordDirectory(sessionId, path);
    // For a terminal, the session id passed here is also the tab id, which is why it can be
    // compared with the selection directly.
    if (m_selectedTabId == sessionId)
        notify(&AppState::modelChanged);
}

void AppState::navigateTerminalBack(const QUuid &sessionId)
{
    stepTerminalHistory(sessionId, -1);
}

void AppState::navigateTerminalForward(const QUuid &sessionId)
{
    stepTerminalHistory(sessionId, +1);
}

// Works like the SFTP history step, except that the history yields a command to type into the
// terminal instead of a path.
void AppState::stepTerminalHistory(const QUuid &sessionId, int delta)
{
    const std::optional<QString> command = m_terminals.step(sessionId, delta);
    if (!command)
        return;
    notify(&AppState::modelChanged);
    const TerminalTabState::Sender sender = m_terminals.terminalSenders.value(sessionId);
    sender(*command);
    // The navigating mark is lifted only after the guard time, not right after sending. Going
    // through scheduleTerminalWork keeps a timer left by a closed terminal from clearing the mark
    // of a later one with the same id.
    scheduleTerminalWork(sessionId, navigationGuardTime,
                         [this, sessionId] { m_terminals.navigatingSessionIds.remove(sessionId); });
}

} // namespace obre
