#pragma once

#include "platform/Keychain.h"

#include <QDateTime>
#include <QString>

#include <expected>
#include <optional>

namespace obre {

// The signed-in session as kept in the keychain, as JSON with these four keys.
struct StoredAuthSession {
    QString supabaseUserID;
    QString accessToken;
    QString refreshToken;
    QDateTime expiresAt; // written in whole seconds, UTC, "Z"

    bool operator==(const StoredAuthSession &) const = default;

    QByteArray encode() const;
    static std::optional<StoredAuthSession> decode(const QByteArray &json);
};

struct OBREAuthSessionKeychainError {
    enum class Kind { saveFailed, loadFailed, deleteFailed, decodeFailed, encodeFailed };
    Kind kind = Kind::loadFailed;
    KeychainError status = KeychainError::Failure;

    QString description() const;
    bool operator==(const OBREAuthSessionKeychainError &) const = default;
};

// The one keychain item (service, account "session") that holds the signed-in session.
// Calls block on the store: callers run them off the UI thread.
class OBREAuthSessionKeychain {
public:
    // One spelling everywhere, the identity state's too: the legacy migration moves
    // "com.pellum.auth" items to "com.obre.auth", and a second spelling ("com.obre-auth")
    // would lose every session already stored.
    static constexpr auto defaultService = "com.obre.auth";
    static constexpr auto account = "session";

    explicit OBREAuthSessionKeychain(QString service = QString::fromLatin1(defaultService),
                                     Keychain *store = nullptr);

    QString service() const { return m_service; }

    std::expected<void, OBREAuthSessionKeychainError> save(const StoredAuthSession &session) const;
    // The stored session, or nothing; an item that does not decode is removed.
    std::expected<std::optional<StoredAuthSession>, OBREAuthSessionKeychainError> load() const;
    std::expected<void, OBREAuthSessionKeychainError> remove() const;

private:
    Keychain &store() const;

    QString m_service;
    Keychain *m_store;
};

} // namespace obre
