#pragma once

#include "model/EnvironmentID.h"
#include "model/Session.h"
#include "runbooks/execution/RunbookChange.h"
#include "runbooks/model/RunbookResolvedTarget.h"
#include "runbooks/workbench/RunbookWorkspaceState.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace obre {

// A saved cluster as the target picker needs it.
struct RunbookClusterChoice {
    QUuid id;
    QString contextName;
};

// One row of the target picker: a saved session, a saved cluster, or this computer.
struct TargetEntry {
    TargetIdent id;
    std::optional<Session> session; // a session's row
    QString title;
    std::optional<EnvironmentID> environment;
    RunbookCapabilities capabilities;
};

namespace RunbookTargets {

// This computer's target id: the same in every resolution, so records, reviews and retries of
// a local run name one target.
QUuid operatorLocalTargetId();
const TargetEntry &operatorLocalEntry();
// What a session offers: SSH and Telnet a Linux host, RDP a Windows host.
RunbookCapabilities sessionCapabilities(SessionType type);

// This computer first, then SSH, RDP and Telnet sessions in saved order, then clusters.
QList<TargetEntry> candidates(const QList<Session> &sessions, const QList<RunbookClusterChoice> &clusters);
// The environment chip (none: all) and a search of the title, as typed, ignoring case as the
// user's language reads it.
bool matchesFilters(const TargetEntry &entry, std::optional<EnvironmentID> envFilter, const QString &query);
// No requirement, or at least one capability the pipeline needs.
bool isCompatible(const TargetEntry &entry, RunbookCapabilities needs);
// The run targets the identities name, in candidate order; identities of deleted sessions or
// clusters are skipped. A cluster always runs as PROD, whatever its record says.
QList<RunbookResolvedTarget> resolveTargets(const QSet<TargetIdent> &selected, const QList<Session> &sessions,
                                            const QList<RunbookClusterChoice> &clusters);
// The run target a change froze, as it stands now; none when it is gone.
std::optional<RunbookResolvedTarget> resolveFrozenTarget(const RunbookChangeTarget &frozen, const QList<Session> &sessions,
                                                         const QList<RunbookClusterChoice> &clusters);

} // namespace RunbookTargets

} // namespace obre
