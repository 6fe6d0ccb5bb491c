#pragma once

#include "core/EnumTable.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <expected>
#include <functional>
#include <optional>

namespace obre {

class Keychain;
class LocalAuthenticator;
class UserDefaults;

enum class CredentialType { sudo };

inline constexpr EnumTable credentialTypes{std::array{EnumEntry{CredentialType::sudo, "sudo", "sudo Password"}}};

QString toRaw(CredentialType type);
std::optional<CredentialType> credentialTypeFromRaw(const QString &raw);
QString displayName(CredentialType type);

// One stored sudo password as the index lists it; the secret itself is only in the keychain.
struct CredentialMetadata {
    QString id; // the credential key, also the keychain account
    QString host;
    qint64 port = 22;
    QString username;
    CredentialType type = CredentialType::sudo;
    QDateTime createdAt;
    std::optional<QDateTime> lastUsedAt;

    QString displayHost() const;
    static std::optional<CredentialMetadata> fromJson(const QJsonValue &value);
    QJsonObject toJson() const;
    bool operator==(const CredentialMetadata &) const = default;
};

struct KeychainCredentialError {
    enum class Kind {
        saveFailed,
        loadFailed,
        deleteFailed,
        encodingFailed,
        itemNotFound,
        authenticationCancelled,
        authenticationFailed,
    };
    Kind kind;
    qint32 status = 0; // for the three *Failed cases

    QString description() const;
    bool operator==(const KeychainCredentialError &) const = default;
};

// The password handed out by a load (kept in a struct: see DESIGN's toolchain notes).
struct StoredPassword {
    QString value;
};

// Sudo passwords in the keychain, with an index of what is stored in the user defaults.
// A password is handed out only after the user authenticated locally for that very read.
// UI thread, except the gate and the keychain read of load().
class KeychainCredentialStore : public QObject {
    Q_OBJECT
public:
    static inline const QString service = QStringLiteral("com.ferrun.obre.biometric.v1");
    static inline const QString metaDefaultsKey = QStringLiteral("obre.biometric.credentials.v1");
    static inline const QString sshPurgeFlagKey = QStringLiteral("obre.biometric.ssh-purge.v1");

    using Clock = std::function<QDateTime()>;


    // Runs the one-time purge of stored SSH login passwords, then loads the index.
    KeychainCredentialStore(Keychain &keychain, UserDefaults &defaults, LocalAuthenticator &authenticator,
                            QObject *parent = nullptr);

    const QList<CredentialMetadata> &credentials() const { return m_credentials; }

    // The time stamped on saves and uses; the current UTC time unless a test sets another.
    void setClock(Clock clock) { m_clock = std::move(clock); }

    static QString credentialKey(const QString &host, qint64 port, const QString &username);

    bool exists(const QString &host, qint64 port, const QString &username);
    std::expected<void, KeychainCredentialError> save(const QString &host, qint64 port, const QString &username,
                                                      const QString &password);
    QCoro::Task<std::expected<StoredPassword, KeychainCredentialError>>
    load(QString host, qint64 port, QString username, CredentialType type, QString reason);
    std::expected<void, KeychainCredentialError> remove(const CredentialMetadata &record);

signals:
    void credentialsChanged();

private:
    void purgeLegacyBiometricSSHEntries();
    void loadIndex();
    void saveIndex();
    void recordSaved(const QString &key, const QString &host, qint64 port, const QString &username);
    void markUsed(const QString &host, qint64 port, const QString &username);

    Keychain &m_keychain;
    UserDefaults &m_defaults;
    LocalAuthenticator &m_authenticator;
    QList<CredentialMetadata> m_credentials;
    Clock m_clock = [] { return QDateTime::currentDateTimeUtc(); };
};

} // namespace obre
