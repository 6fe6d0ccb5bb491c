#pragma once

#include "console/LogMessage.h"

#include <QHash>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QUuid>

#include <array>

class QAbstractItemView;

namespace obre {

// Paints one row of a ConsoleLogModel: time, category icon, source badge and the wrapped message, on the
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
    std::array<qreal, 128> m_asciiAdvance{};
    std::array<int, 16> m_badgeWidth{};
    struct Height {
        int width = 0;
        int height = 0;
    };
    mutable QHash<QUuid, Height> m_heights;
    mutable QHash<int, QPixmap> m_icons;
};

} // namespace obre
