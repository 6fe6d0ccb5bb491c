#pragma once

#include "TestCertificates.h"

#include <QByteArray>
#include <QString>

#include <expected>

namespace obre::test {

// The shared test PKI plus what the syslog TLS tests need on top: a server certificate for
// "localhost" only (so 127.0.0.1 is a name mismatch), a PKCS#12 file holding only a
// certificate, no key, and one made with an empty pass phrase.
struct SiemCertificates {
    TestCertificates pki;

    QString dir() const { return pki.directory(); }
    QString caPem() const { return pki.caCertificatePath(); }
    QString serverPem() const { return dir() + "/localhost-only.crt"; }
    QString serverKey() const { return dir() + "/localhost-only.key"; }
    QString clientP12() const { return pki.clientPkcs12Path(); }
    QString certOnlyP12() const { return dir() + "/cert-only.p12"; }
    // The client's key and certificate under the empty pass phrase.
    QString emptyPassphraseP12() const { return dir() + "/empty-passphrase.p12"; }
    QString p12Passphrase() const { return pki.pkcs12Password(); }

    static QByteArray read(const QString &path);

    // Made once per test run and shared by every test that needs them.
    static std::expected<SiemCertificates, QString> shared();
};

} // namespace obre::test
