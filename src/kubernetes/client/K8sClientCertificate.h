#pragma once

#include "kubernetes/client/K8sTlsTrust.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace obre {

// "EC/SEC1", "PKCS8-encrypted", "PKCS8", "RSA/PKCS1", "unknown-PEM", "DER(unknown-type)" or
// "unknown": the log label of key bytes.
QString detectKeyFormat(const QByteArray &keyData);

// The client certificate (with its chain) and its private key from a kubeconfig's bytes, read
// in memory: PEM or DER certificates; PKCS#1, SEC1 or PKCS#8 keys in PEM or DER. Nothing is
// written to a file, a keychain or a command line. Every step is written to the debug log;
// nothing when the data cannot be read or the key does not belong to the certificate.
std::optional<K8sClientIdentity> resolveClientIdentity(const QByteArray &certData, const QByteArray &keyData);

} // namespace obre
