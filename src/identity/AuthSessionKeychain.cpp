#include "identity/AuthSessionKeychain.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace obre {

QByteArray StoredAuthSession::encode() const
{
    const QJsonObject json{{QStringLiteral("supabaseUserID"), supabaseUserID},
                           {QStringLiteral("accessToken"), accessToken},
                           {QStringLiteral("refreshToken"), refreshToken},
                           {QStringLiteral("expiresAt"), expiresAt.toUTC().toString(Qt::ISODate)}};
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

std::optional<StoredAuthSession> StoredAuthSession::decode(const QByteArray &data)
{
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject json = document.object();
    for (const char *key : {"supabaseUserID", "accessToken", "refreshToken", "expiresAt"})
        if (!json.value(QLatin1String(key)).isString())
            return std::nullopt;
    // Exactly the whole-second UTC form this store writes.
    static const QRegularExpression form(QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z$)"));
    const QString expiry = json.value(QStringLiteral("expiresAt")).toString();
    if (!form.match(expiry).hasMatch())
        return std::nullopt;
    const QDateTime expiresAt = QDateTime::fromString(expiry, Qt::ISODate);
    if (!expiresAt.isValid())
        return std::nullopt;
    return StoredAuthSession{json.value(QStringLiteral("supabaseUserID")).toString(),
                             json.value(QStringLiteral("accessToken")).toString(),
                             json.value(QStringLiteral("refreshToken")).toString(), expiresAt.toUTC()};
}

QString OBREAuthSessionKeychainError::description() const
{
    const QString status = QString::number(keychainStatus(this->status));
    switch (kind) {
    case Kind::saveFailed:
        return QStringLiteral("Keyring save failed (status %1).").arg(status);
    case Kind::loadFailed:
        return QStringLiteral("Keyring load failed (status %1).").arg(status);
    case Kind::deleteFailed:
        return QStringLiteral("Keyring delete failed (status %1).").arg(status);
    case Kind::decodeFailed:
        return QStringLiteral("Stored auth session could not be decoded.");
    case Kind::encodeFailed:
        return QStringLiteral("Auth session could not be encoded for storage.");
    }
    return {};
}

OBREAuthSessionKeychain::OBREAuthSessionKeychain(QString service, Keychain *store)
    : m_service(std::move(service))
    , m_store(store)
{
}

Keychain &OBREAuthSessionKeychain::store() const
{
    return m_store ? *m_store : Keychain::shared();
}

std::expected<void, OBREAuthSessionKeychainError> OBREAuthSessionKeychain::save(const StoredAuthSession &session) const
{
    using Kind = OBREAuthSessionKeychainError::Kind;
    const QByteArray data = session.encode();
    const QString name = QString::fromLatin1(account);
    auto updated = store().update(m_service, name, data);
    if (updated)
        return {};
    if (updated.error() != KeychainError::NotFound)
        return std::unexpected(OBREAuthSessionKeychainError{Kind::saveFailed, updated.error()});
    auto added = store().add(m_service, name, data);
    if (!added && added.error() == KeychainError::Duplicate) {
        (void)store().remove(m_service, name);
        added = store().add(m_service, name, data);
    }
    if (!added)
        return std::unexpected(OBREAuthSessionKeychainError{Kind::saveFailed, added.error()});
    return {};
}

std::expected<std::optional<StoredAuthSession>, OBREAuthSessionKeychainError> OBREAuthSessionKeychain::load() const
{
    const auto data = store().read(m_service, QString::fromLatin1(account));
    if (!data) {
        if (data.error() == KeychainError::NotFound)
            return std::optional<StoredAuthSession>();
        return std::unexpected(
            OBREAuthSessionKeychainError{OBREAuthSessionKeychainError::Kind::loadFailed, data.error()});
    }
    auto session = StoredAuthSession::decode(*data);
    if (!session)
        (void)remove();
    return session;
}

std::expected<void, OBREAuthSessionKeychainError> OBREAuthSessionKeychain::remove() const
{
    const auto removed = store().remove(m_service, QString::fromLatin1(account));
    if (!removed && removed.error() != KeychainError::NotFound)
        return std::unexpected(
            OBREAuthSessionKeychainError{OBREAuthSessionKeychainError::Kind::deleteFailed, removed.error()});
    return {};
}

} // namespace obre
