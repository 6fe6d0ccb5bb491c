#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace obre {

class AppState;
class SSHImportState;

// The sheet of the bulk CSV import: header with the steps, the current step, the footer's
// Back, Cancel and the step's forward button. It owns the import's state for its lifetime.
class SSHImportWizard : public QWidget {
    Q_OBJECT
public:
    SSHImportWizard(AppState &appState, std::function<void()> dismiss, QWidget *parent = nullptr);
    ~SSHImportWizard() override;

    SSHImportState &state() { return *m_state; }
    QWidget *stepView() const { return m_stepView; }
    QPushButton *primaryButton() const { return m_primary; }
    QPushButton *backButton() const { return m_back; }
    QSize sizeHint() const override { return {820, 620}; }

private:
    void showStep();
    void refreshFooter();
    void goForward();
    void runImport();

    AppState &m_appState;
    std::function<void()> m_dismiss;
    SSHImportState *m_state;
    QLabel *m_title;
    QLabel *m_subtitle;
    QVBoxLayout *m_stepHolder;
    QWidget *m_stepView = nullptr;
    QWidget *m_footer;
    QWidget *m_footerRule;
    QPushButton *m_back;
    QPushButton *m_primary;
    int m_shownStep = -1;
};

} // namespace obre
