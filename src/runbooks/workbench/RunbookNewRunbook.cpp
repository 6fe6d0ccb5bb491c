#include "runbooks/workbench/RunbookNewRunbook.h"

#include "runbooks/model/RunbookRuntimeTraits.h"

using namespace Qt::StringLiterals;

namespace obre {

QString RunbookNewRunbook::starterScript(RunbookRuntime runtime)
{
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
    // Only the project the last attempt made under this very name, and only while it is still
    // in the store: a renamed runbook is a new project, never the old one under the old name.
    if (m_unsaved
        && (m_unsaved->metadata.name != trimmedName || !m_store.projects().contains(*m_unsaved)))
        m_unsaved.reset();
    RunbookProject project;
    if (m_unsaved) {
        project = *m_unsaved;
    } else {
        auto made = m_store.createProject(trimmedName, QString(), RunbookCategory::custom, RunbookRiskLevel::safe,
                                          RunbookEnvironmentPolicy::allowedEverywhere, RunbookSource::custom);
        if (!made)
            return std::unexpected(made.error().description());
        project = *made;
    }
    QString stepTitle = firstStepName.trimmed();
    if (stepTitle.isEmpty())
        stepTitle = defaultFirstStep.toString();
    RunbookPipeline pipeline;
    pipeline.steps << RunbookPipelineStep::make(stepTitle, runtime, starterScript(runtime));
    if (auto saved = m_store.savePipeline(pipeline, project); !saved) {
        m_unsaved = project;
        return std::unexpected(saved.error().description());
    }
    m_unsaved.reset();
    return project;
}

} // namespace obre
