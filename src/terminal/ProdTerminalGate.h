#pragma once

#include "model/Session.h"
#include "terminal/TerminalGateDisplay.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

namespace obre {

class AuditLogStore;
class LocalAuthenticator;
class SecurityPolicy;

struct ProdGateServices {
    SecurityPolicy *policy = nullptr;            // none: the policy's defaults (PROD asks)
    LocalAuthenticator *authenticator = nullptr; // none: the shared authenticator
    AuditLogStore *audit = nullptr;              // none: the shared audit log
};

// Stands in front of a terminal tab and decides whether it may open: a remote session in
// PROD needs the operator's local authentication first while the policy asks for it; every
// other terminal opens at once. The tab's view shows message() until the state is approved.
// Every refused or cancelled authentication is written to the audit log and the console.
class ProdTerminalGate : public QObject {
    Q_OBJECT
public:
    using Services = ProdGateServices;
    enum class GateState { evaluating, approved, denied };

    // Starts in `evaluating`; the view calls evaluate() when the gate comes on screen.
    explicit ProdTerminalGate(Session session, Services services = {}, QObject *parent = nullptr);

    GateState gateState() const { return m_state; }
    const Session &session() const { return m_session; }
    // "Authenticating…" while evaluating, "PROD authentication required" when denied.
    QString message() const;

    // Starts one evaluation when evaluating and none is running.
    void evaluate();
    // "Try Again": from denied back to evaluating, and evaluates.
    void tryAgain();

    // Whether opening this session asks for local authentication. Telnet runs ssh to its
    // host just as SSH does, so both are held; a local shell is not.
    static bool needsAuthentication(const Session &session, const SecurityPolicy *policy);
    static QString authenticationReason(const Session &session);
    // What the file browser of a PROD session asks before it reads or changes its files:
    // the session by name and where it connects.
    static QString fileAccessReason(const Session &session);

    // For terminals without the gate's overlay: asks when needed and answers whether the
    // terminal may open; a refusal is written into the terminal. `reason` replaces the
    // terminal's one for other work on the session.
    static QCoro::Task<bool> authorize(Session session, TerminalGateDisplay display, Services services = {},
                                       QString reason = {});

signals:
    void gateStateChanged(obre::ProdTerminalGate::GateState state);

private:
    void setState(GateState state);

    Session m_session;
    Services m_services;
    GateState m_state = GateState::evaluating;
    bool m_evaluationRunning = false;
};

} // namespace obre
