/*
 * Decides whether a terminal to a PROD host may open, asking for local authentication when the
 * policy wants it. There are two ways in that share the same rule, authenticator and refusal
 * record: a gate object, which moves between evaluating, approved and denied and signals each
 * change, and the authorize() coroutine, which keeps no state and answers true or false. In the
 * gate, approval is final, while a denial can be taken back to evaluating by tryAgain().
 */
#include "terminal/ProdTerminalGate.h"

#include "console/AppLogger.h"
#include "logging/AuditLogStore.h"
#include "platform/LocalAuthenticator.h"
#include "security/SecurityPolicy.h"

namespace obre {

namespace {

LocalAuthenticator &authenticatorOf(const ProdTerminalGate::Services &services)
{
    return services.authenticator ? *services.authenticator : LocalAuthenticator::shared();
}

// A refused gate attempt, where the user looks (the console) and in the audit log.
void recordRefusal(const Session &session, LocalAuthResult result, const ProdTerminalGate::Services &services)
{
    // Only an explicit cancel is recorded as cancelled; every other result that reaches this point
    // counts as denied.
    const bool cancelled = result == LocalAuthResult::Cancelled;
    const QString name = session.name.trimmed().isEmpty() ? session.host.trimmed() : session.name.trimmed();
    const QString message = QStringLiteral("PROD access to '%1' refused: %2")
                                .arg(name, cancelled ? QStringLiteral("authentication cancelled")
                                                     : QStringLiteral("authentication failed"));
    AppLogger::shared().warning(message, LogSource::security);
    AuditLogStore &audit = services.audit ? *services.audit : AuditLogStore::shared();
    audit.log(AuditCategory::security, QStringLiteral("prod_access_denied"), AuditSeverity::warning,
              AuditTargetType::session, session.id, session.name, session.sidebarGroupName(), std::nullopt,
              std::nullopt, message, {{QStringLiteral("host"), session.host.trimmed()}},
              cancelled ? AuditResult::cancelled : AuditResult::denied);
}

} // namespace

ProdTerminalGate::ProdTerminalGate(Session session, Services services, QObject *parent)
    : QObject(parent)
    , m_session(std::move(session))
    , m_services(services)
{
}

// All three conditions must hold: a remote session type, the PROD environment and a policy that
// asks. A null policy falls back to the built-in default.
bool ProdTerminalGate::needsAuthentication(const Session &session, const SecurityPolicy *policy)
{
    const bool remoteShell = session.type == SessionType::ssh || session.type == SessionType::telnet;
    const bool asks = policy ? policy->requireLocalAuthForProtected() : SecurityPolicy::requireLocalAuthForProtectedByDefault;
    return remoteShell && session.environment == EnvironmentID::prod && asks;
}

QString ProdTerminalGate::authenticationReason(const Session &session)
{
    return QStringLiteral("Open a PROD terminal to %1").arg(session.host.trimmed());
}

// User "ops", host "db1" and port 2222 give "ops@db1:2222"; port 22 or an unset port of 0 is left
// off. A session named like its host uses the host wording, so that the prompt does not say the
// same thing twice.
QString ProdTerminalGate::fileAccessReason(const Session &session)
{
    const QString host = session.host.trimmed();
    const QString user = session.username.trimmed();
    QString target = user.isEmpty() ? host : user + u'@' + host;
    if (session.port > 0 && session.port != 22)
        target += u':' + QString::number(session.port);
    const QString name = session.name.trimmed();
    return name.isEmpty() || name == host ? QStringLiteral("Open the files of PROD host %1").arg(target)
                                          : QStringLiteral("Open the files of PROD session '%1' (%2)").arg(name, target);
}

QString ProdTerminalGate::message() const
{
    switch (m_state) {
    case GateState::evaluating:
        return QStringLiteral("Authenticating…");
    case GateState::denied:
        return QStringLiteral("PROD authentication required");
    case GateState::approved:
        break;
    }
    return {};
}

// The new state is stored before the signal goes out, so a slot that reads gateState() or
// message() sees the new value.
void ProdTerminalGate::setState(GateState state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit gateStateChanged(state);
}

// May be called repeatedly, for instance each time the view is shown: a decided gate or a running
// prompt makes it return at once, so there are never two prompts for one gate.
void ProdTerminalGate::evaluate()
{
    if (m_state != GateState::evaluating || m_evaluationRunning)
        return;
    if (!needsAuthentication(m_session, m_services.policy)) {
        setState(GateState::approved);
        return;
    }
    // Set before the request starts, so that an answer arriving at once clears the flag instead of
    // having it set again afterwards.
    m_evaluationRunning = true;
    // Passing this as the context ties the callback to the gate: if the gate is destroyed while
    // the prompt is open, the callback is not run.
    QCoro::connect(authenticatorOf(m_services).authenticate(authenticationReason(m_session)), this,
                   [this](LocalAuthResult result) {
                       // Cleared before setState(), because a slot on the signal may call
                       // tryAgain() directly; with the flag still set, evaluate() would return and
                       // the gate would stay in evaluating.
                       m_evaluationRunning = false;
                       if (result != LocalAuthResult::Allowed)
                           recordRefusal(m_session, result, m_services);
                       setState(result == LocalAuthResult::Allowed ? GateState::approved : GateState::denied);
                   });
}

void ProdTerminalGate::tryAgain()
{
    if (m_state != GateState::denied)
        return;
    // The state must change first, since evaluate() does nothing while the gate is denied.
    setState(GateState::evaluating);
    evaluate();
}

// The arguments are taken by value because the coroutine is suspended while the prompt is open and
// needs them afterwards, when the caller's own objects may be gone.
QCoro::Task<bool> ProdTerminalGate::authorize(Session session, TerminalGateDisplay display, Services services,
                                              QString reason)
{
    if (!needsAuthentication(session, services.policy))
        co_return true;
    // Chosen before the await: GCC mishandles a temporary of a conditional inside one.
    if (reason.isEmpty())
        reason = authenticationReason(session);
    const LocalAuthResult result = co_await authenticatorOf(services).authenticate(reason);
    if (result == LocalAuthResult::Allowed)
        co_return true;
    recordRefusal(session, result, services);
    // The display may come without a write function. The text is coloured red and reset by escape
    // sequences, and ends in "\r\n" so that the next output starts at the left edge.
    if (display.write)
        display.write(QStringLiteral("\033[31m• PROD authentication required\033[0m\r\n"));
    co_return false;
}

} // namespace obre

#include "moc_ProdTerminalGate.cpp"
