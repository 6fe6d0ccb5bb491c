#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace obre {

class OBREIdentityState;

// The sign-in screen's working parts: why the user is not signed in, the provider buttons,
// cancel while the browser is open, and the diagnostics of the last attempt.
class SignInPanel : public QWidget {
    Q_OBJECT
public:
    explicit SignInPanel(OBREIdentityState &identity, QWidget *parent = nullptr);

    QString statusText() const;

private:
    void refresh();

    OBREIdentityState &m_identity;
    QLabel *m_status;
    QPushButton *m_google;
    QPushButton *m_microsoft;
    QPushButton *m_cancel;
    QPushButton *m_showDiagnostics;
    QPushButton *m_copyDiagnostics;
    QPlainTextEdit *m_diagnostics;
};

} // namespace obre
