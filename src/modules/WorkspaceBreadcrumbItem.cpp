/*
 * Builds the breadcrumb items that tab kinds put together into their bar. Each function starts
 * from a default item and fills only the fields its crumb needs, so an unset optional means that
 * part is absent. The environment and inert crumbs have no action, while a section's crumb
 * switches the sidebar. Each id that is built here carries a prefix, which keeps the kinds of
 * crumb apart.
 */
#include "modules/WorkspaceBreadcrumbItem.h"

#include <utility>

namespace obre {

namespace {

using Item = WorkspaceBreadcrumbItem;
using Action = WorkspaceBreadcrumbAction;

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

QString crumbIdText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

WorkspaceBreadcrumbItem environmentCrumb(const Session &s)
{
    Item item;
    // The session's id is part of the crumb's id, so two sessions in one group still get different
    // ids.
    item.id = QStringLiteral("env-") + crumbIdText(s.id);
    item.title = s.sidebarGroupName();
    item.badge = item.title;
    item.badgeColor = s.environmentColorHex();
    if (s.type == SessionType::local || s.group == u"LOCAL")
        item.icon = QStringLiteral("applelogo");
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
    // A section without a row keeps an empty title and no icon, but still gets its id and action.
    for (const Row &row : rows)
        if (row.section == section) {
            item.title = QLatin1String(row.title);
            item.icon = QLatin1String(row.icon);
        }
    // The action's `id` stays null, as a section switch reads `section` alone.
    item.action = Action{Action::Kind::switchSection, section, {}};
    return item;
}

} // namespace obre
