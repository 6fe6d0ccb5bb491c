#include "identity/IdentityVocabulary.h"

#include "platform/UserDefaults.h"

#include <QProcessEnvironment>

namespace obre {

QList<OBREIdentityProviderKind> allIdentityProviderKinds()
{
    using K = OBREIdentityProviderKind;
    return {K::local, K::microsoftEntra, K::googleWorkspace, K::okta, K::githubEnterprise, K::supabase};
}

QString toRaw(OBREIdentityProviderKind kind)
{
    switch (kind) {
    case OBREIdentityProviderKind::local:
        return QStringLiteral("local");
    case OBREIdentityProviderKind::microsoftEntra:
        return QStringLiteral("microsoft-entra");
    case OBREIdentityProviderKind::googleWorkspace:
        return QStringLiteral("google-workspace");
    case OBREIdentityProviderKind::okta:
        return QStringLiteral("okta");
    case OBREIdentityProviderKind::githubEnterprise:
        return QStringLiteral("github-enterprise");
    case OBREIdentityProviderKind::supabase:
        return QStringLiteral("supabase");
    }
    return {};
}

std::optional<OBREIdentityProviderKind> identityProviderKindFromRaw(const QString &raw)
{
    for (auto kind : allIdentityProviderKinds())
        if (toRaw(kind) == raw)
            return kind;
    return std::nullopt;
}

QString displayName(OBREIdentityProviderKind kind)
{
    switch (kind) {
    case OBREIdentityProviderKind::local:
        return QStringLiteral("Local");
    case OBREIdentityProviderKind::microsoftEntra:
        return QStringLiteral("Microsoft Entra ID");
    case OBREIdentityProviderKind::googleWorkspace:
        return QStringLiteral("Google Workspace");
    case OBREIdentityProviderKind::okta:
        return QStringLiteral("Okta");
    case OBREIdentityProviderKind::githubEnterprise:
        return QStringLiteral("GitHub Enterprise");
    case OBREIdentityProviderKind::supabase:
        return QStringLiteral("Supabase Auth");
    }
    return {};
}

QList<OBREOAuthProvider> allOAuthProviders()
{
    return {OBREOAuthProvider::google, OBREOAuthProvider::microsoft};
}

QString toRaw(OBREOAuthProvider provider)
{
    return provider == OBREOAuthProvider::google ? QStringLiteral("google") : QStringLiteral("azure");
}

std::optional<OBREOAuthProvider> oauthProviderFromRaw(const QString &raw)
{
    for (auto provider : allOAuthProviders())
        if (toRaw(provider) == raw)
            return provider;
    return std::nullopt;
}

QString displayName(OBREOAuthProvider provider)
{
    return provider == OBREOAuthProvider::google ? QStringLiteral("Google") : QStringLiteral("Microsoft");
}

QStringList scopes(OBREOAuthProvider provider)
{
    if (provider == OBREOAuthProvider::microsoft)
        return {QStringLiteral("openid"), QStringLiteral("email"), QStringLiteral("profile")};
    return {};
}

QString OBREIdentityError::description() const
{
    switch (kind) {
    case Kind::unavailable:
        return QStringLiteral("Identity provider unavailable: ") + text;
    case Kind::noMembership:
        return QStringLiteral("You are not a member of organization ") + organization.rawValue + QLatin1Char('.');
    case Kind::providerError:
        return QStringLiteral("Identity provider error: ") + text;
    case Kind::cancelled:
        return QStringLiteral("Sign-in cancelled.");
    case Kind::requiresReauthentication:
        return QStringLiteral("Sign-in is required to continue.");
    case Kind::membershipRevoked:
        return QStringLiteral("Your access to this organization has been revoked.");
    case Kind::networkUnavailable:
        return QStringLiteral("Identity service is unreachable.");
    }
    return {};
}

QString OBREBackendConfiguration::callbackScheme() const
{
    const QString scheme = oauthRedirectURL.scheme();
    return scheme.isEmpty() ? QStringLiteral("obre") : scheme;
}

QString OBREBackendConfiguration::ConfigurationError::description() const
{
    switch (kind) {
    case Kind::malformedSupabaseURL:
        return QStringLiteral("OBRESupabaseURL is not a valid URL: ") + text;
    case Kind::missingSupabaseURL:
        return QStringLiteral("OBRESupabaseURL is not set in the environment or OBRE.conf. Add your Supabase project "
                              "URL (see IDENTITY.md \u00a75).");
    case Kind::missingSupabaseAnonKey:
        return QStringLiteral("OBRESupabaseAnonKey is not set in the environment or OBRE.conf. Copy the anon key "
                              "from Supabase \u2192 Project Settings \u2192 API.");
    }
    return {};
}

std::expected<OBREBackendConfiguration, OBREBackendConfiguration::ConfigurationError>
OBREBackendConfiguration::load(const SettingSource &environment, const SettingSource &settingsFile)
{
    auto read = [&](const QString &key) -> std::optional<QString> {
        if (auto value = environment(key); value && !value->isEmpty())
            return value;
        return settingsFile(key);
    };
    using Kind = ConfigurationError::Kind;
    const auto address = read(QStringLiteral("OBRESupabaseURL"));
    const auto key = read(QStringLiteral("OBRESupabaseAnonKey"));
    if (!address || address->isEmpty())
        return std::unexpected(ConfigurationError{Kind::missingSupabaseURL, {}});
    if (!key || key->isEmpty())
        return std::unexpected(ConfigurationError{Kind::missingSupabaseAnonKey, {}});
    const QUrl url(*address, QUrl::StrictMode);
    if (!url.isValid())
        return std::unexpected(ConfigurationError{Kind::malformedSupabaseURL, *address});
    return OBREBackendConfiguration{url, *key, QUrl(QString::fromLatin1(redirectAddress))};
}

std::expected<OBREBackendConfiguration, OBREBackendConfiguration::ConfigurationError> OBREBackendConfiguration::load()
{
    const auto environment = QProcessEnvironment::systemEnvironment();
    return load(
        [&](const QString &key) -> std::optional<QString> {
            if (!environment.contains(key))
                return std::nullopt;
            return environment.value(key);
        },
        [](const QString &key) -> std::optional<QString> {
            // Only a text counts; QSettings hands back INI values as text.
            const QVariant value = UserDefaults::standard().value(key);
            if (value.typeId() != QMetaType::QString)
                return std::nullopt;
            return value.toString();
        });
}

bool usesLocalIdentityStandIn()
{
    return qEnvironmentVariable("OBREIdentityStandIn") == QLatin1String("1");
}

} // namespace obre
