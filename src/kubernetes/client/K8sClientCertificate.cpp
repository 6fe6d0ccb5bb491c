#include "kubernetes/client/K8sClientCertificate.h"

#include "kubernetes/client/K8sDebugLog.h"
#include "platform/AppPaths.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QStringDecoder>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/provider.h>
#include <openssl/x509.h>

#include <unistd.h>

#include <memory>
#include <mutex>

namespace obre {

namespace {

using Level = K8sDebugLog::Level;

// The bundle's pass phrase reaches openssl through its environment, never its command line,
// where every local user could read it.
constexpr auto passphraseVariable = "OBRE_K8S_P12_PASSOUT";

// Status words of the import and the identity look-up, as the log lines report them.
constexpr int statusSuccess = 0;
constexpr int statusDecodeFailed = -26275;
constexpr int statusItemNotFound = -25300;

struct BioFree {
    void operator()(BIO *bio) const { BIO_free(bio); }
};
struct KeyFree {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct X509Free {
    void operator()(X509 *certificate) const { X509_free(certificate); }
};

bool hasPemMarker(const QByteArray &data)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(data);
    return !utf8.hasError() && text.contains(QStringLiteral("-----BEGIN"));
}

QByteArray pemArmour(const QByteArray &der, const char *type)
{
    QByteArray pem = QByteArray("-----BEGIN ") + type + "-----\n";
    const QByteArray base64 = der.toBase64();
    for (qsizetype at = 0; at < base64.size(); at += 64)
        pem += base64.mid(at, 64) + '\n';
    pem += QByteArray("-----END ") + type + "-----\n";
    return pem;
}

QString firstCharacters(const QString &text, qsizetype count)
{
    return text.left(count);
}

QString randomPassphrase()
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString phrase;
    for (int i = 0; i < 32; ++i)
        phrase += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet - 1))]);
    return phrase;
}

// A file only its owner can read, made afresh: a leftover, or a link planted under the same
// name in a shared temporary folder, is never written through.
bool writeOwnerOnly(const QString &path, const QByteArray &content)
{
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    return file.write(content) == content.size() && file.flush();
}

struct OpensslRun {
    bool started = false;
    int status = -1;
    QString errorText;
};

OpensslRun runOpenssl(const QString &program, const QStringList &arguments, const QString &passphrase)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(passphraseVariable), passphrase);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    // No terminal to ask on: an encrypted key fails instead of prompting behind the window.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setChildProcessModifier([] { ::setsid(); });
    process.start(program, arguments);
    OpensslRun run;
    if (!process.waitForStarted(-1))
        return run;
    run.started = true;
    process.waitForFinished(-1);
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(process.readAllStandardError());
    run.errorText = utf8.hasError() ? QString() : text;
    return run;
}

// Bundles written with "-legacy" use ciphers that only OpenSSL's legacy provider reads; load
// it beside the default one so that both kinds of bundle import.
void loadPkcs12Providers()
{
    static const bool loaded = [] {
        OSSL_PROVIDER_load(nullptr, "default");
        OSSL_PROVIDER_load(nullptr, "legacy");
        ERR_clear_error();
        return true;
    }();
    Q_UNUSED(loaded);
}

// The bundle's files are named after the record alone, and resolutions run on worker threads:
// two of one cluster (a reconnect while the last connect's openssl still runs) take turns, or
// one would remove or rewrite the other's files under its openssl.
std::unique_lock<std::mutex> turnOfRecord(const QUuid &record)
{
    static std::mutex guard;
    static QHash<QUuid, std::shared_ptr<std::mutex>> turns;
    std::shared_ptr<std::mutex> turn;
    {
        const std::lock_guard lock(guard);
        std::shared_ptr<std::mutex> &slot = turns[record];
        if (!slot)
            slot = std::make_shared<std::mutex>();
        turn = slot;
    }
    return std::unique_lock(*turn);
}

void removeTemporaryFiles(const QString &certificate, const QString &key, const QString &bundle)
{
    QFile::remove(certificate);
    QFile::remove(key);
    QFile::remove(bundle);
}

// The store of the second path: certificates, and private keys tagged with their cluster
// record, kept for the life of the program; an identity is a stored certificate together with
// a stored key that belongs to it. Clusters connecting at once make theirs on worker threads.
struct IdentityStore {
    std::mutex mutex;
    QList<QSslCertificate> certificates;
    struct TaggedKey {
        QSslKey key;
        QByteArray tag;
    };
    QList<TaggedKey> keys;

    void storeCertificate(const QSslCertificate &certificate)
    {
        certificates.removeIf([&](const QSslCertificate &stored) { return stored == certificate; });
        certificates.append(certificate);
    }
    void storeKey(const QSslKey &key, const QByteArray &tag)
    {
        keys.removeIf([&](const TaggedKey &stored) { return stored.tag == tag && stored.key == key; });
        keys.append({key, tag});
    }
    std::optional<QSslKey> keyFor(const QSslCertificate &certificate) const
    {
        const QByteArray der = certificate.toDer();
        const unsigned char *cursor = reinterpret_cast<const unsigned char *>(der.constData());
        const std::unique_ptr<X509, X509Free> x509(d2i_X509(nullptr, &cursor, long(der.size())));
        if (!x509)
            return std::nullopt;
        for (const TaggedKey &stored : keys) {
            const QByteArray pem = stored.key.toPem();
            const std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
            const std::unique_ptr<EVP_PKEY, KeyFree> key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
            const bool belongs = key && X509_check_private_key(x509.get(), key.get()) == 1;
            ERR_clear_error();
            if (belongs)
                return stored.key;
        }
        return std::nullopt;
    }
};

IdentityStore &identityStore()
{
    static IdentityStore store;
    return store;
}

} // namespace

QString detectKeyFormat(const QByteArray &keyData)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(keyData);
    if (!utf8.hasError()) {
        if (text.contains(QStringLiteral("BEGIN EC PRIVATE KEY")))
            return QStringLiteral("EC/SEC1");
        if (text.contains(QStringLiteral("BEGIN ENCRYPTED PRIVATE KEY")))
            return QStringLiteral("PKCS8-encrypted");
        if (text.contains(QStringLiteral("BEGIN PRIVATE KEY")))
            return QStringLiteral("PKCS8");
        if (text.contains(QStringLiteral("BEGIN RSA PRIVATE KEY")))
            return QStringLiteral("RSA/PKCS1");
        if (text.contains(QStringLiteral("-----BEGIN")))
            return QStringLiteral("unknown-PEM");
    }
    if (!keyData.isEmpty() && static_cast<unsigned char>(keyData.front()) == 0x30)
        return QStringLiteral("DER(unknown-type)");
    return QStringLiteral("unknown");
}

QString ClientIdentityResolver::recordText() const
{
    return m_recordId.toString(QUuid::WithoutBraces).toUpper();
}

void ClientIdentityResolver::log(const QString &line, Level level) const
{
    if (m_sink)
        m_sink(line, level);
    else
        K8sDebugLog::shared().log(line, level);
}

ClientIdentityResolver::ClientIdentityResolver(const QUuid &recordId, ClientIdentityTools tools, LogSink sink)
    : m_recordId(recordId)
    , m_tools(std::move(tools))
    , m_sink(std::move(sink))
{
    // Never the shared /tmp: the key file would sit where every local user can plant names.
    if (m_tools.temporaryFolder.isEmpty())
        m_tools.temporaryFolder = AppPaths::runtimeDirectory();
}

std::optional<K8sClientIdentity> ClientIdentityResolver::resolve(const QByteArray &certData,
                                                                 const QByteArray &keyData) const
{
    const QString format = detectKeyFormat(keyData);
    log(QStringLiteral("[K8sIdentity] resolving client identity: keyFormat=%1 certBytes=%2 keyBytes=%3")
            .arg(format, QString::number(certData.size()), QString::number(keyData.size())));
    if (auto identity = viaPKCS12(certData, keyData)) {
        log(QStringLiteral("[K8sIdentity] ✓ resolved via PKCS12/openssl  keyFormat=") + format);
        return identity;
    }
    log(QStringLiteral("[K8sIdentity] PKCS12 path failed  keyFormat=%1 — trying SecKeyCreateWithData").arg(format),
        Level::warn);
    return viaKeychain(certData, keyData);
}

std::optional<K8sClientIdentity> ClientIdentityResolver::viaPKCS12(const QByteArray &certData,
                                                                   const QByteArray &keyData) const
{
    const QString record = recordText();
    const QString folder = m_tools.temporaryFolder;
    const QString certPath = folder + QStringLiteral("/plm-cert-") + record + QStringLiteral(".pem");
    const QString keyPath = folder + QStringLiteral("/plm-key-") + record + QStringLiteral(".pem");
    const QString bundlePath = folder + QStringLiteral("/plm-id-") + record + QStringLiteral(".p12");
    const std::unique_lock turn = turnOfRecord(m_recordId);
    const auto cleanUp = qScopeGuard([&] { removeTemporaryFiles(certPath, keyPath, bundlePath); });

    const QByteArray certText = hasPemMarker(certData) ? certData : pemArmour(certData, "CERTIFICATE");
    QByteArray keyText = hasPemMarker(keyData) ? keyData : pemArmour(keyData, "PRIVATE KEY");
    const bool written = writeOwnerOnly(certPath, certText) && writeOwnerOnly(keyPath, keyText);
    keyText.fill('\0');
    if (!written) {
        k8sTrace(QStringLiteral("[K8sClient] PKCS12: failed writing temp files"));
        return std::nullopt;
    }

    const QString format = detectKeyFormat(keyData);
    const QString openssl = m_tools.opensslPath;
    log(QStringLiteral("[K8sIdentity] PKCS12 pass-1 (with -legacy): keyFormat=%1 opensslPath=/usr/bin/openssl")
            .arg(format));
    const QString passphrase = randomPassphrase();
    QStringList arguments{QStringLiteral("pkcs12"), QStringLiteral("-export"), QStringLiteral("-in"),    certPath,
                          QStringLiteral("-inkey"), keyPath,                   QStringLiteral("-out"),   bundlePath,
                          QStringLiteral("-passout"), QStringLiteral("env:") + QLatin1String(passphraseVariable)};
    const OpensslRun first = runOpenssl(openssl, arguments + QStringList{QStringLiteral("-legacy")}, passphrase);
    if (!first.started) {
        log(QStringLiteral("[K8sIdentity] PKCS12 FAIL — openssl not found at /usr/bin/openssl"), Level::error);
        return std::nullopt;
    }
    log(QStringLiteral("[K8sIdentity] PKCS12 pass-1 exit=%1 stderr='%2'")
            .arg(QString::number(first.status), firstCharacters(first.errorText, 300)),
        first.status != 0 ? Level::warn : Level::info);
    if (first.status != 0) {
        log(QStringLiteral("[K8sIdentity] PKCS12 pass-2 (without -legacy): keyFormat=") + format);
        const OpensslRun second = runOpenssl(openssl, arguments, passphrase);
        if (!second.started) {
            log(QStringLiteral("[K8sIdentity] PKCS12 pass-2 FAIL — could not launch openssl"), Level::error);
            return std::nullopt;
        }
        log(QStringLiteral("[K8sIdentity] PKCS12 pass-2 exit=%1 stderr='%2'")
                .arg(QString::number(second.status), firstCharacters(second.errorText, 300)),
            second.status != 0 ? Level::error : Level::info);
        if (second.status != 0) {
            log(QStringLiteral("[K8sIdentity] PKCS12 FAIL — both openssl passes failed  keyFormat=%1  pass1='%2' "
                               "pass2='%3'")
                    .arg(format, firstCharacters(first.errorText, 200), firstCharacters(second.errorText, 200)),
                Level::error);
            return std::nullopt;
        }
    }

    QFile bundleFile(bundlePath);
    if (!bundleFile.open(QIODevice::ReadOnly)) {
        log(QStringLiteral("[K8sIdentity] PKCS12 FAIL — could not read p12 output file"), Level::error);
        return std::nullopt;
    }
    const QByteArray bundle = bundleFile.readAll();
    bundleFile.close();
    log(QStringLiteral("[K8sIdentity] PKCS12 p12 file size=%1B").arg(bundle.size()));

    loadPkcs12Providers();
    QBuffer device;
    device.setData(bundle);
    device.open(QIODevice::ReadOnly);
    QSslKey key;
    QSslCertificate certificate;
    QList<QSslCertificate> chain;
    const bool imported = QSslCertificate::importPkcs12(&device, &key, &certificate, &chain, passphrase.toUtf8());
    const int status = imported ? statusSuccess : statusDecodeFailed;
    log(QStringLiteral("[K8sIdentity] SecPKCS12Import status=%1 (0=success, -25299=badKeyBits, -25264=authFailed)")
            .arg(status),
        status != statusSuccess ? Level::error : Level::info);
    if (!imported || key.isNull() || certificate.isNull()) {
        log(QStringLiteral("[K8sIdentity] PKCS12 FAIL — SecPKCS12Import returned %1 or empty identity").arg(status),
            Level::error);
        return std::nullopt;
    }
    chain.prepend(certificate);
    return K8sClientIdentity{chain, key};
}

std::optional<K8sClientIdentity> ClientIdentityResolver::viaKeychain(const QByteArray &certData,
                                                                     const QByteArray &keyData) const
{
    const QString format = detectKeyFormat(keyData);
    log(QStringLiteral("[K8sIdentity] keychain path: keyFormat=%1 certBytes=%2 keyBytes=%3")
            .arg(format, QString::number(certData.size()), QString::number(keyData.size())));
    if (format == QStringLiteral("EC/SEC1"))
        log(QStringLiteral("[K8sIdentity] ⚠️  keychain path: SEC1 EC keys are NOT supported by SecKeyCreateWithData — "
                           "will fail"),
            Level::warn);
    const std::optional<QByteArray> certDer = derData(certData);
    if (!certDer) {
        log(QStringLiteral("[K8sIdentity] keychain FAIL — cert DER conversion failed  certBytes=%1")
                .arg(certData.size()),
            Level::error);
        return std::nullopt;
    }
    const std::optional<QByteArray> keyDer = derData(keyData);
    if (!keyDer) {
        log(QStringLiteral("[K8sIdentity] keychain FAIL — key DER conversion failed  keyBytes=%1 keyFormat=%2")
                .arg(QString::number(keyData.size()), format),
            Level::error);
        return std::nullopt;
    }
    log(QStringLiteral("[K8sIdentity] keychain: certDER=%1B keyDER=%2B").arg(certDer->size()).arg(keyDer->size()));
    const QSslCertificate certificate(*certDer, QSsl::Der);
    if (certificate.isNull()) {
        log(QStringLiteral("[K8sIdentity] keychain FAIL — SecCertificateCreateWithData returned nil  certDER=%1B")
                .arg(certDer->size()),
            Level::error);
        return std::nullopt;
    }
    // The TLS layer reports no reason for a refused key.
    const QString noReason = QStringLiteral("n/a");
    QSslKey key(*keyDer, QSsl::Ec, QSsl::Der, QSsl::PrivateKey);
    const bool madeAsEc = !key.isNull();
    bool madeAsRsa = false;
    if (!madeAsEc) {
        key = QSslKey(*keyDer, QSsl::Rsa, QSsl::Der, QSsl::PrivateKey);
        madeAsRsa = !key.isNull();
    }
    const QString ecResult = madeAsEc ? QStringLiteral("OK") : QStringLiteral("fail(%1)").arg(noReason);
    const QString rsaResult = madeAsEc ? QStringLiteral("skipped")
        : madeAsRsa                    ? QStringLiteral("OK")
                                       : QStringLiteral("fail(%1)").arg(noReason);
    log(QStringLiteral("[K8sIdentity] keychain: SecKeyCreateWithData(EC)=%1  SecKeyCreateWithData(RSA)=%2")
            .arg(ecResult, rsaResult));
    if (!madeAsEc && !madeAsRsa) {
        log(QStringLiteral("[K8sIdentity] keychain FAIL — both EC and RSA SecKeyCreateWithData failed  keyFormat=%1  "
                           "EC='%2' RSA='%3'")
                .arg(format, noReason, noReason),
            Level::error);
        return std::nullopt;
    }
    IdentityStore &store = identityStore();
    std::unique_lock lock(store.mutex);
    store.storeCertificate(certificate);
    store.storeKey(key, QByteArrayLiteral("obre.k8s.") + recordText().toUtf8());
    const std::optional<QSslKey> paired = store.keyFor(certificate);
    lock.unlock();
    log(QStringLiteral("[K8sIdentity] keychain: SecIdentityCreateWithCertificate status=%1 identity=%2")
            .arg(QString::number(paired ? statusSuccess : statusItemNotFound),
                 paired ? QStringLiteral("true") : QStringLiteral("false")),
        paired ? Level::info : Level::error);
    if (!paired)
        return std::nullopt;
    return K8sClientIdentity{{certificate}, *paired};
}

void PreparedClientIdentity::tellLog() const
{
    for (const auto &[line, level] : logLines)
        K8sDebugLog::shared().log(line, level);
}

PreparedClientIdentity prepareClientIdentity(const QUuid &recordId, const ClientIdentityTools &tools,
                                             const QByteArray &certData, const QByteArray &keyData)
{
    PreparedClientIdentity prepared;
    const ClientIdentityResolver resolver(recordId, tools, [&prepared](const QString &line, Level level) {
        prepared.logLines.append({line, level});
    });
    prepared.identity = resolver.resolve(certData, keyData);
    return prepared;
}

} // namespace obre
