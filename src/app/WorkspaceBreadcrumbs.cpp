#include "app/WorkspaceBreadcrumbs.h"

#include "appstate/AppState.h"
#include "modules/TabKinds.h"
#include "monitoring/HostInventoryService.h"
#include "workspace/SessionFingerprintService.h"
#include "workspace/SessionIconLook.h"

namespace obre {

namespace {

using Item = WorkspaceBreadcrumbItem;
using Action = WorkspaceBreadcrumbAction;

} // namespace

WorkspaceBreadcrumbItem sessionCrumb(const Session &s, bool isLast)
{
    Item item;
    item.id = QStringLiteral("sess-") + s.id.toString(QUuid::WithoutBraces);
    item.title = s.displayName();
    item.action = Action{Action::Kind::openSession, SidebarSection::sessions, s.id};
    item.isLast = isLast;
    const HostInventory *inventory = nullptr;
    const auto &inventories = HostInventoryService::shared().inventories();
    if (const auto it = inventories.constFind(s.id); it != inventories.constEnd())
        inventory = &*it;
    if (s.type == SessionType::local) {
        item.icon = QStringLiteral("applelogo");
    } else if (const std::optional<QString> distro =
                   s.type == SessionType::ssh ? distroIconAssetName(inventory) : std::nullopt) {
        item.iconAsset = distro;
    } else {
        const auto &fingerprints = SessionFingerprintService::shared().fingerprints();
        const auto found = fingerprints.constFind(s.id);
        item.icon = sessionSymbolName(s, found != fingerprints.constEnd() ? &*found : nullptr);
    }
    return item;
}

QList<WorkspaceBreadcrumbItem> breadcrumbItems(const AppState &state)
{
    const std::optional<WorkspaceTab> selected = state.tabs().selectedTab();
    if (!selected)
        return {sectionCrumb(state.navigation().sidebarSection())};
    const TabKindDescriptor &kind = TabKindRegistry::builtIn().of(selected->kind());
    if (kind.breadcrumbs)
        return kind.breadcrumbs(*selected, &sessionCrumb);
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
