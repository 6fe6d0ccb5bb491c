/*
 * Mirrors the organisation's shared inventory in memory and sends shares and withdrawals to the
 * backend. Reads and writes follow one pattern: get a token, make the call, and after a 401 go
 * round once more with a renewed token. The id sets are where the two meet: read() replaces them
 * whole, while mutate() edits the host set before the backend has answered. Coroutines that touch
 * members after a wait hold their own copy of m_alive to learn whether the object still exists.
 * localSession() stands apart: it uses no object state and turns another member's row into a
 * session.
 */
#include "identity/SharedInventoryState.h"

#include "identity/IdentityState.h"
#include "security/CheckedArguments.h"

namespace obre {

namespace {

// A read answers a refused token with httpError, a withdrawal with invalidResponse; both
// keep the status.
bool isRefusedToken(const SupabaseAuthError &error)
{
    // Only status 401 counts. A 403 or 500 of the same kind is an ordinary failure, for which a
    // renewed token is not tried.
    return (error.kind == SupabaseAuthError::Kind::httpError || error.kind == SupabaseAuthError::Kind::invalidResponse)
        && error.status == 401;
}

// The UUID of an identifier text, or a fresh one that matches nothing.
QUuid uuidOrRandom(const QString &text)
{
    // QUuid is null for text it cannot parse. The replacement differs on each call, so callers
    // take it once and keep it for the whole operation.
    const QUuid id(text);
    return id.isNull() ? QUuid::createUuid() : id;
}

} // namespace

// Written into the notes of each session that localSession() builds.
const QString SharedInventoryState::sharedNotes =
    QStringLiteral("Shared with organization — connects with your local SSH authentication.");

QString description(SharedInventoryError error)
{
    switch (error) {
    case SharedInventoryError::notSignedIn:
        return QStringLiteral("Sign in to share inventory.");
    case SharedInventoryError::notConfigured:
        return QStringLiteral("Supabase is not configured — sharing is unavailable.");
    }
    // Both enumerators return above; this covers a value outside the enum and gives a null string.
    return {};
}

SharedInventoryState::SharedInventoryState(OBREIdentityState &identity, QObject *parent)
    : QObject(parent)
    , m_identity(&identity)
{
    // Without an auth client m_client stays null for the life of this object: refresh() then ends
    // idle and mutations report notConfigured.
    if (identity.authClient())
        m_client = std::make_unique<SupabaseInventoryClient>(*identity.authClient());
    // Read when a sign-in or a restore completes, not only when a window shows.
    connect(&identity, &OBREIdentityState::phaseChanged, this, [this] {
        // The phase can change several times while the user stays signed in, so only the step from
        // signed out to signed in starts a read. The new value is stored before changed() goes
        // out, so a phase change caused by a slot does not count the same arrival twice.
        const bool signedIn = isSignedIn();
        const bool arrived = signedIn && !m_wasSignedIn;
        m_wasSignedIn = signedIn;
        emit changed();
        // The returned task is dropped on purpose: a QCoro task starts at once and runs on without
        // its Task object.
        if (arrived)
            refresh();
    });
    // The identity may be signed in already, and then no phase change would report the arrival.
    m_wasSignedIn = isSignedIn();
    if (m_wasSignedIn)
        refresh();
}

OBREIdentityState *SharedInventoryState::identity() const
{
    return m_identity;
}

// Suspended coroutines share ownership of the flag, so it outlives this object and tells them to
// stop before they use a member.
SharedInventoryState::~SharedInventoryState()
{
    *m_alive = false;
}

bool SharedInventoryState::isSignedIn() const
{
    // m_identity is a QPointer: once the identity object is destroyed it reads as null, which
    // counts as signed out.
    return m_identity && m_identity->isAuthenticated();
}

// Emits changed() even when the state stays the same. read() relies on this: it fills its
// containers first and lets this one signal announce them.
void SharedInventoryState::setRefreshState(RefreshState state)
{
    m_refreshState = std::move(state);
    emit changed();
}

QCoro::Task<> SharedInventoryState::refresh()
{
    if (!m_client || !isSignedIn()) {
        setRefreshState({});
        co_return;
    }
    // Copied into the coroutine frame, because m_alive itself goes away with the object.
    const std::shared_ptr<bool> alive = m_alive;
    // Taken before the first wait, while the sign-in check above still holds; afterwards the
    // session may be gone.
    const QUuid userID = uuidOrRandom(m_identity->session()->user.id.rawValue);
    setRefreshState({RefreshState::Kind::refreshing, {}});
    // Round 0 uses the current token and round 1 a renewed one. Only a false from read() leads
    // from the first to the second.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto tokenTask = accessToken(attempt > 0);
        const std::optional<QString> token = co_await std::move(tokenTask);
        if (!*alive)
            co_return;
        if (!token) {
            // Not signed in any more: the phase change hides what was shown.
            setRefreshState({});
            co_return;
        }
        const QString bearer = *token;
        auto reading = read(bearer, userID);
        const bool accepted = co_await std::move(reading);
        if (!*alive || accepted)
            co_return;
    }
}

// Members are used only before the waits, so no check of m_alive is needed here. An empty result
// is passed on, and both callers take it to mean that nobody is signed in.
QCoro::Task<std::optional<QString>> SharedInventoryState::accessToken(bool renewed)
{
    if (!renewed) {
        auto valid = m_identity->validAccessToken();
        const std::optional<QString> token = co_await std::move(valid);
        co_return token;
    }
    auto renewal = m_identity->accessTokenRejected();
    const std::optional<QString> token = co_await std::move(renewal);
    co_return token;
}

// Calls that a co_await waits for are made in statements of their own: g++ 12 loses the
// temporaries of arguments made inside a co_await expression.
QCoro::Task<bool> SharedInventoryState::read(QString token, QUuid userID)
{
    const std::shared_ptr<bool> alive = m_alive;
    // The three reads run at once; their results are taken in a fixed order.
    auto hostsTask = m_client->fetchSSHHosts(token);
    auto clustersTask = m_client->fetchK8sClusters(token);
    auto tunnelsTask = m_client->fetchTunnels(token);
    // All three are awaited before one is judged, so a failed read of hosts does not cut the other
    // two short.
    const auto hosts = co_await std::move(hostsTask);
    const auto clusters = co_await std::move(clustersTask);
    const auto tunnels = co_await std::move(tunnelsTask);
    if (!*alive)
        co_return true;
    // The first failure in the order hosts, clusters, tunnels decides. With 500 for hosts and 401
    // for tunnels the state becomes failed and no renewal follows; with good hosts and 401 for
    // clusters the caller tries again. Nothing has been stored yet, so a failure leaves the
    // previous sets in place.
    for (const auto *failure : {hosts ? nullptr : &hosts.error(), clusters ? nullptr : &clusters.error(),
                                tunnels ? nullptr : &tunnels.error()}) {
        if (!failure)
            continue;
        if (isRefusedToken(*failure))
            co_return false;
        setRefreshState({RefreshState::Kind::failed, failure->description()});
        co_return true;
    }

    // The ids go through the same row filter as the list of other members' hosts below, so the two
    // agree on which rows count.
    auto idsOf = [](const auto &rows) {
        QSet<QUuid> ids;
        for (const auto &row : orgAdminVisibleRows(rows))
            ids.insert(row.id);
        return ids;
    };
    m_sharedSSHHostIDs = idsOf(*hosts);
    m_sharedK8sClusterIDs = idsOf(*clusters);
    m_sharedTunnelIDs = idsOf(*tunnels);
    m_fromOthers.clear();
    // The user's own rows are left out. If the user id did not parse, userID is random and each
    // visible row lands here.
    for (const SharedSSHHostRow &row : orgAdminVisibleRows(*hosts))
        if (row.owner_user_id != userID)
            m_fromOthers.append(row);
    setRefreshState({});
    co_return true;
}

std::expected<SharedInventoryState::MutationContext, SharedInventoryError> SharedInventoryState::mutationContext() const
{
    // Tested before the sign-in, since signing in cannot help without a client.
    if (!m_client)
        return std::unexpected(SharedInventoryError::notConfigured);
    if (!isSignedIn())
        return std::unexpected(SharedInventoryError::notSignedIn);
    const OBREIdentitySession &session = *m_identity->session();
    MutationContext context;
    // A user without an organisation leaves the id empty, which is not an error here.
    if (session.organization)
        context.organizationID = uuidOrRandom(session.organization->id.rawValue);
    context.userID = uuidOrRandom(session.user.id.rawValue);
    return context;
}

// Coroutines here take their parameters by value: the frame keeps its own copy, where a reference
// could dangle after the first wait.
QCoro::Task<std::expected<void, QString>> SharedInventoryState::shareSSHHost(Session session, bool includeNotes)
{
    auto sharing = mutate(std::move(session), true, includeNotes);
    const auto result = co_await std::move(sharing);
    co_return result;
}

QCoro::Task<std::expected<void, QString>> SharedInventoryState::unshareSSHHost(Session session)
{
    // The notes flag is not read on the delete path.
    auto withdrawing = mutate(std::move(session), false, false);
    const auto result = co_await std::move(withdrawing);
    co_return result;
}

QCoro::Task<SupabaseResult<std::monostate>> SharedInventoryState::write(Session session, bool share, bool includeNotes,
                                                                        MutationContext context, QString token)
{
    if (!share) {
        auto deletedTask = m_client->deleteSSHHost(session.id, token);
        const auto deleted = co_await std::move(deletedTask);
        co_return deleted;
    }
    SharedHostPayload payload;
    payload.id = session.id;
    payload.name = session.name;
    payload.host = session.host;
    // Port 0 in a local session is shared as 22, the standard SSH port; 2222 goes out unchanged.
    payload.port = session.port == 0 ? 22 : session.port;
    payload.username = session.username;
    payload.notes = includeNotes ? session.notes : QString();
    payload.environment = session.environment;
    payload.organizationID = context.organizationID;
    payload.userID = context.userID;
    auto upsertedTask = m_client->upsertSSHHost(payload, token);
    const auto upserted = co_await std::move(upsertedTask);
    // The upsert's own answer is dropped, so both paths give mutate() the same empty success.
    if (!upserted)
        co_return std::unexpected(upserted.error());
    co_return SupabaseResult<std::monostate>(std::monostate{});
}

QCoro::Task<std::expected<void, QString>> SharedInventoryState::mutate(Session session, bool share, bool includeNotes)
{
    // Checked before the set is touched, so a refusal here has nothing to undo.
    const auto context = mutationContext();
    if (!context)
        co_return std::unexpected(description(context.error()));
    const std::shared_ptr<bool> alive = m_alive;
    const QUuid id = session.id;
    // Observers see the change at once; a refusal puts back what was there before.
    const bool wasShared = m_sharedSSHHostIDs.contains(id);
    if (share)
        m_sharedSSHHostIDs.insert(id);
    else
        m_sharedSSHHostIDs.remove(id);
    emit changed();

    std::optional<SupabaseAuthError> failure;
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto tokenTask = accessToken(attempt > 0);
        const std::optional<QString> token = co_await std::move(tokenTask);
        if (!*alive)
            co_return std::unexpected(description(SharedInventoryError::notSignedIn));
        if (!token) {
            // On the second round failure still holds the first 401. Clearing it makes the caller
            // get the text for notSignedIn instead.
            failure.reset();
            break;
        }
        const QString accessToken = *token;
        const MutationContext mutation = *context;
        // The session is copied, not moved, because a second round sends it again.
        auto writing = write(session, share, includeNotes, mutation, accessToken);
        const auto written = co_await std::move(writing);
        if (!*alive)
            co_return std::unexpected(QString());
        // The set was edited and announced before the write, so success leaves nothing to do.
        if (written)
            co_return std::expected<void, QString>();
        failure = written.error();
        // A 401 in the second round also ends the loop, and its description is what the caller
        // gets.
        if (!isRefusedToken(*failure))
            break;
    }
    // Goes by wasShared and not by the reverse of share: when an update of an already shared host
    // fails, the host stays shared.
    if (wasShared)
        m_sharedSSHHostIDs.insert(id);
    else
        m_sharedSSHHostIDs.remove(id);
    emit changed();
    co_return std::unexpected(failure ? failure->description() : description(SharedInventoryError::notSignedIn));
}

std::expected<Session, QString> SharedInventoryState::localSession(const SharedSSHHostRow &row)
{
    // The row comes from another user: its host and user reach ssh only once they pass.
    const auto host = HostName::parse(row.host);
    if (!host)
        return std::unexpected(host.error().description());
    std::optional<UserName> user;
    // An empty user name is allowed and stays empty; only a given one has to parse.
    if (!row.username.isEmpty()) {
        const auto given = UserName::parse(row.username);
        if (!given)
            return std::unexpected(given.error().description());
        user = *given;
    }
    const auto port = PortNumber::of(row.port);
    if (!port)
        return std::unexpected(port.error().description());
    Session session;
    // Keeps the row's id, the same one the id sets hold, so session and shared row can be matched.
    session.id = row.id;
    session.name = row.name;
    // Host, port and user come from the parsed values, not from the row.
    session.host = host->text();
    session.port = port->value();
    session.username = user ? user->text() : QString();
    session.type = SessionType::ssh;
    session.subgroup.clear();
    session.isFavorite = false;
    if (const auto environment = row.environment()) {
        // A host shared from PROD stays PROD here, with its gates.
        session.environment = *environment;
        session.group = displayName(*environment);
        session.colorHex = environmentColorHex(*environment);
    } else {
        session.environment = EnvironmentID::dev;
        session.group = QStringLiteral("DEV");
        session.colorHex = QStringLiteral("#4A90D9");
    }
    session.notes = sharedNotes;
    return session;
}

} // namespace obre

#include "moc_SharedInventoryState.cpp"
