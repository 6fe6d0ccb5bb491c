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
    permissionDenied,
    unknownHost,
    processLaunchFailed,
    unknown,
};

QString toRaw(ConnectivityFailureCause cause);
std::optional<ConnectivityFailureCause> connectivityFailureCauseFromRaw(const QString &raw);
bool isNetworkLevel(ConnectivityFailureCause cause);

struct ConnectivityFailureClassification {
    ConnectivityFailureCause cause = ConnectivityFailureCause::unknown;
    QString message; // one line for the user
    QString detail;  // for the log

    bool operator==(const ConnectivityFailureClassification &) const = default;
};

// What a failed ssh run left behind (its standard error, exit status, -1 for a launch failure,
// 124 for a time limit) as a cause with texts; `host` is a short label of the target.
// Reads "secpol.forceKeyOnlyAuthentication" from the standard defaults at the call.
ConnectivityFailureClassification classifyConnectivityFailure(const QString &stderrText, qint32 exitStatus,
                                                              const QString &host);
ConnectivityFailureClassification classifyConnectivityFailure(const QString &stderrText, qint32 exitStatus,
                                                              const QString &host, bool forceKeyOnly);

} // namespace obre
