/*
 * Decides where each terminal pane goes, whether it is active, and which tab gets the keyboard,
 * from one snapshot of inputs and without state. The split counts only while the selected tab is
 * one of its sides; otherwise the selected tab is laid out as if there were no split. Layout,
 * activity and focus share that one test, so they agree on when a split is on screen.
 */
#include "app/TerminalStackLayout.h"

#include <algorithm>

namespace obre {

bool TerminalStackInputs::isSelectedTabInSplit() const
{
    return splitState && selectedTabId &&
           (*selectedTabId == splitState->leftSessionId || splitState->rightSessionId == *selectedTabId);
}

TerminalLayout terminalLayout(const TerminalStackInputs &in, const QUuid &sessionId, double width, double height)
{
    const QRectF whole(0, 0, width, height);
    // With no tab selected the optional equals no id, so every terminal is hidden. Hidden panes
    // still get the whole area as their frame.
    if (!in.isSelectedTabInSplit())
        return {in.selectedTabId == sessionId, whole};
    const SplitPaneState &split = *in.splitState;
    if (split.mode == SplitPaneMode::sftp)
        return {false, whole};
    const double ratio = SplitPaneState::clampedRatio(split.dividerFraction, width);
    const double leftWidth = ratio * width;
    const double top = SplitPaneState::paneHeaderHeight;
    // The header's height comes off the pane, and the result is held at 1 or more, so a stack
    // lower than its header never gives an empty or negative rectangle.
    const double paneHeight = std::max(std::max(height - top, 0.0), 1.0);
    if (sessionId == split.leftSessionId)
        return {true, QRectF(0, top, std::max(leftWidth, 1.0), paneHeight)};
    // An open split without a right pane matches no id here, so the other terminals fall through
    // to hidden.
    if (split.rightSessionId == sessionId) {
        const double x = leftWidth + SplitPaneState::dividerWidth;
        return {true, QRectF(x, top, std::max(std::max(width - x, 0.0), 1.0), paneHeight)};
    }
    return {false, whole};
}

SplitPaneBody splitPaneBody(TabPlacement placement)
{
    switch (placement) {
    case TabPlacement::terminalStack:
    case TabPlacement::clusterWorkspace:
        return SplitPaneBody::beneath;
    case TabPlacement::rdpSession:
        return SplitPaneBody::empty;
    case TabPlacement::files:
    case TabPlacement::web:
    case TabPlacement::dashboards:
    case TabPlacement::yamlEditors:
    case TabPlacement::textFiles:
        break;
    }
    return SplitPaneBody::tabView;
}

bool isTerminalActive(const TerminalStackInputs &in, const QUuid &sessionId)
{
    const auto isTerminalTab = [&] {
        return std::any_of(in.terminalTabs.cbegin(), in.terminalTabs.cend(),
                           [&](const WorkspaceTab &tab) { return tab.id == sessionId; });
    };
    if (in.isSelectedTabInSplit()) {
        const SplitPaneState &split = *in.splitState;
        const bool inSplit = sessionId == split.leftSessionId || split.rightSessionId == sessionId;
        switch (split.mode) {
        case SplitPaneMode::sftp: return false;
        // In this mode one side may be another kind of tab, so just the selected side can be
        // active, and only if it is a terminal. The terminal mode below makes both sides active,
        // but only in the sessions section.
        case SplitPaneMode::tab: return in.selectedTabId == sessionId && isTerminalTab() && inSplit;
        case SplitPaneMode::terminal: return in.sidebarSection == SidebarSection::sessions && inSplit;
        }
    }
    return in.sidebarSection == SidebarSection::sessions && in.selectedTabId == sessionId && isTerminalTab();
}

std::optional<QUuid> terminalFocusTarget(const TerminalStackInputs &in)
{
    if (in.splitState && in.splitState->mode != SplitPaneMode::sftp && !in.isSelectedTabInSplit())
        return std::nullopt;
    return in.selectedTabId;
}

QHash<QUuid, QString> nestedRuntimeHosts(const QHash<QUuid, TerminalContextStack> &stacks)
{
    QHash<QUuid, QString> hosts;
    for (auto it = stacks.cbegin(); it != stacks.cend(); ++it) {
        // The innermost context decides, not any ssh hop below it: a container shell opened from a
        // nested ssh host gives no entry.
        const RuntimeContext &top = it->nested.isEmpty() ? it->transport : it->nested.last();
        if (top.id == it->transport.id)
            continue; // back on the tab's own connection
        if (top.kind.kind == RuntimeContextKind::Case::sshHost)
            hosts.insert(it.key(), top.kind.host);
    }
    return hosts;
}

} // namespace obre
