#pragma once

#include "model/Session.h"
#include "runbooks/legacy/RunbookDefinition.h"
#include "runbooks/store/RunbookProjectStore.h"
#include "runbooks/workbench/RunbookWorkspaceState.h"

#include <QColor>

#include <optional>

namespace obre::RunbookHostRunbooks {

// Declaring no capabilities or the Linux host one, at any lifecycle stage.
bool isListed(const RunbookProject &project, const Session &host);
QList<RunbookProject> listed(const QList<RunbookProject> &projects, const Session &host);
// The first-generation runbooks that run against a host, enabled, in the store's order;
// they reach it over ssh, so only an SSH host gets any.
QList<Runbook> firstGenerationFor(const QList<Runbook> &runbooks, const Session &host);
// The host as the workbench selects it: a session of its own kind.
TargetIdent targetOf(const Session &host);

QString lifecycleLabel(RunbookLifecycleStage stage);
QColor lifecycleColor(RunbookLifecycleStage stage);

} // namespace obre::RunbookHostRunbooks
