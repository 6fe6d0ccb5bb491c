#pragma once

#include "core/ClusterConnectionVisualState.h"
#include "monitoring/SessionIconLook.h"
#include "sessionlist/SidebarDragLook.h"

#include <QStyledItemDelegate>

#include <functional>

namespace obre {

// Paints the session list's rows: section headers with chevron, title and count badge, and
// session rows with icon, name, favourite star and status dot.
class SessionRowDelegate : public QStyledItemDelegate {
public:
    using StatusOf = std::function<std::optional<ClusterConnectionVisualState>(const QUuid &sessionId)>;
    using IsSelected = std::function<bool(const QUuid &sessionId)>;
    SessionRowDelegate(StatusOf statusOf, IsSelected isSelected, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    static int rowHeight(int kind);
    // The live state of a cluster's connection (unknown when not set), and how far the dot of a
    // cluster or session stands out in its pulse (0 at rest to 1), settling after it connected.
    using ClusterStatusOf = std::function<ClusterConnectionVisualState(const QUuid &clusterId)>;
    void setClusterStatusOf(ClusterStatusOf statusOf) { m_clusterStatusOf = std::move(statusOf); }
    void setClusterPulse(std::function<double(const QUuid &id)> pulse) { m_clusterPulse = std::move(pulse); }
    // The change of state a dot is making, if any: the old state fades out under the new one.
    using DotChangeOf = std::function<std::optional<ClusterDotChange>(const QUuid &id)>;
    void setDotChangeOf(DotChangeOf changeOf) { m_dotChangeOf = std::move(changeOf); }

    // The favourite star and the status dot of a session row.
    static QRect starRect(const QRect &rowRect, bool withDot);
    // The font of a session's name with `width` for it: 13 px, shrunk to fit before it is cut.
    static QFont sessionNameFont(const QString &name, int width, bool active);
    static QRect dotRect(const QRect &rowRect);
    // A session row's rounded body (past its group's guides) and the frame of its icon in it.
    static QRect sessionBody(const QRect &rowRect, int indent);
    // Paints the guides beside a cluster's entry in its group's or subgroup's content; the
    // rectangle the entry itself is drawn in, past them.
    static QRect clusterEntry(QPainter *painter, const QRect &rect, const QModelIndex &index);
    static QRectF sessionIconFrame(const QRect &body);
    // How a session's icon looks (its fingerprint and host inventory); without it, by its type.
    void setIconLookOf(std::function<SessionIconLook(const Session &)> lookOf) { m_iconLookOf = std::move(lookOf); }
    SessionIconLook iconLook(const Session &session) const
    {
        return m_iconLookOf ? m_iconLookOf(session) : sessionIconLook(session, nullptr, nullptr);
    }
    // The dot's tooltip of a non-local session.
    void setStatusTextOf(std::function<QString(const Session &session)> textOf) { m_statusTextOf = std::move(textOf); }
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // A header row painted at rect: the list keeps the current section's header pinned.
    void paintRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void paintHeader(QPainter *painter, const QRect &rect, const QModelIndex &index) const;

    // The drag going over the list: the dragged group's header is dimmed, the drop target tinted.
    void setDragState(const SidebarDragState &state) { m_drag = state; }
    const SidebarDragState &dragState() const { return m_drag; }
    // A new drop target's tint comes in (0 … 1) while the last one's, `leaving`, goes out.
    void setDropFade(const SidebarDragState &leaving, double progress)
    {
        m_leavingDrop = leaving;
        m_dropProgress = progress;
    }
    SidebarRowDragLook dragLook(const QModelIndex &index) const;
    // The turn of an inline-tree expander's chevron as drawn now, in degrees; none when at rest.
    void setChevronTurnOf(std::function<std::optional<double>(const QModelIndex &)> turnOf)
    {
        m_chevronTurnOf = std::move(turnOf);
    }
    std::optional<double> chevronTurn(const QModelIndex &index) const
    {
        return m_chevronTurnOf ? m_chevronTurnOf(index) : std::nullopt;
    }
    // How far above or below its place a row is drawn now, while it moves to a new one.
    void setRowShiftOf(std::function<double(const QModelIndex &)> shiftOf) { m_rowShiftOf = std::move(shiftOf); }
    double rowShift(const QModelIndex &index) const { return m_rowShiftOf ? m_rowShiftOf(index) : 0.0; }

private:
    ClusterConnectionVisualState clusterStatus(const QModelIndex &index) const;
    void paintSession(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;

    StatusOf m_statusOf;
    IsSelected m_isSelected;
    ClusterStatusOf m_clusterStatusOf;
    std::function<double(const QUuid &id)> m_clusterPulse;
    DotChangeOf m_dotChangeOf;
    std::function<QString(const Session &)> m_statusTextOf;
    std::function<SessionIconLook(const Session &)> m_iconLookOf;
    SidebarDragState m_drag;
    SidebarDragState m_leavingDrop;
    double m_dropProgress = 1.0;
    std::function<std::optional<double>(const QModelIndex &)> m_chevronTurnOf;
    std::function<double(const QModelIndex &)> m_rowShiftOf;
};

} // namespace obre
