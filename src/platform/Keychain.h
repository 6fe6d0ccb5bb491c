#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <expected>
#include <memory>
#include <optional>

namespace obre {

enum class KeychainError {
    NotFound,    // no item for this service and account
    Duplicate,   // add() found an item already there
    Unavailable, // no Secret Service answered (locked, absent, or the user refused)
    Failure,     // anything else the store reported
};

QString describe(KeychainError error);
// The status number the platform keychain reports for the error, as texts and log lines write it.
qint32 keychainStatus(KeychainError error);

// Keychain results as the status numbers texts and log lines have always written them.
namespace KeychainStatus {
constexpr qint32 success = 0;
constexpr qint32 itemNotFound = -25300;
constexpr qint32 duplicate = -25299;
constexpr qint32 notAvailable = -25291;
constexpr qint32 internal = -26276;
constexpr qint32 decode = -26275;
} // namespace KeychainStatus

template<typename T>
qint32 keychainStatus(const std::expected<T, KeychainError> &result)
{
    return result ? KeychainStatus::success : keychainStatus(result.error());
}

// Generic passwords keyed by (service, account), as the login keychain keeps them.
// Calls block: call them off the UI thread (QtConcurrent) where the store may be slow.
class Keychain {
public:
    virtual ~Keychain() = default;

    // The process-wide store: the desktop's Secret Service unless a test installed another.
    static Keychain &shared();
    // Installs a store for the rest of the process (tests); nullptr restores the default.
    static void setShared(std::unique_ptr<Keychain> keychain);

    virtual std::expected<void, KeychainError> add(const QString &service, const QString &account,
                                                   const QByteArray &secret) = 0;
    virtual std::expected<void, KeychainError> update(const QString &service, const QString &account,
                                                      const QByteArray &secret) = 0;
    virtual std::expected<QByteArray, KeychainError> read(const QString &service, const QString &account) = 0;
    virtual std::expected<void, KeychainError> remove(const QString &service, const QString &account) = 0;
    // The accounts stored under a service.
    virtual std::expected<QStringList, KeychainError> accounts(const QString &service) = 0;

    // Add under the name the keyring shows for the item; stores that keep no names add it
    // as add() does.
    virtual std::expected<void, KeychainError> addNamed(const QString &service, const QString &account,
                                                        const QByteArray &secret, const QString &label);

    // Add, or update when present.
    std::expected<void, KeychainError> set(const QString &service, const QString &account, const QByteArray &secret);
    // Moves every item of one service to another (same accounts and secrets).
    std::expected<void, KeychainError> renameService(const QString &from, const QString &to);
    // Removes every item of a service; NotFound is not an error here.
    std::expected<void, KeychainError> removeAll(const QString &service);
};

// The desktop's Secret Service through libsecret. Items carry the attributes "service"
// and "account" and live in the default collection.
class SecretServiceKeychain final : public Keychain {
public:
    std::expected<void, KeychainError> add(const QString &service, const QString &account,
                                           const QByteArray &secret) override;
    std::expected<void, KeychainError> update(const QString &service, const QString &account,
                                              const QByteArray &secret) override;
    std::expected<QByteArray, KeychainError> read(const QString &service, const QString &account) override;
    std::expected<void, KeychainError> remove(const QString &service, const QString &account) override;
    std::expected<QStringList, KeychainError> accounts(const QString &service) override;
    std::expected<void, KeychainError> addNamed(const QString &service, const QString &account,
                                                const QByteArray &secret, const QString &label) override;
};

// An in-memory store with the same behaviour, for tests.
class MemoryKeychain final : public Keychain {
public:
    std::expected<void, KeychainError> add(const QString &service, const QString &account,
                                           const QByteArray &secret) override;
    std::expected<void, KeychainError> update(const QString &service, const QString &account,
                                              const QByteArray &secret) override;
    std::expected<QByteArray, KeychainError> read(const QString &service, const QString &account) override;
    std::expected<void, KeychainError> remove(const QString &service, const QString &account) override;
    std::expected<QStringList, KeychainError> accounts(const QString &service) override;

    std::expected<void, KeychainError> addNamed(const QString &service, const QString &account,
                                                const QByteArray &secret, const QString &label) override;
    // The name an item was added under; empty when it was added without one.
    QString label(const QString &service, const QString &account) const;

    // When set, every call fails with this error (to test callers' error paths).
    std::optional<KeychainError> failWith;

private:
    QMap<QString, QMap<QString, QByteArray>> m_items;
    QMap<QString, QMap<QString, QString>> m_labels;
};

} // namespace obre
