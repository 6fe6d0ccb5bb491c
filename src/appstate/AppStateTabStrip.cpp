// The tab strip's context menu and the split view's controls.
#include "appstate/AppState.h"

#include "monitoring/HostInventoryService.h"
#include "monitoring/HostMetricsService.h"

namespace obre {

void AppState::duplicateTab(const WorkspaceTab &tab)
{
    if (tab.kind != TabKind::terminal)
        return;
    ChangeBatch batch(*this);
    // The twin's session lives only in the new tab; it is never saved.
    Session twin = tab.session;
    twin.id = QUuid::createUuid();
    if (m_services.hostInventory)
        m_services.hostInventory->copyInventory(tab.session.id, twin.id);
    if (m_services.hostMetrics)
        m_services.hostMetrics->copyMetrics(tab.session.id, twin.id);

    const qsizetype position = indexOfTab(tab.id);
    addTab(WorkspaceTab::make(twin.id, twin, TabKind::terminal),
           position >= 0 ? std::optional<qsizetype>(position + 1) : std::nullopt);
    setSelectedTabId(twin.id);
}

void AppState::togglePin(const QUuid &tabId)
{
    ChangeBatch batch(*this);
    QSet<QUuid> pinned = m_pinnedTabIds;
    if (pinned.remove(tabId)) {
        setPinnedTabIds(pinned);
        return;
    }
    pinned.insert(tabId);
    setPinnedTabIds(pinned);
    QList<WorkspaceTab> front;
    QList<WorkspaceTab> rest;
    for (const WorkspaceTab &tab : m_activeTabs)
        (pinned.contains(tab.id) ? front : rest).append(tab);
    setActiveTabs(front + rest);
}

void AppState::closeOtherTabs(const QUuid &keeping)
{
    ChangeBatch batch(*this);
    QList<QUuid> ids;
    for (const WorkspaceTab &tab : m_activeTabs)
        if (tab.id != keeping && !m_pinnedTabIds.contains(tab.id))
            ids.append(tab.id);
    for (const QUuid &id : ids)
        closeTab(id);
}

void AppState::closeTabsToTheRight(const QUuid &tabId)
{
    const qsizetype position = indexOfTab(tabId);
    if (position < 0)
        return;
    ChangeBatch batch(*this);
    QList<QUuid> ids;
    for (qsizetype i = position + 1; i < m_activeTabs.size(); ++i)
        if (!m_pinnedTabIds.contains(m_activeTabs.at(i).id))
            ids.append(m_activeTabs.at(i).id);
    for (const QUuid &id : ids)
        closeTab(id);
}

void AppState::startSplit(const QUuid &tabId, SplitPaneMode mode)
{
    ChangeBatch batch(*this);
    SplitPaneState split;
    split.mode = mode;
    split.leftSessionId = tabId;
    split.rightSessionId = std::nullopt;
    split.dividerFraction = 0.5;
    setSplitState(split);
    setSelectedTabId(tabId);
}

void AppState::setSplitRightPane(const std::optional<QUuid> &id)
{
    if (!m_splitState)
        return;
    SplitPaneState split = *m_splitState;
    split.rightSessionId = id;
    setSplitState(split);
}

void AppState::swapSplitPanes()
{
    if (!m_splitState || !m_splitState->rightSessionId)
        return;
    SplitPaneState split = *m_splitState;
    split.leftSessionId = *m_splitState->rightSessionId;
    split.rightSessionId = m_splitState->leftSessionId;
    setSplitState(split);
}

} // namespace obre
