#pragma once

#include "runbooks/execution/RunbookExecution.h"

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace obre {

// A step waiting for the operator's go-ahead on one target. With a typed phrase, "Approve"
// needs exactly that text typed.
struct RunbookConfirmationRequest {
    QUuid id;
    QUuid stepId;
    QString stepTitle;
    QString targetName;
    QString message;
    std::optional<QString> requiresTypedPhrase;

    bool operator==(const RunbookConfirmationRequest &) const = default;
};

// One live run as the views follow it; changed only on the UI thread.
class RunbookExecutionState : public QObject {
    Q_OBJECT
public:
    RunbookExecutionState(QUuid executionId, QUuid projectId, QString projectName, QDateTime startedAt,
                          QObject *parent = nullptr);

    const QUuid executionId;
    const QUuid projectId;
    const QString projectName;
    const QDateTime startedAt;

    RunbookRunStatus status() const { return m_status; }
    // Each target's steps so far, by target id.
    const QMap<QUuid, RunbookTargetResult> &perTargetState() const { return m_perTarget; }
    // The newest output lines of the run, at most `streamingLineCap`.
    const QStringList &streamingLines() const { return m_lines; }
    bool isDryRun() const { return m_dryRun; }
    // The confirmation the run waits for; at most one at a time.
    const std::optional<RunbookConfirmationRequest> &pendingConfirmation() const { return m_pendingConfirmation; }

    void setStatus(RunbookRunStatus status);
    void setTargetState(const RunbookTargetResult &result);
    void appendLine(const QString &line, qsizetype cap);
    void setDryRun(bool dryRun) { m_dryRun = dryRun; }
    void ask(const RunbookConfirmationRequest &request);
    // Takes the request down, only if it is the one shown.
    void clearConfirmation(const QUuid &requestId);

signals:
    void changed();

private:
    RunbookRunStatus m_status = RunbookRunStatus::running;
    QMap<QUuid, RunbookTargetResult> m_perTarget;
    QStringList m_lines;
    bool m_dryRun = false;
    std::optional<RunbookConfirmationRequest> m_pendingConfirmation;
};

} // namespace obre
