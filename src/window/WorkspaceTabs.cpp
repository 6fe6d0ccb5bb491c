/*
 * Keeps a window's ordered tabs together with the selection, pins and split that refer to them by
 * id. Edits to the list are made on a copy and handed to setActiveTabs in one step. Selecting a
 * tab goes through setSelectedTabId, which also runs the selection reaction. Signals raised here
 * pass through the shared batch, so compound operations open a scope first.
 */
#include "window/WorkspaceTabs.h"

#include <algorithm>

namespace obre {

WorkspaceTabs::WorkspaceTabs(SignalBatch &batch, QObject *parent)
    : QObject(parent)
    , m_batch(batch)
{
}

// Positions are clamped: with three tabs, 9 appends and -1 puts the tab first.
void WorkspaceTabs::addTab(const WorkspaceTab &tab, std::optional<qsizetype> position)
{
    QList<WorkspaceTab> tabs = m_activeTabs;
    if (position)
        tabs.insert(std::clamp<qsizetype>(*position, 0, tabs.size()), tab);
    else
        tabs.append(tab);
    setActiveTabs(tabs);
}

// Matches on id and kind together, so a tab whose kind differs from the stored one is not replaced
// and the result is false.
bool WorkspaceTabs::updateTab(const WorkspaceTab &tab)
{
    const qsizetype index = indexOfTab(tab.id, tab.kind());
    if (index < 0)
        return false;
    QList<WorkspaceTab> tabs = m_activeTabs;
    tabs[index] = tab;
    setActiveTabs(tabs);
    return true;
}

// Carries edits of a saved session, such as a new name, into its open tabs. Host, port and
// username must be unchanged, so a tab keeps describing the endpoint it was opened with.
void WorkspaceTabs::followSession(const Session &session)
{
    QList<WorkspaceTab> tabs = m_activeTabs;
    bool changed = false;
    for (WorkspaceTab &tab : tabs)
        if (tab.session.id == session.id && tab.session != session && tab.session.host == session.host
            && tab.session.port == session.port && tab.session.username == session.username) {
            tab.session = session;
            changed = true;
        }
    if (changed)
        setActiveTabs(tabs);
}

// `to` is the tab's final index: moving 0 to 2 in A, B, C gives B, C, A. The range check matters
// because QList::move needs valid indexes.
void WorkspaceTabs::moveTab(qsizetype from, qsizetype to)
{
    if (from < 0 || from >= m_activeTabs.size() || to < 0 || to >= m_activeTabs.size() || from == to)
        return;
    QList<WorkspaceTab> tabs = m_activeTabs;
    tabs.move(from, to);
    setActiveTabs(tabs);
}

// Changes only the list. Selection, pins and split may still name the removed id, and the caller
// deals with them.
std::optional<WorkspaceTab> WorkspaceTabs::takeTab(const QUuid &id)
{
    const qsizetype position = indexOfTab(id);
    if (position < 0)
        return std::nullopt;
    QList<WorkspaceTab> tabs = m_activeTabs;
    WorkspaceTab taken = tabs.takeAt(position);
    setActiveTabs(tabs);
    return taken;
}

// The exchange clears the stored index, so it serves one insertion and later tabs append again.
void WorkspaceTabs::insertSessionTab(const WorkspaceTab &tab)
{
    addTab(tab, std::exchange(m_newTabInsertIndex, std::nullopt));
}

qsizetype WorkspaceTabs::indexOfTab(const QUuid &id) const
{
    for (qsizetype i = 0; i < m_activeTabs.size(); ++i)
        if (m_activeTabs.at(i).id == id)
            return i;
    return -1;
}

qsizetype WorkspaceTabs::indexOfTab(const QUuid &id, TabKind kind) const
{
    for (qsizetype i = 0; i < m_activeTabs.size(); ++i)
        if (m_activeTabs.at(i).id == id && m_activeTabs.at(i).kind() == kind)
            return i;
    return -1;
}

// The pointer leads into the live list, so don't keep it across a call that changes the tabs.
const WorkspaceTab *WorkspaceTabs::tab(const QUuid &id) const
{
    const qsizetype index = indexOfTab(id);
    return index >= 0 ? &m_activeTabs.at(index) : nullptr;
}

// Returns a copy, which stays usable if the list changes. An id without a tab gives nullopt.
std::optional<WorkspaceTab> WorkspaceTabs::selectedTab() const
{
    if (!m_selectedTabId)
        return std::nullopt;
    const WorkspaceTab *found = tab(*m_selectedTabId);
    return found ? std::optional<WorkspaceTab>(*found) : std::nullopt;
}

// The reaction runs even when the same id is set again; only the signal depends on a change.
void WorkspaceTabs::setSelectedTabId(const std::optional<QUuid> &id)
{
    SignalBatch::Scope batch(m_batch);
    const bool changed = m_selectedTabId != id;
    m_selectedTabId = id;
    if (changed)
        m_batch.notify(this, &WorkspaceTabs::selectedTabIdChanged);
    selectedTabDidChange();
}

// Skips the selection reaction, which needs a tab to act on.
void WorkspaceTabs::clearSelection()
{
    if (!m_selectedTabId)
        return;
    m_selectedTabId.reset();
    m_batch.notify(this, &WorkspaceTabs::selectedTabIdChanged);
}

// Runs the reaction in a loop instead of recursively. If the reaction to A selects B, the nested
// call only sets a flag and returns, and the loop then handles B. The reaction must settle on a
// tab, or the loop does not end.
void WorkspaceTabs::selectedTabDidChange()
{
    // A reaction that is already running picks up the newest selection when it ends.
    if (m_inSelectionReaction) {
        m_selectionReassigned = true;
        return;
    }
    SignalBatch::Scope batch(m_batch);
    m_inSelectionReaction = true;
    do {
        // Reset before the selection is read, so a change made during the reaction is noticed.
        m_selectionReassigned = false;
        const std::optional<WorkspaceTab> tab = selectedTab();
        if (!tab)
            break;
        if (m_selectionReaction)
            m_selectionReaction(*tab);
        if (tab->holds<TerminalTabData>() && tab->session.type == SessionType::ssh)
            m_batch.assign(this, m_lastActiveSSHSessionId, std::optional<QUuid>(tab->session.id),
                           &WorkspaceTabs::lastActiveSSHSessionIdChanged);
    } while (m_selectionReassigned);
    m_inSelectionReaction = false;
}

// Pinning moves the pinned tabs to the front, keeping the order within both halves; unpinning
// moves nothing. Pinning C in A, B, C gives C, A, B, and pinning B next gives C, B, A.
void WorkspaceTabs::togglePin(const QUuid &tabId)
{
    SignalBatch::Scope batch(m_batch);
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

bool WorkspaceTabs::isSelectedTabInSplit() const
{
    if (!m_splitState || !m_selectedTabId)
        return false;
    return *m_selectedTabId == m_splitState->leftSessionId || m_splitState->rightSessionId == m_selectedTabId;
}

// Replaces an existing split. The right pane stays empty until setSplitRightPane fills it.
void WorkspaceTabs::startSplit(const QUuid &tabId, SplitPaneMode mode)
{
    SignalBatch::Scope batch(m_batch);
    SplitPaneState split;
    split.mode = mode;
    split.leftSessionId = tabId;
    split.rightSessionId = std::nullopt;
    split.dividerFraction = 0.5;
    setSplitState(split);
    setSelectedTabId(tabId);
}

void WorkspaceTabs::setSplitRightPane(const std::optional<QUuid> &id)
{
    if (!m_splitState)
        return;
    SplitPaneState split = *m_splitState;
    split.rightSessionId = id;
    setSplitState(split);
}

void WorkspaceTabs::swapSplitPanes()
{
    if (!m_splitState || !m_splitState->rightSessionId)
        return;
    setSplitState(m_splitState->swapped());
}

std::optional<Session> WorkspaceTabs::selectedTerminalSession() const
{
    const std::optional<WorkspaceTab> tab = selectedTab();
    if (tab && tab->holds<TerminalTabData>())
        return tab->session;
    return std::nullopt;
}

std::optional<Session> WorkspaceTabs::selectedSFTPSession() const
{
    const std::optional<WorkspaceTab> tab = selectedTab();
    if (tab && tab->holds<SFTPTabData>())
        return tab->session;
    return std::nullopt;
}

bool WorkspaceTabs::isSelected(const WorkspaceTab &tab, TabKind kind) const
{
    return m_selectedTabId == tab.id && tab.kind() == kind;
}

// Looking up by the web kind is what allows web() to be dereferenced below. An empty title is
// stored as none.
void WorkspaceTabs::setWebPageTitle(const QString &title, const QUuid &tabId)
{
    const qsizetype index = indexOfTab(tabId, TabKind::web);
    if (index < 0)
        return;
    WorkspaceTab tab = activeTabs().at(index);
    tab.web()->pageTitle = title.isEmpty() ? std::nullopt : std::optional<QString>(title);
    updateTab(tab);
}

// Here the lookup ignores the kind, so a tab that is no dashboard is caught by the null check. The
// edit is made on a copy and reaches the list only through updateTab.
void WorkspaceTabs::setDashboardSection(DashboardSection section, const QUuid &tabId)
{
    const qsizetype index = indexOfTab(tabId);
    if (index < 0)
        return;
    WorkspaceTab tab = activeTabs().at(index);
    DashboardTabData *dashboard = tab.dashboard();
    if (!dashboard)
        return;
    dashboard->section = section;
    updateTab(tab);
}

// Only id and name come from the caller; the rest are fixed defaults. Being of local type, it is
// never recorded as the last active SSH session.
Session placeholderSession(const QUuid &id, const QString &name)
{
    Session placeholder;
    placeholder.id = id;
    placeholder.name = name;
    placeholder.port = 22;
    placeholder.type = SessionType::local;
    placeholder.colorHex = QStringLiteral("#4A90D9");
    placeholder.group = QStringLiteral("DEV");
    placeholder.environment = EnvironmentID::dev;
    return placeholder;
}

} // namespace obre

#include "moc_WorkspaceTabs.cpp"
