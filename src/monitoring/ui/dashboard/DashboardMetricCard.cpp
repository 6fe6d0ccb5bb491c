#include "monitoring/ui/dashboard/DashboardMetricCard.h"

#include "monitoring/ui/HostDashboardStyle.h"
#include "platform/ui/Symbols.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace obre {

using namespace Qt::StringLiterals;
namespace c = dashboardColors;

namespace {

QFont sized(QFont font, double points, QFont::Weight weight)
{
    font.setPixelSize(qRound(points));
    font.setWeight(weight);
    return font;
}

} // namespace

DashboardMetricCard::DashboardMetricCard(DashboardCardData data, std::function<void()> action, QWidget *parent)
    : QAbstractButton(parent), m_data(std::move(data))
{
    setObjectName(u"metricCard-"_s + m_data.label);
    setCursor(Qt::PointingHandCursor); // the pointer shows the hand while over the card
    setAttribute(Qt::WA_Hover);
    setToolTip(m_data.label);
    setAccessibleName(m_data.label + u" "_s + m_data.valueText);
    m_valueIn.jumpTo(1.0);
    connect(&m_valueIn, &MotionValue::changed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}

void DashboardMetricCard::setData(DashboardCardData data)
{
    if (data == m_data)
        return;
    if (data.valueText != m_data.valueText) {
        // Turned again midway: the value that shows the more fades out from where it is.
        const double in = m_valueIn.number();
        if (!m_valueIn.isMoving() || in >= 0.5) {
            m_leavingValue = m_data.valueText;
            m_leavingDimmed = !m_data.fraction;
        }
        m_valueIn.jumpTo(m_valueIn.isMoving() ? std::min(in, 1.0 - in) : 0.0);
        m_valueIn.setTarget(1.0);
    }
    m_data = std::move(data);
    setAccessibleName(m_data.label + u" "_s + m_data.valueText);
    update();
}

// Padding, header, value, bar and detail line, as painted.
QSize DashboardMetricCard::sizeHint() const
{
    const double header = QFontMetricsF(sized(font(), 10, QFont::DemiBold)).height();
    const double value = QFontMetricsF(sized(font(), 22, QFont::DemiBold)).height();
    const double detail = QFontMetricsF(sized(font(), 10, QFont::Normal)).height();
    return {160, int(std::ceil(14 + header + 8 + value + 8 + 5 + 8 + detail + 14))};
}

void DashboardMetricCard::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void DashboardMetricCard::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void DashboardMetricCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.4, 0.4, -0.4, -0.4);
    QPainterPath shape;
    shape.addRoundedRect(frame, 10, 10);
    p.fillPath(shape, dashboardColor(c::background, m_hovered ? 0.9 : 0.6));
    p.setPen(QPen(m_hovered ? dashboardColor(m_data.tint, 0.4) : dashboardColor(c::border, 0.4), 0.8));
    p.drawPath(shape);

    const QRectF inner = QRectF(rect()).adjusted(14, 14, -14, -14);
    double y = inner.top();
    // Header: symbol, title, the corner arrow.
    const QFont headerFont = sized(font(), 10, QFont::DemiBold);
    const QFontMetricsF hm(headerFont);
    const double headerHeight = hm.height();
    Symbols::icon(m_data.icon, dashboardColor(m_data.tint, 0.8))
        .paint(&p, QRect(int(inner.left()), int(y + (headerHeight - 11) / 2), 11, 11));
    QFont titleFont = headerFont;
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    p.setFont(titleFont);
    p.setPen(QColor(c::secondary));
    p.drawText(QRectF(inner.left() + 16, y, inner.width() - 30, headerHeight), Qt::AlignLeft | Qt::AlignVCenter,
               m_data.label.toUpper());
    Symbols::icon(u"arrow.up.right"_s, dashboardColor(m_data.tint, m_hovered ? 0.7 : 0.2))
        .paint(&p, QRect(int(inner.right() - 8), int(y + (headerHeight - 8) / 2), 8, 8));
    y += headerHeight + 8;

    // The value shrinks to 70 % before it is cut; a changed one crossfades from the one before.
    const auto drawValue = [&](const QString &text, bool dimmed, double opacity) {
        QFont valueFont = sized(font(), 22, QFont::DemiBold);
        for (double scale = 1.0; scale >= 0.7; scale -= 0.05) {
            valueFont.setPixelSize(qRound(22 * scale));
            if (QFontMetricsF(valueFont).horizontalAdvance(text) <= inner.width())
                break;
        }
        const QFontMetricsF vm(valueFont);
        p.setFont(valueFont);
        p.setOpacity(opacity);
        p.setPen(QColor(dimmed ? c::tertiary : c::primary));
        p.drawText(QRectF(inner.left(), y, inner.width(), QFontMetricsF(sized(font(), 22, QFont::DemiBold)).height()),
                   Qt::AlignLeft | Qt::AlignVCenter, vm.elidedText(text, Qt::ElideRight, inner.width()));
        p.setOpacity(1.0);
    };
    const double in = m_valueIn.number();
    if (m_valueIn.isMoving())
        drawValue(m_leavingValue, m_leavingDimmed, 1.0 - in);
    drawValue(m_data.valueText, !m_data.fraction, m_valueIn.isMoving() ? in : 1.0);
    y += QFontMetricsF(sized(font(), 22, QFont::DemiBold)).height() + 8;

    const QRectF track(inner.left(), y, inner.width(), 5);
    p.setPen(Qt::NoPen);
    p.setBrush(dashboardColor(c::border, 0.5));
    p.drawRoundedRect(track, 2.5, 2.5);
    if (m_data.fraction && *m_data.fraction > 0) {
        p.setBrush(dashboardColor(m_data.tint, 0.85));
        p.drawRoundedRect(QRectF(track.left(), y, track.width() * std::min(*m_data.fraction, 1.0), 5), 2.5, 2.5);
    }
    y += 5 + 8;

    if (m_data.detail) {
        const QFont detailFont = sized(font(), 10, QFont::Normal);
        const QFontMetricsF dm(detailFont);
        p.setFont(detailFont);
        p.setPen(QColor(c::secondary));
        p.drawText(QRectF(inner.left(), y, inner.width(), dm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   dm.elidedText(*m_data.detail, Qt::ElideRight, inner.width()));
    }
}

} // namespace obre
