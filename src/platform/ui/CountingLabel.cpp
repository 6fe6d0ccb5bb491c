/*
 * Shows a number between two fixed texts and paints its change as a roll. A new value goes into
 * the label's text at once, while the roll runs from 0 to 1 and each of its changes asks for a
 * repaint. Painting is done by hand only while the old and the new number differ; at rest the
 * plain label draws itself.
 */
#include "platform/ui/CountingLabel.h"

#include <QPainter>
#include <QStyle>

namespace obre {

CountingLabel::CountingLabel(const QString &prefix, int value, const QString &suffix, Motion motion, QWidget *parent)
    : QLabel(parent)
    , m_prefix(prefix)
    , m_suffix(suffix)
    , m_value(value)
    , m_previous(value)
    , m_roll(motion)
{
    setTextFormat(Qt::PlainText);
    setText(prefix + QString::number(value) + suffix);
    // At 1 the number is fully in, so a new label starts at rest.
    m_roll.jumpTo(1.0);
    connect(&m_roll, &MotionValue::changed, this, qOverload<>(&QWidget::update));
}

void CountingLabel::setValue(int value)
{
    if (value == m_value)
        return;
    const int before = m_value;
    m_value = value;
    setText(m_prefix + QString::number(value) + m_suffix);
    countFrom(before);
}

void CountingLabel::countFrom(int previous)
{
    if (previous == m_value)
        return;
    m_previous = previous;
    // Back to 0 first, so that a change during a running roll starts a full roll of its own.
    m_roll.jumpTo(0.0);
    m_roll.setTarget(1.0);
}

void CountingLabel::paintEvent(QPaintEvent *event)
{
    if (previousValue() == m_value) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter p(this);
    p.setFont(font());
    const QFontMetricsF metrics(font());
    const QRectF area = contentsRect();
    const QString number = QString::number(m_value);
    const QString before = QString::number(m_previous);
    // Measured on the whole new text, so the line already stands where the plain label will draw
    // it after the roll.
    const qreal width = metrics.horizontalAdvance(text());
    qreal x = area.left();
    if (alignment() & Qt::AlignHCenter)
        x += (area.width() - width) / 2;
    else if (alignment() & Qt::AlignRight)
        x += area.width() - width;
    const qreal lineHeight = metrics.height();
    const qreal top = area.top() + (area.height() - lineHeight) / 2;
    const qreal baseline = top + metrics.ascent();
    const QColor colour = palette().color(foregroundRole());
    p.setPen(colour);
    p.drawText(QPointF(x, baseline), m_prefix);
    const qreal numberX = x + metrics.horizontalAdvance(m_prefix);
    p.drawText(QPointF(numberX + metrics.horizontalAdvance(number), baseline), m_suffix);

    // Counting up, the new number rises from below and the old one leaves upwards.
    const double t = m_roll.number();
    const qreal travel = lineHeight * (rollsUpward() ? 1 : -1);
    p.save();
    // Cuts both numbers off at the line's height and leaves room for the wider one.
    p.setClipRect(QRectF(numberX, top, qMax(metrics.horizontalAdvance(number), metrics.horizontalAdvance(before)),
                         lineHeight));
    QColor fading = colour;
    fading.setAlphaF(colour.alphaF() * (1.0 - t));
    p.setPen(fading);
    // With a line height of 16, counting up at t = 0.25, the old number is 4 above the baseline
    // and the new one 12 below it.
    p.drawText(QPointF(numberX, baseline - travel * t), before);
    QColor coming = colour;
    coming.setAlphaF(colour.alphaF() * t);
    p.setPen(coming);
    p.drawText(QPointF(numberX, baseline + travel * (1.0 - t)), number);
    p.restore();
}

} // namespace obre

#include "moc_CountingLabel.cpp"
