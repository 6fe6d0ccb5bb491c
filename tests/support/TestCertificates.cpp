#include "TestCertificates.h"

#include "RunProgram.h"

#include <QFile>
#include <QRandomGenerator>

namespace obre::test {

namespace {

const QString kOpenssl = QStringLiteral("/usr/bin/openssl");

QByteArray certsReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::expected<void, QString> certsRun(const QStringList &arguments)
{
    const ProgramResult result = runProgram(kOpenssl, arguments);
    if (!result.ok())
        return std::unexpected(QStringLiteral("openssl %1: %2").arg(arguments.value(0), result.describe()));
    return {};
}

} // namespace

std::expected<void, QString> TestCertificates::issue(const QString &name, const QString &commonName,
                                                     const QString &extensions, int days) const
{
    const QString base = m_dir + '/' + name;
    if (auto made = certsRun({"req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                              "-keyout", base + ".key", "-out", base + ".csr", "-subj", "/CN=" + commonName});
        !made)
        return made;
    QFile ext(base + ".ext");
    if (!ext.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return std::unexpected(QStringLiteral("cannot write %1").arg(ext.fileName()));
    ext.write("basicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature,keyAgreement\n"
              "subjectKeyIdentifier=hash\nauthorityKeyIdentifier=keyid\n");
    ext.write(extensions.toUtf8() + '\n');
    ext.close();
    return certsRun({"x509", "-req", "-in", base + ".csr", "-CA", caCertificatePath(), "-CAkey", caKeyPath(),
                     "-CAcreateserial", "-days", QString::number(days), "-sha256", "-extfile", ext.fileName(), "-out",
                     base + ".crt"});
}

std::expected<TestCertificates, QString> TestCertificates::create(const QString &directory)
{
    TestCertificates certs;
    certs.m_dir = directory.isEmpty() ? makeTestFolder(QStringLiteral("certs")) : directory;
    if (certs.m_dir.isEmpty())
        return std::unexpected(QStringLiteral("cannot create the certificate folder"));
    QString password;
    for (int i = 0; i < 16; ++i)
        password += QString::number(QRandomGenerator::system()->bounded(16), 16);
    certs.m_pkcs12Password = password;

    if (auto ca = certsRun({"req",
                            "-x509",
                            "-new",
                            "-newkey",
                            "ec",
                            "-pkeyopt",
                            "ec_paramgen_curve:prime256v1",
                            "-nodes",
                            "-keyout",
                            certs.caKeyPath(),
                            "-out",
                            certs.caCertificatePath(),
                            "-days",
                            "2",
                            "-sha256",
                            "-subj",
                            "/CN=OBRE Test CA",
                            "-addext",
                            "basicConstraints=critical,CA:TRUE",
                            "-addext",
                            "keyUsage=critical,keyCertSign,cRLSign"});
        !ca)
        return std::unexpected(ca.error());
    if (auto server = certs.issue("server", "localhost",
                                  "subjectAltName=IP:127.0.0.1,DNS:localhost\nextendedKeyUsage=serverAuth");
        !server)
        return std::unexpected(server.error());
    if (auto client = certs.issue("client", "obre-test-client", "extendedKeyUsage=clientAuth"); !client)
        return std::unexpected(client.error());
    // The password reaches openssl through its environment, not its command line.
    ProgramOptions options;
    options.environment = QProcessEnvironment::systemEnvironment();
    options.environment.insert("OBRE_TEST_P12_PASSWORD", password);
    const ProgramResult p12 =
        runProgram(kOpenssl,
                   {"pkcs12", "-export", "-inkey", certs.clientKeyPath(), "-in", certs.clientCertificatePath(),
                    "-certfile", certs.caCertificatePath(), "-name", "obre-test-client", "-passout",
                    "env:OBRE_TEST_P12_PASSWORD", "-out", certs.clientPkcs12Path()},
                   options);
    if (!p12.ok())
        return std::unexpected("openssl pkcs12: " + p12.describe());
    return certs;
}

QSslCertificate TestCertificates::certificate(const QString &name) const
{
    return QSslCertificate(certsReadFile(m_dir + '/' + name + ".crt"), QSsl::Pem);
}

QSslKey TestCertificates::key(const QString &name) const
{
    return QSslKey(certsReadFile(m_dir + '/' + name + ".key"), QSsl::Ec, QSsl::Pem);
}

QSslCertificate TestCertificates::caCertificate() const
{
    return certificate(QStringLiteral("ca"));
}
QSslCertificate TestCertificates::serverCertificate() const
{
    return certificate(QStringLiteral("server"));
}
QSslCertificate TestCertificates::clientCertificate() const
{
    return certificate(QStringLiteral("client"));
}
QSslKey TestCertificates::serverKey() const
{
    return key(QStringLiteral("server"));
}
QSslKey TestCertificates::clientKey() const
{
    return key(QStringLiteral("client"));
}

QSslConfiguration TestCertificates::serverConfiguration(ClientCertificateMode mode, const QString &name) const
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificateChain({certificate(name), caCertificate()});
    config.setPrivateKey(key(name));
    switch (mode) {
    case NoClientCertificate:
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        break;
    case RequestClientCertificate:
        config.setPeerVerifyMode(QSslSocket::QueryPeer);
        config.setCaCertificates({caCertificate()});
        break;
    case RequireClientCertificate:
        config.setPeerVerifyMode(QSslSocket::VerifyPeer);
        config.setCaCertificates({caCertificate()});
        break;
    }
    return config;
}

QSslConfiguration TestCertificates::clientConfiguration(bool withClientCertificate) const
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setCaCertificates({caCertificate()});
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (withClientCertificate) {
        config.setLocalCertificate(clientCertificate());
        config.setPrivateKey(clientKey());
    }
    return config;
}

} // namespace obre::test
