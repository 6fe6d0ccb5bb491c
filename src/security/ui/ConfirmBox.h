#pragma once

#include "security/EnvironmentSafeguards.h"

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace obre {

// A confirmation that asks for an exact phrase: the confirm button is enabled only while
// the field holds the phrase exactly (letter case counts, nothing is trimmed).
class TypedConfirmationDialog : public QDialog {
    Q_OBJECT
public:
    TypedConfirmationDialog(const QString &title, const QString &message, const QString &phrase,
                            const QString &buttonTitle, QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *cancelButton() const { return m_cancel; }
    // Accepted and the typed text matches.
    bool confirmed() const;

private:
    QString m_phrase;
    QLineEdit *m_field;
    QPushButton *m_confirm;
    QPushButton *m_cancel;
};

// The modal confirmations of destructive actions. Each call returns at once; the dialog
// shows from the event loop and the action runs there, only after a confirmation.
namespace ConfirmBox {

using Action = std::function<void()>;

void requireTypedConfirmation(const QString &title, const QString &message, const QString &phrase,
                              const QString &buttonTitle, Action action);
void confirm(const QString &title, const QString &message, const QString &buttonTitle, Action action);
// Typed or plain, as the confirmation says.
void ask(const SafeguardConfirmation &confirmation, Action action);

} // namespace ConfirmBox

// The environment safeguards that compose and present their dialog themselves.
void confirmSessionDelete(EnvironmentID environment, const QString &name, ConfirmBox::Action onConfirm);
void confirmGroupDelete(EnvironmentID environment, const QString &name, ConfirmBox::Action onConfirm);
void confirmSubgroupDelete(EnvironmentID environment, const QString &name, ConfirmBox::Action onConfirm);
void confirmFileDelete(EnvironmentID environment, const QString &name, ConfirmBox::Action onConfirm);

} // namespace obre
