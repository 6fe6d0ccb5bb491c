/*
 * Runs the signed-in state: restores a stored session at start, hands out access tokens, refreshes
 * them when they run low, and signs out. The work is done in coroutines on the object's own
 * thread, with keychain calls sent to a worker pool. Other code can run during each wait, even the
 * destructor, so a coroutine checks a shared alive flag after waiting and before it touches a
 * member again. Changes from one kind of phase to another go through setPhase, which announces the
 * end of a session and drops its tokens from memory. A refresh instead edits the authenticated
 * session in place.
 */
#include "identity/IdentityState.h"

#include "core/BackgroundPool.h"
#include "identity/IdentityLog.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QNetworkAccessManager>
#include <QtConcurrent/QtConcurrentRun>

namespace obre {

void SignInDiagnostics::record(const QString &step, const QString &detail)
{
    // The three texts go in through one arg() call, so a "%1" inside a step or detail is printed
    // as it stands and not replaced.
    qCInfo(m_logger).noquote() << QStringLiteral("[oauth/%1] %2 \u2014 %3").arg(toRaw(m_provider), step, detail);
    // The kept line leaves out the provider, which the log line has: "[step] detail" here,
    // "[oauth/google] step" there.
    m_lines << QLatin1Char('[') + step + QStringLiteral("] ") + detail;
}

QString OBREIdentityState::AuthenticationFailure::description() const
{
    switch (kind) {
    case Kind::backendError: return QStringLiteral("Authentication failed: ") + text;
    case Kind::internalError: return QStringLiteral("Sign-in failed: ") + text;
    case Kind::noMembership:
        return QStringLiteral("This build requires organization membership. Contact your OBRE administrator.");
    }
    // Reached only by a value outside the enum; each named kind returns above.
    return {};
}

QString OBREIdentityState::describe(SignedOutReason reason)
{
    switch (reason) {
    // An ordinary start without a session has nothing to explain, so its text is empty.
    case SignedOutReason::coldStart: return {};
    case SignedOutReason::userSignedOut: return QStringLiteral("You are signed out.");
    case SignedOutReason::userCancelled: return QStringLiteral("Sign-in was cancelled.");
    case SignedOutReason::sessionRefreshFailed: return QStringLiteral("Your session expired. Please sign in again.");
    case SignedOutReason::membershipRevoked: return QStringLiteral("Your organization membership has been revoked.");
    }
    return {};
}

OBREIdentityState::OBREIdentityState(QObject *parent)
    : QObject(parent),
      m_network(new QNetworkAccessManager(this)),
      m_broker(new WebAuthBroker({}, this)),
      m_clock([] { return QDateTime::currentDateTimeUtc(); }),
      m_logger(&lcIdentity)
{
    const auto configuration = OBREBackendConfiguration::load();
    if (!configuration) {
        // m_authClient stays null on this path. The coroutines that talk to the backend test for
        // that before using it.
        m_phase = Phase::notConfigured(configuration.error().description());
        return;
    }
    m_authClient = std::make_unique<SupabaseAuthClient>(*configuration, m_network);
    // Set directly and not through setPhase: nothing can be connected to the signals while the
    // constructor runs.
    m_phase = Phase::checking();
    // Must come last, since the coroutine starts running at once and needs the client and the
    // phase in place. The dropped task does not stop it.
    restoreSession();
}

// Starting in an authenticated phase leaves m_stored empty, so validAccessToken() returns nothing
// on such a state until tokens are stored in it.
OBREIdentityState::OBREIdentityState(std::unique_ptr<SupabaseAuthClient> authClient, OBREAuthSessionKeychain keychain,
                                     WebAuthBroker *broker, Clock clock, Phase initialPhase, QObject *parent)
    : QObject(parent),
      m_authClient(std::move(authClient)),
      m_keychain(std::move(keychain)),
      m_broker(broker ? broker : new WebAuthBroker({}, this)),
      m_clock(std::move(clock)),
      m_logger(&lcIdentityTest),
      m_phase(std::move(initialPhase))
{
}

// Suspended coroutines share ownership of this flag, so they can still read it after the object is
// gone and leave without touching a member.
OBREIdentityState::~OBREIdentityState()
{
    *m_alive = false;
}

void OBREIdentityState::setPhase(Phase phase)
{
    // The signal goes out before m_phase changes, so listeners can still read the session that is
    // ending. signOut() may have sent it already; m_endingAnnounced then keeps it from going out
    // twice.
    const bool leaving = m_phase.kind == Phase::Kind::authenticated && phase.kind != Phase::Kind::authenticated;
    if (leaving && !m_endingAnnounced)
        emit sessionEnding();
    // Cleared on every change of phase, so the next session announces its own end.
    m_endingAnnounced = false;
    if (phase.kind != Phase::Kind::authenticated)
        m_stored.reset();
    m_phase = std::move(phase);
    emit phaseChanged();
}

void OBREIdentityState::publish(const SignInDiagnostics &diagnostics)
{
    // Replaces the whole text with the lines so far; nothing is appended to an earlier attempt's
    // text.
    m_diagnostics = diagnostics.lines().join(QLatin1Char('\n'));
    emit diagnosticsChanged();
}

StoredAuthSession OBREIdentityState::storedFrom(const SupabaseTokenResponse &response) const
{
    // Turns a lifetime in seconds into a point in time: expires_in 3600 received at 12:00:00 is
    // stored as 13:00:00. Call it as soon as the response arrives, or the expiry comes out too
    // late.
    return {response.user.id, response.access_token, response.refresh_token, now().addSecs(response.expires_in)};
}

namespace {
// These helpers take the keychain by value, so the worker has its own copy and does not depend on
// the identity state living on.
std::expected<std::optional<StoredAuthSession>, OBREAuthSessionKeychainError> loadOnWorker(OBREAuthSessionKeychain keychain)
{
    return keychain.load();
}
std::expected<void, OBREAuthSessionKeychainError> saveOnWorker(OBREAuthSessionKeychain keychain, StoredAuthSession session)
{
    return keychain.save(session);
}
std::expected<void, OBREAuthSessionKeychainError> removeOnWorker(OBREAuthSessionKeychain keychain)
{
    return keychain.remove();
}
} // namespace

QCoro::Task<std::expected<std::optional<StoredAuthSession>, OBREAuthSessionKeychainError>> OBREIdentityState::loadStored()
{
    // Waits without blocking the UI thread. No member is used after the wait here or in the two
    // functions below, so the alive check is left to the caller.
    auto awaited = co_await QtConcurrent::run(backgroundPool(), &loadOnWorker, m_keychain);
    co_return awaited;
}

QCoro::Task<std::expected<void, OBREAuthSessionKeychainError>> OBREIdentityState::saveStored(StoredAuthSession session)
{
    auto awaited = co_await QtConcurrent::run(backgroundPool(), &saveOnWorker, m_keychain, session);
    co_return awaited;
}

QCoro::Task<std::expected<void, OBREAuthSessionKeychainError>> OBREIdentityState::removeStored()
{
    auto awaited = co_await QtConcurrent::run(backgroundPool(), &removeOnWorker, m_keychain);
    co_return awaited;
}

QCoro::Task<> OBREIdentityState::restoreSession()
{
    const auto alive = m_alive;
    if (!m_authClient)
        co_return;
    const auto loaded = co_await loadStored();
    if (!*alive)
        co_return;
    // A failed read ends on the same screen as an empty keychain, but is logged and leaves the
    // stored entry in place.
    if (!loaded) {
        qCCritical(m_logger) << "keychain load failed on restore; treating as no session";
        setPhase(Phase::signedOut(SignedOutReason::coldStart));
        co_return;
    }
    if (!loaded->has_value()) {
        setPhase(Phase::signedOut(SignedOutReason::coldStart));
        co_return;
    }
    StoredAuthSession stored = **loaded;
    // The captures live in this lambda object, which belongs to the enclosing coroutine's frame.
    // Each call must therefore be awaited before that coroutine returns.
    auto dropStored = [this, alive]() -> QCoro::Task<> {
        co_await removeStored();
        if (*alive)
            setPhase(Phase::signedOut(SignedOutReason::sessionRefreshFailed));
    };

    // With 30,000 ms left the token is refreshed, with 30,001 ms it is used as it is. An expired
    // token gives a negative number and is refreshed too.
    if (now().msecsTo(stored.expiresAt) <= 30'000) {
        const auto refreshed = co_await m_authClient->refreshSession(stored.refreshToken);
        if (!*alive)
            co_return;
        if (!refreshed) {
            co_await dropStored();
            co_return;
        }
        // The refresh used up the old refresh token, so everything below must work with the new
        // set.
        stored = storedFrom(*refreshed);
        (void)co_await saveStored(stored); // a failed save still lets this run use the new tokens
        if (!*alive)
            co_return;
    }

    const auto user = co_await m_authClient->fetchCurrentUser(stored.accessToken);
    if (!*alive)
        co_return;
    if (!user) {
        co_await dropStored();
        co_return;
    }
    SupabaseTokenResponse response;
    response.access_token = stored.accessToken;
    response.refresh_token = stored.refreshToken;
    // Worked out again from the stored expiry: a token that ends at 13:00 gives 1200 at 12:40.
    response.expires_in = now().secsTo(stored.expiresAt);
    response.token_type = QStringLiteral("bearer");
    response.user = *user;
    const bool built = co_await materializeRestoredSession(stored, response);
    if (!*alive)
        co_return;
    if (!built)
        co_await dropStored();
}

QCoro::Task<> OBREIdentityState::signOut()
{
    const auto alive = m_alive;
    if (m_phase.kind == Phase::Kind::authenticated && !m_endingAnnounced) {
        // Stop the user's work at once; the backend call below may take a while.
        m_endingAnnounced = true;
        emit sessionEnding();
    }
    // The token is read from the keychain and not from m_stored, so a stored session is also ended
    // when the phase is not authenticated.
    const auto loaded = co_await loadStored();
    if (!*alive)
        co_return;
    // When the read fails or finds nothing, only the backend call is skipped; the keychain entry
    // is still removed below.
    if (loaded && loaded->has_value() && m_authClient) {
        const auto loggedOut = co_await m_authClient->signOut((*loaded)->accessToken);
        if (!*alive)
            co_return;
        if (!loggedOut)
            qCCritical(m_logger) << "supabase logout failed; purging local session anyway";
    }
    const auto removed = co_await removeStored();
    if (!*alive)
        co_return;
    if (!removed)
        qCCritical(m_logger) << "keychain delete failed on sign-out (session was purged from memory)";
    setPhase(Phase::signedOut(SignedOutReason::userSignedOut));
}

// Tokens are returned as copies made in the co_return: g++ 12 moves from a member named
// there when it converts it to the task's result type, which emptied the kept token.
QCoro::Task<std::optional<QString>> OBREIdentityState::validAccessToken()
{
    if (!isAuthenticated() || !m_stored)
        co_return std::nullopt;
    // The usual case: it answers without any network or keychain call.
    if (now().msecsTo(m_stored->expiresAt) > 30'000)
        co_return std::optional<QString>(m_stored->accessToken);
    auto awaited = co_await refreshNow(false);
    co_return awaited;
}

QCoro::Task<std::optional<QString>> OBREIdentityState::accessTokenRejected()
{
    // Forced, because the backend has refused a token that may look good for longer by the local
    // clock.
    auto awaited = co_await refreshNow(true);
    co_return awaited;
}

QCoro::Task<std::optional<QString>> OBREIdentityState::refreshNow(bool force)
{
    const auto alive = m_alive;
    if (m_refreshing) {
        // One refresh at a time: a refresh token is good for one use only.
        co_await qCoro(this, &OBREIdentityState::sessionRenewedOrEnded);
        // The refresh may have ended in a sign-out, so the state is checked afresh before the
        // token is read.
        if (!*alive || !isAuthenticated() || !m_stored)
            co_return std::nullopt;
        co_return std::optional<QString>(m_stored->accessToken);
    }
    if (!isAuthenticated() || !m_stored || !m_authClient)
        co_return std::nullopt;
    if (!force && now().msecsTo(m_stored->expiresAt) > 30'000)
        co_return std::optional<QString>(m_stored->accessToken);

    // Nothing is awaited between the test of this flag and this line, so a second caller cannot
    // slip in and spend the same refresh token.
    m_refreshing = true;
    // Copied now, because m_stored may be reset or replaced during the wait.
    const QString userID = m_stored->supabaseUserID;
    const auto refreshed = co_await m_authClient->refreshSession(m_stored->refreshToken);
    if (!*alive)
        co_return std::nullopt;
    // Cleared before any of the exits below. Each exit that finds the object alive must also emit
    // sessionRenewedOrEnded, or callers waiting above would never resume.
    m_refreshing = false;
    if (!refreshed) {
        // Phase and keychain stay untouched here, so a later call can try again with the same
        // refresh token.
        if (refreshed.error().kind == SupabaseAuthError::Kind::transport) {
            // Unreachable backend: the session may still be good; the caller's call fails.
            emit sessionRenewedOrEnded();
            co_return std::nullopt;
        }
        qCWarning(m_logger).noquote() << QStringLiteral("session refresh refused: %1").arg(refreshed.error().description());
        co_await removeStored();
        if (!*alive)
            co_return std::nullopt;
        // The phase changes before the signal below, so woken callers find the session gone and
        // return nothing.
        setPhase(Phase::signedOut(SignedOutReason::sessionRefreshFailed));
        emit sessionRenewedOrEnded();
        co_return std::nullopt;
    }
    // Also guards the writes to m_phase.session further down, which need a session to be there.
    if (!isAuthenticated()) {
        emit sessionRenewedOrEnded(); // signed out meanwhile
        co_return std::nullopt;
    }
    if (refreshed->user.id != userID) {
        // Tokens for another user never replace this user's session.
        co_await removeStored();
        if (!*alive)
            co_return std::nullopt;
        setPhase(Phase::signedOut(SignedOutReason::sessionRefreshFailed));
        emit sessionRenewedOrEnded();
        co_return std::nullopt;
    }
    const StoredAuthSession stored = storedFrom(*refreshed);
    // Memory is updated before the save is awaited, so calls made meanwhile get the new token, and
    // a failed save does not bring back the old one.
    m_stored = stored;
    // The session in the phase has its own copy of token and expiry, which must change together
    // with m_stored. phaseChanged is not emitted for this; sessionRenewed is.
    m_phase.session->sessionToken = stored.accessToken;
    m_phase.session->tokenExpiresAt = stored.expiresAt;
    (void)co_await saveStored(stored);
    if (!*alive)
        co_return std::nullopt;
    emit sessionRenewed();
    emit sessionRenewedOrEnded();
    // Checked once more, since a sign-out can happen during the save or in a slot connected to the
    // signals above.
    co_return isAuthenticated() && m_stored ? std::optional(m_stored->accessToken) : std::nullopt;
}

} // namespace obre

#include "moc_IdentityState.cpp"
