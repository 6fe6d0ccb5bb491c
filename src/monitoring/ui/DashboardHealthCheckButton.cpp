#include "monitoring/ui/DashboardHealthCheckButton.h"

#include "monitoring/MonitoringWidgetRules.h"
#include "monitoring/ui/HealthCheckSheet.h"
#include "monitoring/ui/MonitoringPainting.h"
#include "platform/ui/Hairline.h"
#include "platform/ui/Symbols.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace obre {

using namespace Qt::StringLiterals;
namespace mc = MonitoringColors;

DashboardHealthCheckButton::DashboardHealthCheckButton(QWidget *parent)
    : QAbstractButton(parent)
    , m_hoverAnimation(new QVariantAnimation(this))
    , m_spinner(new QVariantAnimation(this))
{
    setObjectName(u"DashboardHealthCheckButton"_s);
    setText(u"Check Health"_s);
    setToolTip(u"Run health diagnostics for this resource"_s);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    m_hoverAnimation->setDuration(100);
    m_hoverAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_hover = value.toDouble();
        update();
    });
    m_spinner->setStartValue(0);
    m_spinner->setEndValue(360);
    m_spinner->setDuration(900);
    m_spinner->setLoopCount(-1);
    connect(m_spinner, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_spin = value.toInt();
        update();
    });
}

void DashboardHealthCheckButton::setState(bool isRunning, std::optional<HealthStatus> lastStatus)
{
    m_running = isRunning;
    m_lastStatus = lastStatus;
    setEnabled(!isRunning);
    updateGeometry();
    // A spinner that already turns goes on from where it is.
    if (isRunning && m_spinner->state() != QAbstractAnimation::Running)
        m_spinner->start();
    else if (!isRunning)
        m_spinner->stop();
    update();
}

QString DashboardHealthCheckButton::iconName() const
{
    // Before a check, or after one that could not tell, the button shows the stethoscope.
    if (!m_lastStatus || *m_lastStatus == HealthStatus::unknown)
        return u"stethoscope"_s;
    return healthStatusSymbol(*m_lastStatus);
}

QString DashboardHealthCheckButton::iconColor() const
{
    return healthStatusColour(m_lastStatus.value_or(HealthStatus::unknown));
}

// The spinner's frame is 12 pt square; the status icon is 10 pt, and the text follows either 5 pt on.
int DashboardHealthCheckButton::leadingWidth() const
{
    return m_running ? 12 : 10;
}

QSize DashboardHealthCheckButton::sizeHint() const
{
    const QFontMetrics metrics(monitoringFont(10, QFont::Medium));
    return {8 + leadingWidth() + 5 + metrics.horizontalAdvance(text()) + 8, std::max(12, metrics.height()) + 8};
}

void DashboardHealthCheckButton::animateHover(double to)
{
    m_hoverAnimation->stop();
    m_hoverAnimation->setStartValue(m_hover);
    m_hoverAnimation->setEndValue(to);
    m_hoverAnimation->start();
}

void DashboardHealthCheckButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    animateHover(1);
}

void DashboardHealthCheckButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    animateHover(0);
}

// Shown again, it starts unhovered: a pointer that left while it was hidden sent no leave.
void DashboardHealthCheckButton::showEvent(QShowEvent *event)
{
    QAbstractButton::showEvent(event);
    m_hoverAnimation->stop();
    m_hover = 0;
}

void DashboardHealthCheckButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    QPainterPath path;
    path.addRoundedRect(box, 5, 5);
    painter.fillPath(path, withOpacity(mc::panel, 0.6 + 0.4 * m_hover));
    paintHairlineOutline(painter, QRectF(rect()), withOpacity(mc::hairline, 0.4 + 0.3 * m_hover), 5, devicePixelRatioF());
    const QRectF icon(8, (height() - leadingWidth()) / 2.0, leadingWidth(), leadingWidth());
    if (m_running) {
        painter.setPen(QPen(QColor(mc::secondaryText), 1.2));
        painter.drawArc(icon.adjusted(3, 3, -3, -3), -m_spin * 16, 270 * 16);
    } else {
        const QPixmap pixmap = Symbols::icon(iconName(), QColor(iconColor())).pixmap(10, 10);
        painter.drawPixmap(QPointF(icon.center().x() - 5, icon.center().y() - 5), pixmap);
    }
    QColor textColor = QColor(mc::secondaryText);
    const QColor bright(mc::primaryText);
    textColor.setRgbF(textColor.redF() + (bright.redF() - textColor.redF()) * m_hover,
                      textColor.greenF() + (bright.greenF() - textColor.greenF()) * m_hover,
                      textColor.blueF() + (bright.blueF() - textColor.blueF()) * m_hover);
    painter.setFont(monitoringFont(10, QFont::Medium));
    painter.setPen(textColor);
    painter.drawText(QRectF(icon.right() + 5, 0, width() - icon.right() - 5 - 8, height()), Qt::AlignVCenter, text());
}

} // namespace obre

#include "moc_DashboardHealthCheckButton.cpp"
