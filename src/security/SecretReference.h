#pragma once

#include <QString>

namespace obre {

// One field of a Vault key/value secret, as sessions, clusters and runbook steps name it:
// "path", "path#field" or "vault://mount/path#field". Without a mount the configured one is
// used, so "vault://secret/app/db#password" and "app/db#password" name the same secret
// while the configured mount is "secret".
struct SecretReference {
    QString mount; // empty: the configured mount
    QString path;  // below the mount, as written
    QString field; // "password" when the reference names none

    // Blanks and tabs around the text are dropped. The path ends at the first "#"; a second
    // "#" belongs to the field. Never fails: an unusable path is reported by the lookup.
    static SecretReference parse(const QString &text);
    // The reference as written up to its field, blanks and tabs dropped: "vault://mount/path"
    // or "path", what a view names while the secret is fetched.
    static QString writtenPath(const QString &text);

    QString mountOr(const QString &configured) const { return mount.isEmpty() ? configured : mount; }

    bool operator==(const SecretReference &) const = default;
};

// Drops the given characters from both ends of a text.
QString trimmedOf(const QString &text, QStringView characters);

} // namespace obre
