#pragma once

#include "kubernetes/client/K8sDebugLog.h"
#include "kubernetes/client/K8sTlsTrust.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <utility>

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
// written to the Kubernetes debug log, or to the sink it is given (off the main thread, where
// that log may not be written).
class ClientIdentityResolver {
public:
    using LogSink = std::function<void(const QString &line, K8sDebugLog::Level level)>;

    explicit ClientIdentityResolver(const QUuid &recordId, ClientIdentityTools tools = {}, LogSink sink = {});

    std::optional<K8sClientIdentity> resolve(const QByteArray &certData, const QByteArray &keyData) const;
    std::optional<K8sClientIdentity> viaPKCS12(const QByteArray &certData, const QByteArray &keyData) const;
    std::optional<K8sClientIdentity> viaKeychain(const QByteArray &certData, const QByteArray &keyData) const;

private:
    // The record id in upper case with hyphens: it names the temporary files and tags the key.
    QString recordText() const;
    void log(const QString &line, K8sDebugLog::Level level = K8sDebugLog::Level::info) const;

    QUuid m_recordId;
    ClientIdentityTools m_tools;
    LogSink m_sink;
};

// An identity made on a worker thread, with the debug-log lines its making wrote, for the main
// thread to tell in their order.
struct PreparedClientIdentity {
    std::optional<K8sClientIdentity> identity;
    QList<std::pair<QString, K8sDebugLog::Level>> logLines;

    void tellLog() const;
};

// Safe on any thread: openssl runs for it, so the window never waits on it.
PreparedClientIdentity prepareClientIdentity(const QUuid &recordId, const ClientIdentityTools &tools,
                                             const QByteArray &certData, const QByteArray &keyData);

} // namespace obre
