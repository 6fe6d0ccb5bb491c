#pragma once

#include "model/Session.h"
#include "sftp/SFTPItem.h"

#include <QDialog>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace obre {

class ProgressArc;

// Asks for the remote sudo password of a file the login may not read. It only reports: the
// browser view runs the attempt and tells the sheet how it went. The typed password lives
// in the field until the sheet goes.
class SudoPasswordSheet : public QDialog {
    Q_OBJECT
public:
    SudoPasswordSheet(const SFTPItem &item, const Session &session, QWidget *parent = nullptr);
    ~SudoPasswordSheet() override;

    std::function<void()> onCancel;
    std::function<void(const QString &password)> onAuthenticate;

    void setAuthError(const std::optional<QString> &error);
    void setAuthenticating(bool authenticating);
    bool isAuthenticating() const { return m_authenticating; }
    QLineEdit *passwordField() const { return m_password; }
    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *cancelButton() const { return m_cancel; }
    std::optional<QString> authError() const { return m_error; }

    // "user@host".
    static QString userText(const Session &session);

protected:
    void reject() override;

private:
    void submit();
    void refresh();

    QLineEdit *m_password = nullptr;
    QWidget *m_errorRow = nullptr;
    QLabel *m_errorText = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_confirm = nullptr;
    QLabel *m_confirmText = nullptr;
    ProgressArc *m_spinner = nullptr;
    std::optional<QString> m_error;
    bool m_authenticating = false;
};

} // namespace obre
