#pragma once

#include "kubernetes/connection/KubernetesClusterRecord.h"
#include "kubernetes/models/K8sSection.h"
#include "platform/ui/Motion.h"

#include <QColor>
#include <QFont>
#include <QWidget>

#include <functional>
#include <optional>

class QToolButton;

namespace obre {

// The rows of the cluster sidebar. They own no model data: values that change with the live
// state are asked for when the row is painted, and clicks go out through the actions given.
// The only state a row keeps is whether the pointer is over it.
class K8sSidebarRow : public QWidget {
    Q_OBJECT
public:
    explicit K8sSidebarRow(QWidget *parent = nullptr);
    std::function<void()> onTap;
    bool isHovered() const { return m_hovered; }
    // The hover background's strength, easing out to each change (0 … 1).
    double hoverAmount() const { return m_hover.number(); }
    // The live state changed: repaints the row unless what it shows of it (its `liveFace`)
    // is what it painted last. Under a large cluster's churn most rows show the same.
    void refresh();

protected:
    // What the row shows of the live state, as one value; none: the row repaints every time.
    virtual std::optional<QString> liveFace() const { return std::nullopt; }
    // From a paint: the live face it painted.
    void notePainted(QString face) { m_paintedFace = std::move(face); }
    // The height the row needs at a width (its title may take two lines); 0 keeps the height set.
    virtual int heightFor(int width) const
    {
        Q_UNUSED(width);
        return 0;
    }
    void fitHeight();
    // Where a click on the row counts: the whole row unless it keeps a blank of its own.
    virtual QRect hitArea() const { return rect(); }
    // From a paint, with the height its title needs: the height follows once the paint is done.
    void fitHeightWhenChanged(int needed);
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::optional<QString> m_paintedFace;
    bool m_hovered = false;
    bool m_pressed = false;
    MotionValue m_hover{Motion::easeOut(0.12)};
};

// A count in a capsule, as the section headers and resource rows show it.
struct K8sSidebarBadge {
    qsizetype count = 0;
    QColor color;
};

class K8sClusterRow : public K8sSidebarRow {
    Q_OBJECT
public:
    struct Inputs {
        KubernetesClusterRecord cluster;
        KubernetesClusterRecord::CloudProvider effectiveProvider = KubernetesClusterRecord::CloudProvider::generic;
        bool isSelected = false;
        std::function<QColor()> statusColor;
        bool isGenericProvider = true;
        std::function<bool()> connectionFailed; // the diagnostics' failed flag
        std::function<void()> onRefresh, onReconnect, onDelete, onShowDiagnostics;
    };
    explicit K8sClusterRow(Inputs inputs, QWidget *parent = nullptr);
    const Inputs &inputs() const { return m_inputs; }
    // The same cluster with new inputs: the chevron turns to the new selection.
    void setInputs(Inputs inputs);
    // The chevron's turn, 0 (right) … 1 (down).
    const MotionValue &chevronTurn() const { return m_turn; }
    // Shows or hides the connection-issues hint as the diagnostics say.
    void updateHint();
    QToolButton *hint() const { return m_hint; }

protected:
    std::optional<QString> liveFace() const override;
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    Inputs m_inputs;
    QToolButton *m_hint;
    MotionValue m_turn{Motion::easeInOut(0.13)};
};

class K8sSectionHeaderRow : public K8sSidebarRow {
    Q_OBJECT
public:
    K8sSectionHeaderRow(K8sSection section, bool isExpanded, bool isActive, std::function<qsizetype()> totalCount,
                        QWidget *parent = nullptr);
    K8sSection section() const { return m_section; }
    bool isExpanded() const { return m_expanded; }
    bool isActive() const { return m_active; }
    // The same header with new state: the chevron turns to the new expansion.
    void setState(bool isExpanded, bool isActive);
    // The chevron's turn, 0 (right) … 1 (down).
    const MotionValue &chevronTurn() const { return m_turn; }

protected:
    int heightFor(int width) const override;
    std::optional<QString> liveFace() const override;
    void paintEvent(QPaintEvent *event) override;

private:
    QFont titleFont() const;
    qreal titleWidth(int rowWidth, qsizetype count) const;
    int heightOf(qsizetype titleLines) const;

    K8sSection m_section;
    bool m_expanded;
    bool m_active;
    std::function<qsizetype()> m_total;
    MotionValue m_turn{Motion::easeInOut(0.15)};
};

class K8sResourceItemRow : public K8sSidebarRow {
    Q_OBJECT
public:
    K8sResourceItemRow(K8sResource resource, bool isLast, bool isActive, bool isParentActive,
                       std::function<K8sSidebarBadge()> badge, QWidget *parent = nullptr);
    K8sResource resource() const { return m_resource; }
    bool isActive() const { return m_active; }
    // The same row with new values from the panel.
    void setState(bool isLast, bool isActive, bool isParentActive);

protected:
    int heightFor(int width) const override;
    std::optional<QString> liveFace() const override;
    void paintEvent(QPaintEvent *event) override;

private:
    QFont titleFont() const;
    qreal titleWidth(int rowWidth, qsizetype count) const;
    int heightOf(qsizetype titleLines) const;

    K8sResource m_resource;
    bool m_last;
    bool m_active;
    bool m_parentActive;
    std::function<K8sSidebarBadge()> m_badge;
};

class K8sFlatNavRow : public K8sSidebarRow {
    Q_OBJECT
public:
    K8sFlatNavRow(K8sSection section, K8sResource resource, bool isActive, std::function<K8sSidebarBadge()> badge,
                  QWidget *parent = nullptr);
    K8sResource resource() const { return m_resource; }
    bool isActive() const { return m_active; }
    void setActive(bool isActive);

protected:
    int heightFor(int width) const override;
    // Below the blank line that separates it from the row above.
    QRect hitArea() const override { return rect().adjusted(0, 6, 0, 0); }
    std::optional<QString> liveFace() const override;
    void paintEvent(QPaintEvent *event) override;

private:
    QFont titleFont() const;
    qreal titleWidth(int rowWidth, qsizetype count) const;
    int heightOf(qsizetype titleLines) const;

    K8sSection m_section;
    K8sResource m_resource;
    bool m_active;
    std::function<K8sSidebarBadge()> m_badge;
};

// The tree connector in front of a resource row: a T-joint, or an L-joint for the last row.
void paintTreeBranch(QPainter &painter, const QRectF &rect, bool isLast, const QColor &color);

} // namespace obre
