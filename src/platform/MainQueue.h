#pragma once

#include <QObject>

#include <chrono>
#include <functional>

namespace obre {

// Deferred work on the UI thread. Objects that wait before acting take one of these, so
// tests can run the waits without sleeping.
class MainQueue {
public:
    virtual ~MainQueue() = default;

    // Runs work on the UI thread once delay has passed, unless context is destroyed first.
    virtual void after(std::chrono::milliseconds delay, QObject *context, std::function<void()> work) = 0;

    // The event loop's timers.
    static MainQueue &system();
};

} // namespace obre
