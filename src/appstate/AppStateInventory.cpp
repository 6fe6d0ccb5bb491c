// Adding, moving, editing, duplicating and deleting saved sessions, groups, subgroups and
// tunnels. None of these asks anything: the views confirm before they call.
#include "appstate/AppState.h"

#include "console/AppLogger.h"
#include "logging/AuditLogStore.h"
#include "model/SubgroupColorKey.h"
#include "model/TunnelsStore.h"
#include "monitoring/HostInventoryService.h"
#include "monitoring/HostMetricsService.h"
#include "platform/MainQueue.h"
#include "monitoring/SessionFingerprintService.h"
#include "tunnels/TunnelManager.h"
#include "web/OBRETLSProxyManager.h"

#include <QHash>

#include <algorithm>

#include <QSet>

namespace obre {

using namespace std::chrono_literals;

namespace {

// Adds the plural ending for every count but one: "0 sessions", "1 session", "2 sessions".
QString sessionCountText(qsizetype count)
{
    return QStringLiteral("%1 session%2").arg(count).arg(count == 1 ? QString() : QStringLiteral("s"));
}

// Decides whether an open terminal can stay after an edit. The name, group and colour are left
// out, so changing them keeps the terminal; a changed environment counts as a different connection
// even when the address is the same.
bool sameConnection(const Session &a, const Session &b)
{
    return a.host == b.host && a.port == b.port && a.username == b.username && a.environment == b.environment;
}

// The match is exact, including case. A group that is not an environment's display name gives
// nothing, and moveSession() then leaves the environment as it was.
std::optional<EnvironmentID> environmentNamed(const QString &group)
{
    for (EnvironmentID environment : allEnvironments)
        if (displayName(environment) == group)
            return environment;
    return std::nullopt;
}

} // namespace

// Recorded after the current work, on the UI thread, as the store expects of the model.
void AppState::recordSessionAudit(const QString &action, const Session &session, const QString &message,
                                  const QMap<QString, QString> &details)
{
    AuditLogStore *audit = m_services.audit;
    if (!audit)
        return;
    // The values are copied out now because the session may have been deleted or changed by the
    // time the queued call runs. The lambda copies the action, message and details too, although
    // they come in as references.
    const QUuid id = session.id;
    const QString name = session.name;
    const QString environment = session.sidebarGroupName();
    m_services.mainQueue->after(0ms, this, [=] {
        audit->log(AuditCategory::session, action, AuditSeverity::info, AuditTargetType::session, id, name, environment,
                   std::nullopt, std::nullopt, message, details, AuditResult::success);
    });
}

// Each of these services may be absent from the bundle and is then skipped. This full clearing is
// for deleted sessions; an edit drops less, as afterSessionUpdate() shows.
void AppState::forgetSessionCaches(const QUuid &sessionId)
{
    if (m_services.fingerprints)
        m_services.fingerprints->removeFingerprint(sessionId);
    if (m_services.hostInventory)
        m_services.hostInventory->forget(sessionId);
    if (m_services.hostMetrics)
        m_services.hostMetrics->forget(sessionId);
}

void AppState::deleteSessionTunnels(const Session &session)
{
    if (session.type != SessionType::ssh)
        return;
    // The ids are gathered first because deleteTunnel() replaces the store's list, which must not
    // happen while it is being walked.
    QList<QUuid> ids;
    for (const TunnelConfig &tunnel : m_services.tunnelsStore->tunnels())
        if (tunnel.targetSessionId == session.id)
            ids.append(tunnel.id);
    for (const QUuid &id : ids)
        deleteTunnel(id);
}

// The session's own tab and its file browsers, pinned or not.
void AppState::closeSessionTabs(const QUuid &sessionId)
{
    // A session's main tab has the session's own id, while its file browsers have ids of their own
    // and must be searched for.
    closeTab(sessionId, true);
    // Closing a tab changes the tab list, so the matching ids are collected before the first one
    // is closed.
    QList<QUuid> fileTabs;
    for (const WorkspaceTab &tab : m_tabs->activeTabs())
        if (tab.isFileTab(sessionId))
            fileTabs.append(tab.id);
    for (const QUuid &id : fileTabs)
        closeTab(id, true);
}

// The session is appended as given, so the caller must have given it an id that is not in the
// inventory yet.
void AppState::addSession(const Session &session)
{
    SignalBatch::Scope batch(m_batch);
    QList<Session> sessions = m_inventory->sessions();
    sessions.append(session);
    m_inventory->setSessions(sessions);
    AppLogger::shared().activity(QStringLiteral("Created %1 session '%2' [%3]")
                                     .arg(toRaw(session.type), session.name, session.sidebarGroupName()),
                                 LogSource::sessions);
    // The audit event is recorded only once the session is on disk, while the console line above
    // is written either way.
    if (m_inventory->save())
        recordSessionAudit(QStringLiteral("session_created"), session,
                           QStringLiteral("Created %1 session '%2'").arg(toRaw(session.type), session.name),
                           {{QStringLiteral("sessionType"), toRaw(session.type)}});
}

void AppState::moveSession(const QUuid &id, const QString &group, const QString &subgroup)
{
    const qsizetype index = m_inventory->indexOfSession(id);
    if (index < 0)
        return;
    // This must be a copy: the list is replaced below, and the old group and environment are still
    // needed for the log and the audit.
    const Session before = m_inventory->sessions().at(index);
    if (before.type == SessionType::local) {
        AppLogger::shared().warning(
            QStringLiteral("Rejected move of system-pinned session '%1' to '%2' \u2014 anchored to LOCAL.")
                .arg(before.displayName(), group),
            LogSource::sessions);
        return;
    }
    // Dropping a session where it already is ends here, with no save, log line or lost
    // fingerprint.
    if (before.group == group && before.subgroup == subgroup)
        return;

    SignalBatch::Scope batch(m_batch);
    if (!subgroup.isEmpty())
        m_inventory->addSubgroup(subgroup, group);

    Session moved = before;
    moved.group = group;
    moved.subgroup = subgroup;
    // Moving into a group named after an environment changes the session's environment with it.
    // Moving into a custom group changes the group alone, so a session from DEV keeps the dev
    // environment there.
    if (const std::optional<EnvironmentID> environment = environmentNamed(group))
        moved.environment = *environment;
    QList<Session> sessions = m_inventory->sessions();
    sessions[index] = moved;
    m_inventory->setSessions(sessions);
    // The open tabs hold their own copies of the session, so they are given the moved one. Unlike
    // an edit through updateSession(), a move does not close the terminal when the environment
    // changes.
    m_tabs->followSession(moved);

    const QString destination = subgroup.isEmpty() ? group : group + QStringLiteral(" / ") + subgroup;
    AppLogger::shared().activity(
        QStringLiteral("Moved '%1' from %2 \u2192 %3").arg(before.name, before.group, destination),
        LogSource::sessions);
    // The audit looks at the environment, not the group: a move between subgroups, or into a
    // custom group, leaves just the console line.
    if (moved.environment != before.environment)
        recordSessionAudit(QStringLiteral("session_environment_changed"), moved,
                           QStringLiteral("Session '%1' moved from %2 to %3")
                               .arg(moved.name, displayName(before.environment), displayName(moved.environment)),
                           {{QStringLiteral("from"), displayName(before.environment)},
                            {QStringLiteral("to"), displayName(moved.environment)}});
    if (m_services.fingerprints)
        m_services.fingerprints->removeFingerprint(id);
    m_inventory->save();
}

// Removes the session with what hangs on it: its tunnels, tabs and caches. The local session is
// refused without a message, since the window relies on it being there.
void AppState::deleteSession(const Session &session)
{
    if (session.type == SessionType::local)
        return;
    SignalBatch::Scope batch(m_batch);
    // deleteTunnel() leaves saving to its caller; the save at the end of this method covers the
    // tunnels and the session together.
    deleteSessionTunnels(session);

    QList<Session> sessions = m_inventory->sessions();
    // Matching by id means that the caller's copy may be out of date in its other fields and still
    // removes the right session.
    sessions.removeIf([&](const Session &s) { return s.id == session.id; });
    m_inventory->setSessions(sessions);

    closeSessionTabs(session.id);

    AppLogger::shared().activity(
        QStringLiteral("Deleted session '%1' [%2]").arg(session.name, session.sidebarGroupName()), LogSource::sessions);
    recordSessionAudit(QStringLiteral("session_deleted"), session,
                       QStringLiteral("Session '%1' deleted").arg(session.name));
    forgetSessionCaches(session.id);
    m_inventory->save();
}

// Replaces the stored session as a whole with the one given, so the caller must pass a complete
// record and not just the edited fields. An unknown id adds nothing to the list.
void AppState::updateSession(const Session &session)
{
    SignalBatch::Scope batch(m_batch);
    const qsizetype index = m_inventory->indexOfSession(session.id);
    // The old record is copied before it is overwritten, because the follow-up work compares it
    // with the new one.
    const std::optional<Session> old =
        index >= 0 ? std::optional<Session>(m_inventory->sessions().at(index)) : std::nullopt;
    if (old) {
        QList<Session> sessions = m_inventory->sessions();
        sessions[index] = session;
        m_inventory->setSessions(sessions);
        if (!session.subgroup.isEmpty())
            m_inventory->addSubgroup(session.subgroup, session.group);
    }
    afterSessionUpdate(old, session, true);
    m_inventory->save();
}

void AppState::afterSessionUpdate(const std::optional<Session> &old, const Session &session, bool oneEdit)
{
    if (const qsizetype terminal = m_tabs->indexOfTab(session.id, TabKind::terminal); terminal >= 0) {
        // The comparison uses the copy in the tab, not the old record. A changed name or colour
        // refreshes the tab in place; changing port 22 to 2222 closes it, because the running
        // terminal is still connected by the old settings.
        if (sameConnection(m_tabs->activeTabs().at(terminal).session, session)) {
            // The tab is rebuilt under the same id, which makes this an update of the existing tab
            // and not a second one.
            m_tabs->updateTab(WorkspaceTab::make(session.id, session, TabKind::terminal));
            const auto sftp =
                std::find_if(m_tabs->activeTabs().cbegin(), m_tabs->activeTabs().cend(), [&](const WorkspaceTab &tab) {
                    return tab.session.id == session.id && tab.holds<SFTPTabData>();
                });
            // The file browser keeps its own id and takes just the new session data.
            if (sftp != m_tabs->activeTabs().cend())
                m_tabs->updateTab(WorkspaceTab::make(sftp->id, session, TabKind::sftp));
        } else {
            closeSessionTabs(session.id);
            AppLogger::shared().activity(QStringLiteral("Closed tab for '%1': connection parameters changed \u2014 "
                                                        "reopen the session to apply the new settings.")
                                             .arg(session.name),
                                         LogSource::sessions);
        }
    }
    // Tabs of other kinds (a Files tab without a terminal, a dashboard) follow the edit too.
    if (old)
        m_tabs->followSession(session);

    // During an import these lines would repeat for each row, so importSessions() passes false and
    // reports the whole batch once.
    if (oneEdit) {
        AppLogger::shared().activity(
            QStringLiteral("Updated session '%1' [%2]").arg(session.name, session.sidebarGroupName()),
            LogSource::sessions);
        if (old && old->environment != session.environment)
            recordSessionAudit(QStringLiteral("session_environment_changed"), session,
                               QStringLiteral("Session '%1' moved from %2 to %3")
                                   .arg(session.name, displayName(old->environment), displayName(session.environment)),
                               {{QStringLiteral("from"), displayName(old->environment)},
                                {QStringLiteral("to"), displayName(session.environment)}});
        if (old && old->name != session.name)
            recordSessionAudit(QStringLiteral("session_renamed"), session,
                               QStringLiteral("Session '%1' renamed to '%2'").arg(old->name, session.name),
                               {{QStringLiteral("from"), old->name}, {QStringLiteral("to"), session.name}});
    }
    // The fingerprint is dropped on each update, whatever changed, and with it nothing learned
    // under the old record stays in use.
    if (m_services.fingerprints)
        m_services.fingerprints->removeFingerprint(session.id);
    // What is known about the host stays valid while host, port and user are the same, so a rename
    // or a new environment keeps it. Without an old record there is nothing to compare, and it is
    // dropped.
    if (!old || old->host != session.host || old->port != session.port || old->username != session.username)
        if (m_services.hostInventory)
            m_services.hostInventory->forget(session.id);
}

// Works in three stages: it changes the inventory in memory, saves it, and only then touches tabs,
// caches and the audit. This order lets a failed save be undone by restoring two values, since no
// tab has been closed or cache cleared by then.
bool AppState::importSessions(const SessionImportBatch &import)
{
    SignalBatch::Scope batch(m_batch);
    // The sessions and the custom subgroups are the two things changed before the save, so these
    // copies are what a rollback needs.
    const QList<Session> before = m_inventory->sessions();
    const QMap<QString, QStringList> subgroupsBefore = m_inventory->customSubgroups();
    QList<Session> sessions = before;
    // Finding positions by id once avoids searching the whole list for each imported row. The
    // positions stay right because new sessions are appended after the replacements.
    QHash<QUuid, qsizetype> indexById;
    for (qsizetype i = 0; i < sessions.size(); ++i)
        indexById.insert(sessions[i].id, i);
    QList<std::pair<std::optional<Session>, Session>> changed;
    for (const Session &session : import.updated) {
        const auto found = indexById.constFind(session.id);
        // A row whose session is no longer in the inventory is skipped; it is not turned into a
        // new session.
        if (found == indexById.cend())
            continue;
        // The old record is taken just before it is replaced. If an id comes twice, the second
        // pair's old record is the first pair's new one, so the changes are followed step by step.
        changed.append({sessions[*found], session});
        sessions[*found] = session;
    }
    sessions.append(import.created);
    m_inventory->setSessions(sessions);
    // The subgroups are registered before the save so that they are written in the same file as
    // the sessions using them.
    for (const auto &[old, session] : changed)
        m_inventory->registerSubgroup(session.subgroup, session.group);

    if (!m_inventory->save()) {
        m_inventory->setSessions(before);
        m_inventory->setCustomSubgroups(subgroupsBefore);
        AppLogger::shared().error(import.summary + QStringLiteral(" not saved: nothing was imported."),
                                  LogSource::sessions);
        return false;
    }
    // Each replaced session gets the same treatment of tabs and caches as a single edit, so a
    // changed address closes its open terminal here too.
    for (const auto &[old, session] : changed)
        afterSessionUpdate(old, session, false);
    AppLogger::shared().activity(import.summary, LogSource::sessions);
    if (AuditLogStore *audit = m_services.audit) {
        // The summary and details are copied because the batch belongs to the caller and may be
        // gone when the queued audit call runs.
        const QString message = import.summary;
        const QMap<QString, QString> details = import.details;
        // The environment the imported sessions went to; none when they went to several.
        QSet<QString> environments;
        for (const QList<Session> *list : {&import.created, &import.updated})
            for (const Session &session : *list)
                environments.insert(session.sidebarGroupName());
        // If the rows all show under DEV, the event names DEV; with rows under both DEV and PROD
        // the set has two entries and the event names no environment.
        const std::optional<QString> environment =
            environments.size() == 1 ? std::optional(*environments.cbegin()) : std::nullopt;
        m_services.mainQueue->after(0ms, this, [=] {
            audit->log(AuditCategory::importFlow, QStringLiteral("sessions_imported"), AuditSeverity::info,
                       AuditTargetType::session, std::nullopt, std::nullopt, environment, std::nullopt, std::nullopt,
                       message, details, AuditResult::success);
        });
    }
    return true;
}

void AppState::toggleFavorite(const Session &session)
{
    const qsizetype index = m_inventory->indexOfSession(session.id);
    if (index < 0)
        return;
    SignalBatch::Scope batch(m_batch);
    QList<Session> sessions = m_inventory->sessions();
    // The stored flag is turned over, not the one in the caller's copy, so a view holding an old
    // copy still toggles what is saved.
    sessions[index].isFavorite = !sessions[index].isFavorite;
    const bool starred = sessions[index].isFavorite;
    m_inventory->setSessions(sessions);
    AppLogger::shared().activity(
        QStringLiteral("%1 '%2'").arg(starred ? QStringLiteral("Starred") : QStringLiteral("Unstarred"), session.name),
        LogSource::sessions);
    m_inventory->save();
}

// The copy gets a new id and no star but keeps the other fields, including group and environment.
// A session named "web" becomes "web Copy"; names need not be unique, so a second duplicate has
// the same name. Tunnels point at a session by id and therefore stay with the original.
Session AppState::duplicateSession(const Session &session)
{
    SignalBatch::Scope batch(m_batch);
    Session copy = session;
    copy.id = QUuid::createUuid();
    copy.name = session.name + QStringLiteral(" Copy");
    copy.isFavorite = false;
    QList<Session> sessions = m_inventory->sessions();
    sessions.append(copy);
    m_inventory->setSessions(sessions);
    AppLogger::shared().activity(QStringLiteral("Duplicated session '%1' \u2192 '%2'").arg(session.name, copy.name),
                                 LogSource::sessions);
    // The event is filed under the original session, and the copy appears in its message.
    recordSessionAudit(QStringLiteral("session_duplicated"), session,
                       QStringLiteral("Session '%1' duplicated as '%2'").arg(session.name, copy.name));
    m_inventory->save();
    return copy;
}

void AppState::duplicateSelectedSessions()
{
    if (m_navigation->selectedSessionIds().isEmpty())
        return;
    SignalBatch::Scope batch(m_batch);
    // The selection is copied so that the loop does not depend on it staying the same while
    // sessions are added. Selected ids that have left the inventory are skipped.
    const QSet<QUuid> selected = m_navigation->selectedSessionIds();
    // Each session is copied before the call because duplicateSession() replaces the list that the
    // reference would point into, and it still reads the original afterwards. Each duplicate is
    // also saved on its own.
    for (const QUuid &id : selected)
        if (const qsizetype index = m_inventory->indexOfSession(id); index >= 0)
            duplicateSession(Session(m_inventory->sessions().at(index)));
}

// Group and subgroup deletions close their tabs through closeTab(), so what a tab holds
// (RDP connections, web-UI forwards, TLS proxies, attachments) is released, and treat each
// session as deleteSession() does. The local session is never deleted this way.
qsizetype AppState::deleteSessionsWhere(const std::function<bool(const Session &)> &matches)
{
    // The sessions are copied out first, since the inventory's list is replaced below and their
    // names and ids are needed for the audit and caches.
    QList<Session> doomed;
    for (const Session &session : m_inventory->sessions())
        if (matches(session) && session.type != SessionType::local)
            doomed.append(session);

    // The cleanup for each session runs before the list changes, and the sessions then leave the
    // inventory in one step rather than one by one.
    for (const Session &session : doomed) {
        deleteSessionTunnels(session);
        recordSessionAudit(QStringLiteral("session_deleted"), session,
                           QStringLiteral("Session '%1' deleted").arg(session.name));
        forgetSessionCaches(session.id);
    }

    QSet<QUuid> doomedIds;
    for (const Session &session : doomed)
        doomedIds.insert(session.id);
    QList<Session> sessions = m_inventory->sessions();
    sessions.removeIf([&](const Session &s) { return doomedIds.contains(s.id); });
    m_inventory->setSessions(sessions);

    const std::optional<QUuid> selected = m_tabs->selectedTabId();
    bool selectedClosed = false;
    QList<QUuid> tabIds;
    // Tabs are matched by their own session copy, so a tab whose session was never saved, or is
    // already gone, closes with its group as well. The ids are gathered before closing changes the
    // list.
    for (const WorkspaceTab &tab : m_tabs->activeTabs()) {
        // The saved local session keeps its tab.
        if (!matches(tab.session)
            || (tab.session.type == SessionType::local && m_inventory->indexOfSession(tab.session.id) >= 0))
            continue;
        tabIds.append(tab.id);
        selectedClosed = selectedClosed || tab.id == selected;
    }
    // With no selection, closing picks no neighbour: the one final choice below is the only
    // selection the selection reaction sees.
    if (selectedClosed) {
        m_tabs->clearSelection();
    }
    for (const QUuid &id : tabIds)
        closeTab(id, true);
    // This runs only if the selected tab was among those closed; otherwise the user's selection
    // stays. The last remaining tab is chosen, or none when the strip is empty.
    if (selectedClosed) {
        const std::optional<QUuid> last =
            m_tabs->activeTabs().isEmpty() ? std::nullopt : std::optional<QUuid>(m_tabs->activeTabs().last().id);
        m_tabs->setSelectedTabId(last);
    }
    // Counts the sessions removed, not the tabs closed, and the callers put it in their console
    // line.
    return doomed.size();
}

void AppState::deleteGroup(const QString &group)
{
    if (isBuiltInGroup(group)) {
        AppLogger::shared().warning(QStringLiteral("Cannot delete built-in group '%1'.").arg(group),
                                    LogSource::sessions);
        return;
    }
    SignalBatch::Scope batch(m_batch);
    // The names must be read before the group's entries are removed below, because they are needed
    // to find the subgroup colours to drop.
    const QStringList subgroupNames = m_inventory->subgroups(group);
    const qsizetype count = deleteSessionsWhere([&](const Session &s) { return s.group == group; });

    // The group's label, subgroups and colours are stored apart from its sessions, so each is
    // removed by hand. A colour left behind would reappear on a new group of the same name.
    QStringList labels = m_inventory->customLabels();
    labels.removeAll(group);
    m_inventory->setCustomLabels(labels);
    QMap<QString, QStringList> subgroups = m_inventory->customSubgroups();
    subgroups.remove(group);
    m_inventory->setCustomSubgroups(subgroups);
    QMap<QString, QString> groupColors = m_inventory->groupColors();
    groupColors.remove(group);
    m_inventory->setGroupColors(groupColors);
    QMap<QString, QString> subgroupColors = m_inventory->subgroupColors();
    removeLabelSubgroupColors(subgroupColors, group, subgroupNames);
    m_inventory->setSubgroupColors(subgroupColors);

    AppLogger::shared().activity(QStringLiteral("Deleted group '%1' (%2)").arg(group, sessionCountText(count)),
                                 LogSource::sessions);
    m_inventory->save();
}

void AppState::deleteSubgroup(const QString &subgroup, const QString &group)
{
    // An empty name is no subgroup: it would match every session filed directly in the group.
    if (subgroup.isEmpty())
        return;
    SignalBatch::Scope batch(m_batch);
    // Both names are compared, so a subgroup of the same name in another group is not touched.
    const qsizetype count =
        deleteSessionsWhere([&](const Session &s) { return s.group == group && s.subgroup == subgroup; });

    // The check keeps the index operator below from creating an empty entry for a group that has
    // no custom subgroups.
    if (m_inventory->customSubgroups().contains(group)) {
        QMap<QString, QStringList> subgroups = m_inventory->customSubgroups();
        subgroups[group].removeAll(subgroup);
        m_inventory->setCustomSubgroups(subgroups);
    }
    QMap<QString, QString> subgroupColors = m_inventory->subgroupColors();
    removeSubgroupColor(subgroupColors, group, subgroup);
    m_inventory->setSubgroupColors(subgroupColors);

    AppLogger::shared().activity(
        QStringLiteral("Deleted subgroup '%1' from %2 (%3)").arg(subgroup, group, sessionCountText(count)),
        LogSource::sessions);
    m_inventory->save();
}

// Stops the tunnel, removes it from the store and marks the web tabs that used it. It does not
// save, so deleting many tunnels costs one write by the caller.
void AppState::deleteTunnel(const QUuid &id)
{
    SignalBatch::Scope batch(m_batch);
    TunnelManager &manager = *m_services.tunnelManager;
    // The runtime is stopped before the manager forgets it, while the manager still has its record
    // of the tunnel.
    manager.stop(id, false);
    manager.forget(id);

    TunnelsStore &store = *m_services.tunnelsStore;
    // The id stands in for the label when the store has no such tunnel, so the console line can
    // still name what was stopped.
    QString label = id.toString(QUuid::WithoutBraces).toUpper();
    QList<TunnelConfig> tunnels = store.tunnels();
    if (const auto found =
            std::find_if(tunnels.cbegin(), tunnels.cend(), [&](const TunnelConfig &t) { return t.id == id; });
        found != tunnels.cend())
        label = found->label;
    // The store is written back only if something was removed, so an unknown id does not replace
    // its list.
    if (tunnels.removeIf([&](const TunnelConfig &t) { return t.id == id; }) > 0)
        store.setTunnels(tunnels);

    // The loop walks a copy because updateTab() changes the live list. Each tab is a copy too, so
    // the edits take effect only when it is written back.
    const QList<WorkspaceTab> tabs = m_tabs->activeTabs();
    for (WorkspaceTab tab : tabs) {
        WebTabData *web = tab.web();
        if (!web || web->linkedTunnelId != id)
            continue;
        // A tab may have no live web state, and the lookup then gives null. The tab's saved data
        // is still marked in that case.
        if (const std::shared_ptr<WebTabState> state = m_web->webStatesByTabId().value(tab.id))
            state->invalidate(QStringLiteral("Tunnel deleted"), *m_services.tlsProxies);
        // The tab stays open, but loses its link and is marked, so it can be told apart from a web
        // tab that never had a tunnel.
        web->linkedTunnelId.reset();
        web->tunnelWasDeleted = true;
        m_tabs->updateTab(tab);
    }

    AppLogger::shared().activity(QStringLiteral("Tunnel '%1' stopped and deleted.").arg(label), LogSource::tunnels);
}

void AppState::deleteAllTunnels()
{
    // The ids are copied out because each deletion shortens the store's list.
    QList<QUuid> ids;
    for (const TunnelConfig &tunnel : m_services.tunnelsStore->tunnels())
        ids.append(tunnel.id);
    if (ids.isEmpty())
        return;
    SignalBatch::Scope batch(m_batch);
    AppLogger::shared().activity(QStringLiteral("Deleting all %1 tunnel(s).").arg(ids.size()), LogSource::tunnels);
    for (const QUuid &id : ids)
        deleteTunnel(id);
    // The store has none of these tunnels left, so the sweep stops whatever runtime the manager
    // still tracks, including those that had no saved tunnel to begin with.
    stopZombieTunnelRuntimes();
    // One save covers all the deletions.
    m_inventory->save();
}

} // namespace obre
