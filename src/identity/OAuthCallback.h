#pragma once

#include "identity/IdentityVocabulary.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace obre {

// What a callback address means for the sign-in.
struct OAuthCallbackOutcome {
    enum class Kind { code, error, malformed };
    Kind kind = Kind::malformed;
    QString code;                 // kind code
    QString errorCode;            // kind error: the "error" parameter
    std::optional<QString> detail; // kind error

    bool operator==(const OAuthCallbackOutcome &) const = default;
};

namespace OAuthCallback {

// Query parameters first, then those only the fragment carries; the first of a name wins.
OAuthCallbackOutcome parse(const QUrl &url);
std::optional<QString> errorDetail(const std::optional<QString> &description, const std::optional<QString> &errorCode);
QString providerFailureMessage(const QString &errorCode, const std::optional<QString> &detail,
                               OBREOAuthProvider provider);

// One-line summaries for diagnostics: names and presence only, never a code, challenge or
// token (only the provider and the scopes of the authorize address are shown).
QString describeAuthorizeURL(const QUrl &url);
QString describeCallbackURL(const QUrl &url);

} // namespace OAuthCallback
} // namespace obre
