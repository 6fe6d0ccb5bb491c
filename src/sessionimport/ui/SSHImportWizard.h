#pragma once

#include "sessionimport/ui/ImportWizardFrame.h"

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace obre {

class AppState;
class SSHImportState;

// The sheet of the bulk CSV import: header with the steps, the current step, the footer's
// Back, Cancel and the step's forward button. It owns the import's state for its lifetime.
class SSHImportWizard : public ImportWizardFrame {
    Q_OBJECT
public:
    SSHImportWizard(AppState &appState, std::function<void()> dismiss, QWidget *parent = nullptr);
    ~SSHImportWizard() override;

    SSHImportState &state() { return *m_state; }
    // The Edit menu's Paste (and the wizard's own key): the clipboard's text, on the upload step.
    Q_INVOKABLE void paste();
    QPushButton *primaryButton() const { return m_forward; }

private:
    void showStep();
    void refreshFooter();
    void goBack() override;
    void goForward() override;

    AppState &m_appState;
    SSHImportState *m_state;
    int m_shownStep = -1;
    std::optional<Motion> m_nextMotion; // of the next step shown, when not the usual
};

} // namespace obre
