// Closing tabs, the questions about the selected tab, and the per-tab state of terminals
// and file browsers.
#include "appstate/AppState.h"

#include "files/LocalTextFile.h"
#include "files/editor/MonacoHostStore.h"
#include "kubernetes/inspectors/YAMLDocumentCache.h"
#include "platform/MainQueue.h"
#include "rdp/RDPSessionManager.h"
#include "kubernetes/webui/KubernetesWebUIService.h"
#include "web/OBRETLSProxyManager.h"

#include <QPointer>

namespace obre {

using namespace std::chrono_literals;

namespace {

constexpr auto pendingCommandDelay = 600ms;
constexpr auto navigationGuardTime = 1500ms;

QString upperUuid(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

// Takes the id by value: callers often pass a reference into the tab list this replaces.
void AppState::closeTab(QUuid id, bool force)
{
    if (!force && m_tabs->pinnedTabIds().contains(id))
        return;
    const qsizetype position = m_tabs->indexOfTab(id);
    if (position < 0)
        return;

    SignalBatch::Scope batch(m_batch);
    QList<WorkspaceTab> tabs = m_tabs->activeTabs();
    const WorkspaceTab closed = tabs.takeAt(position);
    m_tabs->setActiveTabs(tabs);

    releaseClosedTab(closed);

    const QUuid sessionId = closed.session.id;
    const bool sftpLeft =
        std::any_of(m_tabs->activeTabs().cbegin(), m_tabs->activeTabs().cend(),
                    [&](const WorkspaceTab &tab) { return tab.session.id == sessionId && tab.kind == TabKind::sftp; });
    if (!sftpLeft)
        m_files.forgetRemote(sessionId);
    if (closed.kind == TabKind::localFiles)
        m_files.localFilePaths.remove(sessionId);
    if (closed.kind == TabKind::sftp || closed.kind == TabKind::localFiles) {
        const bool fileTabLeft = std::any_of(m_tabs->activeTabs().cbegin(), m_tabs->activeTabs().cend(),
                                             [&](const WorkspaceTab &tab) { return tab.isFileTab(sessionId); });
        if (!fileTabLeft && m_files.sessionFilesOpen.remove(sessionId))
            notify(&AppState::sessionFilesOpenChanged);
    }

    if (m_tabs->pinnedTabIds().contains(id)) {
        QSet<QUuid> pinned = m_tabs->pinnedTabIds();
        pinned.remove(id);
        m_tabs->setPinnedTabIds(pinned);
    }

    // A split ends with either of its tabs; the other one stays on screen, selected.
    std::optional<QUuid> splitPartner;
    if (const std::optional<SplitPaneState> split = m_tabs->splitState();
        split && (split->leftSessionId == id || split->rightSessionId == id)) {
        splitPartner = split->leftSessionId == id ? split->rightSessionId : std::optional<QUuid>(split->leftSessionId);
        m_tabs->setSplitState(std::nullopt);
    }

    if (m_tabs->selectedTabId() == id) {
        if (splitPartner && m_tabs->indexOfTab(*splitPartner) >= 0)
            m_tabs->setSelectedTabId(*splitPartner);
        else if (m_tabs->activeTabs().isEmpty())
            m_tabs->setSelectedTabId(std::nullopt);
        else
            m_tabs->setSelectedTabId(m_tabs->activeTabs().at(std::min(position, m_tabs->activeTabs().size() - 1)).id);
    }
}

// What the closed tab's kind holds of its own, here and in the shared services.
void AppState::releaseClosedTab(const WorkspaceTab &tab)
{
    switch (tab.kind) {
    case TabKind::terminal: {
        const bool hadToken = m_terminals.reconnectToken(tab.id).has_value();
        const bool hadStack = m_terminals.contextStack(tab.id).has_value();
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
        bool identityStateChanged = false;
        if (m_files.detach(tab.id, &identityStateChanged))
            notify(&AppState::sftpAttachmentsChanged);
        if (identityStateChanged)
            notify(&AppState::sftpAttachmentStateByIdentityChanged);
        break;
    }
    case TabKind::web: {
        m_services.webUIService->stop(tab.id, QStringLiteral("tab closed"));
        if (const std::shared_ptr<WebTabState> state = m_web->takeWebTabState(tab.id)) {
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
        const KubernetesYAMLTabData &editor = *tab.yaml();
        if (editor.isCreate) {
            m_services.editorHosts->releaseHost(QStringLiteral("yaml-create-") + upperUuid(tab.id));
            break;
        }
        const QString path = editor.path.value_or(QString());
        if (path.isEmpty() || !editor.cluster.id)
            break;
        const QUuid clusterId = *editor.cluster.id;
        const bool stillShown =
            std::any_of(m_tabs->activeTabs().cbegin(), m_tabs->activeTabs().cend(),
                        [&](const WorkspaceTab &other) { return other.showsYAMLDocument(clusterId, path); });
        if (stillShown)
            break;
        m_services.editorHosts->releaseHost(QStringLiteral("yaml-res-") + upperUuid(clusterId) + path);
        m_services.yamlDocuments->entries.remove({clusterId, path});
        break;
    }
    case TabKind::localTextFile:
        m_services.editorHosts->releaseHost(LocalTextFile::editorKey(tab.textFile()->path.value_or(QString())));
        break;
    default: // the other kinds hold nothing outside the model
        break;
    }
}

void AppState::recordSFTPDirectory(const QUuid &sessionId, const QString &path)
{
    m_files.recordRemoteDirectory(sessionId, path);
    if (const std::optional<Session> shown = m_tabs->selectedSFTPSession(); shown && shown->id == sessionId)
        notify(&AppState::modelChanged);
}

void AppState::recordLocalDirectory(const QUuid &sessionId, const QUrl &url)
{
    m_files.localFilePaths.insert(sessionId, url);
    if (const std::optional<WorkspaceTab> tab = m_tabs->selectedTab();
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

void AppState::stepSFTPHistory(const QUuid &sessionId, int delta)
{
    const std::optional<QString> path = m_files.step(sessionId, delta);
    if (!path)
        return;
    notify(&AppState::modelChanged);
    // Copied first: the browser may register a new callback while it navigates.
    const FileBrowserState::Navigate navigate = m_files.remoteBrowsers.value(sessionId).navigate;
    navigate(*path);
}

void AppState::registerSFTPCallbacks(const QUuid &sessionId, FileBrowserState::Refresh refresh,
                                     FileBrowserState::Navigate navigate, FileBrowserState::Complete complete)
{
    RemoteBrowserRuntime &browser = m_files.remoteBrowsers[sessionId];
    browser.refresh = std::move(refresh);
    browser.navigate = std::move(navigate);
    browser.complete = std::move(complete);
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
    TerminalRuntime &terminal = m_terminals.runtime(sessionId);
    terminal.sender = sender;
    if (!terminal.pendingCommand)
        return;
    const QString command = *std::exchange(terminal.pendingCommand, std::nullopt);
    scheduleTerminalWork(sessionId, pendingCommandDelay, [sender, command] { sender(command); });
}

void AppState::queueTerminalCommand(const QUuid &sessionId, const QString &command)
{
    m_terminals.runtime(sessionId).pendingCommand = command;
}

void AppState::setTerminalContextStack(const TerminalContextStack &stack)
{
    m_terminals.runtime(stack.sessionId).contextStack = stack;
    notify(&AppState::terminalContextStacksChanged);
}

std::function<void(const TerminalContextStack &)> AppState::terminalContextReporter()
{
    return [model = QPointer<AppState>(this)](const TerminalContextStack &stack) {
        if (model)
            model->setTerminalContextStack(stack);
    };
}

void AppState::recordTerminalDirectory(const QUuid &sessionId, const QString &path)
{
    m_terminals.recordDirectory(sessionId, path);
    if (m_tabs->selectedTabId() == sessionId)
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

void AppState::stepTerminalHistory(const QUuid &sessionId, int delta)
{
    const std::optional<QString> command = m_terminals.step(sessionId, delta);
    if (!command)
        return;
    notify(&AppState::modelChanged);
    const TerminalTabState::Sender sender = m_terminals.sender(sessionId);
    sender(*command);
    scheduleTerminalWork(sessionId, navigationGuardTime,
                         [this, sessionId] { m_terminals.runtime(sessionId).navigating = false; });
}

} // namespace obre
