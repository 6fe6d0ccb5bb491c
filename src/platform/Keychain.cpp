/*
 * Holds the parts of the keyring interface that don't depend on a backend, together with an
 * implementation that keeps its items in memory. The base class builds set, renameService and
 * removeAll from the primitives add, update, read, remove and accounts, so a backend gets them by
 * supplying those. Results travel as std::expected, and the compound operations stop at the first
 * error they can't treat as harmless. The process-wide instance is created on first use unless one
 * was installed before.
 */
#include "Keychain.h"

#include <mutex>

namespace obre {

QString describe(KeychainError error)
{
    switch (error) {
    case KeychainError::NotFound:
        return QStringLiteral("The item could not be found in the keyring.");
    case KeychainError::Duplicate:
        return QStringLiteral("The item already exists in the keyring.");
    case KeychainError::Unavailable:
        return QStringLiteral("The keyring is not available.");
    // Leaves the switch for the general text below, which also covers a value outside the
    // enumeration.
    case KeychainError::Failure:
        break;
    }
    return QStringLiteral("The keyring reported an error.");
}

// Maps each error to a numeric status, with Failure and unknown values falling through to the
// internal one.
qint32 keychainStatus(KeychainError error)
{
    switch (error) {
    case KeychainError::NotFound:
        return KeychainStatus::itemNotFound;
    case KeychainError::Duplicate:
        return KeychainStatus::duplicate;
    case KeychainError::Unavailable:
        return KeychainStatus::notAvailable;
    case KeychainError::Failure:
        break;
    }
    return KeychainStatus::internal;
}

namespace {
std::mutex g_sharedMutex;
std::unique_ptr<Keychain> g_shared;
} // namespace

// The lock covers creating and fetching the instance, not the calls then made on it.
Keychain &Keychain::shared()
{
    std::lock_guard lock(g_sharedMutex);
    if (!g_shared)
        g_shared = std::make_unique<SecretServiceKeychain>();
    return *g_shared;
}

// Destroys the previous instance, so references obtained earlier from shared() must no longer be
// in use. Passing null makes the next shared() create the default one again.
void Keychain::setShared(std::unique_ptr<Keychain> keychain)
{
    std::lock_guard lock(g_sharedMutex);
    g_shared = std::move(keychain);
}

// Adds first and updates only when the item turns out to exist. Any other error from add is
// returned as it is, without trying the update.
std::expected<void, KeychainError> Keychain::set(const QString &service, const QString &account,
                                                 const QByteArray &secret)
{
    auto added = add(service, account, secret);
    if (added || added.error() != KeychainError::Duplicate)
        return added;
    return update(service, account, secret);
}

// The base version drops the label; a backend that can keep one overrides this.
std::expected<void, KeychainError> Keychain::addNamed(const QString &service, const QString &account,
                                                      const QByteArray &secret, const QString &)
{
    return add(service, account, secret);
}

// Moves items one at a time, storing each under the new name before removing the old, so a failure
// between the two steps leaves a secret in both places rather than in neither. After an error,
// accounts already moved stay moved and the rest remain under the old name. A secret already
// present under the new name is overwritten.
std::expected<void, KeychainError> Keychain::renameService(const QString &from, const QString &to)
{
    auto names = accounts(from);
    if (!names)
        return std::unexpected(names.error());
    for (const QString &account : *names) {
        auto secret = read(from, account);
        if (!secret)
            return std::unexpected(secret.error());
        if (auto stored = set(to, account, *secret); !stored)
            return stored;
        // An item that has vanished since it was read is already in the wanted state.
        if (auto removed = remove(from, account); !removed && removed.error() != KeychainError::NotFound)
            return removed;
    }
    return {};
}

std::expected<void, KeychainError> Keychain::removeAll(const QString &service)
{
    auto names = accounts(service);
    // A service that isn't there counts as removed, so this can be called repeatedly.
    if (!names)
        return names.error() == KeychainError::NotFound ? std::expected<void, KeychainError>{}
                                                        : std::unexpected(names.error());
    for (const QString &account : *names)
        if (auto removed = remove(service, account); !removed && removed.error() != KeychainError::NotFound)
            return removed;
    return {};
}

// ---- MemoryKeychain

std::expected<void, KeychainError> MemoryKeychain::add(const QString &service, const QString &account,
                                                       const QByteArray &secret)
{
    // When failWith holds an error, the operation returns it before touching the items.
    if (failWith)
        return std::unexpected(*failWith);
    auto &items = m_items[service];
    if (items.contains(account))
        return std::unexpected(KeychainError::Duplicate);
    items.insert(account, secret);
    return {};
}

std::expected<void, KeychainError> MemoryKeychain::addNamed(const QString &service, const QString &account,
                                                            const QByteArray &secret, const QString &label)
{
    // The label is recorded only after a successful add, so a duplicate leaves the existing label
    // alone.
    auto added = add(service, account, secret);
    if (added)
        m_labels[service].insert(account, label);
    return added;
}

// Gives an empty string when the service or the account has no label.
QString MemoryKeychain::label(const QString &service, const QString &account) const
{
    return m_labels.value(service).value(account);
}

std::expected<void, KeychainError> MemoryKeychain::update(const QString &service, const QString &account,
                                                          const QByteArray &secret)
{
    if (failWith)
        return std::unexpected(*failWith);
    // Looked up with find rather than the index operator, which would create an empty entry for an
    // unknown service.
    auto service_it = m_items.find(service);
    if (service_it == m_items.end() || !service_it->contains(account))
        return std::unexpected(KeychainError::NotFound);
    // Inserting under an existing key replaces the secret; the label stays as it was.
    service_it->insert(account, secret);
    return {};
}

std::expected<QByteArray, KeychainError> MemoryKeychain::read(const QString &service, const QString &account)
{
    if (failWith)
        return std::unexpected(*failWith);
    auto service_it = m_items.constFind(service);
    if (service_it == m_items.cend() || !service_it->contains(account))
        return std::unexpected(KeychainError::NotFound);
    return service_it->value(account);
}

std::expected<void, KeychainError> MemoryKeychain::remove(const QString &service, const QString &account)
{
    if (failWith)
        return std::unexpected(*failWith);
    auto service_it = m_items.find(service);
    // The inner remove returns how many entries it took out, so zero means the account wasn't
    // there.
    if (service_it == m_items.end() || service_it->remove(account) == 0)
        return std::unexpected(KeychainError::NotFound);
    m_labels[service].remove(account);
    // Drops a service along with its last account.
    if (service_it->isEmpty())
        m_items.erase(service_it);
    return {};
}

// An unknown service gives an empty list, not NotFound.
std::expected<QStringList, KeychainError> MemoryKeychain::accounts(const QString &service)
{
    if (failWith)
        return std::unexpected(*failWith);
    return m_items.value(service).keys();
}

} // namespace obre
