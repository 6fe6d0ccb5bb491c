/*
 * Hands a secret reference to the Vault client with settings fetched for that one lookup, and
 * flattens the client's result into the secret's text or the error's description.
 */
#include "kubernetes/runtime/K8sVaultSecretSource.h"

namespace obre {

K8sVaultSecretSource::K8sVaultSecretSource(std::function<VaultContext()> vault)
    : m_vault(std::move(vault))
{
}

QCoro::Task<std::expected<QString, QString>> K8sVaultSecretSource::resolveSecret(QString reference, QString host,
                                                                                 QUuid clusterId)
{
    using Answer = std::expected<QString, QString>;
    // Calling an empty std::function throws, so a missing one is answered as Vault not being
    // configured.
    if (!m_vault)
        co_return Answer(std::unexpect, VaultError::notConfigured().description());
    QCoro::Task<VaultResult<VaultSecretValue>> resolving =
        VaultClient::resolve(std::move(reference), std::move(host), clusterId, m_vault());
    const VaultResult<VaultSecretValue> secret = co_await resolving;
    if (!secret)
        co_return Answer(std::unexpect, secret.error().description());
    co_return Answer(secret->value);
}

} // namespace obre
