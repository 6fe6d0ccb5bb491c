#pragma once

#include "model/WorkspaceTab.h"
#include "modules/WorkspaceBreadcrumbItem.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace obre {

class AppState;

// Where the selected tab sits: its section, environment, session and object (the tab kind's
// breadcrumbs); never empty.
QList<WorkspaceBreadcrumbItem> breadcrumbItems(const AppState &state);

// The crumbs tab kinds build theirs from.
WorkspaceBreadcrumbItem sectionCrumb(SidebarSection section);
WorkspaceBreadcrumbItem environmentCrumb(const Session &session);
// The session, opening its tab when clicked, with its machine's symbol.
WorkspaceBreadcrumbItem sessionCrumb(const Session &session, bool isLast);
// A crumb that does nothing when clicked.
WorkspaceBreadcrumbItem inertCrumb(const QString &id, const QString &title, std::optional<QString> icon, bool isLast);

// Carries out a crumb's action on the model.
void performBreadcrumbAction(AppState &state, const WorkspaceBreadcrumbAction &action);

} // namespace obre
