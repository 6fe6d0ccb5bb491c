#pragma once

#include "terminal/TerminalTheme.h"

#include <QWidget>

namespace obre {

// The selected theme at a glance: ANSI 0–7 and 8–15 as two rows of swatches, then the chips
// "fg" (foreground on background) and "cursor" (background on cursor).
class TerminalThemePreview : public QWidget {
    Q_OBJECT
public:
    explicit TerminalThemePreview(QWidget *parent = nullptr);
    void setTheme(const TerminalTheme &theme);
    const TerminalTheme &theme() const { return m_theme; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TerminalTheme m_theme;
};

// Draws a text chip (11-pixel semibold, inset 6×3, radius 4) with its top-left at the point;
// returns its width.
int paintThemeChip(class QPainter &painter, QPoint topLeft, const QString &text, const QColor &textColor,
                   const QColor &fill, int pixelSize = 11, QMargins inset = {6, 3, 6, 3}, int radius = 4);

} // namespace obre
