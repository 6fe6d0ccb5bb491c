#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace obre {

class AppState;
class SSHImageImportState;

// The screenshot import: header with the six steps, the current step, and a footer with
// Back and the step's forward button. It owns the import's state while it is shown.
class SSHScreenshotImportWizard : public QWidget {
    Q_OBJECT
public:
    SSHScreenshotImportWizard(AppState &appState, std::function<void()> dismiss, QWidget *parent = nullptr);
    ~SSHScreenshotImportWizard() override;

    SSHImageImportState &state() { return *m_state; }
    QWidget *stepView() const { return m_stepView; }
    QPushButton *forwardButton() const { return m_forward; }
    QPushButton *backButton() const { return m_back; }
    QSize sizeHint() const override { return {840, 640}; }

    // Takes a picture: kept for the upload step's preview, read for recognition.
    void acceptImage(const QImage &image, const QString &name);

private:
    void showStep();
    void refresh();
    void goForward();

    AppState &m_appState;
    std::function<void()> m_dismiss;
    SSHImageImportState *m_state;
    QImage m_image;
    QLabel *m_title;
    QLabel *m_subtitle;
    QWidget *m_stepBar;
    QVBoxLayout *m_stepHolder;
    QWidget *m_stepView = nullptr;
    QWidget *m_footer;
    QWidget *m_footerRule;
    QPushButton *m_back;
    QPushButton *m_forward;
    int m_shownStep = -1;
};

} // namespace obre
