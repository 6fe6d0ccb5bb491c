#pragma once

#include "runbooks/execution/RunbookChange.h"

#include <QList>
#include <QMap>
#include <QUuid>

#include <optional>

namespace obre {

namespace RunbookTimeline {

// Live changes, then those read from files that are not live (a live change stands for its
// file copy), of one project when given, newest `updatedAt` first.
QList<RunbookChange> allChanges(const QMap<QUuid, RunbookChange> &live, const QList<RunbookChange> &persisted,
                                const std::optional<QUuid> &projectId);
QString stateSymbol(RunbookChangeState state);
QString stateColorHex(RunbookChangeState state);

} // namespace RunbookTimeline

} // namespace obre
