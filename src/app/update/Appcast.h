#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <expected>
#include <optional>

namespace obre {

// One <item> of the appcast feed (RSS 2.0 with the sparkle: names):
//
//   <item>
//     <title>OBRE 1.4</title>
//     <sparkle:version>140</sparkle:version>
//     <sparkle:shortVersionString>1.4.0</sparkle:shortVersionString>
//     <link>https://example.com/obre/1.4</link>
//     <description><![CDATA[What changed]]></description>
//     <obre:edSignature>base64 Ed25519 signature of signedBytes()</obre:edSignature>
//   </item>
//
// The signature covers the entry's own texts, so nothing needs downloading to trust them.
struct AppcastEntry {
    QString title;
    QString version;      // build
    QString shortVersion; // what users see
    QString link;
    QString notes;
    std::optional<QByteArray> signature; // decoded; none when the item carries none

    // "OBRE appcast entry 2\n", then version, short version, link and notes, each as its UTF-8
    // byte count, ":", its bytes and "\n": no text can move from one field into another.
    QByteArray signedBytes() const;
    // The name of the first of version, short version and link that holds a line break or
    // another control character ("version", "short version", "link"); such an entry is refused.
    std::optional<QString> controlCharacterField() const;
    // The short version, else the build.
    QString displayVersion() const { return shortVersion.isEmpty() ? version : shortVersion; }
    bool operator==(const AppcastEntry &) const = default;
};

// The feed's items in order; an error text when the document is not a well-formed appcast.
std::expected<QList<AppcastEntry>, QString> parseAppcast(const QByteArray &xml);

// Whether the signature verifies with the Ed25519 public key (32 raw bytes).
bool verifyEd25519(const QByteArray &publicKey, const QByteArray &message, const QByteArray &signature);
// Whether OpenSSL takes the 32 bytes as an Ed25519 public key; the error text otherwise.
std::optional<QString> ed25519KeyError(const QByteArray &publicKey);

// Whether `candidate` is a later version than `current` (dotted numbers).
bool isNewerVersion(const QString &candidate, const QString &current);

} // namespace obre
