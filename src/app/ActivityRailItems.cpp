#include "app/ActivityRailItems.h"

#include <algorithm>

namespace obre {

bool hasLiveTunnel(const QList<TunnelLifecycleState> &states)
{
    using C = TunnelLifecycleState::Case;
    return std::any_of(states.cbegin(), states.cend(), [](const TunnelLifecycleState &s) {
        return s.state == C::active || s.state == C::reconnecting;
    });
}

QString railBadgeText(int count)
{
    return count >= 100 ? QStringLiteral("99+") : QString::number(count);
}

QList<RailItem> railItems(const RailInputs &in)
{
    QList<RailItem> items;
    const auto add = [&](RailButton kind) {
        for (const SidebarSectionDescriptor &d : SidebarSectionRegistry::builtIn().all()) {
            if (d.rail != kind)
                continue;
            RailItem item;
            item.section = d.section;
            item.icon = d.icon;
            item.tooltip = d.title;
            item.isActive = in.section == d.section;
            item.isRunning = d.section == SidebarSection::tunnels && hasLiveTunnel(in.tunnelStates);
            if (d.section == SidebarSection::issues) {
                const int count = in.criticalIssues + in.warningIssues;
                if (count >= 1)
                    item.badgeCount = count;
                item.badgeColor = in.criticalIssues >= 1 ? QStringLiteral("#F87171") : QStringLiteral("#F59E0B");
            }
            items.append(item);
        }
    };
    add(RailButton::section);
    add(RailButton::tool);
    RailItem search;
    search.action = RailItem::Action::search;
    search.icon = QStringLiteral("magnifyingglass");
    search.tooltip = QStringLiteral("Search (Ctrl+Shift+F)");
    items.append(search);
    return items;
}

RailButtonColors railButtonColors(bool isActive, bool isRunning, bool isHovered)
{
    const QString accent = QStringLiteral("#F59E0B");
    const QString green = QString::fromLatin1(systemGreen);
    RailButtonColors c;
    if (isActive) {
        c.bar = isRunning ? green : accent;
        c.background = c.bar;
        c.backgroundOpacity = 0.08;
    } else if (isHovered) {
        c.background = QStringLiteral("#33373E");
    }
    c.symbol = isRunning ? green
        : isActive       ? accent
        : isHovered      ? QStringLiteral("#E8E8E8")
                         : QStringLiteral("#A0A0A0");
    return c;
}

} // namespace obre
