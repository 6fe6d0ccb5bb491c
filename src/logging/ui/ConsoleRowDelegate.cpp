#include "ConsoleRowDelegate.h"

#include "ConsoleStyle.h"
#include "console/AppLogger.h"
#include "logging/ConsoleLogModel.h"
#include "platform/ui/Symbols.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace obre {

namespace {
constexpr int padX = 10;
constexpr int padY = 3;
constexpr int gap = 7;
constexpr int timeWidth = 52;
constexpr int iconColumn = 10;
constexpr int rowSpacing = 1;

// The row's message without a copy through QVariant: layouts ask for every row's size.
const LogMessage &messageAt(const QModelIndex &index)
{
    return static_cast<const ConsoleLogModel *>(index.model())->message(index.row());
}
} // namespace

ConsoleRowDelegate::ConsoleRowDelegate(QAbstractItemView *view)
    : QStyledItemDelegate(view)
    , m_view(view)
    , m_timeFont(ConsoleStyle::font(9))
    , m_badgeFont(ConsoleStyle::font(7, QFont::Bold))
    , m_textFont(ConsoleStyle::font(11))
{
    const QFontMetricsF text(m_textFont);
    for (int c = 0; c < 128; ++c)
        m_asciiAdvance[c] = text.horizontalAdvance(QChar(c));
    const QFontMetrics badge(m_badgeFont);
    for (LogSource source : allLogSources())
        m_badgeWidth[int(source)] = badge.horizontalAdvance(toRaw(source).toUpper()) + 8;
}

int ConsoleRowDelegate::availableWidth() const
{
    return m_view->viewport()->width();
}

int ConsoleRowDelegate::messageLeft(const LogMessage &message) const
{
    return padX + timeWidth + gap + iconColumn + gap + m_badgeWidth[int(message.source)] + gap;
}

int ConsoleRowDelegate::messageHeight(const LogMessage &message, int width) const
{
    const QFontMetrics metrics(m_textFont);
    // Most lines are short plain ASCII: summing cached advances (with room for kerning)
    // tells that they fit on one line without shaping them.
    qreal advance = 0;
    bool plain = true;
    for (const QChar c : message.text) {
        if (c.unicode() >= 128 || c.unicode() < 32) {
            plain = false;
            break;
        }
        advance += m_asciiAdvance[c.unicode()];
    }
    if (plain && advance * 1.05 + 2 <= width)
        return metrics.height();
    const QRect bounds = metrics.boundingRect(QRect(0, 0, std::max(width, 20), 100000), Qt::TextWordWrap, message.text);
    return bounds.height();
}

QSize ConsoleRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const LogMessage &message = messageAt(index);
    const int width = availableWidth();
    auto it = m_heights.find(message.id);
    if (it == m_heights.end() || it->width != width) {
        if (m_heights.size() > 4000)
            m_heights.clear();
        const int textWidth = width - messageLeft(message) - padX;
        it = m_heights.insert(message.id, {width, messageHeight(message, textWidth)});
    }
    return {width, it->height + 2 * padY + rowSpacing};
}

const QPixmap &ConsoleRowDelegate::icon(LogCategory category) const
{
    const int key = int(category);
    auto it = m_icons.find(key);
    if (it == m_icons.end()) {
        const qreal ratio = m_view->devicePixelRatioF();
        QPixmap pixmap = Symbols::icon(ConsoleStyle::rowIconName(category), ConsoleStyle::categoryColor(category))
                             .pixmap(QSize(9, 9), ratio);
        it = m_icons.insert(key, pixmap);
    }
    return *it;
}

void ConsoleRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const LogMessage &message = messageAt(index);
    const QRect row = option.rect.adjusted(0, 0, 0, -rowSpacing);
    painter->save();
    painter->fillRect(row, ConsoleStyle::rowBackground(message.category));
    if (option.state & QStyle::State_Selected)
        painter->fillRect(row, QColor(255, 255, 255, 26));

    const QColor color = ConsoleStyle::categoryColor(message.category);
    int x = row.left() + padX;
    const int top = row.top() + padY;
    const int lineHeight = QFontMetrics(m_textFont).height();

    painter->setFont(m_timeFont);
    painter->setPen(QColor(0x6E, 0x6E, 0x6E));
    painter->drawText(QRect(x, top, timeWidth, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                      message.timestamp.toLocalTime().toString(AppLogger::rowTimeFormat()));
    x += timeWidth + gap;

    const QPixmap &glyph = icon(message.category);
    painter->drawPixmap(QRect(x, top + (lineHeight - 9) / 2, 9, 9), glyph);
    x += iconColumn + gap;

    const QString source = toRaw(message.source).toUpper();
    const QFontMetrics badgeMetrics(m_badgeFont);
    const QRect badge(x, top + (lineHeight - badgeMetrics.height() - 2) / 2, badgeMetrics.horizontalAdvance(source) + 8,
                      badgeMetrics.height() + 2);
    QPainterPath pill;
    pill.addRoundedRect(badge, 2, 2);
    QColor badgeFill = color;
    badgeFill.setAlphaF(0.10f);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(pill, badgeFill);
    QColor badgeText = color;
    badgeText.setAlphaF(0.75f);
    painter->setFont(m_badgeFont);
    painter->setPen(badgeText);
    painter->drawText(badge, Qt::AlignCenter, source);
    x = row.left() + messageLeft(message);

    painter->setFont(m_textFont);
    painter->setPen(ConsoleStyle::messageColor(message.category));
    painter->drawText(QRect(x, top, row.right() - padX - x, row.height() - 2 * padY),
                      Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, message.text);
    painter->restore();
}

} // namespace obre

#include "moc_ConsoleRowDelegate.cpp"
