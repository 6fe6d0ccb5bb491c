#include "model/SudoCredentialKey.h"

namespace obre {

namespace {

const QString keyPrefix = QStringLiteral("sudo:");
const QString labelPrefix = QStringLiteral("sudo Password \u2013 ");

} // namespace

QString sudoCredentialKey(const QString &host, qint64 port, const QString &username)
{
    return keyPrefix + username + QLatin1Char('@') + host + QLatin1Char(':') + QString::number(port);
}

QString sudoCredentialLabel(const QString &username, const QString &host)
{
    return labelPrefix + username + QLatin1Char('@') + host;
}

std::optional<QString> sudoCredentialLabel(const QString &key)
{
    if (!key.startsWith(keyPrefix))
        return std::nullopt;
    // The port is the last field; a host may hold colons of its own (an IPv6 address).
    const qsizetype colon = key.lastIndexOf(QLatin1Char(':'));
    const QString userAtHost = key.mid(keyPrefix.size(), colon - keyPrefix.size());
    bool numeric = false;
    key.mid(colon + 1).toLongLong(&numeric);
    if (colon < keyPrefix.size() || !numeric || !userAtHost.contains(QLatin1Char('@')))
        return std::nullopt;
    return labelPrefix + userAtHost;
}

} // namespace obre
