#pragma once

// What the executor keeps per target for shared driver sessions; shared by its files only.

#include "runbooks/drivers/RunbookDriver.h"
#include "runbooks/execution/RunbookExecutorV2.h"

#include <QList>
#include <QMap>
#include <QSet>

#include <memory>
#include <mutex>
#include <optional>

namespace obre {

// A driver's events as they come, from any thread, until the executor takes them.
struct RunbookDriverEventQueue {
    std::mutex lock;
    QList<RunbookDriverEvent> events;
};

// Whether a step may be sent without the executor deciding anything first: no condition,
// confirmation, production risk gate or secret.
bool sentWithoutDecision(const RunbookPipelineStep &step, const RunbookResolvedTarget &target);

// A sink that queues the events and wakes `self` through `notify` on its thread.
RunbookDriverSink queueSink(const std::shared_ptr<RunbookDriverEventQueue> &queue, QPointer<RunbookExecutorV2> self,
                            void (RunbookExecutorV2::*notify)());

struct RunbookExecutorV2::Lane {
    struct Sent {
        RunbookDriverRequest request;
        std::shared_ptr<RunbookDriverEventQueue> queue;
        std::shared_ptr<RunbookDriverRun> handle;
    };
    // The main steps (not the rollback); the one running now, or none.
    const QList<RunbookPipelineStep> *steps = nullptr;
    std::optional<qsizetype> current;
    qsizetype sentUntil = -1; // the last step index sent ahead
    QMap<RunbookRuntime, std::shared_ptr<RunbookDriverSession>> sessions;
    QSet<RunbookRuntime> sessionless; // drivers that run each step on their own
    QMap<QUuid, Sent> ahead;          // by step id

    std::shared_ptr<RunbookDriverSession> sessionFor(RunbookRuntimeDriver &driver, const RunbookDriverRequest &first)
    {
        const RunbookRuntime runtime = first.step.runtime;
        if (auto found = sessions.value(runtime))
            return found;
        if (sessionless.contains(runtime))
            return nullptr;
        auto session = driver.openSession(first);
        if (session)
            sessions.insert(runtime, session);
        else
            sessionless.insert(runtime);
        return session;
    }
};

} // namespace obre
