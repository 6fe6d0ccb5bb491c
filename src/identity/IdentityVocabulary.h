#pragma once

#include "core/EnumTable.h"
#include "identity/IdentityIDs.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <expected>
#include <functional>
#include <optional>

namespace obre {

enum class OBREIdentityProviderKind { local, microsoftEntra, googleWorkspace, okta, githubEnterprise, supabase };

inline constexpr EnumTable identityProviderKinds{std::array{
    EnumEntry{OBREIdentityProviderKind::local, "local", "Local"},
    EnumEntry{OBREIdentityProviderKind::microsoftEntra, "microsoft-entra", "Microsoft Entra ID"},
    EnumEntry{OBREIdentityProviderKind::googleWorkspace, "google-workspace", "Google Workspace"},
    EnumEntry{OBREIdentityProviderKind::okta, "okta", "Okta"},
    EnumEntry{OBREIdentityProviderKind::githubEnterprise, "github-enterprise", "GitHub Enterprise"},
    EnumEntry{OBREIdentityProviderKind::supabase, "supabase", "Supabase Auth"},
}};

QList<OBREIdentityProviderKind> allIdentityProviderKinds();
QString toRaw(OBREIdentityProviderKind kind);
std::optional<OBREIdentityProviderKind> identityProviderKindFromRaw(const QString &raw);
QString displayName(OBREIdentityProviderKind kind);

// The provider picked on the sign-in screen; the raw value is what the backend expects.
enum class OBREOAuthProvider { google, microsoft };

inline constexpr EnumTable oauthProviders{std::array{
    EnumEntry{OBREOAuthProvider::google, "google", "Google"},
    EnumEntry{OBREOAuthProvider::microsoft, "azure", "Microsoft"},
}};

QList<OBREOAuthProvider> allOAuthProviders();
QString toRaw(OBREOAuthProvider provider);
std::optional<OBREOAuthProvider> oauthProviderFromRaw(const QString &raw);
QString displayName(OBREOAuthProvider provider);
// Scopes asked for at the authorize step; empty means no scopes parameter.
QStringList scopes(OBREOAuthProvider provider);

struct OBREIdentityError {
    enum class Kind {
        unavailable,
        noMembership,
        providerError,
        cancelled,
        requiresReauthentication,
        membershipRevoked,
        networkUnavailable,
    };
    Kind kind = Kind::unavailable;
    QString text;                // reason (unavailable) or message (providerError)
    OrganizationID organization; // noMembership

    QString description() const;
    bool operator==(const OBREIdentityError &) const = default;
};

// Where the identity backend lives. Each setting comes from a non-empty environment variable
// of its name, else from the settings file (OBRE.conf).
struct OBREBackendConfiguration {
    QUrl supabaseURL;
    QString supabaseAnonKey;
    QUrl oauthRedirectURL;

    QString callbackScheme() const;

    static constexpr auto redirectAddress = "obre://auth/callback";

    struct ConfigurationError {
        enum class Kind { malformedSupabaseURL, missingSupabaseURL, missingSupabaseAnonKey };
        Kind kind = Kind::missingSupabaseURL;
        QString text; // the address text that did not parse

        QString description() const;
        bool operator==(const ConfigurationError &) const = default;
    };

    // A source of settings: the value of a key, or nothing when it has none.
    using SettingSource = std::function<std::optional<QString>(const QString &key)>;

    // Reads the process environment, then the standard settings file.
    static std::expected<OBREBackendConfiguration, ConfigurationError> load();
    static std::expected<OBREBackendConfiguration, ConfigurationError> load(const SettingSource &environment,
                                                                            const SettingSource &settingsFile);
};

// Whether the backend is the local stand-in that `make run` starts when none is configured
// (its start script sets OBREIdentityStandIn=1 next to the backend settings).
bool usesLocalIdentityStandIn();

} // namespace obre
