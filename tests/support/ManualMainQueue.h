#pragma once

#include "platform/MainQueue.h"

#include <QPointer>

#include <chrono>
#include <functional>
#include <vector>

namespace obre::test {

// A MainQueue whose time moves only when the test says so.
class ManualMainQueue final : public MainQueue {
public:
    void after(std::chrono::milliseconds delay, QObject *context, std::function<void()> work) override;

    // Moves the clock on, running every piece of work that falls due, in time order.
    void advance(std::chrono::milliseconds by);
    std::size_t pendingCount() const { return m_items.size(); }
    std::chrono::milliseconds now() const { return m_now; }

private:
    struct Item {
        std::chrono::milliseconds due;
        quint64 order;
        QPointer<QObject> context;
        std::function<void()> work;
    };
    std::vector<Item> m_items;
    std::chrono::milliseconds m_now{0};
    quint64 m_nextOrder = 0;
};

} // namespace obre::test
