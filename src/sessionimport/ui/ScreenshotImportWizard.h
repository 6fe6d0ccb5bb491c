#pragma once

#include <QImage>
#include "sessionimport/ui/ImportWizardFrame.h"

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace obre {

class AppState;
class SSHImageImportState;

// The screenshot import: header with the six steps, the current step, and a footer with
// Back and the step's forward button. It owns the import's state while it is shown.
class SSHScreenshotImportWizard : public ImportWizardFrame {
    Q_OBJECT
public:
    SSHScreenshotImportWizard(AppState &appState, std::function<void()> dismiss, QWidget *parent = nullptr);
    ~SSHScreenshotImportWizard() override;

    SSHImageImportState &state() { return *m_state; }
    QPushButton *forwardButton() const { return m_forward; }

    // The Edit menu's Paste with the focus anywhere in the wizard: the clipboard's picture while
    // the upload step shows, nothing on the other steps.
    Q_INVOKABLE void paste();

    // Takes a picture: kept for the upload step's preview, read for recognition.
    void acceptImage(const QImage &image, const QString &name);

private:
    void showStep();
    void refresh();
    void goBack() override;
    void goForward() override;

    AppState &m_appState;
    SSHImageImportState *m_state;
    QImage m_image;
    QWidget *m_stepBar;
    int m_shownStep = -1;
};

} // namespace obre
