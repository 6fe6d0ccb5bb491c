#pragma once

#include <QImage>
#include <QWidget>

#include <algorithm>

namespace obre::test {

// How many device rows the rule along a widget's bottom takes when drawn at the device pixel
// ratio: at 2, 1 for a hairline of half a point and 2 for a rule of one point; at 1, a
// hairline still takes its row. Read in the leftmost column, where rows put no content.
inline int ruleDeviceRows(QWidget &widget, int ratio = 2)
{
    // A row inside a laid-out parent keeps the size the layout gave it.
    if (!widget.parentWidget() || !widget.parentWidget()->layout())
        widget.resize(240, std::max(widget.sizeHint().height(), 20));
    QImage image(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QRgb body = image.pixel(1, image.height() / 2);
    int rows = 0;
    for (int y = image.height() - 1; y >= 0 && image.pixel(1, y) != body; --y)
        ++rows;
    return rows;
}

// How many device columns a widget paints from its leading edge, drawn at the device pixel
// ratio, read across its middle row.
inline int paintedDeviceColumns(QWidget &widget, int ratio)
{
    QImage image(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    int columns = 0;
    while (columns < image.width() && qAlpha(image.pixel(columns, image.height() / 2)) > 0)
        ++columns;
    return columns;
}

} // namespace obre::test
