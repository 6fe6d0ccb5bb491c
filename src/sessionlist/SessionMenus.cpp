/*
 * Works out what the session list's menus offer, where a dragged row may land and which moves have
 * to be confirmed. These are free functions that keep no state and change nothing: the caller
 * carries out the result. The move functions first turn the target group's name into an
 * environment, and a group that maps to none ends them without a confirmation; the texts come from
 * EnvironmentSafeguards. A drop plan goes through the single-session variant, so dragging a
 * session and moving it by other means can share one rule.
 */
#include "sessionlist/SessionMenus.h"

#include "sessionlist/SessionListFilters.h"
#include "sessionlist/SessionListInputs.h"

namespace obre {

QList<SessionMenuItem> sessionMenuItems(const Session &session, const QSet<QUuid> &selectedIds)
{
    using enum SessionMenuItem;
    if (session.type == SessionType::local)
        return {newSession, openTerminal, openLocalFiles};
    // Both tests count. With A and B selected, the menu on C is C's own, and a selection holding
    // nothing but this session still gets the single-session menu.
    if (selectedIds.contains(session.id) && selectedIds.size() > 1)
        return {selectionCount, duplicateSelection, moveSelection, deleteSelection};
    QList<SessionMenuItem> items{connect};
    // "Open Dashboard" is the one way into a host's dashboard tab, so the row menu carries it.
    if (session.type == SessionType::ssh)
        items.append({openSFTP, openDashboard});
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

QString bulkMoveNames(const QList<Session> &sessions)
{
    return sessionNames(sessions, 0, 3).join(QStringLiteral(", ")) + (sessions.size() > 3 ? QStringLiteral(" \u2026") : QString());
}

QString groupMenuDotColorHex(const QString &group)
{
    // The whole name has to match, in any letter case: "dev" and "Dev" get the DEV colour, while
    // "DEV-2" falls through to the grey at the end.
    const QString upper = group.toUpper();
    if (upper == QStringLiteral("DEV"))
        return QStringLiteral("#48BB78");
    if (upper == QStringLiteral("STAGING"))
        return QStringLiteral("#4A90D9");
    if (upper == QStringLiteral("PROD"))
        return QStringLiteral("#E74C3C");
    if (upper == QStringLiteral("LOCAL"))
        return QStringLiteral("#6E6E6E");
    return QStringLiteral("#A0A0A0");
}

std::optional<SafeguardConfirmation> bulkMoveConfirmation(const QList<Session> &sessions, const QString &group)
{
    const auto to = environmentOfGroup(group);
    if (!to)
        return std::nullopt;
    QList<Session> downgrades;
    QList<Session> upgrades;
    for (const Session &session : sessions) {
        // Equal weights land in neither list, so a move within one level asks nothing. Neither
        // does a move up into an environment that is not protected.
        if (isProtected(session.environment)
            && environmentWeight(session.environment) > environmentWeight(*to))
            downgrades << session;
        else if (isProtected(*to)
                 && environmentWeight(session.environment) < environmentWeight(*to))
            upgrades << session;
    }
    // A mixed move yields a single confirmation, and it names the downgraded sessions alone;
    // upgrades are considered only when nothing is downgraded.
    if (!downgrades.isEmpty()) {
        EnvironmentID strongest = downgrades.first().environment;
        for (const Session &session : std::as_const(downgrades)) {
            if (environmentWeight(session.environment) > environmentWeight(strongest))
                strongest = session.environment;
        }
        return EnvironmentSafeguards::sessionMove(strongest, *to, bulkMoveNames(downgrades));
    }
    if (!upgrades.isEmpty())
        return EnvironmentSafeguards::sessionMove(upgrades.first().environment, *to, bulkMoveNames(upgrades));
    return std::nullopt;
}

std::optional<SafeguardConfirmation> sessionMoveConfirmation(EnvironmentID from, const QString &group,
                                                             const QString &name)
{
    const auto to = environmentOfGroup(group);
    if (!to)
        return std::nullopt;
    return EnvironmentSafeguards::sessionMove(from, *to, name);
}

SidebarDrop planSidebarDrop(const QString &text, const QString &group, const QString &subgroup,
                            const QStringList &orderedGroupNames, const QList<Session> &sessions)
{
    SidebarDrop drop;
    if (text.startsWith(groupDragPrefix)) {
        const QString name = text.mid(groupDragPrefix.size());
        const qsizetype from = orderedGroupNames.indexOf(name);
        const qsizetype to = orderedGroupNames.indexOf(group);
        // indexOf gives -1 for an unknown name, and QList::move needs valid indexes, so both are
        // checked before the plan is filled in.
        if (name == group || from < 0 || to < 0)
            return drop;
        drop.kind = SidebarDrop::Kind::reorderGroups;
        drop.groupOrder = orderedGroupNames;
        // The dragged group takes the target's old index. With A, B, C, D, dropping A on C gives
        // B, C, A, D, and dropping D on B gives A, D, B, C.
        drop.groupOrder.move(from, to);
        return drop;
    }
    if (text.startsWith(clusterDragPrefix))
        return drop;
    // Text without one of the prefixes is read as a session id. Malformed text parses to the null
    // id, which is refused below even if a session carried it.
    const QUuid id = QUuid::fromString(text);
    const auto it = std::find_if(sessions.begin(), sessions.end(), [&](const Session &s) { return s.id == id; });
    // The end test has to come before the tests that read through the iterator.
    if (id.isNull() || it == sessions.end() || it->type == SessionType::local
        || (it->group == group && it->subgroup == subgroup))
        return drop;
    drop.kind = SidebarDrop::Kind::moveSession;
    drop.id = id;
    // Worked out from the group alone, so a move that changes just the subgroup passes through the
    // same check.
    drop.confirmation = sessionMoveConfirmation(it->environment, group, it->name);
    return drop;
}

} // namespace obre

namespace obre {

QList<PaletteEntry> labelPalette()
{
    using namespace Qt::StringLiterals;
    // The first and last entries share one hex, so the colour alone cannot tell which of them was
    // picked.
    return {{u"Default Blue"_s, u"#93C5FD"_s}, {u"Sky Blue"_s, u"#7DD3FC"_s},        {u"Cyan"_s, u"#22D3EE"_s},
            {u"Mint Green"_s, u"#6EE7B7"_s},   {u"Yellow"_s, u"#FDE047"_s},          {u"Amber"_s, u"#FBBF24"_s},
            {u"Orange"_s, u"#FB923C"_s},       {u"Rose Red"_s, u"#FB7185"_s},        {u"Purple"_s, u"#A78BFA"_s},
            {u"Silver"_s, u"#D1D5DB"_s},       {u"Reset to Default"_s, u"#93C5FD"_s}};
}

QList<PaletteEntry> subgroupPalette()
{
    using namespace Qt::StringLiterals;
    return {{u"Sky Blue"_s, u"#7DD3FC"_s},
            {u"Yellow"_s, u"#FDE047"_s},
            {u"Rose Red"_s, u"#FB7185"_s},
            {u"Inherit Parent Color"_s, {}}};
}

EnvironmentID strictestEnvironment(const QList<Session> &sessions)
{
    // first() below needs a non-empty list.
    if (sessions.isEmpty())
        return EnvironmentID::dev;
    EnvironmentID strictest = sessions.first().environment;
    for (const Session &session : sessions) {
        if (environmentWeight(session.environment) > environmentWeight(strictest))
            strictest = session.environment;
    }
    return strictest;
}

} // namespace obre
