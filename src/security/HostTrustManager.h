#pragma once

#include "model/EnvironmentID.h"
#include "security/CheckedArguments.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace obre {

class SecurityPolicy;

// The answer of a host-key verification; the callers pick ssh's StrictHostKeyChecking from it.
enum class HostTrustDecision : quint8 {
    alreadyTrusted = 0,     // listed in the known-hosts file: StrictHostKeyChecking=yes
    trustedAndPinned = 1,   // accepted, appended and found again: StrictHostKeyChecking=yes
    acceptedUnverified = 2, // no key could be fetched, the operator went ahead: accept-new
    rejected = 3,           // don't connect
};

// The value of ssh's StrictHostKeyChecking for a decision; nothing for `rejected` (don't connect).
std::optional<QString> strictHostKeyChecking(HostTrustDecision decision);

// One modal alert of the trust flow, described as data so the flow is testable without
// widgets; the app installs a presenter that shows it (src/security/ui).
struct HostTrustAlert {
    enum class Style { warning, critical };

    struct Fingerprint {
        QString algorithm;
        QString hash;
        QString rawLine;
        bool operator==(const Fingerprint &) const = default;
    };

    Style style = Style::warning;
    QString messageText;
    QString informativeText;
    QStringList buttons; // the first is the default button
    // The trust alert shows a fingerprint card; the others have none.
    bool showsFingerprintCard = false;
    QList<Fingerprint> fingerprints; // rank order; the first is the primary one
};

class HostTrustPresenter {
public:
    virtual ~HostTrustPresenter() = default;
    // Shows the alert application-modal over the main window (brought to the front) and
    // answers the index of the chosen button.
    virtual int present(const HostTrustAlert &alert) = 0;
};

// Keeps the app's own known-hosts file and decides, with the operator, whether an SSH
// connection of our own may go ahead and with which StrictHostKeyChecking.
class HostTrustManager {
public:
    using ParsedFingerprint = HostTrustAlert::Fingerprint;

    struct KeyscanData {
        QString rawKeys; // ssh-keyscan's whole output; empty when nothing was fetched
        QList<ParsedFingerprint> parsedFingerprints;
    };

    // Without a presenter every prompt is refused (fails closed).
    static void setPresenter(HostTrustPresenter *presenter);

    // Call on the UI thread. The policy says whether a STAGING host whose key cannot be
    // fetched is blocked; none: its default (blocked).
    static QCoro::Task<HostTrustDecision> verifyHostTrust(HostName host, PortNumber port, EnvironmentID environment,
                                                          const SecurityPolicy *policy = nullptr);

    // The app's own known-hosts file (made when missing).
    static QString knownHostsPath();
    // The host for port 22, else "[host]:port".
    static QString lookupKey(const QString &host, int port);

    static bool isKnownHost(const QString &host, int port);
    static bool knownHostsLineMatches(const QString &line, const QString &key);
    // Blocks while ssh-keyscan and ssh-keygen run: call it off the UI thread.
    static KeyscanData scanHostKeys(const HostName &host, PortNumber port);
    static QList<ParsedFingerprint> parseFingerprints(const QStringList &lines);
    static QList<ParsedFingerprint> sortFingerprints(QList<ParsedFingerprint> fingerprints);
    static HostTrustDecision promptForTrust(const QString &host, int port, const KeyscanData &keyscan,
                                            EnvironmentID environment, const SecurityPolicy *policy = nullptr);
    static HostTrustAlert trustAlert(const QString &label, const QList<ParsedFingerprint> &fingerprints,
                                     EnvironmentID environment);
    static HostTrustAlert unverifiableAlert(const QString &label, EnvironmentID environment,
                                            bool blockUnverifiedForProtected);
    static bool appendToKnownHosts(const QString &rawKeys, const QString &host, int port);
    static QString bracketHostField(const QString &line, const QString &host, int port);
    // Blocks while ssh-keygen runs: call it off the UI thread.
    static bool verifySavedKey(const HostName &host, PortNumber port);
};

} // namespace obre
