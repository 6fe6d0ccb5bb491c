#pragma once

#include "runbooks/drivers/BashSSHDriver.h"
#include "runbooks/model/RunbookPipeline.h"

#include <QList>
#include <QMap>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>

namespace obre {

// Picks the driver for a step's runtime on a target. Built in: bash on saved SSH sessions (over
// an ssh process of its own) and on this computer; an area that runs steps some other way adds its driver for its
// runtime and target kind. Every other pair has none, and a run that needs one is refused
// before it starts.
// The terminal area prefers the session's open terminal; a session with none (or one whose
// shell its gates still hold) keeps the ssh driver rather than failing the step, so scheduled
// and approved runs need no tab left open. The run's own risk gates apply either way.
class RunbookDriverRegistry {
public:
    using Factory = std::function<std::shared_ptr<RunbookRuntimeDriver>()>;

    explicit RunbookDriverRegistry(BashSSHDriver::Options sshOptions = {});

    const BashSSHDriver::Options &sshOptions() const { return m_sshOptions; }
    void setSSHOptions(BashSSHDriver::Options options) { m_sshOptions = std::move(options); }

    // A new driver object for every lookup; none where no driver exists.
    std::shared_ptr<RunbookRuntimeDriver> driver(RunbookRuntime runtime, const RunbookResolvedTarget &target) const;
    static bool hasDriver(RunbookRuntime runtime, RunbookResolvedTarget::Kind kind);
    bool serves(RunbookRuntime runtime, RunbookResolvedTarget::Kind kind) const;
    // Serves `runtime` on targets of `kind` with a new driver from `factory` for every lookup.
    void setDriver(RunbookRuntime runtime, RunbookResolvedTarget::Kind kind, Factory factory);
    // Asked first for `runtime` on targets of `kind`: the driver it gives for the target serves
    // it; where it gives none, the driver that would serve it otherwise does.
    using TargetFactory = std::function<std::shared_ptr<RunbookRuntimeDriver>(const RunbookResolvedTarget &target)>;
    void preferDriver(RunbookRuntime runtime, RunbookResolvedTarget::Kind kind, TargetFactory factory);

    // "This step's runtime (<runtime>) can't run against a <kind> target. Remove <target> from
    // the run, or change the step's runtime."
    static QString missingDriverText(RunbookRuntime runtime, const RunbookResolvedTarget &target);
    // missingDriverText once per runtime and target the pipeline's steps need and no driver
    // serves, in step order.
    // `registry`: the one whose drivers count; nothing: the built-in ones.
    static QStringList missingDrivers(const RunbookPipeline &pipeline, const QList<RunbookResolvedTarget> &targets,
                                      const RunbookDriverRegistry *registry = nullptr);

private:
    BashSSHDriver::Options m_sshOptions;
    // Holds no state of a run, so every bash step on this computer shares it.
    std::shared_ptr<RunbookRuntimeDriver> m_bashLocal;
    QMap<std::pair<RunbookRuntime, RunbookResolvedTarget::Kind>, Factory> m_added;
    QMap<std::pair<RunbookRuntime, RunbookResolvedTarget::Kind>, TargetFactory> m_preferred;
};

} // namespace obre
