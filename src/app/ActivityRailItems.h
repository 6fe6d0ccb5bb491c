#pragma once

#include "modules/SidebarSections.h"
#include "model/TunnelLifecycleState.h"

#include <QList>
#include <QString>

#include <optional>

namespace obre {

// One button of the activity rail, as drawn.
struct RailItem {
    enum class Action { selectSection, search };
    Action action = Action::selectSection;
    SidebarSection section = SidebarSection::sessions; // for selectSection
    QString icon;
    QString tooltip;
    bool isActive = false;
    bool isRunning = false; // a tunnel is live (tunnels button only)
    std::optional<int> badgeCount;
    QString badgeColor = QStringLiteral("#F87171");
    bool operator==(const RailItem &) const = default;
};

struct RailInputs {
    SidebarSection section = SidebarSection::sessions;
    QList<TunnelLifecycleState> tunnelStates; // every tunnel of every source
    int criticalIssues = 0;
    int warningIssues = 0;
};

// The rail top to bottom: the registered section buttons, then the tool sections (issues,
// history), then search.
QList<RailItem> railItems(const RailInputs &in);

bool hasLiveTunnel(const QList<TunnelLifecycleState> &states);
// "99+" from 100 on.
QString railBadgeText(int count);

// Colours of a rail symbol and its frame for the button's state.
struct RailButtonColors {
    QString bar; // leading bar, empty when none
    QString symbol;
    QString background; // empty when clear
    double backgroundOpacity = 1;
    bool operator==(const RailButtonColors &) const = default;
};
RailButtonColors railButtonColors(bool isActive, bool isRunning, bool isHovered);

inline constexpr const char *systemGreen = "#34C759";

} // namespace obre
