/*
 * Makes a stored project out of the new-runbook form's text. The names are trimmed, the store
 * creates the project, and a pipeline of one step is then saved into it. The order is fixed, as
 * savePipeline takes the project that createProject returned.
 */
#include "runbooks/workbench/RunbookNewRunbook.h"

#include "runbooks/model/RunbookRuntimeTraits.h"

using namespace Qt::StringLiterals;

namespace obre {

QString RunbookNewRunbook::starterScript(RunbookRuntime runtime)
{
    // The namespace is spelled out because the bare name would find this member itself and recurse
    // without end.
    return obre::starterScript(runtime);
}

bool RunbookNewRunbook::canCreate(const QString &name)
{
    return !name.trimmed().isEmpty();
}

std::expected<RunbookProject, QString> RunbookNewRunbook::create(const QString &name, const QString &firstStepName,
                                                                 RunbookRuntime runtime)
{
    const QString trimmedName = name.trimmed();
    if (trimmedName.isEmpty())
        return std::unexpected(QString());
    auto made = m_store.createProject(trimmedName, QString(), RunbookCategory::custom, RunbookRiskLevel::safe,
                                      RunbookEnvironmentPolicy::allowedEverywhere, RunbookSource::custom);
    if (!made)
        return std::unexpected(made.error().description());
    const RunbookProject project = *made;
    // A step name of blanks counts as none: "  " gives "step1", while " build " gives "build".
    QString stepTitle = firstStepName.trimmed();
    if (stepTitle.isEmpty())
        stepTitle = defaultFirstStep.toString();
    RunbookPipeline pipeline;
    pipeline.steps << RunbookPipelineStep::make(stepTitle, runtime, starterScript(runtime));
    if (auto saved = m_store.savePipeline(pipeline, project); !saved)
        return std::unexpected(saved.error().description());
    return project;
}

} // namespace obre
