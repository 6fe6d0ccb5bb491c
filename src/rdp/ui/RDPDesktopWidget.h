#pragma once

#include "rdp/session/RDPSessionModels.h"

#include <QImage>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

namespace obre {

class RDPSession;

// The live remote desktop: the engine's picture scaled to fit with black bars, repainting only
// what changed; mouse, wheel and keyboard (native key codes as set-1 scancodes) go to the
// engine while it is connected, and the remote desktop follows the view's size.
class RDPDesktopWidget : public QWidget {
    Q_OBJECT
public:
    explicit RDPDesktopWidget(RDPSession &engine, QWidget *parent = nullptr);
    ~RDPDesktopWidget() override;

    static constexpr int resizeDelayMs = 350;
    QSize frameSize() const { return m_image.size(); }
    // What the last picture update repainted, in view coordinates (benchmarks and tests).
    QRect lastRepaint() const { return m_lastRepaint; }

signals:
    // F11 or Ctrl+Alt+Enter.
    void fullScreenRequested();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool connected() const;
    void pullFrame();
    void sendButton(QMouseEvent *event, bool down);
    void sendKey(QKeyEvent *event, bool down);
    void releaseHeldKeys();
    void applyResize();
    void updateCapture();
    QRect viewRectOf(const QRect &frameRect) const;

    QPointer<RDPSession> m_engine;
    RDPFrameSnapshot m_frame;
    QImage m_image;
    quint64 m_shownGeneration = 0;
    QSet<int> m_heldKeys; // scancode | 0x100 when extended
    QTimer m_resizeTimer;
    QRect m_lastRepaint;
    bool m_grabbed = false;
};

} // namespace obre
