/*
 * Draws the rows of the grouped session list and answers tooltip requests over their small
 * targets. The view asks sizeHint() for a height; paint() then applies any vertical shift and
 * hands the row to paintRow(), which picks a painter by the model's KindRole: sessions and headers
 * are drawn here, cluster, files and connectivity rows by ClusterRowPainter. A row's data comes
 * from model roles, while live state such as status, selection and pulse comes from callbacks that
 * may be unset. The dot and icon geometry of a session sits in functions that painting and
 * helpEvent() share, so picture and hit area move together.
 */
#include "sessionlist/ui/SessionRowDelegate.h"

#include "sessionlist/ui/WorkspaceColors.h"

#include "core/ClusterConnectionVisualState.h"
#include "kubernetes/ui/ClusterStatusDot.h"
#include "monitoring/ui/SessionIconView.h"
#include "platform/ui/Color.h"
#include "platform/ui/Symbols.h"
#include "sessionlist/SessionListModel.h"
#include "sessionlist/SessionRowLook.h"
#include "sessionlist/ui/ClusterRowPainter.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace obre {

namespace {

using Kind = SessionListModel::RowKind;

const QColor background(workspaceColors::surface);
const QColor primaryText(workspaceColors::primary);
const QColor secondaryText(workspaceColors::secondary);
const QColor dim(workspaceColors::muted);
const QColor rowBorder(workspaceColors::border);
// Used for the favourites header: its star, title and count badge. A starred session's own star
// takes the accent below instead.
const QColor favorite(QStringLiteral("#93C5FD"));
const QColor accent(QStringLiteral("#F59E0B"));

// Replaces the colour's own alpha rather than multiplying it. The colour comes by value, so the
// shared constants above stay opaque when a faded variant is taken from them.
QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

// Sizes are in pixels, matching the fixed row heights and offsets here; the family stays the
// application's default.
QFont font(int pixelSize, QFont::Weight weight)
{
    QFont f;
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

// A group's content: its guide 20 points in, 2 wide, then 6 before the rows; a subgroup's
// content has its own guide 12 points into that, then 6 before its rows.
constexpr int groupGuideLeft = 20;
// Works out to 28; the subgroup's guide then stands at 40 and its content at 48.
constexpr int groupContentLeft = groupGuideLeft + 2 + 6;
constexpr int subgroupGuideLeft = groupContentLeft + 12;
constexpr int subgroupContentLeft = subgroupGuideLeft + 2 + 6;
// A guide stops this short of the top and the bottom of the content it runs beside.
constexpr int guideInset = 4;

// A spacer is no header, so it does not by itself end a subgroup's guide; its indent decides that
// in guideSpan().
bool isHeader(Kind kind)
{
    return kind == Kind::favoritesHeader || kind == Kind::groupHeader || kind == Kind::subgroupHeader;
}

// The part of the row a guide covers: all of it, but for the inset at the top of the first row
// of its content and at the bottom of the last. A subgroup's content ends where a header or a
// row of the group's own level follows.
QRect guideSpan(const QModelIndex &index, const QRect &rect, int left, bool subgroupContent)
{
    // The result depends on the rows directly above and below, read from the model. A row
    // therefore needs repainting when a neighbour appears, goes or changes kind, even if its own
    // data stays the same.
    const QAbstractItemModel *model = index.model();
    // Gives nothing past either end of the list. Comparing that with a kind is false, so the
    // list's top row never counts as first content, while a missing row below does count as the
    // end.
    const auto kindAt = [model](int row) -> std::optional<Kind> {
        if (!model || row < 0 || row >= model->rowCount())
            return std::nullopt;
        return Kind(model->index(row, 0).data(SessionListModel::KindRole).toInt());
    };
    const std::optional<Kind> before = kindAt(index.row() - 1);
    const std::optional<Kind> after = kindAt(index.row() + 1);
    bool first = false;
    bool last = false;
    if (subgroupContent) {
        first = before == Kind::subgroupHeader;
        last = !after || isHeader(*after)
            || model->index(index.row() + 1, 0).data(SessionListModel::IndentRole).toInt() < 1;
    } else {
        // A subgroup header does not end the group's guide: the line runs on beside the subgroup,
        // down to the next group or favourites header or the end of the list.
        first = before == Kind::groupHeader || before == Kind::favoritesHeader;
        last = !after || *after == Kind::groupHeader || *after == Kind::favoritesHeader;
    }
    // QRect::bottom() is the last row of pixels inside, hence the + 1. A 40-high row at y 100 that
    // is both first and last gets a guide from 104 to 136, 32 high. An 8-high spacer in the same
    // position comes to 0, and the max() keeps anything shorter from going negative.
    const int top = rect.top() + (first ? guideInset : 0);
    const int bottom = rect.bottom() + 1 - (last ? guideInset : 0);
    return QRect(rect.left() + left, top, 2, std::max(0, bottom - top));
}

void paintGroupGuide(QPainter *p, const QRect &rect, const QModelIndex &index, const QColor &color)
{
    p->fillRect(guideSpan(index, rect, groupGuideLeft, false), withAlpha(color, 0.3));
}

// The guides beside a row of a group's content: the group's (or the favourites'), and the
// subgroup's for a row of a subgroup's content.
void paintGuides(QPainter *p, const QRect &rect, const QModelIndex &index)
{
    // The indent is 0 for a group's direct content, above 0 for a subgroup's and negative for a
    // row outside both, which gets no guide. ColorRole holds the colour of the innermost level, so
    // at indent 0 it is used for the group's guide, while deeper rows take the group's colour from
    // GroupColorRole.
    const int indent = index.data(SessionListModel::IndentRole).toInt();
    const QColor color = Color::fromHex(index.data(SessionListModel::ColorRole).toString());
    if (indent == 0) {
        paintGroupGuide(p, rect, index, color);
    } else if (indent > 0) {
        paintGroupGuide(p, rect, index, Color::fromHex(index.data(SessionListModel::GroupColorRole).toString()));
        p->fillRect(guideSpan(index, rect, subgroupGuideLeft, true), withAlpha(color, 0.15));
    }
}

// Where an entry of a group's or a subgroup's content starts: past the guides beside it.
int contentLeft(int indent)
{
    // Yields 28, 48 or 0. It must agree with the guides drawn by paintGuides(), or content would
    // cover them.
    return indent == 0 ? groupContentLeft : indent > 0 ? subgroupContentLeft : 0;
}

// A session's icon: 20 points in a 28-point frame.
constexpr int iconSide = 20;
constexpr int iconFrameSide = 28;
constexpr int bodyRightInset = 6;
constexpr int dotFrameSide = 12;
constexpr int starSide = 11;

// A capsule badge with its text, right-aligned at `right`; returns its left edge.
int paintBadge(QPainter *p, int right, int centerY, const QString &text, const QFont &f, const QColor &fg,
               const QColor &bg, int padX, int padY)
{
    // The size follows the text: 14 wide and 16 high with padding 7 and 2 gives a 28 by 20
    // capsule, and with `right` at 200 it starts at 172. Pen, brush and font are left changed, so
    // the caller has to save and restore the painter around it.
    const QFontMetrics metrics(f);
    const int w = metrics.horizontalAdvance(text) + 2 * padX;
    const int h = metrics.height() + 2 * padY;
    const QRect rect(right - w, centerY - h / 2, w, h);
    p->setPen(Qt::NoPen);
    p->setBrush(bg);
    p->drawRoundedRect(rect, h / 2.0, h / 2.0);
    p->setPen(fg);
    p->setFont(f);
    p->drawText(rect, Qt::AlignCenter, text);
    return rect.left();
}

// A default look has no tint and draws nothing, so callers can pass the result of dragLook()
// without checking whether a drag is going on.
void fillTint(QPainter *p, const QRect &rect, const SidebarRowDragLook &look)
{
    if (look.tintAlpha > 0)
        p->fillRect(rect, withAlpha(Color::fromHex(look.tintHex), look.tintAlpha));
}

} // namespace

// Either callback may be empty: a session then shows as unknown, or as not selected.
SessionRowDelegate::SessionRowDelegate(StatusOf statusOf, IsSelected isSelected, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_statusOf(std::move(statusOf))
    , m_isSelected(std::move(isSelected))
{
}

// The switch has no default, so a compiler can warn when a new kind is added without a height. The
// 30 at the end catches a value outside the enum.
int SessionRowDelegate::rowHeight(int kind)
{
    switch (Kind(kind)) {
    case Kind::favoritesHeader:
    case Kind::groupHeader:
        return 34;
    case Kind::subgroupHeader:
        return 28;
    case Kind::session:
        return 6 + iconFrameSide + 6; // the icon's frame with 6 above and below
    case Kind::clusterTree: // by its own row, in sizeHint()
        return 30;
    case Kind::sessionFiles:
    case Kind::sessionConnectivity:
    case Kind::clusterConnectivity:
        return ClusterRowPainter::filesRowHeight();
    case Kind::cluster:
        return ClusterRowPainter::clusterRowHeight();
    case Kind::spacer:
        return 8;
    }
    return 30;
}

// The height is what varies here; the width is a constant. Tree rows need the index because their
// height depends on the row itself and not just on its kind.
QSize SessionRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    if (Kind(index.data(SessionListModel::KindRole).toInt()) == Kind::clusterTree)
        return {200, ClusterRowPainter::treeRowHeight(index)};
    return {200, rowHeight(index.data(SessionListModel::KindRole).toInt())};
}

// A row that is on its way to a new place is drawn displaced by rowShift(), which leaves the
// layout alone: a shift of -40 draws it 40 higher than its rectangle. While it moves it shows
// neither hover nor the focus ring.
void SessionRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (const double shift = rowShift(index); shift != 0.0) {
        // Without the save and restore the translation would carry over to the rows painted next.
        painter->save();
        painter->translate(0, shift);
        QStyleOptionViewItem still = option;
        still.state &= ~QStyle::State_MouseOver; // the pointer is over the row's new place
        paintRow(painter, still, index);
        painter->restore();
        return;
    }
    paintRow(painter, option, index);
    // The row the arrow keys are on, while the list has the keyboard focus.
    if (option.state & QStyle::State_HasFocus) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QColor ring(QStringLiteral("#F59E0B"));
        ring.setAlphaF(0.7f);
        painter->setPen(QPen(ring, 1.5));
        painter->setBrush(Qt::NoBrush);
        // Drawn after the row so that no backdrop covers it. The 1.5-wide pen reaches 0.75 outside
        // its path, so the insets of 3.5 and 1.5 keep the whole stroke within the row's rectangle,
        // where a repaint of the row also clears it.
        painter->drawRoundedRect(QRectF(option.rect).adjusted(3.5, 1.5, -3.5, -1.5), 6, 6);
        painter->restore();
    }
}

// Cross-fades the tint between the drop target being left and the new one. The incoming tint is
// scaled by m_dropProgress and the outgoing one by what remains: at 0.25, a full tint of 0.2 shows
// as 0.05 on the new target and 0.15 on the old.
SidebarRowDragLook SessionRowDelegate::dragLook(const QModelIndex &index) const
{
    // The usual case, with nothing dragged and no tint fading, ends here before any role is read.
    if (m_drag.isEmpty() && m_leavingDrop.dropTarget.isEmpty())
        return {};
    const auto lookUnder = [&index](const SidebarDragState &state) {
        return sidebarRowDragLook(Kind(index.data(SessionListModel::KindRole).toInt()),
                                  index.data(SessionListModel::SectionKeyRole).toString(),
                                  index.data(SessionListModel::GroupRole).toString(),
                                  index.data(SessionListModel::ColorRole).toString(), state);
    };
    SidebarRowDragLook look = lookUnder(m_drag);
    look.tintAlpha *= m_dropProgress;
    // A row already tinted by the current drag keeps that tint, so the two are never added up.
    // Only the tint is taken from the old target; the opacity still follows the current drag.
    if (look.tintAlpha == 0 && !m_leavingDrop.dropTarget.isEmpty() && m_dropProgress < 1) {
        const SidebarRowDragLook leaving = lookUnder({{}, m_leavingDrop.dropTarget, m_leavingDrop.dropGroupColorHex});
        look.tintAlpha = leaving.tintAlpha * (1 - m_dropProgress);
        look.tintHex = leaving.tintHex;
    }
    return look;
}

// Each kind has its own order of layers. Sessions and headers put the drop tint between backdrop
// and content themselves, so they do not use the tinted() helper, which paints over a finished
// row.
void SessionRowDelegate::paintRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const bool hovered = option.state & QStyle::State_MouseOver;
    // These rows draw their own backdrop: a drop target's tint goes over them.
    const auto tinted = [&] { fillTint(painter, option.rect, dragLook(index)); };
    switch (Kind(index.data(SessionListModel::KindRole).toInt())) {
    case Kind::session:
        paintSession(painter, option, index);
        return;
    case Kind::sessionFiles:
        // This painter is given the full row rectangle, so the guides have to come after it; drawn
        // before, its backdrop would cover them.
        ClusterRowPainter::paintFiles(painter, option.rect, index, hovered);
        paintGuides(painter, option.rect, index);
        tinted();
        return;
    case Kind::sessionConnectivity:
        ClusterRowPainter::paintConnectivity(painter, option.rect, index, hovered);
        paintGuides(painter, option.rect, index);
        tinted();
        return;
    case Kind::clusterConnectivity:
        // clusterEntry() is evaluated as an argument, so the margin and guides are on the canvas
        // before the entry is drawn beside them.
        ClusterRowPainter::paintConnectivity(painter, clusterEntry(painter, option.rect, index), index, hovered);
        tinted();
        return;
    case Kind::cluster: {
        const ClusterConnectionVisualState status = clusterStatus(index);
        const QUuid id = index.data(SessionListModel::ClusterIdRole).toUuid();
        // With no callbacks set the dot is drawn at rest: a pulse of 0 and no change of state
        // under way.
        ClusterRowPainter::paintCluster(painter, clusterEntry(painter, option.rect, index), index, hovered, status,
                                        m_clusterPulse ? m_clusterPulse(id) : 0.0,
                                        m_dotChangeOf ? m_dotChangeOf(id) : std::nullopt);
        tinted();
        return;
    }
    case Kind::clusterTree:
        ClusterRowPainter::paintTreeRow(painter, clusterEntry(painter, option.rect, index), index, hovered,
                                        chevronTurn(index));
        tinted();
        return;
    case Kind::spacer:
        painter->fillRect(option.rect, background);
        paintGuides(painter, option.rect, index);
        tinted();
        return;
    // Headers leave the switch and share paintHeader() below, which tells the three apart again.
    case Kind::favoritesHeader:
    case Kind::groupHeader:
    case Kind::subgroupHeader:
        break;
    }
    paintHeader(painter, option.rect, index);
}

// Paints the margin and its guides, and returns the rest of the row for the cluster painter. At
// indent 1 a 240-wide row gives up 48 and returns 192. With a negative indent the margin is empty
// and the whole rectangle comes back.
QRect SessionRowDelegate::clusterEntry(QPainter *painter, const QRect &rect, const QModelIndex &index)
{
    const int left = contentLeft(index.data(SessionListModel::IndentRole).toInt());
    painter->fillRect(QRect(rect.left(), rect.top(), left, rect.height()), background);
    paintGuides(painter, rect, index);
    return rect.adjusted(left, 0, 0, 0);
}

// The weight is chosen before fitting because a bolder name is wider: the same name may need a
// smaller size while its row is active.
QFont SessionRowDelegate::sessionNameFont(const QString &name, int width, bool active)
{
    return ClusterRowPainter::shrunkToFit(font(13, active ? QFont::DemiBold : QFont::Medium), name, width);
}

// From the body's trailing edge: 12 of padding, the dot's 12-point frame (remote sessions only),
// 10 between it and the star, and 4 after the 11-point star.
QRect SessionRowDelegate::starRect(const QRect &rowRect, bool withDot)
{
    // For a row 240 wide starting at 0, a remote session's star spans 185 to 196. Without the dot
    // it moves 22 to the right and starts at 207.
    const int trailing = rowRect.right() + 1 - bodyRightInset - 12 - (withDot ? dotFrameSide + 10 : 0) - 4;
    return QRect(trailing - starSide, rowRect.center().y() - 5, starSide, starSide);
}

// The side is odd so that the dot centres on a pixel: in a row 240 wide the centre is 216 and the
// rectangle covers 213 to 219. The tooltip's hit area is grown from this same rectangle.
QRect SessionRowDelegate::dotRect(const QRect &rowRect)
{
    const int centre = rowRect.right() + 1 - bodyRightInset - 12 - dotFrameSide / 2;
    return QRect(centre - 3, rowRect.center().y() - 3, 7, 7);
}

// Shared by painting and the dot's tooltip, so the colour and the text describe the same state.
ClusterConnectionVisualState SessionRowDelegate::clusterStatus(const QModelIndex &index) const
{
    return m_clusterStatusOf ? m_clusterStatusOf(index.data(SessionListModel::ClusterIdRole).toUuid())
                             : ClusterConnectionVisualState::unknown;
}

// A row outside any group keeps a margin of 4, where contentLeft() would give 0. At indent 1 a row
// 240 wide has a body from 48 to 234, 186 wide.
QRect SessionRowDelegate::sessionBody(const QRect &rowRect, int indent)
{
    const int left = indent < 0 ? 4 : contentLeft(indent);
    return rowRect.adjusted(left, 0, -bodyRightInset, 0);
}

// The centre is taken in floating point, since QRect::center() rounds. In a 40-high row the frame
// starts exactly 6 below the top.
QRectF SessionRowDelegate::sessionIconFrame(const QRect &body)
{
    return QRectF(body.left() + 12, QRectF(body).center().y() - iconFrameSide / 2.0, iconFrameSide, iconFrameSide);
}

// Tests the small targets in turn and returns true at the first one hit; a point on none of them
// goes to the base class, which shows the model's own tooltip if there is one. The hit areas of
// dots and stars are larger than the drawing: a session's 7-pixel dot answers within a 15-pixel
// square.
bool SessionRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    if (Kind(index.data(SessionListModel::KindRole).toInt()) == Kind::cluster
        && ClusterRowPainter::clusterDot(option.rect).adjusted(-2, -2, 2, 2).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), label(clusterStatus(index)), view);
        return true;
    }
    if (Kind(index.data(SessionListModel::KindRole).toInt()) == Kind::cluster
        && ClusterRowPainter::clusterStar(option.rect).adjusted(-3, -3, 3, 3).contains(event->pos())) {
        const bool starred = index.data(SessionListModel::ClusterRole).value<KubernetesClusterRecord>().isStarred;
        QToolTip::showText(event->globalPos(),
                           starred ? QStringLiteral("Remove from Favorites") : QStringLiteral("Add to Favorites"), view);
        return true;
    }
    if (Kind(index.data(SessionListModel::KindRole).toInt()) == Kind::sessionFiles
        && ClusterRowPainter::filesCloseButton(option.rect).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), QStringLiteral("Close Files"), view);
        return true;
    }
    if (Kind(index.data(SessionListModel::KindRole).toInt()) == Kind::session && m_statusTextOf
        && dotRect(option.rect).adjusted(-4, -4, 4, 4).contains(event->pos())) {
        const auto session = index.data(SessionListModel::SessionRole).value<Session>();
        // A local session has no dot, so a point in that place falls through to the checks below.
        if (session.type != SessionType::local) {
            QToolTip::showText(event->globalPos(), m_statusTextOf(session), view);
            return true;
        }
    }
    // A platform badge names its platform.
    if (Kind(index.data(SessionListModel::KindRole).toInt()) == Kind::session && m_iconLookOf) {
        // The body is rebuilt with the row's indent, as paintSession() does; otherwise the hit
        // area would be off by the indentation. An empty tooltip leaves the event to the base
        // class.
        const QRect body = sessionBody(option.rect, index.data(SessionListModel::IndentRole).toInt());
        const QString tooltip = m_iconLookOf(index.data(SessionListModel::SessionRole).value<Session>()).tooltip;
        if (!tooltip.isEmpty() && sessionIconFrame(body).contains(event->pos())) {
            QToolTip::showText(event->globalPos(), tooltip, view);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

// Lays the header out from left to right with x as a running cursor, while the count badge is
// placed from the right edge. The title starts at 34 in a group header, at 51 after the
// favourites' star and at 70 after a subgroup's folder.
void SessionRowDelegate::paintHeader(QPainter *p, const QRect &rect, const QModelIndex &index) const
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const Kind kind = Kind(index.data(SessionListModel::KindRole).toInt());
    const QColor color = Color::fromHex(index.data(SessionListModel::ColorRole).toString());
    const bool collapsed = index.data(SessionListModel::CollapsedRole).toBool();
    const int count = index.data(SessionListModel::CountRole).toInt();
    const QString title = index.data(Qt::DisplayRole).toString();
    const bool subgroup = kind == Kind::subgroupHeader;
    if (!subgroup)
        p->fillRect(rect, background);
    const SidebarRowDragLook look = dragLook(index);
    // The tint goes on before the opacity is lowered, so a header being dragged fades its content
    // but not its backdrop or tint.
    fillTint(p, rect, look);
    // Multiplied, not set, so that an opacity already on the painter still counts; the restore()
    // at the end undoes it.
    p->setOpacity(p->opacity() * look.opacity);
    // A subgroup stands in its group's content, beside the group's guide.
    if (subgroup)
        paintGroupGuide(p, rect, index, Color::fromHex(index.data(SessionListModel::GroupColorRole).toString()));
    const int cy = rect.center().y();
    int x = rect.left() + (subgroup ? groupContentLeft + 8 : 14);
    const int chevron = subgroup ? 10 : 11;
    const int chevronFrame = subgroup ? 12 : 14;
    Symbols::icon(collapsed ? QStringLiteral("chevron.right") : QStringLiteral("chevron.down"), dim)
        .paint(p, QRect(x + (chevronFrame - chevron) / 2, cy - chevron / 2, chevron, chevron));
    x += chevronFrame + 6;
    const QFont titleFont = kind == Kind::groupHeader ? font(13, QFont::Bold)
        : subgroup                                    ? font(12, QFont::Medium)
                                                      : font(12, QFont::Bold);
    QColor titleColor;
    if (kind == Kind::favoritesHeader) {
        Symbols::icon(QStringLiteral("star.fill"), favorite).paint(p, QRect(x, cy - 6, 11, 11));
        x += 11 + 6;
        titleColor = withAlpha(favorite, 0.8);
    } else if (subgroup) {
        Symbols::icon(QStringLiteral("folder.fill"), withAlpha(color, 0.85)).paint(p, QRect(x, cy - 5, 10, 10));
        x += 10 + 6;
        titleColor = withAlpha(color, 0.9);
    } else {
        titleColor = withAlpha(color, 0.8);
    }
    QFont f = titleFont;
    // Set before the font is measured, because the spacing adds to the title's width and so to the
    // lock's position.
    if (!subgroup)
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    p->setFont(f);
    p->setPen(titleColor);
    const QFontMetrics metrics(f);
    const int titleWidth = metrics.horizontalAdvance(title);
    const int right = rect.right() - 14;
    // The 40 held back keeps the title clear of the count. A group title in a row 240 wide gets
    // 225 - 34 - 40 = 151. In a very narrow sidebar the width stops at 0.
    const QRect titleRect(x, rect.top(), std::max(0, right - x - 40), rect.height());
    p->drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft,
                metrics.elidedText(title, Qt::ElideRight, titleRect.width()));
    // The lock follows the title's drawn end. In that same row a title 90 wide puts it at 130; one
    // 200 wide is elided, so the lock is held at the title's right limit, at 190.
    if (index.data(SessionListModel::BuiltInRole).toBool())
        Symbols::icon(QStringLiteral("lock.fill"), dim)
            .paint(p, QRect(std::min(x + titleWidth, titleRect.right()) + 6, cy - 4, 8, 8));
    // In the user's number format, as every count the sidebar shows.
    const QString number = QLocale().toString(count);
    // Group and subgroup badges turn grey at a count of 0, while the favourites' badge keeps its
    // colour.
    if (kind == Kind::favoritesHeader)
        paintBadge(p, right, cy, number, font(11, QFont::Medium), favorite, withAlpha(favorite, 0.12), 7, 2);
    else if (kind == Kind::groupHeader)
        paintBadge(p, right, cy, number, font(13, QFont::DemiBold), count > 0 ? color : withAlpha(dim, 0.5),
                   count > 0 ? withAlpha(color, 0.15) : withAlpha(rowBorder, 0.3), 8, 3);
    else
        paintBadge(p, right, cy, number, font(10, QFont::Medium),
                   count > 0 ? withAlpha(color, 0.8) : withAlpha(dim, 0.5),
                   count > 0 ? withAlpha(color, 0.1) : withAlpha(rowBorder, 0.2), 6, 1);
    p->restore();
}

// Builds the row from back to front: backdrop, drop tint, guides, the rounded body, and then the
// icon, dot, star and name. The name comes last because its room depends on where the star stands.
void SessionRowDelegate::paintSession(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect rect = option.rect;
    const auto session = index.data(SessionListModel::SessionRole).value<Session>();
    const bool active = index.data(SessionListModel::ActiveRole).toBool();
    const bool selected = m_isSelected && m_isSelected(session.id);
    const bool hovered = option.state & QStyle::State_MouseOver;
    const int indent = index.data(SessionListModel::IndentRole).toInt();
    p->fillRect(rect, background);
    fillTint(p, rect, dragLook(index));
    paintGuides(p, rect, index);
    const QRect body = sessionBody(rect, indent);
    // An empty hex means the row has no fill for this mix of selected, active and hovered, and the
    // plain backdrop shows.
    if (const SessionRowTint fill = sessionRowBackground(session, selected, active, hovered); !fill.hex.isEmpty()) {
        p->setPen(Qt::NoPen);
        p->setBrush(withAlpha(QColor(fill.hex), fill.opacity));
        p->drawRoundedRect(body, 6, 6);
    }
    // Every row carries its environment's colour at its leading edge; the selected row and the
    // row of the selected tab carry the accent.
    {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(body), 6, 6);
        p->save();
        // The clip makes the 2-wide stripe follow the body's rounded corners. The inner save and
        // restore drop it again before the icon and name are drawn.
        p->setClipPath(shape);
        const SessionRowTint stripe = sessionRowStripe(session, selected, active);
        p->fillRect(QRect(body.left(), body.top(), 2, body.height()), withAlpha(QColor(stripe.hex), stripe.opacity));
        p->restore();
    }
    int x = body.left() + 12;
    const QRectF iconFrame = sessionIconFrame(body);
    const QRectF icon(iconFrame.center() - QPointF(iconSide / 2.0, iconSide / 2.0), QSizeF(iconSide, iconSide));
    // The device's pixel ratio is passed on so the icon can be drawn sharply on high-density
    // screens; a painter without a device counts as 1.
    SessionIconView::paint(*p, icon, iconLook(session), p->device() ? p->device()->devicePixelRatioF() : 1.0);
    if (const QVariant open = index.data(SessionListModel::OpenTabKindRole); open.isValid()) {
        const bool files = isFileBrowser(TabKind(open.toInt()));
        // The 13-point box hangs 2 over the icon frame's lower right corner: with the frame's
        // right edge at 100 it runs from 89 to 102. The 9-point glyph is centred in it.
        const QRectF badge(iconFrame.right() - 13 + 2, iconFrame.bottom() - 13 + 2, 13, 13);
        Symbols::icon(files ? QStringLiteral("folder.fill") : QStringLiteral("terminal.fill"), accent)
            .paint(p, QRectF(badge.center() - QPointF(4.5, 4.5), QSizeF(9, 9)).toRect());
    }
    x += iconFrameSide + 10;
    const bool remote = session.type != SessionType::local;
    // Status dot for every session but the local shell; grey while nothing is known.
    if (remote) {
        // A missing callback and a session with no known state both end up as unknown. Pulse and
        // change of state come from the same callbacks as for clusters, looked up by the session's
        // id.
        const ClusterConnectionVisualState state =
            (m_statusOf ? m_statusOf(session.id) : std::nullopt).value_or(ClusterConnectionVisualState::unknown);
        ClusterStatusDot::paint(*p, QRectF(dotRect(rect)).center(), state,
                                m_clusterPulse ? m_clusterPulse(session.id) : 0.0,
                                m_dotChangeOf ? m_dotChangeOf(session.id) : std::nullopt);
    }
    // The star keeps its place; a plain one shows only under the pointer.
    const QRect star = starRect(rect, remote);
    // A favourite's star shows with or without hover. The place is worked out in either case, so
    // the name does not shift when the pointer enters.
    if (session.isFavorite)
        Symbols::icon(QStringLiteral("star.fill"), accent).paint(p, star);
    else if (hovered)
        Symbols::icon(QStringLiteral("star"), dim).paint(p, star);
    // The name, then 10 on either side of the flexible space before the star.
    const int available = star.left() - 20 - x;
    // In a row 240 wide at indent 0 the text starts at 78 and a remote session's star at 185,
    // which leaves 87 for the name. The font is fitted to that width first, and elidedText() cuts
    // what is still too long.
    const QFont nameFont = sessionNameFont(session.displayName(), available, active);
    const QFontMetrics nameMetrics(nameFont);
    p->setFont(nameFont);
    p->setPen(withAlpha(primaryText, active ? 1.0 : 0.85));
    p->drawText(QRect(x, body.top(), available, body.height()), Qt::AlignVCenter | Qt::AlignLeft,
                nameMetrics.elidedText(session.displayName(), Qt::ElideRight, available));
    p->restore();
}

} // namespace obre
