/*
 * Keeps the Vault settings in memory and in the user defaults, and turns them with the stored
 * token into the configuration a lookup needs. The switch, address and mount are checked in one
 * place, configuration(), while the token is fetched separately because reading the keychain
 * blocks. testRead() runs the whole chain: settings, token, one read, then the field names.
 */
#include "VaultSettings.h"

#include "core/BackgroundPool.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

namespace obre {

QString VaultTokenError::description() const
{
    return (removing ? QStringLiteral("Could not remove the Vault token from the keyring: ")
                     : QStringLiteral("Could not store the Vault token in the keyring: "))
        + describe(status);
}

VaultSettings::VaultSettings(UserDefaults &defaults, VaultKeychain keychain, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_keychain(std::move(keychain))
{
    // Read once; a missing value or one of another type keeps the default. Nothing is written here.
    m_enabled = defaults.boolValue(enabledKey).value_or(false);
    m_serverURLString = defaults.stringValue(serverURLKey).value_or(QString());
    m_kvMount = defaults.stringValue(kvMountKey).value_or(QStringLiteral("secret"));
}

// Like the two setters below, it returns early on an equal value, so a two-way binding cannot
// loop, and writes the default before emitting, so a listener already finds the new value stored.
void VaultSettings::setEnabled(bool value)
{
    if (m_enabled == value)
        return;
    m_enabled = value;
    m_defaults.setValue(enabledKey, value);
    emit isEnabledChanged(value);
}

void VaultSettings::setServerURLString(const QString &value)
{
    if (m_serverURLString == value)
        return;
    m_serverURLString = value;
    m_defaults.setValue(serverURLKey, value);
    emit serverURLStringChanged(value);
}

void VaultSettings::setKvMount(const QString &value)
{
    if (m_kvMount == value)
        return;
    m_kvMount = value;
    m_defaults.setValue(kvMountKey, value);
    emit kvMountChanged(value);
}

std::expected<void, VaultTokenError> VaultSettings::setToken(const QString &token)
{
    const QString trimmed = token.trimmed();
    const auto done = trimmed.isEmpty() ? m_keychain.deleteToken() : m_keychain.saveToken(trimmed);
    emit tokenChanged();
    // `removing` follows the same emptiness test that chose between deleting and saving, so the
    // error text names the step that failed.
    if (!done)
        return std::unexpected(VaultTokenError{trimmed.isEmpty(), done.error()});
    return {};
}

std::optional<VaultError> VaultSettings::addressProblem(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return std::nullopt;
    if (scheme == QLatin1String("http")) {
        const QString host = url.host();
        if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback())
            return std::nullopt;
    }
    return VaultError::insecureAddress();
}

std::expected<VaultConfiguration, VaultError> VaultSettings::configuration(const std::optional<QString> &token) const
{
    if (!m_enabled)
        return std::unexpected(VaultError::notConfigured());
    const QUrl url(trimmedOf(m_serverURLString, u" \t"), QUrl::StrictMode);
    // "localhost:8200" parses with "localhost" as the scheme and no host, so it counts as not
    // configured.
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::unexpected(VaultError::notConfigured());
    // Checked before the token, so an insecure address is reported even when no token is stored.
    if (const auto problem = addressProblem(url))
        return std::unexpected(*problem);
    if (!token || token->isEmpty())
        return std::unexpected(VaultError::notConfigured());
    QString mount = trimmedOf(m_kvMount, u"/ ");
    if (mount.isEmpty())
        mount = QStringLiteral("secret");
    return VaultConfiguration{url, *token, mount};
}

QCoro::Task<std::expected<VaultConfiguration, VaultError>> VaultSettings::currentConfiguration()
{
    // With the switch off the keychain is not touched at all.
    if (!m_enabled)
        co_return std::unexpected(VaultError::notConfigured());
    // The worker gets its own copy and so never reaches into this object, which belongs to the UI
    // thread.
    const VaultKeychain keychain = m_keychain;
    const std::optional<QString> token =
        co_await QtConcurrent::run(backgroundPool(), [keychain] { return keychain.loadToken(); });
    // The settings are read after the wait: a switch turned off meanwhile still gives
    // notConfigured. This object must outlive the wait.
    co_return configuration(token);
}

QCoro::Task<std::expected<VaultFieldNames, VaultError>> VaultSettings::testRead(QString path,
                                                                                QNetworkAccessManager *network)
{
    const auto config = co_await currentConfiguration();
    if (!config)
        co_return std::unexpected(config.error());
    const VaultClient client(*config, network);
    const auto secret = co_await client.readSecret(path);
    if (!secret)
        co_return std::unexpected(secret.error());
    VaultFieldNames names{secret->fields.keys()}; // a map's keys come sorted
    co_return names;
}

} // namespace obre

#include "moc_VaultSettings.cpp"
