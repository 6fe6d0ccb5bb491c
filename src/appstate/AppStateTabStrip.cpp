// The tab strip's context menu and the split view's controls.
#include "appstate/AppState.h"

#include "monitoring/HostInventoryService.h"
#include "monitoring/HostMetricsService.h"
#include "appstate/TerminalTabs.h"

namespace obre {

void AppState::duplicateTab(const WorkspaceTab &tab)
{
    if (!tab.holds<TerminalTabData>())
        return;
    SignalBatch::Scope batch(m_batch);
    // The twin's session lives only in the new tab; it is never saved.
    Session twin = tab.session;
    twin.id = QUuid::createUuid();
    if (m_services.hostInventory)
        m_services.hostInventory->copyState(tab.session.id, twin.id);
    if (m_services.hostMetrics)
        m_services.hostMetrics->copyState(tab.session.id, twin.id);

    WorkspaceTab made = WorkspaceTab::make(twin.id, twin, TabKind::terminal);
    // A program's tab (a shell in a pod) runs the same program, not the placeholder's local
    // shell, and passes the same checks as a reconnect before it does; it keeps its badge.
    if (std::optional<TerminalProgram> program = m_terminals->program(tab.id)) {
        program->rerun = true;
        m_terminals->setProgram(twin.id, std::move(*program));
        if (const auto *data = std::get_if<TerminalTabData>(&tab.data))
            std::get<TerminalTabData>(made.data) = *data;
    }
    const qsizetype position = m_tabs->indexOfTab(tab.id);
    m_tabs->addTab(made, position >= 0 ? std::optional<qsizetype>(position + 1) : std::nullopt);
    m_tabs->setSelectedTabId(twin.id);
}

void AppState::closeOtherTabs(const QUuid &keeping)
{
    SignalBatch::Scope batch(m_batch);
    QList<QUuid> ids;
    for (const WorkspaceTab &tab : m_tabs->activeTabs())
        if (tab.id != keeping && !m_tabs->pinnedTabIds().contains(tab.id))
            ids.append(tab.id);
    for (const QUuid &id : ids)
        closeTab(id);
}

void AppState::closeTabsToTheRight(const QUuid &tabId)
{
    const qsizetype position = m_tabs->indexOfTab(tabId);
    if (position < 0)
        return;
    SignalBatch::Scope batch(m_batch);
    QList<QUuid> ids;
    for (qsizetype i = position + 1; i < m_tabs->activeTabs().size(); ++i)
        if (!m_tabs->pinnedTabIds().contains(m_tabs->activeTabs().at(i).id))
            ids.append(m_tabs->activeTabs().at(i).id);
    for (const QUuid &id : ids)
        closeTab(id);
}

} // namespace obre
