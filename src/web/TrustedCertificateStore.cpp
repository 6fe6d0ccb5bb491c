#include "web/TrustedCertificateStore.h"

#include "core/Diagnostics.h"

namespace obre {

TrustedCertificateStore &TrustedCertificateStore::shared()
{
    static TrustedCertificateStore store;
    return store;
}

TrustedCertificateStore::TrustedCertificateStore(QObject *parent)
    : QObject(parent)
{
}

QString TrustedCertificateStore::key(const QString &host, int port)
{
    return host.toLower() + QLatin1Char(':') + QString::number(port);
}

bool TrustedCertificateStore::trust(const QString &host, int port, const QString &sha256Fingerprint)
{
    if (sha256Fingerprint.isEmpty())
        return false;
    QSet<QString> &fingerprints = m_fingerprintsByKey[key(host, port)];
    const QString pinned = sha256Fingerprint.toUpper();
    if (fingerprints.contains(pinned))
        return false;
    fingerprints.insert(pinned);
    // The certificate's fingerprint goes to the audit entry of the decision, not to this line.
    diagnostic(u"web.tls", QStringLiteral("operator trusted host=%1:%2 for current session").arg(host, QString::number(port)));
    emit trustedKeysChanged();
    return true;
}

bool TrustedCertificateStore::isTrusted(const QString &host, int port, const QString &sha256Fingerprint) const
{
    return !sha256Fingerprint.isEmpty()
           && m_fingerprintsByKey.value(key(host, port)).contains(sha256Fingerprint.toUpper());
}

QSet<QString> TrustedCertificateStore::trustedKeys() const
{
    QSet<QString> keys;
    for (auto it = m_fingerprintsByKey.cbegin(); it != m_fingerprintsByKey.cend(); ++it)
        if (!it.value().isEmpty())
            keys.insert(it.key());
    return keys;
}

void TrustedCertificateStore::forgetLoopbackPort(int port)
{
    bool removed = false;
    for (const char *host : {"127.0.0.1", "localhost", "::1", "[::1]"})
        removed |= m_fingerprintsByKey.remove(key(QLatin1StringView(host), port)) > 0;
    if (removed) {
        diagnostic(u"web.tls", QStringLiteral("trust on loopback port %1 ended with its forward").arg(port));
        emit trustedKeysChanged();
    }
}

} // namespace obre

#include "moc_TrustedCertificateStore.cpp"
