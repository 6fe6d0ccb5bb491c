/*
 * Small builders for styled, transparent labels and colour strings; the labels are created without
 * a parent, so the caller must give each one an owner.
 */
#include "workspace/ui/SheetParts.h"

#include "platform/ui/Symbols.h"

#include <QColor>
#include <QLabel>

namespace obre::sheetParts {

// Qt style sheets take alpha as 0 to 255: "#FF0000" at 0.5 gives "rgba(255,0,0,128)". Any alpha
// within hex itself is dropped.
QString alpha(const QString &hex, double opacity)
{
    QColor color(hex);
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(qRound(opacity * 255));
}

QLabel *text(const QString &value, int pixelSize, const QString &color, QFont::Weight weight)
{
    auto *label = new QLabel(value);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(color));
    return label;
}

QLabel *symbol(const QString &name, const QString &color, int size)
{
    auto *label = new QLabel;
    label->setPixmap(Symbols::icon(name, QColor(color)).pixmap(size, size));
    label->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    return label;
}

} // namespace obre::sheetParts
