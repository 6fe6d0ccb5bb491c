#include "terminal/SSHConnectGate.h"

#include "core/Diagnostics.h"
#include "model/Session.h"
#include "terminal/ReachabilityCoordinator.h"
#include "terminal/SSHReachabilityVerifier.h"

#include <QPointer>

namespace obre {

namespace {

// Stored hosts may come from other people (shared inventory, imports): control characters in
// them must not reach the terminal emulator or the developer's console as escape sequences.
QString withoutControls(QString text)
{
    for (QChar &c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            c = QChar(0xFFFD);
    }
    return text;
}

} // namespace

bool SSHConnectGate::applies(const Session &session)
{
    return session.type == SessionType::ssh;
}

QString SSHConnectGate::verifyingText(const QString &host)
{
    return QStringLiteral("\033[36m• Verifying reachability of %1…\033[0m\r\n").arg(withoutControls(host));
}

QString SSHConnectGate::skippedText(const QString &host, const QString &reason)
{
    return QStringLiteral("\033[31m• Skipped connect — %1 is unreachable.\033[0m\r\n"
                          "  %2\r\n"
                          "  Close this tab and reopen when reachability is restored.\r\n")
        .arg(withoutControls(host), withoutControls(reason));
}

QCoro::Task<SSHConnectGate::Outcome> SSHConnectGate::run(Session session, TerminalGateDisplay display, QObject *owner,
                                                         QString pathTag, ReachabilityCoordinator *coordinator)
{
    Q_ASSERT(coordinator);
    ReachabilityCoordinator &reachability = *coordinator;
    const QPointer<QObject> terminal(owner);
    const QString shortId = session.id.toString(QUuid::WithoutBraces).toUpper().left(8);
    const QString host = withoutControls(session.host);

    if (display.write)
        display.write(verifyingText(session.host));
    reachability.registerVerifier(SSHReachabilityVerifier::forSession(session), owner);
    diagnostic(u"SSH-Gate", QStringLiteral("awaiting verdict id=%1 host=%2 path=%3").arg(shortId, host, pathTag));

    std::optional<QString> reason = co_await reachability.verdict(session.id, verdictTimeoutSeconds);
    if (reason)
        reason = withoutControls(*reason);

    const bool shown = terminal && (!display.isInWindow || display.isInWindow());
    if (!shown) {
        diagnostic(u"SSH-Gate", QStringLiteral("aborting id=%1 reason=tv-detached path=%2").arg(shortId, pathTag));
        co_return Outcome::aborted;
    }
    if (!reason) {
        diagnostic(u"SSH-Gate", QStringLiteral("allowed id=%1 host=%2 path=%3").arg(shortId, host, pathTag));
        co_return Outcome::allowed;
    }
    diagnostic(u"SSH-Gate",
               QStringLiteral("blocked id=%1 host=%2 reason=%3 path=%4").arg(shortId, host, *reason, pathTag));
    if (display.write)
        display.write(skippedText(host, *reason));
    diagnostic(u"SSH-Gate", QStringLiteral("skipped id=%1 host=%2 reason=%3").arg(shortId, host, *reason));
    co_return Outcome::blocked;
}

} // namespace obre
