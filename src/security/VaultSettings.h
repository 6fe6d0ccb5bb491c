#pragma once

#include "security/VaultClient.h"
#include "security/VaultKeychain.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <expected>

class QNetworkAccessManager;

namespace obre {

class UserDefaults;

// A token the keychain would not store or remove; the text says which.
struct VaultTokenError {
    bool removing = false;
    KeychainError status = KeychainError::Failure;

    QString description() const;
};

// The Vault switch, address and mount, written through to the user defaults at once, and
// the token in the keychain. Lives on the UI thread; every lookup reads it afresh.
class VaultSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setEnabled NOTIFY isEnabledChanged)
    Q_PROPERTY(QString serverURLString READ serverURLString WRITE setServerURLString NOTIFY serverURLStringChanged)
    Q_PROPERTY(QString kvMount READ kvMount WRITE setKvMount NOTIFY kvMountChanged)
public:
    static inline const QString enabledKey = QStringLiteral("obre.vault.enabled");
    static inline const QString serverURLKey = QStringLiteral("obre.vault.serverURL");
    static inline const QString kvMountKey = QStringLiteral("obre.vault.kvMount");

    VaultSettings(UserDefaults &defaults, VaultKeychain keychain, QObject *parent = nullptr);

    bool isEnabled() const { return m_enabled; }
    QString serverURLString() const { return m_serverURLString; }
    QString kvMount() const { return m_kvMount; }
    void setEnabled(bool value);
    void setServerURLString(const QString &value);
    void setKvMount(const QString &value);

    VaultKeychain &keychain() { return m_keychain; }
    // Trims blanks and line breaks; an empty result removes the stored token.
    std::expected<void, VaultTokenError> setToken(const QString &token);
    bool hasStoredToken() const { return m_keychain.loadToken().has_value(); }

    // The configuration of these settings with the given token, or why there is none.
    std::expected<VaultConfiguration, VaultError> configuration(const std::optional<QString> &token) const;
    // The same with the stored token, read off the UI thread.
    QCoro::Task<std::expected<VaultConfiguration, VaultError>> currentConfiguration();
    // The field names of the secret at a path, sorted; reads no value and records nothing.
    QCoro::Task<std::expected<VaultFieldNames, VaultError>> testRead(QString path, QNetworkAccessManager *network);

    // Why an address may not carry the token, or nothing when it may.
    static std::optional<VaultError> addressProblem(const QUrl &url);

signals:
    void isEnabledChanged(bool value);
    void serverURLStringChanged(const QString &value);
    void kvMountChanged(const QString &value);
    // A token was stored or removed.
    void tokenChanged();

private:
    UserDefaults &m_defaults;
    VaultKeychain m_keychain;
    bool m_enabled = false;
    QString m_serverURLString;
    QString m_kvMount = QStringLiteral("secret");
};

} // namespace obre
