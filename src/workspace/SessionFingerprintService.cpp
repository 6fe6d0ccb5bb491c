/*
 * Guesses the operating system and device kind of a session from the words in its name and host,
 * keeps the guess per session id, and picks the symbol that stands for a session. A lookup asks
 * the cache first; on a miss the text is split into lower-case words and the token lists are tried
 * against them. The result is stored and announced with a signal, and it stays until it is
 * replaced or removed.
 */
#include "workspace/SessionFingerprintService.h"

#include "model/Session.h"

#include <QSet>
#include <QThread>

#include <array>

namespace obre {

namespace {

// One rule: a session that has one of the tokens gets the other three values. The confidence is a
// fixed value of the rule and takes no part in choosing between rules.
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
    // Tokens must be lower case and free of separators, because they are compared with whole words
    // from fingerprintWords(); "palo-alto" could not match. The broad Linux words stand last, so
    // "fw-web" is still a firewall.
    static const std::array<TokenList, 7> lists{{
        {{"cisco", "juniper", "arista", "mikrotik", "ubiquiti", "ubnt", "extremenetworks", "huawei", "brocade",
          "netgear", "tplink"},
         DetectedOS::networkOS,
         DetectedDeviceKind::networkAppliance,
         0.9f},
        {{"sw", "switch", "swi", "csw", "dsw", "asw", "switchcore"},
         DetectedOS::networkOS,
         DetectedDeviceKind::networkSwitch,
         0.83f},
        {{"rtr", "router", "gw", "gateway", "bgp", "wan"}, DetectedOS::networkOS, DetectedDeviceKind::router, 0.83f},
        {{"fw", "firewall", "palo", "panos", "fortinet", "fortigate", "pfsense", "opnsense", "checkpoint", "asa", "fwl",
          "ngfw", "utm"},
         DetectedOS::networkOS,
         DetectedDeviceKind::firewall,
         0.88f},
        {{"win", "windows", "winsrv", "winserver", "dc", "ad", "activedirectory", "domaincontrol", "mssql", "iis",
          "exchange"},
         DetectedOS::windows,
         DetectedDeviceKind::windowsServer,
         0.72f},
        {{"mac", "macos", "osx", "apple", "imac", "macmini", "darwin"},
         DetectedOS::macos,
         DetectedDeviceKind::macServer,
         0.7f},
        {{"db",    "database", "mysql",  "pg",     "postgres", "redis",   "mongo",  "elastic", "kafka", "rabbit",
          "web",   "nginx",    "apache", "cdn",    "app",      "api",     "srv",    "server",  "svc",   "worker",
          "queue", "job",      "ci",     "cd",     "jenkins",  "gitlab",  "github", "drone",   "k8s",   "kube",
          "node",  "pod",      "build",  "deploy", "prod",     "staging", "dev",    "bastion", "jump",  "proxy"},
         DetectedOS::linux,
         DetectedDeviceKind::linuxServer,
         0.75f},
    }};
    return lists;
}

// Appends the longest unbroken stretches of characters that inWord accepts, in text order and with
// repeats.
void appendRuns(QStringList &words, const QString &text, bool (*inWord)(QChar))
{
    qsizetype start = -1;
    // Runs one step past the end, where in is false, so a run that reaches the last character is
    // closed too: for "db", start is 0 and the run is appended at i = 2.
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

// Without a default label a compiler can warn when an enumerator is added and not handled here.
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

// Gives the words with their digits first, then the bare letter runs. "k8s-node1" becomes k8s,
// node1, k, s, node: the first pass keeps "k8s" whole for its token, the second finds "node"
// despite the number. "k8s1" yields only k8s1, k and s, so it matches no token.
QStringList fingerprintWords(const QString &text)
{
    const QString lower = text.toLower();
    QStringList words;
    appendRuns(words, lower, [](QChar c) { return c.isLetterOrNumber() || c.isMark(); });
    QStringList letterRuns;
    appendRuns(letterRuns, lower, [](QChar c) { return c.isLetter() || c.isMark(); });
    // In text without digits both passes find the same runs, so repeats are dropped here.
    for (const QString &run : letterRuns)
        if (!words.contains(run))
            words.append(run);
    return words;
}

// Starts from a Linux server at 0.5, which is what remains when no word matches, as for a bare
// address such as 10.0.0.5. It only computes; storing is left to the caller.
SessionFingerprint inferFingerprint(const Session &session)
{
    SessionFingerprint fingerprint{
        session.id, DetectedOS::linux, DetectedDeviceKind::linuxServer, 0.5f, QDateTime::currentDateTime(), false};
    if (session.type == SessionType::local) {
        fingerprint.os = DetectedOS::macos;
        fingerprint.deviceKind = DetectedDeviceKind::workstation;
        fingerprint.confidence = 1.0f;
        return fingerprint;
    }
    // Name and host count alike. The order of the lists decides, not the order of the words or the
    // confidence: "win-db" is Windows at 0.72, although the Linux list with "db" carries 0.75.
    const QStringList words = fingerprintWords(session.name) + fingerprintWords(session.host);
    for (const TokenList &list : tokenLists()) {
        if (std::any_of(words.cbegin(), words.cend(),
                        [&](const QString &word) { return list.tokens.contains(word); })) {
            fingerprint.os = list.os;
            fingerprint.deviceKind = list.deviceKind;
            fingerprint.confidence = list.confidence;
            break;
        }
    }
    return fingerprint;
}

// The session type wins over the fingerprint for local and web sessions. The fingerprint may be
// null; the symbol then follows from the type alone.
QString sessionSymbolName(const Session &session, const SessionFingerprint *fingerprint)
{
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
    if (!fingerprint) {
        if (session.type == SessionType::telnet)
            return QStringLiteral("network");
        return session.type == SessionType::rdp ? QStringLiteral("display") : QStringLiteral("terminal.fill");
    }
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

// Created on first use and never deleted, so no destructor runs at exit. The object belongs to the
// thread of the first caller, which is the thread fingerprint() compares with.
SessionFingerprintService &SessionFingerprintService::shared()
{
    static SessionFingerprintService *instance = new SessionFingerprintService;
    return *instance;
}

SessionFingerprintService::SessionFingerprintService(QObject *parent)
    : QObject(parent)
{
}

// A cached entry is returned as it is, even if the session has been renamed since; remove the
// entry to have it guessed again.
SessionFingerprint SessionFingerprintService::fingerprint(const Session &session)
{
    if (const auto found = m_fingerprints.constFind(session.id); found != m_fingerprints.cend())
        return *found;
    SessionFingerprint guess = inferFingerprint(session);
    // On the service's own thread the entry is stored and the signal sent before this returns.
    // From another thread both are posted to the service's event loop, so the entry appears later
    // than the returned guess.
    if (QThread::currentThread() == thread())
        setFingerprint(session.id, guess);
    else
        QMetaObject::invokeMethod(
            this, [this, guess] { setFingerprint(guess.sessionId, guess); }, Qt::QueuedConnection);
    return guess;
}

// Replaces an existing entry and signals even when the value is equal. The insert comes first, so
// a slot that asks for this session finds the entry and does not guess again.
void SessionFingerprintService::setFingerprint(const QUuid &sessionId, const SessionFingerprint &fingerprint)
{
    m_fingerprints.insert(sessionId, fingerprint);
    emit fingerprintsChanged();
}

void SessionFingerprintService::removeFingerprint(const QUuid &sessionId)
{
    if (m_fingerprints.remove(sessionId))
        emit fingerprintsChanged();
}

} // namespace obre
