#include "terminal/ui/TerminalThemePreview.h"

#include <QPainter>
#include <QPainterPath>

namespace obre {

namespace {
constexpr int swatchHeight = 18;
constexpr int swatchGap = 4;
constexpr int rowGap = 6;
constexpr int topSpace = 4;
constexpr int chipHeight = 11 + 2 * 3 + 6;
} // namespace

int paintThemeChip(QPainter &painter, QPoint topLeft, const QString &text, const QColor &textColor, const QColor &fill,
                   int pixelSize, QMargins inset, int radius)
{
    QFont font = painter.font();
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::DemiBold);
    const QFontMetrics metrics(font);
    const QRect box(topLeft,
                    QSize(metrics.horizontalAdvance(text) + inset.left() + inset.right(),
                          metrics.height() + inset.top() + inset.bottom()));
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    painter.fillPath(path, fill);
    painter.setFont(font);
    painter.setPen(textColor);
    painter.drawText(box.marginsRemoved(inset), Qt::AlignCenter, text);
    return box.width();
}

TerminalThemePreview::TerminalThemePreview(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TerminalThemePreview"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumHeight(sizeHint().height());
}

void TerminalThemePreview::setTheme(const TerminalTheme &theme)
{
    if (theme == m_theme)
        return;
    m_theme = theme;
    update();
}

QSize TerminalThemePreview::sizeHint() const
{
    return {300, topSpace + 2 * swatchHeight + 2 * rowGap + chipHeight};
}

void TerminalThemePreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double swatchWidth = (width() - 7.0 * swatchGap) / 8.0;
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 8; ++column) {
            const int index = row * 8 + column;
            const QRectF swatch(column * (swatchWidth + swatchGap), topSpace + row * (swatchHeight + rowGap),
                                swatchWidth, swatchHeight);
            QPainterPath path;
            path.addRoundedRect(swatch, 3, 3);
            // A palette edited outside the application may be short: its gaps stay outlined.
            if (index < m_theme.ansi.size())
                painter.fillPath(path, m_theme.ansi.at(index));
            else
                painter.strokePath(path, QPen(QColor(0x6E, 0x6E, 0x6E), 1, Qt::DashLine));
        }
    }
    const int chipsTop = topSpace + 2 * swatchHeight + 2 * rowGap;
    const int fgWidth =
        paintThemeChip(painter, {0, chipsTop}, QStringLiteral("fg"), m_theme.foreground, m_theme.background);
    paintThemeChip(painter, {fgWidth + 6, chipsTop}, QStringLiteral("cursor"), m_theme.background, m_theme.cursor);
}

} // namespace obre

#include "moc_TerminalThemePreview.cpp"
