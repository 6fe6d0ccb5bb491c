#pragma once

#include "kubernetes/connection/KubernetesClusterRecord.h"
#include "model/SplitPaneState.h"
#include "model/WorkspaceTab.h"

#include <QHash>
#include <QList>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace obre {

// How much a tab chip shows, by its width.
enum class ChipDensity { wide, regular, compact, narrow, iconOnly };
ChipDensity chipDensity(double tabWidth);
// The space before a chip's content.
int chipLeadingPadding(ChipDensity density, bool isPinned);
// The environment badge's text for the density: the group name, its short form, or none
// (narrow chips show a dot, icon-only chips nothing; web tabs never have one).
QString chipBadgeText(const WorkspaceTab &tab, ChipDensity density);
// How that badge's text box is drawn: wide chips larger than regular and compact ones.
struct ChipBadgeLook {
    int fontPixelSize = 0; // bold
    qreal textOpacity = 0; // of the environment colour
    qreal fillOpacity = 0;
    qreal padX = 0, padY = 0, cornerRadius = 0;
    bool operator==(const ChipBadgeLook &) const = default;
};
ChipBadgeLook chipBadgeLook(ChipDensity density, bool isActive);
// The colour of that badge: the environment's colour of the label a cluster's or program's tab
// carries, else its session's.
QString chipEnvironmentColorHex(const WorkspaceTab &tab);
// What a chip's tooltip says: subgroup path, title, "(Files)", "(detail)", "[badge]".
QString chipTooltip(const WorkspaceTab &tab);
// The symbol of a tab kind; terminal tabs by their session's type.
QString tabSymbol(const WorkspaceTab &tab);

struct HostInventory;
struct SessionFingerprint;

// What a chip's icon is, by the first rule that holds.
struct ChipIcon {
    enum class Kind {
        providerLogo,   // a managed cluster's provider ("aws", "GoogleCloud", "azure"), in its own colours
        kubernetesLogo, // a cluster of no known provider, in its own colours
        distroLogo,     // the host's distribution ("distro_ubuntu"), in the icon colour
        fileManager,    // this computer's files
        windowsLogo,    // a remote desktop, in windowsLogoTint
        symbol,         // a symbol of the icon set, in the icon colour
    };
    Kind kind = Kind::symbol;
    QString name; // the mark or the symbol; empty for the file manager and the Windows logo

    // The side of the square the icon is drawn in, on an icon-only chip or another.
    int side(bool iconOnly) const;
    bool operator==(const ChipIcon &) const = default;
};
inline const QString windowsLogoTint = QStringLiteral("#2A8CE0");

// The cluster a tab shows the provider of: a cluster's own tab, or a terminal that reaches one
// (a shell in a pod). None for every other tab.
std::optional<QUuid> chipClusterId(const WorkspaceTab &tab);
// The mark of a managed provider's logo; empty for openshift and generic clusters.
QString providerLogoName(KubernetesClusterRecord::CloudProvider provider);

// A chip's icon. `provider` is that of chipClusterId() (generic without one); `hasMark` tells
// whether a mark is bundled, a provider logo that is not falls through to the next rule.
ChipIcon chipIcon(const WorkspaceTab &tab, KubernetesClusterRecord::CloudProvider provider,
                  const SessionFingerprint *fingerprint, const HostInventory *inventory,
                  const std::function<bool(const QString &)> &hasMark);
// The icon of one half of a split-group chip: a cluster's provider logo or the Kubernetes logo,
// the file manager, else the kind's symbol (terminals by their session's type).
ChipIcon splitChipIcon(const WorkspaceTab &tab, KubernetesClusterRecord::CloudProvider provider,
                       const std::function<bool(const QString &)> &hasMark);
// A chip's tint: a terminal's follows its session's guessed device (`groupColor` as the default),
// every other kind as tabTint() says.
QString chipTint(const WorkspaceTab &tab, const QString &groupColor, const SessionFingerprint *fingerprint);

// One item of the strip's row, in tab order.
struct StripItem {
    enum class Kind { chip, splitGroup, hiddenRightPane };
    Kind kind = Kind::chip;
    qsizetype index = 0; // position in the tab list
    QUuid tabId;
    std::optional<QUuid> rightTabId; // split group: the right pane, when it is open
    bool isActive = false;
    bool prevIsActive = false;
    bool operator==(const StripItem &) const = default;
};
QList<StripItem> stripItems(const QList<WorkspaceTab> &tabs, const std::optional<QUuid> &selected,
                            const std::optional<SplitPaneState> &split);

// The tab ids after the dragged tab moved onto the target's place, the tabs in between shifted
// by one. Pinned tabs move like any other: only pinning puts them in front.
QList<QUuid> reorderedTabs(const QList<QUuid> &ids, const QUuid &dragged, const QUuid &target);

// The tab context menu, as built for one tab.
enum class TabMenuAction {
    newTabToTheRight,
    splitView,
    reload,
    openFiles,
    attachFiles,
    openLocalFiles,
    openTerminal,
    duplicate,
    togglePin,
    close,
    closeOthers,
    closeToTheRight,
    separator,
};
struct TabMenuItem {
    TabMenuAction action = TabMenuAction::separator;
    QString title;
    QString symbol;
    bool enabled = true;
    bool destructive = false;
    bool operator==(const TabMenuItem &) const = default;
};
QList<TabMenuItem> tabMenuItems(const WorkspaceTab &tab, qsizetype index, qsizetype tabCount, bool isPinned,
                                const std::optional<QString> &nestedHost);

// The live PROD shells (terminal tabs of production sessions) that a menu command would
// end: the ones it closes, or the tab itself for Reload. The names of their sessions.
QStringList prodShellsEndedBy(TabMenuAction action, const QList<WorkspaceTab> &tabs, qsizetype index,
                              const QSet<QUuid> &pinned);

// The tint of a tab's symbol; `groupColor` is its session's group colour.
QString tabTint(const WorkspaceTab &tab, const QString &groupColor);

// The panes of a split in a workspace of that size (the clamp applied).
struct SplitPaneGeometry {
    QRectF leftPane, divider, rightPane, leftContent, rightContent;
    bool operator==(const SplitPaneGeometry &) const = default;
};
SplitPaneGeometry splitPaneGeometry(double fraction, double width, double height);
// The fraction a divider drag of `dx` points gives, from the fraction and width where it
// started, clamped for the width the split has now.
double draggedDividerFraction(double startFraction, double dx, double startWidth, double width);

// The tabs a split's chooser offers for its right pane.
QList<QUuid> splitCandidates(const QList<WorkspaceTab> &tabs, const SplitPaneState &split);
// The line under a candidate's name: a terminal's connection; another kind of tab says what
// it is, so that a host's terminal and its files never read alike.
QString splitCandidateDetail(const WorkspaceTab &tab);

} // namespace obre
