/*
 * Lays out a provenance record as a card: a coloured verdict on top, a thin divider, then one row
 * for each value the record has. Everything is built once in the constructor from the stored const
 * record. Single values are cut to one line, whereas the note wraps, which makes the card's height
 * depend on its width; sizeHint() therefore settles the width first.
 */
#include "identity/ui/SourceBadgePopover.h"

#include "platform/ui/FilledBackground.h"
#include "platform/ui/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace obre {

namespace {

const QColor kCardRowTitle(0xA0, 0xA0, 0xA0);
const QColor kCardBackground(0x19, 0x1A, 0x1B);

QFont cardFont(int pixelSize, QFont::Weight weight)
{
    QFont font;
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QLabel *cardLabel(const QString &text, const QFont &font, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Keeps markup in a value from being interpreted; it is shown as it is written.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

// A value kept to one line: it asks for its whole width and is cut with an ellipsis when the
// card has less.
class CardValueLabel : public QLabel {
public:
    using QLabel::QLabel;

    // Lets a layout shrink the label down to the width of the ellipsis. sizeHint() still asks for
    // the full text, so it is cut only when space is short.
    QSize minimumSizeHint() const override
    {
        return {fontMetrics().horizontalAdvance(QStringLiteral("…")), sizeHint().height()};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.setFont(font());
        const QRect area = contentsRect();
        // elidedText() returns the text unchanged when it fits, so one call serves both cases;
        // text() itself keeps the full value.
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
    }
};

// The labels belong to the given parent, but the returned layout has no owner until the caller
// adds it to another layout.
QHBoxLayout *cardRow(const QString &title, const QString &value, QWidget *parent)
{
    auto *layout = new QHBoxLayout;
    layout->setSpacing(4);
    layout->addWidget(cardLabel(title + QLatin1Char(':'), cardFont(10, QFont::Medium), kCardRowTitle, parent), 0,
                      Qt::AlignVCenter);
    QColor valueColour(0xE8, 0xE8, 0xE8);
    valueColour.setAlphaF(0.85);
    auto *valueLabel = new CardValueLabel(parent);
    valueLabel->setText(value);
    valueLabel->setFont(cardFont(10, QFont::Normal));
    QPalette palette = valueLabel->palette();
    palette.setColor(QPalette::WindowText, valueColour);
    valueLabel->setPalette(palette);
    // The value takes all the width its title leaves, and elision is measured against that.
    layout->addWidget(valueLabel, 1, Qt::AlignVCenter);
    return layout;
}

} // namespace

// The argument is moved into m_source, so the body must read only the member.
SourceBadgePopover::SourceBadgePopover(DataTruthSource source, QWidget *parent)
    : QFrame(parent)
    , m_source(std::move(source))
{
    setObjectName(QStringLiteral("SourceBadgePopover"));
    fillBackground(this, kCardBackground);
    // These two limits are also the bounds that sizeHint() reads back.
    setMinimumWidth(200);
    setMaximumWidth(280);

    const QColor statusColour(colourHex(m_source.status));
    const QFont headerFont = cardFont(11, QFont::DemiBold);

    auto *header = new QHBoxLayout;
    header->setSpacing(5);
    auto *symbol = new QLabel(this);
    symbol->setObjectName(QStringLiteral("statusSymbol"));
    symbol->setToolTip(symbolName(m_source.status));
    // The symbol is drawn as tall as a line of the header font, so it follows that font's size.
    const int symbolSize = QFontMetrics(headerFont).height();
    symbol->setPixmap(Symbols::icon(symbolName(m_source.status), statusColour).pixmap(symbolSize, symbolSize));
    header->addWidget(symbol, 0, Qt::AlignVCenter);
    header->addWidget(cardLabel(label(m_source.status), headerFont, statusColour, this), 0, Qt::AlignVCenter);
    header->addStretch();

    auto *divider = new QFrame(this);
    divider->setFixedHeight(1);
    // The divider is an empty frame one pixel high; its visible line is just the Window colour
    // filled in.
    divider->setAutoFillBackground(true);
    QColor dividerColour = kCardRowTitle;
    dividerColour.setAlphaF(0.3);
    QPalette dividerPalette = divider->palette();
    dividerPalette.setColor(QPalette::Window, dividerColour);
    divider->setPalette(dividerPalette);

    auto *rows = new QVBoxLayout;
    rows->setSpacing(4);
    rows->addLayout(cardRow(QStringLiteral("Source"), m_source.label, this));
    // Command, note and update time are optional, and an absent one leaves no empty row.
    if (m_source.command)
        rows->addLayout(cardRow(QStringLiteral("Command"), *m_source.command, this));
    if (m_source.detail) {
        auto *detail = cardLabel(*m_source.detail, cardFont(10, QFont::Normal), QColor(dataTruthDimGrey), this);
        detail->setObjectName(QStringLiteral("detail"));
        // Wrapping ties the height to the width, so the plain layout hint is not enough for this
        // card.
        detail->setWordWrap(true);
        rows->addWidget(detail);
    }
    if (m_source.updatedAt)
        rows->addLayout(cardRow(QStringLiteral("Updated"), provenanceClockTime(*m_source.updatedAt), this));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    layout->addLayout(header);
    layout->addWidget(divider);
    layout->addLayout(rows);
}

QSize SourceBadgePopover::sizeHint() const
{
    // A layout asking for 340 gets 280 and one asking for 150 gets 200. The height is then
    // computed for that final width, since a narrower card wraps the note onto more lines.
    const int width = std::clamp(layout()->sizeHint().width(), minimumWidth(), maximumWidth());
    return {width, layout()->totalHeightForWidth(width)};
}

} // namespace obre

#include "moc_SourceBadgePopover.cpp"
