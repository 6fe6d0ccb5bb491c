/*
 * Builds the extra certificate files for the syslog TLS tests once and gives every caller the same
 * result. The base PKI comes first, then a server certificate issued from it, then two openssl
 * runs for the PKCS#12 files; the first failure ends the work with its message.
 */
#include "SiemCertificates.h"

#include "RunProgram.h"

#include <QFile>

namespace obre::test {

namespace {
std::expected<SiemCertificates, QString> makeSiemCertificates()
{
    auto pki = TestCertificates::create();
    if (!pki)
        return std::unexpected(pki.error());
    SiemCertificates certs{*pki};
    // The first argument must match the file names in serverPem() and serverKey().
    if (auto issued = pki->issue("localhost-only", "localhost", "subjectAltName=DNS:localhost\nextendedKeyUsage=serverAuth");
        !issued)
        return std::unexpected(issued.error());
    const ProgramResult certOnly =
        runProgram("/usr/bin/openssl", {"pkcs12", "-export", "-nokeys", "-in", pki->clientCertificatePath(), "-passout",
                                        "pass:" + pki->pkcs12Password(), "-out", certs.certOnlyP12()});
    if (!certOnly.ok())
        return std::unexpected("openssl pkcs12 -nokeys: " + certOnly.describe());
    const ProgramResult unprotected =
        runProgram("/usr/bin/openssl", {"pkcs12", "-export", "-in", pki->clientCertificatePath(), "-inkey",
                                        pki->clientKeyPath(), "-certfile", pki->caCertificatePath(), "-passout", "pass:",
                                        "-out", certs.emptyPassphraseP12()});
    if (!unprotected.ok())
        return std::unexpected("openssl pkcs12 with an empty pass phrase: " + unprotected.describe());
    return certs;
}
} // namespace

QByteArray SiemCertificates::read(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened looks the same as an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::expected<SiemCertificates, QString> SiemCertificates::shared()
{
    // A failure is kept too: later calls return the same error without a new attempt.
    static const std::expected<SiemCertificates, QString> made = makeSiemCertificates();
    return made;
}

} // namespace obre::test
