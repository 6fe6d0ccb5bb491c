/*
 * Turns a failed target's stderr into a title, an explanation and a remedy for the failure card.
 * stderrText picks the stderr lines out of the stream, diagnoseStderr matches them against known
 * ssh, sudo and shell messages, and failureActionLabel maps the resulting title to a button label,
 * which failureActionLeavesRetry then reads. The steps are tied together by exact strings, and
 * nothing is kept between calls.
 */
#include "runbooks/workbench/RunbookStderrDiagnosis.h"

#include "core/BlankText.h"

#include <QStringList>

namespace obre {

namespace {

// These titles serve as keys as well as text: diagnoseStderr returns them and failureActionLabel
// compares against them, so both have to use the same constants or the button disappears.
const QString changedKeyTitle = QStringLiteral("SSH host key changed");
const QString untrustedKeyTitle = QStringLiteral("SSH host key not trusted");
const QString terminalTitle = QStringLiteral("Step needs an interactive terminal");
const QString authTitle = QStringLiteral("Authentication rejected");
const QString unreachableTitle = QStringLiteral("Host unreachable");
const QString notFoundTitle = QStringLiteral("Command not found on target");

bool containsAny(const QString &text, std::initializer_list<const char16_t *> needles)
{
    for (const char16_t *needle : needles)
        if (text.contains(QStringView(needle)))
            return true;
    return false;
}

} // namespace

QString stderrText(const QList<RunbookStreamLine> &lines)
{
    QStringList parts;
    for (const RunbookStreamLine &line : lines)
        if (line.stream == RunbookStreamLine::Stream::stdErr)
            parts << line.line;
    return parts.join(u'\n');
}

StderrDiagnosis diagnoseStderr(const QString &text)
{
    // The text is matched in lower case, so every needle below must be lower case too. The first
    // match wins, which makes the order of the tests part of the result when a log holds several
    // messages.
    const QString lower = text.toLower();
    const StderrDiagnosis changedKey{
        changedKeyTitle,
        QStringLiteral("The target's host key has changed since it was recorded in obre_known_hosts. Runs trust a "
                       "host on first connect (accept-new) and verify it strictly afterwards, so the host was "
                       "reinstalled or re-keyed, or someone is intercepting the connection."),
        QStringLiteral("Check the host's new key with its administrator, then remove its old entry from "
                       "obre_known_hosts before running again.")};
    // Runs connect with first-connect trust (accept-new): an unknown key is recorded, so a
    // refused key is one that differs from the recorded one. Running again cannot fix that, and
    // trusting it blindly would defeat the check. Only ssh's own "no key is known" (a strict
    // setting elsewhere) is a key that was never recorded.
    if (lower.contains(u"remote host identification has changed"))
        return changedKey;
    if (containsAny(lower, {u"no ed25519 host key is known", u"no rsa host key is known"}))
        return {untrustedKeyTitle,
                QStringLiteral("The target's host key wasn't in obre_known_hosts. Obre now uses first-connect trust "
                               "(accept-new) — retry the run and the key will be recorded, then subsequent runs will "
                               "verify strictly."),
                QStringLiteral("Click Run again to accept the host key on first connect.")};
    // The general message alone means a changed key. Beside "host key is known" for a key type not
    // listed above, it is left to the later tests, since that key was never recorded.
    if (lower.contains(u"host key verification failed") && !lower.contains(u"host key is known"))
        return changedKey;
    // Needs "sudo:" beside the two looser phrases, as other programs may print them too. It comes
    // before the authentication test, so a log with both messages is told as a missing terminal.
    if (lower.contains(u"a terminal is required to read the password")
        || (lower.contains(u"sudo:") && containsAny(lower, {u"password is required", u"no tty present"})))
        return {terminalTitle,
                QStringLiteral("sudo (or another command) prompted for a password. The runbook driver runs SSH "
                               "without a PTY, so the remote shell has no terminal to prompt against. This is NOT an "
                               "SSH authentication failure — the connection to the host succeeded."),
                QStringLiteral("Open the SSH tab and run the interactive command there, or rewrite the step to run "
                               "non-interactively (NOPASSWD sudoers, key-based auth, or a non-prompt equivalent).")};
    // "Permission denied" alone is also what a shell prints for a file it may not open, so a login
    // method must be named too: "Permission denied (publickey,password)" matches, "cat:
    // /etc/shadow: Permission denied" does not.
    if (lower.contains(u"permission denied") && containsAny(lower, {u"publickey", u"password"}))
        return {authTitle,
                QStringLiteral("The SSH server refused the credentials Obre offered. Confirm the session's username, "
                               "key, or password in the Sessions inspector."),
                QStringLiteral("Re-authenticate in the SSH panel below, then click Retry Step.")};
    if (containsAny(lower, {u"connection timed out", u"no route to host", u"network is unreachable"}))
        return {unreachableTitle,
                QStringLiteral("The SSH transport couldn't reach the target. Check that the host is up, the port is "
                               "open, and any tunnels are still connected."),
                QStringLiteral("Ping the host or open a Terminal session to verify reachability.")};
    if (lower.contains(u"command not found"))
        return {notFoundTitle,
                QStringLiteral("The step's script referenced a binary that isn't on the remote host's PATH."),
                QStringLiteral("Adjust the script or install the missing tool on the host.")};
    // With no known message there is no remedy to offer, and failureActionLabel gives no button
    // for this title.
    return {QStringLiteral("Step failed"), QStringLiteral("The step exited non-zero. Scan the log below for details."),
            std::nullopt};
}

StderrDiagnosis refusalDiagnosis(const RunbookRunRefusal &refusal)
{
    return {refusal.heading, refusal.reason, std::nullopt};
}

// Takes the first piece between full stops that is not empty, then puts one stop back: ". Stopped.
// Try again" skips the empty start and gives "Stopped." from the second piece.
QString firstSentence(const QString &text)
{
    QString first = text;
    for (const QString &piece : text.split(u'.')) {
        if (!piece.isEmpty()) {
            first = piece;
            break;
        }
    }
    return trimSpacesAndTabs(first) + u'.';
}

// A changed host key gets no label on purpose of its diagnosis: running again cannot cure it. A
// missing command and the general failure have none either.
std::optional<QString> failureActionLabel(const QString &title)
{
    if (title == untrustedKeyTitle)
        return QStringLiteral("Retry & trust");
    if (title == terminalTitle)
        return QStringLiteral("Open SSH tab");
    if (title == authTitle)
        return QStringLiteral("Re-authenticate");
    if (title == unreachableTitle)
        return QStringLiteral("Back to workspace");
    return std::nullopt;
}

// Compares the labels word for word with those failureActionLabel returns, so a label reworded
// there must be reworded here.
bool failureActionLeavesRetry(const QString &label)
{
    return label == u"Re-authenticate" || label == u"Open SSH tab";
}

} // namespace obre
