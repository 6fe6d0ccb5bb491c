#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

namespace obre {

// A destructive action's confirmation that asks the user to type a word (the environment
// at stake). The confirm button (also Return) ends it; only exactly that word confirms,
// any other text is a wrong submission the caller tells the user about.
class TypedConfirmationDialog : public QDialog {
    Q_OBJECT
public:
    TypedConfirmationDialog(const QString &title, const QString &message, const QString &expectedText,
                            const QString &confirmTitle, QWidget *parent = nullptr);

    QString typedText() const;
    // After it ended: confirmed with exactly the word, or confirmed with any other text.
    bool confirmed() const;
    bool submittedWrong() const;

    QLineEdit *field() const { return m_field; }
    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    QString m_expected;
    QLineEdit *m_field = nullptr;
    QPushButton *m_confirm = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace obre
