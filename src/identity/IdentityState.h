#pragma once

#include "identity/AuthSessionKeychain.h"
#include "identity/IdentityRecords.h"
#include "identity/IdentityVocabulary.h"
#include "identity/PKCEPair.h"
#include "identity/SupabaseAuthClient.h"
#include "identity/WebAuthBroker.h"

#include <QCoroTask>
#include <QDateTime>
#include <QLoggingCategory>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace obre {

// Where the identity state writes its log lines.
using IdentityLogger = const QLoggingCategory &(*)();

// The step lines of one interactive sign-in. Lines carry lengths and presence flags, never
// a token, code, verifier, challenge or key. Each step also goes to the identity state's log.
class SignInDiagnostics {
public:
    SignInDiagnostics(OBREOAuthProvider provider, IdentityLogger logger) : m_logger(logger), m_provider(provider) {}

    void record(const QString &step, const QString &detail);
    const QStringList &lines() const { return m_lines; }
    OBREOAuthProvider provider() const { return m_provider; }

private:
    IdentityLogger m_logger;
    OBREOAuthProvider m_provider;
    QStringList m_lines;
};

// Whether the operator is signed in, and as whom. One per process, on the UI thread; its
// phase is the window gate.
class OBREIdentityState : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    enum class SignedOutReason { coldStart, userSignedOut, userCancelled, sessionRefreshFailed, membershipRevoked };

    struct AuthenticationFailure {
        enum class Kind { backendError, internalError, noMembership };
        Kind kind = Kind::internalError;
        QString text;

        QString description() const;
        bool operator==(const AuthenticationFailure &) const = default;
    };

    struct Phase {
        enum class Kind { notConfigured, signedOut, authenticated, failed, checking, authenticating };
        Kind kind = Kind::checking;
        QString message;                            // notConfigured
        SignedOutReason reason = SignedOutReason::coldStart; // signedOut
        std::optional<OBREIdentitySession> session; // authenticated
        AuthenticationFailure failure;              // failed

        static Phase notConfigured(QString message) { return {Kind::notConfigured, std::move(message), {}, {}, {}}; }
        static Phase signedOut(SignedOutReason reason) { return {Kind::signedOut, {}, reason, {}, {}}; }
        static Phase authenticated(OBREIdentitySession session) { return {Kind::authenticated, {}, {}, std::move(session), {}}; }
        static Phase failed(AuthenticationFailure failure) { return {Kind::failed, {}, {}, {}, std::move(failure)}; }
        static Phase checking() { return {Kind::checking, {}, {}, {}, {}}; }
        static Phase authenticating() { return {Kind::authenticating, {}, {}, {}, {}}; }
    };

    // The program's state: reads the backend settings and restores the stored session.
    explicit OBREIdentityState(QObject *parent = nullptr);
    // For tests: everything given, no settings read, no restore started; its log lines go to
    // the "identity.test" category.
    OBREIdentityState(std::unique_ptr<SupabaseAuthClient> authClient, OBREAuthSessionKeychain keychain,
                      WebAuthBroker *broker, Clock clock, Phase initialPhase, QObject *parent = nullptr);
    ~OBREIdentityState() override;

    const Phase &phase() const { return m_phase; }
    QString diagnostics() const { return m_diagnostics; }
    bool isAuthenticated() const { return m_phase.kind == Phase::Kind::authenticated; }
    bool isBusy() const { return m_phase.kind == Phase::Kind::checking || m_phase.kind == Phase::Kind::authenticating; }
    const OBREIdentitySession *session() const { return m_phase.session ? &*m_phase.session : nullptr; }

    SupabaseAuthClient *authClient() const { return m_authClient.get(); }
    WebAuthBroker &broker() const { return *m_broker; }
    const OBREAuthSessionKeychain &keychain() const { return m_keychain; }

    QCoro::Task<> signIn(OBREOAuthProvider provider);
    // For tests: where the proof key of each sign-in attempt takes its random bytes.
    void setRandomSource(PKCEPair::RandomSource source) { m_randomSource = std::move(source); }
    // Ends signed out whatever fails on the way.
    QCoro::Task<> signOut();
    // Gives up on a sign-in whose browser page the user left.
    void cancelSignIn() { m_broker->cancel(); }
    // An "obre://auth/callback?…" address handed over by a second start of the program.
    bool handleCallbackURL(const QUrl &url) { return m_broker->handleCallbackURL(url); }

    // The access token for the next backend call, refreshed first when 30 seconds or less of
    // it remain. Beyond the launch restore's refresh: without it every shared-inventory write
    // after the token's hour would be refused and the operator's changes would not reach the
    // backend until the next start. Nothing when not signed in, or when the refresh was refused (the state then
    // returns to the sign-in screen with the reason).
    QCoro::Task<std::optional<QString>> validAccessToken();
    // A backend call was refused with the current token (401): one refresh, else sign-in.
    QCoro::Task<std::optional<QString>> accessTokenRejected();

    static QString describe(SignedOutReason reason);
    // Why a sign-in attempt failed before it began: no random bytes for its proof key.
    static const QString pkceUnavailableMessage;

    // Restores the stored session (refreshing it when 30 seconds or less remain). The
    // program's constructor starts it once; tests start it on a state they built.
    QCoro::Task<> restoreSession();

signals:
    void phaseChanged();
    void diagnosticsChanged();
    // Emitted before the phase leaves authenticated: everything the signed-in user started
    // (terminals, tunnels, forwards, desktops, runbook terminals, scheduler) stops here.
    void sessionEnding();
    // The authenticated session got fresh tokens; the phase stays authenticated.
    void sessionRenewed();
    // Internal: a refresh in flight has ended, one way or the other.
    void sessionRenewedOrEnded();

private:
    void setPhase(Phase phase);
    void publish(const SignInDiagnostics &diagnostics);
    QDateTime now() const { return m_clock(); }
    StoredAuthSession storedFrom(const SupabaseTokenResponse &response) const;

    QCoro::Task<> completeSignIn(QString code, QString verifier, std::shared_ptr<SignInDiagnostics> diagnostics);
    QCoro::Task<> materializeSession(StoredAuthSession stored, SupabaseTokenResponse response,
                                     std::shared_ptr<SignInDiagnostics> diagnostics);
    // False when the session could not be built (the restore then drops it).
    QCoro::Task<bool> materializeRestoredSession(StoredAuthSession stored, SupabaseTokenResponse response);
    QCoro::Task<std::optional<QString>> refreshNow(bool force);

    struct BuildResult;
    BuildResult buildSession(const OBREUserRow &userRow, const std::optional<OrganizationRow> &organization,
                             const std::optional<MembershipWithOrgRow> &membership,
                             const StoredAuthSession &stored) const;
    OBREUserRow fallbackRow(const SupabaseAuthUser &user) const;

    // Keychain calls block on the Secret Service: they run on a worker thread.
    QCoro::Task<std::expected<std::optional<StoredAuthSession>, OBREAuthSessionKeychainError>> loadStored();
    QCoro::Task<std::expected<void, OBREAuthSessionKeychainError>> saveStored(StoredAuthSession session);
    QCoro::Task<std::expected<void, OBREAuthSessionKeychainError>> removeStored();

    QNetworkAccessManager *m_network = nullptr;
    std::unique_ptr<SupabaseAuthClient> m_authClient;
    OBREAuthSessionKeychain m_keychain;
    WebAuthBroker *m_broker;
    Clock m_clock;
    IdentityLogger m_logger;
    PKCEPair::RandomSource m_randomSource = PKCEPair::systemRandom;
    Phase m_phase;
    QString m_diagnostics;
    // The tokens behind the authenticated session; memory only.
    std::optional<StoredAuthSession> m_stored;
    bool m_endingAnnounced = false;
    bool m_refreshing = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace obre
