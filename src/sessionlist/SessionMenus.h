#pragma once

#include "model/Session.h"
#include "security/EnvironmentSafeguards.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace obre {

// The items of a session row's context menu, in menu order.
enum class SessionMenuItem {
    newSession,
    openTerminal,
    openLocalFiles,
    connect,
    openSFTP,
    openDashboard,
    edit,
    duplicate,
    share,
    moveToEnvironment,
    toggleFavorite,
    deleteSession,
    selectionCount,
    duplicateSelection,
    moveSelection,
    deleteSelection,
};

// The local machine's short menu, the bulk menu when the row is part of a selection of two
// or more, otherwise the single-session menu (file browser and sharing for SSH only).
QList<SessionMenuItem> sessionMenuItems(const Session &session, const QSet<QUuid> &selectedIds);
// "Add to Favorites" or "Remove from Favorites".
QString favoriteMenuTitle(const Session &session);

// The names a bulk move confirmation lists: the first three, then " …" when there are more.
QString bulkMoveNames(const QList<Session> &sessions);
// The dot of a group in the bulk move menu, by the name upper-cased.
QString groupMenuDotColorHex(const QString &group);
// The confirmation of moving these sessions into the group: the downgrades' strongest
// environment when some leave a guarded one, otherwise the upgrades into a guarded one.
std::optional<SafeguardConfirmation> bulkMoveConfirmation(const QList<Session> &sessions, const QString &group);

// The confirmation moving a session of environment `from` into `group` asks, if any: only
// an environment group can change the environment.
std::optional<SafeguardConfirmation> sessionMoveConfirmation(EnvironmentID from, const QString &group,
                                                             const QString &name);

// What a drop of the dragged text onto a group (and subgroup) does.
struct SidebarDrop {
    enum class Kind { none, reorderGroups, moveSession };
    Kind kind = Kind::none;
    QStringList groupOrder; // reorderGroups: the new order
    QUuid id;               // moveSession
    std::optional<SafeguardConfirmation> confirmation;
};
inline const QString groupDragPrefix = QStringLiteral("group://");
inline const QString clusterDragPrefix = QStringLiteral("cluster://");
// Refused (Kind::none): unknown group names, invalid or unknown ids, a local session, a
// session already in that place, and clusters (the panel moves those into their environment).
SidebarDrop planSidebarDrop(const QString &text, const QString &group, const QString &subgroup,
                            const QStringList &orderedGroupNames, const QList<Session> &sessions);

} // namespace obre

namespace obre {

struct PaletteEntry {
    QString title;
    QString hex; // empty: remove the stored colour
};
// "Change Label Color", then "Reset to Default" (which stores the default blue).
QList<PaletteEntry> labelPalette();
// "Change Subgroup Color", then "Inherit Parent Color" (which removes the entry).
QList<PaletteEntry> subgroupPalette();

// The strictest environment of the sessions, the first one kept on equal levels; DEV for none.
EnvironmentID strictestEnvironment(const QList<Session> &sessions);

} // namespace obre
