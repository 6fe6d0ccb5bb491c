#pragma once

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
    QSize sizeHint() const override { return {30, 18}; }

signals:
    // The value the user asks for.
    void switched(bool on);

protected:
    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override;

private:
    QColor m_tint{0x34, 0xC7, 0x59};
};

} // namespace obre
