#pragma once

#include "platform/LocalAuthenticator.h"

#include <QDialog>

#include <functional>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QWindow;

namespace obre {

// Asks for the user's login password before a guarded action, showing why. The check runs
// on a worker thread; a wrong password may be retried twice more before the request is
// refused. Dismissing the dialog cancels.
class LocalAuthDialog : public QDialog {
    Q_OBJECT
public:
    // Called off the UI thread with the typed password; true when it is right. It should
    // wipe the bytes it was given.
    using Verifier = std::function<bool(QByteArray &password)>;

    static constexpr int kMaxAttempts = 3;

    LocalAuthDialog(const QString &reason, Verifier verifier, QWidget *parent = nullptr);
    ~LocalAuthDialog() override;

    LocalAuthResult outcome() const { return m_outcome; }

    QLineEdit *passwordField() const { return m_password; }

signals:
    // Emitted once, when the request is settled (also when the dialog goes away unanswered).
    void settled(obre::LocalAuthResult result);
    // A wrong password, and the dialog asks again.
    void wrongPassword();

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void submit();
    void takeKeyboard();
    void focusWindowChanged(QWindow *focused);
    void checked(bool allowed);
    void settle(LocalAuthResult result);

    Verifier m_verifier;
    QLabel *m_reason = nullptr;
    QLabel *m_error = nullptr;
    QLineEdit *m_password = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
    int m_attempts = 0;
    bool m_checking = false;
    bool m_settled = false;
    bool m_followsFocus = false;
    LocalAuthResult m_outcome = LocalAuthResult::Cancelled;
};

// The real authenticator: the dialog above, window-modal over the active window, checking
// the login password of the user running the program through PAM.
class PasswordAuthenticator final : public LocalAuthenticator {
public:
    explicit PasswordAuthenticator(LocalAuthDialog::Verifier verifier = {});
    QCoro::Task<LocalAuthResult> authenticate(QString reason) override;

private:
    LocalAuthDialog::Verifier m_verifier;
};

} // namespace obre
