#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace obre {

class ToolbarButton;

// The terminal font size in one-point steps between 6 and 40, shown as a percentage of the
// default size.
namespace Zoom {
inline constexpr double smallest = 6;
inline constexpr double largest = 40;
inline constexpr double defaultSize = 13;
QString percentText(double size, double defaultSize);
} // namespace Zoom

// Minus, the percentage, plus, and "Reset" while the size differs from the default.
class ZoomControlView : public QWidget {
    Q_OBJECT
public:
    explicit ZoomControlView(double defaultSize, QWidget *parent = nullptr);
    void setFontSize(double size);
    double fontSize() const { return m_size; }
    // Minus: one point smaller, down to the smallest size; plus: one point larger, up to the
    // largest; reset: the default size.
    void zoomOut();
    void zoomIn();
    void resetZoom();
    // Every size the control sets.
    std::function<void(double size)> onChange;

private:
    void change(double size);
    void refresh();

    double m_default;
    double m_size;
    ToolbarButton *m_minus;
    QLabel *m_percent;
    ToolbarButton *m_plus;
    QWidget *m_divider;
    QPushButton *m_reset;
};

} // namespace obre
