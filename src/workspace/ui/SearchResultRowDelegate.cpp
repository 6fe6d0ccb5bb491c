/*
 * Draws and measures the rows of the global search list: dividers, category headers and hits. The
 * view asks sizeHint for a row's height and later calls paint with a rectangle of that size; both
 * pick their branch from the model's KindRole, so a height changed in one needs the matching
 * offsets changed in the other. All content is read from the model's roles on each call, and
 * nothing is kept between rows.
 */
#include "workspace/ui/SearchResultRowDelegate.h"

#include "core/ClusterConnectionVisualState.h"
#include "platform/ui/Symbols.h"
#include "workspace/GlobalSearchListModel.h"

#include <QPainter>

namespace obre {

namespace {

using SearchRow = GlobalSearchListModel::RowKind;

const QColor searchPanel(QStringLiteral("#282929"));
const QColor searchPrimary(QStringLiteral("#E8E8E8"));
const QColor searchSecondary(QStringLiteral("#A0A0A0"));
const QColor searchMuted(QStringLiteral("#6E6E6E"));

QFont searchFont(int pixelSize, QFont::Weight weight = QFont::Normal)
{
    QFont f;
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

// The unknown state, and a number that matches no case, fall through to the muted grey.
QColor dotColor(ClusterConnectionVisualState state)
{
    switch (state) {
    case ClusterConnectionVisualState::healthy:
        return QColor(QStringLiteral("#34C759"));
    case ClusterConnectionVisualState::connecting:
        return QColor(QStringLiteral("#F59E0B"));
    case ClusterConnectionVisualState::disconnected:
        return QColor(QStringLiteral("#F87171"));
    case ClusterConnectionVisualState::unknown:
        break;
    }
    return searchMuted;
}

QIcon headerIcon(const QString &category)
{
    const CategorySymbol symbol = categorySymbol(category);
    if (symbol.colorHex.isEmpty()) // the Kubernetes mark keeps its own blue
        return Symbols::icon(QStringLiteral("square.3.layers.3d"), QColor(QStringLiteral("#326CE5")));
    return Symbols::icon(symbol.symbol, QColor(symbol.colorHex));
}

// Must add up to what paint lays out for a hit: a margin of 9, the title line, a gap of 2, the
// subtitle line and a margin of 9. With line heights of 17 and 15 that is 52.
int hitHeight()
{
    return 9 + QFontMetrics(searchFont(14, QFont::DemiBold)).height() + 2 + QFontMetrics(searchFont(12)).height() + 9;
}

} // namespace

QSize SearchResultRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    switch (SearchRow(index.data(GlobalSearchListModel::KindRole).toInt())) {
    case SearchRow::divider:
        // One pixel of line at offset 8, with 8 pixels above it and 8 below.
        return {option.rect.width(), 17};
    case SearchRow::header:
        return {option.rect.width(), 16 + 20 + 6};
    case SearchRow::hit:
        break;
    }
    return {option.rect.width(), hitHeight()};
}

void SearchResultRowDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The painter is shared with the other rows, so the pen, brush, font and render hint set here
    // are undone by the restore at the end.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    p->fillRect(r, searchPanel);
    switch (SearchRow(index.data(GlobalSearchListModel::KindRole).toInt())) {
    case SearchRow::divider:
        p->fillRect(QRect(r.left(), r.top() + 8, r.width(), 1), QColor(255, 255, 255, 46));
        break;
    case SearchRow::header: {
        const QRect iconRect(r.left() + 20, r.top() + 16, 20, 20);
        headerIcon(index.data(GlobalSearchListModel::CategoryRole).toString())
            .paint(p, iconRect.adjusted(2, 2, -2, -2));
        QFont f = searchFont(15, QFont::DemiBold);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
        p->setFont(f);
        p->setPen(searchSecondary);
        // QRect::right() is the last pixel inside the rectangle, so adding 11 leaves a gap of 10:
        // the icon covers 20 to 39 and the text starts at 50.
        p->drawText(QRect(iconRect.right() + 11, iconRect.top(), r.width() - 80, 20), Qt::AlignVCenter | Qt::AlignLeft,
                    index.data(Qt::DisplayRole).toString());
        break;
    }
    case SearchRow::hit: {
        const QRect inner = r.adjusted(18, 9, -18, -9);
        Symbols::icon(index.data(GlobalSearchListModel::IconRole).toString(), searchMuted)
            .paint(p, QRect(inner.left() + 4, inner.center().y() - 8, 16, 16));
        int right = inner.right();
        // Only a hit with a valid status gets a dot; it gives up 20 pixels on the right, 8 for the
        // dot and 12 of gap, and the others keep the full text width.
        if (const QVariant status = index.data(GlobalSearchListModel::StatusRole); status.isValid()) {
            p->setPen(Qt::NoPen);
            p->setBrush(dotColor(ClusterConnectionVisualState(status.toInt())));
            p->drawEllipse(QRect(right - 8, inner.center().y() - 4, 8, 8));
            right -= 20;
        }
        const int textLeft = inner.left() + 24 + 12;
        const QFont titleFont = searchFont(14, QFont::DemiBold);
        const QFont subtitleFont = searchFont(12);
        const int titleHeight = QFontMetrics(titleFont).height();
        p->setFont(titleFont);
        p->setPen(searchPrimary);
        p->drawText(QRect(textLeft, inner.top(), right - textLeft, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                    index.data(Qt::DisplayRole).toString());
        p->setFont(subtitleFont);
        p->setPen(searchSecondary);
        const QFontMetrics sm(subtitleFont);
        p->drawText(QRect(textLeft, inner.top() + titleHeight + 2, right - textLeft, sm.height()),
                    Qt::AlignLeft | Qt::AlignVCenter,
                    sm.elidedText(index.data(GlobalSearchListModel::SubtitleRole).toString(), Qt::ElideRight,
                                  right - textLeft));
        // Painted after the content, so the translucent white lightens text and icon too; the
        // selection stripe comes later still and keeps its own colour.
        if (option.state & QStyle::State_MouseOver)
            p->fillRect(r, QColor(255, 255, 255, 26));
        if (index.data(GlobalSearchListModel::SelectedRole).toBool())
            p->fillRect(QRect(r.left(), r.top(), 3, r.height()), QColor(QStringLiteral("#4A9EFF")));
        break;
    }
    }
    p->restore();
}

} // namespace obre
