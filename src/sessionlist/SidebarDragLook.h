#pragma once

#include "sessionlist/SessionListModel.h"

#include <QString>

namespace obre {

// What the list shows while something is dragged over it: the group whose header is being
// dragged, and the section a drop would land in (a group name, or "group/subgroup").
struct SidebarDragState {
    QString draggingGroup;
    QString dropTarget;
    // The colour of the dropTarget's group (its header's), for the rows of its content.
    QString dropGroupColorHex;

    bool isEmpty() const { return draggingGroup.isEmpty() && dropTarget.isEmpty(); }
};

// How one row is drawn under that state: its opacity, and the colour laid behind it.
struct SidebarRowDragLook {
    double opacity = 1.0;
    // Alpha of the tint behind the row; 0 for none.
    double tintAlpha = 0.0;
    QString tintHex;

    friend bool operator==(const SidebarRowDragLook &, const SidebarRowDragLook &) = default;
};

// A group header being dragged is dimmed to 0.4. The drop target is tinted: its group header
// with the group colour at 0.12 and the group's content (subgroups included) at 0.07, or a
// subgroup's header with the subgroup colour at 0.1. The favourites are never a target.
SidebarRowDragLook sidebarRowDragLook(SessionListModel::RowKind kind, const QString &sectionKey,
                                      const QString &group, const QString &rowColorHex,
                                      const SidebarDragState &state);

// The section a drop on a row with this group and subgroup lands in; empty for the favourites.
QString sidebarDropKey(const QString &sectionKey, const QString &group, const QString &subgroup);

} // namespace obre
