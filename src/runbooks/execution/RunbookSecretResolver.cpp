/*
 * Turns a step's credential references into values by asking Vault for them in list order,
 * stopping at the first failure, so a step gets the full map or an error. One configuration is
 * settled before the loop, from the override or else the settings, and each lookup works on a copy
 * of it with its own mount. Where an audit log is present, a lookup's outcome is recorded there
 * before it is acted on.
 */
#include "runbooks/execution/RunbookSecretResolver.h"

#include "security/VaultSettings.h"

namespace obre {

namespace {

// Plain functions: coroutines here keep conditional expressions of temporaries out (GCC 12
// frees them early).
QString mountFor(const SecretRef &ref, const QString &configured)
{
    // With "secret" configured, a reference without a mount reads from "secret" and one naming
    // "team" reads from "team".
    if (ref.mount.isEmpty())
        return configured;
    return ref.mount;
}

std::optional<QString> errorText(const std::optional<VaultError> &error)
{
    if (!error)
        return std::nullopt;
    return error->description();
}

RunbookSecretFailure fetchFailure(const QString &key, const VaultError &error)
{
    // The message keeps a reason after the colon even for an error without text: key "db" gives
    // "vault fetch failed for 'db': unknown".
    QString description = error.description();
    if (description.isEmpty())
        description = QStringLiteral("unknown");
    return RunbookSecretFailure::of(QStringLiteral("vault fetch failed for '%1': %2").arg(key, description));
}

} // namespace

RunbookVaultSecretResolver::RunbookVaultSecretResolver(QUuid runbookProjectId, QString runbookName, VaultContext context,
                                                       std::optional<VaultConfiguration> overrideConfiguration)
    : m_projectId(runbookProjectId)
    , m_runbookName(std::move(runbookName))
    , m_context(context)
    , m_override(std::move(overrideConfiguration))
{
}

QCoro::Task<std::expected<RunbookSecrets, RunbookSecretFailure>>
RunbookVaultSecretResolver::resolve(QList<Credential> credentials, std::function<bool()> cancelled)
{
    RunbookSecrets secrets;
    // Answered before the settings are read, so a step without credentials succeeds even where
    // Vault is not configured.
    if (credentials.isEmpty())
        co_return secrets;

    std::optional<VaultConfiguration> configuration = m_override;
    // Settings that are filled in but refused (a plain-http server elsewhere) are not "not
    // configured": the first lookup fails with the refusal, as the client's own lookup does.
    std::optional<VaultError> refused;
    // An override wins outright, and the settings are then not read at all.
    if (!configuration && m_context.settings) {
        auto current = co_await m_context.settings->currentConfiguration();
        if (current)
            configuration = *current;
        else if (current.error().kind != VaultError::Kind::notConfigured)
            refused = current.error();
    }
    if (!configuration && !refused)
        co_return std::unexpected(RunbookSecretFailure::of(VaultError::notConfigured().description()));

    const QString requester = requesterLabel();
    // The list is this coroutine's own parameter, so references into it stay valid across the
    // co_await below.
    for (const Credential &credential : std::as_const(credentials)) {
        if (cancelled && cancelled())
            co_return std::unexpected(RunbookSecretFailure::ofCancel());
        const SecretRef &ref = credential.ref;
        // With a refusal there is no configuration to dereference, so this branch has to leave
        // before the lookup.
        if (refused) {
            if (m_context.audit)
                VaultClient::recordResolution(*m_context.audit, requester, m_projectId, {{}, ref.path, ref.field},
                                              errorText(refused));
            co_return std::unexpected(fetchFailure(credential.key, *refused));
        }
        // A fresh copy per credential keeps one reference's mount from carrying over to the next.
        VaultConfiguration forMount = *configuration;
        forMount.kvMount = mountFor(ref, configuration->kvMount);
        const VaultClient client(forMount, m_context.network, m_context.timeout);
        const auto secret = co_await client.readSecret(ref.path);

        std::optional<VaultError> error;
        std::optional<QString> auditedReason;
        QString value;
        // Another mount is named in the recorded path; the configured one is not, and a
        // missing field there is recorded as the client's own lookup records it.
        const bool otherMount = !ref.mount.isEmpty() && ref.mount != configuration->kvMount;
        if (!secret) {
            error = secret.error();
            auditedReason = errorText(error);
        } else {
            // A field that is absent and one stored empty both read as empty here, and both fail
            // as missing.
            value = secret->fields.value(ref.field);
            if (value.isEmpty()) {
                error = VaultError::fieldMissing(ref.field);
                if (otherMount)
                    auditedReason = errorText(error);
                else
                    auditedReason = VaultClient::missingFieldReason(ref.field);
            }
        }
        if (m_context.audit) {
            // With "secret" configured, mount "team" and path "db/prod" are recorded as
            // "team/db/prod", while mount "secret" leaves "db/prod".
            const SecretReference audited{{}, otherMount ? ref.mount + u'/' + ref.path : ref.path, ref.field};
            VaultClient::recordResolution(*m_context.audit, requester, m_projectId, audited, auditedReason);
        }
        if (error)
            co_return std::unexpected(fetchFailure(credential.key, *error));
        secrets.insert(credential.key, {credential.key, credential.delivery, value});
    }
    co_return secrets;
}

} // namespace obre
