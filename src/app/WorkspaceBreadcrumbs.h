#pragma once

#include "model/WorkspaceTab.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace obre {

class AppState;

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

// Where the selected tab sits: its section, environment, session and object (the tab kind's
// breadcrumbs); never empty.
QList<WorkspaceBreadcrumbItem> breadcrumbItems(const AppState &state);

// The crumbs tab kinds build theirs from.
WorkspaceBreadcrumbItem sectionCrumb(SidebarSection section);
WorkspaceBreadcrumbItem environmentCrumb(const Session &session);
// The session, opening its tab when clicked, with its machine's symbol (breadcrumbItems() takes
// it from what the window's inventory and fingerprints know of the host).
WorkspaceBreadcrumbItem sessionCrumb(const Session &session, bool isLast);
// A crumb that does nothing when clicked.
WorkspaceBreadcrumbItem inertCrumb(const QString &id, const QString &title, std::optional<QString> icon, bool isLast);

// Carries out a crumb's action on the model.
void performBreadcrumbAction(AppState &state, const WorkspaceBreadcrumbAction &action);

} // namespace obre
