/*
 * Draws a series as a line over a tinted area. AutoSparkline scales raw values once, in its
 * constructor, and hands them to a SparklineView, which keeps them and works out the points anew
 * from its current size at each paint.
 */
#include "kubernetes/ui/inspector/AutoSparkline.h"

#include "kubernetes/ui/inspector/InspText.h"
#include "kubernetes/ui/inspector/PodFacts.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace obre {

SparklineView::SparklineView(const QList<double> &samples, const QColor &color, int height, QWidget *parent)
    : QWidget(parent)
    , m_samples(samples)
    , m_color(color)
{
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SparklineView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_samples.size() < 2) {
        painter.fillRect(rect(), withOpacity(m_color, 0.05));
        return;
    }
    const double w = width();
    const double h = height();
    // The first sample sits on the left edge and the last on the right: 5 samples over a width of
    // 200 are 50 apart. The early return above keeps the divisor at 1 or more.
    const double step = w / double(m_samples.size() - 1);
    QPainterPath line;
    for (qsizetype i = 0; i < m_samples.size(); ++i) {
        // Widget y grows downwards, so the sample is subtracted from the height: at height 22,
        // 0.25 lands at 16.5.
        const QPointF point(double(i) * step, h - m_samples.at(i) * h);
        if (i == 0)
            line.moveTo(point);
        else
            line.lineTo(point);
    }
    QPainterPath area = line;
    area.lineTo(w, h);
    area.lineTo(0, h);
    area.closeSubpath();
    painter.fillPath(area, withOpacity(m_color, 0.15));
    QPen pen(m_color, 1.5);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    // Stroked after the fill, so the tint does not lie over the line.
    painter.strokePath(line, pen);
}

AutoSparkline::AutoSparkline(const QList<double> &values, const QColor &color, QWidget *parent)
    : QWidget(parent)
    , m_line(new SparklineView(podfacts::normalisedSeries(values), color, 22, this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(m_line);
}

} // namespace obre

#include "moc_AutoSparkline.cpp"
