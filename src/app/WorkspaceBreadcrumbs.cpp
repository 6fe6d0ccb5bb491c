#include "app/WorkspaceBreadcrumbs.h"

#include "appstate/AppState.h"
#include "modules/TabKinds.h"
#include "monitoring/HostInventoryService.h"
#include "monitoring/SessionFingerprintService.h"
#include "monitoring/SessionIconLook.h"

namespace obre {

namespace {

using Item = WorkspaceBreadcrumbItem;
using Action = WorkspaceBreadcrumbAction;

} // namespace

WorkspaceBreadcrumbItem sessionCrumb(const Session &s, bool isLast, const HostInventoryService *inventories,
                                     const SessionFingerprintService *fingerprints)
{
    Item item;
    item.id = QStringLiteral("sess-") + crumbIdText(s.id);
    item.title = s.displayName();
    item.action = Action{Action::Kind::openSession, SidebarSection::sessions, s.id};
    item.isLast = isLast;
    const HostInventory *inventory = nullptr;
    if (inventories)
        if (const auto it = inventories->inventories().constFind(s.id); it != inventories->inventories().constEnd())
            inventory = &*it;
    if (s.type == SessionType::local) {
        item.icon = QStringLiteral("applelogo");
    } else if (const std::optional<QString> distro =
                   s.type == SessionType::ssh ? distroIconAssetName(inventory) : std::nullopt) {
        item.iconAsset = distro;
    } else {
        const SessionFingerprint *fingerprint = nullptr;
        if (fingerprints)
            if (const auto found = fingerprints->fingerprints().constFind(s.id);
                found != fingerprints->fingerprints().constEnd())
                fingerprint = &*found;
        item.icon = sessionSymbolName(s, fingerprint, inventory);
    }
    return item;
}

WorkspaceBreadcrumbItem sessionCrumb(const Session &s, bool isLast)
{
    return sessionCrumb(s, isLast, nullptr, nullptr);
}

QList<WorkspaceBreadcrumbItem> breadcrumbItems(const AppState &state)
{
    const std::optional<WorkspaceTab> selected = state.tabs().selectedTab();
    if (!selected)
        return {sectionCrumb(state.navigation().sidebarSection())};
    const TabKindDescriptor &kind = TabKindRegistry::builtIn().of(selected->kind());
    if (kind.breadcrumbs) {
        const HostInventoryService *inventories = state.services().hostInventory;
        const SessionFingerprintService *fingerprints = state.services().fingerprints;
        return kind.breadcrumbs(*selected, [inventories, fingerprints](const Session &session, bool isLast) {
            return sessionCrumb(session, isLast, inventories, fingerprints);
        });
    }
    return {sectionCrumb(SidebarSection::sessions)};
}

void performBreadcrumbAction(AppState &state, const WorkspaceBreadcrumbAction &action)
{
    switch (action.kind) {
    case Action::Kind::switchSection:
        state.navigation().setSidebarSection(action.section);
        return;
    case Action::Kind::openSession:
        state.navigation().setSidebarSection(SidebarSection::sessions);
        state.tabs().setSelectedTabId(action.id);
        return;
    case Action::Kind::openTunnel:
        state.navigation().request(TunnelNavigation{action.id});
        return;
    case Action::Kind::openTab:
        state.tabs().setSelectedTabId(action.id);
        return;
    }
}

} // namespace obre
