#include "app/WorkspaceBreadcrumbs.h"

#include "app/TabKinds.h"
#include "appstate/AppState.h"
#include "monitoring/HostInventoryService.h"
#include "workspace/SessionFingerprintService.h"
#include "workspace/SessionIconLook.h"

namespace obre {

namespace {

using Item = WorkspaceBreadcrumbItem;
using Action = WorkspaceBreadcrumbAction;

// A session's symbol: its distribution's logo once the inventory knows it, else what its
// fingerprint tells of the device.
void setSessionIcon(Item &item, const Session &s, const HostInventoryService *inventories,
                    const SessionFingerprintService *fingerprints)
{
    item.icon.reset();
    item.iconAsset.reset();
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
        item.icon = sessionSymbolName(s, fingerprint);
    }
}

QString sessionCrumbId(const Session &s)
{
    return QStringLiteral("sess-") + s.id.toString(QUuid::WithoutBraces);
}

} // namespace

WorkspaceBreadcrumbItem inertCrumb(const QString &id, const QString &title, std::optional<QString> icon, bool isLast)
{
    Item item;
    item.id = id;
    item.title = title;
    item.icon = std::move(icon);
    item.isLast = isLast;
    return item;
}

WorkspaceBreadcrumbItem environmentCrumb(const Session &s)
{
    Item item;
    item.id = QStringLiteral("env-") + s.id.toString(QUuid::WithoutBraces);
    item.title = s.sidebarGroupName();
    item.badge = item.title;
    item.badgeColor = s.environmentColorHex();
    if (s.type == SessionType::local || s.group == u"LOCAL")
        item.icon = QStringLiteral("applelogo");
    return item;
}

WorkspaceBreadcrumbItem sessionCrumb(const Session &s, bool isLast)
{
    Item item;
    item.id = sessionCrumbId(s);
    item.title = s.displayName();
    item.action = Action{Action::Kind::openSession, SidebarSection::sessions, s.id};
    item.isLast = isLast;
    setSessionIcon(item, s, nullptr, nullptr);
    return item;
}

WorkspaceBreadcrumbItem sectionCrumb(SidebarSection section)
{
    struct Row {
        SidebarSection section;
        const char *title;
        const char *icon;
    };
    static constexpr Row rows[] = {
        {SidebarSection::sessions, "Sessions", "terminal"},
        {SidebarSection::files, "Files", "folder.fill"},
        {SidebarSection::tunnels, "Tunnels", "network"},
        {SidebarSection::runbooks, "Runbooks (legacy)", "doc.text"},
        {SidebarSection::runbooksV2, "Runbooks", "gearshape.arrow.trianglehead.2.clockwise.rotate.90"},
        {SidebarSection::issues, "Issues", "exclamationmark.triangle.fill"},
        {SidebarSection::monitoring, "Monitoring", "chart.bar.xaxis"},
        {SidebarSection::history, "History", "clock.arrow.circlepath"},
        {SidebarSection::kubernetes, "Kubernetes", "square.3.layers.3d"},
    };
    Item item;
    item.id = QStringLiteral("section-") + toRaw(section);
    for (const Row &row : rows)
        if (row.section == section) {
            item.title = QLatin1String(row.title);
            item.icon = QLatin1String(row.icon);
        }
    item.action = Action{Action::Kind::switchSection, section, {}};
    return item;
}

QList<WorkspaceBreadcrumbItem> breadcrumbItems(const AppState &state)
{
    const std::optional<WorkspaceTab> selected = state.tabs().selectedTab();
    if (!selected)
        return {sectionCrumb(state.navigation().sidebarSection())};
    const TabKindDescriptor &kind = TabKindRegistry::builtIn().of(selected->kind());
    if (kind.breadcrumbs) {
        QList<WorkspaceBreadcrumbItem> items = kind.breadcrumbs(*selected);
        // The session's symbol comes from what the window's services learnt of its host.
        const QString sessionId = sessionCrumbId(selected->session);
        for (WorkspaceBreadcrumbItem &item : items)
            if (item.id == sessionId)
                setSessionIcon(item, selected->session, state.services().hostInventory,
                               state.services().fingerprints);
        return items;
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
