#pragma once

#include "platform/ui/Motion.h"

#include <QAbstractButton>
#include <QColor>

namespace obre {

// A small on/off switch drawn at three quarters of the usual size, tinted while on. It shows
// what it is given: a click only asks (toggled), the owner sets the value it reads back.
class SwitchToggle : public QAbstractButton {
    Q_OBJECT
public:
    explicit SwitchToggle(QWidget *parent = nullptr);
    void setTint(const QColor &tint);
    // How the knob and the track's colour move on later changes of the value (at once by
    // default); the value shown now stays.
    void setMotion(const Motion &motion);
    // 0 (off) … 1 (on), as the knob moves.
    const MotionValue &onMotion() const { return m_on; }
    QSize sizeHint() const override { return {30, 18}; }

signals:
    // The value the user asks for.
    void switched(bool on);

protected:
    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override;

private:
    QColor m_tint{0x34, 0xC7, 0x59};
    MotionValue m_on{Motion{}};
};

} // namespace obre
