#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>

class QPainter;

namespace obre {

// Which Windows logo to draw: the two drawn marks, then the eras that have artwork of their own.
enum class WindowsEra { modern, classic, win11, win10, winServer, win7, winXP, win95 };

// The resource name of an era's artwork; empty for the drawn marks.
QString windowsEraAsset(WindowsEra era);
// The gap between the mark's panes in a frame of that width.
qreal windowsLogoGap(qreal width);

// The Windows logo: the four-pane mark (all in the tint, or in the classic colours), or the era's
// artwork in its own colours. An era whose artwork is not bundled falls back to the classic mark.
class WindowsLogo : public QWidget {
public:
    explicit WindowsLogo(const QColor &tint, WindowsEra era = WindowsEra::modern, QWidget *parent = nullptr);
    // The logo drawn into `frame`, as the view draws itself.
    static void paint(QPainter &painter, const QRectF &frame, const QColor &tint, WindowsEra era);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_tint;
    WindowsEra m_era;
};

} // namespace obre
