/*
 * Paints a push button in two passes: the style draws the bevel from an option stripped of icon
 * and text, then symbol and title are placed by hand. The size hints are corrected by the same
 * spacing, so the layout reserves the width that the painting uses.
 */
#include "platform/ui/SymbolTextButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace obre {

namespace {

// The gap QPushButton's size hint and label leave between icon and text.
constexpr int qtIconSpacing = 4;

} // namespace

SymbolTextButton::SymbolTextButton(const QString &text, int spacing, QWidget *parent)
    : QPushButton(text, parent)
    , m_spacing(spacing)
{
}

void SymbolTextButton::setLabelColor(const QColor &color)
{
    m_labelColor = color;
    update();
}

int SymbolTextButton::extraWidth() const
{
    // A spacing of 10 adds 6 pixels to Qt's hint and a spacing of 2 takes 2 away. With only a
    // symbol or only a title there is no gap to correct.
    return !icon().isNull() && !text().isEmpty() ? m_spacing - qtIconSpacing : 0;
}

QSize SymbolTextButton::sizeHint() const
{
    return QPushButton::sizeHint() + QSize(extraWidth(), 0);
}

QSize SymbolTextButton::minimumSizeHint() const
{
    return QPushButton::minimumSizeHint() + QSize(extraWidth(), 0);
}

void SymbolTextButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Kept before the option is cleared, since both are drawn further down.
    const QString title = option.text;
    const QIcon symbol = option.icon;
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButtonBevel, option);

    const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    const QSize symbolSize = symbol.isNull() ? QSize() : iconSize();
    const int gap = !symbol.isNull() && !title.isEmpty() ? m_spacing : 0;
    const int titleWidth = title.isEmpty() ? 0 : fontMetrics().horizontalAdvance(title);
    // A 16-wide symbol, a gap of 6 and a 50-wide title need 72; in contents 100 wide starting at 0
    // the symbol begins at 14 and the title at 36.
    int x = contents.x() + (contents.width() - (symbolSize.width() + gap + titleWidth)) / 2;
    if (!symbol.isNull()) {
        const QPixmap pixmap =
            symbol.pixmap(symbolSize, devicePixelRatio(), isEnabled() ? QIcon::Normal : QIcon::Disabled);
        painter.drawPixmap(x, contents.y() + (contents.height() - symbolSize.height()) / 2, pixmap);
        x += symbolSize.width() + gap;
    }
    if (!title.isEmpty()) {
        painter.setFont(font());
        painter.setPen(m_labelColor.isValid() ? m_labelColor : palette().color(QPalette::ButtonText));
        // Without Qt::TextShowMnemonic an ampersand is drawn as it stands, which matches the width
        // measured for the title.
        painter.drawText(QRect(x, contents.y(), contents.right() + 1 - x, contents.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
    }
}

} // namespace obre
