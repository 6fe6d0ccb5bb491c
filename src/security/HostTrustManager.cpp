/*
 * Decides whether an SSH connection to a host may go ahead, and pins the host's keys when the user
 * accepts them. A host found in the app's known_hosts file passes at once; for others ssh-keyscan
 * fetches the keys, the presenter asks the user, and accepted keys are appended to the file and
 * looked up again with ssh-keygen. The decision then maps to a StrictHostKeyChecking value. The
 * presenter pointer and the known_hosts file are the shared state, and lookup, append and check
 * have to agree on how a host and port are spelled.
 */
#include "HostTrustManager.h"

#include "console/AppLogger.h"
#include "core/BackgroundPool.h"
#include "core/BlankText.h"
#include "model/KnownHosts.h"
#include "platform/ProcessRunner.h"
#include "security/SecurityPolicy.h"

#include <QDir>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace obre {

namespace {

// Not owned, and read without a lock. It must stay valid until setPresenter replaces it. While it
// is null, failure alerts are dropped and a trust question counts as rejected.
HostTrustPresenter *currentPresenter = nullptr;

const QString keyscanProgram = QStringLiteral("/usr/bin/ssh-keyscan");
const QString keygenProgram = QStringLiteral("/usr/bin/ssh-keygen");

void trustLog(LogCategory category, const QString &text)
{
    AppLogger::shared().log(text, category, LogSource::security);
}

// UTF-8 or nothing: undecodable tool output counts as empty.
QString strictUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString() : text;
}

// The pair "\r\n" stands first in the pattern so that it counts as one break and leaves no empty
// line between. Empty pieces are kept, and the callers skip them.
QStringList splitLines(const QString &text)
{
    static const QRegularExpression lineBreaks(QStringLiteral("\r\n|[\n\r\v\f\u0085\u2028\u2029]"));
    return text.split(lineBreaks);
}

// Runs a tool to its end and answers its standard output; its standard error goes nowhere.
// Nothing when it can't start.
std::optional<QByteArray> runTool(const QString &program, const QStringList &arguments)
{
    ProcessSpec spec;
    spec.program = program;
    spec.arguments = arguments;
    spec.output = ProcessOutput::noErrors;
    const ProcessResult result = ProcessRunner::runBlocking(spec);
    // Other exits are not told apart: a tool that ran but failed still hands back what it printed,
    // so callers judge the output itself.
    if (result.exit == ProcessExit::failedToStart)
        return std::nullopt;
    return result.standardOutput;
}

// The known_hosts path is added to the end of the text, so a caller's text has to finish where a
// path can follow.
void showFailureAlert(const QString &title, const QString &text)
{
    HostTrustAlert alert;
    alert.style = HostTrustAlert::Style::critical;
    alert.messageText = title;
    alert.informativeText = text + appKnownHostsPath();
    alert.buttons = {QStringLiteral("OK")};
    if (currentPresenter)
        currentPresenter->present(alert);
}

// The two blocking tool runs, off the UI thread; a scan may wait seconds on a silent host.
QFuture<HostTrustManager::KeyscanData> scanInBackground(const HostName &host, PortNumber port)
{
    // Host and port are captured by value because the run may outlast the references passed in.
    return QtConcurrent::run(waitingPool(), [host, port] { return HostTrustManager::scanHostKeys(host, port); });
}

QFuture<bool> verifyInBackground(const HostName &host, PortNumber port)
{
    return QtConcurrent::run(waitingPool(), [host, port] { return HostTrustManager::verifySavedKey(host, port); });
}

} // namespace

// An empty answer means that there is no value to connect with. With "yes" ssh refuses a host
// whose key is not in its known hosts; "accept-new" lets it add an unknown key but still refuses a
// changed one.
std::optional<QString> strictHostKeyChecking(HostTrustDecision decision)
{
    switch (decision) {
    case HostTrustDecision::alreadyTrusted:
    case HostTrustDecision::trustedAndPinned:
        return QStringLiteral("yes");
    case HostTrustDecision::acceptedUnverified:
        return QStringLiteral("accept-new");
    case HostTrustDecision::rejected:
        break;
    }
    return std::nullopt;
}

void HostTrustManager::setPresenter(HostTrustPresenter *presenter)
{
    currentPresenter = presenter;
}

QString HostTrustManager::knownHostsPath()
{
    return appKnownHostsPath();
}

// Gives the name under which known_hosts lists a host: "DB1" on port 22 becomes "db1", and on port
// 2222 "[db1]:2222". The file search here and the ssh-keygen check both use it, so they look for
// the same entry.
QString HostTrustManager::lookupKey(const QString &host, int port)
{
    // ssh writes and looks up host names in lower case (also what it hashes), so a session
    // named "DB1" finds the line "db1" that its own key acceptance wrote.
    const QString name = host.toLower();
    return port == 22 ? name : QLatin1String("[") + name + QLatin1String("]:") + QString::number(port);
}

// Expects a key made by lookupKey, since the comparison is exact and minds upper and lower case.
// Blank lines and comments never match.
bool HostTrustManager::knownHostsLineMatches(const QString &line, const QString &key)
{
    const QString trimmed = trimSpacesAndTabs(line);
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
        return false;
    // The names are whatever stands before the first space. A line that opens with a marker such
    // as @revoked has the marker there instead, and so doesn't match.
    const QString hostField = trimmed.section(QLatin1Char(' '), 0, 0);
    // OpenSSH writes "|1|salt|HMAC-SHA1(salt, name)" where HashKnownHosts is on (Debian's
    // default), also for the keys a terminal's ssh accepted into this file.
    if (hostField.startsWith(QLatin1String("|1|"))) {
        // "|1|salt|hash" splits into an empty piece, "1", the salt and the hash, hence four parts;
        // any other count is a malformed entry.
        const QStringList parts = hostField.split(QLatin1Char('|'));
        if (parts.size() != 4)
            return false;
        const auto salt = QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        const auto hash = QByteArray::fromBase64Encoding(parts[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!salt || !hash || salt.decoded.isEmpty())
            return false;
        // The salt is the HMAC key and the host name the message. For a port other than 22 the
        // hashed name includes the brackets and the port, which is why the whole lookup key goes
        // in.
        return QMessageAuthenticationCode::hash(key.toUtf8(), salt.decoded, QCryptographicHash::Sha1) == hash.decoded;
    }
    const QStringList names = hostField.split(QLatin1Char(','), Qt::SkipEmptyParts);
    // Names are compared as whole entries of the comma-separated list. Patterns are not expanded:
    // "db*" does not match "db1".
    return names.contains(key);
}

// Says that some key is on file for the host, not that the server still presents it; that
// comparison is left to ssh. A file that is absent or can't be opened makes the host unknown,
// which leads to a scan and a question.
bool HostTrustManager::isKnownHost(const QString &host, int port)
{
    QFile file(knownHostsPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QString key = lookupKey(host, port);
    // Read leniently: a hand-written comment in another encoding must not make every pinned
    // host unknown again (asked for, and appended, on each connection).
    const QStringList lines = splitLines(QString::fromUtf8(file.readAll()));
    for (const QString &line : lines)
        if (knownHostsLineMatches(line, key))
            return true;
    return false;
}

// Blocks until both tools have ended, so it belongs on a background thread. An empty result means
// that no keys came back. Keys without fingerprints mean that the scan worked but the listing step
// did not.
HostTrustManager::KeyscanData HostTrustManager::scanHostKeys(const HostName &checkedHost, PortNumber checkedPort)
{
    const QString &host = checkedHost.text();
    // The "-T 5" bounds the wait on a silent host to five seconds, and "--" ends the options, so
    // the host can't be read as one.
    const auto output =
        runTool(keyscanProgram,
                {QStringLiteral("-p"), checkedPort.text(), QStringLiteral("-T"), QStringLiteral("5"),
                 QStringLiteral("-t"), QStringLiteral("ed25519,ecdsa,rsa"), QStringLiteral("--"), host});
    if (!output)
        return {};
    const QString rawKeys = strictUtf8(*output);
    if (rawKeys.trimmed().isEmpty())
        return {};

    // ssh-keygen gets the keys by way of a file. The UUID in its name keeps scans running at the
    // same time from sharing one.
    const QString scanFile = QDir::tempPath() + QLatin1String("/mm_scan_")
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QLatin1String(".txt");
    QSaveFile save(scanFile);
    const QByteArray bytes = rawKeys.toUtf8();
    // A short write counts as a failure too. The keys are still returned, only without
    // fingerprints.
    if (!save.open(QIODevice::WriteOnly) || save.write(bytes) != bytes.size() || !save.commit()) {
        QFile::remove(scanFile);
        return {rawKeys, {}};
    }
    const auto listing = runTool(keygenProgram, {QStringLiteral("-l"), QStringLiteral("-f"), scanFile});
    // Removed before the listing is looked at, so the file goes away whether or not ssh-keygen
    // could start.
    QFile::remove(scanFile);
    if (!listing)
        return {rawKeys, {}};

    QStringList lines;
    for (const QString &line : splitLines(strictUtf8(*listing)))
        if (!trimSpacesAndTabs(line).isEmpty())
            lines << line;
    return {rawKeys, parseFingerprints(lines)};
}

// Reads the lines of "ssh-keygen -l". From "256 SHA256:abc db1 (ED25519)" it takes the algorithm
// ED25519 and the hash SHA256:abc, and keeps the untrimmed line beside them.
QList<HostTrustManager::ParsedFingerprint> HostTrustManager::parseFingerprints(const QStringList &lines)
{
    QList<ParsedFingerprint> parsed;
    for (const QString &line : lines) {
        const QString trimmed = trimSpacesAndTabs(line);
        if (trimmed.isEmpty())
            continue;
        ParsedFingerprint fingerprint;
        // Searched from the end because the comment in the middle of the line may hold parentheses
        // of its own. Without a proper pair the algorithm falls back to RSA.
        const qsizetype open = trimmed.lastIndexOf(QLatin1Char('('));
        const qsizetype close = trimmed.lastIndexOf(QLatin1Char(')'));
        fingerprint.algorithm = open >= 0 && close >= 0 && open < close
            ? trimmed.mid(open + 1, close - open - 1).toUpper()
            : QStringLiteral("RSA");
        // The whole line stands in for the hash unless a word with a known prefix follows; the
        // first such word wins.
        fingerprint.hash = trimmed;
        for (const QString &word : trimmed.split(QLatin1Char(' ')))
            if (word.startsWith(QStringLiteral("SHA256:")) || word.startsWith(QStringLiteral("MD5:"))) {
                fingerprint.hash = word;
                break;
            }
        fingerprint.rawLine = line;
        parsed << fingerprint;
    }
    return sortFingerprints(parsed);
}

// Puts ED25519 first, then the ECDSA kinds, then everything else. RSA, ECDSA, ED25519 comes out
// reversed, while entries of equal rank keep their order because the sort is stable.
// verifyHostTrust logs the first entry, so this order also picks the fingerprint in the log.
QList<HostTrustManager::ParsedFingerprint> HostTrustManager::sortFingerprints(QList<ParsedFingerprint> fingerprints)
{
    const auto rank = [](const ParsedFingerprint &f) {
        if (f.algorithm == QLatin1String("ED25519"))
            return 0;
        return f.algorithm.startsWith(QStringLiteral("ECDSA")) ? 1 : 2;
    };
    std::stable_sort(fingerprints.begin(), fingerprints.end(),
                     [&](const ParsedFingerprint &a, const ParsedFingerprint &b) { return rank(a) < rank(b); });
    return fingerprints;
}

// The accepting button has to stay at index 0 in all three environments, as promptForTrust takes 0
// for consent. The promise that a changed key is blocked rests on a pinned host connecting with
// strict checking set to "yes".
HostTrustAlert HostTrustManager::trustAlert(const QString &label, const QList<ParsedFingerprint> &fingerprints,
                                            EnvironmentID environment)
{
    HostTrustAlert alert;
    alert.messageText = label + QLatin1String(" is not trusted");
    alert.showsFingerprintCard = true;
    alert.fingerprints = fingerprints;
    QString sentence;
    switch (environment) {
    case EnvironmentID::dev:
        alert.style = HostTrustAlert::Style::warning;
        sentence = QStringLiteral("DEV host — confirm the fingerprint before accepting.");
        alert.buttons = {QStringLiteral("Trust and Connect"), QStringLiteral("Cancel")};
        break;
    case EnvironmentID::staging:
        alert.style = HostTrustAlert::Style::warning;
        sentence = QStringLiteral("STAGING host — verify before pinning.");
        alert.buttons = {QStringLiteral("Pin Key — STAGING"), QStringLiteral("Cancel")};
        break;
    case EnvironmentID::prod:
        alert.style = HostTrustAlert::Style::critical;
        sentence = QStringLiteral("PROD host — verify carefully before pinning.");
        alert.buttons = {QStringLiteral("Pin Key — PROD"), QStringLiteral("Cancel")};
        break;
    }
    alert.informativeText = sentence + QLatin1String(" Once pinned, a changed key will be blocked on reconnection.");
    return alert;
}

// Used when the scan brought no keys. Button positions differ: DEV has the accepting button at 0,
// while STAGING has Cancel at 0 and acceptance at 1. promptForTrust reads these same indexes, so
// both places must change together. The alerts with a lone OK only inform.
HostTrustAlert HostTrustManager::unverifiableAlert(const QString &label, EnvironmentID environment,
                                                   bool blockUnverifiedForProtected)
{
    HostTrustAlert alert;
    alert.style = HostTrustAlert::Style::critical;
    QString rest;
    switch (environment) {
    case EnvironmentID::dev:
        alert.style = HostTrustAlert::Style::warning;
        alert.messageText = QStringLiteral("Cannot Verify Host — DEV");
        rest = QStringLiteral(
            "\" [DEV] is not in the OBRE trusted hosts list, and the host key fingerprint could not be retrieved "
            "(host unreachable or behind a firewall).\n\nYou should verify the host identity out-of-band before "
            "proceeding. Continuing will trust the host key on first contact without prior fingerprint "
            "verification.");
        alert.buttons = {QStringLiteral("Connect Without Verification"), QStringLiteral("Cancel")};
        break;
    case EnvironmentID::staging:
        if (blockUnverifiedForProtected) {
            alert.messageText = QStringLiteral("STAGING Connection Blocked — Cannot Verify Host");
            rest = QStringLiteral(
                "\" [STAGING] is not in the OBRE trusted hosts list, and the host key fingerprint could not be "
                "retrieved.\n\nThe current security policy blocks unverified trust for protected environments. "
                "Change this in Settings > Security if you need to connect without fingerprint verification.");
            alert.buttons = {QStringLiteral("OK")};
        } else {
            alert.messageText = QStringLiteral("Cannot Verify Host — STAGING");
            rest = QStringLiteral(
                "\" [STAGING] is not in the OBRE trusted hosts list, and the host key fingerprint could not be "
                "retrieved (host unreachable or behind a firewall).\n\nProceeding will trust the host key on first "
                "contact without prior fingerprint verification. This creates a window for a man-in-the-middle "
                "attack.\n\nThis decision will be logged as a security exception.");
            alert.buttons = {QStringLiteral("Cancel"), QStringLiteral("Accept Risk — Connect Unverified")};
        }
        break;
    case EnvironmentID::prod:
        alert.messageText = QStringLiteral("PROD Connection Blocked — Cannot Verify Host");
        rest = QStringLiteral(
            "\" [PROD] is not in the OBRE trusted hosts list, and the host key fingerprint could not be "
            "retrieved.\n\nConnecting to PROD infrastructure without fingerprint verification is not permitted. "
            "Ensure the host is reachable via ssh-keyscan from this network, or add the host key manually from a "
            "verified network and retry.");
        alert.buttons = {QStringLiteral("OK")};
        break;
    }
    // The opening quote is added here and the closing one begins each text above, so a new text
    // must begin with a quote as well.
    alert.informativeText = QLatin1String("\"") + label + rest;
    return alert;
}

// Turns the scan result and the user's choice into a decision, without writing to known_hosts. Any
// keys at all lead to the pinning question; none lead to the alert for an unverifiable host, where
// the environment sets what may be accepted.
HostTrustDecision HostTrustManager::promptForTrust(const QString &host, int port, const KeyscanData &keyscan,
                                                   EnvironmentID environment, const SecurityPolicy *policy)
{
    const QString label = port == 22 ? host : host + QLatin1String(":") + QString::number(port);
    if (!keyscan.rawKeys.trimmed().isEmpty()) {
        const HostTrustAlert alert = trustAlert(label, keyscan.parsedFingerprints, environment);
        // The -1 for a missing presenter matches no button, so nobody being asked ends in a
        // rejection. The same holds for the second alert below.
        const int chosen = currentPresenter ? currentPresenter->present(alert) : -1;
        return chosen == 0 ? HostTrustDecision::trustedAndPinned : HostTrustDecision::rejected;
    }

    // The policy is consulted for STAGING alone: DEV may be accepted without keys in any case, and
    // PROD never. A null policy falls back to the built-in default.
    const bool block = environment == EnvironmentID::staging
        && (policy ? policy->blockUnverifiedTrustForProtected()
                   : SecurityPolicy::blockUnverifiedTrustForProtectedByDefault);
    const HostTrustAlert alert = unverifiableAlert(label, environment, block);
    const int chosen = currentPresenter ? currentPresenter->present(alert) : -1;
    switch (environment) {
    case EnvironmentID::dev:
        return chosen == 0 ? HostTrustDecision::acceptedUnverified : HostTrustDecision::rejected;
    case EnvironmentID::staging:
        // The choice is ignored here: the alert shown had only OK, and its index 0 must not pass
        // for consent.
        if (block) {
            trustLog(LogCategory::warning,
                     QStringLiteral("Host trust [STAGING]: BLOCKED by policy — keyscan failed for '") + label
                         + QLatin1String("'."));
            return HostTrustDecision::rejected;
        }
        return chosen == 1 ? HostTrustDecision::acceptedUnverified : HostTrustDecision::rejected;
    case EnvironmentID::prod:
        trustLog(LogCategory::warning,
                 QStringLiteral("Host trust [PROD]: BLOCKED — keyscan failed for '") + label
                     + QLatin1String("', fingerprint verification not possible."));
        return HostTrustDecision::rejected;
    }
    return HostTrustDecision::rejected;
}

// Gives a scanned line the spelling that lookupKey uses for other ports: with port 2222 "db1
// ssh-ed25519 AAAA" becomes "[db1]:2222 ssh-ed25519 AAAA". A line needs at least host, type and
// key to be changed; comment lines and lines already in brackets stay as they are.
QString HostTrustManager::bracketHostField(const QString &line, const QString &host, int port)
{
    QStringList pieces = line.split(QLatin1Char(' '));
    if (pieces.size() > 2 && pieces.first() == host) {
        pieces.first() = QLatin1String("[") + host + QLatin1String("]:") + QString::number(port);
        return pieces.join(QLatin1Char(' '));
    }
    return line;
}

// Adds the scanned lines to known_hosts and answers true only once they are written and synced. It
// does not look for entries already present; verifyHostTrust calls it only for a host that
// isKnownHost didn't find.
bool HostTrustManager::appendToKnownHosts(const QString &rawKeys, const QString &host, int port)
{
    QStringList lines;
    for (const QString &line : splitLines(rawKeys))
        if (!trimSpacesAndTabs(line).isEmpty())
            lines << (port == 22 ? line : bracketHostField(line, host, port));
    // The closing line break lets the next append start on a line of its own.
    const QByteArray bytes = (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();

    const QString path = knownHostsPath();
    const QByteArray nativePath = QFile::encodeName(path);
    const auto writeAll = [&bytes](int fd) {
        // A file edited by hand may end without a line break: the first key line must not
        // join its last entry.
        QByteArray text = bytes;
        char last = '\n';
        const off_t size = ::lseek(fd, 0, SEEK_END);
        if (size > 0 && ::pread(fd, &last, 1, size - 1) == 1 && last != '\n')
            text.prepend('\n');
        // A write may take fewer bytes than asked for, so the loop goes on from where it stopped.
        // An interrupted call is repeated; other errors end it, and bytes already appended stay in
        // the file.
        qsizetype written = 0;
        while (written < text.size()) {
            const ssize_t n = ::write(fd, text.constData() + written, size_t(text.size() - written));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            written += n;
        }
        return ::fsync(fd) == 0;
    };

    // Only ever appended to: an existing file that can't be opened is left alone, never replaced.
    int fd = ::open(nativePath.constData(), O_RDWR | O_APPEND | O_CLOEXEC);
    // Read access serves only the look at the last byte, so a file that grants writing but not
    // reading is still used, without that look. O_APPEND puts each write at the current end even
    // if another process has added lines meanwhile.
    if (fd < 0 && errno == EACCES)
        fd = ::open(nativePath.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd >= 0) {
        const bool ok = writeAll(fd);
        ::close(fd);
        return ok;
    }
    if (QFile::exists(path)) {
        trustLog(LogCategory::error,
                 QLatin1String("Host trust: FileHandle open failed but '") + path
                     + QStringLiteral("' still exists — refusing to overwrite. Check file permissions."));
        return false;
    }
    // O_EXCL makes this fail if another process created the file since the check above. Mode 0600
    // gives access to the owner only. The new file is empty, so writeAll never tries to read from
    // this write-only descriptor.
    fd = ::open(nativePath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const bool created = fd >= 0 && writeAll(fd);
    if (fd >= 0)
        ::close(fd);
    if (created)
        trustLog(LogCategory::info,
                 QLatin1String("Host trust: created new known_hosts file at '") + path + QLatin1String("'."));
    else
        trustLog(LogCategory::error,
                 QLatin1String("Host trust: failed to create known_hosts file at '") + path + QLatin1String("'."));
    return created;
}

// ssh-keygen -F ends with success only when it finds an entry for the name, hashed or plain, so
// the exit status is the answer and the output can go. It confirms that an entry exists, not which
// key it holds.
bool HostTrustManager::verifySavedKey(const HostName &host, PortNumber port)
{
    ProcessSpec spec;
    spec.program = keygenProgram;
    spec.arguments = {QStringLiteral("-F"), lookupKey(host.text(), port.value()), QStringLiteral("-f"),
                      knownHostsPath()};
    spec.output = ProcessOutput::none;
    return ProcessRunner::runBlocking(spec).succeeded();
}

// Host and port are taken by value because the coroutine suspends and references could dangle by
// the time it resumes. The policy is only pointed to, and is read after the scan, so it has to
// live until then.
QCoro::Task<HostTrustDecision> HostTrustManager::verifyHostTrust(HostName checkedHost, PortNumber checkedPort,
                                                                 EnvironmentID environment,
                                                                 const SecurityPolicy *policy)
{
    const QString env = displayName(environment);
    const QString host = checkedHost.text();
    const int port = checkedPort.value();
    const QString hostPort = host + QLatin1String(":") + QString::number(port);

    // Needs no tool and no question, so a known host is answered before the first suspension.
    if (isKnownHost(host, port)) {
        trustLog(LogCategory::info,
                 QLatin1String("Host trust [") + env + QLatin1String("]: '") + hostPort
                     + QStringLiteral("' found in known_hosts — proceeding."));
        co_return HostTrustDecision::alreadyTrusted;
    }
    trustLog(LogCategory::info,
             QLatin1String("Host trust [") + env + QLatin1String("]: '") + hostPort
                 + QStringLiteral("' unknown — running ssh-keyscan."));
    // The scan result is kept for the rest of the routine: the question, the file and the log line
    // all draw on this one scan, so the keys written are the ones fetched before the user was
    // asked.
    const KeyscanData keyscan = co_await scanInBackground(checkedHost, checkedPort);

    switch (promptForTrust(host, port, keyscan, environment, policy)) {
    case HostTrustDecision::acceptedUnverified:
        trustLog(LogCategory::warning,
                 QLatin1String("Host trust [") + env + QStringLiteral("]: POLICY EXCEPTION — '") + hostPort
                     + QStringLiteral("' accepted without fingerprint verification. "
                                      "StrictHostKeyChecking=accept-new in effect."));
        // Nothing is appended on this path: there are no scanned keys, and with accept-new ssh
        // itself stores the key on first contact.
        co_return HostTrustDecision::acceptedUnverified;
    case HostTrustDecision::trustedAndPinned:
        break;
    default:
        trustLog(LogCategory::warning,
                 QLatin1String("Host trust [") + env + QLatin1String("]: '") + hostPort
                     + QStringLiteral("' — connection cancelled by user."));
        co_return HostTrustDecision::rejected;
    }

    // A failed write turns the user's consent into a rejection, because strict checking would
    // refuse a host whose key is not on file.
    if (!appendToKnownHosts(keyscan.rawKeys, host, port)) {
        showFailureAlert(
            QStringLiteral("Failed to Save Host Key"),
            QStringLiteral(
                "The fingerprint was accepted, but OBRE could not write the key to the trusted hosts file.\n\n"
                "Connection aborted. Check that OBRE has write access to:\n"));
        trustLog(LogCategory::error,
                 QLatin1String("Host trust [") + env + QLatin1String("]: known_hosts write FAILED for '") + hostPort
                     + QStringLiteral("' — connection aborted."));
        co_return HostTrustDecision::rejected;
    }

    // Asks OpenSSH's own lookup rather than the matcher above, so an entry that was written but
    // that OpenSSH can't find is noticed before ssh starts.
    const bool confirmed = co_await verifyInBackground(checkedHost, checkedPort);
    if (!confirmed) {
        showFailureAlert(
            QStringLiteral("Host Key Verification Failed After Save"),
            QStringLiteral(
                "The key was written to the trusted hosts file, but ssh-keygen could not find it immediately "
                "after saving. The connection was aborted to avoid a strict-checking failure in the SSH "
                "process.\n\nTry again. If the problem persists, check the known_hosts file at:\n"));
        trustLog(LogCategory::error,
                 QLatin1String("Host trust [") + env
                     + QLatin1String("]: ssh-keygen post-write verification FAILED for '") + hostPort
                     + QStringLiteral("' — connection aborted."));
        co_return HostTrustDecision::rejected;
    }

    // An empty list is possible when the listing step failed, so first() needs this test.
    // Otherwise the log shows the best-ranked key, such as "ED25519: SHA256:abc".
    const QString fingerprint = keyscan.parsedFingerprints.isEmpty()
        ? QStringLiteral("algorithm unknown")
        : keyscan.parsedFingerprints.first().algorithm + QLatin1String(": ") + keyscan.parsedFingerprints.first().hash;
    trustLog(LogCategory::activity,
             QLatin1String("Host trust [") + env + QStringLiteral("]: FIRST TRUST — '") + hostPort
                 + QLatin1String("' fingerprint accepted and pinned (") + fingerprint + QLatin1String(")."));
    co_return HostTrustDecision::trustedAndPinned;
}

} // namespace obre
