#include "ReachabilityTestSupport.h"

#include <algorithm>

namespace obre::test {

void ManualTime::after(std::chrono::milliseconds delay, QObject *context, std::function<void()> work)
{
    m_items.push_back({now.addMSecs(delay.count()), m_order++, context, context != nullptr, std::move(work)});
}

void ManualTime::advance(std::chrono::milliseconds by)
{
    const QDateTime target = now.addMSecs(by.count());
    while (true) {
        auto next = m_items.end();
        for (auto it = m_items.begin(); it != m_items.end(); ++it) {
            if (it->due > target)
                continue;
            if (next == m_items.end() || it->due < next->due || (it->due == next->due && it->order < next->order))
                next = it;
        }
        if (next == m_items.end())
            break;
        Item item = std::move(*next);
        m_items.erase(next);
        if (item.due > now)
            now = item.due;
        if (item.hasContext && !item.context)
            continue;
        item.work();
    }
    now = target;
}

void ScriptedVerifier::verify(std::stop_token stop, std::function<void(ProbeOutcome)> done)
{
    ++calls;
    callTimes.push_back(m_time.now);
    auto call = std::make_shared<Call>();
    call->done = std::move(done);
    m_calls.push_back(call);
    const std::weak_ptr<Call> weak = call;
    call->onStop.emplace(stop, [this, weak] {
        if (const auto live = weak.lock())
            finish(live, std::unexpected(ReachabilityError::cancelled()));
    });
    if (autoAnswer) {
        m_time.after(answerDelay, nullptr, [this, weak, outcome = *autoAnswer] {
            if (const auto live = weak.lock())
                finish(live, outcome);
        });
    }
}

void ScriptedVerifier::answer(const ProbeOutcome &outcome)
{
    for (const auto &call : m_calls) {
        if (!call->finished) {
            finish(call, outcome);
            return;
        }
    }
}

int ScriptedVerifier::runningProbes() const
{
    return int(std::count_if(m_calls.begin(), m_calls.end(), [](const auto &call) { return !call->finished; }));
}

void ScriptedVerifier::finish(const std::shared_ptr<Call> &call, const ProbeOutcome &outcome)
{
    if (call->finished)
        return;
    call->finished = true;
    m_time.after(std::chrono::milliseconds(0), nullptr, [done = call->done, outcome] { done(outcome); });
}

ManualReachability::ManualReachability()
{
    ReachabilityCoordinator::Environment environment;
    environment.now = [this] { return time.now; };
    environment.queue = &time;
    environment.sleepMonitor = &sleepMonitor;
    environment.pathMonitor = &pathMonitor;
    environment.consoleNote = [this](const QString &line) { consoleNotes << line; };
    coordinator = std::make_unique<ReachabilityCoordinator>(std::move(environment));
}

std::shared_ptr<ScriptedVerifier> ManualReachability::verifier(const QUuid &id)
{
    return std::make_shared<ScriptedVerifier>(id, time);
}

} // namespace obre::test
