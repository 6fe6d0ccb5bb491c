#pragma once

#include "runbooks/store/RunbookProjectStore.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

namespace obre {

// The project's short git commit ("git rev-parse --short=12 HEAD"), or nothing: git off,
// no repository, no commit, no git, or a git still running after its time-out.
namespace RunbookGitRevisionProbe {

inline constexpr std::chrono::milliseconds timeout{2000};

QCoro::Task<std::optional<QString>> commit(RunbookProject project);
QCoro::Task<std::optional<QString>> shortHead(QString folder, QString git = QStringLiteral("/usr/bin/git"),
                                              std::chrono::milliseconds limit = timeout);

} // namespace RunbookGitRevisionProbe
} // namespace obre
