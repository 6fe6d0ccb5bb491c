#include "kubernetes/client/K8sClientCertificate.h"

#include "kubernetes/client/K8sDebugLog.h"

#include <QStringDecoder>

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>

namespace obre {

namespace {

using Level = K8sDebugLog::Level;

struct BioFree {
    void operator()(BIO *bio) const { BIO_free(bio); }
};
struct KeyFree {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct X509Free {
    void operator()(X509 *certificate) const { X509_free(certificate); }
};

bool isPem(const QByteArray &data)
{
    return data.contains("-----BEGIN");
}

QString opensslError()
{
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return QStringLiteral("unreadable key data");
    char text[256] = {};
    ERR_error_string_n(code, text, sizeof text);
    return QString::fromLatin1(text);
}

// Encrypted keys would need a pass phrase the kubeconfig cannot hold: refuse instead of asking.
int refusePassphrase(char *, int, int, void *)
{
    return 0;
}

std::unique_ptr<EVP_PKEY, KeyFree> readPrivateKey(const QByteArray &data, QString &failure)
{
    std::unique_ptr<EVP_PKEY, KeyFree> key;
    if (isPem(data)) {
        std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(data.constData(), int(data.size())));
        key.reset(PEM_read_bio_PrivateKey(bio.get(), nullptr, refusePassphrase, nullptr));
    } else {
        const unsigned char *cursor = reinterpret_cast<const unsigned char *>(data.constData());
        key.reset(d2i_AutoPrivateKey(nullptr, &cursor, long(data.size())));
    }
    if (!key)
        failure = opensslError();
    return key;
}

// The key as unencrypted PKCS#8 PEM in memory, the one form Qt reads for every algorithm.
QByteArray pkcs8Pem(EVP_PKEY *key)
{
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    if (!PEM_write_bio_PKCS8PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr))
        return {};
    char *bytes = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &bytes);
    QByteArray pem(bytes, size);
    OPENSSL_cleanse(bytes, size_t(size));
    return pem;
}

std::optional<QSsl::KeyAlgorithm> qtAlgorithm(EVP_PKEY *key)
{
    switch (EVP_PKEY_get_base_id(key)) {
    case EVP_PKEY_RSA:
        return QSsl::Rsa;
    case EVP_PKEY_EC:
        return QSsl::Ec;
    case EVP_PKEY_DSA:
        return QSsl::Dsa;
    default:
        return std::nullopt;
    }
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

std::optional<K8sClientIdentity> resolveClientIdentity(const QByteArray &certData, const QByteArray &keyData)
{
    K8sDebugLog &log = K8sDebugLog::shared();
    const QString format = detectKeyFormat(keyData);
    log.log(QStringLiteral("[K8sIdentity] resolving client identity: keyFormat=%1 certBytes=%2 keyBytes=%3")
                .arg(format, QString::number(certData.size()), QString::number(keyData.size())));

    const QList<QSslCertificate> chain = QSslCertificate::fromData(certData, isPem(certData) ? QSsl::Pem : QSsl::Der);
    if (chain.isEmpty() || chain.first().isNull()) {
        log.log(QStringLiteral("[K8sIdentity] FAIL — certificate data could not be read  certBytes=%1")
                    .arg(certData.size()),
                Level::error);
        return std::nullopt;
    }

    QString failure;
    const auto key = readPrivateKey(keyData, failure);
    if (!key) {
        log.log(QStringLiteral("[K8sIdentity] FAIL — private key could not be read  keyFormat=%1 keyBytes=%2 reason=%3")
                    .arg(format, QString::number(keyData.size()),
                         format == QStringLiteral("PKCS8-encrypted")
                             ? QStringLiteral("encrypted keys need a pass phrase a kubeconfig cannot hold")
                             : failure),
                Level::error);
        return std::nullopt;
    }
    const std::optional<QSsl::KeyAlgorithm> algorithm = qtAlgorithm(key.get());
    if (!algorithm) {
        log.log(QStringLiteral("[K8sIdentity] FAIL — unsupported key type  keyFormat=%1 type=%2")
                    .arg(format, QString::fromLatin1(OBJ_nid2sn(EVP_PKEY_get_base_id(key.get())))),
                Level::error);
        return std::nullopt;
    }

    const QByteArray leafDer = chain.first().toDer();
    const unsigned char *cursor = reinterpret_cast<const unsigned char *>(leafDer.constData());
    const std::unique_ptr<X509, X509Free> leaf(d2i_X509(nullptr, &cursor, long(leafDer.size())));
    if (!leaf || X509_check_private_key(leaf.get(), key.get()) != 1) {
        ERR_clear_error();
        log.log(QStringLiteral("[K8sIdentity] FAIL — the private key does not belong to the certificate  keyFormat=%1")
                    .arg(format),
                Level::error);
        return std::nullopt;
    }

    QByteArray pem = pkcs8Pem(key.get());
    K8sClientIdentity identity{chain, QSslKey(pem, *algorithm, QSsl::Pem, QSsl::PrivateKey)};
    pem.fill('\0');
    if (identity.key.isNull()) {
        log.log(QStringLiteral("[K8sIdentity] FAIL — TLS layer refused the key  keyFormat=%1").arg(format),
                Level::error);
        return std::nullopt;
    }
    log.log(QStringLiteral("[K8sIdentity] ✓ resolved in memory  keyFormat=%1 certificates=%2")
                .arg(format, QString::number(chain.size())));
    return identity;
}

} // namespace obre
