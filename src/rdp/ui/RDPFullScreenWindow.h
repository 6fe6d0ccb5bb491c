#pragma once

#include <QPointer>
#include <QWidget>

namespace obre {

// The immersive full screen: a borderless black window holding the desktop view until F11 or
// Ctrl+Alt+Enter leaves it; the view then goes back where it came from.
class RDPFullScreenWindow : public QWidget {
    Q_OBJECT
public:
    explicit RDPFullScreenWindow(QWidget *desktop);

signals:
    // Before the window goes: the owner takes its view back.
    void closing();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QPointer<QWidget> m_desktop;
};

} // namespace obre
