#pragma once

#include "kubernetes/store/K8sKindTable.h"
#include "kubernetes/ui/workspace/K8sCellPainter.h"
#include "kubernetes/ui/workspace/K8sPaddedTableView.h"
#include "kubernetes/ui/workspace/K8sUsageBarMotion.h"
#include "kubernetes/workspace/K8sResourceTableModel.h"

#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>
#include <optional>

class QLabel;
class QScrollArea;
class QPainter;
class QTimer;

namespace obre {

class K8sColumnLayout;
class K8sPerfMonitor;
class K8sRowFade;
class K8sRowHover;
class K8sTableHeader;
class K8sResourceFilterProxy;

// Draws a resource row: striped background (the hover and selection fills over it), the state
// dot in the status column, a hairline between columns. Counts the rows it paints and the time it takes in the
// monitor, when given one.
class K8sRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    K8sRowDelegate(const K8sTableHeader &header, const K8sRowHover &hover, K8sPerfMonitor *perf,
                   QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
    // What the mark of the cell at `rect` under the horizontal position `x` means; empty when
    // no mark is there.
    QString markToolTipAt(const QRect &rect, const QModelIndex &index, int x) const;
    // The link cell under the pointer, drawn underlined.
    void setHoveredLink(const QModelIndex &index) { m_hoveredLink = index; }
    const QPersistentModelIndex &hoveredLink() const { return m_hoveredLink; }

private:
    const K8sTableHeader &m_header;
    const K8sRowHover &m_hover;
    QPersistentModelIndex m_hoveredLink;
    K8sPerfMonitor *m_perf;
    // Made with the view's font on the first paint.
    mutable std::optional<K8sCellPainter> m_cells;
    mutable std::optional<K8sUsageBarMotion> m_bars;
};

// One kind's table: the header of its column layout, the rows through the filter proxy in the
// layout's sort order, and the kind's empty-state text while no row passes. A click on a row
// reports its uid.
class K8sResourceTableView : public K8sPaddedTableView {
    Q_OBJECT
public:
    // `perf`, when given, counts the rows painted and logs the column layout while switched on.
    K8sResourceTableView(K8sResourceTableModel *model, K8sResourceFilterProxy *proxy, K8sColumnLayout &layout,
                         K8sPerfMonitor *perf, QWidget *parent = nullptr);

    // How long the table's width must hold still before the flexible column follows it.
    static constexpr int flexDelayMs = 200;

    K8sResourceFilterProxy *proxy() const { return m_proxy; }
    K8sResourceTableModel *rows() const { return m_rows; }
    QLabel *emptyLabel() const { return m_empty; }
    // Why there is nothing to show, under the empty text; empty hides it.
    void setEmptyReason(const QString &reason);
    QString emptyReason() const;
    K8sTableHeader *header() const { return m_header; }
    // The row under the pointer, shared by the cells and whatever lies beside them.
    K8sRowHover &rowHover() const { return *m_hover; }
    const K8sRowFade &selectionFade() const { return *m_selectionFade; }
    K8sColumnLayout &layout() const { return m_layout; }
    // The uid of the row at a proxy row, or "".
    QString uidAt(int proxyRow) const;
    // A click on the row beside its cells (the strip of its "…" button): what a click on one
    // of its cells does.
    void activateRow(int proxyRow);
    // The tooltip the table shows with the pointer at `point` of its viewport: a mark's own
    // meaning over the mark, the cell's tooltip elsewhere.
    QString toolTipAt(const QPoint &point) const;
    // Highlights the row of a uid (none when it is not shown).
    void selectUid(const QString &uid);
    // Room to scroll past the last row, so that no row has to stay under what lies over the
    // table's lower edge (the workspace's "+" button).
    void setBottomInset(int pixels);
    int bottomInset() const { return m_bottomInset; }
    // A strip this wide kept free beside the rows, for what lies there (the rows' "…" buttons).
    static constexpr int trailingStripWidth = 30;
    void reserveTrailingStrip();
    // While the rows are still being read, the columns keep the flexible width the layout
    // already has (another table of the layout gave it) rather than follow this table's width
    // without rows; once they are in, the columns follow at once.
    void setRowsPending(bool pending);
    // Whether a click on a row highlights it; a kind whose click does something else, or
    // nothing, leaves the highlight where it was.
    void setClickSelects(bool selects) { m_clickSelects = selects; }
    // Ages shown are counted afresh when drawn; the rows in view are drawn again when the
    // first of their ages changes, and at least this often while the table is shown.
    static constexpr int ageRefreshAtMostMs = 30'000;
    const QTimer &ageTimer() const { return *m_ageTimer; }

signals:
    void rowActivated(const QString &uid);
    // A click on the namespace link of a row.
    void namespaceActivated(const QString &namespaceName);
    void rowMenuRequested(const QString &uid, const QPoint &globalPos);

protected:
    void resizeEvent(QResizeEvent *event) override;
    // The flexible and spare widths for the viewport's width, counting each header label that
    // is wider than its column at the label's width.
    void updateFlex();
    // The width the rows are laid out in: the viewport's, less the vertical scroll bar's
    // room when the rows need the bar and it is not shown yet.
    int rowsWidth() const;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void doItemsLayout() override;
    void updateGeometries() override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override;

public:
    // The alternating row stripes over `rect` of the viewport, rows scrolled by `verticalOffset`;
    // `fill`, when given, colours the stripe of each row.
    static void drawRowStripes(QPainter &painter, const QRect &rect, int verticalOffset,
                                const std::function<QColor(int row)> &fill = {});
    // What lies behind a proxy row: its stripe, or the hover or selection fill over it (each
    // eased in and out as it moves between rows).
    QColor rowFill(int row) const;
    // Whether a hover or selection fill is still on its way.
    bool isFillMoving() const;

private:
    // The frames of the table, its header and its rows for the monitor's geometry report.
    void reportGeometry(K8sPerfMonitor &monitor);
    void updateEmptyState();
    // Whether a cell is a row's namespace link.
    bool isLinkCell(const QModelIndex &index) const;
    void hoverLink(const QModelIndex &index);
    // Sorts the proxy by the layout's sort column; a column that does not sort keeps the
    // arrival order.
    void applySort();
    // Sets the age timer for the first change among the ages of the rows in view.
    void scheduleAgeRefresh();
    void refreshAges();

    // Its page may drop the rows before the view's last resize while the window comes down.
    QPointer<K8sResourceTableModel> m_rows;
    K8sResourceFilterProxy *m_proxy;
    K8sRowHover *m_hover = nullptr;
    K8sRowFade *m_selectionFade = nullptr; // 0.12 s
    K8sRowDelegate *m_delegate = nullptr;
    K8sColumnLayout &m_layout;
    K8sPerfMonitor *m_perf;
    K8sTableHeader *m_header;
    QScrollArea *m_emptyState;
    QLabel *m_empty;
    QLabel *m_emptyReason;
    QTimer *m_flexTimer;
    QTimer *m_ageTimer;
    int m_bottomInset = 0;
    bool m_rowsPending = false;
    bool m_clickSelects = true;
    bool m_typesLoading = false;
};

} // namespace obre
