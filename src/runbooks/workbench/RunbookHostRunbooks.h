#pragma once

#include "model/Session.h"
#include "runbooks/legacy/RunbookDefinition.h"
#include "runbooks/store/RunbookProjectStore.h"
#include "runbooks/workbench/RunbookWorkspaceState.h"

#include <QColor>

#include <optional>

namespace obre::RunbookHostRunbooks {

// Ready and production runbooks; drafts, validated, deprecated and archived ones are not
// offered for a one-click run against a host.
bool isPublished(const RunbookMetadata &metadata);
// Published, and declaring no capabilities or one the host's kind of session offers.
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
