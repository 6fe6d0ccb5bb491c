#pragma once

#include "model/WorkspaceTab.h"
#include "modules/WorkspaceBreadcrumbItem.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace obre {

class AppState;
class HostInventoryService;
class SessionFingerprintService;

// Where the selected tab sits: its section, environment, session and object (the tab kind's
// breadcrumbs); never empty.
QList<WorkspaceBreadcrumbItem> breadcrumbItems(const AppState &state);

// The session, opening its tab when clicked, with its machine's symbol (from the window's host
// inventory and session fingerprints; the type's own symbol without them); what the tab
// kinds' breadcrumbs are given.
WorkspaceBreadcrumbItem sessionCrumb(const Session &session, bool isLast,
                                     const HostInventoryService *inventories,
                                     const SessionFingerprintService *fingerprints);
WorkspaceBreadcrumbItem sessionCrumb(const Session &session, bool isLast);

// Carries out a crumb's action on the model.
void performBreadcrumbAction(AppState &state, const WorkspaceBreadcrumbAction &action);

} // namespace obre
