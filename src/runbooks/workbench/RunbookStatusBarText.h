#pragma once

#include "runbooks/execution/RunbookExecutionState.h"
#include "runbooks/model/RunbookVocabulary.h"

#include <QMap>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace obre::RunbookStatusBarText {

// "1 step", "0 steps", "12 targets".
QString countText(qsizetype count, const QString &noun);
// "Diagnostics", …, "GPU".
QString categoryName(RunbookCategory category);
// "draft", …, "archived".
QString lifecycleName(RunbookLifecycleStage stage);
// Whether any live run (dry runs too) belongs to the project.
bool isProjectRunning(const std::optional<QUuid> &projectId,
                      const QMap<QUuid, std::shared_ptr<RunbookExecutionState>> &live);

} // namespace obre::RunbookStatusBarText
