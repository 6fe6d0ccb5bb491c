#pragma once

#include "kubernetes/store/K8sKindTable.h"
#include "platform/ui/Motion.h"

#include <QHash>
#include <QHeaderView>

#include <optional>

namespace obre {

class K8sColumnLayout;
class K8sPerfMonitor;

// The header of a resource table, drawn from its column layout: a click on a label sorts by
// that column (again: the other way), dragging a label onto another column puts it right
// before that column, and the handle at a cell's trailing edge resizes it. Every change goes
// through the layout; the header follows the layout by moving and sizing its sections, so the
// rows follow without being rebuilt. Sections are the model's columns, in the kind's order.
class K8sTableHeader : public QHeaderView {
    Q_OBJECT
public:
    static constexpr int handleWidth = 5;

    // How the labels read. The resource tables keep the defaults; a table with a look of its
    // own (the chart catalog) sets it once, before it is shown.
    struct Look {
        qreal labelSize = 11; // points
        qreal letterSpacing = 0.5;
        QColor sortedLabel = QColor(255, 255, 255, 191);
        QColor sortMark = QColor(0xF5, 0x9E, 0x0B);
        QColor hoverFill = Qt::transparent; // behind the label under the pointer
        bool pointingHand = false;          // the cursor over a label
    };

    K8sTableHeader(K8sColumnLayout &layout, QList<K8sColumn> modelColumns, QWidget *parent = nullptr);

    void setLook(const Look &look);
    const Look &look() const { return m_look; }
    // The label cell under the pointer, -1 for none (or over a resize handle).
    int hoveredLabel() const { return m_hoverLabel; }

    K8sColumnLayout &layout() const { return m_layout; }
    // The section of a column id, -1 when the model has no such column.
    int sectionOf(const QString &id) const;
    const K8sColumn &columnAt(int logical) const { return m_columns.at(logical); }
    // The column a dragged label would land before.
    const std::optional<QString> &dropTargetId() const { return m_dropTarget; }
    // The least width that shows a label whole, with room for the sort mark and the handle.
    int labelFitWidth(const K8sColumn &column) const;
    QFont labelFont() const;

    // Puts the sections in the layout's order and widths. A new order moves the labels from
    // their old places to the new ones over 0.12 s, easing in and out.
    void applyLayout();
    static constexpr double columnMoveSeconds = 0.12;
    const MotionValue &columnMove() const { return m_columnMove; }
    // Where a section's cell is drawn now, in the viewport: its place, or on the way there.
    int paintedPosition(int logical) const;
    // The workspace's monitor, told of the header's first layout pass; none by default.
    void setPerfMonitor(K8sPerfMonitor *perf) { m_perf = perf; }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    // The section whose resize handle is under x, -1 for none.
    int handleAt(int x) const;
    void setHoverHandle(int section);
    // The pointer is at x (none: it left): the handle or label under it, and the cursor.
    void hoverAt(std::optional<int> x);

    K8sColumnLayout &m_layout;
    QList<K8sColumn> m_columns;
    int m_resizing = -1; // the section being resized
    double m_resizeStartWidth = 0;
    int m_pressed = -1;
    QPoint m_pressPos;
    bool m_dragging = false;
    std::optional<QString> m_dropTarget;
    int m_hoverHandle = -1;
    int m_hoverLabel = -1;
    Look m_look;
    K8sPerfMonitor *m_perf = nullptr;
    QStringList m_order; // the column ids in the order last applied
    QHash<int, int> m_moveFrom; // a moving section's distance from its old place
    MotionValue m_columnMove{Motion::easeInOut(columnMoveSeconds)};
};

} // namespace obre
