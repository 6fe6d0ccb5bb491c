#pragma once

#include <QHashFunctions>
#include <QString>

namespace obre {

// Where a forward of any engine stands.
struct TunnelLifecycleState {
    enum class Case { starting, active, reconnecting, failed, stopped };

    Case state = Case::stopped;
    int attempt = 0; // reconnecting
    QString reason;  // failed

    static TunnelLifecycleState stopped() { return {}; }
    static TunnelLifecycleState starting() { return {Case::starting, 0, {}}; }
    static TunnelLifecycleState active() { return {Case::active, 0, {}}; }
    static TunnelLifecycleState failed(const QString &reason) { return {Case::failed, 0, reason}; }

    // starting, active or reconnecting: a start of it is a duplicate.
    bool isRunning() const { return state == Case::starting || state == Case::active || state == Case::reconnecting; }
    // active or reconnecting: the forward has come up, so removing it stops it first. A start
    // still under way has not.
    bool isUp() const { return state == Case::active || state == Case::reconnecting; }

    bool operator==(const TunnelLifecycleState &) const = default;
};

inline size_t qHash(const TunnelLifecycleState &s, size_t seed = 0)
{
    return qHashMulti(seed, int(s.state), s.attempt, s.reason);
}

} // namespace obre
