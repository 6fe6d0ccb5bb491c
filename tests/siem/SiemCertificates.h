#pragma once

#include <QByteArray>
#include <QString>

#include <expected>

namespace obre::test {

// Certificates for the syslog TLS tests, made by the real openssl: a test CA; a server
// certificate for "localhost" only (so 127.0.0.1 is a name mismatch); a client certificate
// with its PKCS#12 file (key, certificate, CA; pass phrase "p12-secret"); a PKCS#12 file
// holding only a certificate; and a second, unrelated CA.
struct SiemCertificates {
    QString dir;

    QString caPem() const { return dir + "/ca.pem"; }
    QString serverPem() const { return dir + "/server.pem"; }
    QString serverKey() const { return dir + "/server.key"; }
    QString clientP12() const { return dir + "/client.p12"; }
    QString certOnlyP12() const { return dir + "/cert-only.p12"; }
    QString otherCaPem() const { return dir + "/other-ca.pem"; }
    static QString p12Passphrase() { return QStringLiteral("p12-secret"); }

    QByteArray read(const QString &path) const;

    // Made once per test run and shared by every test that needs them.
    static std::expected<SiemCertificates, QString> shared();
};

} // namespace obre::test
