// The tab strip's context menu and the split view's controls.
#include "appstate/AppState.h"

#include "monitoring/HostInventoryService.h"
#include "monitoring/HostMetricsService.h"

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
        m_services.hostInventory->copyInventory(tab.session.id, twin.id);
    if (m_services.hostMetrics)
        m_services.hostMetrics->copyMetrics(tab.session.id, twin.id);

    const qsizetype position = m_tabs->indexOfTab(tab.id);
    m_tabs->addTab(WorkspaceTab::make(twin.id, twin, TabKind::terminal),
                   position >= 0 ? std::optional<qsizetype>(position + 1) : std::nullopt);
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
