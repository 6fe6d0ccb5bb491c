/*
 * Keeps sudo passwords in the keychain and, in the user defaults, a JSON index that lists them
 * without reading a secret. The constructor purges old entries, then loads the index and drops
 * records whose keychain account is gone. save() and remove() change the keychain first, then
 * m_credentials, then write the whole index and emit credentialsChanged. load() passes the
 * authenticator before the keychain is read on the background pool, and ends by updating the last
 * use. The key from credentialKey() is both a saved record's id and its keychain account name.
 */
#include "KeychainCredentialStore.h"

#include "console/AppLogger.h"
#include "core/BackgroundPool.h"
#include "model/SudoCredentialKey.h"
#include "platform/Keychain.h"
#include "platform/LocalAuthenticator.h"
#include "platform/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace obre {

namespace {

// The index keeps dates as seconds since 2001-01-01 00:00:00 UTC.
constexpr qint64 referenceEpoch = 978307200;

void credentialLog(LogCategory category, const QString &text)
{
    AppLogger::shared().log(text, category, LogSource::security);
}

// Milliseconds survive as the fraction: a date 1500 ms after the reference becomes 1.5, and a date
// before it is negative.
double toReference(const QDateTime &date)
{
    return double(date.toMSecsSinceEpoch()) / 1000.0 - double(referenceEpoch);
}

// Only a JSON number counts as a date; text, null and an absent value give nothing. 1.5 gives
// 2001-01-01 00:00:01.500 UTC.
std::optional<QDateTime> fromReference(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64((value.toDouble() + double(referenceEpoch)) * 1000.0), Qt::UTC);
}

// The index as the earlier version wrote it: any type text, "ssh" among them.
std::optional<QJsonArray> legacyEntries(const QByteArray &data)
{
    // Malformed text gives a null document, for which isArray() is false, so it ends the same way
    // as a top-level value of another kind.
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isArray())
        return std::nullopt;
    const QJsonArray array = document.array();
    for (const QJsonValue &value : array) {
        // An element that isn't an object turns into an empty object here and then fails the
        // checks for its fields.
        const QJsonObject object = value.toObject();
        const QJsonValue port = object.value(QStringLiteral("port"));
        // The port is a whole number; 22.5 fails the whole index as it does for the current one.
        if (!object.value(QStringLiteral("id")).isString() || !object.value(QStringLiteral("host")).isString()
            || !port.isDouble() || port.toDouble() != double(qint64(port.toDouble()))
            || !object.value(QStringLiteral("username")).isString()
            || !object.value(QStringLiteral("type")).isString()
            || !object.value(QStringLiteral("createdAt")).isDouble())
            return std::nullopt;
        // An absent or null last use reads as none; any other value that is no date fails the whole index.
        const QJsonValue lastUsedAt = object.value(QStringLiteral("lastUsedAt"));
        if (!lastUsedAt.isUndefined() && !lastUsedAt.isNull() && !lastUsedAt.isDouble())
            return std::nullopt;
    }
    // The entries go back as raw JSON, so the purge can write the ones it keeps with their fields
    // unchanged.
    return array;
}

} // namespace

// Off the UI thread: the one keychain read of a load.
namespace credentialstore_detail {

// Exactly one of the two is set. load() relies on this: it handles error first and then
// dereferences data without a test.
struct CredentialRead {
    std::optional<QByteArray> data;
    std::optional<KeychainError> error;
};

// The keychain is captured by reference and must outlive the future; the key is copied because the
// caller's string may be gone when the pool runs the job.
QFuture<CredentialRead> readCredentialInBackground(Keychain &keychain, const QString &key)
{
    return QtConcurrent::run(backgroundPool(), [&keychain, key] {
        const auto result = keychain.read(KeychainCredentialStore::service, key);
        return result ? CredentialRead{*result, std::nullopt} : CredentialRead{std::nullopt, result.error()};
    });
}

} // namespace credentialstore_detail

QString toRaw(CredentialType type)
{
    return credentialTypes.toRaw(type);
}

std::optional<CredentialType> credentialTypeFromRaw(const QString &raw)
{
    return credentialTypes.fromRaw(raw);
}

QString displayName(CredentialType type)
{
    return credentialTypes.displayName(type);
}

// Port 22 is left out: "db" with 22 stays "db", with 2222 it becomes "db:2222".
QString CredentialMetadata::displayHost() const
{
    return port == 22 ? host : host + QLatin1String(":") + QString::number(port);
}

// All or nothing: a missing field, one of the wrong kind or a type text that credentialTypes
// doesn't know gives no record. loadIndex() then gives up the whole list, so a new mandatory field
// would make existing indexes unreadable.
std::optional<CredentialMetadata> CredentialMetadata::fromJson(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    const QJsonValue port = object.value(QStringLiteral("port"));
    const auto type = credentialTypeFromRaw(object.value(QStringLiteral("type")).toString());
    const auto createdAt = fromReference(object.value(QStringLiteral("createdAt")));
    // The round trip through qint64 exposes a fraction: 22.5 is cut to 22 and no longer compares
    // equal, while 22.0 passes.
    if (!object.value(QStringLiteral("id")).isString() || !object.value(QStringLiteral("host")).isString()
        || !port.isDouble() || port.toDouble() != double(qint64(port.toDouble()))
        || !object.value(QStringLiteral("username")).isString() || !type || !createdAt)
        return std::nullopt;
    CredentialMetadata record{object.value(QStringLiteral("id")).toString(),
                              object.value(QStringLiteral("host")).toString(),
                              qint64(port.toDouble()),
                              object.value(QStringLiteral("username")).toString(),
                              *type,
                              *createdAt,
                              std::nullopt};
    // Absent and null both mean no recorded use. Any other value has to be a number, or the record
    // is refused instead of being read as unused.
    if (object.contains(QStringLiteral("lastUsedAt")) && !object.value(QStringLiteral("lastUsedAt")).isNull()) {
        record.lastUsedAt = fromReference(object.value(QStringLiteral("lastUsedAt")));
        if (!record.lastUsedAt)
            return std::nullopt;
    }
    return record;
}

QJsonObject CredentialMetadata::toJson() const
{
    QJsonObject object{{QStringLiteral("id"), id},
                       {QStringLiteral("host"), host},
                       {QStringLiteral("port"), port},
                       {QStringLiteral("username"), username},
                       {QStringLiteral("type"), toRaw(type)},
                       {QStringLiteral("createdAt"), toReference(createdAt)}};
    // Without a last use the field is left out, which fromJson() reads back as none.
    if (lastUsedAt)
        object.insert(QStringLiteral("lastUsedAt"), toReference(*lastUsedAt));
    return object;
}

// Only the three keyring operations show a status. It is the number from keychainStatus(), or
// KeychainStatus::decode when the stored bytes were not valid UTF-8.
QString KeychainCredentialError::description() const
{
    switch (kind) {
    case Kind::saveFailed:
        return QLatin1String("Keyring save failed (status ") + QString::number(status) + QLatin1String(").");
    case Kind::loadFailed:
        return QLatin1String("Keyring load failed (status ") + QString::number(status) + QLatin1String(").");
    case Kind::deleteFailed:
        return QLatin1String("Keyring delete failed (status ") + QString::number(status) + QLatin1String(").");
    case Kind::encodingFailed:
        return QStringLiteral("Password encoding error.");
    case Kind::itemNotFound:
        return QStringLiteral("No stored credential found.");
    case Kind::authenticationCancelled:
        return QStringLiteral("Authentication cancelled.");
    case Kind::authenticationFailed:
        return QStringLiteral("Your password / biometric authentication failed.");
    }
    return {};
}

// The three services are held by reference and must outlive the store. The credentialsChanged
// emitted while the index loads here reaches nobody, since nothing can be connected yet; a new
// owner has to read the initial list itself.
KeychainCredentialStore::KeychainCredentialStore(Keychain &keychain, UserDefaults &defaults,
                                                 LocalAuthenticator &authenticator, QObject *parent)
    : QObject(parent)
    , m_keychain(keychain)
    , m_defaults(defaults)
    , m_authenticator(authenticator)
{
    // Before the index loads: an index that still lists "ssh" entries doesn't decode.
    purgeLegacyBiometricSSHEntries();
    loadIndex();
}

QString KeychainCredentialStore::credentialKey(const QString &host, qint64 port, const QString &username)
{
    return sudoCredentialKey(host, port, username);
}

void KeychainCredentialStore::purgeLegacyBiometricSSHEntries()
{
    // A missing flag reads as false, so the purge runs on the first start with these defaults; the
    // flag set at its end makes later starts skip it.
    if (m_defaults.boolOr(sshPurgeFlagKey, false))
        return;
    int removed = 0;
    if (const auto data = m_defaults.dataValue(metaDefaultsKey)) {
        if (const auto entries = legacyEntries(*data)) {
            QJsonArray kept;
            for (const QJsonValue &value : *entries) {
                const QJsonObject object = value.toObject();
                // Index pass: an "ssh" entry loses its keychain item and is left out of the
                // rewritten index. With one "ssh" and two "sudo" entries, the two remain and
                // removed becomes 1.
                if (object.value(QStringLiteral("type")).toString() == QLatin1String("ssh")) {
                    (void)m_keychain.remove(service, object.value(QStringLiteral("id")).toString());
                    ++removed;
                } else {
                    kept.append(value);
                }
            }
            m_defaults.setValue(metaDefaultsKey, QJsonDocument(kept).toJson(QJsonDocument::Compact));
        }
    }
    // The second pass asks the keychain itself, because an account with this prefix may have no
    // index entry, or the index may be absent or unreadable.
    if (const auto accounts = m_keychain.accounts(service)) {
        for (const QString &account : *accounts) {
            if (account.startsWith(QStringLiteral("ssh:"))) {
                (void)m_keychain.remove(service, account);
                ++removed;
            }
        }
    }
    m_defaults.setValue(sshPurgeFlagKey, true);
    credentialLog(LogCategory::activity,
                  QLatin1String("[Credential] Legacy biometric SSH entries purged (") + QString::number(removed)
                      + QLatin1String(" removed)."));
}

// Rebuilds m_credentials in two stages: decode the stored index completely, then compare it with
// the accounts in the keychain. An empty array is a valid index and gives an empty list.
void KeychainCredentialStore::loadIndex()
{
    QList<CredentialMetadata> decoded;
    bool decodes = false;
    if (const auto data = m_defaults.dataValue(metaDefaultsKey)) {
        const QJsonDocument document = QJsonDocument::fromJson(*data);
        if (document.isArray()) {
            decodes = true;
            for (const QJsonValue &value : document.array()) {
                const auto record = CredentialMetadata::fromJson(value);
                if (!record) {
                    // One bad record makes the whole index count as undecodable; the records
                    // decoded before it are discarded. The stored text is not rewritten on this
                    // path.
                    decodes = false;
                    break;
                }
                decoded << *record;
            }
        }
    }
    if (!decodes) {
        m_credentials.clear();
        credentialLog(LogCategory::info, QStringLiteral("[Credential] loadIndex: no stored metadata"));
        return;
    }

    // One listing of account names serves all records, so no secret is read to find out which
    // still exist.
    const auto accounts = m_keychain.accounts(service);
    QList<CredentialMetadata> kept;
    for (const CredentialMetadata &record : decoded) {
        if (accounts && accounts->contains(record.id)) {
            kept << record;
            continue;
        }
        if (!accounts) {
            // The keychain didn't answer: keep the record rather than forget a stored password.
            kept << record;
            continue;
        }
        credentialLog(LogCategory::warning,
                      QLatin1String("[Credential] loadIndex: pruning stale entry key=") + record.id
                          + QLatin1String(" status=") + QString::number(KeychainStatus::itemNotFound));
    }
    m_credentials = kept;
    credentialLog(LogCategory::info,
                  QLatin1String("[Credential] loadIndex: ") + QString::number(kept.size()) + QLatin1String("/")
                      + QString::number(decoded.size()) + QLatin1String(" credential(s) active"));
    // Rewrites the index only when something was pruned: with three decoded and two kept, the log
    // says 2/3 and the stale entry leaves the defaults too. If the listing failed, both sizes are
    // equal and nothing is written.
    if (kept.size() != decoded.size())
        saveIndex();
    emit credentialsChanged();
}

// Replaces the stored index with the whole of m_credentials, so the list has to be up to date
// before this is called.
void KeychainCredentialStore::saveIndex()
{
    QJsonArray array;
    for (const CredentialMetadata &record : m_credentials)
        array.append(record.toJson());
    m_defaults.setValue(metaDefaultsKey, QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// Looks the key up among the account names, so it needs neither the secret nor an authentication.
// A keychain error also answers false; only the logged status tells it from a missing item.
bool KeychainCredentialStore::exists(const QString &host, qint64 port, const QString &username)
{
    const QString key = credentialKey(host, port, username);
    const auto accounts = m_keychain.accounts(service);
    const qint32 status =
        !accounts ? keychainStatus(accounts.error()) : (accounts->contains(key) ? KeychainStatus::success : KeychainStatus::itemNotFound);
    const bool found = status == KeychainStatus::success;
    credentialLog(LogCategory::info,
                  QLatin1String("[Credential] exists: key=") + key + QLatin1String(" status=")
                      + QString::number(status) + QLatin1String(" found=") + QLatin1String(found ? "true" : "false"));
    return found;
}

std::expected<void, KeychainCredentialError>
KeychainCredentialStore::save(const QString &host, qint64 port, const QString &username, const QString &password)
{
    const QString key = credentialKey(host, port, username);
    // A lone surrogate can't be written as UTF-8 without loss.
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    // The encoder's error state counts only after this conversion has run. It is checked before
    // the old item is removed, so a password that can't be encoded leaves the stored one in place.
    QByteArray secret = encoder.encode(password);
    if (encoder.hasError()) {
        credentialLog(LogCategory::error, QLatin1String("[Credential] save: encoding failed key=") + key);
        return std::unexpected(KeychainCredentialError{KeychainCredentialError::Kind::encodingFailed});
    }
    credentialLog(LogCategory::info, QLatin1String("[Credential] save: key=") + key);

    // The old item goes first so that the add doesn't meet one under the same key. NotFound is the
    // normal case for a first save; any other error is only logged, because the result of the add
    // decides whether the save succeeded.
    const auto removed = m_keychain.remove(service, key);
    if (!removed && removed.error() != KeychainError::NotFound)
        credentialLog(LogCategory::warning,
                      QLatin1String("[Credential] save: pre-delete status=") + QString::number(keychainStatus(removed))
                          + QLatin1String(" key=") + key + QStringLiteral(" — proceeding"));
    const auto added = m_keychain.addNamed(service, key, secret, sudoCredentialLabel(username, host));
    // Comes before the result is checked, so the failure path clears this buffer as well.
    secret.fill('\0');
    if (!added) {
        const qint32 status = keychainStatus(added);
        credentialLog(LogCategory::error,
                      QLatin1String("[Credential] save: store failed status=") + QString::number(status)
                          + QLatin1String(" key=") + key);
        return std::unexpected(KeychainCredentialError{KeychainCredentialError::Kind::saveFailed, status});
    }
    credentialLog(LogCategory::info, QLatin1String("[Credential] save: success key=") + key);
    recordSaved(key, host, port, username);
    return {};
}

// Called once the keychain holds the password. A known key keeps its record and createdAt and only
// gets a new lastUsedAt; a new key gets a record with no last use. So saving twice for the same
// key leaves one entry.
void KeychainCredentialStore::recordSaved(const QString &key, const QString &host, qint64 port, const QString &username)
{
    const QDateTime now = m_clock();
    auto it = std::find_if(m_credentials.begin(), m_credentials.end(),
                           [&](const CredentialMetadata &record) { return record.id == key; });
    if (it != m_credentials.end())
        it->lastUsedAt = now;
    else
        m_credentials.append(CredentialMetadata{key, host, port, username, CredentialType::sudo, now, std::nullopt});
    saveIndex();
    emit credentialsChanged();
}

// Compares host, port and username as they were saved, not the derived key. Without a matching
// record it neither writes the index nor emits, as when the password is in the keychain but not in
// the index.
void KeychainCredentialStore::markUsed(const QString &host, qint64 port, const QString &username)
{
    auto it = std::find_if(m_credentials.begin(), m_credentials.end(), [&](const CredentialMetadata &record) {
        return record.host == host && record.port == port && record.username == username;
    });
    if (it == m_credentials.end())
        return;
    it->lastUsedAt = m_clock();
    saveIndex();
    emit credentialsChanged();
}

QCoro::Task<std::expected<StoredPassword, KeychainCredentialError>>
KeychainCredentialStore::load(QString host, qint64 port, QString username, CredentialType, QString reason)
{
    using Result = std::expected<StoredPassword, KeychainCredentialError>;
    using Kind = KeychainCredentialError::Kind;
    // The arguments are taken by value because they are used again after the suspensions below,
    // when a caller's own strings may no longer exist. The store itself must also stay alive until
    // the coroutine ends.
    const QString key = credentialKey(host, port, username);
    credentialLog(LogCategory::info, QLatin1String("[Credential] load: starting biometric gate for key=") + key);

    // A fresh authentication for every read: nothing is reused between loads.
    const LocalAuthResult gate = co_await m_authenticator.authenticate(reason);
    // Cancelling has its own error so that callers can tell it from a failed authentication. Every
    // result other than Allowed returns before the keychain is touched.
    if (gate == LocalAuthResult::Cancelled)
        co_return Result(std::unexpect, KeychainCredentialError{Kind::authenticationCancelled});
    if (gate != LocalAuthResult::Allowed)
        co_return Result(std::unexpect, KeychainCredentialError{Kind::authenticationFailed});

    credentialstore_detail::CredentialRead read =
        co_await credentialstore_detail::readCredentialInBackground(m_keychain, key);
    const qint32 status = read.error ? keychainStatus(*read.error) : KeychainStatus::success;
    credentialLog(LogCategory::info,
                  QLatin1String("[Credential] load: lookup status=") + QString::number(status)
                      + QLatin1String(" key=") + key);
    // An empty optional compares unequal to NotFound, so a successful read passes this test and
    // the next one.
    if (read.error == KeychainError::NotFound) {
        credentialLog(LogCategory::warning, QLatin1String("[Credential] load: item not found key=") + key);
        co_return Result(std::unexpect, KeychainCredentialError{Kind::itemNotFound});
    }
    if (read.error) {
        credentialLog(LogCategory::error,
                      QLatin1String("[Credential] load: lookup status=") + QString::number(status)
                          + QLatin1String(" key=") + key);
        co_return Result(std::unexpect, KeychainCredentialError{Kind::loadFailed, status});
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    StoredPassword password{decoder.decode(*read.data)};
    // Must follow the decoding above, which still needs these bytes. It precedes the error check,
    // so the raw bytes are overwritten on both paths.
    read.data->fill('\0');
    if (decoder.hasError()) {
        credentialLog(LogCategory::error, QLatin1String("[Credential] load: data decode failed key=") + key);
        // The item was found but isn't valid UTF-8; the distinct status separates this from a
        // keychain lookup that failed.
        co_return Result(std::unexpect, KeychainCredentialError{Kind::loadFailed, KeychainStatus::decode});
    }
    credentialLog(LogCategory::info, QLatin1String("[Credential] load: credential retrieved key=") + key);
    // Reached only with a decoded password, so a cancelled, refused or failed load leaves the last
    // use as it was.
    markUsed(host, port, username);
    co_return Result(std::move(password));
}

std::expected<void, KeychainCredentialError> KeychainCredentialStore::remove(const CredentialMetadata &record)
{
    credentialLog(LogCategory::info, QLatin1String("[Credential] delete: key=") + record.id);
    const auto removed = m_keychain.remove(service, record.id);
    // An item already gone counts as deleted, so a record whose password was removed elsewhere can
    // still be cleared from the index.
    if (!removed && removed.error() != KeychainError::NotFound) {
        const qint32 status = keychainStatus(removed);
        credentialLog(LogCategory::error,
                      QLatin1String("[Credential] delete: failed status=") + QString::number(status)
                          + QLatin1String(" key=") + record.id);
        return std::unexpected(KeychainCredentialError{KeychainCredentialError::Kind::deleteFailed, status});
    }
    credentialLog(LogCategory::info, QLatin1String("[Credential] delete: success key=") + record.id);
    // The record leaves the list only after the keychain step, so a failed delete keeps it listed
    // and the operator can try again.
    m_credentials.removeIf([&](const CredentialMetadata &entry) { return entry.id == record.id; });
    saveIndex();
    emit credentialsChanged();
    return {};
}

} // namespace obre

#include "moc_KeychainCredentialStore.cpp"
