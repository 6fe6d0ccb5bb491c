#include "runbooks/drivers/RunbookDriverRegistry.h"

namespace obre {

RunbookDriverRegistry::RunbookDriverRegistry(BashSSHDriver::Options sshOptions)
    : m_sshOptions(std::move(sshOptions))
{
}

RunbookDriverRegistry &RunbookDriverRegistry::shared()
{
    static RunbookDriverRegistry registry;
    return registry;
}

bool RunbookDriverRegistry::hasDriver(RunbookRuntime runtime, RunbookResolvedTarget::Kind kind)
{
    return runtime == RunbookRuntime::bash && kind == RunbookResolvedTarget::Kind::session;
}

std::shared_ptr<RunbookRuntimeDriver> RunbookDriverRegistry::driver(RunbookRuntime runtime,
                                                                    const RunbookResolvedTarget &target) const
{
    if (!hasDriver(runtime, target.kind))
        return nullptr;
    return std::make_shared<BashSSHDriver>(m_sshOptions);
}

QString RunbookDriverRegistry::missingDriverText(RunbookRuntime runtime, const RunbookResolvedTarget &target)
{
    return QStringLiteral("no driver for %1 on %2").arg(runbookRuntimes.toRaw(runtime), target.displayName);
}

QStringList RunbookDriverRegistry::missingDrivers(const RunbookPipeline &pipeline,
                                                  const QList<RunbookResolvedTarget> &targets)
{
    QStringList missing;
    for (const RunbookPipelineStep &step : pipeline.steps) {
        for (const RunbookResolvedTarget &target : targets) {
            if (hasDriver(step.runtime, target.kind))
                continue;
            const QString text = missingDriverText(step.runtime, target);
            if (!missing.contains(text))
                missing << text;
        }
    }
    return missing;
}

} // namespace obre
