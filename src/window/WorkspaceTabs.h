#pragma once

#include "window/SignalBatch.h"
#include "model/Session.h"
#include "model/SplitPaneState.h"
#include "model/WorkspaceTab.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <functional>
#include <optional>

namespace obre {

// The open tabs of a window in strip order, the selected one, the pinned ones and the split
// view. UI thread only.
class WorkspaceTabs : public QObject {
    Q_OBJECT
public:
    explicit WorkspaceTabs(SignalBatch &batch, QObject *parent = nullptr);

    const QList<WorkspaceTab> &activeTabs() const { return m_activeTabs; }
    void setActiveTabs(const QList<WorkspaceTab> &value)
    {
        m_batch.assign(this, m_activeTabs, value, &WorkspaceTabs::activeTabsChanged);
    }
    // Inserts a tab at the position (clamped to the strip), or appends it.
    void addTab(const WorkspaceTab &tab, std::optional<qsizetype> position = std::nullopt);
    // Replaces, in place, the first tab with the same id and kind. False when there is none.
    bool updateTab(const WorkspaceTab &tab);
    // Every open tab of that session on the same host, port and user takes the session as it
    // is saved now, its own data kept, so whatever shows the session's name or environment
    // follows a move or an edit at once. A tab on another connection keeps its copy.
    void followSession(const Session &session);
    void moveTab(qsizetype from, qsizetype to);
    // The title a web tab's page reports; an empty one is none.
    void setWebPageTitle(const QString &title, const QUuid &tabId);
    // The section a host dashboard tab shows.
    void setDashboardSection(DashboardSection section, const QUuid &tabId);
    // Takes the tab out of the strip; the selection is left as it is.
    std::optional<WorkspaceTab> takeTab(const QUuid &id);

    qsizetype indexOfTab(const QUuid &id) const;
    qsizetype indexOfTab(const QUuid &id, TabKind kind) const;
    const WorkspaceTab *tab(const QUuid &id) const;
    std::optional<WorkspaceTab> selectedTab() const;

    const std::optional<QUuid> &selectedTabId() const { return m_selectedTabId; }
    // Every assignment runs selectedTabDidChange(), also one made from a handler of a signal
    // that the reaction itself sent.
    void setSelectedTabId(const std::optional<QUuid> &id);
    // Drops the selection without the selection reaction.
    void clearSelection();
    // Remembers the last selected SSH terminal and runs the reaction given below.
    void selectedTabDidChange();
    // What else follows a new selection (the window goes back to its sessions).
    void setSelectionReaction(std::function<void(const WorkspaceTab &)> reaction)
    {
        m_selectionReaction = std::move(reaction);
    }
    const std::optional<QUuid> &lastActiveSSHSessionId() const { return m_lastActiveSSHSessionId; }
    // The user opened the selected tab (also when it was already selected): the keyboard goes to it.
    void requestKeyboard() { emit keyboardRequested(); }

    const QSet<QUuid> &pinnedTabIds() const { return m_pinnedTabIds; }
    void setPinnedTabIds(const QSet<QUuid> &value)
    {
        m_batch.assign(this, m_pinnedTabIds, value, &WorkspaceTabs::pinnedTabIdsChanged);
    }
    // Pins the tab and moves the pinned ones to the front, or unpins it.
    void togglePin(const QUuid &tabId);

    // Where the next tab that a session opens is inserted ("New Tab to the Right").
    const std::optional<qsizetype> &newTabInsertIndex() const { return m_newTabInsertIndex; }
    void setNewTabInsertIndex(std::optional<qsizetype> index) { m_newTabInsertIndex = index; }
    // Inserts at the waiting position, which is used up.
    void insertSessionTab(const WorkspaceTab &tab);

    const std::optional<SplitPaneState> &splitState() const { return m_splitState; }
    void setSplitState(const std::optional<SplitPaneState> &value)
    {
        m_batch.assign(this, m_splitState, value, &WorkspaceTabs::splitStateChanged);
    }
    bool isSelectedTabInSplit() const;
    void startSplit(const QUuid &tabId, SplitPaneMode mode);
    void setSplitRightPane(const std::optional<QUuid> &id);
    // Exchanges the two panes; nothing while there is no split or no right pane.
    void swapSplitPanes();

    std::optional<Session> selectedTerminalSession() const;
    std::optional<Session> selectedSFTPSession() const;
    bool isSelected(const WorkspaceTab &tab, TabKind kind) const;
    bool isSelectedSFTPTab(const WorkspaceTab &tab) const { return isSelected(tab, TabKind::sftp); }
    bool isSelectedLocalFilesTab(const WorkspaceTab &tab) const { return isSelected(tab, TabKind::localFiles); }
    bool isSelectedWebTab(const WorkspaceTab &tab) const { return isSelected(tab, TabKind::web); }

signals:
    void activeTabsChanged();
    void selectedTabIdChanged();
    void lastActiveSSHSessionIdChanged();
    void pinnedTabIdsChanged();
    void splitStateChanged();
    void keyboardRequested();

private:
    SignalBatch &m_batch;

    QList<WorkspaceTab> m_activeTabs;
    std::optional<QUuid> m_selectedTabId;
    std::optional<QUuid> m_lastActiveSSHSessionId;
    QSet<QUuid> m_pinnedTabIds;
    std::optional<qsizetype> m_newTabInsertIndex;
    std::optional<SplitPaneState> m_splitState;
    std::function<void(const WorkspaceTab &)> m_selectionReaction;
    bool m_inSelectionReaction = false;
    bool m_selectionReassigned = false;
};

// An in-memory session for tabs whose content is no saved session.
Session placeholderSession(const QUuid &id, const QString &name);

} // namespace obre
