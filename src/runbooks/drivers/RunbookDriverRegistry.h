#pragma once

#include "runbooks/drivers/BashSSHDriver.h"
#include "runbooks/model/RunbookPipeline.h"

#include <QList>
#include <QStringList>

#include <memory>

namespace obre {

// Picks the driver for a step's runtime on a target. Only bash has drivers, and only on saved
// SSH sessions (over an ssh process of its own); every other pair has none, and a run that
// needs one is refused before it starts.
class RunbookDriverRegistry {
public:
    explicit RunbookDriverRegistry(BashSSHDriver::Options sshOptions = {});

    static RunbookDriverRegistry &shared();

    // A new driver object for every lookup; none where no driver exists.
    std::shared_ptr<RunbookRuntimeDriver> driver(RunbookRuntime runtime, const RunbookResolvedTarget &target) const;
    static bool hasDriver(RunbookRuntime runtime, RunbookResolvedTarget::Kind kind);

    // "no driver for <runtime> on <target>", once per runtime and target the pipeline's
    // steps need and no driver serves, in step order.
    static QString missingDriverText(RunbookRuntime runtime, const RunbookResolvedTarget &target);
    static QStringList missingDrivers(const RunbookPipeline &pipeline, const QList<RunbookResolvedTarget> &targets);

private:
    BashSSHDriver::Options m_sshOptions;
};

} // namespace obre
