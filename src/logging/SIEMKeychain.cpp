/*
 * Keeps a PKCS#12 client identity and its pass phrase as one JSON record in a keychain item and
 * turns it back into a certificate and key. Saving encodes the record and updates or adds the
 * item; loading reads and decodes it, and the import step then opens the PKCS#12 bytes with the
 * stored pass phrase. No state is cached between calls, so each query goes to the keychain again.
 */
#include "SIEMKeychain.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QJsonObject>

namespace obre {

using namespace Qt::StringLiterals;

namespace {
// Part of the item's lookup key together with the service name; with another value, items already
// saved would no longer be found.
const QString kAccount = QStringLiteral("clientIdentity");
}

// JSON strings can't carry raw bytes, so the PKCS#12 data travels as base64, which is plain ASCII
// and survives the Latin-1 conversion. The key names must match those in fromJson().
QByteArray StoredSIEMIdentity::toJson() const
{
    QJsonObject object{{QStringLiteral("pkcs12"), QString::fromLatin1(pkcs12.toBase64())},
                       {QStringLiteral("passphrase"), passphrase}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// All or nothing: invalid JSON, a missing or non-string field, or bad base64 gives no record. An
// empty pass phrase is accepted.
std::optional<StoredSIEMIdentity> StoredSIEMIdentity::fromJson(const QByteArray &json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject object = doc.object();
    const QJsonValue data = object.value(QStringLiteral("pkcs12"));
    const QJsonValue phrase = object.value(QStringLiteral("passphrase"));
    if (!data.isString() || !phrase.isString())
        return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(data.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return StoredSIEMIdentity{*decoded, phrase.toString()};
}

QString SIEMKeychainError::description() const
{
    // Without a status the number shown is 0. The encode and decode messages leave the reason out.
    const QString reason = u"OSStatus "_s + QString::number(status ? keychainStatus(*status) : 0);
    switch (kind) {
    case Kind::saveFailed:
        return QStringLiteral("SIEM identity save failed (%1).").arg(reason);
    case Kind::loadFailed:
        return QStringLiteral("SIEM identity load failed (%1).").arg(reason);
    case Kind::importFailed:
        return QStringLiteral("SIEM identity PKCS#12 import failed (%1).").arg(reason);
    case Kind::encodeFailed:
        return QStringLiteral("SIEM identity could not be encoded.");
    case Kind::decodeFailed:
        return QStringLiteral("Stored SIEM identity could not be decoded.");
    }
    return {};
}

SIEMKeychain::SIEMKeychain(QString service, Keychain *keychain)
    : m_service(std::move(service))
    , m_keychain(keychain)
{
}

// A null pointer selects the shared keychain, looked up at each use; a keychain passed in is not
// owned and must outlive this object.
Keychain &SIEMKeychain::keychain() const
{
    return m_keychain ? *m_keychain : Keychain::shared();
}

std::expected<void, SIEMKeychainError> SIEMKeychain::save(const QByteArray &pkcs12, const QString &passphrase)
{
    const QByteArray json = StoredSIEMIdentity{pkcs12, passphrase}.toJson();
    if (json.isEmpty())
        return std::unexpected(SIEMKeychainError{SIEMKeychainError::Kind::encodeFailed, std::nullopt});
    const auto failed = [](KeychainError status) {
        return std::unexpected(SIEMKeychainError{SIEMKeychainError::Kind::saveFailed, status});
    };
    Keychain &store = keychain();
    // Update first; add when there is nothing to update. An item that appeared in between is
    // replaced by deleting it and adding once more.
    const auto updated = store.update(m_service, kAccount, json);
    if (updated)
        return {};
    // Only a missing item leads on to adding; any other error ends the save with the stored item
    // left to the failed update.
    if (updated.error() != KeychainError::NotFound)
        return failed(updated.error());
    auto added = store.add(m_service, kAccount, json);
    if (!added && added.error() == KeychainError::Duplicate) {
        (void)store.remove(m_service, kAccount);
        // The result of the removal is ignored because this second add decides: if the item is
        // still there, the add fails and that error is returned.
        added = store.add(m_service, kAccount, json);
    }
    if (!added)
        return failed(added.error());
    return {};
}

// Three outcomes: an error when the keychain can't be read, an empty optional when there is no
// item, and otherwise whatever fromJson() makes of the data.
std::expected<std::optional<StoredSIEMIdentity>, SIEMKeychainError> SIEMKeychain::load()
{
    auto data = keychain().read(m_service, kAccount);
    if (!data) {
        if (data.error() == KeychainError::NotFound)
            return std::optional<StoredSIEMIdentity>{};
        return std::unexpected(SIEMKeychainError{SIEMKeychainError::Kind::loadFailed, data.error()});
    }
    // An undecodable record comes back as an empty optional, not as a decodeFailed error.
    return StoredSIEMIdentity::fromJson(*data);
}

// The PKCS#12 data isn't opened here, so this can be true while identity() gives nothing, for
// instance with a wrong pass phrase.
bool SIEMKeychain::hasStoredIdentity()
{
    auto record = load();
    return record && record->has_value();
}

std::optional<SIEMClientIdentity> SIEMKeychain::identity()
{
    auto record = load();
    if (!record || !record->has_value())
        return std::nullopt;
    return importPkcs12Identity((*record)->pkcs12, (*record)->passphrase);
}

void SIEMKeychain::remove()
{
    (void)keychain().remove(m_service, kAccount);
}

std::optional<SIEMClientIdentity> importPkcs12Identity(const QByteArray &pkcs12, const QString &passphrase)
{
    // QBuffer needs a pointer to a non-const array, hence the local copy, which must outlive the
    // buffer.
    QByteArray bytes = pkcs12;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    SIEMClientIdentity identity;
    if (!QSslCertificate::importPkcs12(&buffer, &identity.privateKey, &identity.certificate, &identity.chain,
                                       passphrase.toUtf8()))
        return std::nullopt;
    // Both halves are needed to authenticate as a client. The chain may be empty.
    if (identity.certificate.isNull() || identity.privateKey.isNull())
        return std::nullopt;
    return identity;
}

} // namespace obre
