#pragma once

#include <QTimer>

#include <functional>

namespace obre {

// One delayed action at a time on the UI thread: scheduling replaces the pending one.
class AtBottomDebouncer {
public:
    AtBottomDebouncer();

    void schedule(double seconds, std::function<void()> action);
    void cancel();
    bool isPending() const { return m_timer.isActive(); }

private:
    QTimer m_timer;
    std::function<void()> m_work;
};

} // namespace obre
