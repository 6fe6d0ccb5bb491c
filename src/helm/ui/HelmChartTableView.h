#pragma once

#include "kubernetes/ui/workspace/K8sPaddedTableView.h"
#include "platform/ui/Motion.h"

#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTableView>

#include <algorithm>

namespace obre {

class HelmChartTableModel;
class HelmIconCache;
class K8sColumnLayout;
class K8sTableHeader;

// The chart catalog's table: the "helmcatalog" header over one row per chart, the chart's icon
// from the icon cache (its repository's colour and symbol while there is none), the selected
// and hovered looks of every resource row over its stripes, a click that reports the chart and a menu that
// copies helm command lines.
class HelmChartTableView : public K8sPaddedTableView {
    Q_OBJECT
public:
    HelmChartTableView(HelmChartTableModel *model, K8sColumnLayout &layout, HelmIconCache &icons,
                       QWidget *parent = nullptr);

    HelmChartTableModel *charts() const { return m_model; }
    K8sTableHeader *header() const { return m_header; }
    int hoveredRow() const { return m_hoveredRow; }
    // How strongly the selected row is marked: it springs in when another chart is chosen (0 … 1).
    double selectionStrength() const { return std::clamp(m_selection.number(), 0.0, 1.0); }
    // The icon of an address for a row being drawn: from memory, else asked for (the row is
    // drawn again when it arrives); null meanwhile. One that could not be had is asked for
    // once while the view is shown; one the memory cache dropped, again.
    QImage iconFor(const QString &address);

signals:
    // A click on a chart's row, anywhere in it.
    void chartClicked(const QString &chartId);
    // The layout's flexible width was worked out again for the table's width.
    void flexPassed();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void setHoveredRow(int row);
    void forgetAddressesOutOfSight();

    HelmChartTableModel *m_model;
    K8sColumnLayout &m_layout;
    HelmIconCache &m_icons;
    K8sTableHeader *m_header;
    int m_hoveredRow = -1;
    QSet<QString> m_asked;
    QString m_shownSelection;
    MotionValue m_selection{Motion::spring(0.27, 0.88)};
};

// Draws one cell of a chart row.
class HelmChartRowDelegate : public QStyledItemDelegate {
public:
    explicit HelmChartRowDelegate(HelmChartTableView &view);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The placeholder of a chart without an icon: its repository's colour at 18 % on a rounded
    // square of `side` (corner `side` × 0.22) under the repository's symbol at `side` × 0.46.
    static void drawFallback(QPainter &painter, const QRectF &square, const QString &repoId);

private:
    HelmChartTableView &m_view;
    // The repository icons of this table, drawn once each: every visible row shows one on
    // every paint.
    mutable QHash<QString, QPixmap> m_brandIcons;
};

} // namespace obre
