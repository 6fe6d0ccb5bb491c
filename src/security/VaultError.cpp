/*
 * Turns each kind of lookup failure into the one sentence shown for it, reading `status` and
 * `message` just for the kinds that carry them.
 */
#include "VaultError.h"

namespace obre {

QString VaultError::description() const
{
    switch (kind) {
    case Kind::http:
        if (message.isEmpty())
            return QStringLiteral("Vault returned HTTP %1.").arg(status);
        // The message goes in last, so a "%1" inside the server's text stays as it is. Status 503
        // with "sealed" gives "Vault returned HTTP 503: sealed."
        return QStringLiteral("Vault returned HTTP %1: %2.").arg(status).arg(message);
    case Kind::fieldMissing:
        return QStringLiteral("The Vault secret has no field named “%1”.").arg(message);
    case Kind::transport:
        return QStringLiteral("Could not reach Vault: ") + message;
    case Kind::notConfigured:
        return QStringLiteral("Vault is not configured (set the server URL and token in Settings).");
    case Kind::invalidPath:
        return QStringLiteral("The Vault secret path is invalid.");
    case Kind::notFound:
        return QStringLiteral("No secret was found at that Vault path.");
    case Kind::insecureAddress:
        return QStringLiteral("The Vault server URL must use https. Plain http is allowed only to a loopback "
                              "address (127.0.0.1, ::1 or localhost).");
    }
    // Reached just by a value outside the enum.
    return {};
}

} // namespace obre
