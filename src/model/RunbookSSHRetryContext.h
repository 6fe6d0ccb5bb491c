#pragma once

#include <QHashFunctions>
#include <QUuid>

namespace obre {

// A runbook step waiting to be retried over SSH after a new login.
struct RunbookSSHRetryContext {
    QUuid targetSessionId;
    QUuid projectId;
    QUuid originalExecutionId;

    bool operator==(const RunbookSSHRetryContext &) const = default;
};

inline size_t qHash(const RunbookSSHRetryContext &context, size_t seed = 0)
{
    return qHashMulti(seed, context.targetSessionId, context.projectId, context.originalExecutionId);
}

} // namespace obre
