#pragma once

#include "platform/ui/Symbols.h"

#include <QLabel>

namespace obre {

// A system symbol drawn in one colour at `size` pixels, centred in its label (of `frameWidth`
// when given), on a clear background.
inline QLabel *crdSymbolLabel(const QString &symbol, const QColor &color, int size, QWidget *parent,
                              int frameWidth = 0)
{
    auto *label = new QLabel(parent);
    label->setPixmap(Symbols::icon(symbol, color).pixmap(size, size));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    if (frameWidth > 0)
        label->setFixedWidth(frameWidth);
    return label;
}

} // namespace obre
