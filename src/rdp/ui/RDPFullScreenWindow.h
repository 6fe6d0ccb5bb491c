#pragma once

#include "model/Session.h"

#include <QPointer>
#include <QWidget>

namespace obre {

class AuditLogStore;
class RDPFullScreenContent;
class RDPSession;

// The immersive full screen: a borderless black window holding the desktop view with its
// floating controls (RDPFullScreenContent) until Exit, Ctrl+Shift+F, F11 or Ctrl+Alt+Enter
// leaves it; the view then goes back where it came from.
class RDPFullScreenWindow : public QWidget {
    Q_OBJECT
public:
    RDPFullScreenWindow(QWidget *desktop, const Session &session, RDPSession &engine, AuditLogStore *audit);

    RDPFullScreenContent *content() const { return m_content; }

signals:
    // Before the window goes: the owner takes its view back.
    void closing();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QPointer<QWidget> m_desktop;
    RDPFullScreenContent *m_content = nullptr;
};

} // namespace obre
