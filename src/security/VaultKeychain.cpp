/*
 * Stores the token as UTF-8 bytes and reads it back, going to the shared keychain unless another
 * was passed in, which is not owned.
 */
#include "VaultKeychain.h"

#include <QStringDecoder>

namespace obre {

VaultKeychain::VaultKeychain(QString service, Keychain *keychain)
    : m_service(std::move(service))
    , m_keychain(keychain)
{
}

Keychain &VaultKeychain::keychain() const
{
    return m_keychain ? *m_keychain : Keychain::shared();
}

std::expected<void, KeychainError> VaultKeychain::saveToken(const QString &token)
{
    return keychain().set(m_service, account, token.toUtf8());
}

std::optional<QString> VaultKeychain::loadToken() const
{
    const auto data = keychain().read(m_service, account);
    if (!data || data->isEmpty())
        return std::nullopt;
    // Stateless makes a sequence cut off at the end count as an error. The error flag is valid
    // only after the conversion to QString below has run.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString token = utf8(*data);
    if (utf8.hasError())
        return std::nullopt;
    return token;
}

std::expected<void, KeychainError> VaultKeychain::deleteToken()
{
    const auto removed = keychain().remove(m_service, account);
    if (!removed && removed.error() != KeychainError::NotFound)
        return removed;
    return {};
}

} // namespace obre
