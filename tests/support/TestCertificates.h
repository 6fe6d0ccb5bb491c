#pragma once

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QString>

#include <expected>

namespace obre::test {

// A throwaway PKI made by the real `openssl` command: a CA, a server certificate for
// 127.0.0.1 and localhost (subjectAltName, serverAuth) and a client certificate for mutual
// TLS (clientAuth), all signed by the CA, with P-256 keys. The client certificate is also
// exported as PKCS#12 (key, certificate and CA) under pkcs12Password().
//
//     auto certs = TestCertificates::create();
//     QVERIFY2(certs, errorText(certs));
//     server.listenTls(certs->serverConfiguration(TestCertificates::RequireClientCertificate));
class TestCertificates {
public:
    enum ClientCertificateMode { NoClientCertificate, RequestClientCertificate, RequireClientCertificate };

    // Makes the files in a fresh folder under the test home root (or in `directory`).
    static std::expected<TestCertificates, QString> create(const QString &directory = {});

    QString directory() const { return m_dir; }
    QString caCertificatePath() const { return m_dir + "/ca.crt"; }
    QString caKeyPath() const { return m_dir + "/ca.key"; }
    QString serverCertificatePath() const { return m_dir + "/server.crt"; }
    QString serverKeyPath() const { return m_dir + "/server.key"; }
    QString clientCertificatePath() const { return m_dir + "/client.crt"; }
    QString clientKeyPath() const { return m_dir + "/client.key"; }
    QString clientPkcs12Path() const { return m_dir + "/client.p12"; }
    QString pkcs12Password() const { return m_pkcs12Password; }

    QSslCertificate caCertificate() const;
    QSslCertificate serverCertificate() const;
    QSslCertificate clientCertificate() const;
    QSslKey serverKey() const;
    QSslKey clientKey() const;
    // By name: "ca", "server", "client" or one made by issue().
    QSslCertificate certificate(const QString &name) const;
    QSslKey key(const QString &name) const;

    // The server's side: the named certificate (with the CA) and its key; with a client
    // certificate mode, the CA as the only trusted issuer of client certificates.
    QSslConfiguration serverConfiguration(ClientCertificateMode mode = NoClientCertificate,
                                          const QString &name = QStringLiteral("server")) const;
    // A client that trusts only the test CA, optionally presenting the client certificate.
    QSslConfiguration clientConfiguration(bool withClientCertificate = false) const;

    // Another certificate signed by this CA (e.g. a wrong-host server) as <name>.crt and
    // <name>.key; `extensions` is an openssl extension section
    // ("subjectAltName=DNS:other\nextendedKeyUsage=serverAuth").
    std::expected<void, QString> issue(const QString &name, const QString &commonName, const QString &extensions,
                                       int days = 2) const;
    // The same, valid only for a day in 2020: long expired.
    std::expected<void, QString> issueExpired(const QString &name, const QString &commonName,
                                              const QString &extensions) const;

    // A certificate that signs itself (no CA), valid for two days.
    std::expected<void, QString> issueSelfSigned(const QString &name, const QString &commonName,
                                                 const QString &extensions) const;

private:
    // The key and signing request of <name>, and its extension file; returns the file's path.
    std::expected<QString, QString> prepareRequest(const QString &name, const QString &commonName,
                                                   const QString &extensions) const;

    QString m_dir;
    QString m_pkcs12Password;
};

} // namespace obre::test
