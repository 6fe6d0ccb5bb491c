#pragma once

#include <QString>
#include <QUrl>

namespace obre {

// How far a web-UI tab's connection has come, in the order it passes through the cases.
struct WebUIReadiness {
    enum class Case { resolving, forwarding, probing, ready, failed, stopped };

    Case state = Case::resolving;
    QUrl url;       // ready
    QString reason; // failed

    // "Resolving backend…", "Starting port-forward…", "Verifying connectivity…", "Ready",
    // "Failed: " + reason, "Stopped".
    QString label() const;

    bool operator==(const WebUIReadiness &) const = default;
};

// What can go wrong opening a cluster web UI; description() is the text the user sees.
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

} // namespace obre
