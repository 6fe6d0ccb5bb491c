/*
 * Turns a parsed kubeconfig and a saved cluster record into the parameters of an API connection.
 * The record's context name leads to a context, which names a cluster and a user; the cluster
 * gives the server and CA, the user the credentials. If the user entry yields no auth, kubectl is
 * asked through the fallback, and the outcome is then summarised in the debug log. Since this
 * reads files and may call kubectl, a background variant runs the same function on a worker, with
 * the fallback prepared beforehand on the calling thread.
 */
#include "kubernetes/connection/KubeConnectionParams.h"

#include "core/BackgroundPool.h"
#include "core/Diagnostics.h"
#include "kubernetes/client/K8sDebugLog.h"
#include "kubernetes/connection/KubeYAMLParser.h"
#include "kubernetes/connection/KubeconfigFiles.h"
#include "kubernetes/connection/KubeconfigSnapshot.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QtConcurrent/QtConcurrentRun>

namespace obre {

namespace {

void kubeConfigLine(const QString &text)
{
    diagnostic(u"KubeConfig", text);
}

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The debug log lives on the main thread; this may run on a worker.
void debugLog(const QString &message)
{
    K8sDebugLog *log = &K8sDebugLog::shared();
    // With the log as context object, Qt queues the call to the log's thread when the caller is on
    // another one. The message is captured by value because it may then be used after this
    // function has returned.
    QMetaObject::invokeMethod(log, [log, message] { log->log(message, K8sDebugLog::Level::info); });
}

// A path as the kubeconfig writes it; nothing when it cannot be read.
std::optional<QByteArray> readFile(const QString &path)
{
    const auto local = KubeconfigFiles::expandHome(path);
    if (!local)
        return std::nullopt;
    QFile file(*local);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// Gives a log part such as certPath=/etc/k8s/c.pem exists=true. A path that cannot be expanded is
// shown as written, with exists=false.
QString existence(const QString &label, const QString &path)
{
    const auto local = KubeconfigFiles::expandHome(path);
    return QStringLiteral("%1=%2 exists=%3").arg(label, local.value_or(path), flag(local && QFileInfo::exists(*local)));
}

// Picks one credential in a fixed order: token, inline certificate pair, certificate files, user
// name and password, exec plug-in. An empty token or half a certificate pair does not count, so a
// user with an empty token and an exec entry ends up with Exec. A null user gives an empty auth,
// as does one with nothing usable.
KubernetesAuth authFromUser(const KubeNamedUser *named)
{
    if (!named)
        return {};
    const KubeUser &user = named->user;
    if (user.token && !user.token->isEmpty())
        return {KubernetesAuth::BearerToken{*user.token}};
    if (user.clientCertificateData && !user.clientCertificateData->isEmpty() && user.clientKeyData
        && !user.clientKeyData->isEmpty()) {
        const auto cert = KubeYAMLParser::decodeBase64(*user.clientCertificateData);
        const auto key = cert ? KubeYAMLParser::decodeBase64(*user.clientKeyData) : std::nullopt;
        // Inline data that does not decode falls through to the file paths instead of ending the
        // search.
        if (cert && key)
            return {KubernetesAuth::ClientCert{*cert, *key}};
    }
    if (user.clientCertificatePath && !user.clientCertificatePath->isEmpty() && user.clientKeyPath
        && !user.clientKeyPath->isEmpty()) {
        const QString certPath =
            KubeconfigFiles::expandHome(*user.clientCertificatePath).value_or(*user.clientCertificatePath);
        const QString keyPath = KubeconfigFiles::expandHome(*user.clientKeyPath).value_or(*user.clientKeyPath);
        const std::optional<QByteArray> cert = readFile(certPath);
        const std::optional<QByteArray> key = cert ? readFile(keyPath) : std::nullopt;
        // Once both paths are given, the files decide: if either cannot be read, the user name and
        // exec entries below are not considered.
        if (!cert || !key) {
            kubeConfigLine(QStringLiteral("WARNING: cert/key file read failed: %1, %2").arg(certPath, keyPath));
            return {};
        }
        kubeConfigLine(QStringLiteral("clientCert from file: cert=%1 (%2B)").arg(certPath, QString::number(cert->size())));
        return {KubernetesAuth::ClientCert{*cert, *key}};
    }
    // The password has to be present but may be empty; the user name must not be.
    if (user.username && !user.username->isEmpty() && user.password)
        return {KubernetesAuth::Basic{*user.username, *user.password}};
    if (user.exec)
        return {KubernetesAuth::Exec{user.exec->command, user.exec->args, user.exec->env, user.exec->apiVersion}};
    return {};
}

// Non-empty inline data decides alone; the path is read only without it. An empty result does not
// fail the connection parameters, which then simply carry no CA.
std::optional<QByteArray> certificateAuthority(const KubeCluster &cluster)
{
    if (cluster.certificateAuthorityData && !cluster.certificateAuthorityData->isEmpty())
        return KubeYAMLParser::decodeBase64(*cluster.certificateAuthorityData);
    if (cluster.certificateAuthorityPath)
        return readFile(*cluster.certificateAuthorityPath);
    return std::nullopt;
}

// Describes the chosen auth for the debug log. Token, certificate and key go in as hashes, with
// byte counts for the pair, so a changed credential can be told from the log without its content;
// basic auth gives the mode alone.
QString summaryParts(const KubernetesAuth &auth, const KubeNamedUser *user)
{
    if (const auto *token = std::get_if<KubernetesAuth::BearerToken>(&auth.value))
        return QStringLiteral("authMode=bearerToken tokenHash=") + sha256Hex(std::optional(token->token));
    if (const auto *cert = std::get_if<KubernetesAuth::ClientCert>(&auth.value)) {
        QStringList parts{QStringLiteral("authMode=clientCert certHash=%1 keyHash=%2 certBytes=%3 keyBytes=%4")
                              .arg(sha256Hex(std::optional(cert->certData)), sha256Hex(std::optional(cert->keyData)))
                              .arg(cert->certData.size())
                              .arg(cert->keyData.size())};
        // The paths come from the user entry rather than from the auth, so they are listed even
        // when the pair was taken from inline data.
        if (user) {
            const QString certPath = user->user.clientCertificatePath.value_or(QString());
            const QString keyPath = user->user.clientKeyPath.value_or(QString());
            if (!certPath.isEmpty())
                parts << existence(QStringLiteral("certPath"), certPath);
            if (!keyPath.isEmpty())
                parts << existence(QStringLiteral("keyPath"), keyPath);
        }
        return parts.join(QLatin1Char(' '));
    }
    if (std::holds_alternative<KubernetesAuth::Basic>(auth.value))
        return QStringLiteral("authMode=basic");
    if (const auto *exec = std::get_if<KubernetesAuth::Exec>(&auth.value))
        return QStringLiteral("authMode=exec cmd=") + exec->command;
    return QStringLiteral("authMode=NONE");
}

} // namespace

// Both paths are optional; if either is empty, connectionParams skips the kubectl step.
KubectlFallback KubectlFallback::forRecord(const KubernetesClusterRecord &record)
{
    return {KubeconfigSnapshot::filePath(record.id), K8sDebugLog::kubectlPath(), kubectlCredentialTimeout};
}

// For an exec plug-in the command is included, as in exec(aws).
QString authModeName(const KubernetesAuth &auth)
{
    if (const auto *exec = std::get_if<KubernetesAuth::Exec>(&auth.value))
        return QStringLiteral("exec(%1)").arg(exec->command);
    if (std::holds_alternative<KubernetesAuth::None>(auth.value))
        return QStringLiteral("NONE");
    return auth.kindName();
}

ConnectionParamsResult connectionParams(const KubeConfig &config, const KubernetesClusterRecord &record,
                                        const KubectlFallback &fallback)
{
    const QString &contextName = record.contextName;
    const KubeNamedContext *context = config.context(contextName);
    if (!context)
        return std::unexpected(
            KubeConfigError::invalidFormat(QStringLiteral("Context '%1' not found").arg(contextName)));
    const KubeNamedCluster *cluster = config.cluster(context->context.cluster);
    // Strict parsing rejects a malformed address instead of correcting it. A missing cluster
    // entry, an empty address and an invalid one all end in the same error, which names the
    // cluster the context asked for.
    const QUrl server = cluster ? QUrl(cluster->cluster.server, QUrl::StrictMode) : QUrl();
    if (!cluster || cluster->cluster.server.isEmpty() || !server.isValid())
        return std::unexpected(KubeConfigError::serverMissing(context->context.cluster));
    // An unknown user is not an error: the pointer stays null, authFromUser returns an empty auth
    // for it, and the kubectl step gets its turn.
    const KubeNamedUser *user = config.user(context->context.user);

    kubeConfigLine(QStringLiteral("connectionParams: context='%1' user='%2' namedUser=%3 totalUsers=%4")
                       .arg(contextName, context->context.user, user ? user->name : QStringLiteral("NOT FOUND"),
                            QString::number(config.users.size())));

    const std::optional<QByteArray> ca = certificateAuthority(cluster->cluster);
    KubernetesAuth auth = authFromUser(user);
    kubeConfigLine(
        QStringLiteral("YAML-parsed auth: %1  token=%2 certData=%3 certPath=%4 exec=%5")
            .arg(authModeName(auth), flag(user && user->user.token), flag(user && user->user.clientCertificateData),
                 user && user->user.clientCertificatePath ? *user->user.clientCertificatePath : QStringLiteral("nil"),
                 flag(user && user->user.exec)));

    // Reached also when certificate files could not be read. If kubectl is unavailable or finds
    // nothing either, auth stays None and the parameters are still returned, leaving an anonymous
    // connection possible.
    if (std::holds_alternative<KubernetesAuth::None>(auth.value)) {
        kubeConfigLine(QStringLiteral("auth=none from YAML parser — trying kubectl fallback"));
        if (!fallback.kubeconfigPath || !fallback.kubectlPath) {
            kubeConfigLine(QStringLiteral("kubectl not found — cannot apply fallback"));
        } else {
            const KubernetesAuth resolved =
                resolveAuthViaKubectl(*fallback.kubeconfigPath, contextName, *fallback.kubectlPath, fallback.timeout);
            if (std::holds_alternative<KubernetesAuth::None>(resolved.value)) {
                kubeConfigLine(
                    QStringLiteral("kubectl fallback also returned none — cluster may need anonymous access"));
            } else {
                auth = resolved;
                kubeConfigLine(QStringLiteral("kubectl fallback auth: ") + authModeName(auth));
            }
        }
    }

    // Built after the fallback, so it describes the auth that is really returned and not just what
    // the YAML gave.
    QStringList summary{summaryParts(auth, user)};
    if (const auto &caPath = cluster->cluster.certificateAuthorityPath; caPath && !caPath->isEmpty())
        summary << existence(QStringLiteral("caPath"), *caPath);
    if (ca)
        summary << QStringLiteral("caHash=%1 caBytes=%2").arg(sha256Hex(ca)).arg(ca->size());
    debugLog(QStringLiteral("[KubeconfigReload] resolved server=%1 context=%2 %3")
                 .arg(server.toString(), contextName, summary.join(QLatin1Char(' '))));

    KubernetesConnectionParams params;
    params.recordId = record.id;
    params.serverURL = server;
    params.auth = auth;
    params.caCertData = ca;
    params.skipTLSVerify = cluster->cluster.insecureSkipTLSVerify;
    // A namespace set on the record wins over the context's. With none on the record and dev in
    // the context the result is dev; for a context that names none, KubeConfig::fromTree has
    // already filled in default.
    params.defaultNamespace = record.namespace_.isEmpty() ? context->context.namespace_ : record.namespace_;
    params.cloudProvider = record.cloudProvider;
    params.secretRef = record.secretRef;
    return params;
}

QFuture<ConnectionParamsResult> connectionParamsInBackground(const KubeConfig &config,
                                                             const KubernetesClusterRecord &record)
{
    // The kubectl path is looked up here, before the worker runs.
    const KubectlFallback fallback = KubectlFallback::forRecord(record);
    // The lambda holds its own copies of config, record and fallback, so the caller's objects may
    // go away while the worker runs.
    return QtConcurrent::run(backgroundPool(),
                             [config, record, fallback] { return connectionParams(config, record, fallback); });
}

} // namespace obre
