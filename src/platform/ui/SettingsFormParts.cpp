/*
 * Builds the widgets of settings pages and colours them through QPalette. section() stacks an
 * optional header over a painted group and returns the group's layout for the caller to fill,
 * while symbolCaption() sets a caption() beside an icon. secondaryColor() is shared by the header
 * symbols, the captions' default and the dark palette's placeholder text. The widgets get their
 * parent on creation and are owned by it; with a null parent the caller owns them.
 */
#include "SettingsFormParts.h"

#include "Symbols.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QVBoxLayout>

namespace obre::SettingsForm {

namespace {
// A rounded group in the palette's colours (a style sheet would drop the page's palette).
class GroupFrame : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().color(QPalette::Mid), 1));
        painter.setBrush(palette().color(QPalette::Base));
        // Moved in by half the pen's width, the one-pixel outline falls on whole pixels and is not
        // cut off at the widget's edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
};
} // namespace

QColor secondaryColor()
{
    return QColor(0x8E, 0x8E, 0x93);
}

QPalette darkPalette(const QPalette &base)
{
    // Roles that are not set below, such as Link, keep the colours of the base palette.
    QPalette dark = base;
    dark.setColor(QPalette::Window, QColor(0x1E, 0x1F, 0x22));
    dark.setColor(QPalette::Base, QColor(0x26, 0x28, 0x2C));
    dark.setColor(QPalette::AlternateBase, QColor(0x2C, 0x2E, 0x33));
    dark.setColor(QPalette::Button, QColor(0x34, 0x37, 0x3F));
    dark.setColor(QPalette::Mid, QColor(0x3A, 0x3D, 0x44));
    dark.setColor(QPalette::Dark, QColor(0x15, 0x16, 0x18));
    dark.setColor(QPalette::Light, QColor(0x4A, 0x4D, 0x55));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(role, QColor(0xE8, 0xE8, 0xE8));
    dark.setColor(QPalette::PlaceholderText, secondaryColor());
    dark.setColor(QPalette::Highlight, QColor(0x3B, 0x82, 0xF6));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    // The two-argument setColor() above writes all colour groups, the disabled one included, so
    // this loop has to come after it or its grey would be overwritten.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(QPalette::Disabled, role, QColor(0x6E, 0x6E, 0x6E));
    return dark;
}

Section section(const QString &label, const QString &symbolName, QWidget *parent)
{
    auto *outer = new QWidget(parent);
    auto *column = new QVBoxLayout(outer);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // With an empty label the symbol name is not used either.
    if (!label.isEmpty()) {
        auto *header = new QWidget(outer);
        auto *row = new QHBoxLayout(header);
        row->setContentsMargins(4, 0, 0, 0);
        row->setSpacing(6);
        auto *icon = new QLabel(header);
        // The ratio makes the symbol sharp on dense screens: at 2.0 the 13-unit icon is drawn with
        // 26 by 26 pixels.
        icon->setPixmap(Symbols::icon(symbolName, secondaryColor()).pixmap(QSize(13, 13), header->devicePixelRatioF()));
        row->addWidget(icon);
        auto *text = new QLabel(label, header);
        QFont font = text->font();
        font.setPixelSize(12);
        font.setWeight(QFont::DemiBold);
        text->setFont(font);
        row->addWidget(text, 1);
        column->addWidget(header);
    }
    auto *group = new GroupFrame(outer);
    group->setObjectName(QStringLiteral("SettingsGroup"));
    auto *content = new QVBoxLayout(group);
    content->setContentsMargins(12, 10, 12, 10);
    content->setSpacing(8);
    column->addWidget(group);
    return {outer, content};
}

QLabel *caption(const QString &text, QWidget *parent, const QColor &color)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(11);
    label->setFont(font);
    QPalette palette = label->palette();
    // The default argument is an invalid colour, which selects the secondary one.
    palette.setColor(QPalette::WindowText, color.isValid() ? color : secondaryColor());
    label->setPalette(palette);
    return label;
}

// `label` must not be null: the new, still empty caption is stored through it. The returned row
// owns the caption and the icon.
QWidget *symbolCaption(const QString &symbolName, const QColor &tint, QLabel **label, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *icon = new QLabel(row);
    icon->setObjectName(QStringLiteral("SymbolCaptionIcon"));
    icon->setPixmap(Symbols::icon(symbolName, tint).pixmap(QSize(12, 12), row->devicePixelRatioF()));
    // Aligned to the top, the icon stays beside the first line when the caption wraps.
    layout->addWidget(icon, 0, Qt::AlignTop);
    *label = caption(QString(), row);
    layout->addWidget(*label, 1);
    return row;
}

QCheckBox *switchBox(const QString &text, QWidget *parent)
{
    auto *box = new QCheckBox(text, parent);
    box->setCursor(Qt::PointingHandCursor);
    return box;
}

QWidget *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

void limitLines(QLabel *label, int lines)
{
    // With a line spacing of 14, three lines give 14 * 3 + 2 = 44 pixels. The label's present font
    // is measured, so a font set afterwards needs another call.
    label->setMaximumHeight(label->fontMetrics().lineSpacing() * lines + 2);
}

} // namespace obre::SettingsForm
