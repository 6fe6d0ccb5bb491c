#pragma once

#include <QWidget>

class QLabel;
class QWindow;

namespace obre {

class OBREIdentityState;

// A sign-in panel: the title, one panel for the current sign-in phase with the action that
// fits it, and a note on how sign-in works. It changes nothing but starting a Google sign-in.
class AccountGateView : public QWidget {
    Q_OBJECT
public:
    explicit AccountGateView(OBREIdentityState &identity, QWidget *parent = nullptr);

    // The panel of the current phase.
    QWidget *phasePanel() const { return m_panel; }

    // The window a sign-in is presented over: the focused one, else the first the
    // application has; none when it has no window.
    static QWindow *presentingWindow();

private:
    void refresh();
    QWidget *buildPanel();
    void signIn();

    OBREIdentityState &m_identity;
    QWidget *m_panel = nullptr;
};

} // namespace obre
