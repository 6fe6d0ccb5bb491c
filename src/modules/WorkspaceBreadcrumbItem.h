#pragma once

#include "model/WorkspaceTab.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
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

// The crumbs tab kinds build theirs from.
WorkspaceBreadcrumbItem sectionCrumb(SidebarSection section);
WorkspaceBreadcrumbItem environmentCrumb(const Session &session);
// A UUID as crumb ids write it: the canonical upper-case form without braces.
QString crumbIdText(const QUuid &id);
// A crumb that does nothing when clicked.
WorkspaceBreadcrumbItem inertCrumb(const QString &id, const QString &title, std::optional<QString> icon, bool isLast);

// The crumb of a session (opening its tab when clicked, with its machine's symbol), made by the
// window, which knows the hosts' inventories.
using SessionCrumb = std::function<WorkspaceBreadcrumbItem(const Session &session, bool isLast)>;

} // namespace obre
