/*
 * Turns the drag state into one row's look, and a row into the key of the section a drop on it
 * reaches. That key is compared with group names and section keys here, so both functions have to
 * agree on its form.
 */
#include "sessionlist/SidebarDragLook.h"

#include "sessionlist/SessionListInputs.h"

namespace obre {

SidebarRowDragLook sidebarRowDragLook(SessionListModel::RowKind kind, const QString &sectionKey,
                                      const QString &group, const QString &rowColorHex,
                                      const SidebarDragState &state)
{
    using Kind = SessionListModel::RowKind;
    SidebarRowDragLook look;
    if (kind == Kind::favoritesHeader || sectionKey == favoritesSectionKey || group.isEmpty())
        return look;
    if (kind == Kind::groupHeader) {
        if (state.draggingGroup == group)
            look.opacity = 0.4;
        // Keeps the opacity set above, so a dragged header that is also the target stays dimmed.
        if (state.dropTarget == group)
            look = {look.opacity, 0.12, rowColorHex};
        return look;
    }
    if (kind == Kind::subgroupHeader && !state.dropTarget.isEmpty() && state.dropTarget == sectionKey)
        return {1.0, 0.1, rowColorHex};
    // Rows in subgroups carry the group's name as well, so they are tinted here. When a subgroup
    // is the target, its sessions stay plain.
    if (state.dropTarget == group)
        return {1.0, 0.07, state.dropGroupColorHex.isEmpty() ? rowColorHex : state.dropGroupColorHex};
    return look;
}

QString sidebarDropKey(const QString &sectionKey, const QString &group, const QString &subgroup)
{
    if (sectionKey == favoritesSectionKey || group.isEmpty())
        return {};
    return subgroup.isEmpty() ? group : subgroupSectionKey(group, subgroup);
}

} // namespace obre
