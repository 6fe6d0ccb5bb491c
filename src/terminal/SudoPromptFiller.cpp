/*
 * Watches decoded terminal output for password prompts and answers sudo's with the stored
 * password. handle() classifies each chunk, applies the refusals in order and, if a credential
 * exists, starts the fill() coroutine; otherwise it may offer to save one. m_state leaves idle
 * before the coroutine starts and returns to idle when it ends, so one fill runs at a time. fill()
 * suspends twice, for the credential and for a short delay, and checks the screen again before it
 * types.
 */
#include "terminal/SudoPromptFiller.h"

#include "core/Diagnostics.h"
#include "security/ArgumentValidator.h"
#include "security/KeychainCredentialStore.h"

#include <QCoro/QCoroTimer>

namespace obre {

namespace {

// "[SUDO-AUTH]" lines; the console log shows them under security.
void sudoAuthLine(const QString &text, QtMsgType level = QtInfoMsg)
{
    diagnostic(lcDiagnostics(), level, u"SUDO-AUTH", text);
}

QLatin1String flag(bool value)
{
    return QLatin1String(value ? "true" : "false");
}

} // namespace

SudoPromptFiller::SudoPromptFiller(SessionTerminal &terminal, KeychainCredentialStore &store, QObject *parent)
    : QObject(parent)
    , m_terminal(terminal)
    , m_terminalLifetime(terminal.lifetime())
    , m_store(store)
{
}

// Sets *blocked only when it returns nothing, so the reason may be read only then. Host and user
// come trimmed from the saved session, never from terminal output.
std::optional<SudoPromptFiller::Scope> SudoPromptFiller::resolveScope(QString *blocked) const
{
    if (!m_session || m_session->type == SessionType::local || m_session->host.trimmed().isEmpty()
        || m_session->username.trimmed().isEmpty()) {
        *blocked = QStringLiteral("no-runtime-scope");
        return std::nullopt;
    }
    // The operator may have moved to another machine; the password of the saved host must not
    // follow. The stack can only say so, never name the host a password is for.
    if (contextStack) {
        // Without a callback, or with a callback that returns no stack, there is no hint and the
        // saved scope stands.
        if (const auto stack = contextStack(); stack && !stack->nested.isEmpty()) {
            *blocked = QStringLiteral("nested-runtime-host");
            return std::nullopt;
        }
    }
    const auto port = ArgumentValidator::sessionPort(*m_session);
    if (!port) {
        *blocked = QStringLiteral("no-runtime-scope");
        return std::nullopt;
    }
    return Scope{m_session->host.trimmed(), m_session->username.trimmed(), *port};
}

// Only writes the log line; resetting the detector and changing the state are left to the caller.
void SudoPromptFiller::decide(SudoPromptKind kind, const std::optional<Scope> &scope, bool allowed,
                              const QString &reason)
{
    sudoAuthLine(QStringLiteral("promptType=") + logName(kind)
                 + QStringLiteral(" credentialType=sudo biometricAvailable=") + flag(scope.has_value())
                 + QStringLiteral(" alternateScreen=") + flag(m_terminal.isAlternateScreen())
                 + QStringLiteral(" allowed=") + flag(allowed) + QStringLiteral(" blockReason=")
                 + (allowed ? QStringLiteral("-") : reason) + QStringLiteral(" cacheHit=false"));
}

void SudoPromptFiller::handle(const QString &chunk)
{
    if (m_terminal.isRunbookDriving() || m_state != State::idle) {
        // The detector is still fed so that its window stays current: a prompt that came during a
        // fill can be recognised with the next chunk once the state is idle.
        m_detector.detect(chunk);
        return;
    }
    const SudoPromptKind kind = m_detector.detect(chunk);
    if (kind == SudoPromptKind::none)
        return;
    QString blocked;
    const std::optional<Scope> scope = resolveScope(&blocked);
    if (kind != SudoPromptKind::sudo) {
        decide(kind, scope, false, blockReason(kind));
        // Without the reset the prompt would stay in the window and be classified again with every
        // following chunk.
        m_detector.reset();
        return;
    }
    // Reads this chunk alone, while the kind comes from the whole window. A prompt split over two
    // chunks gives an empty name, which passes the check below; fill() compares the user on the
    // screen line before typing.
    const QString promptUser = SudoPromptDetector::promptUser(chunk);
    const auto reject = [&](const QString &reason) {
        decide(kind, scope, false, reason);
        m_detector.reset();
    };
    if (m_terminal.isAlternateScreen())
        return reject(QStringLiteral("alternate-screen"));
    if (!scope)
        return reject(blocked);
    // sudo asks for the password of the user who runs it; another name means another account
    // or another machine than the saved session's.
    if (!promptUser.isEmpty() && promptUser != scope->user)
        return reject(QStringLiteral("prompt-user-mismatch"));
    // With the last accepted prompt at 0 ms, one at 2000 ms is refused and one at 2500 ms goes
    // through. A refusal here leaves m_lastPromptAt alone, so repeated prompts don't extend the
    // wait.
    const QDateTime now = clock();
    if (m_lastPromptAt && m_lastPromptAt->msecsTo(now) < debounceMs)
        return reject(QStringLiteral("debounce"));
    if (m_store.exists(scope->host, scope->port, scope->user)) {
        m_lastPromptAt = now;
        // Set before fill() is called, since the coroutine runs at once up to its first suspension
        // and sets the state back itself.
        m_state = State::awaitingBiometric;
        m_detector.reset();
        decide(kind, scope, true, {});
        QCoro::connect(fill(*scope), this, [] {});
        return;
    }
    reject(QStringLiteral("no-sudo-credential"));
    // A prompt with nothing stored starts the debounce period too.
    m_lastPromptAt = now;
    // The port is not part of the key, so sessions on two ports of one host share a single offer
    // per user.
    const QString key = scope->host + QLatin1Char('|') + scope->user;
    if (!m_saveOffered.contains(key)) {
        m_saveOffered.insert(key);
        if (offerSave)
            offerSave(*scope);
    }
}

// Takes the scope by value: the coroutine outlives handle(), and a reference to the caller's scope
// would dangle after the first suspension.
QCoro::Task<> SudoPromptFiller::fill(Scope scope)
{
    // The filler may be destroyed during either co_await, so this pointer is checked after each
    // one before any member is touched.
    const QPointer<SudoPromptFiller> self(this);
    diagnostic(u"BIO",
               QStringLiteral("entering load host=") + scope.host + QStringLiteral(" type=sudo (SudoPromptFiller)"));
    const QString reason = QStringLiteral("sudo on ") + scope.host;
    auto loaded = co_await m_store.load(scope.host, scope.port, scope.user, CredentialType::sudo, reason);
    if (!self)
        co_return;
    if (!loaded) {
        const auto kind = loaded.error().kind;
        sudoAuthLine(QStringLiteral("biometric=")
                     + (kind == KeychainCredentialError::Kind::authenticationCancelled ? QStringLiteral("cancelled")
                                                                                       : QStringLiteral("failed")));
        // A cancelled or failed read ends the fill, and the operator can still type the password
        // by hand.
        m_state = State::idle;
        co_return;
    }
    m_state = State::injecting;
    sudoAuthLine(QStringLiteral("biometric=success injecting=true"));
    const std::chrono::milliseconds delay(injectDelayMs);
    co_await QCoro::sleepFor(delay);
    if (!self)
        co_return;
    // The operator may have answered, cancelled or left the prompt meanwhile: a password typed
    // into whatever is there now would land on a command line.
    if (m_terminalLifetime && !m_terminal.isAlternateScreen()
        && SudoPromptDetector::isSudoPrompt(m_terminal.lastScreenLine())
        && SudoPromptDetector::promptUser(m_terminal.lastScreenLine()) == scope.user) {
        // The newline submits the password as the Enter key would.
        m_terminal.sendToChild(loaded->value.toUtf8() + '\n');
    } else {
        sudoAuthLine(QStringLiteral("inject=skipped reason=prompt-gone"));
    }
    loaded->value.fill(QLatin1Char('\0'));
    m_state = State::idle;
}

// Stores the password for later prompts and types nothing into the current one. No value means
// declined and is logged; an empty password is dropped without a log line.
void SudoPromptFiller::completeSaveOffer(const Scope &scope, const std::optional<QString> &password)
{
    if (!password) {
        sudoAuthLine(QStringLiteral("save-offer=declined"));
        return;
    }
    if (password->isEmpty())
        return;
    if (m_store.save(scope.host, scope.port, scope.user, *password))
        sudoAuthLine(QStringLiteral("save-offer=saved credentialType=sudo"));
    else
        sudoAuthLine(QStringLiteral("save-offer=failed"), QtCriticalMsg);
}

} // namespace obre

#include "moc_SudoPromptFiller.cpp"
