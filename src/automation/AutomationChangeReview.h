#pragma once

#include "automation/AutomationOperationStore.h"
#include "runbooks/execution/RunbookChangeCoordinator.h"
#include "runbooks/store/RunbookProjectStore.h"

#include <QString>
#include <QUuid>

#include <expected>

namespace obre {

// Why a planned operation could not become a change in review.
struct AutomationChangeError {
    enum class Case { noChangeForVerb, clusterNotSaved, project, change };

    Case kind = Case::noChangeForVerb;
    QString detail; // the verb and target, the cluster, or the underlying error's text

    QString description() const;
    bool operator==(const AutomationChangeError &) const = default;
};

// A change opened for a planned operation, and the runbook that holds its one step.
struct AutomationChange {
    QUuid changeId;
    RunbookProject project;
};

// The kubectl words that carry out a changing operation; none for a verb that has no change
// here (only a workload's rollout restart has one so far).
std::optional<QStringList> automationChangeCommand(const Operation &operation);

// Turns a planned operation into a change in review: a runbook named after the operation
// (made once, its one kubectl step written afresh each time) run on the operation's cluster
// in the target's namespace, with the PROD gate on PROD and an approval asked in every
// environment, then a change opened on it. Nothing runs until the change is approved and
// executed.
std::expected<AutomationChange, AutomationChangeError>
openAutomationChange(const PlannedOperation &planned, const KubernetesClusterRecord &cluster,
                     RunbookProjectStore &projects, RunbookChangeCoordinator &coordinator);

} // namespace obre
