#include "monitoring/ui/MonitoringMetricRow.h"

#include "monitoring/ui/MonitoringSparkline.h"
#include "platform/ui/FittedLabel.h"
#include "platform/ui/Symbols.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace obre {

MonitoringMetricRow::MonitoringMetricRow(MonitoringMetricKind kind, std::optional<double> percent,
                                         std::optional<QString> detail, const MonitoringThresholds &thresholds,
                                         const QList<MetricPoint> &points, std::function<void()> onTap,
                                         QWidget *parent)
    : MonitoringPanel(parent)
    , m_face(metricRowFace(kind, percent, detail, thresholds, points))
    , m_onTap(std::move(onTap))
{
    setRadius(8);
    setBorder(withOpacity(m_face.borderColor, m_face.borderOpacity));
    if (m_onTap)
        setCursor(Qt::PointingHandCursor);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(7);

    auto *title = new QHBoxLayout;
    title->setSpacing(6);
    auto *symbol = new QLabel(this);
    symbol->setPixmap(Symbols::icon(symbolName(kind), QColor(MonitoringColors::secondaryText)).pixmap(12, 12));
    title->addWidget(symbol);
    title->addWidget(monitoringLabel(obre::title(kind).toUpper(), 11, QFont::DemiBold, MonitoringColors::secondaryText,
                                     this, 0.4));
    title->addStretch();
    if (m_face.stateText)
        title->addWidget(monitoringLabel(*m_face.stateText, 10, QFont::Bold, healthColor(m_face.state), this, 0.4));
    column->addLayout(title);

    auto *value = new QHBoxLayout;
    value->setSpacing(8);
    // One line, shrinking to 70 % of its size before it is cut.
    auto *reading = new FittedLabel(m_face.reading, 1, this);
    styleMonitoringLabel(reading, percent ? 22 : 13, QFont::DemiBold,
                         percent ? MonitoringColors::primaryText : MonitoringColors::mutedText);
    reading->shrinkFrom(reading->font(), 0.7);
    reading->setObjectName(QStringLiteral("MetricReading"));
    reading->setTextInteractionFlags(Qt::TextSelectableByMouse);
    value->addWidget(reading, 0, Qt::AlignBottom);
    // A flexible space of at least 4 with the line's 8 on either side: 12 here, and the
    // layout's spacing before the sparkline when there is one.
    value->addSpacing(12);
    value->addStretch();
    auto *sparkline = new MonitoringSparklineView(points, QColor(m_face.tint), 22, true, this);
    sparkline->setMaximumWidth(92);
    // The line is aligned on the reading's baseline: the sparkline's bottom edge sits on it.
    auto *onBaseline = new QVBoxLayout;
    onBaseline->setContentsMargins(0, 0, 0, QFontMetrics(reading->font()).descent());
    onBaseline->addWidget(sparkline, 0, Qt::AlignBottom);
    value->addLayout(onBaseline, 1);
    column->addLayout(value);

    column->addWidget(new MonitoringUsageBar(m_face.barFraction, QColor(m_face.tint), 5, this));

    // The footer's lines sit closer together than the card's own lines.
    auto *footer = new QVBoxLayout;
    footer->setSpacing(2);
    for (int i = 0; i < m_face.footer.size(); ++i) {
        const bool isDetail = i == 0 && detail;
        const bool isThreshold = m_face.stateText && !isDetail;
        const QString color = isThreshold ? healthColor(m_face.state)
                              : isDetail  ? MonitoringColors::secondaryText
                                          : MonitoringColors::mutedText;
        auto *line = monitoringLabel(m_face.footer[i], 11, isThreshold ? QFont::Medium : QFont::Normal, color, this);
        line->setObjectName(QStringLiteral("MetricFooterLine"));
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        footer->addWidget(line);
    }
    column->addLayout(footer);

    // A tappable card is one button: its selectable texts must not take the click.
    if (m_onTap)
        for (QWidget *child : findChildren<QWidget *>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void MonitoringMetricRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        m_onTap();
    MonitoringPanel::mouseReleaseEvent(event);
}

MonitoringUsageBar::MonitoringUsageBar(double fraction, const QColor &fill, double height, QWidget *parent)
    : QWidget(parent)
    , m_fraction(fraction)
    , m_fill(fill)
{
    setFixedHeight(int(height));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MonitoringUsageBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double r = height() / 2.0;
    painter.setBrush(QColor(MonitoringColors::hairline));
    painter.drawRoundedRect(QRectF(rect()), r, r);
    if (m_fraction > 0) {
        // Exactly the share of the track: a fill narrower than the bar is high rounds to its width.
        const double w = width() * m_fraction;
        painter.setBrush(m_fill);
        painter.drawRoundedRect(QRectF(0, 0, w, height()), std::min(r, w / 2), r);
    }
}

} // namespace obre

#include "moc_MonitoringMetricRow.cpp"
