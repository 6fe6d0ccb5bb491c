#pragma once

#include "terminal/SudoPromptFiller.h"

#include <QDialog>

#include <functional>
#include <optional>

class QLineEdit;

namespace obre {

// "Save sudo password?": offered once per host and user when a sudo prompt finds nothing
// stored. Answers with the typed password on "Save", nothing on "Not Now". The prompt that
// caused it is never filled from here.
class SudoSaveOfferDialog : public QDialog {
    Q_OBJECT
public:
    SudoSaveOfferDialog(const SudoPromptFiller::Scope &scope, QWidget *parent = nullptr);

    QLineEdit *passwordField() const { return m_password; }
    // Window-modal over the view's window; nothing is shown when the view has no window.
    static void offer(QWidget *view, const SudoPromptFiller::Scope &scope,
                      std::function<void(const std::optional<QString> &password)> answer);

private:
    QLineEdit *m_password = nullptr;
};

} // namespace obre
