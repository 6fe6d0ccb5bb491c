/*
 * Turns mouse gestures on a table's header into changes of its column layout and draws the result.
 * The handlers write sorts, widths and orders to the layout alone; its signals lead back to
 * applyLayout, which moves and sizes the sections, or to a repaint when only the sort changed. A
 * section's logical index is also its index in m_columns, while the layout's list gives the visual
 * order, matched by id. A press starts either a resize or a possible drag, and the release decides
 * between saving, moving and sorting. After a reorder the sections sit at their new places at
 * once, and only the painting glides there.
 */
#include "kubernetes/ui/workspace/K8sTableHeader.h"

#include "core/SidebarPerfTrace.h"
#include "kubernetes/store/K8sColumnLayout.h"
#include "kubernetes/ui/workspace/K8sCellPainter.h"
#include "kubernetes/workspace/K8sPerfMonitor.h"
#include "platform/ui/Hairline.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace obre {

namespace {
// Opaque, so a cell gliding over another during a column move hides it.
const QColor headerBackground(0x19, 0x1A, 0x1B);
const QColor headerLabelColor(0xA0, 0xA0, 0xA0);

QColor headerAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

const QColor headerSeparator = headerAlpha(QColor(0x34, 0x37, 0x3F), 0.4);

// The bar's bottom rule, half a point of "#34373F" at half strength, over `rect`'s bottom edge.
void paintBottomRule(QPainter &painter, const QRectF &rect, qreal devicePixelRatio)
{
    paintBottomHairline(painter, rect, headerAlpha(QColor(0x34, 0x37, 0x3F), 0.5), devicePixelRatio);
}
const QColor headerDropBar = headerAlpha(QColor(0x3B, 0x82, 0xF6), 0.7);
const QColor headerHandleFill = headerAlpha(QColor(0x3B, 0x82, 0xF6), 0.45);

// labelFitWidth adds up the same insets that paintSection draws with; a change to one without the
// other would cut labels or leave gaps.
constexpr int headerLabelInset = 6;
constexpr int headerMarkGap = 3;
constexpr int headerMarkWidth = 7;
} // namespace

// Keeps a reference to the layout, which has to outlive the header.
K8sTableHeader::K8sTableHeader(K8sColumnLayout &layout, QList<K8sColumn> modelColumns, QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
    , m_layout(layout)
    , m_columns(std::move(modelColumns))
{
    setObjectName(QStringLiteral("K8sTableHeader"));
    setMouseTracking(true);
    // Sorting and moving by mouse are done by the handlers below, so the base class's own versions
    // stay off. moveSection still works from code.
    setSectionsClickable(false);
    setSectionsMovable(false);
    setHighlightSections(false);
    setStretchLastSection(false);
    // Lets the layout alone decide the widths: the style's default minimum could hold a section
    // wider than asked.
    setMinimumSectionSize(1);
    setFixedHeight(K8sRowStyle::headerHeight);
    connect(&m_layout, &K8sColumnLayout::columnsChanged, this, &K8sTableHeader::applyLayout);
    connect(&m_layout, &K8sColumnLayout::flexWidthChanged, this, &K8sTableHeader::applyLayout);
    connect(&m_layout, &K8sColumnLayout::sortChanged, this, [this] { viewport()->update(); });
    // Sections appear only once a model is set, and applyLayout does nothing until their count
    // matches the columns.
    connect(this, &QHeaderView::sectionCountChanged, this, &K8sTableHeader::applyLayout);
    // 1 means arrived: before the first reorder no cell is drawn away from its place.
    m_columnMove.jumpTo(1.0);
    connect(&m_columnMove, &MotionValue::changed, this, [this] { viewport()->update(); });
}

int K8sTableHeader::paintedPosition(int logical) const
{
    const int place = sectionViewportPosition(logical);
    if (!m_columnMove.isMoving())
        return place;
    // m_moveFrom holds old place minus new. A cell going from 100 to 220 has -120, so at a quarter
    // of the way it is drawn at 220 - 90 = 130.
    return place + qRound(m_moveFrom.value(logical) * (1.0 - m_columnMove.number()));
}

int K8sTableHeader::sectionOf(const QString &id) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).id == id)
            return i;
    return -1;
}

// The label font decides the least column widths, so a new look needs a layout pass and not just a
// repaint.
void K8sTableHeader::setLook(const Look &look)
{
    m_look = look;
    applyLayout();
}

QFont K8sTableHeader::labelFont() const
{
    // setPixelSize takes whole numbers only: 11 stays 11 pixels, while 11.5 becomes 8.625 points,
    // which is 11.5 pixels at 96 dpi.
    QFont font = this->font();
    // A point is a pixel here; a size between two pixels needs the finer point size.
    if (std::floor(m_look.labelSize) == m_look.labelSize)
        font.setPixelSize(int(m_look.labelSize));
    else
        font.setPointSizeF(m_look.labelSize * 0.75);
    font.setWeight(QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, m_look.letterSpacing);
    return font;
}

int K8sTableHeader::labelFitWidth(const K8sColumn &column) const
{
    // Zero leaves the column's own width to win in applyLayout's std::max.
    if (column.isFixed || column.label.isEmpty())
        return 0;
    const int text = QFontMetrics(labelFont()).horizontalAdvance(column.label);
    // A text 30 wide needs 6 + 30 + 3 + 7 + 5 + 4 = 55. The room for the sort mark is counted even
    // when unsorted, so sorting never changes a width.
    return headerLabelInset + text + headerMarkGap + headerMarkWidth + handleWidth + 4;
}

void K8sTableHeader::applyLayout()
{
    // Timed only above rows: the empty state's header is not counted.
    const SidebarPerfScope perf(model() && model()->rowCount() > 0 ? &SidebarPerfTrace::Counters::header : nullptr);
    if (m_perf)
        m_perf->firstRender(QStringLiteral("K8sTableHeader body \u2014 layout key bound"));
    if (count() != m_columns.size())
        return;
    const QList<K8sColumn> &columns = m_layout.columns();
    QStringList order;
    for (const K8sColumn &column : columns)
        order << column.id;
    // The first pass has no earlier order to move from, so the sections take their places without
    // motion.
    const bool reordered = !m_order.isEmpty() && order != m_order;
    m_order = order;
    QHash<int, int> before;
    // Taken before any section moves, and from the painted places: a reorder during a running move
    // goes on from where the cells are seen.
    if (reordered)
        for (int logical = 0; logical < count(); ++logical)
            before.insert(logical, paintedPosition(logical));
    for (int visual = 0; visual < columns.size(); ++visual) {
        const K8sColumn &column = columns.at(visual);
        const int logical = sectionOf(column.id);
        if (logical < 0)
            continue;
        if (visualIndex(logical) != visual)
            moveSection(visualIndex(logical), visual);
        // Fixed sections change size only through resizeSection, so nothing but the layout sets
        // them.
        setSectionResizeMode(logical, Fixed);
        // A label never clips: a column narrower than its label grows to it.
        const double width = column.isFlexible ? m_layout.resolvedFlexWidth()
                                               : std::max(column.width, double(labelFitWidth(column)))
                                                     + (column.takesSpare ? m_layout.spareWidth() : 0.0);
        if (sectionSize(logical) != qRound(width))
            resizeSection(logical, qRound(width));
    }
    // Measured only now, when all moves and sizes are done, since each of them can shift the
    // sections after it.
    if (reordered) {
        m_moveFrom.clear();
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            m_moveFrom.insert(it.key(), it.value() - sectionViewportPosition(it.key()));
        m_columnMove.jumpTo(0.0);
        m_columnMove.setTarget(1.0);
    }
    viewport()->update();
}

int K8sTableHeader::handleAt(int x) const
{
    // The handle lies wholly inside its own cell: with a right edge at 200 it covers x from 195 to
    // 199, and 200 belongs to the next cell.
    const int logical = logicalIndexAt(x);
    if (logical < 0)
        return -1;
    const K8sColumn &column = m_columns.at(logical);
    if (column.isFixed || column.isFlexible)
        return -1;
    const int right = sectionViewportPosition(logical) + sectionSize(logical);
    return x >= right - handleWidth ? logical : -1;
}

void K8sTableHeader::setHoverHandle(int section)
{
    if (section == m_hoverHandle)
        return;
    // Leaving a handle falls back to the label's cursor, so m_hoverLabel must already be up to
    // date; hoverAt sets it first.
    if (section >= 0)
        viewport()->setCursor(Qt::SplitHCursor);
    else if (m_look.pointingHand && m_hoverLabel >= 0)
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
    m_hoverHandle = section;
    viewport()->update();
}

void K8sTableHeader::hoverAt(std::optional<int> x)
{
    // A handle wins over the label of the cell it lies in, so at most one of the two is hovered.
    const int handle = x ? handleAt(*x) : -1;
    int label = x && handle < 0 ? logicalIndexAt(*x) : -1;
    if (label >= 0 && m_columns.at(label).isFixed)
        label = -1;
    if (label != m_hoverLabel) {
        m_hoverLabel = label;
        if (handle < 0) {
            if (m_look.pointingHand && label >= 0)
                viewport()->setCursor(Qt::PointingHandCursor);
            else
                viewport()->unsetCursor();
        }
        viewport()->update();
    }
    setHoverHandle(handle);
}

void K8sTableHeader::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int x = event->position().toPoint().x();
    // Tested before the label, or a press on the handle would count as a press on its cell.
    if (const int handle = handleAt(x); handle >= 0) {
        m_resizing = handle;
        m_resizeStartWidth = m_layout.width(m_columns.at(handle).id);
        // Global here, but in viewport coordinates for a label press below; mouseMoveEvent reads
        // it to match.
        m_pressPos = event->globalPosition().toPoint();
        return;
    }
    const int logical = logicalIndexAt(x);
    if (logical < 0 || m_columns.at(logical).isFixed)
        return;
    m_pressed = logical;
    m_pressPos = event->position().toPoint();
}

void K8sTableHeader::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (m_resizing >= 0) {
        // Measured from the press, not from the last event, so stopping at the least width loses
        // nothing. From 120, a pull of 30 to the left gives 90, or 95 if the label needs 95.
        const double dx = event->globalPosition().x() - m_pressPos.x();
        const K8sColumn &column = m_columns.at(m_resizing);
        // Never below the label either: the layout keeps the wider of the two.
        m_layout.resizeColumn(column.id, std::max(m_resizeStartWidth + dx, double(labelFitWidth(column))));
        return;
    }
    if (m_pressed >= 0) {
        // The distance counts only until the drag starts; coming back near the press afterwards
        // does not turn it into a click.
        if (!m_dragging && (pos - m_pressPos).manhattanLength() < QApplication::startDragDistance())
            return;
        m_dragging = true;
        const int target = logicalIndexAt(pos.x());
        std::optional<QString> dropTarget;
        // Off the bar (over the rows, say) the drag is over no cell: a release there moves nothing.
        if (viewport()->rect().contains(pos) && target >= 0 && !m_columns.at(target).isFixed)
            dropTarget = m_columns.at(target).id;
        if (dropTarget != m_dropTarget) {
            m_dropTarget = dropTarget;
            viewport()->update();
        }
        return;
    }
    hoverAt(pos.x());
}

void K8sTableHeader::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_resizing >= 0) {
        m_resizing = -1;
        // Saved once at the end of the gesture, not on each move.
        m_layout.save();
        // Moves during the resize skipped the hover, so it is brought up to date here.
        hoverAt(event->position().toPoint().x());
        return;
    }
    // The gesture's state is cleared before the layout is changed, so whatever its signals run
    // finds no press under way.
    const int pressed = std::exchange(m_pressed, -1);
    if (pressed < 0)
        return;
    const QString id = m_columns.at(pressed).id;
    if (std::exchange(m_dragging, false)) {
        const std::optional<QString> target = std::exchange(m_dropTarget, std::nullopt);
        viewport()->update();
        // A drop on the column itself, or on no column, changes nothing and does not sort either.
        if (target && *target != id)
            m_layout.moveColumn(id, *target);
        return;
    }
    m_layout.toggleSort(id);
}

void K8sTableHeader::leaveEvent(QEvent *event)
{
    // A resize keeps its cursor and handle while the pointer is outside the header.
    if (m_resizing < 0)
        hoverAt(std::nullopt);
    QHeaderView::leaveEvent(event);
}

void K8sTableHeader::paintEvent(QPaintEvent *event)
{
    // This painter must end with the block: the base class opens its own on the same viewport.
    if (m_columnMove.isMoving()) {
        // Cells on their way leave their places bare.
        QPainter painter(viewport());
        painter.fillRect(viewport()->rect(), headerBackground);
        paintBottomRule(painter, QRectF(viewport()->rect()), devicePixelRatioF());
    }
    QHeaderView::paintEvent(event);
    // The bottom rule runs on across the whole bar, over the padding before the first column
    // and past the last one.
    const int start = std::max(0, -offset());
    // With an offset of -12 and sections 600 long, the cells cover 12 to 612, and the rule is
    // added on both sides of them.
    const int end = length() - offset();
    if (start <= 0 && end >= viewport()->width())
        return;
    QPainter painter(viewport());
    if (start > 0)
        paintBottomRule(painter, QRectF(0, 0, std::min(start, viewport()->width()), viewport()->height()),
                        devicePixelRatioF());
    if (end < viewport()->width())
        paintBottomRule(painter, QRectF(end, 0, viewport()->width() - end, viewport()->height()),
                        devicePixelRatioF());
}

void K8sTableHeader::paintSection(QPainter *painter, const QRect &placed, int logicalIndex) const
{
    if (logicalIndex < 0 || logicalIndex >= m_columns.size())
        return;
    const K8sColumn &column = m_columns.at(logicalIndex);
    // `placed` is the section's final place; the shift is zero unless a move is running.
    const QRect rect = placed.translated(paintedPosition(logicalIndex) - sectionViewportPosition(logicalIndex), 0);
    painter->save();
    painter->fillRect(rect, headerBackground);
    if (logicalIndex == m_hoverLabel && m_look.hoverFill.alpha() > 0)
        painter->fillRect(rect, m_look.hoverFill);
    paintBottomRule(*painter, QRectF(rect.left(), rect.top(), rect.width(), rect.height()), devicePixelRatioF());
    const bool last = visualIndex(logicalIndex) == count() - 1;
    // Inside the cell's own right edge, where the rows draw theirs: the next cell paints over
    // anything past it.
    if (!last)
        paintRightHairline(*painter, QRectF(rect), headerSeparator, devicePixelRatioF());
    if (!column.isFixed) {
        const bool sorted = m_layout.sortColumnId() == column.id;
        QFont font = labelFont();
        painter->setFont(font);
        painter->setPen(sorted ? m_look.sortedLabel : headerLabelColor);
        // In a cell 55 wide with a text of 30, the text ends at 36, the mark runs from 39 to 46
        // and the handle starts at 50. A flexible column can be narrower than its label, hence the
        // eliding.
        const QRect labelRect = rect.adjusted(headerLabelInset, 0, -handleWidth, 0);
        const QFontMetrics metrics(font);
        const QString label = metrics.elidedText(column.label, Qt::ElideRight, labelRect.width());
        painter->drawText(labelRect, int(Qt::AlignLeft | Qt::AlignVCenter), label);
        if (sorted) {
            const double x = labelRect.left() + metrics.horizontalAdvance(label) + headerMarkGap;
            const double y = rect.center().y() + 0.5;
            QPainterPath chevron;
            if (m_layout.sortAscending()) {
                chevron.moveTo(x, y + 2);
                chevron.lineTo(x + headerMarkWidth / 2.0, y - 2);
                chevron.lineTo(x + headerMarkWidth, y + 2);
            } else {
                chevron.moveTo(x, y - 2);
                chevron.lineTo(x + headerMarkWidth / 2.0, y + 2);
                chevron.lineTo(x + headerMarkWidth, y - 2);
            }
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(QPen(m_look.sortMark, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter->drawPath(chevron);
        }
        if (m_dropTarget == column.id)
            painter->fillRect(QRectF(rect.left(), rect.top(), 1.5, rect.height()), headerDropBar);
        // QRect::right() is the last pixel inside, so one is added to cover the same pixels that
        // handleAt tests.
        if (logicalIndex == m_hoverHandle || logicalIndex == m_resizing)
            painter->fillRect(QRect(rect.right() + 1 - handleWidth, rect.top(), handleWidth, rect.height()),
                              headerHandleFill);
    }
    painter->restore();
}

} // namespace obre

#include "moc_K8sTableHeader.cpp"
