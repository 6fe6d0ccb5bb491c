#include "app/WorkspaceBreadcrumbs.h"

#include "appstate/AppState.h"
#include "monitoring/HostInventoryService.h"
#include "workspace/SessionFingerprintService.h"
#include "workspace/SessionIconLook.h"

#include <QFileInfo>

namespace obre {

namespace {

using Item = WorkspaceBreadcrumbItem;
using Action = WorkspaceBreadcrumbAction;

Item inert(const QString &id, const QString &title, std::optional<QString> icon, bool isLast)
{
    Item item;
    item.id = id;
    item.title = title;
    item.icon = std::move(icon);
    item.isLast = isLast;
    return item;
}

Item environmentCrumb(const Session &s)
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

Item sessionCrumb(const Session &s, bool isLast)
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

QString idText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces);
}

QString localName(const Session &s)
{
    return s.type == SessionType::local ? QStringLiteral("My Computer") : s.name;
}

} // namespace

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
    const WorkspaceTab &t = *selected;
    const Session &s = t.session;
    const Item sessions = sectionCrumb(SidebarSection::sessions);
    const Item files = sectionCrumb(SidebarSection::files);
    switch (t.kind) {
    case TabKind::terminal:
        return {sessions, environmentCrumb(s), sessionCrumb(s, false),
                inert(QStringLiteral("kind"), QStringLiteral("Terminal"), QStringLiteral("terminal"), true)};
    case TabKind::sftp:
        return {files, environmentCrumb(s), sessionCrumb(s, true)};
    case TabKind::localFiles:
        return {files,
                inert(QStringLiteral("local-finder-") + idText(s.id), QStringLiteral("My Files"),
                      QStringLiteral("applelogo"), true)};
    case TabKind::web: {
        QString title = QStringLiteral("Web Tab");
        if (const WebTabData *web = t.web()) {
            if (web->pageTitle && !web->pageTitle->isEmpty())
                title = *web->pageTitle;
            else if (web->url && !web->url->host().isEmpty())
                title = web->url->host();
        }
        Item item = inert(QStringLiteral("web-") + idText(t.id), title, QStringLiteral("globe"), true);
        item.action = Action{Action::Kind::openTab, SidebarSection::sessions, t.id};
        return {sessions, item};
    }
    case TabKind::dashboard:
        return {sessions,
                inert(QStringLiteral("dashboard-") + idText(s.id), localName(s) + QStringLiteral(" Dashboard"),
                      QStringLiteral("chart.bar.fill"), false)};
    case TabKind::kubernetes: {
        Item item = inert(QStringLiteral("k8s-") + idText(s.id), s.name, std::nullopt, false);
        item.iconAsset = QStringLiteral("KubernetesLogo");
        return {sessions, item};
    }
    case TabKind::kubernetesYAML: {
        const KubernetesYAMLTabData *yaml = t.yaml();
        const QString cluster = yaml && yaml->clusterName ? *yaml->clusterName : QStringLiteral("cluster");
        const QString kind = yaml && yaml->resourceKind ? *yaml->resourceKind : QStringLiteral("Resource");
        const QString name = yaml && yaml->resourceName ? *yaml->resourceName : QString();
        Item clusterItem = inert(QStringLiteral("k8s-yaml-cluster-") + cluster, cluster, std::nullopt, false);
        clusterItem.iconAsset = QStringLiteral("KubernetesLogo");
        return {sessions, clusterItem,
                inert(QStringLiteral("k8s-yaml-") + idText(t.id), kind + QStringLiteral(" · ") + name,
                      QStringLiteral("doc.text"), true)};
    }
    case TabKind::localTextFile: {
        const LocalTextFileTabData *file = t.textFile();
        const QString title = file && file->path && !file->path->isEmpty() ? QFileInfo(*file->path).fileName()
                                                                           : QStringLiteral("Untitled");
        return {sessions,
                inert(QStringLiteral("local-mac"), QStringLiteral("My Computer"), QStringLiteral("applelogo"), false),
                inert(QStringLiteral("local-text-file-") + idText(t.id), title, QStringLiteral("doc.plaintext"), true)};
    }
    case TabKind::rdp:
        return {sessions, inert(QStringLiteral("rdp-") + idText(s.id), localName(s), QStringLiteral("display"), false)};
    }
    return {sessions};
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
