#pragma once

#include "tunnels/TopologyHealth.h"

#include <QColor>
#include "platform/ui/Motion.h"

#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <array>
#include <functional>

class QMenu;

namespace obre {

// One hop of a topology row: its symbol (or the image of the host's distribution) and two
// caption lines.
struct TopologyNode {
    TopologyNode(QString symbol, QString title, QString subtitle, QString iconAsset = {}, QString badge = {})
        : symbol(std::move(symbol))
        , title(std::move(title))
        , subtitle(std::move(subtitle))
        , iconAsset(std::move(iconAsset))
        , badge(std::move(badge))
    {
    }

    QString symbol;
    QString title;
    QString subtitle;
    QString iconAsset; // e.g. "distro_ubuntu"; empty: the symbol
    QString badge;     // near a clickable node's upper right edge under the pointer; empty: the row's own
};

// A forward drawn as three hops (this computer, the SSH server or cluster, the destination)
// joined by two connectors coloured by the hops' health, with a status dot at its leading
// edge. The dashes of the connectors move only while a hop is being checked: an idle row
// runs no timer. The target hop may be a button with a menu of its own.
class TunnelTopologyRow : public QWidget {
    Q_OBJECT
public:
    TunnelTopologyRow(std::array<TopologyNode, 3> nodes, TopologyHealth health, QColor accent,
                      bool flowsRight = true, QWidget *parent = nullptr);

    // A line over the hops: the forward's name and a badge (its kind).
    void setHeading(const QString &title, const QString &badge);
    void setHealth(const TopologyHealth &health);
    const TopologyHealth &health() const { return m_health; }
    const std::array<TopologyNode, 3> &nodes() const { return m_nodes; }
    void setNodes(std::array<TopologyNode, 3> nodes);
    // The colour of the host's group, kept for whoever shows the row; the row draws in its accent.
    const QColor &hostColor() const { return m_hostColor; }
    void setHostColor(const QColor &colour) { m_hostColor = colour; }
    // Without the status dot at the leading edge (a row whose header shows the state).
    void setStatusDotShown(bool shown);
    // The dashes flow while the health says so and the row is on screen.
    bool isAnimating() const { return m_flow.state() == QAbstractAnimation::Running; }
    // The dash phase in points: 0 at rest, sliding 20 points a second while flowing.
    qreal phase() const { return m_phase; }
    // Flowing whatever the health says, toward the right-hand node or toward this computer,
    // the connectors in `lineColour`.
    void setAlwaysFlowing(bool flowsRight, const QColor &lineColour);

    // Makes the target hop a button: a click runs `primary`, a right click shows `menu`'s
    // entries (filled by the caller each time).
    void setTargetActions(std::function<void()> primary, std::function<void(QMenu &)> menu);
    // Makes hop 0 (this computer) or 1 (the server) a button running `action`.
    void setNodeAction(int index, std::function<void()> action);
    // A node with an action grows to 106 % while the pointer is over it.
    void setNodesGrowOnHover(bool grow) { m_growOnHover = grow; }
    // Nodes in the accent colour rather than grey: the disc tinted (stronger under
    // the pointer), the icon in the accent, and a node with an action ringed, with `badge` (a
    // symbol) near its upper right edge while the pointer is over it.
    void setHighlighted(const QString &badge);
    bool isHighlighted() const { return m_highlighted; }
    // The forward's path as a framed picture: over the strip a heading led by a glowing status
    // dot; the strip on a rounded panel outlined in the summary colour; each hop's disc and icon
    // in its own health colour.
    void setPathLook();
    bool hasPathLook() const { return m_pathLook; }
    // The panel the strip stands on in the path look; empty otherwise.
    QRect stripFrame() const;
    // The colour a hop's disc and icon are drawn in: its accent while highlighted, grey otherwise.
    QColor nodeColor(int index) const;
    // The colour of a hop's ring and badge, and of its disc and icon while highlighted: its
    // health's colour in the path look, the row's accent otherwise.
    QColor accentColor(int index) const;
    // 1 … 1.06: how far a node has grown.
    const MotionValue &nodeGrowth(int index) const { return *m_growth[index]; }
    QRect targetRect() const { return discRect(2); }
    // The disc of a hop; the hop takes clicks over its disc and its caption.
    QRect discRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void followHealth();
    QRect nodeRect(int index) const;
    // The hop with an action under the point, or -1.
    int actionAt(const QPoint &point) const;
    // A node's disc and caption; the caption as tall as the tallest node's wrapped lines.
    int rowHeight() const;
    // Room above the discs for their dashed ring and their growth under the pointer.
    int top() const;
    int dotSpace() const { return m_dotShown ? 18 : 0; }
    int inset() const { return m_pathLook ? stripPadding : dotSpace(); }
    static constexpr int stripPadding = 30;
    static constexpr int headingHeight = 22;
    void paintPathHeading(QPainter &p) const;

    std::array<TopologyNode, 3> m_nodes;
    TopologyHealth m_health;
    QColor m_accent;
    QColor m_hostColor;
    QString m_title;
    QString m_badge;
    bool m_flowsRight;
    // Hop 2's is the target's primary action.
    std::array<std::function<void()>, 3> m_actions;
    std::function<void(QMenu &)> m_menu;
    void setHovered(int index);

    int m_hovered = -1;
    int m_pressed = -1; // the hop a left press went down on, until its release
    bool m_growOnHover = false;
    bool m_dotShown = true;
    bool m_highlighted = false;
    bool m_pathLook = false;
    QString m_badgeSymbol;
    std::array<std::unique_ptr<MotionValue>, 3> m_growth;
    QVariantAnimation m_flow;
    qreal m_phase = 0;
    bool m_alwaysFlowing = false;
    QColor m_lineColour;
};

} // namespace obre
