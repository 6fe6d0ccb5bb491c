/*
 * Decides what the session sidebar offers: menu entries, the outcome of a drop, palettes and the
 * strictest environment of a selection. The functions work on their arguments alone and return a
 * description, so carrying out a move or reorder is left to the caller.
 */
#include "workspace/SessionMenus.h"

#include "workspace/SessionListInputs.h"

namespace obre {

QList<SessionMenuItem> sessionMenuItems(const Session &session, const QSet<QUuid> &selectedIds)
{
    using enum SessionMenuItem;
    // Tested before the selection, so a local session keeps its short menu even as part of a
    // multiple selection.
    if (session.type == SessionType::local)
        return {newSession, openTerminal, openLocalFiles};
    // With A and B selected, a menu on A acts on both, while one on C is C's own.
    if (selectedIds.contains(session.id) && selectedIds.size() > 1)
        return {selectionCount, duplicateSelection, moveSelection, deleteSelection};
    QList<SessionMenuItem> items{connect};
    if (session.type == SessionType::ssh)
        items.append(openSFTP);
    items.append({edit, duplicate});
    if (session.type == SessionType::ssh)
        items.append(share);
    items.append({moveToEnvironment, toggleFavorite, deleteSession});
    return items;
}

QString favoriteMenuTitle(const Session &session)
{
    return session.isFavorite ? QStringLiteral("Remove from Favorites") : QStringLiteral("Add to Favorites");
}

// A group that belongs to no environment needs no confirmation.
std::optional<SafeguardConfirmation> sessionMoveConfirmation(EnvironmentID from, const QString &group,
                                                             const QString &name)
{
    const auto to = environmentOfGroup(group);
    if (!to)
        return std::nullopt;
    return EnvironmentSafeguards::sessionMove(from, *to, name);
}

// The text is a prefixed group name, a prefixed cluster or a bare session id. The untouched
// default drop is returned whenever there is nothing to do.
SidebarDrop planSidebarDrop(const QString &text, const QString &group, const QString &subgroup,
                            const QStringList &orderedGroupNames, const QList<Session> &sessions)
{
    SidebarDrop drop;
    if (text.startsWith(groupDragPrefix)) {
        const QString name = text.mid(groupDragPrefix.size());
        const qsizetype from = orderedGroupNames.indexOf(name);
        const qsizetype to = orderedGroupNames.indexOf(group);
        if (name == group || from < 0 || to < 0)
            return drop;
        drop.kind = SidebarDrop::Kind::reorderGroups;
        drop.groupOrder = orderedGroupNames;
        // The dragged group takes the target's position: in A, B, C, dropping A on C gives B, C,
        // A, and dropping C on A gives C, A, B.
        drop.groupOrder.move(from, to);
        return drop;
    }
    if (text.startsWith(clusterDragPrefix))
        return drop;
    const QUuid id = QUuid::fromString(text);
    const auto it = std::find_if(sessions.begin(), sessions.end(), [&](const Session &s) { return s.id == id; });
    // Unparsable text gives a null id. The end test must precede the uses of the iterator, and a
    // drop on the session's present place changes nothing.
    if (id.isNull() || it == sessions.end() || it->type == SessionType::local
        || (it->group == group && it->subgroup == subgroup))
        return drop;
    drop.kind = SidebarDrop::Kind::moveSession;
    drop.id = id;
    drop.confirmation = sessionMoveConfirmation(it->environment, group, it->name);
    return drop;
}

} // namespace obre

namespace obre {

// The reset entry carries the same color as the first one, so both choices give the same value.
QList<PaletteEntry> labelPalette()
{
    return {{"Default Blue", "#93C5FD"}, {"Sky Blue", "#7DD3FC"},        {"Cyan", "#22D3EE"},
            {"Mint Green", "#6EE7B7"},   {"Yellow", "#FDE047"},          {"Amber", "#FBBF24"},
            {"Orange", "#FB923C"},       {"Rose Red", "#FB7185"},        {"Purple", "#A78BFA"},
            {"Silver", "#D1D5DB"},       {"Reset to Default", "#93C5FD"}};
}

QList<PaletteEntry> subgroupPalette()
{
    return {{"Sky Blue", "#7DD3FC"}, {"Yellow", "#FDE047"}, {"Rose Red", "#FB7185"}, {"Inherit Parent Color", {}}};
}

EnvironmentID strictestEnvironment(const QList<Session> &sessions)
{
    if (sessions.isEmpty())
        return EnvironmentID::dev;
    EnvironmentID strictest = sessions.first().environment;
    for (const Session &session : sessions) {
        // Strictly greater, so the first of equals stays: levels 1, 3, 3 give the second session's
        // environment.
        if (protectionLevel(session.environment) > protectionLevel(strictest))
            strictest = session.environment;
    }
    return strictest;
}

} // namespace obre
