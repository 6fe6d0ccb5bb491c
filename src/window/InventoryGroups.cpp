// Group names, subgroups and the colour shown for a session.
#include "window/Inventory.h"
#include "core/BlankText.h"
#include "model/SubgroupColorKey.h"

#include "console/AppLogger.h"

#include <QSet>

#include <algorithm>

namespace obre {

namespace {

// Code-point order, no locale.
QStringList sortedPlain(const QSet<QString> &names)
{
    QStringList list(names.cbegin(), names.cend());
    std::sort(list.begin(), list.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseSensitive) < 0; });
    return list;
}

// Built once, on the first call. This order is also the default order on screen, ahead of the
// sorted names.
const QStringList &builtInGroupNames()
{
    static const QStringList names{QStringLiteral("LOCAL"), displayName(EnvironmentID::dev),
                                   displayName(EnvironmentID::staging), displayName(EnvironmentID::prod)};
    return names;
}

} // namespace

// Merges the built-in names, the groups sessions use and the custom labels, then applies the saved
// order. With others A and B and a saved order of B, LOCAL, the result is B, LOCAL, the three
// environment names, A.
QStringList Inventory::orderedGroupNames() const
{
    const QStringList &builtIn = builtInGroupNames();
    QSet<QString> others;
    for (const Session &session : m_sessions)
        others.insert(session.group);
    for (const QString &label : m_customLabels)
        others.insert(label);
    // Without this, a session stored under a built-in name would list that name twice.
    for (const QString &name : builtIn)
        others.remove(name);

    const QStringList list = builtIn + sortedPlain(others);
    if (m_groupOrder.isEmpty())
        return list;

    // A saved name that no longer matches a group is skipped, so a stale order cannot bring a
    // group back.
    QStringList ordered;
    for (const QString &name : m_groupOrder)
        if (list.contains(name))
            ordered.append(name);
    // Groups the saved order doesn't know yet go last, in their default order, so none is lost.
    for (const QString &name : list)
        if (!m_groupOrder.contains(name))
            ordered.append(name);
    return ordered;
}

// Custom subgroups count even while no session uses them. The set folds a name found in both
// places into one.
QStringList Inventory::subgroups(const QString &group) const
{
    QSet<QString> names;
    for (const Session &session : m_sessions)
        if (session.group == group && !session.subgroup.isEmpty())
            names.insert(session.subgroup);
    for (const QString &name : m_customSubgroups.value(group))
        names.insert(name);
    return sortedPlain(names);
}

// The most specific colour wins: subgroup, then group, then the session's own.
QString Inventory::groupColorHex(const Session &session) const
{
    if (!session.subgroup.isEmpty()) {
        if (const auto colour = storedSubgroupColor(m_subgroupColors, session.group, session.subgroup))
            return *colour;
    }
    if (const auto colour = m_groupColors.constFind(session.group); colour != m_groupColors.constEnd())
        return *colour;
    return session.colorHex;
}

void Inventory::addSubgroup(const QString &subgroup, const QString &group)
{
    if (trimBlanks(subgroup).isEmpty())
        return;
    SignalBatch::Scope batch(m_batch);
    registerSubgroup(subgroup, group);
    save();
}

// Does not save, which is left to the caller. A blank or already listed name changes nothing.
void Inventory::registerSubgroup(const QString &subgroup, const QString &group)
{
    const QString name = trimBlanks(subgroup);
    if (name.isEmpty())
        return;
    QStringList list = m_customSubgroups.value(group);
    if (list.contains(name))
        return;
    list.append(name);
    QMap<QString, QStringList> subgroups = m_customSubgroups;
    subgroups.insert(group, list);
    setCustomSubgroups(subgroups);
}

// Sessions are matched on group as well, so a subgroup of the same name elsewhere keeps its name.
// Renaming to a name already in use merges the two.
void Inventory::renameSubgroup(const QString &group, const QString &from, const QString &to)
{
    const QString name = trimBlanks(to);
    if (name.isEmpty() || name == from)
        return;
    // Signals sent through the batch wait until both the sessions and the custom list are changed
    // and saved.
    SignalBatch::Scope batch(m_batch);
    QList<Session> sessions = m_sessions;
    for (Session &session : sessions)
        if (session.group == group && session.subgroup == from)
            session.subgroup = name;
    setSessions(sessions);

    // A subgroup known only from its sessions has no entry here, and none is created.
    if (m_customSubgroups.contains(group)) {
        QStringList list = m_customSubgroups.value(group);
        if (const qsizetype at = list.indexOf(from); at >= 0) {
            list[at] = name;
            QMap<QString, QStringList> subgroups = m_customSubgroups;
            subgroups.insert(group, list);
            setCustomSubgroups(subgroups);
        }
    }
    AppLogger::shared().activity(QStringLiteral("Renamed subgroup '%1' \u2192 '%2' in %3").arg(from, name, group),
                                 LogSource::sessions);
    save();
}

} // namespace obre
