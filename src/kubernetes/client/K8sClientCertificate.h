#pragma once

#include "kubernetes/client/K8sTlsTrust.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <optional>

namespace obre {

// "EC/SEC1", "PKCS8-encrypted", "PKCS8", "RSA/PKCS1", "unknown-PEM", "DER(unknown-type)" or
// "unknown": the log label of key bytes.
QString detectKeyFormat(const QByteArray &keyData);

struct ClientIdentityTools {
    QString opensslPath = QStringLiteral("/usr/bin/openssl");
    QString temporaryFolder; // empty: the program's private runtime folder (0700)
};

// The client certificate and its private key of one cluster record, made into a TLS identity.
// First openssl packs them into a PKCS#12 bundle (with "-legacy", then without) that is
// imported; when that fails, the certificate and the key are read from their DER and kept in
// the program's identity store, tagged with the record. Runs synchronously; every step is
// written to the Kubernetes debug log.
class ClientIdentityResolver {
public:
    explicit ClientIdentityResolver(const QUuid &recordId, ClientIdentityTools tools = {});

    std::optional<K8sClientIdentity> resolve(const QByteArray &certData, const QByteArray &keyData) const;
    std::optional<K8sClientIdentity> viaPKCS12(const QByteArray &certData, const QByteArray &keyData) const;
    std::optional<K8sClientIdentity> viaKeychain(const QByteArray &certData, const QByteArray &keyData) const;

private:
    // The record id in upper case with hyphens: it names the temporary files and tags the key.
    QString recordText() const;

    QUuid m_recordId;
    ClientIdentityTools m_tools;
};

} // namespace obre
