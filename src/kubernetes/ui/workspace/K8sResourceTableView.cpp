#include "kubernetes/ui/workspace/K8sResourceTableView.h"

#include "core/ProgramBuild.h"
#include "core/SidebarPerfTrace.h"
#include "kubernetes/store/K8sColumnLayout.h"
#include "kubernetes/ui/workspace/K8sCellPainter.h"
#include "kubernetes/ui/workspace/K8sGeometryReporters.h"
#include "kubernetes/ui/workspace/K8sRowHover.h"
#include "kubernetes/ui/workspace/K8sTableHeader.h"
#include "kubernetes/ui/workspace/K8sVisibility.h"
#include "kubernetes/workspace/K8sPerfMonitor.h"
#include "kubernetes/workspace/K8sResourceTableModel.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/FilledBackground.h"
#include "platform/ui/Symbols.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QUuid>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace obre {

namespace {
const QColor tableBackground(0x19, 0x1A, 0x1B);
// A half-pixel line: half the alpha over the cell's last whole pixel column, which a whole-pixel
// fill paints without antialiasing.
const QColor cellSeparator(0x34, 0x37, 0x3F, 51);
} // namespace

K8sRowDelegate::K8sRowDelegate(const K8sTableHeader &header, const K8sRowHover &hover, K8sPerfMonitor *perf,
                               QObject *parent)
    : QStyledItemDelegate(parent)
    , m_header(header)
    , m_hover(hover)
    , m_perf(perf)
{
}

void K8sRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!m_cells)
        m_cells.emplace(option.font);
    const auto *proxy = static_cast<const QAbstractProxyModel *>(index.model());
    const auto *rows = static_cast<const K8sResourceTableModel *>(proxy->sourceModel());
    if (m_perf && index.column() == 0 && rows->kind().resource == K8sResource::pods) {
        ++m_perf->rowBodyEvals;
        // A pod without a uid of its own counts as a row not seen before at every paint.
        const K8sRow &painted = rows->rowAt(proxy->mapToSource(index).row());
        m_perf->visibleRowIds.insert(painted.uidDerived ? QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
                                                        : painted.uid);
    }
    if (SidebarPerfTrace &trace = SidebarPerfTrace::shared(); trace.isActive() && index.column() == 0) {
        if (rows->kind().resource == K8sResource::pods)
            ++trace.counters().podRows;
        else if (rows->kind().resource == K8sResource::nodes)
            ++trace.counters().nodeRows;
    }
    painter->save();
    // Opaque: the style may have painted its own selection under the cell. The selection is
    // the view's own, as the option carries it.
    painter->fillRect(option.rect, static_cast<const K8sResourceTableView *>(parent())->rowFill(index.row()));
    const int logical = index.column();
    if (m_header.visualIndex(logical) != m_header.count() - 1)
        painter->fillRect(QRect(option.rect.right(), option.rect.top(), 1, option.rect.height()), cellSeparator);
    // The row itself, read once, rather than a value per role through the proxy.
    const K8sRow &row = rows->rowAt(proxy->mapToSource(index).row());
    if (m_perf && m_perf->isEnabled() && logical == 0) {
        // Every table's row, then the pod row inside it.
        m_perf->firstRender(QStringLiteral("K8sRowMenu body \u2014 rowId=")
                            + (row.uid.isEmpty() ? QStringLiteral("nil") : row.uid));
        if (rows->kind().resource == K8sResource::pods)
            m_perf->firstRender(QStringLiteral("PodTableRow body \u2014 first pod=") + row.name);
    }
    const K8sColumn &column = m_header.columnAt(logical);
    if (column.isFixed) {
        if (!row.statusColor.isEmpty())
            m_cells->drawDot(*painter, option.rect, QColor::fromString(row.statusColor));
        painter->restore();
        return;
    }
    const QRect content = option.rect.adjusted(K8sRowStyle::cellInset, 0, -K8sRowStyle::cellInset, 0);
    K8sCellStyle style = row.styles.value(logical);
    QString text;
    if (column.usage != K8sUsageFigure::none) {
        const auto figure = rows->liveFigure(row, logical);
        if (figure && figure->isFraction) {
            if (!m_bars)
                m_bars.emplace([view = QPointer(qobject_cast<QAbstractItemView *>(parent()))] {
                    if (view)
                        view->viewport()->update();
                });
            m_cells->drawUsageBar(*painter, content, figure->key, m_bars->shown(row.uid, logical, figure->key));
            painter->restore();
            return;
        }
        if (figure && figure->style)
            style = *figure->style;
        text = figure ? figure->text : QStringLiteral("\u2014");
    } else {
        text = rows->cellText(row, logical);
        if (const auto marks = rows->liveMarks(row, logical)) {
            QList<K8sCellRun> runs{{text, style.color}};
            runs << marks->runs;
            m_cells->drawRuns(*painter, content, runs, style, column.alignment);
            painter->restore();
            return;
        }
    }
    if (const K8sCellExtra *extra = row.extraAt(logical); extra && !extra->runs.isEmpty()) {
        m_cells->drawRuns(*painter, content, extra->runs, style, column.alignment);
        painter->restore();
        return;
    }
    m_cells->drawText(*painter, content, text, style, column.alignment);
    if (style.isLink && index == m_hoveredLink) {
        const auto &type = m_cells->type(style.size, style.weight);
        const int width = std::min(type.metrics.horizontalAdvance(text), content.width());
        const int x = column.alignment & Qt::AlignRight ? content.right() - width : content.left();
        const int y = content.center().y() + type.metrics.ascent() / 2 + 2;
        painter->setPen(QPen(QColor::fromRgba(style.color), 1));
        painter->drawLine(x, y, x + width, y);
    }
    painter->restore();
}

bool K8sRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                               const QModelIndex &index)
{
    if (event->type() == QEvent::ToolTip) {
        if (const QString mark = markToolTipAt(option.rect, index, event->pos().x()); !mark.isEmpty()) {
            QToolTip::showText(event->globalPos(), mark, view->viewport(), option.rect);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

QString K8sRowDelegate::markToolTipAt(const QRect &rect, const QModelIndex &index, int x) const
{
    if (!m_cells || !index.isValid())
        return {};
    const auto *proxy = static_cast<const QAbstractProxyModel *>(index.model());
    const auto *rows = static_cast<const K8sResourceTableModel *>(proxy->sourceModel());
    const int logical = index.column();
    const K8sColumn &column = m_header.columnAt(logical);
    if (column.isFixed || column.usage != K8sUsageFigure::none)
        return {};
    const K8sRow &row = rows->rowAt(proxy->mapToSource(index).row());
    const K8sCellStyle style = row.styles.value(logical);
    const QRect content = rect.adjusted(K8sRowStyle::cellInset, 0, -K8sRowStyle::cellInset, 0);
    const auto marks = rows->liveMarks(row, logical);
    if (!marks) {
        // A cell drawn as runs that explain themselves one by one (a name's hint chips).
        const K8sCellExtra *extra = row.extraAt(logical);
        if (!extra || extra->runTooltips.isEmpty())
            return {};
        return extra->runTooltips.value(m_cells->runAt(content, extra->runs, style, column.alignment, x));
    }
    // Laid out as paint lays them: the cell's own text first, then the marks.
    QList<K8sCellRun> runs{{rows->cellText(row, logical), style.color}};
    runs << marks->runs;
    const int at = m_cells->runAt(content, runs, style, column.alignment, x);
    return at >= 1 ? marks->runTooltips.value(at - 1) : QString();
}

QSize K8sRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return {QStyledItemDelegate::sizeHint(option, index).width(), K8sRowStyle::rowHeight};
}

K8sResourceTableView::K8sResourceTableView(K8sResourceTableModel *model, K8sResourceFilterProxy *proxy,
                                           K8sColumnLayout &layout, K8sPerfMonitor *perf, QWidget *parent)
    : K8sPaddedTableView(parent)
    , m_rows(model)
    , m_proxy(proxy)
    , m_layout(layout)
    , m_perf(perf)
    , m_header(new K8sTableHeader(layout, model->kind().columns, this))
    , m_emptyState(new QScrollArea(this))
    , m_empty(new QLabel)
    , m_emptyReason(new QLabel)
    , m_flexTimer(new QTimer(this))
    , m_ageTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("K8sResourceTable"));
    // Before anything polishes a part of the table (the header's sections are measured as the
    // model is set): a style sheet set over polished parts polishes each of them again. The
    // strip of the rows' "…" buttons, when the table has them, is one rule more.
    setStyleSheet(QStringLiteral("QTableView { background: #191A1B; color: #E8E8E8; border: none;"
                                 " selection-background-color: transparent; }"
                                 "QTableView[k8sTrailingStrip=\"true\"] { padding-right: %1px; }"
                                 "QHeaderView { background: #191A1B; border: none; }"
                                 "QTableView QTableCornerButton::section { background: #191A1B; border: none; }")
                      .arg(trailingStripWidth));
    setHorizontalHeader(m_header);
    m_proxy->setSourceModel(model);
    setModel(m_proxy);
    m_hover = new K8sRowHover(this);
    connect(m_hover, &K8sRowHover::rowChanged, this, [this](int row, int previous) {
        for (const int changed : {previous, row})
            if (changed >= 0)
                viewport()->update(QRect(0, rowViewportPosition(changed), viewport()->width(), rowHeight(changed)));
    });
    connect(&m_hover->fade(), &K8sRowFade::stepped, this, [this](int row, int previous) {
        for (const int changed : {previous, row})
            if (changed >= 0)
                viewport()->update(QRect(0, rowViewportPosition(changed), viewport()->width(), rowHeight(changed)));
    });
    m_header->setPerfMonitor(m_perf);
    m_delegate = new K8sRowDelegate(*m_header, *m_hover, m_perf, this);
    setItemDelegate(m_delegate);
    // The rows show the arrow, whatever cursor the views around the table show; only the
    // namespace link under the pointer shows the pointing hand.
    viewport()->setCursor(Qt::ArrowCursor);
    // The selection's fill reaches past the last column, where the view itself does not repaint.
    m_selectionFade = new K8sRowFade(120, this);
    connect(m_selectionFade, &K8sRowFade::stepped, viewport(), qOverload<>(&QWidget::update));
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QModelIndexList rows = selectionModel()->selectedRows();
        m_selectionFade->moveTo(rows.isEmpty() ? -1 : rows.first().row());
        viewport()->update();
    });
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setShowGrid(false);
    // Every row paints each of its pixels, so nothing under the rows (the window, the page, the
    // view's own background) is painted again on each repaint; `paintEvent` fills the rest.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // The header sorts through the layout, not through the view.
    setSortingEnabled(false);
    setWordWrap(false);
    setFrameShape(NoFrame);
    // A table wider than its area scrolls sideways; nothing is squeezed.
    setHorizontalScrollMode(ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollMode(ScrollPerPixel);
    setEditTriggers(NoEditTriggers);
    setContextMenuPolicy(Qt::CustomContextMenu);
    verticalHeader()->hide();
    // Fixed row heights let the view lay out only the rows it shows.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(K8sRowStyle::rowHeight);
    m_header->applyLayout();
    // The vertical scroll bar runs beside the rows only: above it a cap of the header's height
    // and colour, so its handle never stands beside the column titles.
    auto *cap = new QWidget;
    cap->setObjectName(QStringLiteral("K8sScrollBarCap"));
    cap->setFixedHeight(m_header->height());
    fillBackground(cap, QColor(0x19, 0x1A, 0x1B));
    addScrollBarWidget(cap, Qt::AlignTop);
    // Any table's sort change reorders the rows from the current data; an unchanged request
    // costs nothing, since the proxy keeps the order it last showed.
    NotificationCenter::shared().observe(K8sColumnLayout::sortDidChangeNotification, this,
                                         [this](const QVariantMap &) { applySort(); });
    applySort();
    m_flexTimer->setSingleShot(true);
    m_flexTimer->setInterval(flexDelayMs);
    connect(m_flexTimer, &QTimer::timeout, this, &K8sResourceTableView::updateFlex);
    m_ageTimer->setSingleShot(true);
    connect(m_ageTimer, &QTimer::timeout, this, &K8sResourceTableView::refreshAges);

    // The empty state: the stack symbol above the kind's text, centred below the header in at
    // least the room the table has; a table shorter than the message scrolls it.
    m_emptyState->setObjectName(QStringLiteral("K8sEmptyState"));
    m_emptyState->setFrameShape(QFrame::NoFrame);
    m_emptyState->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_emptyState->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_emptyState->setWidgetResizable(true);
    m_emptyState->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    m_emptyState->viewport()->setAutoFillBackground(false);
    auto *emptyContent = new QWidget;
    emptyContent->setObjectName(QStringLiteral("K8sEmptyContent"));
    auto *emptyColumn = new QVBoxLayout(emptyContent);
    emptyColumn->setSpacing(6);
    auto *symbol = new QLabel;
    symbol->setPixmap(Symbols::icon(QStringLiteral("square.stack.3d.up.slash"), QColor(0x6E, 0x6E, 0x6E))
                          .pixmap(QSize(22, 22), devicePixelRatioF()));
    symbol->setAlignment(Qt::AlignCenter);
    m_empty->setText(model->kind().emptyText);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setStyleSheet(
        QStringLiteral("color: #A0A0A0; font-size: 12px; font-weight: 500; background: transparent;"));
    m_emptyReason->setObjectName(QStringLiteral("K8sEmptyReason"));
    m_emptyReason->setAlignment(Qt::AlignCenter);
    m_emptyReason->setWordWrap(true);
    m_emptyReason->setStyleSheet(QStringLiteral("color: #6E6E6E; font-size: 11px; background: transparent;"));
    m_emptyReason->hide();
    emptyColumn->addStretch();
    emptyColumn->addWidget(symbol);
    emptyColumn->addWidget(m_empty);
    emptyColumn->addWidget(m_emptyReason);
    emptyColumn->addStretch();
    m_emptyState->setWidget(emptyContent);
    emptyContent->setAutoFillBackground(false); // the table's own fill shows through
    m_emptyState->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The table's own scroll bars stay above it and take their clicks.
    for (QScrollBar *bar : {horizontalScrollBar(), verticalScrollBar()})
        if (QWidget *container = bar->parentWidget(); container && container != this)
            container->raise();
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_proxy, signal, this, &K8sResourceTableView::updateEmptyState);
    connect(m_proxy, &QAbstractItemModel::modelReset, this, &K8sResourceTableView::updateEmptyState);
    connect(m_proxy, &QAbstractItemModel::layoutChanged, this, &K8sResourceTableView::updateEmptyState);
    // Rows coming in leave the view's layout (scroll range, header) to be done when it next
    // paints, where the geometry it changes asks for a second paint. Done as each batch of
    // rows lands, its changes are drawn in the one paint.
    connect(model, &QAbstractItemModel::rowsInserted, this, [this] { executeDelayedItemsLayout(); });
    // The same for a new set of rows: the scroll bar they bring is in the paint that shows them.
    connect(m_proxy, &QAbstractItemModel::modelReset, this, [this] { executeDelayedItemsLayout(); });
    // The same for a new order (a sort, a filter, rows placed or gone): left for later, its
    // layout repaints every row once more in a turn after the one that showed the order.
    connect(m_proxy, &QAbstractItemModel::layoutChanged, this, [this] { executeDelayedItemsLayout(); });
    connect(this, &QTableView::clicked, this, [this](const QModelIndex &index) {
        if (isLinkCell(index)) {
            emit namespaceActivated(m_rows->rowAt(m_proxy->mapToSource(index).row()).namespaceName);
            return;
        }
        const QString uid = uidAt(index.row());
        if (!uid.isEmpty())
            emit rowActivated(uid);
    });
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        const QModelIndex index = indexAt(pos);
        // The menu is the row's; the selection stays where the user left it.
        if (!index.isValid())
            return;
        emit rowMenuRequested(uidAt(index.row()), viewport()->mapToGlobal(pos));
    });
    updateEmptyState();
    if (m_perf)
        reportGeometry(*m_perf);
}

void K8sResourceTableView::reportGeometry(K8sPerfMonitor &monitor)
{
    QPointer<K8sPerfMonitor> sink = &monitor;
    const QString space = QString::fromLatin1(k8sWorkspaceSpace);
    new K8sFrameReporter(this, QStringLiteral("scrollView"), space, [sink](const QRectF &frame) {
        if (sink)
            sink->lastScrollViewFrame = frame;
    });
    // The whole table and its scroll area, outermost on the table's path.
    k8sProbeReporter(this, QStringLiteral("1_tableViewElseOuter"), monitor);
    k8sProbeReporter(this, QStringLiteral("2_scroll"), monitor);
    new K8sFrameReporter(m_header, QStringLiteral("header"), space, [sink](const QRectF &frame) {
        if (sink)
            sink->lastHeaderFrame = frame;
    });
    k8sProbeReporter(m_header, QStringLiteral("4_sectionPinnedHeader"), monitor);
    // The column bar's stages: the labels, the labels with the rows' padding, the whole strip.
    const auto labels = [this] {
        return QRect(-horizontalOffset(), 0, m_header->length(), m_header->height());
    };
    const int pad = K8sRowStyle::cellHorizontalPadding;
    // The header's own stages: its cells, then the header stretched to the table's width.
    k8sProbeReporter(m_header, QStringLiteral("A_header_cellHStack"), monitor, labels);
    k8sProbeReporter(m_header, QStringLiteral("B_header_afterMaxWidthFrame"), monitor);
    k8sProbeReporter(m_header, QStringLiteral("C_columnBar_contentBeforePad"), monitor, labels);
    k8sProbeReporter(m_header, QStringLiteral("D_columnBar_contentAfterPad"), monitor,
                     [labels, pad] { return labels().adjusted(-pad, 0, pad, 0); });
    k8sProbeReporter(m_header, QStringLiteral("E_columnBar_afterMaxWidthFrame"), monitor);
    // The header and the rows as they lie in the scrolled content, in the table's coordinates;
    // it may be shorter than the table.
    const auto stack = [this] {
        return QRect(-horizontalOffset(), -verticalOffset(), m_header->length(),
                     m_header->height() + m_proxy->rowCount() * K8sRowStyle::rowHeight);
    };
    const auto rowsRegion = [this] {
        return QRect(-horizontalOffset(), m_header->height() - verticalOffset(), m_header->length(),
                     m_proxy->rowCount() * K8sRowStyle::rowHeight);
    };
    QList<K8sFrameReporter *> following{
        new K8sFrameReporter(
            this, QStringLiteral("lazyVStack"), space,
            [sink](const QRectF &frame) {
                if (sink)
                    sink->lastLazyVStackFrame = frame;
            },
            stack),
        k8sProbeReporter(this, QStringLiteral("3_lazyVStack"), monitor, stack),
        k8sProbeReporter(this, QStringLiteral("5_sectionRowsRegion"), monitor, rowsRegion)};
    // The first row with its padding: the whole of it with its "…" strip, and the row alone.
    const auto firstRow = [this, pad](bool withStrip) {
        if (m_proxy->rowCount() == 0)
            return QRect();
        const int strip = withStrip && property("k8sTrailingStrip").toBool() ? trailingStripWidth : 0;
        return QRect(-horizontalOffset() - pad, m_header->height() - verticalOffset(),
                     m_header->length() + 2 * pad + strip, K8sRowStyle::rowHeight);
    };
    following << k8sProbeReporter(this, QStringLiteral("6_rowMenu_outerHStack"), monitor, [firstRow] { return firstRow(true); })
              << k8sProbeReporter(this, QStringLiteral("7_rowMenu_contentSlot"), monitor, [firstRow] { return firstRow(false); });
    if (m_rows->kind().resource == K8sResource::pods) {
        // The pod row's own stages: its cells alone, then the row with its padding.
        const auto cells = [this] {
            if (m_proxy->rowCount() == 0)
                return QRect();
            return QRect(-horizontalOffset(), m_header->height() - verticalOffset(), m_header->length(),
                         K8sRowStyle::rowHeight);
        };
        following << k8sProbeReporter(this, QStringLiteral("9_podRow_innerCellHStack"), monitor, cells)
                  << k8sProbeReporter(this, QStringLiteral("8_podRow_afterTableRow"), monitor,
                                      [firstRow] { return firstRow(false); });
        following << new K8sFrameReporter(
            this, QStringLiteral("rowFrame"), space,
            // Kept by the whole-point x and width: a row that only moves up or down (the table
            // scrolling) records nothing new.
            [sink, key = QString()](const QRectF &frame) mutable {
                const QString id = QString::number(qint64(frame.x())) + u'_' + QString::number(qint64(frame.width()));
                if (!sink || id == key)
                    return;
                key = id;
                sink->lastRowFrame = frame;
            },
            [firstRow] { return firstRow(false); });
    }
    const auto refresh = [following] {
        for (K8sFrameReporter *reporter : following)
            reporter->refresh();
    };
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_proxy, signal, this, refresh);
    connect(m_proxy, &QAbstractItemModel::modelReset, this, refresh);
    connect(m_proxy, &QAbstractItemModel::layoutChanged, this, refresh);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, refresh);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, refresh);
    connect(m_header, &QHeaderView::sectionResized, this, refresh);
    new K8sScrollViewInspector(
        this,
        [sink](const QPointF &offset, const QRectF &visible, const QRectF &clip) {
            if (!sink)
                return;
            sink->lastContentOffset = offset;
            sink->lastVisibleRect = visible;
            sink->lastClipViewBounds = clip;
        },
        // The rows scroll under the header: they are the content.
        [this] { return QSizeF(m_header->length(), m_proxy->rowCount() * K8sRowStyle::rowHeight); });
}

void K8sResourceTableView::doItemsLayout()
{
    // An empty list builds no rows: nothing to time.
    const SidebarPerfScope perf(m_rows && m_proxy->rowCount() > 0 ? &SidebarPerfTrace::Counters::rows : nullptr);
    QTableView::doItemsLayout();
}

void K8sResourceTableView::updateGeometries()
{
    const SidebarPerfScope perf(&SidebarPerfTrace::Counters::scrollView);
    K8sPaddedTableView::updateGeometries();
    const int content = verticalHeader()->length();
    const int room = viewport()->height();
    if (m_bottomInset > 0 && content + m_bottomInset > room)
        verticalScrollBar()->setRange(0, content + m_bottomInset - room);
}

QItemSelectionModel::SelectionFlags K8sResourceTableView::selectionCommand(const QModelIndex &index,
                                                                           const QEvent *event) const
{
    if (!m_clickSelects && event
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease
            || event->type() == QEvent::MouseButtonDblClick || event->type() == QEvent::MouseMove))
        return QItemSelectionModel::NoUpdate;
    return QTableView::selectionCommand(index, event);
}

void K8sResourceTableView::setBottomInset(int pixels)
{
    pixels = std::max(0, pixels);
    if (pixels == m_bottomInset)
        return;
    m_bottomInset = pixels;
    updateGeometries();
}

bool K8sResourceTableView::isLinkCell(const QModelIndex &index) const
{
    if (!index.isValid())
        return false;
    const K8sRow &row = m_rows->rowAt(m_proxy->mapToSource(index).row());
    return index.column() < row.styles.size() && row.styles.at(index.column()).isLink && !row.namespaceName.isEmpty();
}

void K8sResourceTableView::hoverLink(const QModelIndex &index)
{
    const QModelIndex link = isLinkCell(index) ? index : QModelIndex();
    if (link == m_delegate->hoveredLink())
        return;
    const QModelIndex before = m_delegate->hoveredLink();
    m_delegate->setHoveredLink(link);
    if (before.isValid())
        update(before);
    if (link.isValid()) {
        update(link);
        viewport()->setCursor(Qt::PointingHandCursor);
    } else {
        viewport()->setCursor(Qt::ArrowCursor);
    }
}

void K8sResourceTableView::mouseMoveEvent(QMouseEvent *event)
{
    QTableView::mouseMoveEvent(event);
    hoverLink(indexAt(event->position().toPoint()));
}

// A right click on a row is its menu's alone: the selection, the current row and the
// inspector stay where the user left them.
void K8sResourceTableView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton && indexAt(event->position().toPoint()).isValid()) {
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void K8sResourceTableView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton && indexAt(event->position().toPoint()).isValid()) {
        event->accept();
        return;
    }
    QTableView::mouseReleaseEvent(event);
}

void K8sResourceTableView::leaveEvent(QEvent *event)
{
    QTableView::leaveEvent(event);
    hoverLink({});
}

QString K8sResourceTableView::uidAt(int proxyRow) const
{
    return m_proxy->index(proxyRow, 0).data(K8sResourceTableModel::UidRole).toString();
}

void K8sResourceTableView::activateRow(int proxyRow)
{
    const QModelIndex index = m_proxy->index(proxyRow, 0);
    if (!index.isValid())
        return;
    if (m_clickSelects)
        setCurrentIndex(index);
    if (const QString uid = uidAt(proxyRow); !uid.isEmpty())
        emit rowActivated(uid);
}

QString K8sResourceTableView::toolTipAt(const QPoint &point) const
{
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return {};
    if (QString mark = m_delegate->markToolTipAt(visualRect(index), index, point.x()); !mark.isEmpty())
        return mark;
    return index.data(Qt::ToolTipRole).toString();
}

void K8sResourceTableView::selectUid(const QString &uid)
{
    const int sourceRow = m_rows->rowOf(uid);
    const QModelIndex index = sourceRow < 0 ? QModelIndex() : m_proxy->mapFromSource(m_rows->index(sourceRow, 0));
    if (!index.isValid()) {
        clearSelection();
        return;
    }
    selectRow(index.row());
}

void K8sResourceTableView::applySort()
{
    const std::optional<QString> &id = m_layout.sortColumnId();
    const int section = id ? m_header->sectionOf(*id) : -1;
    if (section < 0 || !m_header->columnAt(section).sortable) {
        m_proxy->sort(-1);
        return;
    }
    m_proxy->sort(section, m_layout.sortAscending() ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void K8sResourceTableView::setEmptyReason(const QString &reason)
{
    if (m_emptyReason->text() == reason)
        return;
    m_emptyReason->setText(reason);
    m_emptyReason->setVisible(!reason.isEmpty());
}

QString K8sResourceTableView::emptyReason() const
{
    return m_emptyReason->text();
}

void K8sResourceTableView::reserveTrailingStrip()
{
    // A rule of the table's own style sheet: only the table itself is polished again, not
    // every part of it as setting its style sheet anew would.
    setProperty("k8sTrailingStrip", true);
    style()->unpolish(this);
    style()->polish(this);
    QEvent changed(QEvent::StyleChange);
    QCoreApplication::sendEvent(this, &changed);
}

void K8sResourceTableView::updateEmptyState()
{
    setShownWithParent(m_emptyState, m_proxy->rowCount() == 0);
}

void K8sResourceTableView::showEvent(QShowEvent *event)
{
    K8sPaddedTableView::showEvent(event);
    scheduleAgeRefresh();
}

void K8sResourceTableView::hideEvent(QHideEvent *event)
{
    m_ageTimer->stop();
    K8sPaddedTableView::hideEvent(event);
}

void K8sResourceTableView::scheduleAgeRefresh()
{
    const int column = m_rows ? m_rows->ageColumn() : -1;
    if (column < 0 || !isVisible() || isColumnHidden(column) || m_proxy->rowCount() == 0) {
        m_ageTimer->stop();
        return;
    }
    const int first = std::max(0, rowAt(0));
    int last = rowAt(viewport()->height() - 1);
    if (last < 0)
        last = m_proxy->rowCount() - 1;
    const QDateTime now = m_rows->now();
    qint64 next = ageRefreshAtMostMs;
    for (int shown = first; shown <= last; ++shown) {
        const int source = m_proxy->mapToSource(m_proxy->index(shown, 0)).row();
        if (source < 0)
            continue;
        if (const qint64 changesIn = k8sAgeChangesInMs(m_rows->rowAt(source), now); changesIn >= 0)
            next = std::min(next, changesIn);
    }
    // A few ms late, so that the count has surely stepped when the row is drawn.
    const int interval = int(next) + 5;
    if (!m_ageTimer->isActive() || m_ageTimer->remainingTime() > interval)
        m_ageTimer->start(interval);
}

void K8sResourceTableView::refreshAges()
{
    const int column = m_rows ? m_rows->ageColumn() : -1;
    if (column < 0)
        return;
    viewport()->update(QRect(columnViewportPosition(column), 0, columnWidth(column), viewport()->height()));
    scheduleAgeRefresh();
}

void K8sResourceTableView::paintEvent(QPaintEvent *event)
{
    // Only the rows in view are drawn: the lazily built row stack of the trace.
    const SidebarPerfScope perf(&SidebarPerfTrace::Counters::lazyRowStack);
    if (m_perf && m_proxy->rowCount() > 0) {
        // The build line goes out once per run, whether or not the monitor is switched on.
        const QString build = programBuildNumber();
        m_perf->printOnce(QStringLiteral("[VERIFY] Pods LazyVStack alignment=leading build=")
                          + (build.isEmpty() ? QStringLiteral("unknown") : build));
        m_perf->firstRender(QStringLiteral("LazyVStack at workspace:1134 (alignment: .leading APPLIED)"));
    }
    QRect rows(cellsLeft(), 0, horizontalHeader()->length(), verticalHeader()->length() - verticalHeader()->offset());
    if (isRightToLeft())
        rows.moveRight(viewport()->width() - 1);
    if (!model() || model()->rowCount() == 0 || model()->columnCount() == 0)
        rows = QRect();
    const QRegion uncovered = QRegion(event->rect()) - rows;
    if (!uncovered.isEmpty()) {
        QPainter painter(viewport());
        for (const QRect &rect : uncovered) {
            if (rows.isEmpty())
                painter.fillRect(rect, tableBackground);
            else
                drawRowStripes(painter, rect, verticalOffset(), [this](int row) { return rowFill(row); });
        }
    }
    QTableView::paintEvent(event);
    // Rows scrolled in, arrived or changed may hold an age that changes before the one waited for.
    scheduleAgeRefresh();
    // The frame without rows is out: what the rows' first paint would load comes in a turn
    // of its own while they are read.
    if (m_rowsPending && !std::exchange(m_typesLoading, true))
        QTimer::singleShot(0, this, [this] { K8sCellPainter::loadRowTypes(font()); });
}

QColor K8sResourceTableView::rowFill(int row) const
{
    const bool selected = selectionModel() && row < model()->rowCount() && selectionModel()->isRowSelected(row, {});
    // The fade only eases the selection's own rows in and out: a selected row it is not bringing
    // in (rows moved under it) shows in full, an unselected one only while it fades out.
    double selection = 0.0;
    if (selected)
        selection = row == m_selectionFade->row() ? m_selectionFade->strength(row) : 1.0;
    else if (m_selectionFade->isRunning() && row != m_selectionFade->row())
        selection = m_selectionFade->strength(row);
    return K8sRowStyle::background(row, m_hover->strength(row), selection);
}

bool K8sResourceTableView::isFillMoving() const
{
    return m_hover->fade().isRunning() || m_selectionFade->isRunning();
}

void K8sResourceTableView::drawRowStripes(QPainter &painter, const QRect &rect, int verticalOffset,
                                           const std::function<QColor(int row)> &fill)
{
    // Stripe i lies behind row i and reaches across the whole width: the rows' own stripes go
    // on to the right of the last column and below the last row.
    const int height = K8sRowStyle::rowHeight;
    const int first = int(std::floor(double(rect.top() + verticalOffset) / height));
    const int last = int(std::floor(double(rect.bottom() + verticalOffset) / height));
    for (int i = std::max(first, 0); i <= last; ++i) {
        const QRect stripe(rect.left(), i * height - verticalOffset, rect.width(), height);
        painter.fillRect(stripe.intersected(rect), fill ? fill(i) : K8sRowStyle::background(i, false, false));
    }
}

void K8sResourceTableView::updateFlex()
{
    // Tables of one layout share its columns: a table still waiting for its rows would set
    // them to its width without a scroll bar, and the others would be laid out anew twice.
    if (m_rowsPending && m_layout.lastFlex())
        return;
    m_layout.updateFlex(rowsWidth(),
                        [this](const K8sColumn &column) { return double(m_header->labelFitWidth(column)); });
    if (m_perf)
        m_perf->countColumnLayoutPass(m_layout);
}

int K8sResourceTableView::rowsWidth() const
{
    const QScrollBar *bar = verticalScrollBar();
    const bool barShown = bar->parentWidget() && !bar->parentWidget()->isHidden();
    const bool needsBar = verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn
                          || (verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded
                              && qint64(m_proxy->rowCount()) * K8sRowStyle::rowHeight + m_bottomInset
                                     > viewport()->height());
    return viewport()->width() - (needsBar && !barShown ? bar->sizeHint().width() : 0);
}

void K8sResourceTableView::setRowsPending(bool pending)
{
    if (std::exchange(m_rowsPending, pending) == pending || pending)
        return;
    m_flexTimer->stop();
    updateFlex();
}

void K8sResourceTableView::resizeEvent(QResizeEvent *event)
{
    // Without rows the table is its empty state, whose layouts are neither counted nor timed.
    const bool hasRows = m_rows && m_proxy->rowCount() > 0;
    const SidebarPerfScope perf(hasRows ? &SidebarPerfTrace::Counters::tableView : nullptr);
    const bool first = event->oldSize().width() < 0;
    QTableView::resizeEvent(event);
    // The first width is taken at once, so the first frame shows the columns as they stay.
    if (first)
        updateFlex();
    else
        m_flexTimer->start();
    const int top = horizontalHeader()->height();
    m_emptyState->setGeometry(0, top, width(), qMax(0, height() - top));
    // Its bar only where the message does not fit, settled now rather than on the scroll
    // area's own later pass (which shows the bar it needed at the size it was made with).
    const bool tooShort = m_emptyState->height() < m_emptyState->widget()->minimumSizeHint().height();
    m_emptyState->setVerticalScrollBarPolicy(tooShort ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // Where it fits, the pointer goes through it to the table, as if it were not there.
    m_emptyState->setAttribute(Qt::WA_TransparentForMouseEvents, !tooShort);
    if (!m_perf || !m_rows)
        return;
    if (hasRows) {
        ++m_perf->tableViewGeoEvals;
        m_perf->lastWorkspaceWidth = width();
        m_perf->firstRender(QStringLiteral("tableView.else GR closure (K8sResourceTableView resize)"));
    }
    m_perf->logColumnLayout(toRaw(m_rows->kind().resource), m_layout, window()->width(), width(),
                            viewport()->width());
}

} // namespace obre

#include "moc_K8sResourceTableView.cpp"
