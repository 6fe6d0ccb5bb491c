#pragma once

#include "core/BackgroundPool.h"

#include <QThreadPool>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

namespace obre {

// Maps each item on the calling thread and on whatever threads of the pool are idle right now,
// keeping the items' order. The calling thread takes items itself and only ever waits for an
// item another thread is already running, never for a task still queued: so it is safe inside a
// task of that same pool (QtConcurrent's blocking calls wait for queued work and deadlock when
// every thread of the pool is a caller). pool: the background pool when none.
template <typename Container, typename Function>
auto mapOnIdleThreads(const Container &items, Function &&map, QThreadPool *pool = nullptr)
    -> std::vector<std::decay_t<std::invoke_result_t<Function &, const typename Container::value_type &>>>
{
    using Result = std::decay_t<std::invoke_result_t<Function &, const typename Container::value_type &>>;
    const size_t total = size_t(items.size());
    std::vector<Result> results(total);
    if (total == 0)
        return results;

    // What a helper that starts late may still touch: everything else is claimed item by item
    // and is only used for an item claimed before the caller returns.
    struct Progress {
        std::atomic<size_t> next{0};
        std::mutex mutex;
        std::condition_variable changed;
        size_t done = 0;
    };
    auto progress = std::make_shared<Progress>();
    const auto work = [progress, total, &items, &map, &results] {
        size_t finished = 0;
        for (size_t i; (i = progress->next.fetch_add(1, std::memory_order_relaxed)) < total; ++finished)
            results[i] = map(items[static_cast<typename Container::size_type>(i)]);
        if (finished == 0)
            return;
        std::lock_guard lock(progress->mutex);
        progress->done += finished;
        if (progress->done == total)
            progress->changed.notify_all();
    };

    QThreadPool *threads = pool ? pool : backgroundPool();
    const size_t helpers = std::min(total, size_t(std::max(1, threads->maxThreadCount()))) - 1;
    for (size_t h = 0; h < helpers; ++h)
        if (!threads->tryStart(work))
            break; // no idle thread: the caller does the rest
    work();
    std::unique_lock lock(progress->mutex);
    progress->changed.wait(lock, [&] { return progress->done == total; });
    return results;
}

} // namespace obre
