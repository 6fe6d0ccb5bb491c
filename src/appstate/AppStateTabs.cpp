// Closing tabs, the questions about the selected tab, and the per-tab state of terminals
// and file browsers.
#include "appstate/AppState.h"

#include "core/Overloaded.h"
#include "files/LocalTextFile.h"
#include "files/editor/MonacoHostStore.h"
#include "kubernetes/inspectors/YAMLDocumentCache.h"
#include "rdp/RDPSessionManager.h"
#include "kubernetes/webui/KubernetesWebUIService.h"
#include "web/OBRETLSProxyManager.h"

namespace obre {

namespace {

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
                    [&](const WorkspaceTab &tab) { return tab.session.id == sessionId && tab.holds<SFTPTabData>(); });
    if (!sftpLeft)
        m_files->forgetRemote(sessionId);
    if (closed.holds<LocalFilesTabData>())
        m_files->forgetLocal(sessionId);
    if (isFileBrowser(closed.kind())) {
        const bool fileTabLeft = std::any_of(m_tabs->activeTabs().cbegin(), m_tabs->activeTabs().cend(),
                                             [&](const WorkspaceTab &tab) { return tab.isFileTab(sessionId); });
        if (!fileTabLeft)
            m_files->setSessionFilesOpen(sessionId, false);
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
    std::visit(Overloaded{
                   [&](const TerminalTabData &) {
                       m_terminals->forget(tab.id);
                       m_files->orphanAttachments(tab.id);
                   },
                   [&](const SFTPTabData &) { m_files->detach(tab.id); },
                   [&](const WebTabData &) {
                       m_services.webUIService->tabClosed(tab.id);
                       if (const std::shared_ptr<WebTabState> state = m_web->takeWebTabState(tab.id)) {
                           if (const auto upstream = std::exchange(state->proxiedUpstream, std::nullopt))
                               m_services.tlsProxies->release(upstream->first, upstream->second);
                           state->releaseHeldTLSChallenge(AuthChallengeDisposition::cancelAuthenticationChallenge);
                           // The toolbar must not keep showing a page that is gone.
                           m_web->unbindActiveWebState(state.get());
                       }
                   },
                   [&](const RDPTabData &) { m_services.rdpSessions->closeSession(tab.id); },
                   [&](const KubernetesYAMLTabData &editor) { releaseYAMLEditor(tab.id, editor); },
                   [&](const LocalTextFileTabData &file) {
                       // The file's page goes with its tab: a page kept for every file opened
                       // in the run would grow without bound.
                       m_services.editorHosts->releaseHost(LocalTextFile::editorKey(file.path.value_or(QString())));
                   },
                   [](const auto &) {}, // the other kinds hold nothing outside the model
               },
               tab.data);
}

void AppState::releaseYAMLEditor(const QUuid &tabId, const KubernetesYAMLTabData &editor)
{
    if (editor.isCreate) {
        m_services.editorHosts->releaseHost(QStringLiteral("yaml-create-") + upperUuid(tabId));
        return;
    }
    const QString path = editor.path.value_or(QString());
    if (path.isEmpty() || !editor.cluster.id)
        return;
    const QUuid clusterId = *editor.cluster.id;
    const bool stillShown =
        std::any_of(m_tabs->activeTabs().cbegin(), m_tabs->activeTabs().cend(),
                    [&](const WorkspaceTab &other) { return other.showsYAMLDocument(clusterId, path); });
    if (stillShown)
        return;
    m_services.editorHosts->releaseHost(QStringLiteral("yaml-res-") + upperUuid(clusterId) + path);
    m_services.yamlDocuments->invalidate(clusterId, path);
}

} // namespace obre
