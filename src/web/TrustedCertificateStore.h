#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

namespace obre {

// The server certificates the operator chose to trust for this run, in memory only. A
// decision holds for one host and port and for the certificate it was made on (its SHA-256):
// another certificate on the same host and port is asked about again.
class TrustedCertificateStore : public QObject {
    Q_OBJECT
public:
    static TrustedCertificateStore &shared();
    explicit TrustedCertificateStore(QObject *parent = nullptr);

    // The host lower-cased, ":" and the port: "intranet-a:443".
    static QString key(const QString &host, int port);

    // Trusts the certificate with that fingerprint on the host and port; false when it was
    // trusted already (nothing changes then).
    bool trust(const QString &host, int port, const QString &sha256Fingerprint);
    bool isTrusted(const QString &host, int port, const QString &sha256Fingerprint) const;
    // The fingerprints trusted on the host and port (upper-case).
    QSet<QString> fingerprints(const QString &host, int port) const { return m_fingerprintsByKey.value(key(host, port)); }
    // The keys with at least one trusted certificate.
    QSet<QString> trustedKeys() const;

    // Ends every decision on a loopback address (127.0.0.1, localhost, ::1) at that port:
    // the forward that listened there is gone, and a later listener on the port is someone else.
    void forgetLoopbackPort(int port);

signals:
    void trustedKeysChanged();

private:
    QHash<QString, QSet<QString>> m_fingerprintsByKey;
};

} // namespace obre
