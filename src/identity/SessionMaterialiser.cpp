/*
 * Turns the tokens of a signed-in user into the session that the identity state publishes. Both
 * coroutines fetch the user's row, then the active memberships, choose one membership and hand the
 * result to buildSession. A failed user fetch ends the attempt, while failed memberships merely
 * leave the user without an organisation. materializeSession serves a new sign-in: it records
 * diagnostics, writes the audit entry and removes the stored session when the fetch or the build
 * fails. materializeRestoredSession does the same fetches without those steps and tells its caller
 * through a bool whether the matter is settled. After each fetch the alive flag must be checked
 * before any member is used.
 */
#include "identity/IdentityState.h"
#include "logging/AuditLogStore.h"

namespace obre {

namespace {

// A completed sign-in (not a session restored at start), in the audit log's security events.
void recordSignIn(const OBREIdentitySession &session)
{
    // The name in the audit entry is the email, or the display name when the email is empty.
    const QString who = session.user.email.isEmpty() ? session.user.displayName : session.user.email;
    QMap<QString, QString> details;
    // Organisation and role are added just when present, so a user without a membership gets an
    // entry with no details.
    if (session.organization)
        details.insert(QStringLiteral("organization"), session.organization->slug);
    if (const auto role = session.role())
        details.insert(QStringLiteral("role"), roles.toRaw(*role));
    AuditLogStore::shared().log(AuditCategory::security, QStringLiteral("user_signed_in"), AuditSeverity::info,
                                AuditTargetType::system, std::nullopt, who, std::nullopt, std::nullopt, std::nullopt,
                                QStringLiteral("Signed in as %1").arg(who), details, AuditResult::success);
}

} // namespace


// Either a session, or no session and the error text to show.
struct OBREIdentityState::BuildResult {
    std::optional<OBREIdentitySession> session;
    QString error;
};

namespace {

// The first active membership, oldest first, that has its organisation and belongs to the
// signed-in user. A row of another user (a backend whose access rules let it through) is
// never taken as this user's role.
std::optional<MembershipWithOrgRow> chooseMembership(const QList<MembershipWithOrgRow> &rows, const QString &userID)
{
    // The order received decides between several matches. A row whose organisation is missing is
    // passed over rather than ending the search.
    for (const auto &row : rows)
        if (row.organizations && row.user_id == userID)
            return row;
    return std::nullopt;
}

// Counts rows for the diagnostics; chooseMembership does its own filtering.
int foreignRows(const QList<MembershipWithOrgRow> &rows, const QString &userID)
{
    return int(std::count_if(rows.begin(), rows.end(), [&](const auto &row) { return row.user_id != userID; }));
}

} // namespace

// Stands in for a profile when the backend has no row for this user. The email serves as display
// name too, and one reading of the clock gives both dates the same value.
OBREUserRow OBREIdentityState::fallbackRow(const SupabaseAuthUser &user) const
{
    const QDateTime when = now();
    return {user.id, user.email, user.email, std::nullopt, QStringLiteral("active"), when, when};
}

// Pure assembly without requests or state changes. An unknown user status is the one thing that
// fails it; a bad avatar or an unknown organisation value just leaves that part out.
OBREIdentityState::BuildResult OBREIdentityState::buildSession(const OBREUserRow &userRow,
                                                               const std::optional<OrganizationRow> &organization,
                                                               const std::optional<MembershipWithOrgRow> &membership,
                                                               const StoredAuthSession &stored) const
{
    const auto status = lifecycleStatusFromRaw(userRow.status);
    if (!status)
        return {std::nullopt, QStringLiteral("Server returned unknown user status.")};
    OBREUser user;
    user.id = UserID(userRow.id);
    user.email = userRow.email.value_or(QString());
    // The email steps in for a null display name, but not for an empty one. With both null the
    // name is empty.
    user.displayName = userRow.display_name.value_or(userRow.email.value_or(QString()));
    if (userRow.avatar_url) {
        // A malformed or relative address is dropped, so a bad picture link cannot stop a sign-in.
        const QUrl avatar(*userRow.avatar_url, QUrl::StrictMode);
        if (avatar.isValid() && !avatar.isRelative())
            user.avatarURL = avatar;
    }
    user.status = *status;
    user.createdAt = userRow.created_at;
    user.updatedAt = userRow.updated_at;

    OBREIdentitySession session{user, std::nullopt, std::nullopt, stored.accessToken, stored.expiresAt};
    if (organization && membership) {
        const auto role = roleFromRaw(membership->role);
        const auto source = membershipSourceFromRaw(membership->source);
        const auto orgStatus = lifecycleStatusFromRaw(organization->status);
        // Organisation and membership are set together or not at all. With a known role and source
        // but an unknown organisation status, the session still succeeds, as that of an individual
        // user.
        if (role && source && orgStatus) {
            session.organization = OBREOrganization{OrganizationID(organization->id), organization->slug,
                                                    organization->display_name, organization->primary_domain,
                                                    *orgStatus, false, organization->created_at,
                                                    organization->updated_at};
            // The status is fixed as active because the rows come from fetchActiveMemberships.
            session.membership = OBREMembership{MembershipID(membership->id), UserID(membership->user_id),
                                                OrganizationID(membership->organization_id), *role, *source,
                                                std::nullopt, std::nullopt, membership->joined_at,
                                                OBRELifecycleStatus::active};
        }
    }
    return {session, {}};
}

// The arguments are taken by value because the coroutine outlives the call expression: references
// to a caller's temporaries could dangle after the first co_await.
QCoro::Task<> OBREIdentityState::materializeSession(StoredAuthSession stored, SupabaseTokenResponse response,
                                                    std::shared_ptr<SignInDiagnostics> diagnostics)
{
    using Failure = AuthenticationFailure;
    // A copy of the shared flag lives in the coroutine frame, so it can still be read if this
    // object goes away during a fetch. Reading m_alive itself after a co_await would touch the
    // destroyed object.
    const auto alive = m_alive;
    if (!m_authClient) {
        diagnostics->record(QStringLiteral("materialise"), QStringLiteral("no auth client"));
        publish(*diagnostics);
        setPhase(Phase::failed({Failure::Kind::internalError, QStringLiteral("Supabase is not configured.")}));
        co_return;
    }
    const QString userID = response.user.id;
    // The first 8 characters of the user id are enough to match entries without writing the whole
    // id.
    diagnostics->record(QStringLiteral("fetch_obre_users"),
                        QStringLiteral("GET /rest/v1/pellum_users id=eq.") + userID.left(8) + QStringLiteral("\u2026"));
    const auto row = co_await m_authClient->fetchUserRow(stored.accessToken, userID);
    if (!*alive)
        co_return;
    if (!row) {
        const QString summary = row.error().description();
        diagnostics->record(QStringLiteral("fetch_obre_users_fail"), row.error().typeName() + QStringLiteral(" \u2014 ") + summary);
        publish(*diagnostics);
        // The phase is set before the removal is awaited, so the failure shows without waiting for
        // storage, and no member is used after that co_await.
        setPhase(Phase::failed({Failure::Kind::backendError, summary}));
        // The attempt failed after its session was written: that session must not sign the next start in.
        co_await removeStored();
        co_return;
    }
    // A row for someone else is no profile of this user.
    const bool rowPresent = row->has_value() && (*row)->id == userID;
    diagnostics->record(QStringLiteral("fetch_obre_users_ok"), QStringLiteral("row_present=") +
                                                                   (rowPresent ? QStringLiteral("true") : QStringLiteral("false")));
    OBREUserRow userRow;
    if (rowPresent) {
        userRow = **row;
    } else {
        userRow = fallbackRow(response.user);
        diagnostics->record(QStringLiteral("materialise"),
                            QStringLiteral("no obre_users row yet \u2014 proceeding with JWT-derived profile (trigger will backfill)"));
    }

    diagnostics->record(QStringLiteral("fetch_memberships"), QStringLiteral("GET /rest/v1/memberships status=eq.active"));
    const auto memberships = co_await m_authClient->fetchActiveMemberships(stored.accessToken);
    if (!*alive)
        co_return;
    QList<MembershipWithOrgRow> rows;
    // The failure is recorded and rows stays empty, so chooseMembership finds nothing and the user
    // goes on as an individual.
    if (!memberships) {
        diagnostics->record(QStringLiteral("fetch_memberships_soft_fail"),
                            memberships.error().typeName() + QStringLiteral(" \u2014 ") + memberships.error().description() +
                                QStringLiteral(" (proceeding as individual)"));
    } else {
        rows = *memberships;
        QStringList roles;
        int withOrg = 0;
        // These counts include rows of other users. With one foreign row with an organisation, one
        // own row without and one own row with, the entry says count=3 with_org=2, the next says
        // ignored=1, and the third row is chosen.
        for (const auto &membership : rows) {
            roles << membership.role;
            withOrg += membership.organizations ? 1 : 0;
        }
        // The role texts are filled in last, so a "%1" inside one of them is not taken for a
        // placeholder by a later arg call.
        diagnostics->record(QStringLiteral("fetch_memberships_ok"), QStringLiteral("count=%1 with_org=%2 roles=[%3]")
                                                                        .arg(rows.size())
                                                                        .arg(withOrg)
                                                                        .arg(roles.join(QLatin1Char(','))));
        if (const int foreign = foreignRows(rows, userID); foreign > 0)
            diagnostics->record(QStringLiteral("memberships_foreign"),
                                QStringLiteral("ignored=%1 (user_id is not the signed-in user)").arg(foreign));
    }

    const auto chosen = chooseMembership(rows, userID);
    if (!chosen)
        diagnostics->record(QStringLiteral("individual_mode"), QStringLiteral("no active membership \u2014 authenticated as individual user"));
    else
        diagnostics->record(QStringLiteral("chosen_membership"),
                            QStringLiteral("role=%1 org_slug=%2").arg(chosen->role, chosen->organizations->slug));

    // chooseMembership returns a row only if its organisation is present, so a chosen membership
    // reaches buildSession with its organisation.
    const BuildResult built =
        buildSession(userRow, chosen ? chosen->organizations : std::nullopt, chosen, stored);
    if (!built.session) {
        diagnostics->record(QStringLiteral("session_build_fail"), built.error);
        publish(*diagnostics);
        setPhase(Phase::failed({Failure::Kind::internalError, built.error}));
        co_await removeStored();
        co_return;
    }
    diagnostics->record(QStringLiteral("authenticated"), QStringLiteral("ok"));
    publish(*diagnostics);
    // The tokens are in place before the phase turns to authenticated, so code that reacts to the
    // change already finds them.
    m_stored = stored;
    recordSignIn(*built.session);
    setPhase(Phase::authenticated(*built.session));
}

// True means the restore is settled: signed in, failed with a phase set, or the object is gone.
// False means no session could be built from the user row; phase and m_stored are then untouched
// and the next step is the caller's.
QCoro::Task<bool> OBREIdentityState::materializeRestoredSession(StoredAuthSession stored, SupabaseTokenResponse response)
{
    using Failure = AuthenticationFailure;
    const auto alive = m_alive;
    if (!m_authClient) {
        setPhase(Phase::failed({Failure::Kind::internalError, QStringLiteral("Supabase is not configured.")}));
        co_return true;
    }
    const QString userID = response.user.id;
    const auto row = co_await m_authClient->fetchUserRow(stored.accessToken, userID);
    if (!*alive)
        co_return true;
    // Unlike in materializeSession, the stored session is not removed here, so a backend that
    // cannot be reached does not cost the user the saved sign-in.
    if (!row) {
        setPhase(Phase::failed({Failure::Kind::backendError, row.error().description()}));
        co_return true;
    }
    const OBREUserRow userRow = row->has_value() && (*row)->id == userID ? **row : fallbackRow(response.user);
    const auto memberships = co_await m_authClient->fetchActiveMemberships(stored.accessToken);
    if (!*alive)
        co_return true;
    // Failed memberships count as an empty list, which gives a session without organisation or
    // role.
    const auto chosen = chooseMembership(memberships ? *memberships : QList<MembershipWithOrgRow>(), userID);
    const BuildResult built = buildSession(userRow, chosen ? chosen->organizations : std::nullopt, chosen, stored);
    if (!built.session)
        co_return false;
    m_stored = stored;
    setPhase(Phase::authenticated(*built.session));
    co_return true;
}

} // namespace obre
