/*
 * Guesses what a saved session connects to from the words in its name and host, and picks the
 * icon's symbol and tint from that guess or from a probed inventory. The guess splits the text
 * into words and lets the first matching token list decide. The symbol and tint functions keep no
 * state and take the fingerprint and inventory as pointers that may be null. The service at the
 * end keeps one fingerprint per session id, fills gaps with a guess on demand and signals each
 * change it stores.
 */
#include "monitoring/SessionFingerprintService.h"

#include "model/Session.h"
#include "monitoring/HostInventory.h"

#include <QSet>
#include <QThread>

#include <array>

namespace obre {

namespace {

// One rule of the guess: a word equal to any of the tokens gives the system, kind and confidence.
// Tokens must be lower-case and free of hyphens and dots, because the words they are compared with
// are. The confidence is only reported and plays no part in which list wins.
struct TokenList {
    QSet<QString> tokens;
    DetectedOS os;
    DetectedDeviceKind deviceKind;
    float confidence;
};

// Tried in this order; the first list that has one of the words decides. Tokens are whole
// words: a plain substring test would read "load" as the Windows token "ad" and "machine"
// as the Mac token "mac".
const std::array<TokenList, 7> &tokenLists()
{
    using namespace Qt::StringLiterals;
    // The order settles names that fit several lists: "sw-fw" is a switch, although the firewall
    // list has the higher confidence, and "win-web" is Windows. The broad Linux list stands last,
    // since words like "prod" or "node" would otherwise hide the more telling ones.
    static const std::array<TokenList, 7> lists{{
        {{u"cisco"_s, u"juniper"_s, u"arista"_s, u"mikrotik"_s, u"ubiquiti"_s, u"ubnt"_s, u"extremenetworks"_s,
          u"huawei"_s, u"brocade"_s, u"netgear"_s, u"tplink"_s},
         DetectedOS::networkOS,
         DetectedDeviceKind::networkAppliance,
         0.9f},
        {{u"sw"_s, u"switch"_s, u"swi"_s, u"csw"_s, u"dsw"_s, u"asw"_s, u"switchcore"_s},
         DetectedOS::networkOS,
         DetectedDeviceKind::networkSwitch,
         0.83f},
        {{u"rtr"_s, u"router"_s, u"gw"_s, u"gateway"_s, u"bgp"_s, u"wan"_s},
         DetectedOS::networkOS,
         DetectedDeviceKind::router,
         0.83f},
        {{u"fw"_s, u"firewall"_s, u"palo"_s, u"panos"_s, u"fortinet"_s, u"fortigate"_s, u"pfsense"_s, u"opnsense"_s,
          u"checkpoint"_s, u"asa"_s, u"fwl"_s, u"ngfw"_s, u"utm"_s},
         DetectedOS::networkOS,
         DetectedDeviceKind::firewall,
         0.88f},
        {{u"win"_s, u"windows"_s, u"winsrv"_s, u"winserver"_s, u"dc"_s, u"ad"_s, u"activedirectory"_s,
          u"domaincontrol"_s, u"mssql"_s, u"iis"_s, u"exchange"_s},
         DetectedOS::windows,
         DetectedDeviceKind::windowsServer,
         0.72f},
        {{u"mac"_s, u"macos"_s, u"osx"_s, u"apple"_s, u"imac"_s, u"macmini"_s, u"darwin"_s},
         DetectedOS::macos,
         DetectedDeviceKind::macServer,
         0.7f},
        {{u"db"_s,      u"database"_s, u"mysql"_s,  u"pg"_s,      u"postgres"_s, u"redis"_s,   u"mongo"_s, u"elastic"_s,
          u"kafka"_s,   u"rabbit"_s,   u"web"_s,    u"nginx"_s,   u"apache"_s,   u"cdn"_s,     u"app"_s,   u"api"_s,
          u"srv"_s,     u"server"_s,   u"svc"_s,    u"worker"_s,  u"queue"_s,    u"job"_s,     u"ci"_s,    u"cd"_s,
          u"jenkins"_s, u"gitlab"_s,   u"github"_s, u"drone"_s,   u"k8s"_s,      u"kube"_s,    u"node"_s,  u"pod"_s,
          u"build"_s,   u"deploy"_s,   u"prod"_s,   u"staging"_s, u"dev"_s,      u"bastion"_s, u"jump"_s,  u"proxy"_s},
         DetectedOS::linux,
         DetectedDeviceKind::linuxServer,
         0.75f},
    }};
    return lists;
}

// Appends each longest run of characters that inWord accepts, in text order and with repeats kept.
// A start of -1 means that no run is open.
void appendRuns(QStringList &words, const QString &text, bool (*inWord)(QChar))
{
    qsizetype start = -1;
    // Goes one step past the last character, where `in` is false, so that a run reaching the end
    // is closed too. For "web-01", i = 3 closes "web" and i = 6, the size, closes "01".
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool in = i < text.size() && inWord(text.at(i));
        if (in && start < 0)
            start = i;
        else if (!in && start >= 0) {
            words.append(text.mid(start, i - start));
            start = -1;
        }
    }
}

} // namespace

QString toRaw(DetectedOS os)
{
    switch (os) {
    case DetectedOS::linux:
        return QStringLiteral("Linux");
    case DetectedOS::windows:
        return QStringLiteral("Windows");
    case DetectedOS::macos:
        return QStringLiteral("macOS");
    case DetectedOS::networkOS:
        return QStringLiteral("Network OS");
    // There is no default label, so compilers that check enum switches can report a newly added
    // system. Unknown shares the return below with any value outside the enum.
    case DetectedOS::unknown:
        break;
    }
    return QStringLiteral("Unknown");
}

QString toRaw(DetectedDeviceKind kind)
{
    switch (kind) {
    case DetectedDeviceKind::linuxServer:
        return QStringLiteral("Linux Server");
    case DetectedDeviceKind::windowsServer:
        return QStringLiteral("Windows Server");
    case DetectedDeviceKind::workstation:
        return QStringLiteral("Workstation");
    case DetectedDeviceKind::macServer:
        return QStringLiteral("Mac Server");
    case DetectedDeviceKind::networkSwitch:
        return QStringLiteral("Switch");
    case DetectedDeviceKind::router:
        return QStringLiteral("Router");
    case DetectedDeviceKind::firewall:
        return QStringLiteral("Firewall");
    case DetectedDeviceKind::networkAppliance:
        return QStringLiteral("Appliance");
    case DetectedDeviceKind::unknown:
        break;
    }
    return QStringLiteral("Unknown");
}

// "fw01-k8s" gives "fw01" and "k8s" in the first pass, then "fw", "k" and "s" in the second. Both
// passes are needed: the token "k8s" matches only the whole word, the token "fw" only the letters
// of "fw01". An empty text gives no words.
QStringList fingerprintWords(const QString &text)
{
    const QString lower = text.toLower();
    QStringList words;
    // Combining marks count as part of a word, so a letter stored as base plus accent does not
    // split it.
    appendRuns(words, lower, [](QChar c) { return c.isLetterOrNumber() || c.isMark(); });
    QStringList letterRuns;
    appendRuns(letterRuns, lower, [](QChar c) { return c.isLetter() || c.isMark(); });
    // A word without digits turns up in both passes and is added once here.
    for (const QString &run : letterRuns)
        if (!words.contains(run))
            words.append(run);
    return words;
}

// Starts from Linux server at 0.5 and keeps that when no list matches, so the result is never
// unknown. With the name "core-rtr01" and the host "db.lan", the words include "rtr" and "db"; the
// router list is tried before the Linux one, so the guess is a router at 0.83.
SessionFingerprint inferFingerprint(const Session &session)
{
    SessionFingerprint fingerprint{
        session.id, DetectedOS::linux, DetectedDeviceKind::linuxServer, 0.5f, QDateTime::currentDateTime(), false};
    // Returns before any word is read, so a local session named "web" is not taken for a server.
    if (session.type == SessionType::local) {
        fingerprint.os = DetectedOS::macos;
        fingerprint.deviceKind = DetectedDeviceKind::workstation;
        fingerprint.confidence = 1.0f;
        return fingerprint;
    }
    // Words of the name and the host are pooled: neither outranks the other, only the order of the
    // lists counts.
    const QStringList words = fingerprintWords(session.name) + fingerprintWords(session.host);
    for (const TokenList &list : tokenLists()) {
        if (std::any_of(words.cbegin(), words.cend(),
                        [&](const QString &word) { return list.tokens.contains(word); })) {
            fingerprint.os = list.os;
            fingerprint.deviceKind = list.deviceKind;
            fingerprint.confidence = list.confidence;
            // Without the break a later list would overwrite the match, and "win-web" would end up
            // as Linux.
            break;
        }
    }
    return fingerprint;
}

QString sessionSymbolName(const Session &session, const SessionFingerprint *fingerprint,
                          const HostInventory *inventory)
{
    // For an SSH host with an inventory this block always returns, so the guess is not consulted,
    // even when the probe left both kind and family unknown.
    if (session.type == SessionType::ssh && inventory) {
        switch (inventory->deviceKind) {
        case HostDeviceKind::networkDevice:
            return QStringLiteral("network.badge.shield.half.filled");
        case HostDeviceKind::workstation:
            return inventory->osFamily == HostOSFamily::macos ? QStringLiteral("applelogo")
                                                              : QStringLiteral("desktopcomputer");
        // These two kinds have no symbol of their own and leave the choice to the system family
        // below; a macOS server therefore shows the Apple logo.
        case HostDeviceKind::server:
        case HostDeviceKind::unknown:
            break;
        }
        switch (inventory->osFamily) {
        case HostOSFamily::macos:
            return QStringLiteral("applelogo");
        case HostOSFamily::windows:
            return QStringLiteral("pc");
        case HostOSFamily::network:
            return QStringLiteral("network");
        case HostOSFamily::linux:
        case HostOSFamily::unknown:
            break;
        }
        return QStringLiteral("server.rack");
    }
    switch (session.type) {
    case SessionType::local:
        return QStringLiteral("applelogo");
    case SessionType::web:
        return QStringLiteral("globe");
    case SessionType::ssh:
    case SessionType::telnet:
    case SessionType::rdp:
        break;
    }
    // Only SSH, Telnet and RDP sessions get here; without a guess the type alone gives the symbol.
    if (!fingerprint) {
        if (session.type == SessionType::telnet)
            return QStringLiteral("network");
        return session.type == SessionType::rdp ? QStringLiteral("display") : QStringLiteral("terminal.fill");
    }
    // From here on the type no longer counts: an RDP session guessed to be a Linux server gets the
    // rack symbol.
    switch (fingerprint->deviceKind) {
    case DetectedDeviceKind::linuxServer:
        return QStringLiteral("server.rack");
    case DetectedDeviceKind::windowsServer:
        return QStringLiteral("pc");
    case DetectedDeviceKind::workstation:
        return QStringLiteral("desktopcomputer");
    case DetectedDeviceKind::macServer:
        return QStringLiteral("applelogo");
    case DetectedDeviceKind::networkSwitch:
        return QStringLiteral("network");
    case DetectedDeviceKind::router:
        return QStringLiteral("wifi.router.fill");
    case DetectedDeviceKind::firewall:
        return QStringLiteral("lock.shield.fill");
    case DetectedDeviceKind::networkAppliance:
        return QStringLiteral("network.badge.shield.half.filled");
    case DetectedDeviceKind::unknown:
        break;
    }
    return QStringLiteral("terminal.fill");
}

QString sessionIconTint(const Session &session, const QString &defaultTint, const SessionFingerprint *fingerprint,
                        const HostInventory *inventory)
{
    // Unlike in sessionSymbolName(), the inventory settles only two families here. Any other falls
    // through to the guess, so a host probed as Linux but named "fw01" still gets the firewall
    // colour when its fingerprint is passed.
    if (session.type == SessionType::ssh && inventory) {
        if (inventory->osFamily == HostOSFamily::windows)
            return QStringLiteral("#7C93B8");
        if (inventory->osFamily == HostOSFamily::network)
            return QStringLiteral("#8F86A6");
    }
    if (session.type == SessionType::local)
        return QStringLiteral("#8E8E93");
    // Telnet, RDP and web sessions skip this and take the default tint, whatever their fingerprint
    // says.
    if (session.type == SessionType::ssh && fingerprint) {
        switch (fingerprint->deviceKind) {
        case DetectedDeviceKind::windowsServer:
        case DetectedDeviceKind::router:
            return QStringLiteral("#7C93B8");
        case DetectedDeviceKind::networkSwitch:
            return QStringLiteral("#6B9E82");
        case DetectedDeviceKind::firewall:
            return QStringLiteral("#B87878");
        case DetectedDeviceKind::networkAppliance:
            return QStringLiteral("#8F86A6");
        case DetectedDeviceKind::linuxServer:
        case DetectedDeviceKind::workstation:
        case DetectedDeviceKind::macServer:
        case DetectedDeviceKind::unknown:
            break;
        }
    }
    return defaultTint;
}

SessionFingerprintService::SessionFingerprintService(QObject *parent)
    : QObject(parent)
{
}

// Returns the stored fingerprint if there is one, else a fresh guess that is then stored. The
// entry is found by id alone, so a changed name or host has no effect until the entry is replaced
// or removed.
SessionFingerprint SessionFingerprintService::fingerprint(const Session &session)
{
    if (const auto found = m_fingerprints.constFind(session.id); found != m_fingerprints.cend())
        return *found;
    SessionFingerprint guess = inferFingerprint(session);
    // The guess is stored on the thread the service lives in. There, fingerprintsChanged() is
    // emitted before this call returns. From another thread the store is queued with its own copy
    // of the guess, so the caller has its answer first and a second call made before the event
    // loop runs guesses again.
    if (QThread::currentThread() == thread())
        setFingerprint(session.id, guess);
    else
        QMetaObject::invokeMethod(
            this, [this, guess] { setFingerprint(guess.sessionId, guess); }, Qt::QueuedConnection);
    return guess;
}

// Replaces any earlier entry and signals even when the value is the same. The insert comes before
// the signal, so a directly connected slot that asks for this session finds the entry instead of
// starting another guess.
void SessionFingerprintService::setFingerprint(const QUuid &sessionId, const SessionFingerprint &fingerprint)
{
    m_fingerprints.insert(sessionId, fingerprint);
    emit fingerprintsChanged();
}

// Signals only if an entry was there. The next fingerprint() call for the session guesses anew
// from its current name and host.
void SessionFingerprintService::removeFingerprint(const QUuid &sessionId)
{
    if (m_fingerprints.remove(sessionId))
        emit fingerprintsChanged();
}

} // namespace obre

#include "moc_SessionFingerprintService.cpp"
