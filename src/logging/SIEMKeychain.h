#pragma once

#include "SyslogTransport.h"
#include "platform/Keychain.h"

#include <QByteArray>
#include <QString>

#include <expected>
#include <optional>

namespace obre {

// The PKCS#12 file and its pass phrase as kept in the keychain item.
struct StoredSIEMIdentity {
    QByteArray pkcs12;
    QString passphrase;

    QByteArray toJson() const;
    static std::optional<StoredSIEMIdentity> fromJson(const QByteArray &json);
    bool operator==(const StoredSIEMIdentity &) const = default;
};

struct SIEMKeychainError {
    enum class Kind { saveFailed, loadFailed, importFailed, encodeFailed, decodeFailed };

    Kind kind = Kind::saveFailed;
    std::optional<KeychainError> status;

    QString description() const;
};

// The client identity for mutual TLS with the collector: one keychain item per service,
// account "clientIdentity".
class SIEMKeychain {
public:
    explicit SIEMKeychain(QString service = QStringLiteral("com.obre.siem"), Keychain *keychain = nullptr);

    std::expected<void, SIEMKeychainError> save(const QByteArray &pkcs12, const QString &passphrase);
    // Nothing when no item is stored or the item is not a readable record.
    std::expected<std::optional<StoredSIEMIdentity>, SIEMKeychainError> load();
    // The certificate and key of the stored file; nothing when none is stored or it doesn't open.
    std::optional<SIEMClientIdentity> identity();
    void remove();

    // True when load() gives a record; any error counts as none.
    bool hasStoredIdentity();

    QString service() const { return m_service; }

private:
    Keychain &keychain() const;

    QString m_service;
    Keychain *m_keychain;
};

// The identity inside PKCS#12 bytes (first certificate with a key), or nothing.
std::optional<SIEMClientIdentity> importPkcs12Identity(const QByteArray &pkcs12, const QString &passphrase);

} // namespace obre
