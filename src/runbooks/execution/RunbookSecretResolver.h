#pragma once

#include "runbooks/drivers/RunbookDriver.h"
#include "security/VaultClient.h"

#include <QList>
#include <QMap>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <expected>
#include <functional>
#include <optional>

namespace obre {

// Why a step's secrets could not be had: a cancelled run, or the error the step fails with.
struct RunbookSecretFailure {
    bool cancelled = false;
    RunbookDriverError error;

    static RunbookSecretFailure ofCancel() { return {true, {}}; }
    static RunbookSecretFailure of(QString reason) { return {false, RunbookDriverError::sessionUnavailable(std::move(reason))}; }
};

using RunbookSecrets = QMap<QString, ResolvedCredential>;

class RunbookSecretResolver {
public:
    virtual ~RunbookSecretResolver() = default;
    // The step's credentials fetched, by key (a later key replaces an earlier one), or one
    // failure for the whole step. `cancelled` is asked before every lookup.
    virtual QCoro::Task<std::expected<RunbookSecrets, RunbookSecretFailure>> resolve(QList<Credential> credentials,
                                                                                     std::function<bool()> cancelled) = 0;
};

// Fetches each reference from Vault (key/value version 2), one lookup at a time, with the
// Vault settings or a given configuration; every lookup is audited under "runbook:<name>" and
// the project's id, never with its value. A reference is read as it was parsed, so a path
// holding "#" is looked up as written.
class RunbookVaultSecretResolver final : public RunbookSecretResolver {
public:
    RunbookVaultSecretResolver(QUuid runbookProjectId, QString runbookName, VaultContext context,
                               std::optional<VaultConfiguration> overrideConfiguration = std::nullopt);

    QString requesterLabel() const { return QStringLiteral("runbook:") + m_runbookName; }

    QCoro::Task<std::expected<RunbookSecrets, RunbookSecretFailure>> resolve(QList<Credential> credentials,
                                                                             std::function<bool()> cancelled) override;

private:
    QUuid m_projectId;
    QString m_runbookName;
    VaultContext m_context;
    std::optional<VaultConfiguration> m_override;
};

} // namespace obre
