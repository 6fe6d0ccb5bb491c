#pragma once

#include <QString>

class QVBoxLayout;
class QWidget;

namespace obre {

// What the workbench's overlay panels share: a half-point rule in the hairline colour, and a key
// hint (the key in a cap outlined by half a point, then what it does).
QWidget *overlayDivider(QWidget *parent);
QWidget *keyHint(const QString &key, const QString &label, QWidget *parent);
// The height of a column's widgets stacked, as their size hints ask (a list shown in full).
int stackedHeight(const QVBoxLayout &column);

} // namespace obre
