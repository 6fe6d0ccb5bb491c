#pragma once

#include <QString>

namespace obre::kube {

// What can go wrong opening a cluster web UI; description() is the text the user sees. The
// ingress resolution makes the first and fifth cases, the forward's session the rest.
struct WebUIError {
    enum class Case {
        ingressBackendUnresolvable,
        portForwardSpawnFailed,
        portForwardExitedBeforeReady,
        readinessProbeTimeout,
        ingressHasNoBackend,
        kubectlMissing,
        portAllocationFailed,
        clusterContextMissing,
        kubeconfigMissing,
    };

    Case error = Case::kubectlMissing;
    QString text;      // the first three cases
    int localPort = 0; // readinessProbeTimeout

    QString description() const;

    bool operator==(const WebUIError &) const = default;
};

} // namespace obre::kube
