#pragma once

#include "runbooks/ui/RunbookLanguageQuickPick.h"
#include "runbooks/workbench/RunbookNewRunbook.h"

#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QLineEdit;

namespace obre {

class BoxButton;
class Navigation;
class RunbookWorkspaceState;

// The page that creates a runbook: its name, the first step's language and name; Create makes
// the project with a starter script and opens it, Cancel (Escape) closes the page.
class RunbookNewProjectTabView : public QWidget {
    Q_OBJECT
public:
    struct Services {
        RunbookWorkspaceState *workspace = nullptr; // required
        Navigation *navigation = nullptr;           // required
        RunbookProjectStore *projects = nullptr;    // required
    };

    explicit RunbookNewProjectTabView(Services services, QWidget *parent = nullptr);

    RunbookRuntime runtime() const { return m_runtime; }
    void setRuntime(RunbookRuntime runtime);
    bool canCreate() const;
    void createRunbook();
    void close();

    QLineEdit *nameField() const { return m_name; }
    QLineEdit *firstStepField() const { return m_firstStep; }
    QAbstractButton *createButton() const;
    QAbstractButton *languageButton() const { return m_language; }
    // The language picker over the page while it is open.
    RunbookLanguageQuickPick *languagePicker() const { return m_picker; }
    QLabel *errorLabel() const { return m_error; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *field(const QString &label, QWidget *content);
    void refreshLanguage();
    void refreshCreate();
    void pickLanguage();
    void closePicker();

    Services m_services;
    RunbookNewRunbook m_creator;
    RunbookRuntime m_runtime = RunbookRuntime::bash;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_firstStep = nullptr;
    QAbstractButton *m_language = nullptr;
    QWidget *m_languageRow = nullptr;
    QLabel *m_stepExtension = nullptr;
    QWidget *m_errorRow = nullptr;
    QLabel *m_error = nullptr;
    QWidget *m_buttons = nullptr;
    QPointer<RunbookLanguageQuickPick> m_picker;
};

} // namespace obre
