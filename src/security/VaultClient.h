#pragma once

#include "security/SecretReference.h"
#include "security/VaultError.h"

#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <expected>
#include <optional>

class QNetworkAccessManager;

namespace obre {

class AuditLogStore;
class VaultSettings;
struct Session;

// What one lookup needs. The token travels only with the lookup it was read for.
struct VaultConfiguration {
    QUrl serverURL;
    QString token;
    QString kvMount;
};

// Results are carried in structs (see the toolchain notes on std::expected in tasks).
struct VaultSecretData {
    QMap<QString, QString> fields;
};
struct VaultSecretValue {
    QString value;
};
struct VaultFieldNames {
    QStringList names;
};

template<class T>
using VaultResult = std::expected<T, VaultError>;

// Where a lookup takes its settings, records its audit event and sends its request; the
// settings and the audit log are never null.
struct VaultContext {
    VaultSettings *settings = nullptr;
    AuditLogStore *audit = nullptr;
    QNetworkAccessManager *network = nullptr;
    std::chrono::milliseconds timeout{15000};
};

// Reads one secret of a key/value version 2 engine: one GET per lookup, never retried. The
// token goes only to the configured origin (no redirect elsewhere) and into no text.
class VaultClient {
public:
    VaultClient(VaultConfiguration configuration, QNetworkAccessManager *network,
                std::chrono::milliseconds timeout = std::chrono::milliseconds(15000));

    const VaultConfiguration &configuration() const { return m_configuration; }

    // The secret's fields as texts (numbers and booleans converted, other values left out).
    QCoro::Task<VaultResult<VaultSecretData>> readSecret(QString path) const;
    // The address of a secret path, or invalidPath / insecureAddress.
    VaultResult<QUrl> secretURL(const QString &path) const;

    static SecretReference parseReference(const QString &text) { return SecretReference::parse(text); }

    // Resolves a reference to one value and records the lookup in the audit log (never the
    // value). With Vault not configured it fails with notConfigured and records nothing.
    static QCoro::Task<VaultResult<VaultSecretValue>> resolve(QString reference, QString host,
                                                              std::optional<QUuid> sessionId, VaultContext context);
    // Nothing when the session names no secret; else resolve() with its host and id.
    static QCoro::Task<std::optional<VaultResult<VaultSecretValue>>>
    resolvePassword(Session session, VaultContext context);
    // The reason a lookup on the configured mount is recorded with when its field is
    // missing or empty.
    static QString missingFieldReason(const QString &field);
    // One audit event: the field when resolved, the error text when failed.
    static void recordResolution(AuditLogStore &audit, const QString &host, std::optional<QUuid> id,
                                 const SecretReference &reference, std::optional<QString> errorText);

    static QNetworkAccessManager *sharedNetwork();

private:
    VaultConfiguration m_configuration;
    QPointer<QNetworkAccessManager> m_network;
    std::chrono::milliseconds m_timeout;
};

} // namespace obre
