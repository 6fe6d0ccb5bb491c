#pragma once

#include "model/Session.h"
#include "model/RunbookSSHRetryContext.h"
#include "runbooks/store/RunbookProjectStore.h"

#include <functional>
#include <optional>

namespace obre {

class RunbookChangeCoordinator;

// "Retry Step" after the operator logged in again over SSH: a new change of the runbook's saved
// pipeline, all of it, against that one session; the failed run itself is not consulted.
namespace RunbookStepRetry {

// Opens the change and answers its id; nothing when the runbook or the session is gone, its
// pipeline cannot be read or the change cannot be written.
std::optional<QUuid> openChange(const RunbookSSHRetryContext &context, const QList<Session> &sessions,
                                RunbookProjectStore &store, RunbookChangeCoordinator &coordinator);

} // namespace RunbookStepRetry
} // namespace obre
