#pragma once

#include "platform/Keychain.h"

#include <QString>

#include <expected>
#include <optional>

namespace obre {

// The Vault token as one keychain item: service "com.obre.vault", account "vaultToken". The
// token is kept nowhere else. Calls block; lookups run them on a worker thread.
class VaultKeychain {
public:
    static inline const QString defaultService = QStringLiteral("com.obre.vault");
    static inline const QString account = QStringLiteral("vaultToken");

    explicit VaultKeychain(QString service = defaultService, Keychain *keychain = nullptr);

    std::expected<void, KeychainError> saveToken(const QString &token);
    // Nothing when no item is stored, it is empty or the keychain cannot be read.
    std::optional<QString> loadToken() const;
    // A missing item is not an error.
    std::expected<void, KeychainError> deleteToken();

    QString service() const { return m_service; }

private:
    Keychain &keychain() const;

    QString m_service;
    Keychain *m_keychain;
};

} // namespace obre
