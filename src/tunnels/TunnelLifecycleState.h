#pragma once

#include <QString>

namespace obre {

// Where a tunnel the manager tracks stands.
struct TunnelLifecycleState {
    enum class Case { starting, active, reconnecting, failed, stopped };

    Case state = Case::stopped;
    int attempt = 0; // reconnecting
    QString reason;  // failed

    static TunnelLifecycleState stopped() { return {}; }

    bool operator==(const TunnelLifecycleState &) const = default;
};

} // namespace obre
