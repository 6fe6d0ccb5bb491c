/*
 * Gives the identity enums their list, raw-text and display-name functions by passing each call to
 * the matching table, and turns identity and configuration errors into text for the user. It also
 * loads the backend settings: the no-argument load() wraps the process environment and the
 * settings file as two lookup functions and passes them to the other load(), which holds all the
 * rules. Those rules can thus be run with any pair of sources.
 */
#include "identity/IdentityVocabulary.h"

#include "platform/UserDefaults.h"

#include <QProcessEnvironment>

namespace obre {

QList<OBREIdentityProviderKind> allIdentityProviderKinds()
{
    // One local holds the values so that both iterators come from the same sequence.
    const auto values = identityProviderKinds.values();
    return {values.begin(), values.end()};
}

QString toRaw(OBREIdentityProviderKind kind)
{
    return identityProviderKinds.toRaw(kind);
}

std::optional<OBREIdentityProviderKind> identityProviderKindFromRaw(const QString &raw)
{
    return identityProviderKinds.fromRaw(raw);
}

QString displayName(OBREIdentityProviderKind kind)
{
    return identityProviderKinds.displayName(kind);
}

QList<OBREOAuthProvider> allOAuthProviders()
{
    const auto values = oauthProviders.values();
    return {values.begin(), values.end()};
}

QString toRaw(OBREOAuthProvider provider)
{
    // The raw text is not always the enumerator's name: microsoft gives "azure".
    return oauthProviders.toRaw(provider);
}

std::optional<OBREOAuthProvider> oauthProviderFromRaw(const QString &raw)
{
    // Expects the backend's spelling, so "azure" is the text that stands for microsoft.
    return oauthProviders.fromRaw(raw);
}

QString displayName(OBREOAuthProvider provider)
{
    return oauthProviders.displayName(provider);
}

QStringList scopes(OBREOAuthProvider provider)
{
    // Google gets the empty list below, as would any provider added without a branch of its own.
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
        // Uses `organization` and ignores `text`: an ID of "acme" ends the sentence with
        // "organization acme."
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
        // The only kind that uses `text`; load() leaves it empty for the two missing settings.
        return QStringLiteral("OBRESupabaseURL is not a valid URL: ") + text;
    // The settings come from the environment and OBRE.conf (there is no application bundle with
    // a property list here), so the texts name those places and the README's setup section.
    case Kind::missingSupabaseURL:
        return QStringLiteral("OBRESupabaseURL is not set in the environment or OBRE.conf. Add your Supabase project "
                              "URL (see README.md, \u201CThe two commands\u201D).");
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
        // A variable that is set but empty counts as not set, so the file is asked next. The
        // file's value is passed on even when empty, which is why both results are tested for
        // emptiness below.
        if (auto value = environment(key); value && !value->isEmpty())
            return value;
        return settingsFile(key);
    };
    using Kind = ConfigurationError::Kind;
    const auto address = read(QStringLiteral("OBRESupabaseURL"));
    const auto key = read(QStringLiteral("OBRESupabaseAnonKey"));
    // The address is checked first, so when both settings are missing only the address is
    // reported.
    if (!address || address->isEmpty())
        return std::unexpected(ConfigurationError{Kind::missingSupabaseURL, {}});
    if (!key || key->isEmpty())
        return std::unexpected(ConfigurationError{Kind::missingSupabaseAnonKey, {}});
    // Strict mode refuses badly encoded text where the default mode would try to repair it. The
    // text as typed goes into the error so the user can find the mistake.
    const QUrl url(*address, QUrl::StrictMode);
    if (!url.isValid())
        return std::unexpected(ConfigurationError{Kind::malformedSupabaseURL, *address});
    // The redirect address is a constant, so no setting can change it.
    return OBREBackendConfiguration{url, *key, QUrl(QString::fromLatin1(redirectAddress))};
}

std::expected<OBREBackendConfiguration, OBREBackendConfiguration::ConfigurationError> OBREBackendConfiguration::load()
{
    // One snapshot serves both keys. The lambda may capture it by reference because load() calls
    // its sources only before it returns.
    const auto environment = QProcessEnvironment::systemEnvironment();
    return load(
        [&](const QString &key) -> std::optional<QString> {
            // Tells a variable that is not set from one that is set to an empty text, which
            // value() alone would not.
            if (!environment.contains(key))
                return std::nullopt;
            return environment.value(key);
        },
        [](const QString &key) -> std::optional<QString> {
            // Only a text counts; QSettings hands back INI values as text.
            const QVariant value = UserDefaults::standard().value(key);
            // An invalid QVariant, which QSettings returns for a missing key, fails this test as
            // well and counts as no value.
            if (value.typeId() != QMetaType::QString)
                return std::nullopt;
            return value.toString();
        });
}

bool usesLocalIdentityStandIn()
{
    // Only the exact text "1" turns this on; unset, empty and "true" all give false.
    return qEnvironmentVariable("OBREIdentityStandIn") == QLatin1String("1");
}

} // namespace obre
