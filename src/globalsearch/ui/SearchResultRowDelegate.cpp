/*
 * Measures and paints the rows of the results list, which come in three kinds: dividers, category
 * headers and hits. Everything shown is read from the model's roles on each call, and the delegate
 * code here keeps nothing between calls. For a hit, sizeHint and paint use the same helpers for
 * frame, fonts and title wrapping, so the text drawn fits the height reserved for it. A change to
 * a margin or a height in one of the two has to be made in the other.
 */
#include "globalsearch/ui/SearchResultRowDelegate.h"

#include "core/ClusterConnectionVisualState.h"
#include "globalsearch/GlobalSearchListModel.h"
#include "platform/ui/Symbols.h"

#include <QAbstractItemView>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace obre {

namespace {

using SearchRow = GlobalSearchListModel::RowKind;

// The same colour as the list's background, so the rows blend with the space around them.
const QColor searchPanel(QStringLiteral("#282929"));
const QColor searchPrimary(QStringLiteral("#E8E8E8"));
const QColor searchSecondary(QStringLiteral("#A0A0A0"));
const QColor searchMuted(QStringLiteral("#6E6E6E"));

// Sizes are in pixels rather than points, which keeps the text in proportion to the fixed pixel
// margins used in the rows.
QFont searchFont(int pixelSize, QFont::Weight weight = QFont::Normal)
{
    QFont f;
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

// The unknown state, like a number outside the enumeration, leaves the switch and gets the muted
// grey.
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

// The image moved a fifth of the way to its grey (Rec. 709 luminance), alpha kept.
QImage partlyGreyed(QImage image, double amount)
{
    // A 32-bit format is needed to read each scan line as QRgb. Mixing works on premultiplied
    // values directly, because the grey is a weighted mean of the channels and so does not exceed
    // the alpha.
    image = std::move(image).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = line[x];
            // Opaque pure red has a grey of 54.2; at an amount of 0.2 its red becomes 204 + 10.8 =
            // 215 and its green and blue 11.
            const double grey = 0.2126 * qRed(c) + 0.7152 * qGreen(c) + 0.0722 * qBlue(c);
            const auto mix = [&](int channel) { return int(std::lround(channel * (1 - amount) + grey * amount)); };
            line[x] = qRgba(mix(qRed(c)), mix(qGreen(c)), mix(qBlue(c)), qAlpha(c));
        }
    }
    return image;
}

// The category's symbol in its frame; the Kubernetes category shows the bundled logo in its
// own colours, slightly greyed.
void paintHeaderIcon(QPainter *p, const QString &category, const QRect &frame)
{
    const CategorySymbol symbol = categorySymbol(category);
    // A symbol without a colour stands for the logo case below; the others are tinted and drawn 16
    // pixels wide inside the 20-pixel frame.
    if (!symbol.colorHex.isEmpty()) {
        Symbols::icon(symbol.symbol, QColor(symbol.colorHex)).paint(p, frame.adjusted(2, 2, -2, -2));
        return;
    }
    // The logo is requested for the device's pixel ratio to stay sharp on dense screens; without a
    // device the ratio is 1.
    const qreal ratio = p->device() ? p->device()->devicePixelRatioF() : 1.0;
    const QPixmap logo = Symbols::kubernetesLogo(frame.width(), ratio);
    QImage greyed = partlyGreyed(logo.toImage(), 0.2);
    greyed.setDevicePixelRatio(logo.devicePixelRatio());
    p->drawImage(QRectF(frame), greyed);
}

// Used for measuring and for drawing the title, so a change here moves both together.
QFont titleFont()
{
    return searchFont(14, QFont::DemiBold);
}

QFont subtitleFont()
{
    return searchFont(12);
}

// The title takes as many lines as it needs: it wraps at word boundaries, and inside a word
// only when the word alone is wider than the row.
struct TitleLayout {
    QTextLayout layout;
    qreal height = 0;

    // Lays the text out line by line, adding up height, so that afterwards height is the room
    // needed and layout is ready to draw.
    TitleLayout(const QString &text, qreal width)
        : layout(text, titleFont())
    {
        QTextOption option(Qt::AlignLeft);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // A list with no width yet makes the text width negative (a row of 0 gives -73), so at
            // least one pixel is used.
            line.setLineWidth(std::max(width, 1.0));
            line.setPosition(QPointF(0, height));
            height += line.height();
        }
        layout.endLayout();
        // Keeps the row at least one line high, also when the title is empty.
        height = std::max(height, qreal(QFontMetrics(titleFont()).height()));
    }
};

// The hit's frame inside the row, and where its title and the dot go.
struct HitGeometry {
    QRect inner;
    int textLeft = 0;
    int textRight = 0;
};

// In a row 698 wide starting at 0 the frame runs from 18 to 679. The text starts at 54, after 24
// for the icon and a gap of 12, and ends at 679, or at 659 with a status, which leaves 12 pixels
// before the dot.
HitGeometry hitGeometry(const QRect &row, bool hasStatus)
{
    HitGeometry g;
    g.inner = row.adjusted(18, 9, -18, -9);
    g.textLeft = g.inner.left() + 24 + 12;
    g.textRight = g.inner.right() - (hasStatus ? 20 : 0);
    return g;
}

// The width the list gives its rows: the rectangle's when the view passes one, else its
// viewport's.
int rowWidth(const QStyleOptionViewItem &option)
{
    if (option.rect.width() > 0)
        return option.rect.width();
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    // Without a view to ask, the width is 0 and the title is wrapped at the one-pixel minimum.
    return view ? view->viewport()->width() : 0;
}

} // namespace

QSize SearchResultRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    switch (SearchRow(index.data(GlobalSearchListModel::KindRole).toInt())) {
    case SearchRow::divider:
        // 8 above the line, 1 for the line and 8 below, matching the offset of 8 in paint.
        return {option.rect.width(), 17};
    case SearchRow::header:
        // 16 above the icon, 20 for the icon and 6 below it.
        return {option.rect.width(), 16 + 20 + 6};
    case SearchRow::hit:
        break;
    }
    const int width = rowWidth(option);
    // The rectangle's height does not matter here, as only the text's left and right ends are
    // used. The status does matter: its dot narrows the text and may cause one more line.
    const HitGeometry g = hitGeometry(QRect(0, 0, width, 0), index.data(GlobalSearchListModel::StatusRole).isValid());
    const TitleLayout title(index.data(Qt::DisplayRole).toString(), g.textRight - g.textLeft);
    // Margins, title, a gap of 2 and one subtitle line: with a title of 17 and a subtitle of 15
    // that is 9 + 17 + 2 + 15 + 9 = 52, and a title wrapped to 34 makes it 69. The title is
    // rounded up just as in paint, so the subtitle is not cut off.
    return {width, 9 + int(std::ceil(title.height)) + 2 + QFontMetrics(subtitleFont()).height() + 9};
}

void SearchResultRowDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Paired with the restore at the end, so pens, brushes and fonts set for this row do not carry
    // over to the next.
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
        paintHeaderIcon(p, index.data(GlobalSearchListModel::CategoryRole).toString(), iconRect);
        QFont f = searchFont(15, QFont::DemiBold);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
        p->setFont(f);
        p->setPen(searchSecondary);
        // The text starts 50 from the row's left, 10 after the icon, and its width leaves 30 free
        // on the right.
        p->drawText(QRect(iconRect.right() + 11, iconRect.top(), r.width() - 80, 20), Qt::AlignVCenter | Qt::AlignLeft,
                    index.data(Qt::DisplayRole).toString());
        break;
    }
    case SearchRow::hit: {
        const QVariant status = index.data(GlobalSearchListModel::StatusRole);
        const HitGeometry g = hitGeometry(r, status.isValid());
        const QRect &inner = g.inner;
        // Centred on the row's full height, so beside a wrapped title the icon sits at the middle
        // and not at the first line; the dot does the same.
        Symbols::icon(index.data(GlobalSearchListModel::IconRole).toString(), searchMuted)
            .paint(p, QRect(inner.left() + 4, inner.center().y() - 8, 16, 16));
        if (status.isValid()) {
            p->setPen(Qt::NoPen);
            p->setBrush(dotColor(ClusterConnectionVisualState(status.toInt())));
            p->drawEllipse(QRect(inner.right() - 8, inner.center().y() - 4, 8, 8));
        }
        const int textWidth = g.textRight - g.textLeft;
        const TitleLayout title(index.data(Qt::DisplayRole).toString(), textWidth);
        // The text layout draws with the painter's pen, which the dot may have switched off just
        // before.
        p->setPen(searchPrimary);
        title.layout.draw(p, QPointF(g.textLeft, inner.top()));
        const QFont subtitle = subtitleFont();
        const QFontMetrics sm(subtitle);
        p->setFont(subtitle);
        p->setPen(searchSecondary);
        // The subtitle stays on one line and is shortened with an ellipsis, since sizeHint
        // reserves a single line for it.
        p->drawText(
            QRect(g.textLeft, inner.top() + int(std::ceil(title.height)) + 2, textWidth, sm.height()),
            Qt::AlignLeft | Qt::AlignVCenter,
            sm.elidedText(index.data(GlobalSearchListModel::SubtitleRole).toString(), Qt::ElideRight, textWidth));
        // The highlight is a thin white layer over the finished row, text included. It follows the
        // pointer and is independent of the selected hit, so two rows can be marked at once.
        if (option.state & QStyle::State_MouseOver)
            p->fillRect(r, QColor(255, 255, 255, 26));
        // Painted after the highlight, so the bar keeps its full colour when the selected row is
        // also under the pointer.
        if (index.data(GlobalSearchListModel::SelectedRole).toBool())
            p->fillRect(QRect(r.left(), r.top(), 3, r.height()), QColor(QStringLiteral("#4A9EFF")));
        break;
    }
    }
    p->restore();
}

} // namespace obre
