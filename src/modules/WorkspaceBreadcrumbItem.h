#pragma once

#include "model/WorkspaceTab.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace obre {

// What a crumb's click does.
struct WorkspaceBreadcrumbAction {
    enum class Kind { switchSection, openSession, openTunnel, openTab };

    Kind kind = Kind::switchSection;
    SidebarSection section = SidebarSection::sessions; // switchSection
    QUuid id;                                          // the others

    bool operator==(const WorkspaceBreadcrumbAction &) const = default;
};

// One crumb of the bar under the toolbar.
struct WorkspaceBreadcrumbItem {
    QString id;
    QString title;
    std::optional<QString> icon;
    std::optional<QString> iconAsset;
    std::optional<QString> badge;
    std::optional<QString> badgeColor;
    std::optional<WorkspaceBreadcrumbAction> action;
    bool isLast = false;

    bool operator==(const WorkspaceBreadcrumbItem &) const = default;
};

} // namespace obre
