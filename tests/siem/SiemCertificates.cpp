#include "SiemCertificates.h"

#include "TestHome.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace obre::test {

namespace {
std::expected<void, QString> openssl(const QString &dir, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(dir);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("/usr/bin/openssl"), arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::unexpected("openssl " + arguments.join(' ') + ": " + QString::fromUtf8(process.readAll()));
    return {};
}

std::expected<void, QString> writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return std::unexpected("cannot write " + path);
    return {};
}

std::expected<SiemCertificates, QString> make()
{
    SiemCertificates certs{TestHome::current().root() + "/siem-pki"};
    QDir().mkpath(certs.dir);
    const QStringList ec{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    const QList<QStringList> steps{
        QStringList{"req", "-x509"} + ec + QStringList{"-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=OBRE Test CA"},
        QStringList{"req", "-x509"} + ec + QStringList{"-keyout", "other-ca.key", "-out", "other-ca.pem", "-days", "2", "-subj", "/CN=Unrelated CA"},
        QStringList{"req"} + ec + QStringList{"-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=localhost"},
        QStringList{"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                    "-out", "server.pem", "-days", "2", "-extfile", "server.ext"},
        QStringList{"req"} + ec + QStringList{"-keyout", "client.key", "-out", "client.csr", "-subj", "/CN=obre-client"},
        QStringList{"x509", "-req", "-in", "client.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                    "-out", "client.pem", "-days", "2", "-extfile", "client.ext"},
        QStringList{"pkcs12", "-export", "-inkey", "client.key", "-in", "client.pem", "-certfile", "ca.pem",
                    "-passout", "pass:" + SiemCertificates::p12Passphrase(), "-out", "client.p12"},
        QStringList{"pkcs12", "-export", "-nokeys", "-in", "client.pem", "-passout",
                    "pass:" + SiemCertificates::p12Passphrase(), "-out", "cert-only.p12"},
    };
    if (auto written = writeText(certs.dir + "/server.ext",
                                 "subjectAltName=DNS:localhost\nextendedKeyUsage=serverAuth\n");
        !written)
        return std::unexpected(written.error());
    if (auto written = writeText(certs.dir + "/client.ext", "extendedKeyUsage=clientAuth\n"); !written)
        return std::unexpected(written.error());
    for (const QStringList &step : steps)
        if (auto ran = openssl(certs.dir, step); !ran)
            return std::unexpected(ran.error());
    return certs;
}
} // namespace

QByteArray SiemCertificates::read(const QString &path) const
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::expected<SiemCertificates, QString> SiemCertificates::shared()
{
    static const std::expected<SiemCertificates, QString> made = make();
    return made;
}

} // namespace obre::test
