/*
 * Takes one browser sign-in from the click to a stored session. signIn() makes the PKCE pair,
 * presents the authorize URL through the broker and parses the callback; completeSignIn() trades
 * the code for tokens, saves them and hands over to materializeSession(). The verifier stays in
 * the coroutine frame between the two halves, because the exchange must match the challenge sent
 * out earlier. The steps write to one shared diagnostics record, which is published when the
 * attempt fails or is cancelled. After a wait, m_alive is checked before members are used again.
 */
#include "identity/IdentityState.h"

#include "identity/OAuthCallback.h"
#include "identity/PKCEPair.h"

namespace obre {

namespace {
QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
} // namespace

const QString OBREIdentityState::pkceUnavailableMessage =
    QStringLiteral("This computer's secure random generator is unavailable.");

QCoro::Task<> OBREIdentityState::signIn(OBREOAuthProvider provider)
{
    using Failure = AuthenticationFailure;
    const auto alive = m_alive;
    if (!m_authClient) {
        setPhase(Phase::failed({Failure::Kind::internalError, QStringLiteral("Supabase is not configured.")}));
        co_return;
    }
    // A second call during a running attempt returns without touching the phase, so the first
    // attempt goes on undisturbed.
    if (m_phase.kind == Phase::Kind::authenticating)
        co_return;
    // Set before the first wait; otherwise a second call could pass the test above while this one
    // is suspended.
    setPhase(Phase::authenticating());
    // Shared, because the trouble slot, this coroutine and completeSignIn() hold the record at the
    // same time.
    auto diagnostics = std::make_shared<SignInDiagnostics>(provider, m_logger);
    diagnostics->record(QStringLiteral("start"),
                        QStringLiteral("provider=%1 displayName=%2").arg(toRaw(provider), displayName(provider)));

    const std::optional<PKCEPair> generated = PKCEPair::generate(m_randomSource);
    if (!generated) {
        // Without the full 96 secure random bytes there is no proof key, and no attempt.
        diagnostics->record(QStringLiteral("pkce"), QStringLiteral("error=no secure random bytes"));
        publish(*diagnostics);
        setPhase(Phase::failed({Failure::Kind::internalError, pkceUnavailableMessage}));
        co_return;
    }
    const PKCEPair pkce = *generated;
    // Only lengths and the method are recorded; the verifier is a secret until the exchange has
    // used it up.
    diagnostics->record(QStringLiteral("pkce"),
                        QStringLiteral("verifier_len=%1 challenge_len=%2 method=%3")
                            .arg(pkce.verifier.size())
                            .arg(pkce.challenge.size())
                            .arg(pkce.method));
    const QStringList providerScopes = scopes(provider);
    const QUrl authorizeURL = m_authClient->authorizeURL(toRaw(provider), pkce, providerScopes);
    diagnostics->record(QStringLiteral("authorize_url"), OAuthCallback::describeAuthorizeURL(authorizeURL));

    const QString scheme = m_authClient->configuration().callbackScheme();
    diagnostics->record(QStringLiteral("aswebauth"), QStringLiteral("presenting scheme=") + scheme);
    // Trouble on the way (no browser, no answer) is shown while the attempt goes on waiting.
    const QMetaObject::Connection troubleLines =
        connect(m_broker, &WebAuthBroker::troubleChanged, this, [this, diagnostics] {
            const std::optional<WebAuthBroker::Trouble> trouble = m_broker->trouble();
            if (!trouble)
                return;
            diagnostics->record(QStringLiteral("aswebauth"),
                                QStringLiteral("error=BrokerError \u2014 ") + WebAuthBroker::description(*trouble)
                                    + QStringLiteral(" (still waiting for the callback)"));
            // Published without a phase change: the attempt is still authenticating and the
            // callback may yet arrive.
            publish(*diagnostics);
        });
    const auto outcome = co_await m_broker->present(authorizeURL, scheme);
    if (!*alive)
        co_return;
    // Left connected, the slot would keep the diagnostics alive and add lines to an attempt that
    // has ended.
    disconnect(troubleLines);
    // Cancelling is the user's choice, so it ends in signedOut with a reason and not in failed. An
    // empty error compares unequal here, so a delivered callback passes both this test and the
    // next.
    if (outcome.error == WebAuthBroker::BrokerError::cancelled) {
        diagnostics->record(QStringLiteral("aswebauth"), QStringLiteral("user cancelled"));
        publish(*diagnostics);
        setPhase(Phase::signedOut(SignedOutReason::userCancelled));
        co_return;
    }
    if (outcome.error) {
        const QString summary = WebAuthBroker::description(*outcome.error);
        diagnostics->record(QStringLiteral("aswebauth"), QStringLiteral("error=BrokerError \u2014 ") + summary);
        publish(*diagnostics);
        setPhase(Phase::failed({Failure::Kind::backendError, summary}));
        co_return;
    }

    diagnostics->record(QStringLiteral("callback"), OAuthCallback::describeCallbackURL(outcome.callbackURL));
    const OAuthCallbackOutcome parsed = OAuthCallback::parse(outcome.callbackURL);
    switch (parsed.kind) {
    case OAuthCallbackOutcome::Kind::error:
        // The two-string form of arg() fills both places in one pass, so a "%2" inside the error
        // code from the callback is not taken for a placeholder.
        diagnostics->record(QStringLiteral("callback_parse"),
                            QStringLiteral("kind=error code=%1 description=%2")
                                .arg(parsed.errorCode, parsed.detail.value_or(QStringLiteral("<none>"))));
        publish(*diagnostics);
        setPhase(Phase::failed({Failure::Kind::backendError,
                                OAuthCallback::providerFailureMessage(parsed.errorCode, parsed.detail, provider)}));
        co_return;
    case OAuthCallbackOutcome::Kind::malformed:
        diagnostics->record(QStringLiteral("callback_parse"),
                            QStringLiteral("kind=malformed (no code and no error param)"));
        publish(*diagnostics);
        setPhase(Phase::failed(
            {Failure::Kind::backendError,
             QStringLiteral("The sign-in service returned a callback we could not parse. See diagnostics.")}));
        co_return;
    // The one kind that goes on past the switch; parsed.code is used only after it.
    case OAuthCallbackOutcome::Kind::code:
        diagnostics->record(QStringLiteral("callback_parse"), QStringLiteral("kind=code"));
        break;
    }
    // No member is used after this wait, so m_alive needs no further check here.
    co_await completeSignIn(parsed.code, pkce.verifier, diagnostics);
}

QCoro::Task<> OBREIdentityState::completeSignIn(QString code, QString verifier,
                                                std::shared_ptr<SignInDiagnostics> diagnostics)
{
    const auto alive = m_alive;
    // Tested again because this coroutine uses the client itself and does not rely on its caller's
    // test.
    if (!m_authClient)
        co_return;
    // The code and the verifier together can be traded for tokens, so only their lengths are
    // written down.
    diagnostics->record(QStringLiteral("exchange"),
                        QStringLiteral("POST /auth/v1/token grant_type=pkce code_len=%1 verifier_len=%2")
                            .arg(code.size())
                            .arg(verifier.size()));
    // The captures live in the lambda object and not in the coroutine frame, so failWith must
    // outlive each call. It does, because the calls below are awaited while it is still in scope;
    // do not start one and leave it running. The phase is set before removeStored() is awaited, so
    // observers learn of the failure without waiting for it.
    auto failWith = [this, alive, diagnostics](QString typeName, QString summary) -> QCoro::Task<> {
        diagnostics->record(QStringLiteral("exchange_or_materialize_error"),
                            typeName + QStringLiteral(" \u2014 ") + summary);
        publish(*diagnostics);
        setPhase(Phase::failed({AuthenticationFailure::Kind::backendError, summary}));
        co_await removeStored();
    };

    const auto response = co_await m_authClient->exchangeCode(code, verifier);
    if (!*alive)
        co_return;
    if (!response) {
        co_await failWith(response.error().typeName(), response.error().description());
        co_return;
    }
    // Records whether tokens and an email are present, not their contents.
    diagnostics->record(
        QStringLiteral("exchange_ok"),
        QStringLiteral("has_access_token=%1 has_refresh_token=%2 expires_in=%3 user_id_len=%4 has_email=%5")
            .arg(boolText(!response->access_token.isEmpty()), boolText(!response->refresh_token.isEmpty()))
            .arg(response->expires_in)
            .arg(response->user.id.size())
            .arg(boolText(response->user.email.has_value())));

    const StoredAuthSession stored = storedFrom(*response);
    // Saving comes before the session is built, and a failed save ends the sign-in.
    // materializeSession() therefore runs only for tokens that have been stored.
    const auto saved = co_await saveStored(stored);
    if (!*alive)
        co_return;
    if (!saved) {
        // failWith() adds a line of its own, so a failed save leaves two: this one for the step
        // and one for the error.
        diagnostics->record(QStringLiteral("keychain_save"), QStringLiteral("FAIL ") + saved.error().description());
        co_await failWith(QStringLiteral("OBREAuthSessionKeychainError"), saved.error().description());
        co_return;
    }
    diagnostics->record(QStringLiteral("keychain_save"), QStringLiteral("ok"));
    co_await materializeSession(stored, *response, diagnostics);
}

} // namespace obre
