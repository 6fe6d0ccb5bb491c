/*
 * Shows the resources of one kind as a sortable, filterable table. The source model feeds the
 * filter proxy, the view shows the proxy, and the delegate paints each cell by asking the index
 * for its text, alignment and status colour. Row numbers in the view are therefore proxy rows,
 * while callers identify resources by uid, and uidAt and selectUid translate between the two. The
 * optional performance monitor is shared by the delegate, which counts painting, and the view,
 * which records widths.
 */
#include "kubernetes/ui/K8sResourceTableView.h"

#include "kubernetes/workspace/K8sPerfMonitor.h"
#include "kubernetes/workspace/K8sResourceTableModel.h"

#include <QHeaderView>
#include <QLabel>
#include <QPainter>

#include <optional>

namespace obre {

namespace {
const QColor evenRow(0x25, 0x25, 0x25);
const QColor oddRow(0x1E, 0x1E, 0x1E);
// These two equal primary and accent in the k8sstyle palette but are separate constants, so a
// palette change has to be repeated here.
const QColor primaryText(0xE8, 0xE8, 0xE8);
const QColor accent(0x3B, 0x82, 0xF6);
} // namespace

K8sRowDelegate::K8sRowDelegate(K8sPerfMonitor *perf, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_perf(perf)
{
}

void K8sRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The timer is optional so that it exists only when there is a monitor; once created, it lives
    // until paint returns and so spans the whole cell.
    std::optional<K8sPerfTimer> timer;
    if (m_perf) {
        timer.emplace(m_perf->paintMicros);
        // paint runs once per cell, so counting only column 0 counts a row once however many
        // columns it has.
        if (index.column() == 0)
            ++m_perf->rowsPainted;
    }
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    // The row is the proxy's, so the stripes keep alternating after sorting or filtering.
    // Selection replaces the stripe colour, which makes even and odd selected rows look alike.
    QColor background = index.row() % 2 == 0 ? evenRow : oddRow;
    if (selected) {
        background = accent;
        background.setAlphaF(0.28f);
    }
    painter->fillRect(option.rect, background);
    QRect textRect = option.rect.adjusted(8, 0, -8, 0);
    if (index.column() == 0) {
        // With a status colour, the dot spans 8.5 to 15.5 from the cell's left edge and the text
        // starts at 22. Without one, the text starts at 14, in line with the first header's
        // padding.
        const QString color = index.data(K8sResourceTableModel::StatusColorRole).toString();
        if (!color.isEmpty()) {
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(QColor::fromString(color));
            const int y = option.rect.center().y();
            painter->drawEllipse(QPointF(option.rect.left() + 12, y + 0.5), 3.5, 3.5);
            textRect.setLeft(option.rect.left() + 22);
        } else {
            textRect.setLeft(option.rect.left() + 14);
        }
    }
    // The dot branch leaves the painter with no pen, so the pen must be set again before the text
    // is drawn.
    painter->setPen(primaryText);
    painter->setFont(option.font);
    const auto alignment = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
    // The text is shortened only after the left edge has been moved for the dot; measured earlier,
    // it could run past the right margin.
    const QString text =
        option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textRect.width());
    // A model that gives no alignment yields 0, which falls back to left and vertically centred.
    painter->drawText(textRect, int(alignment ? alignment : (Qt::AlignLeft | Qt::AlignVCenter)), text);
    painter->restore();
}

// The height must stay equal to the default section size set on the vertical header.
QSize K8sRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return {QStyledItemDelegate::sizeHint(option, index).width(), 28};
}

K8sResourceTableView::K8sResourceTableView(K8sResourceTableModel *model, K8sResourceFilterProxy *proxy,
                                           K8sPerfMonitor *perf, QWidget *parent)
    : QTableView(parent)
    , m_rows(model)
    , m_proxy(proxy)
    , m_perf(perf)
    , m_empty(new QLabel(this))
{
    setObjectName(QStringLiteral("K8sResourceTable"));
    // The proxy gets its source before the view gets the proxy, so the header already has its
    // sections when the column widths are applied below.
    m_proxy->setSourceModel(model);
    setModel(m_proxy);
    setItemDelegate(new K8sRowDelegate(m_perf, this));
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setShowGrid(false);
    setSortingEnabled(true);
    setWordWrap(false);
    setFrameShape(NoFrame);
    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalScrollMode(ScrollPerPixel);
    setEditTriggers(NoEditTriggers);
    setContextMenuPolicy(Qt::CustomContextMenu);
    verticalHeader()->hide();
    // Fixed row heights let the view lay out only the rows it shows.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(28);
    QHeaderView *header = horizontalHeader();
    header->setFixedHeight(26);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const auto &columns = model->kind().columns;
    for (int i = 0; i < columns.size(); ++i)
        header->resizeSection(i, columns.at(i).width);
    header->setStretchLastSection(false);
    // The first column takes up the spare width, while the others keep the widths from the kind's
    // table.
    if (!columns.isEmpty())
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    // Turning sorting on makes the view sort at once; column -1 undoes that, so rows keep the
    // model's own order until a header is clicked.
    sortByColumn(-1, Qt::AscendingOrder);
    setStyleSheet(QStringLiteral("QTableView { background: #191A1B; color: #E8E8E8; border: none; }"
                                 "QHeaderView::section { background: #191A1B; color: #6E6E6E; border: none;"
                                 " border-bottom: 1px solid rgba(52,55,63,0.5); padding-left: 8px; padding-right: 8px; "
                                 "font-size: 10px; font-weight: 600; }"
                                 // The column bar is padded 14 at either end, as the rows are.
                                 "QHeaderView::section:first, QHeaderView::section:only-one { padding-left: 14px; }"
                                 "QHeaderView::section:last, QHeaderView::section:only-one { padding-right: 14px; }"
                                 "QTableView QTableCornerButton::section { background: #191A1B; border: none; }"));

    m_empty->setText(model->kind().emptyText);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setStyleSheet(
        QStringLiteral("color: #A0A0A0; font-size: 13px; font-weight: 500; background: transparent;"));
    // The label lies over the table, so mouse events have to pass through it to the viewport
    // below.
    m_empty->setAttribute(Qt::WA_TransparentForMouseEvents);
    // These two signals share one parameter list, so their pointers fit in a single loop; the next
    // two have different ones and are connected separately.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_proxy, signal, this, &K8sResourceTableView::updateEmptyState);
    connect(m_proxy, &QAbstractItemModel::modelReset, this, &K8sResourceTableView::updateEmptyState);
    connect(m_proxy, &QAbstractItemModel::layoutChanged, this, &K8sResourceTableView::updateEmptyState);
    connect(this, &QTableView::clicked, this, [this](const QModelIndex &index) {
        const QString uid = uidAt(index.row());
        if (!uid.isEmpty())
            emit rowActivated(uid);
    });
    // The position is in viewport coordinates, hence the mapping through viewport(). A click below
    // the last row hits no index and opens no menu. Selecting the row first makes the highlight
    // match the menu's target, and it does not emit rowActivated.
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        const QModelIndex index = indexAt(pos);
        if (!index.isValid())
            return;
        selectRow(index.row());
        emit rowMenuRequested(uidAt(index.row()), viewport()->mapToGlobal(pos));
    });
    updateEmptyState();
}

// A row out of range gives an invalid index, whose data converts to an empty string.
QString K8sResourceTableView::uidAt(int proxyRow) const
{
    return m_proxy->index(proxyRow, 0).data(K8sResourceTableModel::UidRole).toString();
}

// Goes from uid to source row to proxy index. Both an unknown uid and a row hidden by the filter
// end in an invalid index and clear the selection. A uid at source row 5 that is sorted to the top
// selects view row 0.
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

// Counts the proxy's rows, so the text also appears when resources exist but the filter hides them
// all.
void K8sResourceTableView::updateEmptyState()
{
    m_empty->setVisible(m_proxy->rowCount() == 0);
}

void K8sResourceTableView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    const int top = horizontalHeader()->height();
    // No layout manages the label, so it is placed by hand below the header: at a height of 400
    // with a header of 26 it is 374 tall. qMax keeps the height from going negative in a very
    // short view.
    m_empty->setGeometry(0, top, width(), qMax(0, height() - top));
    if (!m_perf)
        return;
    K8sPerfMonitor &monitor = *m_perf;
    // The width is recorded even while the monitor is switched off; only the list of column widths
    // and the log call wait for it to be enabled.
    monitor.lastWorkspaceWidth = width();
    if (monitor.isEnabled()) {
        QList<int> widths;
        for (int i = 0; i < horizontalHeader()->count(); ++i)
            widths << horizontalHeader()->sectionSize(i);
        monitor.logColumnLayout(toRaw(m_rows->kind().resource), window()->width(), viewport()->width(), widths);
    }
}

} // namespace obre

#include "moc_K8sResourceTableView.cpp"
