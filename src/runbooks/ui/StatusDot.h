#pragma once

#include <QColor>

class QLabel;
class QWidget;

namespace obre {

// A filled circle `size` points across, as a label.
QLabel *statusDot(const QColor &color, int size, QWidget *parent = nullptr);

} // namespace obre
