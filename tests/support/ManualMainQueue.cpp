/*
 * Holds delayed work in an unsorted list and runs it only from advance, the earliest due first,
 * setting the clock to each item's time on the way.
 */
#include "ManualMainQueue.h"

#include <algorithm>

namespace obre::test {

void ManualMainQueue::after(std::chrono::milliseconds delay, QObject *context, std::function<void()> work)
{
    // The running number keeps work that is due at the same moment in the order it was added.
    m_items.push_back({m_now + delay, m_nextOrder++, context, std::move(work)});
}

void ManualMainQueue::advance(std::chrono::milliseconds by)
{
    const std::chrono::milliseconds end = m_now + by;
    for (;;) {
        // The search starts afresh each round because work may add more work; what it adds runs in
        // this same call if due by end.
        auto next = std::min_element(m_items.begin(), m_items.end(), [](const Item &a, const Item &b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        if (next == m_items.end() || next->due > end)
            break;
        // The item is taken out before it runs, since a call to after from within may move the
        // vector's contents.
        Item item = std::move(*next);
        m_items.erase(next);
        // A delay asked for by the work counts from its own due time, not from the end of the
        // step.
        m_now = item.due;
        // The pointer turns null when the context is destroyed, and the work is then dropped
        // without running.
        if (item.context)
            item.work();
    }
    m_now = end;
}

} // namespace obre::test
