#pragma once

#include "model/Session.h"
#include "runbooks/workbench/RunbookWorkspaceState.h"

#include <QList>

#include <optional>

namespace obre {

// The saved sessions of given types among the workbench's chosen targets, in the order of the
// saved session list (the chosen set has no order of its own); clusters, this computer and ids
// no longer saved are left out.
QList<Session> chosenSessions(const QSet<TargetIdent> &selected, const QList<Session> &sessions,
                              std::initializer_list<SessionType> types);

} // namespace obre
