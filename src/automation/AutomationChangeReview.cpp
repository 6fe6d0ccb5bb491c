/*
 * Turns a planned operation into a runbook change that waits for approval. The operation is first
 * translated into kubectl words; with those in hand the runbook is found by name or created, its
 * approval metadata is enforced, its pipeline is replaced with one step, and the coordinator opens
 * a change for the cluster. A failing stage returns an error and stops the stages after it.
 * Nothing here executes the command.
 */
#include "automation/AutomationChangeReview.h"

#include "automation/KubectlStepDriver.h"
#include "runbooks/store/RunbookProjectIO.h"

namespace obre {

using namespace Qt::StringLiterals;

QString AutomationChangeError::description() const
{
    switch (kind) {
    case Case::noChangeForVerb:
        return u"There is no change to plan for "_s + detail + u"."_s;
    case Case::clusterNotSaved:
        return u"The cluster "_s + detail + u" is no longer saved."_s;
    case Case::project:
        return u"The change's runbook could not be written: "_s + detail;
    case Case::change:
        return u"The change could not be opened: "_s + detail;
    }
    // Reached just for a value outside the enumeration, as each case above returns.
    return {};
}

std::optional<QStringList> automationChangeCommand(const Operation &operation)
{
    // A restart of Deployment web in namespace shop gives rollout restart deployment/web
    // --namespace shop; with an empty namespace the last word is default.
    const OperationTarget &target = operation.target;
    if (operation.verb == OperationVerb::restart && target.kind == OperationTarget::Kind::workload
        && !target.objectKind.isEmpty() && !target.name.isEmpty())
        // The namespace is in the command itself: the reviewer sees it, and it holds whatever
        // namespace the target is later resolved with.
        return QStringList{u"rollout"_s, u"restart"_s, target.objectKind.toLower() + u'/' + target.name,
                           u"--namespace"_s, target.namespace_.isEmpty() ? u"default"_s : target.namespace_};
    return std::nullopt;
}

std::expected<AutomationChange, AutomationChangeError>
openAutomationChange(const PlannedOperation &planned, const KubernetesClusterRecord &cluster,
                     RunbookProjectStore &projects, RunbookChangeCoordinator &coordinator)
{
    using Case = AutomationChangeError::Case;
    const Operation &operation = planned.operation;
    // Both refusals, for the verb and for a record that isn't the target's cluster, come before
    // the first write, so a refused operation leaves no runbook behind.
    const std::optional<QStringList> command = automationChangeCommand(operation);
    if (!command)
        return std::unexpected(AutomationChangeError{
            Case::noChangeForVerb, operationVerbs.toRaw(operation.verb) + u" of "_s + operation.target.label()});
    if (cluster.id != operation.target.id)
        return std::unexpected(AutomationChangeError{Case::clusterNotSaved, operation.target.clusterName});

    // One runbook per operation: its object and cluster are in the name.
    const QString name = operation.title + u" in "_s + operation.target.namespace_ + u" on "_s
                         + cluster.nickname.value_or(cluster.contextName);
    // The name is the lookup key, so changing how it is put together makes a new runbook instead
    // of reusing the old one. If several share the name, the last in the list is taken.
    std::optional<RunbookProject> project;
    for (const RunbookProject &candidate : projects.projects())
        if (candidate.metadata.name == name)
            project = candidate;
    if (!project) {
        auto made = projects.createProject(name, operation.summary, RunbookCategory::recovery,
                                           RunbookRiskLevel::disruptive, RunbookEnvironmentPolicy::requireProdAuth,
                                           RunbookSource::custom);
        if (!made)
            return std::unexpected(AutomationChangeError{Case::project, made.error().description()});
        project = *made;
    }
    // A change of a cluster from automation is approved by a person wherever it runs, and its
    // runbook keeps the PROD gate even when someone edited it since.
    RunbookMetadata metadata = project->metadata;
    metadata.requiresApprovalFor = {EnvironmentID::dev, EnvironmentID::staging, EnvironmentID::prod};
    metadata.environmentPolicy = RunbookEnvironmentPolicy::requireProdAuth;
    // Compared first so that a runbook already in order isn't written again; the copy in hand is
    // updated only once the write has succeeded.
    if (metadata != project->metadata) {
        if (auto written = RunbookProjectIO::writeProtected(
                metadata.encode(), project->filePath(RunbookProjectStore::metadataFileName));
            !written)
            return std::unexpected(AutomationChangeError{Case::project, written.error().description()});
        project->metadata = metadata;
    }

    RunbookPipeline pipeline;
    RunbookPipelineStep step = RunbookPipelineStep::make(operation.title, RunbookRuntime::kubectl,
                                                         KubectlStepDriver::commandScript(*command));
    step.riskLevel = RunbookRiskLevel::disruptive;
    step.timeoutSeconds = 120;
    // Assigned from scratch without reading the saved pipeline, so steps someone added to this
    // runbook don't carry over into the new change.
    pipeline.steps = {step};
    if (auto saved = projects.savePipeline(pipeline, *project); !saved)
        return std::unexpected(AutomationChangeError{Case::project, saved.error().description()});
    projects.reload();
    // Takes the store's own copy after the reload, falling back to the one in hand if the store no
    // longer lists the id.
    project = projects.project(project->id).value_or(*project);

    RunbookResolvedTarget target;
    target.id = cluster.id;
    target.displayName = cluster.nickname.value_or(cluster.contextName);
    target.kind = RunbookResolvedTarget::Kind::kubernetesCluster;
    target.clusterId = cluster.id;
    target.contextName = cluster.contextName;
    target.clusterNamespace = operation.target.namespace_;
    target.environment = cluster.environmentId;
    target.capabilities = {RunbookRuntimeCapability::kubernetesCluster};

    auto change = coordinator.openChange(*project, pipeline, {target}, std::nullopt, std::nullopt);
    if (!change)
        return std::unexpected(AutomationChangeError{Case::change, change.error().description()});
    return AutomationChange{change->id, *project};
}

} // namespace obre
