/*
 * Turns the error output and exit status of a failed ssh run into one cause with a message for the
 * user and a detail for the log. The classifier first searches ssh's debug lines for an accepted
 * key, then drops those lines and looks for known phrases in the rest. The first match wins, so
 * the order of the tests is part of the result: failures on the way to the host come before login
 * failures, and narrow login phrases before broad ones. Text that matches nothing becomes the
 * unknown cause with an excerpt.
 */
#include "terminal/ConnectivityFailureCause.h"

#include "core/EnumTable.h"
#include "core/Graphemes.h"
#include "platform/UserDefaults.h"
#include "security/SecurityPolicy.h"

namespace obre {

namespace {

using C = ConnectivityFailureCause;

// The titles serve both directions, so rewording one also changes what
// connectivityFailureCauseFromRaw accepts.
constexpr EnumTable causes{std::array{
    EnumEntry{C::vpnOrNetworkUnavailable, "VPN / Network Unavailable"},
    EnumEntry{C::timeout, "Connection Timed Out"},
    EnumEntry{C::dnsFailure, "DNS Resolution Failed"},
    EnumEntry{C::connectionRefused, "Connection Refused"},
    EnumEntry{C::hostUnreachable, "Host Unreachable"},
    EnumEntry{C::noRouteToHost, "No Route to Host"},
    EnumEntry{C::networkUnreachable, "Network Unreachable"},
    EnumEntry{C::authFailure, "Authentication Failed"},
    EnumEntry{C::keyAuthFailure, "SSH Key Not Accepted"},
    EnumEntry{C::keyNeedsPassphrase, "SSH Key Needs Its Passphrase"},
    EnumEntry{C::permissionDenied, "Permission Denied"},
    EnumEntry{C::unknownHost, "Unknown Host"},
    EnumEntry{C::processLaunchFailed, "Process Launch Failed"},
    EnumEntry{C::unknown, "Unknown Error"},
}};

// The comparison is case-sensitive and the callers pass lower-cased text, so a needle with a
// capital letter would never match.
bool containsAny(const QString &text, std::initializer_list<const char *> needles)
{
    for (const char *needle : needles)
        if (text.contains(QLatin1String(needle)))
            return true;
    return false;
}

// -v also writes ssh's version ("OpenSSH_9.2p1 Debian-2, OpenSSL 3.0.11 …") ahead of its debug
// lines, and its verbose notes without a prefix: the login that worked and the traffic at the end.
bool isDebugLine(QStringView line)
{
    const QStringView trimmed = line.trimmed();
    // The prefixes are matched at the start of the line only and with their case, so an error
    // message that mentions "debug" further on is kept. "debug" covers the debug1, debug2 and
    // debug3 levels alike.
    for (const char *prefix : {"debug", "OpenSSH_", "Authenticated to ", "Transferred: sent ", "Bytes per second: sent "})
        if (trimmed.startsWith(QLatin1StringView(prefix)))
            return true;
    return false;
}

// The server accepted one of the keys ssh offered, yet the login ended without it: in batch
// mode ssh cannot ask for a key's passphrase, so it never signs with a key that has one.
bool acceptedKeyLeftLocked(const QString &stderrText)
{
    // Without -v there are no debug lines and the answer is false. A line telling of a successful
    // login ends the search with false at once, even after an accepted key, because whatever
    // failed then was not the key.
    bool accepted = false;
    for (const QStringView line : QStringView(stderrText).split(u'\n')) {
        if (!isDebugLine(line))
            continue;
        if (line.contains(QLatin1StringView("Server accepts key:")))
            accepted = true;
        else if (line.contains(QLatin1StringView("Authenticated to ")) || line.contains(QLatin1StringView("Authentication succeeded")))
            return false;
    }
    return accepted;
}

} // namespace

QString withoutSshDebugLines(const QString &stderrText)
{
    // Empty lines are kept, so text without debug lines comes back unchanged: "a", "debug1: x",
    // "b" on three lines becomes "a", "b" on two.
    QStringList kept;
    for (const QStringView line : QStringView(stderrText).split(u'\n'))
        if (!isDebugLine(line))
            kept << line.toString();
    return kept.join(u'\n');
}

bool isAuthenticationCause(ConnectivityFailureCause cause)
{
    return cause == C::authFailure || cause == C::keyAuthFailure || cause == C::keyNeedsPassphrase
        || cause == C::permissionDenied;
}

QString toRaw(ConnectivityFailureCause cause)
{
    return causes.toRaw(cause);
}

std::optional<ConnectivityFailureCause> connectivityFailureCauseFromRaw(const QString &raw)
{
    return causes.fromRaw(raw);
}

bool isNetworkLevel(ConnectivityFailureCause cause)
{
    return cause == C::noRouteToHost || cause == C::networkUnreachable || cause == C::hostUnreachable
        || cause == C::vpnOrNetworkUnavailable;
}

ConnectivityFailureClassification classifyConnectivityFailure(const QString &stderrText, qint32 exitStatus,
                                                              const QString &host)
{
    // All matching is done in the other overload, whose result depends on its arguments alone;
    // this one only adds the policy setting.
    return classifyConnectivityFailure(
        stderrText, exitStatus, host,
        UserDefaults::standard().boolOr(QLatin1String(SecurityPolicy::forceKeyOnlyAuthenticationKey), false));
}

ConnectivityFailureClassification classifyConnectivityFailure(const QString &stderrText, qint32 exitStatus,
                                                              const QString &host, bool forceKeyOnly)
{
    // Has to read the full text, since the next step removes the very lines it looks for.
    const bool lockedKey = acceptedKeyLeftLocked(stderrText);
    const QString errorLines = withoutSshDebugLines(stderrText);
    const QString lowered = errorLines.toLower();
    // Carries its own leading space, so each text can append it directly: "Connection refused
    // (web1)." with a host, "Connection refused." without one.
    const QString h = host.isEmpty() ? QString() : QStringLiteral(" (") + host + QLatin1Char(')');
    const auto result = [](C cause, const QString &message, const QString &detail) {
        return ConnectivityFailureClassification{cause, message, detail};
    };

    if (lowered.contains(QLatin1String("no route to host")))
        return result(C::noRouteToHost,
                      QStringLiteral("No route to host") + h
                          + QStringLiteral(" \u2014 likely requires VPN connectivity."),
                      QStringLiteral("Connection failed: no route to host") + h
                          + QStringLiteral(". Host may be on a private network; check VPN."));
    if (containsAny(lowered, {"network is unreachable", "network unreachable"}))
        return result(C::networkUnreachable,
                      QStringLiteral("Network unreachable") + h
                          + QStringLiteral(" \u2014 likely requires VPN connectivity."),
                      QStringLiteral("Connection failed: network unreachable") + h
                          + QStringLiteral(". Check VPN or network configuration."));
    // The bare word counts only if "network" appears nowhere in the text: "destination
    // unreachable" is taken here, while "network down, peer unreachable" goes on to the later
    // tests. The full phrase counts in either case.
    if (lowered.contains(QLatin1String("host is unreachable"))
        || (lowered.contains(QLatin1String("unreachable")) && !lowered.contains(QLatin1String("network"))))
        return result(C::hostUnreachable,
                      QStringLiteral("Host unreachable") + h
                          + QStringLiteral(" \u2014 check VPN or network connectivity."),
                      QStringLiteral("Connection failed: host unreachable") + h
                          + QStringLiteral(". Probable cause: VPN not connected or host offline."));
    // Stands before the timeout test, so a hostname that could not be resolved because the lookup
    // timed out is still reported as a DNS failure.
    if (containsAny(lowered,
                    {"could not resolve hostname", "name or service not known", "nodename nor servname provided",
                     "temporary failure in name resolution"}))
        return result(C::dnsFailure,
                      QStringLiteral("DNS resolution failed") + h + QStringLiteral(". Check hostname or VPN DNS."),
                      QStringLiteral("Connection failed: DNS lookup failed") + h
                          + QStringLiteral(". Possible causes: wrong hostname, VPN not active, or DNS unavailable."));
    // Exit status 124 is enough by itself, even with no output. It yields to the phrases tested
    // above but wins over a refused connection or login below.
    if (containsAny(lowered, {"connection timed out", "timed out"}) || exitStatus == 124)
        return result(C::timeout, QStringLiteral("Connection timed out") + h + QLatin1Char('.'),
                      QStringLiteral("Connection timed out") + h
                          + QStringLiteral(". Host may be unreachable, firewalled, or VPN required."));
    if (lowered.contains(QLatin1String("connection refused")))
        return result(C::connectionRefused,
                      QStringLiteral("Connection refused") + h
                          + QStringLiteral(". Check that SSH is running on the correct port."),
                      QStringLiteral("Connection refused") + h
                          + QStringLiteral(". SSH daemon may not be running or the port is blocked by firewall."));
    // ssh ends every refused login with the methods the server still offers, "Permission denied
    // (publickey,password)." also after a wrong password; sshd's "please try again" tells that a
    // password was tried and refused.
    const bool passwordRefused = lowered.contains(QLatin1String("permission denied, please try again"));
    // Has to come before the next test, which would also match this ending. "Permission denied
    // (publickey)." after an accepted key gives keyNeedsPassphrase; without the accepted key it
    // gives keyAuthFailure; with an earlier "please try again" both tests are skipped and it ends
    // as authFailure.
    if (!passwordRefused && lockedKey && lowered.contains(QLatin1String("permission denied")))
        return result(C::keyNeedsPassphrase,
                      QStringLiteral("SSH key needs its passphrase") + h
                          + QStringLiteral(". Add the key to the agent (ssh-add), or open a terminal to the host: "
                                           "its connection is then shared."),
                      QStringLiteral("Auth failed") + h
                          + QStringLiteral(": the server accepted the key, but it is locked by a passphrase ssh cannot "
                                           "ask for here. Run ssh-add for the key, or open a terminal to the host "
                                           "and enter the passphrase there."));
    // The opening parenthesis ties the phrase to the list of offered methods: "Permission denied
    // (password)." does not match and falls through to authFailure.
    if (!passwordRefused
        && containsAny(lowered, {"permission denied (publickey", "no supported authentication methods"})) {
        // The cause is the same either way; only the texts differ, because with the policy on the
        // user can also change a setting.
        if (forceKeyOnly)
            return result(
                C::keyAuthFailure,
                QStringLiteral("SSH key not accepted") + h
                    + QStringLiteral(". Force key-only authentication is ON \u2014 password fallback is disabled. "
                                     "Settings \u2192 Authentication Mode."),
                QStringLiteral("Auth failed") + h
                    + QStringLiteral(": publickey rejected and password auth disabled by "
                                     "SecurityPolicy.forceKeyOnlyAuthentication. Either configure SSH key auth "
                                     "or disable the policy in Security settings."));
        return result(C::keyAuthFailure,
                      QStringLiteral("SSH key not accepted") + h + QStringLiteral(". Check key configuration."),
                      QStringLiteral("Auth failed: SSH key rejected") + h
                          + QStringLiteral(". Verify key is added to remote authorized_keys."));
    }
    // The broad phrase comes last among the login tests, as it is contained in the narrower ones
    // above and would hide them.
    if (containsAny(lowered, {"permission denied", "authentication failed"}))
        return result(C::authFailure,
                      QStringLiteral("Authentication failed") + h + QStringLiteral(". Check username and password."),
                      QStringLiteral("Authentication failed") + h + QStringLiteral(". Verify credentials."));
    if (lowered.contains(QLatin1String("unknown host")))
        return result(C::unknownHost, QStringLiteral("Unknown host") + h + QStringLiteral(". Verify the hostname."),
                      QStringLiteral("Connection failed: unknown host") + h
                          + QStringLiteral(". Check hostname spelling and DNS."));
    // A launch failure usually has no ssh output, so -1 normally gets this far; if the text does
    // hold one of the phrases above, that phrase decides.
    if (exitStatus == -1 || lowered.contains(QLatin1String("no such file")))
        return result(C::processLaunchFailed, QStringLiteral("Could not launch SSH process."),
                      QStringLiteral("Process launch failed") + h
                          + QStringLiteral(". Verify /usr/bin/ssh is available."));

    // Taken from the text before lower-casing, so the log shows the original spelling, cut to 200
    // graphemes.
    const QString trimmed = errorLines.trimmed();
    const QString excerpt = trimmed.isEmpty() ? QStringLiteral("(no stderr output)") : firstGraphemes(trimmed, 200);
    // arg() is applied to the literal alone, before host and excerpt are joined on, so a "%1"
    // within either stays as it is. Exit 255 with no output and host web1 gives "Connection failed
    // (web1), exit 255. Stderr: (no stderr output)".
    return result(C::unknown, QStringLiteral("Connection failed") + h + QStringLiteral(" (exit %1).").arg(exitStatus),
                  QStringLiteral("Connection failed") + h + QStringLiteral(", exit %1. Stderr: ").arg(exitStatus)
                      + excerpt);
}

} // namespace obre
