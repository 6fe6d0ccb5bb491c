#pragma once

#include <QStyledItemDelegate>

#include <functional>

namespace obre {

enum class ClusterConnectionVisualState;

// Paints the session list's rows: section headers with chevron, title and count badge, and
// session rows with icon, name, host, environment badge, favourite star and status dot.
class SessionRowDelegate : public QStyledItemDelegate {
public:
    using StatusOf = std::function<std::optional<ClusterConnectionVisualState>(const QUuid &sessionId)>;
    using IsSelected = std::function<bool(const QUuid &sessionId)>;
    SessionRowDelegate(StatusOf statusOf, IsSelected isSelected, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    static int rowHeight(int kind);
    // The live state of a cluster's connection; none shows the unknown dot.
    void setClusterStatusOf(StatusOf statusOf) { m_clusterStatusOf = std::move(statusOf); }

    // The favourite star and the status dot of a session row.
    static QRect starRect(const QRect &rowRect);
    static QRect dotRect(const QRect &rowRect);
    // The dot's tooltip of a session.
    void setStatusTextOf(std::function<QString(const QUuid &sessionId)> textOf) { m_statusTextOf = std::move(textOf); }
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // A header row painted at rect: the list keeps the current section's header pinned.
    void paintHeader(QPainter *painter, const QRect &rect, const QModelIndex &index) const;

private:
    void paintSession(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;

    StatusOf m_statusOf;
    IsSelected m_isSelected;
    StatusOf m_clusterStatusOf;
    std::function<QString(const QUuid &)> m_statusTextOf;
};

} // namespace obre
