#pragma once

#include <QUuid>

namespace obre {

// A runbook step waiting to be retried over SSH after a new login.
struct RunbookSSHRetryContext {
    QUuid targetSessionId;
    QUuid projectId;
    QUuid originalExecutionId;

    bool operator==(const RunbookSSHRetryContext &) const = default;
};

} // namespace obre
