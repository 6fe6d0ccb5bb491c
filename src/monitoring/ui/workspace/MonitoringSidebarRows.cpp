/*
 * Paints the sidebar's rows by hand, with no child widgets for their icons and texts. The owner
 * pushes data in through refresh(), setTexts() or setState(), which compare it with what is shown
 * and ask for a repaint only on a difference. paintContent() then draws from the stored values
 * without going back to the stores. Fixed parts are laid out from both edges and the name gets the
 * room left between them.
 */
#include "monitoring/ui/workspace/MonitoringSidebarRows.h"

#include "monitoring/HostInventoryService.h"
#include "monitoring/HostMetricsService.h"
#include "monitoring/SessionStatusEngine.h"
#include "monitoring/MonitoringWidgetRules.h"
#include "monitoring/ui/MonitoringIndicators.h"
#include "monitoring/ui/MonitoringPainting.h"
#include "monitoring/ui/workspace/MonitoringRowPainting.h"
#include "monitoring/ui/workspace/MonitoringStores.h"
#include "monitoring/workspace/MonitoringTargetTexts.h"
#include "monitoring/workspace/MonitoringWorkspaceRules.h"
#include "platform/ui/Symbols.h"
#include "monitoring/ui/SessionIconView.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace obre {

using namespace Qt::StringLiterals;
namespace mc = MonitoringColors;

namespace monitoringsidebarrows_detail {
// Shared by all the rows here, which also use a side inset of 12 and a gap of 10, so their names
// line up at 12 + 22 + 10 = 44 from the content's left edge.
constexpr double iconBox = 22;
// From a row's name to what follows it: the row's spacing on both sides of a free space of at
// least 4.
constexpr double nameClearance = 10 + 4 + 10;
} // namespace monitoringsidebarrows_detail

using namespace monitoringsidebarrows_detail;

MonitoringNavRow::MonitoringNavRow(const QString &icon, const QString &name, const QString &tint, QWidget *parent)
    : MonitoringRowButton(parent)
    , m_icon(icon)
    , m_name(name)
    , m_tint(tint)
{
    m_radius = 6;
    setAccessibleName(name);
}

QSize MonitoringNavRow::sizeHint() const
{
    return {200, 40};
}

void MonitoringNavRow::paintContent(QPainter &painter, const QRectF &content)
{
    const QRectF inner = content.adjusted(12, 10, -12, -10);
    QColor tint = m_tint;
    tint.setAlphaF(0.9);
    drawSymbol(painter, m_icon, tint, QRectF(inner.left(), inner.top(), iconBox, inner.height()), 15);
    // The weight is chosen while painting, so a change of selection needs no stored state here,
    // only a repaint.
    drawText(painter, m_name, monitoringFont(14, isSelected() ? QFont::DemiBold : QFont::Medium),
             QColor(mc::primaryText),
             QRectF(inner.left() + iconBox + 10, inner.top(), inner.width() - iconBox - 10, inner.height()));
}

MonitoringHostRow::MonitoringHostRow(const Session &session, QWidget *parent)
    : MonitoringRowButton(parent)
    , m_session(session)
{
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(monitoringHostName(session));
}

// Builds the whole face from the stores, then compares it with the one on display. What
// paintContent() shows from the stores has to be part of HostRowFace, or a change to it would not
// cause a repaint.
void MonitoringHostRow::refresh(const MonitoringStores &stores, const QList<AppIssue> &visibleIssues,
                                const QDateTime &now)
{
    HostRowFace face;
    face.name = monitoringHostName(m_session);
    face.pillTitle = m_session.sidebarGroupName();
    face.pillColor = m_session.environmentColorHex();
    // Issues without a target are not counted for a host.
    for (const AppIssue &issue : visibleIssues)
        if (issue.targetId && *issue.targetId == m_session.id)
            ++face.issueCount;
    const MonitoringThresholds thresholds = stores.currentThresholds();
    const HostInventory *inventory = nullptr;
    if (stores.inventory) {
        const auto found = stores.inventory->inventories().constFind(m_session.id);
        if (found != stores.inventory->inventories().constEnd())
            inventory = &found.value();
    }
    // The icon keeps its own colours: the grey of a symbol, a logo's own.
    face.icon = sessionIconLook(m_session, nullptr, inventory);
    // Without a metrics store the face keeps its default state and has no figures, which also
    // gives the row its lower height.
    if (stores.metrics) {
        const HostHealthSnapshot snapshot =
            hostHealthSnapshot(m_session, now, *stores.metrics, visibleIssues, thresholds);
        face.state = snapshot.state;
        face.isStale = snapshot.isStale;
        const auto figures = compactMetrics(stores.metrics->metrics(m_session.id));
        for (const auto &[kind, value] : figures)
            face.figures.append(
                {compactMetricLabel(kind), percentText(value), figureColor(figureState(kind, value, thresholds))});
        // The first figure alone decides the sparkline, both whose history is drawn and its tint.
        // The tint is the health colour only when that figure needs attention, and muted
        // otherwise.
        if (!figures.isEmpty()) {
            const MonitoringHealthState first = figureState(figures[0].first, figures[0].second, thresholds);
            face.sparklineTint = needsAttention(first) ? healthColor(first) : mc::mutedText;
            const auto history = stores.metrics->histories().constFind(m_session.id);
            if (history != stores.metrics->histories().constEnd())
                face.sparkline = history->points(figures[0].first);
        }
    }
    // An unchanged face costs no repaint, so refreshing often is cheap.
    if (face == m_face)
        return;
    // Must be worked out before the move below replaces the old face. Only gaining or losing all
    // figures alters the height, so other changes need a repaint but no new layout.
    const bool heightChanged = face.figures.isEmpty() != m_face.figures.isEmpty();
    m_face = std::move(face);
    setAccessibleName(m_face.name);
    if (heightChanged)
        updateGeometry();
    update();
}

QSize MonitoringHostRow::sizeHint() const
{
    // The heights follow from paintContent(): 8 + 20 + 8 = 36 for the header alone, and 8 + 20 + 3
    // + 15 + 8 = 54 with the figure line. Changing a measure there means changing it here.
    return {200, m_face.figures.isEmpty() ? 36 : 54};
}

// The header is filled from the right edge inwards, with `right` marking where the next part must
// end: dot, issue count, pill, and last the name in what remains. Over a content 200 wide with no
// issues and a pill of 40, `right` goes from 188 to 171 after the dot and to 107 after the pill,
// which leaves the name 107 - 44 = 63.
void MonitoringHostRow::paintContent(QPainter &painter, const QRectF &content)
{
    const QRectF inner = content.adjusted(12, 8, -12, -8);
    const QRectF header(inner.left(), inner.top(), inner.width(), 20);
    double right = header.right();
    const QRectF dot(right - 7, header.center().y() - 3.5, 7, 7);
    MonitoringHealthDot::paint(painter, dot, m_face.state, m_face.isStale);
    // The tooltip area is set again with each paint, so it follows the dot when the row is
    // resized.
    setDotTooltip(dot, healthDotToolTip(m_face.state, m_face.isStale));
    right -= 7 + 10;
    if (m_face.issueCount > 0) {
        const QFont font = monitoringFont(10, QFont::DemiBold);
        const QString count = QString::number(m_face.issueCount);
        // The box below is 1 wider than the measured text, so that rounding does not get the
        // number elided.
        const double width = textWidth(count, font);
        drawText(painter, count, font, QColor(mc::amber),
                 QRectF(right - width, header.top(), width + 1, header.height()));
        right -= width + 10;
    }
    // The name stops where the least space before the pill begins: 10, 4 and 10 again.
    right -= drawPill(painter, m_face.pillTitle, m_face.pillColor, right, header.center().y()) + nameClearance;
    // Centres the 16 wide icon in its 22 wide box, which puts it 3 from the left.
    const QRectF iconRect(header.left() + (iconBox - 16) / 2, header.center().y() - 8, 16, 16);
    SessionIconView::paint(painter, iconRect, m_face.icon, devicePixelRatioF());
    setIconTooltip(iconRect, m_face.icon.tooltip);
    const double nameLeft = header.left() + iconBox + 10;
    // In a very narrow row `right` can end up left of the name's start, so the width is held at 0
    // instead of going negative.
    drawText(painter, m_face.name, monitoringFont(14, isSelected() ? QFont::DemiBold : QFont::Medium),
             QColor(mc::primaryText),
             QRectF(nameLeft, header.top(), std::max(0.0, right - nameLeft), header.height()));
    if (m_face.figures.isEmpty())
        return;
    const QRectF line(inner.left() + 26, header.bottom() + 3, inner.width() - 26, 15);
    // x moves on by the width really drawn, not by the box of 60. A label of 20 and a value of 24
    // take 20 + 4 + 24 + 8 = 56, and the next figure starts there.
    double x = line.left();
    for (const HostRowFace::Figure &figure : m_face.figures) {
        const QFont labelFont = monitoringFont(10, QFont::DemiBold, 0.3);
        const QFont valueFont = monitoringFont(11, QFont::Medium);
        x +=
            drawText(painter, figure.label, labelFont, QColor(mc::mutedText), QRectF(x, line.top(), 60, line.height()));
        x += 4;
        x += drawText(painter, figure.value, valueFont, QColor(figure.color), QRectF(x, line.top(), 60, line.height()));
        x += 8;
    }
    // The sparkline takes what the figures leave, at most 54. It is left out at 4 or less, which
    // also covers figures that have run past the end of the line.
    const double sparkWidth = std::min(54.0, line.right() - x);
    if (sparkWidth > 4)
        drawSparkline(painter, m_face.sparkline, QColor(m_face.sparklineTint),
                      QRectF(x, line.center().y() - 5.5, sparkWidth, 11));
}

MonitoringRDPRow::MonitoringRDPRow(const Session &session, QWidget *parent)
    : MonitoringRowButton(parent)
    , m_session(session)
    , m_dot(mc::mutedText)
{
    setAccessibleName(session.name);
}

// Only the issue count and the dot's colour can change here, so they are all that is compared. Two
// statuses with the same colour cause no repaint.
void MonitoringRDPRow::refresh(const MonitoringStores &stores, const QList<AppIssue> &visibleIssues)
{
    qsizetype count = 0;
    for (const AppIssue &issue : visibleIssues)
        if (issue.targetId && *issue.targetId == m_session.id)
            ++count;
    // Left empty when the status is not known, and the colour helper decides what that looks like.
    std::optional<ClusterConnectionVisualState> status;
    if (stores.statuses && stores.statuses->statuses().contains(m_session.id))
        status = stores.statuses->statuses().value(m_session.id);
    const QString dot = rdpStatusColor(status);
    if (count == m_issueCount && dot == m_dot)
        return;
    m_issueCount = count;
    m_dot = dot;
    update();
}

QSize MonitoringRDPRow::sizeHint() const
{
    return {200, 50};
}

void MonitoringRDPRow::paintContent(QPainter &painter, const QRectF &content)
{
    const QRectF inner = content.adjusted(12, 9, -12, -9);
    drawSymbol(painter, u"display"_s, QColor(u"#A78BFA"_s), QRectF(inner.left(), inner.top(), iconBox, inner.height()),
               15);
    double right = inner.right();
    // The centre lies 3 inside the edge, so the dot of 6 ends exactly at the inner right side.
    drawDot(painter, QPointF(right - 3, inner.center().y()), 6, QColor(m_dot));
    right -= 6 + 10;
    if (m_issueCount > 0) {
        const QFont font = monitoringFont(10, QFont::Bold);
        const QString count = QString::number(m_issueCount);
        const double width = textWidth(count, font);
        drawText(painter, count, font, QColor(mc::red), QRectF(right - width, inner.top(), width + 1, inner.height()));
        right -= width + 10;
    }
    // Over a content 200 wide without issues, `right` is 188 - 16 = 172 and the name starts at 44,
    // so name and host each get 172 - 44 - 14 = 114.
    const double left = inner.left() + iconBox + 10;
    // `right` is already 10 short of the count or the dot.
    const double width = std::max(0.0, right - left - (nameClearance - 10));
    drawText(painter, m_session.name, monitoringFont(14, isSelected() ? QFont::DemiBold : QFont::Medium),
             QColor(mc::primaryText), QRectF(left, inner.top(), width, 18));
    drawText(painter, m_session.host, monitoringFont(11), QColor(mc::mutedText),
             QRectF(left, inner.top() + 19, width, 14));
}

MonitoringForwardRow::MonitoringForwardRow(const QString &title, const QString &portLine, QWidget *parent)
    : MonitoringRowButton(parent)
    , m_title(title)
    , m_portLine(portLine)
    , m_dot(mc::mutedText)
{
    setAccessibleName(title);
}

// The accessible name is set along with the title, so screen readers do not keep the old one.
void MonitoringForwardRow::setTexts(const QString &title, const QString &portLine)
{
    if (title == m_title && portLine == m_portLine)
        return;
    m_title = title;
    m_portLine = portLine;
    setAccessibleName(title);
    update();
}

void MonitoringForwardRow::setState(const TunnelLifecycleState &state, bool running)
{
    // Green once the tunnel manager has marked the tunnel running (a start under way is not yet),
    // grey otherwise; the tooltip names the live state in full.
    const QString dot = running ? mc::systemGreen : mc::mutedText;
    const QString tip = forwardStatusText(state);
    // The tooltip is compared too, because the state can change while the dot keeps its colour, as
    // when a stopped tunnel begins to start.
    if (dot == m_dot && running == m_running && tip == toolTip())
        return;
    m_dot = dot;
    m_running = running;
    setToolTip(tip);
    update();
}

QSize MonitoringForwardRow::sizeHint() const
{
    // Room for both lines: 5 above, a title of 18, a gap of 1, a port line of 13 and 5 below.
    return {200, 42};
}

void MonitoringForwardRow::paintContent(QPainter &painter, const QRectF &content)
{
    const QRectF inner = content.adjusted(12, 5, -12, -5);
    QColor blue(mc::systemBlue);
    blue.setAlphaF(0.9);
    drawSymbol(painter, u"arrow.left.arrow.right"_s, blue, QRectF(inner.left(), inner.top(), iconBox, inner.height()),
               14);
    drawDot(painter, QPointF(inner.right() - 2.5, inner.center().y()), 5, QColor(m_dot));
    const double left = inner.left() + iconBox + 10;
    // Takes the dot's 5 and the clearance of 24 off the right side. Over a content 200 wide that
    // is 188 - 5 - 24 - 44 = 115, and the texts are elided to it.
    const double width = std::max(0.0, inner.right() - 5 - nameClearance - left);
    drawText(painter, m_title, monitoringFont(14, isSelected() ? QFont::DemiBold : QFont::Medium),
             QColor(mc::primaryText), QRectF(left, inner.top(), width, 18));
    drawText(painter, m_portLine, monitoringFont(11), QColor(mc::mutedText), QRectF(left, inner.top() + 19, width, 13));
}

} // namespace obre

#include "moc_MonitoringSidebarRows.cpp"
