#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUuid>

// moc predefines the platform macro "linux", which would rename a case below.
#ifdef linux
#undef linux
#endif

namespace obre {

struct HostInventory;
struct Session;

enum class DetectedOS { linux, windows, macos, networkOS, unknown };
enum class DetectedDeviceKind {
    linuxServer,
    windowsServer,
    workstation,
    macServer,
    networkSwitch,
    router,
    firewall,
    networkAppliance,
    unknown,
};

// "Linux", "Windows", "macOS", "Network OS", "Unknown".
QString toRaw(DetectedOS os);
// "Linux Server", "Windows Server", "Workstation", "Mac Server", "Switch", "Router",
// "Firewall", "Appliance", "Unknown".
QString toRaw(DetectedDeviceKind kind);

// The guessed operating system and device kind of a saved session.
struct SessionFingerprint {
    QUuid sessionId;
    DetectedOS os = DetectedOS::unknown;
    DetectedDeviceKind deviceKind = DetectedDeviceKind::unknown;
    float confidence = 0;
    QDateTime detectedAt;
    bool isProbed = false;
};

// The words of a name or host as the guess reads them, lower-cased. Each run of letters and
// digits is a word, and so is each run of letters inside it: "Web-01.Prod" gives "web", "01"
// and "prod"; "fw01" gives "fw01" and "fw".
QStringList fingerprintWords(const QString &text);

// A guess from the session's type, name and host only: a Local session is this computer;
// otherwise the first token list with a word equal to one of its tokens decides.
SessionFingerprint inferFingerprint(const Session &session);

// The symbol of a session's icon: an SSH host's probed inventory decides first (its device kind
// and family), then the session's kind (local, web), then the guessed device kind, then the type.
QString sessionSymbolName(const Session &session, const SessionFingerprint *fingerprint,
                          const HostInventory *inventory = nullptr);

// The tint of a session's icon: an SSH host's Windows or network family, the local machine's
// grey, an SSH host's guessed device colour, else `defaultTint`.
QString sessionIconTint(const Session &session, const QString &defaultTint, const SessionFingerprint *fingerprint,
                        const HostInventory *inventory = nullptr);

} // namespace obre
