#pragma once

#include "model/Session.h"

#include <QPointer>
#include <QWidget>

class QKeyEvent;
class QScreen;

namespace obre {

class AuditLogStore;
class RDPFullScreenContent;
class RDPSession;

// The immersive full screen: a borderless black window above every other window, holding the
// desktop view with its floating controls (RDPFullScreenContent) until Exit, Ctrl+Shift+F,
// F11 or Ctrl+Alt+Enter leaves it; the view then goes back where it came from. While it is
// open, Ctrl+Shift+F anywhere in the program leaves it and reaches no view.
class RDPFullScreenWindow : public QWidget {
    Q_OBJECT
public:
    RDPFullScreenWindow(QWidget *desktop, const Session &session, RDPSession &engine, AuditLogStore *audit);
    ~RDPFullScreenWindow() override;

    RDPFullScreenContent *content() const { return m_content; }

    // The screen full screen takes: the one `owner`'s window is on (the window the button was
    // pressed in), else the primary one, else the first; none without a screen.
    static QScreen *targetScreen(const QWidget *owner = nullptr);
    // Whether a key press is the one that leaves full screen: F with Control and Shift, other
    // modifiers allowed.
    static bool isExitChord(const QKeyEvent &key);

signals:
    // Before the window goes: the owner takes its view back.
    void closing();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void stopKeyMonitor();

    QPointer<QWidget> m_desktop;
    RDPFullScreenContent *m_content = nullptr;
    bool m_monitoring = false;
};

} // namespace obre
