#pragma once

#include "runbooks/execution/RunbookExecutionState.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace obre {

class RunbookExecutionRegistry;

// Over the live-run view while a step waits for the operator: which step on which target and
// why; "Cancel" denies, "Approve" lets it run. A step that asks for a typed phrase (a
// destructive step on production) is approved only with that phrase typed.
class ConfirmationSheet : public QDialog {
    Q_OBJECT
public:
    ConfirmationSheet(QUuid executionId, RunbookConfirmationRequest request, RunbookExecutionRegistry &registry,
                             QWidget *parent = nullptr);

    const RunbookConfirmationRequest &request() const { return m_request; }
    QPushButton *approveButton() const { return m_approve; }
    QPushButton *cancelButton() const { return m_cancel; }
    QLineEdit *phraseField() const { return m_phrase; }

    void decide(bool approved);

protected:
    void reject() override {} // only a decision takes the sheet down

private:
    QUuid m_executionId;
    RunbookConfirmationRequest m_request;
    RunbookExecutionRegistry &m_registry;
    QPushButton *m_approve = nullptr;
    QPushButton *m_cancel = nullptr;
    QLineEdit *m_phrase = nullptr;
};

} // namespace obre
