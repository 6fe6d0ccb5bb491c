/*
 * Small stateless helpers that turn counts, categories, stages and live runs into what the status
 * bar shows.
 */
#include "runbooks/workbench/RunbookStatusBarText.h"

namespace obre::RunbookStatusBarText {

QString countText(qsizetype count, const QString &noun)
{
    return QString::number(count) + u' ' + noun + (count == 1 ? QString() : QStringLiteral("s"));
}

// GPU is an acronym; other names are the raw vocabulary word with its first letter raised, which
// needs a word that is not empty.
QString categoryName(RunbookCategory category)
{
    if (category == RunbookCategory::gpu)
        return QStringLiteral("GPU");
    QString name = runbookCategories.toRaw(category);
    name[0] = name.at(0).toUpper();
    return name;
}

QString lifecycleName(RunbookLifecycleStage stage)
{
    return runbookLifecycleStages.toRaw(stage);
}

bool isProjectRunning(const std::optional<QUuid> &projectId,
                      const QMap<QUuid, std::shared_ptr<RunbookExecutionState>> &live)
{
    // Without a project the answer is false, and null entries in the map are passed over.
    return projectId && std::ranges::any_of(live, [&](const std::shared_ptr<RunbookExecutionState> &run) {
               return run && run->projectId == *projectId;
           });
}

} // namespace obre::RunbookStatusBarText
