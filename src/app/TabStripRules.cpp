/*
 * Decides what the tab strip, its context menu and the split panes show, computing plain values
 * from the tabs, the selection and the split. A chip's width becomes a density first, and padding,
 * badge and badge look follow from that density. Facts about a kind come from the built-in tab
 * kind registry, so most rules here ask for a trait instead of naming kinds. Nothing is remembered
 * between calls.
 */
#include "app/TabStripRules.h"

#include "kubernetes/connection/CloudProviderDetection.h"
#include "modules/TabKinds.h"
#include "monitoring/SessionFingerprint.h"
#include "monitoring/SessionIconLook.h"

#include <algorithm>

namespace obre {

// The limits are inclusive and tested from the widest down: 175 is wide, 174 regular, 130 compact,
// 72 narrow and 71 shows the icon only.
ChipDensity chipDensity(double w)
{
    if (w >= 175)
        return ChipDensity::wide;
    if (w >= 145)
        return ChipDensity::regular;
    if (w >= 120)
        return ChipDensity::compact;
    if (w >= 72)
        return ChipDensity::narrow;
    return ChipDensity::iconOnly;
}

// Pinning tightens only the two widest densities; from compact down both states share one value.
int chipLeadingPadding(ChipDensity density, bool isPinned)
{
    switch (density) {
    case ChipDensity::wide:
        return isPinned ? 10 : 14;
    case ChipDensity::regular:
        return isPinned ? 8 : 10;
    case ChipDensity::compact:
        return 8;
    case ChipDensity::narrow:
        return 6;
    case ChipDensity::iconOnly:
        return 0;
    }
    return 0;
}

namespace {

// The environment label a cluster's or YAML editor's tab, or a program tab reaching a cluster,
// carries in place of its placeholder session's: an object of a PROD cluster never reads LOCAL.
std::optional<QString> tabEnvironmentLabel(const WorkspaceTab &tab)
{
    // The cluster's own label is asked for before the terminal's. A tab with neither returns none,
    // and the callers then use the session's values.
    if (const KubernetesClusterRef *cluster = tab.cluster(); cluster && cluster->environmentLabel)
        return cluster->environmentLabel;
    if (const auto *terminal = std::get_if<TerminalTabData>(&tab.data); terminal && terminal->environmentLabel)
        return terminal->environmentLabel;
    return std::nullopt;
}

} // namespace

QString chipEnvironmentColorHex(const WorkspaceTab &tab)
{
    // The label has to equal an environment's display name exactly. One that matches none falls
    // through to the session's colour.
    if (const std::optional<QString> label = tabEnvironmentLabel(tab))
        for (const EnvironmentID environment : allEnvironments)
            if (displayName(environment) == *label)
                return environmentColorHex(environment);
    return tab.session.environmentColorHex();
}

QString chipBadgeText(const WorkspaceTab &tab, ChipDensity density)
{
    // A chip that shows a page gets no badge at any density.
    if (TabKindRegistry::builtIn().of(tab.kind()).showsPageInChip())
        return {};
    // A cluster's tab carries a placeholder session; its badge is the cluster's environment.
    // So does a program tab that reaches a cluster.
    const QString group = tabEnvironmentLabel(tab).value_or(tab.session.sidebarGroupName());
    switch (density) {
    case ChipDensity::wide:
    case ChipDensity::regular:
        return group;
    case ChipDensity::compact:
        // The short forms are chosen by exact name, so "PROD" becomes PRD.
        if (group == QLatin1String("LOCAL"))
            return QStringLiteral("LCL");
        if (group == QLatin1String("STAGING"))
            return QStringLiteral("STG");
        if (group == QLatin1String("PROD"))
            return QStringLiteral("PRD");
        // Any other group, a custom one included, reads DEV at this density, while the wider chips
        // show its full name.
        return QStringLiteral("DEV");
    case ChipDensity::narrow:
    case ChipDensity::iconOnly:
        return {};
    }
    return {};
}

// Every density below wide shares the smaller look. It is returned for narrow and icon-only chips
// too, although chipBadgeText() gives those no text. The values are positional and must follow the
// member order of ChipBadgeLook.
ChipBadgeLook chipBadgeLook(ChipDensity density, bool isActive)
{
    if (density == ChipDensity::wide)
        return {8, isActive ? 0.9 : 0.55, isActive ? 0.18 : 0.1, 4, 2, 3};
    return {7, isActive ? 0.85 : 0.5, isActive ? 0.16 : 0.09, 3, 1.5, 2};
}

// Parts are joined by single spaces and empty ones are left out. A file tab with subgroup web,
// title db1, no detail and subtitle root@db1 reads "web/ db1 (Files) [root@db1]".
QString chipTooltip(const WorkspaceTab &tab)
{
    const TabDisplayInfo info = tab.displayInfo();
    QStringList parts;
    if (!tab.session.subgroup.isEmpty())
        parts << tab.session.subgroup + u'/';
    parts << info.title;
    if (TabKindRegistry::builtIn().of(tab.kind()).browsesFiles())
        parts << QStringLiteral("(Files)");
    if (info.detail && !info.detail->isEmpty())
        parts << u'(' + *info.detail + u')';
    if (!info.subtitle.isEmpty())
        parts << u'[' + info.subtitle + u']';
    return parts.join(u' ');
}

// chipSymbol is optional in a descriptor; calling it unset would throw, so the kind's fixed icon
// is used instead.
QString tabSymbol(const WorkspaceTab &tab)
{
    const TabKindDescriptor &kind = TabKindRegistry::builtIn().of(tab.kind());
    return kind.chipSymbol ? kind.chipSymbol(tab) : kind.icon;
}

int ChipIcon::side(bool iconOnly) const
{
    switch (kind) {
    case Kind::providerLogo:
    case Kind::kubernetesLogo:
        return iconOnly ? 18 : 15;
    case Kind::distroLogo:
        return iconOnly ? 14 : 11;
    case Kind::fileManager:
        return iconOnly ? 20 : 18;
    case Kind::windowsLogo:
        return iconOnly ? 16 : 14;
    // Plain symbols share the final return with any value outside the enumerators.
    case Kind::symbol:
        break;
    }
    return iconOnly ? 13 : 11;
}

// Answers for a cluster's own tab and for a program tab that runs in a cluster. An ordinary
// terminal carries no cluster id and gives none.
std::optional<QUuid> chipClusterId(const WorkspaceTab &tab)
{
    if (const KubernetesTabData *cluster = tab.kubernetes())
        return cluster->cluster.id;
    if (const auto *terminal = std::get_if<TerminalTabData>(&tab.data))
        return terminal->kubernetesClusterId;
    return std::nullopt;
}

// The empty name for openshift makes both icon functions pass over the provider logo. chipIcon()
// then shows a cluster tab's own symbol, because the provider isn't generic, while splitChipIcon()
// shows the Kubernetes logo.
QString providerLogoName(KubernetesClusterRecord::CloudProvider provider)
{
    return provider == KubernetesClusterRecord::CloudProvider::openshift ? QString() : providerIconName(provider);
}

// The cases run from the most specific mark to the plain symbol and the first match wins, so their
// order is the rule.
ChipIcon chipIcon(const WorkspaceTab &tab, KubernetesClusterRecord::CloudProvider provider,
                  const SessionFingerprint *fingerprint, const HostInventory *inventory,
                  const std::function<bool(const QString &)> &hasMark)
{
    using K = ChipIcon::Kind;
    const bool reachesCluster = chipClusterId(tab).has_value();
    // A provider passed along with a tab that reaches no cluster is ignored by treating it as
    // generic.
    if (!reachesCluster)
        provider = KubernetesClusterRecord::CloudProvider::generic;
    // hasMark tells whether the logo can be drawn; without it the search goes on instead of
    // leaving the chip blank.
    if (const QString logo = providerLogoName(provider); !logo.isEmpty() && hasMark(logo))
        return {K::providerLogo, logo};
    const bool terminal = tab.kind() == TabKind::terminal;
    // Comes before the distro logo, so a shell in a pod of a generic cluster is marked by its
    // cluster and not by the system it runs.
    if ((tab.kind() == TabKind::kubernetes || (terminal && reachesCluster))
        && provider == KubernetesClusterRecord::CloudProvider::generic)
        return {K::kubernetesLogo, QStringLiteral("KubernetesLogo")};
    // Only terminals are marked by distribution; when no asset name is found, the later cases
    // still apply.
    if (terminal)
        if (const std::optional<QString> distro = distroIconAssetName(inventory))
            return {K::distroLogo, *distro};
    if (tab.kind() == TabKind::localFiles)
        return {K::fileManager, {}};
    if (tab.session.type == SessionType::rdp)
        return {K::windowsLogo, {}};
    // Only a terminal's symbol takes the fingerprint and the inventory into account; other kinds
    // use the symbol they declare.
    if (terminal)
        return {K::symbol, sessionSymbolName(tab.session, fingerprint, inventory)};
    return {K::symbol, tabSymbol(tab)};
}

// A shorter choice than chipIcon(): it knows no distribution, Windows or fingerprint marks, so a
// terminal outside a cluster gets its kind's symbol.
ChipIcon splitChipIcon(const WorkspaceTab &tab, KubernetesClusterRecord::CloudProvider provider,
                       const std::function<bool(const QString &)> &hasMark)
{
    using K = ChipIcon::Kind;
    const bool clusterKind = tab.kind() == TabKind::kubernetes
        || (tab.kind() == TabKind::terminal && chipClusterId(tab).has_value());
    if (clusterKind) {
        // A cluster tab ends in one of two logos. The Kubernetes logo covers a provider without a
        // name or without a drawable mark.
        const QString logo = chipClusterId(tab) ? providerLogoName(provider) : QString();
        if (!logo.isEmpty() && hasMark(logo))
            return {K::providerLogo, logo};
        return {K::kubernetesLogo, QStringLiteral("KubernetesLogo")};
    }
    if (tab.kind() == TabKind::localFiles)
        return {K::fileManager, {}};
    return {K::symbol, tabSymbol(tab)};
}

// A terminal's tint can depend on what was detected about its host; for other kinds it is the
// declared tint or the group's colour.
QString chipTint(const WorkspaceTab &tab, const QString &groupColor, const SessionFingerprint *fingerprint)
{
    if (tab.kind() == TabKind::terminal)
        return sessionIconTint(tab.session, groupColor, fingerprint);
    return tabTint(tab, groupColor);
}

// Returns one item per tab in tab order, the hidden right pane included, so item positions and tab
// indexes agree. With tabs A, B, C, a split of A and B, and B selected, A is the active group, B
// is hidden, and C has prevIsActive set.
QList<StripItem> stripItems(const QList<WorkspaceTab> &tabs, const std::optional<QUuid> &selected,
                            const std::optional<SplitPaneState> &split)
{
    QList<StripItem> items;
    const auto selects = [&](const QUuid &id) { return selected == id; };
    for (qsizetype i = 0; i < tabs.size(); ++i) {
        const WorkspaceTab &tab = tabs[i];
        StripItem item;
        item.index = i;
        item.tabId = tab.id;
        // Tested before the left pane. The item keeps its place but leaves both activity flags at
        // their defaults, since the pair is represented by the group's item.
        if (split && split->rightSessionId == tab.id) {
            item.kind = StripItem::Kind::hiddenRightPane;
            items.append(item);
            continue;
        }
        if (split && split->leftSessionId == tab.id) {
            item.kind = StripItem::Kind::splitGroup;
            // The right tab is named only while it is among the given tabs, so the group never
            // points to a tab the strip doesn't have.
            if (split->rightSessionId && std::any_of(tabs.cbegin(), tabs.cend(), [&](const WorkspaceTab &t) {
                    return t.id == split->rightSessionId;
                }))
                item.rightTabId = split->rightSessionId;
            // The leading test matters: with no selection and an empty right pane, both optionals
            // are empty and would compare equal, marking the group active.
            item.isActive = selected && (selects(tab.id) || selected == split->rightSessionId);
            item.prevIsActive = i >= 1 && selects(tabs[i - 1].id);
        } else {
            item.isActive = selects(tab.id);
            if (i >= 1) {
                const QUuid &previous = tabs[i - 1].id;
                // The preceding tab is hidden inside the group, so the group's activity counts
                // instead: either of its panes being selected is enough.
                if (split && split->rightSessionId == previous)
                    item.prevIsActive =
                        selected && (selects(split->leftSessionId) || selected == split->rightSessionId);
                else
                    item.prevIsActive = selects(previous);
            }
        }
        items.append(item);
    }
    return items;
}

// The dragged tab takes the target's position. In [a, b, c], dragging a onto c gives [b, c, a],
// and dragging c onto a gives [c, a, b]. An unknown id or a drop on itself returns the order
// unchanged.
QList<QUuid> reorderedTabs(const QList<QUuid> &ids, const QUuid &dragged, const QUuid &target)
{
    const qsizetype from = ids.indexOf(dragged);
    const qsizetype to = ids.indexOf(target);
    if (from < 0 || to < 0 || from == to)
        return ids;
    QList<QUuid> result = ids;
    result.move(from, to);
    return result;
}

// Two ways of withholding an action are used: entries that would make no sense for the kind are
// left out, while reload, duplicate and the close entries stay in place and are disabled.
QList<TabMenuItem> tabMenuItems(const WorkspaceTab &tab, qsizetype index, qsizetype tabCount, bool isPinned,
                                const std::optional<QString> &nestedHost)
{
    using A = TabMenuAction;
    const TabKindDescriptor &kind = TabKindRegistry::builtIn().of(tab.kind());
    const SessionType type = tab.session.type;
    const bool fileTab = kind.browsesFiles();
    QList<TabMenuItem> items;
    const auto add = [&](A action, const QString &title, const char *symbol, bool enabled = true,
                         bool destructive = false) {
        items.append({action, title, QString::fromLatin1(symbol), enabled, destructive});
    };
    add(A::newTabToTheRight, QStringLiteral("New Tab to the Right"), "rectangle.badge.plus");
    if (kind.splits)
        add(A::splitView, QStringLiteral("Split View with This Tab"), "rectangle.split.2x1");
    items.append({A::separator, {}, {}, true, false});
    // Enabled by the session type, so an ssh session's file browser is excluded explicitly.
    add(A::reload, QStringLiteral("Reload"), "arrow.clockwise", type == SessionType::ssh && !fileTab);
    // At most one of these branches adds entries. An ssh terminal can open files and, when a
    // nested host is known, attach to that host as well; a local terminal opens this computer's
    // files; a file tab offers the way back to a terminal.
    if (kind.isTerminal && type == SessionType::ssh) {
        add(A::openFiles, QStringLiteral("Open Files for This Host"), "folder");
        if (nestedHost)
            add(A::attachFiles, QStringLiteral("Attach Files to ") + *nestedHost, "folder.badge.plus");
    } else if (kind.isTerminal && type == SessionType::local) {
        add(A::openLocalFiles, QStringLiteral("Open Files for This Computer"), "folder");
    } else if (fileTab) {
        add(A::openTerminal, QStringLiteral("Open Terminal for This Host"), "terminal");
    }
    add(A::duplicate, QStringLiteral("Duplicate Session"), "plus.square.on.square", kind.duplicates);
    add(A::togglePin, isPinned ? QStringLiteral("Unpin Tab") : QStringLiteral("Pin Tab"),
        isPinned ? "pin.slash" : "pin");
    items.append({A::separator, {}, {}, true, false});
    // A pinned tab has to be unpinned before this entry can close it.
    add(A::close, QStringLiteral("Close Tab"), "xmark", !isPinned, true);
    add(A::closeOthers, QStringLiteral("Close Other Tabs"), "xmark.square", tabCount >= 2, true);
    // The last tab has nothing to its right: with three tabs the entry is enabled for indexes 0
    // and 1 and disabled for 2.
    add(A::closeToTheRight, QStringLiteral("Close Tabs to the Right"), "xmark.rectangle", index < tabCount - 1, true);
    return items;
}

// Names the production ssh shells an action would end. Only closing others, closing to the right
// and reload are considered; every other action, closing the single tab included, gives an empty
// list.
QStringList prodShellsEndedBy(TabMenuAction action, const QList<WorkspaceTab> &tabs, qsizetype index,
                              const QSet<QUuid> &pinned)
{
    QStringList names;
    // Only a terminal tab counts; a file browser on the same production session is not listed.
    const auto consider = [&](const WorkspaceTab &tab) {
        if (TabKindRegistry::builtIn().of(tab.kind()).isTerminal && tab.session.type == SessionType::ssh
            && tab.session.isProduction())
            names << tab.session.name;
    };
    // Needed before the loop: an index of -1 would put every tab to the right of it.
    if (index < 0 || index >= tabs.size())
        return names;
    for (qsizetype i = 0; i < tabs.size(); ++i) {
        // Pinned tabs are left out of both closing actions. With tabs a, b, c, index 0 and c
        // pinned, closing to the right considers b alone.
        const bool closes = !pinned.contains(tabs[i].id)
            && ((action == TabMenuAction::closeOthers && i != index)
                || (action == TabMenuAction::closeToTheRight && i > index));
        // Reload ends the shell of the tab itself, so pinning makes no difference there.
        if (closes || (action == TabMenuAction::reload && i == index))
            consider(tabs[i]);
    }
    return names;
}

// An empty tint in the descriptor means the kind has no colour of its own.
QString tabTint(const WorkspaceTab &tab, const QString &groupColor)
{
    const QString &tint = TabKindRegistry::builtIn().of(tab.kind()).chipTint;
    return tint.isEmpty() ? groupColor : tint;
}

// Returns the left pane, divider and right pane at full height, then the two pane bodies below
// their headers.
SplitPaneGeometry splitPaneGeometry(double fraction, double width, double height)
{
    const double ratio = SplitPaneState::clampedRatio(fraction, width);
    const double left = ratio * width;
    const double divider = SplitPaneState::dividerWidth;
    // The divider's width is taken from the right pane alone: at a ratio of 0.5 and a width of
    // 1000, the left pane gets 500 and the right one 500 less the divider. The lower bounds keep
    // tiny windows from producing negative sizes.
    const double right = std::max(0.0, width - left - divider);
    const double header = SplitPaneState::paneHeaderHeight;
    const double body = std::max(0.0, height - header);
    return {QRectF(0, 0, left, height), QRectF(left, 0, divider, height), QRectF(left + divider, 0, right, height),
            QRectF(0, header, left, body), QRectF(left + divider, header, right, body)};
}

// dx is the distance from where the drag began, not from the last move, so small steps don't add
// up errors. Starting at 0.5 with a width of 1000, a move of 100 gives 0.6 before clamping to the
// current width.
double draggedDividerFraction(double startFraction, double dx, double startWidth, double width)
{
    // Avoids dividing by zero when the drag began in an area without width; the start value is
    // returned as it is.
    if (startWidth <= 0)
        return startFraction;
    return SplitPaneState::clampedRatio(startFraction + dx / startWidth, width);
}

// Lists the tabs that may fill the right pane, in tab order. The tab on the left is skipped, but
// the one now on the right is still listed if it fits the mode.
QList<QUuid> splitCandidates(const QList<WorkspaceTab> &tabs, const SplitPaneState &split)
{
    QList<QUuid> ids;
    for (const WorkspaceTab &tab : tabs) {
        if (tab.id == split.leftSessionId)
            continue;
        const TabKindDescriptor &kind = TabKindRegistry::builtIn().of(tab.kind());
        bool offered = false;
        switch (split.mode) {
        case SplitPaneMode::terminal:
            offered =
                kind.isTerminal && (tab.session.type == SessionType::ssh || tab.session.type == SessionType::local);
            break;
        case SplitPaneMode::sftp:
            // Asks for remote directories, so a browser of this computer's files is not offered in
            // this mode.
            offered = kind.navigation == TabNavigation::remoteDirectories;
            break;
        case SplitPaneMode::tab:
            offered = kind.splits;
            break;
        }
        if (offered)
            ids.append(tab.id);
    }
    return ids;
}

// A terminal is described by its connection alone. Other kinds lead with their title, so a file
// browser and a shell on the same host can be told apart in the list.
QString splitCandidateDetail(const WorkspaceTab &tab)
{
    const TabKindDescriptor &kind = TabKindRegistry::builtIn().of(tab.kind());
    if (kind.isTerminal)
        return tab.session.connectionLabel();
    if (tab.session.type == SessionType::local)
        return kind.title + QStringLiteral(" on this device");
    return kind.title + QStringLiteral(" \u00b7 ") + tab.session.connectionLabel();
}

} // namespace obre
