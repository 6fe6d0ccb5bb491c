#pragma once

#include <QObject>

#include <functional>

namespace obre {

// Runs an action once on the next turn of the event loop however often it is asked for before
// then: a view asked to rebuild by several signals in one turn, or from inside a widget the
// rebuild replaces, rebuilds once, after the asking code has returned.
class CoalescedCall : public QObject {
public:
    CoalescedCall(QObject *parent, std::function<void()> action);
    void request();
    bool isPending() const { return m_pending; }

private:
    std::function<void()> m_action;
    bool m_pending = false;
};

} // namespace obre
