/*
 * Saves waiting time in a run by doing work before its turn: openLoginsEarly logs in for targets
 * about to start, and sendAhead hands later steps to a session that is already open. Both pass
 * over or stop at a step that sentWithoutDecision turns down, and both build what they send with
 * driverRequestFor. Events of a step sent ahead collect in a queue of its own, filled by
 * queueSink. A step that does not qualify is no error here; it is just not sent early.
 */
#include "runbooks/execution/RunbookExecutorLane.h"

#include "runbooks/drivers/RunbookPlaceholders.h"

#include <algorithm>

namespace obre {

// The sink owns a share of the queue, so events still have a place to go after the caller drops
// its own. `notify` carries no event; it only says that there is something to read.
RunbookDriverSink queueSink(const std::shared_ptr<RunbookDriverEventQueue> &queue, QPointer<RunbookExecutorV2> self,
                            void (RunbookExecutorV2::*notify)())
{
    return [queue, self, notify](const RunbookDriverEvent &event) {
        {
            // The lock covers only the append and is released before the notice is posted, so the
            // reader never finds it held for that.
            std::lock_guard guard(queue->lock);
            queue->events << event;
        }
        QMetaObject::invokeMethod(
            self.data(),
            [self, notify] {
                // The executor may be gone by the time the queued call runs, so it is looked at
                // again.
                if (self)
                    (self.data()->*notify)();
            },
            Qt::QueuedConnection);
    };
}

// Each test rules out something to be settled first: a condition on earlier results, the
// operator's answer, or secrets to fetch. A destructive step is held back on prod, but may go
// early on another environment if the rest holds.
bool sentWithoutDecision(const RunbookPipelineStep &step, const RunbookResolvedTarget &target)
{
    const bool prodDestructive =
        step.riskLevel == RunbookRiskLevel::destructive && target.environment == EnvironmentID::prod;
    return step.condition.kind == RunbookCondition::Kind::always && !step.requiresConfirmation && !prodDestructive
           && step.credentialRefs.isEmpty();
}

// Stops at the first placeholder that cannot be filled and returns the reason, so a caller never
// gets a half-filled request. Secrets are not filled in here.
std::expected<RunbookDriverRequest, QString>
RunbookExecutorV2::driverRequestFor(const RunbookRunRequest &request, const RunbookResolvedTarget &target,
                                    const RunbookPipelineStep &step, const QMap<QString, QString> &outputs) const
{
    RunbookDriverRequest driverRequest;
    driverRequest.step = step;
    driverRequest.target = target;
    // A new id for each request, so two steps in flight at once do not share one.
    driverRequest.correlationId = QUuid::createUuid();
    if (runbookScriptForm(step.runtime) == RunbookScriptForm::commandLine) {
        auto words = fillCommandWords(step.script, target, request.inputValues, outputs);
        if (!words)
            return std::unexpected(words.error().located());
        // The body keeps its placeholders; the filled values are in the words alone.
        driverRequest.scriptBody = step.script;
        driverRequest.commandWords = *words;
    } else {
        auto script = fillScriptPlaceholders(step.script, target, request.inputValues, outputs);
        if (!script)
            return std::unexpected(script.error().located());
        driverRequest.scriptBody = script->script;
        // For a script, the filling yields a body and variables that belong together, so both are
        // passed on.
        driverRequest.scriptVariables = script->variables;
    }
    for (auto it = step.envVars.cbegin(); it != step.envVars.cend(); ++it) {
        auto value = substituteTargetPlaceholders(it.value(), target, request.inputValues, outputs);
        if (!value)
            return std::unexpected(value.error().description());
        driverRequest.interpolatedEnvVars.insert(it.key(), *value);
    }

    return driverRequest;
}

void RunbookExecutorV2::openLoginsEarly(const RunbookRunRequest &request, qsizetype starting)
{
    if (request.pipeline.steps.isEmpty() || m_cancelled)
        return;
    const RunbookPipelineStep &first = request.pipeline.steps.first();
    // With `starting` at 4 and 3 targets, the loop ends at 3.
    for (qsizetype index = 0; index < std::min(starting, request.targets.size()); ++index) {
        const RunbookResolvedTarget &target = request.targets.at(index);
        // A target that already has an early login is passed over, so calling this again opens no
        // second one.
        if (!sentWithoutDecision(first, target) || m_earlyLogins.contains(target.id))
            continue;
        auto driver = m_driverRegistry.driver(first.runtime, target);
        if (!driver)
            continue;
        // The outputs are empty because no step comes before the first.
        auto driverRequest = driverRequestFor(request, target, first, {});
        // Failures are not reported here. The target merely gets no early login.
        if (!driverRequest || driver->validate(*driverRequest))
            continue;
        auto session = driver->openSession(*driverRequest);
        if (!session || !session->accepts(*driverRequest))
            continue;
        session->openLogin();
        // The runtime is stored with the session, as the login was made for that runtime.
        m_earlyLogins.insert(target.id, EarlyLogin{first.runtime, session});
    }
}

// Goes on from the step after the current one and returns at the first that cannot be sent,
// because skipping it would put later steps ahead of it. It can be called again as the lane moves
// on.
void RunbookExecutorV2::sendAhead(const RunbookRunRequest &request, const RunbookResolvedTarget &target,
                                  const QMap<QString, QString> &outputs, Lane &lane)
{
    if (!lane.steps || !lane.current || m_cancelled)
        return;
    const QList<RunbookPipelineStep> &steps = *lane.steps;
    const auto producesOutput = [&](const RunbookPipelineStep &step) {
        return std::any_of(request.pipeline.outputs.cbegin(), request.pipeline.outputs.cend(),
                           [&](const RunbookOutput &output) { return output.producedByStepId == step.id; });
    };
    QPointer<RunbookExecutorV2> self(this);
    for (qsizetype index = *lane.current + 1; index < steps.size(); ++index) {
        // What runs before this step must end without the executor deciding anything: no retry,
        // no output it hands on.
        const RunbookPipelineStep &before = steps.at(index - 1);
        if (before.retries > 0 || producesOutput(before))
            return;
        // With step 0 current and sentUntil at 2, steps 1 and 2 are passed over and step 3 is the
        // next to try.
        if (index <= lane.sentUntil)
            continue;
        const RunbookPipelineStep &step = steps.at(index);
        if (!sentWithoutDecision(step, target))
            return;
        auto session = lane.sessions.value(step.runtime);
        auto driver = m_driverRegistry.driver(step.runtime, target);
        if (!session || !driver)
            return;
        // The outputs known now are enough: the loop has already returned if a step between the
        // current one and this produces any.
        auto driverRequest = driverRequestFor(request, target, step, outputs);
        if (!driverRequest || driver->validate(*driverRequest) || !session->accepts(*driverRequest))
            return;
        auto queue = std::make_shared<RunbookDriverEventQueue>();
        auto handle = session->send(*driverRequest, true, queueSink(queue, self, &RunbookExecutorV2::notify));
        m_running << handle;
        lane.ahead.insert(step.id, Lane::Sent{*driverRequest, queue, handle});
        // Raised only once the step is sent, so a step that was turned down is tried again on the
        // next call.
        lane.sentUntil = index;
    }
}

} // namespace obre
