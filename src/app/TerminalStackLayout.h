#pragma once

#include "modules/TabKinds.h"
#include "model/SplitPaneState.h"
#include "model/WorkspaceTab.h"
#include "terminal/TerminalContext.h"

#include <QHash>
#include <QList>
#include <QRectF>
#include <QUuid>

#include <optional>

namespace obre {

// The inputs of the terminal stack, compared as a whole: the stack is brought up to date only
// when they differ.
struct TerminalStackInputs {
    QList<WorkspaceTab> terminalTabs; // the terminal tabs, in strip order
    bool hasAnyTabs = false;
    std::optional<QUuid> selectedTabId;
    std::optional<SplitPaneState> splitState;
    SidebarSection sidebarSection = SidebarSection::sessions;
    QHash<QUuid, QUuid> reconnectTokens;
    bool isSidebarVisible = true;

    bool isSelectedTabInSplit() const;
    bool operator==(const TerminalStackInputs &) const = default;
};

// What fills a side of the split below its header.
enum class SplitPaneBody {
    beneath, // drawn under the overlay in the same rectangle: a terminal pane of the stack
    tabView, // the tab's own view, made for the pane and placed in it by the overlay
    empty,   // nothing: a remote desktop is shown only on its own
};
// A side's body by where its kind is placed outside a split; the cluster workspace stays
// the window's section content.
SplitPaneBody splitPaneBody(TabPlacement placement);

// Where one terminal pane goes, relative to the stack's top-left corner.
struct TerminalLayout {
    bool isVisible = false;
    QRectF frame;
    bool operator==(const TerminalLayout &) const = default;
};

TerminalLayout terminalLayout(const TerminalStackInputs &in, const QUuid &sessionId, double width, double height);
// An area, or a shown pane, narrower or lower than this is left as it is: a terminal sized to
// a sliver would tell its shell to reflow to a column or two.
inline constexpr double minTerminalLayoutDimension = 32;
// Whether the pane takes keyboard input (it may be visible without being active).
bool isTerminalActive(const TerminalStackInputs &in, const QUuid &sessionId);
// The tab whose terminal takes the keyboard when it becomes active: the selected tab, and in
// a terminal or tab split only while it is one of the split's sides. Both sides of a terminal
// split are active, but the keys go to the selected one.
std::optional<QUuid> terminalFocusTarget(const TerminalStackInputs &in);

// The host each terminal tab has moved on to with a nested ssh, by tab id; tabs still on
// their own connection, or inside a Kubernetes exec, container or local shell, have none.
QHash<QUuid, QString> nestedRuntimeHosts(const QHash<QUuid, TerminalContextStack> &stacks);

} // namespace obre
