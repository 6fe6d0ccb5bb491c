/*
 * Runs the openssl command to fill one folder with a CA, certificates signed by it and their keys,
 * then loads them back as Qt TLS objects. create() comes first: it picks the folder, makes the CA
 * and only then signs with it. The object itself keeps just the folder path and the PKCS#12
 * password; the rest is found on disk by name, so the loaders read the files again on each call.
 * Failed openssl runs come back as error text, while a file that cannot be loaded shows up as a
 * null certificate or key.
 */
#include "TestCertificates.h"

#include "RunProgram.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

namespace obre::test {

namespace {

const QString kOpenssl = QStringLiteral("/usr/bin/openssl");

// A file that cannot be opened reads as empty, which the Qt constructors below turn into a null
// object instead of an error.
QByteArray certsReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The error text starts with the subcommand, as in "openssl req: ...", so a failure in a chain of
// runs shows which step broke.
std::expected<void, QString> certsRun(const QStringList &arguments)
{
    const ProgramResult result = runProgram(kOpenssl, arguments);
    if (!result.ok())
        return std::unexpected(QStringLiteral("openssl %1: %2").arg(arguments.value(0), result.describe()));
    return {};
}

} // namespace

// Both CA-signing paths share this step. The extensions travel in a separate file because `openssl
// x509 -req` takes them from -extfile and does not copy them from the request by default.
std::expected<QString, QString> TestCertificates::prepareRequest(const QString &name, const QString &commonName,
                                                                 const QString &extensions) const
{
    const QString base = m_dir + '/' + name;
    // -nodes leaves the key unencrypted, so later openssl runs and QSslKey read it without a
    // passphrase. The common name goes into a "/"-separated subject, so it must not contain a
    // slash itself.
    if (auto made = certsRun({"req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                              "-keyout", base + ".key", "-out", base + ".csr", "-subj", "/CN=" + commonName});
        !made)
        return std::unexpected(made.error());
    QFile ext(base + ".ext");
    if (!ext.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return std::unexpected(QStringLiteral("cannot write %1").arg(ext.fileName()));
    // The file has no section header, so openssl reads its default section and the caller's lines
    // simply follow these.
    ext.write("basicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature,keyAgreement\n"
              "subjectKeyIdentifier=hash\nauthorityKeyIdentifier=keyid\n");
    ext.write(extensions.toUtf8() + '\n');
    // Closing flushes the text before openssl, a separate process, opens the file.
    ext.close();
    return ext.fileName();
}

std::expected<void, QString> TestCertificates::issue(const QString &name, const QString &commonName,
                                                     const QString &extensions, int days) const
{
    const auto ext = prepareRequest(name, commonName, extensions);
    if (!ext)
        return std::unexpected(ext.error());
    const QString base = m_dir + '/' + name;
    // -CAcreateserial makes the CA's serial file on the first signing; later signings continue
    // from it. Using a name again overwrites its key and certificate.
    return certsRun({"x509", "-req", "-in", base + ".csr", "-CA", caCertificatePath(), "-CAkey", caKeyPath(),
                     "-CAcreateserial", "-days", QString::number(days), "-sha256", "-extfile", *ext, "-out",
                     base + ".crt"});
}

std::expected<void, QString> TestCertificates::issueExpired(const QString &name, const QString &commonName,
                                                            const QString &extensions) const
{
    const auto ext = prepareRequest(name, commonName, extensions);
    if (!ext)
        return std::unexpected(ext.error());
    // `openssl x509` cannot back-date a certificate; `openssl ca` can, with a small database.
    const QString base = m_dir + '/' + name;
    // The database belongs to this name alone and is reset on each call, so earlier runs leave no
    // entries that could affect this one.
    const QString database = base + "-ca";
    QDir().mkpath(database);
    QFile index(database + "/index.txt");
    if (!index.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return std::unexpected(QStringLiteral("cannot write %1").arg(index.fileName()));
    // `openssl ca` needs the index file to exist, even with nothing in it; opening and closing
    // creates it empty.
    index.close();
    QFile serial(database + "/serial");
    if (!serial.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return std::unexpected(QStringLiteral("cannot write %1").arg(serial.fileName()));
    serial.write("1000\n");
    serial.close();
    QFile config(database + "/ca.cnf");
    if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return std::unexpected(QStringLiteral("cannot write %1").arg(config.fileName()));
    // The single arg() fills all three %1 places. The policy demands only a common name, which
    // prepareRequest() always puts in the subject.
    config.write(
        QStringLiteral(
            "[ca]\ndefault_ca = test_ca\n[test_ca]\ndatabase = %1/index.txt\nserial = %1/serial\nnew_certs_dir = %1\n"
            "default_md = sha256\npolicy = any_policy\nunique_subject = no\n"
            "[any_policy]\ncommonName = supplied\n")
            .arg(database)
            .toUtf8());
    config.close();
    // -batch skips the confirmation questions, which would otherwise wait for input. The two dates
    // are exactly 24 hours apart, in UTC.
    return certsRun({"ca", "-batch", "-notext", "-config", config.fileName(), "-cert", caCertificatePath(), "-keyfile",
                     caKeyPath(), "-in", base + ".csr", "-out", base + ".crt", "-startdate", "20200101000000Z",
                     "-enddate", "20200102000000Z", "-extfile", *ext});
}

std::expected<void, QString> TestCertificates::issueSelfSigned(const QString &name, const QString &commonName,
                                                               const QString &extensions) const
{
    const QString base = m_dir + '/' + name;
    QStringList arguments{"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                          "-keyout", base + ".key", "-out", base + ".crt", "-days", "2", "-subj", "/CN=" + commonName};
    // Each line becomes its own -addext, so
    // "subjectAltName=DNS:other\nextendedKeyUsage=serverAuth" adds two pairs and an empty string
    // adds none. The fixed lines of prepareRequest() are not added here.
    for (const QString &extension : extensions.split('\n', Qt::SkipEmptyParts))
        arguments << "-addext" << extension;
    return certsRun(arguments);
}

// A directory passed in must already exist, as it is not created here. The first failing step ends
// the work, and files made up to then stay in place.
std::expected<TestCertificates, QString> TestCertificates::create(const QString &directory)
{
    TestCertificates certs;
    certs.m_dir = directory.isEmpty() ? makeTestFolder(QStringLiteral("certs")) : directory;
    if (certs.m_dir.isEmpty())
        return std::unexpected(QStringLiteral("cannot create the certificate folder"));
    QString password;
    // Sixteen hex digits of 4 bits each give 64 random bits; a draw of 15, for example, appends
    // "f".
    for (int i = 0; i < 16; ++i)
        password += QString::number(QRandomGenerator::system()->bounded(16), 16);
    certs.m_pkcs12Password = password;

    // This has to precede issue(), which reads ca.crt and ca.key. CA:TRUE and keyCertSign are what
    // let verifiers accept it as an issuer.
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
    // Starting from the system environment keeps the inherited variables beside the added one.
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

// The algorithm is fixed to Ec because the keys made here are all P-256; a key of another type
// would load as null.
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
    // The chain must start with the server's own certificate, followed by its issuer.
    config.setLocalCertificateChain({certificate(name), caCertificate()});
    config.setPrivateKey(key(name));
    switch (mode) {
    case NoClientCertificate:
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        break;
    case RequestClientCertificate:
        // QueryPeer asks for a certificate but lets the handshake go on without a valid one;
        // VerifyPeer below makes a missing or untrusted one fail it.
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
    // This replaces the default CA list, so a self-signed or publicly issued server certificate
    // fails verification.
    config.setCaCertificates({caCertificate()});
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (withClientCertificate) {
        config.setLocalCertificate(clientCertificate());
        config.setPrivateKey(clientKey());
    }
    return config;
}

} // namespace obre::test
