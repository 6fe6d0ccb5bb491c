#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

namespace obre {

// A destructive action's confirmation that asks the user to type a word (the environment
// at stake). The confirm button works only while the field holds exactly that word;
// pressing Return on anything else ends the dialog as a wrong confirmation.
class TypedConfirmationDialog : public QDialog {
    Q_OBJECT
public:
    TypedConfirmationDialog(const QString &title, const QString &message, const QString &expectedText,
                            const QString &confirmTitle, QWidget *parent = nullptr);

    QString typedText() const;
    // True when the dialog ended by a submission of a text that did not match.
    bool wasSubmittedWrong() const { return m_submittedWrong; }

    QLineEdit *field() const { return m_field; }
    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    QString m_expected;
    QLineEdit *m_field = nullptr;
    QPushButton *m_confirm = nullptr;
    QPushButton *m_cancel = nullptr;
    bool m_submittedWrong = false;
};

} // namespace obre
