#pragma once

#include <QString>

#include <optional>

namespace obre {

// Why a background ssh run failed; the raw value is the title the user sees.
enum class ConnectivityFailureCause {
    vpnOrNetworkUnavailable,
    timeout,
    dnsFailure,
    connectionRefused,
    hostUnreachable,
    noRouteToHost,
    networkUnreachable,
    authFailure,
    keyAuthFailure,
    keyNeedsPassphrase, // the server took the key, but ssh could not unlock it without asking
    permissionDenied,
    unknownHost,
    processLaunchFailed,
    unknown,
};

QString toRaw(ConnectivityFailureCause cause);
std::optional<ConnectivityFailureCause> connectivityFailureCauseFromRaw(const QString &raw);
bool isNetworkLevel(ConnectivityFailureCause cause);
// A failure of the login itself (a password, a key), not of the way to the host.
bool isAuthenticationCause(ConnectivityFailureCause cause);
// Without the lines ssh's -v adds: what is shown and logged of an ssh run's error output.
QString withoutSshDebugLines(const QString &stderrText);

struct ConnectivityFailureClassification {
    ConnectivityFailureCause cause = ConnectivityFailureCause::unknown;
    QString message; // one line for the user
    QString detail;  // for the log

    bool operator==(const ConnectivityFailureClassification &) const = default;
};

// What a failed ssh run left behind (its standard error, exit status, -1 for a launch failure,
// 124 for a time limit) as a cause with texts; `host` is a short label of the target.
// ssh's own debug lines ("debug1: …", from -v) tell a key the server accepted from one it
// refused; the other causes are read from the rest. Reads "secpol.forceKeyOnlyAuthentication"
// from the standard defaults at the call.
ConnectivityFailureClassification classifyConnectivityFailure(const QString &stderrText, qint32 exitStatus,
                                                              const QString &host);
ConnectivityFailureClassification classifyConnectivityFailure(const QString &stderrText, qint32 exitStatus,
                                                              const QString &host, bool forceKeyOnly);

} // namespace obre
