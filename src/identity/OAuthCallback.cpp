/*
 * Turns the address a sign-in provider redirects to into an outcome (code, error or malformed),
 * and builds the texts for failure messages and diagnostics. A query or fragment is first broken
 * into an ordered list of decoded name and value pairs, and the lookups work on that list instead
 * of the URL. parse merges the query and fragment lists, then tests for an error before a code.
 * The two describe functions read the query list alone and report the fragment of a callback
 * merely as present or absent. Nothing is kept between calls.
 */
#include "identity/OAuthCallback.h"

#include <algorithm>

namespace obre::OAuthCallback {

namespace {

// A parameter without "=" has no value, which is not the same as an empty one.
using Items = QList<std::pair<QString, std::optional<QString>>>;

// The parameters of an encoded query, in order, names and values percent-decoded.
Items itemsOf(const QString &encodedQuery)
{
    // Splitting comes before decoding, so an escaped separator stays inside its value:
    // "code=a%26b&state=x" gives code "a&b" and state "x". Decoding first would cut the code in
    // two.
    Items items;
    for (const QString &part : encodedQuery.split(u'&', Qt::SkipEmptyParts)) {
        // The first "=" divides name from value and later ones belong to the value: "state=a=b"
        // gives state "a=b".
        const qsizetype equals = part.indexOf(u'=');
        const auto decoded = [](const QString &text) { return QUrl::fromPercentEncoding(text.toUtf8()); };
        if (equals < 0)
            items.append({decoded(part), std::nullopt});
        else
            items.append({decoded(part.left(equals)), decoded(part.mid(equals + 1))});
    }
    return items;
}

Items queryItems(const QUrl &url)
{
    if (!url.hasQuery())
        return {};
    // The encoded form is what itemsOf needs; a decoded query could already hold bare "&" or "="
    // from inside a value.
    return itemsOf(url.query(QUrl::FullyEncoded));
}

// The value of the first parameter of that name; none when there is no such parameter or
// it has no value.
std::optional<QString> firstValue(const Items &items, const QString &name)
{
    // The search ends at the first match even if that item has no value, so "code&code=x" gives
    // none, not "x".
    for (const auto &[key, value] : items)
        if (key == name)
            return value;
    return std::nullopt;
}

// True for a name without a value as well, where firstValue would give none.
bool hasName(const Items &items, const QString &name)
{
    return std::ranges::any_of(items, [&](const auto &item) { return item.first == name; });
}

// Repeated names stay repeated: "state=1&code=2&code=3" gives "param_names=[code,code,state]". The
// values never enter the text.
QString sortedNames(const Items &items)
{
    QStringList names;
    for (const auto &item : items)
        names << item.first;
    names.sort();
    return QStringLiteral("param_names=[") + names.join(QLatin1Char(',')) + QLatin1Char(']');
}

QString orQuestionMark(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("?") : text;
}

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

OAuthCallbackOutcome parse(const QUrl &url)
{
    Items items = queryItems(url);
    if (url.hasFragment()) {
        // The check runs against the growing list, so a name repeated within the fragment is also
        // taken once. A valueless name in the query still blocks the fragment's: "?code#code=x"
        // ends as malformed.
        const Items fragment = itemsOf(url.fragment(QUrl::FullyEncoded));
        for (const auto &item : fragment)
            if (!hasName(items, item.first))
                items.append(item);
    }
    // Error is tested first, so an address with both an error and a code counts as failed. An
    // empty "error=" is passed over and a code beside it still counts.
    if (const auto error = firstValue(items, QStringLiteral("error")); error && !error->isEmpty()) {
        std::optional<QString> description = firstValue(items, QStringLiteral("error_description"));
        if (description)
            description->replace(QLatin1Char('+'), QLatin1Char(' '));
        OAuthCallbackOutcome outcome;
        outcome.kind = OAuthCallbackOutcome::Kind::error;
        outcome.errorCode = *error;
        outcome.detail = errorDetail(description, firstValue(items, QStringLiteral("error_code")));
        return outcome;
    }
    if (const auto code = firstValue(items, QStringLiteral("code")); code && !code->isEmpty())
        return {OAuthCallbackOutcome::Kind::code, *code, {}, {}};
    // The default outcome is malformed: neither a non-empty error nor a non-empty code was found.
    return {};
}

// Description "Denied" with code "42" gives "Denied [error_code=42]"; the code alone gives
// "error_code=42"; neither gives none, which providerFailureMessage handles by showing the error
// code by itself.
std::optional<QString> errorDetail(const std::optional<QString> &description, const std::optional<QString> &errorCode)
{
    if (description && errorCode)
        return *description + QStringLiteral(" [error_code=") + *errorCode + QLatin1Char(']');
    if (description)
        return description;
    if (errorCode)
        return QStringLiteral("error_code=") + *errorCode;
    return std::nullopt;
}

QString providerFailureMessage(const QString &errorCode, const std::optional<QString> &detail, OBREOAuthProvider provider)
{
    // An empty detail counts as missing, which avoids a message with nothing between the colon and
    // the bracket.
    if (detail && !detail->isEmpty())
        return displayName(provider) + QStringLiteral(" sign-in failed: ") + *detail + QStringLiteral(" [") + errorCode +
               QLatin1Char(']');
    return displayName(provider) + QStringLiteral(" sign-in failed: ") + errorCode;
}

QString describeAuthorizeURL(const QUrl &url)
{
    const Items items = queryItems(url);
    QStringList parts{QStringLiteral("scheme=") + orQuestionMark(url.scheme()),
                      QStringLiteral("host=") + orQuestionMark(url.host()), QStringLiteral("path=") + url.path(),
                      sortedNames(items)};
    // Left out when the parameter is absent or has no value; an empty value is still shown, as
    // scopes="".
    if (const auto scopes = firstValue(items, QStringLiteral("scopes")))
        parts << QStringLiteral("scopes=\"") + *scopes + QLatin1Char('"');
    if (const auto provider = firstValue(items, QStringLiteral("provider")))
        parts << QStringLiteral("provider=") + *provider;
    parts << QStringLiteral("has_code_challenge=") + flag(hasName(items, QStringLiteral("code_challenge")));
    parts << QStringLiteral("has_redirect_to=") + flag(hasName(items, QStringLiteral("redirect_to")));
    return parts.join(QLatin1Char(' '));
}

QString describeCallbackURL(const QUrl &url)
{
    const Items items = queryItems(url);
    return QStringList{QStringLiteral("scheme=") + orQuestionMark(url.scheme()),
                       QStringLiteral("host=") + orQuestionMark(url.host()),
                       QStringLiteral("path=") + url.path(),
                       sortedNames(items),
                       QStringLiteral("has_code=") + flag(hasName(items, QStringLiteral("code"))),
                       QStringLiteral("has_error=") + flag(hasName(items, QStringLiteral("error"))),
                       QStringLiteral("has_state=") + flag(hasName(items, QStringLiteral("state"))),
                       QStringLiteral("has_fragment=") + flag(url.hasFragment())}
        .join(QLatin1Char(' '));
}

} // namespace obre::OAuthCallback
