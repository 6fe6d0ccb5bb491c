#pragma once

#include "platform/ui/Motion.h"

#include <QToolButton>

namespace obre {

// The chrome's small icon button: a symbol that brightens under the pointer, on a fill that
// comes with it (utilButtonLook); `active` tints it in the accent colour. The look follows
// the pointer in a short fade.
class UtilButton : public QToolButton {
    Q_OBJECT
public:
    UtilButton(const QString &symbol, const QString &tooltip, QWidget *parent = nullptr);

    void setSymbol(const QString &symbol);
    const QString &symbol() const { return m_symbol; }
    void setActive(bool active);
    bool isActive() const { return m_active; }
    // 0 at rest, 1 under the pointer; in between while the look fades.
    double hoverProgress() const { return m_hover.number(); }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    bool m_active = false;
    bool m_hovered = false;
    MotionValue m_hover{Motion::easeInOut(0.12)};
};

} // namespace obre
