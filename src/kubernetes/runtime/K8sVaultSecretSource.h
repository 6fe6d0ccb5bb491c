#pragma once

#include "kubernetes/client/K8sSecretSource.h"
#include "security/VaultClient.h"

#include <functional>

namespace obre {

// A cluster's bearer token read from Vault: the reference resolved with the program's Vault
// settings (each lookup reads them afresh and is audited); a failure is the Vault error's own
// text.
class K8sVaultSecretSource final : public K8sSecretSource {
public:
    explicit K8sVaultSecretSource(std::function<VaultContext()> vault);

    QCoro::Task<std::expected<QString, QString>> resolveSecret(QString reference, QString host,
                                                               QUuid clusterId) override;

private:
    std::function<VaultContext()> m_vault;
};

} // namespace obre
