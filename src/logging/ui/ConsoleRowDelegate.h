#pragma once

#include "logging/LogMessage.h"

#include <QHash>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QUuid>

class QAbstractItemView;

namespace obre {

// Paints one console row: time, category icon, source badge and the wrapped message, on the
// category's tint. Row heights are kept per message and width, so laying out the list again
// after a batch of new lines measures only the new ones.
class ConsoleRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ConsoleRowDelegate(QAbstractItemView *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Where the message text starts for a message of this source, from the row's left edge.
    int messageLeft(const LogMessage &message) const;

private:
    int availableWidth() const;
    int messageHeight(const LogMessage &message, int width) const;
    const QPixmap &icon(LogCategory category) const;

    QAbstractItemView *m_view;
    QFont m_timeFont;
    QFont m_badgeFont;
    QFont m_textFont;
    struct Height {
        int width = 0;
        int height = 0;
    };
    mutable QHash<QUuid, Height> m_heights;
    mutable QHash<int, QPixmap> m_icons;
};

} // namespace obre
