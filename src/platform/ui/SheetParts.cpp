/*
 * Builds labels and symbols that carry their look in style sheets, and a button sized by the
 * layout installed on it. text() and oneLineText() share styleText(); CardButton answers size
 * questions from its layout and falls back to a push button's sizes without one. The labels are
 * made without a parent, so the caller has to place them in a layout or give them one.
 */
#include "platform/ui/SheetParts.h"

#include "platform/ui/ElidedLabel.h"
#include "platform/ui/Symbols.h"

#include <QColor>
#include <QLabel>
#include <QLayout>

namespace obre::sheetParts {

QString alpha(const QString &hex, double opacity)
{
    QColor color(hex);
    // The alpha is written on a scale of 0 to 255, so `opacity` is meant to lie in 0 to 1:
    // "#FF0000" at 0.5 gives "rgba(255,0,0,128)".
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(qRound(opacity * 255));
}

namespace {

void styleText(QLabel *label, int pixelSize, const QString &color, QFont::Weight weight)
{
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(color));
}

} // namespace

QLabel *text(const QString &value, int pixelSize, const QString &color, QFont::Weight weight)
{
    auto *label = new QLabel(value);
    styleText(label, pixelSize, color, weight);
    return label;
}

ElidedLabel *oneLineText(const QString &value, int pixelSize, const QString &color, QFont::Weight weight)
{
    auto *label = new ElidedLabel;
    styleText(label, pixelSize, color, weight);
    label->setFullText(value);
    return label;
}

QLabel *symbol(const QString &name, const QString &color, int size)
{
    auto *label = new QLabel;
    label->setPixmap(Symbols::icon(name, QColor(color)).pixmap(size, size));
    label->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    return label;
}

CardButton::CardButton()
{
    // Minimum lets a layout make the card taller than its size hint but not shorter.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QSize CardButton::sizeHint() const
{
    return layout() ? layout()->totalSizeHint().expandedTo(minimumSize()) : QPushButton::sizeHint();
}

QSize CardButton::minimumSizeHint() const
{
    return layout() ? layout()->totalMinimumSize() : QPushButton::minimumSizeHint();
}

bool CardButton::hasHeightForWidth() const
{
    return layout() && layout()->hasHeightForWidth();
}

int CardButton::heightForWidth(int width) const
{
    // -1 is QWidget's own answer for a height that does not depend on the width. The maximum keeps
    // a minimum height set on the card in force.
    return layout() ? std::max(layout()->totalHeightForWidth(width), minimumHeight()) : -1;
}

} // namespace obre::sheetParts
