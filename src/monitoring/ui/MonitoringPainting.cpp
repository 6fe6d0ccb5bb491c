/*
 * Supplies the fonts, labels and rounded panel that the monitoring widgets are built from.
 * monitoringLabel() and monitoringSectionTitle() both end in styleMonitoringLabel(), which gets
 * its font from monitoringFont(), so a change to size or colour handling there reaches each label
 * made this way. MonitoringPanel keeps a fill, a border and a radius; its setters store the value
 * and request a repaint, and paintEvent() draws from those three.
 */
#include "monitoring/ui/MonitoringPainting.h"

#include "monitoring/MonitoringWidgetRules.h"

#include <QPainter>
#include <QPainterPath>

namespace obre {

QFont monitoringFont(double points, QFont::Weight weight, double letterSpacing)
{
    // Half sizes round up, so 10.5 asks for 11 pixels; a size under 0.5 would round to 0, which Qt
    // refuses.
    QFont font;
    // Sizes are in pixels, as in the rest of the window.
    font.setPixelSize(qRound(points));
    font.setWeight(weight);
    if (letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

QLabel *monitoringLabel(const QString &text, double points, QFont::Weight weight, const QColor &color,
                        QWidget *parent, double letterSpacing)
{
    auto *label = new QLabel(text, parent);
    // Host names, process command lines and raw command output come from the host: shown as
    // they are, never read as markup.
    label->setTextFormat(Qt::PlainText);
    styleMonitoringLabel(label, points, weight, color, letterSpacing);
    return label;
}

void styleMonitoringLabel(QLabel *label, double points, QFont::Weight weight, const QColor &color,
                          double letterSpacing)
{
    label->setFont(monitoringFont(points, weight, letterSpacing));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    // On a button a label would take the button's text colour instead.
    label->setForegroundRole(QPalette::WindowText);
}

QLabel *monitoringSectionTitle(const QString &text, QWidget *parent)
{
    QLabel *label = monitoringLabel(text.toUpper(), 10, QFont::Bold, MonitoringColors::mutedText, parent, 0.6);
    label->setObjectName(QStringLiteral("monitoringSectionTitle"));
    return label;
}

QColor withOpacity(const QString &hex, double opacity)
{
    QColor color(hex);
    // Replaces any alpha given in the hex text; 0 is clear and 1 opaque.
    color.setAlphaF(float(opacity));
    return color;
}

MonitoringPanel::MonitoringPanel(QWidget *parent)
    : QWidget(parent)
    , m_fill(QStringLiteral("#191A1B"))
    , m_border(QStringLiteral("#34373F"))
{
}

void MonitoringPanel::setFill(const QColor &fill)
{
    m_fill = fill;
    update();
}

void MonitoringPanel::setBorder(const QColor &border)
{
    m_border = border;
    update();
}

void MonitoringPanel::setRadius(double radius)
{
    m_radius = radius;
    update();
}

void MonitoringPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outer = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(outer, m_radius, m_radius);
    // An invalid colour means no fill, which leaves whatever a subclass painted earlier in view.
    if (m_fill.isValid())
        painter.fillPath(shape, m_fill);
    if (m_border.isValid() && m_border.alpha() > 0) {
        painter.setPen(QPen(m_border, 1));
        painter.setBrush(Qt::NoBrush);
        // A 1-wide pen is centred on its path, so the path moves in by 0.5 to stay within the
        // widget; the radius drops with it, 8 to 7.5, to keep the curves parallel.
        painter.drawRoundedRect(outer.adjusted(0.5, 0.5, -0.5, -0.5), m_radius - 0.5, m_radius - 0.5);
    }
}

} // namespace obre
