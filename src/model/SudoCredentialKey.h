#pragma once

#include <QString>

#include <optional>

namespace obre {

// The keyring account of a saved sudo password: "sudo:" + username + "@" + host + ":" + port,
// the port always written; host and username as given.
QString sudoCredentialKey(const QString &host, qint64 port, const QString &username);
// The name the keyring shows for it: "sudo Password – user@host" (no port).
QString sudoCredentialLabel(const QString &username, const QString &host);
// The same name from an account written by sudoCredentialKey; nothing for any other account.
std::optional<QString> sudoCredentialLabel(const QString &key);

} // namespace obre
