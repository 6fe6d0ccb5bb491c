#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

namespace obre {

// A small line of samples between 0 and 1, `height` tall, the area under it tinted; fewer
// than two samples draw a faint bar instead. A sample outside 0…1 is not pulled in: it lies
// beyond the edge and is cut off there.
class SparklineView : public QWidget {
    Q_OBJECT
public:
    SparklineView(const QList<double> &samples, const QColor &color, int height, QWidget *parent = nullptr);
    const QList<double> &samples() const { return m_samples; }
    QSize sizeHint() const override { return {60, height()}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<double> m_samples;
    QColor m_color;
};

// A raw series drawn 22 high, scaled to its own largest value (zero on the bottom edge).
class AutoSparkline : public QWidget {
    Q_OBJECT
public:
    AutoSparkline(const QList<double> &values, const QColor &color, QWidget *parent = nullptr);
    // The values as drawn.
    const QList<double> &shown() const { return m_line->samples(); }

private:
    SparklineView *m_line;
};

} // namespace obre
