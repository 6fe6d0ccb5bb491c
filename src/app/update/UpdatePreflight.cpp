/*
 * Checks the configured update key and feed address before they are used, and returns the feed's
 * host name on success. The checks run in a fixed order, key first, and stop at the first failure,
 * which carries a reason and a hint for putting it right. Later checks rely on earlier ones having
 * passed. Nothing is fetched: the texts alone are judged.
 */
#include "app/update/UpdatePreflight.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QUrl>

namespace obre {

namespace {

const QString exampleFeed = QStringLiteral("https://updates.example.com/functions/v1/appcast?channel=stable");

QString keyName()
{
    return QString::fromLatin1(updatePublicKeyKey);
}

QString feedName()
{
    return QString::fromLatin1(updateFeedKey);
}

// Shared by the missing and the placeholder key, which have the same remedy.
QString hintA()
{
    return QStringLiteral("Run %1 and paste the printed %2 value into OBRE.conf")
        .arg(QString::fromLatin1(updateKeyScript), keyName());
}

// Strict: the alphabet only, and padded to whole groups of four ("=" only at the end).
bool isStrictBase64(const QString &text)
{
    // Pattern and length are both needed: "QQ=" fits the pattern but has 3 characters, while
    // "A===" has 4 but too many signs. An empty text would pass, so the caller rules that out
    // first.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9+/]*={0,2}$"));
    return text.size() % 4 == 0 && pattern.match(text).hasMatch();
}

} // namespace

std::expected<QString, UpdatePreflightFailure> updatePreflight(const std::optional<QString> &publicKey,
                                                               const std::optional<QString> &feedAddress)
{
    // An absent value and one of blanks only both become empty here, so they share the "missing"
    // failure.
    const QString key = publicKey.value_or(QString()).trimmed();
    const QString feed = feedAddress.value_or(QString()).trimmed();
    const auto fail = [](QString reason, QString hint) {
        return std::unexpected(UpdatePreflightFailure{std::move(reason), std::move(hint)});
    };
    if (key.isEmpty())
        return fail(keyName() + QStringLiteral(" is missing from OBRE.conf"), hintA());
    // Tested before the base64 check because these letters all belong to the base64 alphabet; a
    // placeholder would otherwise get a misleading message or even decode.
    if (key.contains(QLatin1String("REPLACE")))
        return fail(keyName() + QStringLiteral(" is still the placeholder"), hintA());
    // Characters outside Latin-1 do not survive this conversion intact, but the strict check looks
    // at the original text and refuses them.
    const auto decoded = QByteArray::fromBase64Encoding(key.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!isStrictBase64(key) || !decoded)
        return fail(keyName() + QStringLiteral(" is not valid base64"),
                    QStringLiteral("Re-run %1 — %2 requires a strict base64 string (alphabet A–Z a–z 0–9 + / =)")
                        .arg(QString::fromLatin1(updateKeyScript), QString::fromLatin1(updaterName)));
    // A 32-byte key is 44 characters of base64: 11 groups of 3 bytes make 33, less one for the
    // single "=".
    if (decoded.decoded.size() != 32)
        return fail(QStringLiteral("%1 base64-decodes to %2 bytes; %3 requires exactly 32")
                        .arg(keyName())
                        .arg(decoded.decoded.size())
                        .arg(QString::fromLatin1(updaterName)),
                    QStringLiteral("Re-run %1 — the printed public key always decodes to 32 bytes")
                        .arg(QString::fromLatin1(updateKeyScript)));
    if (feed.isEmpty())
        return fail(feedName() + QStringLiteral(" is missing from OBRE.conf"),
                    QStringLiteral("Set %1 to your appcast endpoint, e.g. %2").arg(feedName(), exampleFeed));
    if (feed.contains(QLatin1String("REPLACE")))
        return fail(feedName() + QStringLiteral(" is still the placeholder"),
                    QStringLiteral("Replace %1 with your real appcast URL").arg(feedName()));
    // Strict mode makes a malformed address invalid instead of quietly repairing it.
    const QUrl url(feed, QUrl::StrictMode);
    // A URL can parse and still lack a host, as a path-only one does, so the host is tested
    // separately.
    if (!url.isValid() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0
        || url.host().isEmpty())
        return fail(QStringLiteral("%1 is not a valid https URL with hostname (value=%2)").arg(feedName(), feed),
                    QStringLiteral("Use an https URL with a hostname, e.g. %1").arg(exampleFeed));
    // The host alone, without scheme, port, path or query.
    return url.host();
}

} // namespace obre
