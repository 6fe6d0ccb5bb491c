/*
 * Draws the session list's rows for clusters, their inline trees, Files and Connectivity, and
 * gives the heights of the first three. Each paint function reads the row from the index's
 * SessionListModel roles, fills a background for active, hovered or plain, and places the parts at
 * fixed pixel offsets from the row's edges. The rectangles of the star and the close button are
 * also what the panel tests clicks against, so a part is hit where it is drawn. Nothing is kept
 * between calls.
 */
#include "sessionlist/ui/ClusterRowPainter.h"

#include "core/ClusterConnectionVisualState.h"
#include "kubernetes/connection/CloudProviderDetection.h"
#include "kubernetes/ui/ClusterStatusDot.h"
#include "kubernetes/ui/diagnostics/K8sProviderIcon.h"
#include "platform/ui/Symbols.h"
#include "sessionlist/ConnectivityRows.h"
#include "sessionlist/SessionListModel.h"

#include <QPainter>

#include <cmath>

namespace obre::ClusterRowPainter {

namespace {

const QColor orange(QStringLiteral("#F97316"));
const QColor amber(QStringLiteral("#F59E0B"));
const QColor hoverFill(QStringLiteral("#33373E"));
const QColor greyText(QStringLiteral("#6E6E6E"));

// Takes the colour by value, so the shared constants above stay as they are; `a` runs from 0
// (clear) to 1 (opaque).
QColor alpha(QColor color, double a)
{
    color.setAlphaF(float(a));
    return color;
}

// QFont takes whole pixel sizes, so a fraction is rounded half up: the 12.5 asked for by the
// tree's section rows becomes 13. A `spacing` of 0 leaves the font's letter spacing alone.
QFont rowFont(double pixelSize, QFont::Weight weight, double spacing = 0)
{
    QFont f;
    f.setPixelSize(int(pixelSize + 0.5));
    f.setWeight(weight);
    if (spacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return f;
}

} // namespace

int clusterRowHeight()
{
    return 6 + 21 + 6; // the provider badge, the row's tallest part, with 6 above and below
}

int filesRowHeight()
{
    return 26;
}

// Has to agree with paintTreeRow, which wraps a child's title inside the row's height less 8: more
// than 25 characters get 40 pixels, so 32 for two lines, and fewer get 30, so 22 for one. The test
// counts characters and doesn't measure them.
int treeRowHeight(const QModelIndex &index)
{
    const auto row = index.data(SessionListModel::TreeRowRole).value<InlineTreeRow>();
    switch (row.kind) {
    case InlineTreeRow::Kind::gap:
        return 4;
    case InlineTreeRow::Kind::child:
        return title(row.resource).size() > 25 ? 40 : 30;
    case InlineTreeRow::Kind::flat:
    case InlineTreeRow::Kind::expander:
        break;
    }
    return 32;
}

// Counted from the right edge: margin 12, dot 12, gap 6, chevron 9, gap 6, then the star's own 12.
// In a row 300 wide starting at 0, right() is 299 and the star starts at 299 - 57 = 242.
// paintCluster steps through the same widths, so a change here needs one there.
QRect clusterStar(const QRect &rowRect)
{
    return QRect(rowRect.right() - 12 - 12 - 6 - 9 - 6 - 12, rowRect.center().y() - 6, 12, 12);
}

QRect clusterDot(const QRect &rowRect)
{
    return QRect(rowRect.right() - 12 - 12, rowRect.center().y() - 6, 12, 12);
}

// The panel tests clicks against this whole square, whether or not the row is hovered, while the
// cross itself is painted on hover only.
QRect filesCloseButton(const QRect &rowRect)
{
    return QRect(rowRect.right() - 12 - 4 - 14, rowRect.center().y() - 7, 14, 14);
}

// Tries whole pixel sizes downwards and keeps the first that fits. From 13 the floor is
// ceil(10.66) = 11, so 13, 12 and 11 are tried, and 11 stays when none fits. The font must have a
// pixel size: pixelSize() is -1 for one set in points.
QFont shrunkToFit(QFont font, const QString &text, int width)
{
    const int fullSize = font.pixelSize();
    const int smallest = int(std::ceil(fullSize * 0.82));
    for (int size = fullSize; size >= smallest; --size) {
        font.setPixelSize(size);
        if (QFontMetrics(font).horizontalAdvance(text) <= width)
            break;
    }
    return font;
}

QFont clusterNameFont(const QString &name, int width, bool selected)
{
    return shrunkToFit(rowFont(13, selected ? QFont::DemiBold : QFont::Medium, -0.2), name, width);
}

// `x` moves in from the left and `right` from the other side, and the name gets what is left
// between them. In a row 300 wide starting at 0, x ends at 41 and right at 236, which leaves 195
// pixels.
void paintCluster(QPainter *p, const QRect &rect, const QModelIndex &index, bool hovered,
                  ClusterConnectionVisualState status, double pulse, const std::optional<ClusterDotChange> &change)
{
    const auto cluster = index.data(SessionListModel::ClusterRole).value<KubernetesClusterRecord>();
    const bool selected = index.data(SessionListModel::ActiveRole).toBool();
    const bool expanded = index.data(SessionListModel::ExpandedRole).toBool();
    p->fillRect(rect, selected ? alpha(orange, 0.10) : hovered ? hoverFill : QColor(QStringLiteral("#191A1B")));
    p->fillRect(QRect(rect.left(), rect.top(), 2, rect.height()),
                selected ? amber : alpha(QColor(environmentColorHex(cluster.environmentId)), 0.55));
    const int cy = rect.center().y();
    int x = rect.left() + 12;
    // Dims the provider's mark alone; the opacity goes back to 1 right after it, or the dot, the
    // chevron and the name would fade too.
    p->setOpacity(selected ? 1.0 : 0.65);
    paintClusterMark(*p, resolvedCloudProvider(cluster), QRectF(x, cy - 10.5, 21, 21));
    p->setOpacity(1.0);
    x += 21 + 8;
    int right = rect.right() - 12;
    ClusterStatusDot::paint(*p, QRectF(clusterDot(rect)).center(), status, pulse, change);
    right -= 12 + 6;
    Symbols::icon(expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
                  selected ? alpha(orange, 0.7) : greyText)
        .paint(p, QRect(right - 9, cy - 4, 9, 9));
    right -= 9 + 6;
    // The star's room is taken off below even when no star is drawn, so the name doesn't change
    // its width or font size as the mouse enters the row.
    if (cluster.isStarred || hovered)
        Symbols::icon(cluster.isStarred ? QStringLiteral("star.fill") : QStringLiteral("star"),
                      cluster.isStarred ? amber : greyText)
            .paint(p, clusterStar(rect));
    right -= 12 + 6;
    const int width = right - x;
    // Shrinking comes first; the ellipsis appears only for a name that is too wide even at the
    // smallest size.
    const QFont f = clusterNameFont(cluster.contextName, width, selected);
    p->setFont(f);
    p->setPen(selected ? QColor(Qt::white) : QColor(QStringLiteral("#E8E8E8")));
    p->drawText(QRect(x, rect.top(), width, rect.height()), Qt::AlignVCenter | Qt::AlignLeft,
                QFontMetrics(f).elidedText(cluster.contextName, Qt::ElideRight, width));
}

// The tree's vertical line is drawn piece by piece: each row paints its own stretch at the same x,
// so neighbouring rows have to agree on spineX and on reaching their full height.
void paintTreeRow(QPainter *p, const QRect &rect, const QModelIndex &index, bool hovered,
                  std::optional<double> chevronTurn)
{
    constexpr int spineX = 30;
    constexpr int branchEndX = 51;
    constexpr int childIndent = 56;
    const auto row = index.data(SessionListModel::TreeRowRole).value<InlineTreeRow>();
    p->fillRect(rect, QColor(QStringLiteral("#191A1B")));
    p->fillRect(rect, QColor(0x19, 0x1A, 0x1B, 64));
    const QColor spine(row.spineColorHex);
    const int midY = rect.top() + (rect.height() + 1) / 2;
    const QPen spinePen(spine, 1.5);
    switch (row.kind) {
    case InlineTreeRow::Kind::gap:
        p->setPen(spinePen);
        // QRect::bottom() is the last pixel row inside, so the line goes one further to meet the
        // next row's piece without a gap.
        p->drawLine(QPointF(rect.left() + spineX, rect.top()), QPointF(rect.left() + spineX, rect.bottom() + 1));
        p->setPen(QPen(QColor(255, 255, 255, 13), 0.5));
        p->drawLine(QPointF(rect.left() + childIndent, midY), QPointF(rect.right() - 10, midY));
        return;
    case InlineTreeRow::Kind::flat:
    case InlineTreeRow::Kind::expander: {
        if (row.isActive)
            p->fillRect(rect, alpha(orange, 0.14));
        else if (hovered)
            p->fillRect(rect, hoverFill);
        // A hairline under the cluster's row opens the tree, whose first row is the flat Overview.
        if (row.kind == InlineTreeRow::Kind::flat && row.section == K8sSection::overview) {
            p->save();
            p->setRenderHint(QPainter::Antialiasing);
            p->setPen(QPen(alpha(QColor(QStringLiteral("#34373F")), 0.4), 0.5));
            p->drawLine(QLineF(rect.left(), rect.top() + 0.25, rect.right() + 1, rect.top() + 0.25));
            p->restore();
        }
        int x = rect.left() + 18;
        if (row.kind == InlineTreeRow::Kind::expander) {
            // One chevron turned by 0° (right) to 90° (down), so that the turn can be shown.
            const QRect box(x, midY - 5, 10, 10);
            // Turning about the box's centre takes a move to the centre, the turn and the move
            // back; save and restore keep it from the drawing that follows.
            p->save();
            p->translate(QRectF(box).center());
            p->rotate(chevronTurn.value_or(row.isExpanded ? 90.0 : 0.0));
            p->translate(-QRectF(box).center());
            Symbols::icon(QStringLiteral("chevron.right"), QColor(255, 255, 255, 204)).paint(p, box);
            p->restore();
            // An open section starts the line at its own middle and runs it down to its children;
            // a closed one has nothing below to join.
            if (row.isExpanded) {
                p->setPen(spinePen);
                p->drawLine(QPointF(rect.left() + spineX, midY), QPointF(rect.left() + spineX, rect.bottom() + 1));
            }
        }
        // Flat rows step over the chevron's room too, so their icons line up with those of the
        // expanders.
        x += 10 + 5;
        Symbols::icon(icon(row.section), row.isActive ? orange : QColor(255, 255, 255, 217))
            .paint(p, QRect(x, midY - 6, 13, 13));
        x += 13 + 5;
        const bool strong = row.kind == InlineTreeRow::Kind::expander || row.isActive;
        p->setFont(rowFont(12.5, strong ? QFont::DemiBold : QFont::Medium, -0.15));
        p->setPen(row.isActive || row.kind == InlineTreeRow::Kind::expander ? QColor(Qt::white)
                                                                            : QColor(255, 255, 255, 242));
        p->drawText(QRect(x, rect.top(), rect.right() - 10 - x, rect.height()),
                    Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, title(row.section));
        return;
    }
    case InlineTreeRow::Kind::child: {
        if (row.isActive)
            p->fillRect(rect, alpha(orange, 0.14));
        else if (hovered)
            p->fillRect(rect, hoverFill);
        // The last child's line stops at its middle, where the branch leaves, and so closes the
        // tree with a corner.
        p->setPen(spinePen);
        p->drawLine(QPointF(rect.left() + spineX, rect.top()),
                    QPointF(rect.left() + spineX, row.isLast ? midY : rect.bottom() + 1));
        p->drawLine(QPointF(rect.left() + spineX, midY), QPointF(rect.left() + branchEndX, midY));
        p->setFont(rowFont(12, row.isActive ? QFont::DemiBold : QFont::Medium, -0.1));
        p->setPen(row.isActive ? QColor(Qt::white) : QColor(255, 255, 255, 235));
        const int x = rect.left() + childIndent;
        p->drawText(QRect(x, rect.top() + 4, rect.right() - 12 - x, rect.height() - 8),
                    Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, title(row.resource));
        return;
    }
    }
}

namespace {

// The family of rows under a session or cluster: indent, icon, text and, when active, the
// accent's fill and edge bar. Returns where the text ends.
int paintChildRow(QPainter *p, const QRect &rect, bool active, bool hovered, const QString &symbol, const QString &text,
                  int indent = 22, const QColor &accent = amber)
{
    p->fillRect(rect, active ? alpha(accent, 0.10) : hovered ? hoverFill : QColor(QStringLiteral("#191A1B")));
    if (active)
        p->fillRect(QRect(rect.left(), rect.top(), 2, rect.height()), accent);
    const int cy = rect.center().y();
    // With the default indent of 22 the symbol's box starts at 12 + 22 + 8 = 42 and the text at
    // 64; a cluster's Connectivity row, with 32, starts both 10 further in.
    int x = rect.left() + 12 + indent + 8;
    // An 11-point symbol centred in its 14-point box.
    Symbols::icon(symbol, active ? accent : QColor(QStringLiteral("#A0A0A0"))).paint(p, QRect(x + 1, cy - 5, 11, 11));
    x += 14 + 8;
    const QFont f = rowFont(12, active ? QFont::DemiBold : QFont::Medium);
    p->setFont(f);
    p->setPen(active ? QColor(QStringLiteral("#E8E8E8")) : alpha(QColor(QStringLiteral("#E8E8E8")), 0.85));
    p->drawText(QRect(x, rect.top(), rect.width(), rect.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
    return x + QFontMetrics(f).horizontalAdvance(text);
}

} // namespace

void paintFiles(QPainter *p, const QRect &rect, const QModelIndex &index, bool hovered)
{
    paintChildRow(p, rect, index.data(SessionListModel::ActiveRole).toBool(), hovered, QStringLiteral("folder.fill"),
                  QStringLiteral("Files"));
    // The 14-pixel click square, cut by 2 and 3 on opposite sides, leaves a 9-pixel cross.
    if (hovered)
        Symbols::icon(QStringLiteral("xmark"), greyText).paint(p, filesCloseButton(rect).adjusted(2, 2, -3, -3));
}

void paintConnectivity(QPainter *p, const QRect &rect, const QModelIndex &index, bool hovered)
{
    // A cluster's row stands further in and takes the colour of the place it is listed in.
    const bool ofCluster =
        SessionListModel::RowKind(index.data(SessionListModel::KindRole).toInt())
        == SessionListModel::RowKind::clusterConnectivity;
    const int end = paintChildRow(
        p, rect, index.data(SessionListModel::ActiveRole).toBool(), hovered,
        QStringLiteral("point.3.connected.trianglepath.dotted"), QStringLiteral("Connectivity"), ofCluster ? 32 : 22,
        ofCluster ? QColor::fromString(index.data(SessionListModel::ColorRole).toString()) : amber);
    // Without a text there is no capsule, and the row ends with its label.
    const auto badge = connectivityBadgeText(index.data(SessionListModel::RunningRole).toInt(),
                                             index.data(SessionListModel::CountRole).toInt());
    if (!badge)
        return;
    const QFont f = rowFont(9, QFont::DemiBold);
    const QFontMetrics metrics(f);
    // Placed 8 pixels after the label's measured end, with 5 pixels on either side of the text; a
    // radius of half the height makes the ends round.
    const QRect capsule(end + 8, rect.center().y() - metrics.height() / 2 - 1, metrics.horizontalAdvance(*badge) + 10,
                        metrics.height() + 2);
    p->setPen(Qt::NoPen);
    p->setBrush(alpha(QColor(QStringLiteral("#34373F")), 0.4));
    p->drawRoundedRect(capsule, capsule.height() / 2.0, capsule.height() / 2.0);
    p->setFont(f);
    p->setPen(greyText);
    p->drawText(capsule, Qt::AlignCenter, *badge);
}

} // namespace obre::ClusterRowPainter
