#include "sessionimport/ui/ImportWizardParts.h"

#include "platform/ui/SheetParts.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QScrollArea>

namespace obre::importParts {

using sheetParts::alpha;

QString hex(const char *colour)
{
    return QLatin1StringView(colour);
}

QColor tint(const char *colour, double opacity)
{
    QColor c(hex(colour));
    c.setAlphaF(opacity);
    return c;
}

QFrame *box(QBoxLayout *content, const QString &fill, double fillOpacity, int radius, int padding,
            const QString &border, double borderOpacity)
{
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("importBox"));
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(QStringLiteral("QFrame#importBox { background: %1; border: %2; border-radius: %3px; }")
                             .arg(alpha(fill, fillOpacity),
                                  border.isEmpty() ? QStringLiteral("none")
                                                   : QStringLiteral("1px solid ") + alpha(border, borderOpacity))
                             .arg(radius));
    content->setContentsMargins(padding, padding, padding, padding);
    frame->setLayout(content);
    return frame;
}

QFrame *noticeBox(const QString &symbolName, const QString &text, int padding, double opacity, int textSize,
                  const char *textColour)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    QLabel *symbol = sheetParts::symbol(symbolName, hex(notice), 11);
    row->addWidget(symbol, 0, Qt::AlignTop);
    row->addWidget(wrapped(text, textSize, textColour), 1);
    return box(row, hex(notice), opacity, 8, padding);
}

QLabel *wrapped(const QString &value, int pixelSize, const char *colour, QFont::Weight weight)
{
    QLabel *label = sheetParts::text(value, pixelSize, hex(colour), weight);
    label->setWordWrap(true);
    return label;
}

QPushButton *plainButton(const QString &title, int pixelSize, const char *colour, QFont::Weight weight)
{
    auto *button = new QPushButton(title);
    QFont font = button->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    button->setFont(font);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 0; }"
                                         "QPushButton:focus { text-decoration: underline; }")
                              .arg(hex(colour)));
    return button;
}

namespace {

void styleFilled(QPushButton *button, const char *fill, QFont::Weight weight, int horizontal, int vertical,
                 int radius = 6, double pressedOpacity = 0.75)
{
    QFont font = button->font();
    font.setPixelSize(13);
    font.setWeight(weight);
    button->setFont(font);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: black; background: %1; border: none; border-radius: %5px;"
                                         " padding: %3px %4px; }"
                                         "QPushButton:pressed { background: %2; }"
                                         "QPushButton:focus { border: 1px solid white; }")
                              .arg(hex(fill), alpha(hex(fill), pressedOpacity))
                              .arg(vertical)
                              .arg(horizontal)
                              .arg(radius));
}

} // namespace

void stylePrimary(QPushButton *button)
{
    styleFilled(button, accent, QFont::Medium, 16, 7);
}

void styleScreenshotPrimary(QPushButton *button)
{
    styleFilled(button, accent, QFont::Medium, 16, 7, 8, 0.8);
}

void styleConfirm(QPushButton *button)
{
    styleFilled(button, success, QFont::DemiBold, 18, 8);
}

QVBoxLayout *scrollingStack(QWidget *step, int padding, int spacing)
{
    auto *outer = new QVBoxLayout(step);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget;
    outer->addWidget(scrollingColumn(content));
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(spacing);
    return stack;
}

QScrollArea *scrollingColumn(QWidget *content)
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fillWithBackground(content);
    scroll->setWidget(content);
    return scroll;
}

void fillWithBackground(QWidget *widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, QColor(hex(background)));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

QFrame *separator(double opacity)
{
    auto *rule = new QFrame;
    rule->setFixedHeight(1);
    rule->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(alpha(QStringLiteral("#8A8A8A"), opacity)));
    return rule;
}

QString countColour(qint64 count, const char *colour)
{
    return hex(count > 0 ? colour : mutedText);
}

QVBoxLayout *labelled(const QString &label, QWidget *control)
{
    auto *column = new QVBoxLayout;
    column->setSpacing(3);
    column->addWidget(sheetParts::text(label, 9, hex(mutedText), QFont::DemiBold));
    column->addWidget(control);
    return column;
}

QLineEdit *editorField(const QString &placeholder, const QString &value)
{
    auto *edit = new QLineEdit(value);
    edit->setPlaceholderText(placeholder);
    edit->setStyleSheet(QStringLiteral("QLineEdit { color: %1; background: %2; border: none; border-radius: 5px;"
                                       " padding: 5px 8px; font-size: 12px; }"
                                       "QLineEdit:focus { border: 1px solid %3; }")
                            .arg(hex(primaryText), alpha(hex(line), 0.3), hex(accent)));
    return edit;
}

const char *environmentColour(EnvironmentID environment)
{
    switch (environment) {
    case EnvironmentID::dev:
        return "#48BB78";
    case EnvironmentID::staging:
        return "#4A90D9";
    case EnvironmentID::prod:
        return "#E74C3C";
    }
    return "#48BB78";
}

QString counted(qint64 count, const QString &word)
{
    return QString::number(count) + u' ' + word + (count == 1 ? QString() : QStringLiteral("s"));
}

} // namespace obre::importParts
