/*
 * Chooses a driver in a fixed order: a preferred factory that yields one for the target, then an
 * added factory, then the built-in bash drivers. serves() and missingDrivers() tell beforehand,
 * from runtime and target kind alone and without creating a driver, whether a pair is covered.
 */
#include "runbooks/drivers/RunbookDriverRegistry.h"

#include "runbooks/drivers/BashLocalDriver.h"

namespace obre {

RunbookDriverRegistry::RunbookDriverRegistry(BashSSHDriver::Options sshOptions)
    : m_sshOptions(std::move(sshOptions))
    , m_bashLocal(std::make_shared<BashLocalDriver>())
{
}

bool RunbookDriverRegistry::hasDriver(RunbookRuntime runtime, RunbookResolvedTarget::Kind kind)
{
    return runtime == RunbookRuntime::bash
           && (kind == RunbookResolvedTarget::Kind::session || kind == RunbookResolvedTarget::Kind::operatorLocal);
}

bool RunbookDriverRegistry::serves(RunbookRuntime runtime, RunbookResolvedTarget::Kind kind) const
{
    // Preferred factories don't count, since they may yield nothing for a given target; a pair
    // that has just a preferred one is reported as not served.
    return m_added.contains({runtime, kind}) || hasDriver(runtime, kind);
}

void RunbookDriverRegistry::setDriver(RunbookRuntime runtime, RunbookResolvedTarget::Kind kind, Factory factory)
{
    // Replaces an earlier factory for the same pair.
    m_added.insert({runtime, kind}, std::move(factory));
}

void RunbookDriverRegistry::preferDriver(RunbookRuntime runtime, RunbookResolvedTarget::Kind kind,
                                         TargetFactory factory)
{
    m_preferred.insert({runtime, kind}, std::move(factory));
}

std::shared_ptr<RunbookRuntimeDriver> RunbookDriverRegistry::driver(RunbookRuntime runtime,
                                                                    const RunbookResolvedTarget &target) const
{
    if (auto preferred = m_preferred.constFind({runtime, target.kind}); preferred != m_preferred.cend())
        if (auto chosen = (*preferred)(target))
            return chosen;
    // An added factory also overrides a built-in driver, and its result is final: a null from it
    // is returned as it is, with no fallback to the built-in ones.
    if (auto added = m_added.constFind({runtime, target.kind}); added != m_added.cend())
        return (*added)();
    if (!hasDriver(runtime, target.kind))
        return nullptr;
    if (target.kind == RunbookResolvedTarget::Kind::operatorLocal)
        return m_bashLocal;
    // Takes the options as they stand at this lookup, so setSSHOptions() affects later lookups.
    return std::make_shared<BashSSHDriver>(m_sshOptions);
}

QString RunbookDriverRegistry::missingDriverText(RunbookRuntime runtime, const RunbookResolvedTarget &target)
{
    QString kind;
    switch (target.kind) {
    case RunbookResolvedTarget::Kind::session:
        kind = QStringLiteral("SSH session");
        break;
    case RunbookResolvedTarget::Kind::kubernetesCluster:
        kind = QStringLiteral("Kubernetes cluster");
        break;
    case RunbookResolvedTarget::Kind::operatorLocal:
        kind = QStringLiteral("operator-local");
        break;
    }
    // All three values go in with one arg() call, so a target name that contains "%1" is kept as
    // written.
    return QStringLiteral("This step's runtime (%1) can't run against a %2 target. Remove %3 from the run, or change "
                          "the step's runtime.")
        .arg(runbookRuntimes.toRaw(runtime), kind, target.displayName);
}

QStringList RunbookDriverRegistry::missingDrivers(const RunbookPipeline &pipeline,
                                                  const QList<RunbookResolvedTarget> &targets,
                                                  const RunbookDriverRegistry *registry)
{
    QStringList missing;
    for (const RunbookPipelineStep &step : pipeline.steps) {
        for (const RunbookResolvedTarget &target : targets) {
            if (registry ? registry->serves(step.runtime, target.kind) : hasDriver(step.runtime, target.kind))
                continue;
            const QString text = missingDriverText(step.runtime, target);
            // Compared by text: with the built-in drivers, two bash steps on one Kubernetes
            // cluster give a single entry, and so do two targets of one kind that share a display
            // name.
            if (!missing.contains(text))
                missing << text;
        }
    }
    return missing;
}

} // namespace obre
