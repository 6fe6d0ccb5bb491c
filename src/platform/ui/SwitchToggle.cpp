#include "platform/ui/SwitchToggle.h"

#include <QPainter>
#include <QPainterPath>

namespace obre {

SwitchToggle::SwitchToggle(QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    m_on.jumpTo(0.0);
    connect(&m_on, &MotionValue::changed, this, qOverload<>(&QWidget::update));
    // Followed through toggled, not checkStateSet: a value the owner sets while the click is
    // still being handled (in answer to switched) does not reach checkStateSet.
    connect(this, &QAbstractButton::toggled, this, [this](bool on) { m_on.setTarget(on ? 1.0 : 0.0); });
}

void SwitchToggle::setMotion(const Motion &motion)
{
    m_on.setMotion(motion);
    m_on.jumpTo(isChecked() ? 1.0 : 0.0);
}

void SwitchToggle::setTint(const QColor &tint)
{
    m_tint = tint;
    update();
}

// The value stays as the owner set it until the owner changes it.
void SwitchToggle::nextCheckState()
{
    emit switched(!isChecked());
}

void SwitchToggle::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath path;
    path.addRoundedRect(track, track.height() / 2, track.height() / 2);
    const double on = m_on.number();
    QColor fill = mixColors(QColor(0x48, 0x4B, 0x52), m_tint, on);
    if (!isEnabled())
        fill.setAlphaF(0.45);
    p.fillPath(path, fill);
    if (hasFocus()) {
        p.setPen(QPen(QColor(0xF5, 0x9E, 0x0B), 1.5));
        p.drawPath(path);
    }
    const qreal knob = track.height() - 4;
    const qreal x = track.left() + 2 + (track.width() - 4 - knob) * on;
    p.setPen(Qt::NoPen);
    p.setBrush(isEnabled() ? QColor(Qt::white) : QColor(0xC8, 0xC8, 0xC8));
    p.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}

} // namespace obre

#include "moc_SwitchToggle.cpp"
