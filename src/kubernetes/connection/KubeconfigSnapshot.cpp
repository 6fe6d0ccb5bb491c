/*
 * Keeps one kubeconfig file per saved cluster and decides, at each reload, whether the live
 * kubeconfig or that stored copy supplies the text to connect with. reload() takes the server
 * address out of both texts with server() and compares them: equal servers let the live text
 * overwrite the copy through write(), different ones keep the copy and report a drift. A drift
 * ends when acceptLiveServer() stores the live text, after which both sides name the same server
 * again. The cluster's id picks the file and the record's context name picks the entry inside it.
 */
#include "kubernetes/connection/KubeconfigSnapshot.h"

#include "kubernetes/client/K8sDebugLog.h"
#include "kubernetes/connection/KubeConfig.h"
#include "kubernetes/connection/KubeconfigFiles.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"

#include <QFile>

namespace obre {

// The three values go into one arg() call, which fills the markers in a single pass, so a context
// name that itself contains "%2" is shown as it is.
QString kubeconfigDriftText(const QString &contextName, const KubeconfigDrift &drift)
{
    return QStringLiteral("The kubeconfig context \u201c%1\u201d now points at %2. OBRE still connects to %3, the "
                          "server this cluster was imported with, until you use the new server.")
        .arg(contextName, drift.liveServer, drift.snapshotServer);
}

} // namespace obre

namespace obre::KubeconfigSnapshot {

namespace {

void debugLog(const QString &message, K8sDebugLog::Level level)
{
    K8sDebugLog::shared().log(message, level);
}

} // namespace

QString folder()
{
    return AppPaths::dataDirectory() + QStringLiteral("/kubecfgs");
}

// The id is spelled in upper case without braces. Snapshots are found again by this name alone, so
// a change of spelling would orphan the files already on disk.
QString filePath(const QUuid &clusterId)
{
    return folder() + QStringLiteral("/kubecfg-") + clusterId.toString(QUuid::WithoutBraces).toUpper()
        + QStringLiteral(".yaml");
}

// The folder must exist before the file can be replaced in it, hence the order. On success the
// answer is the path written.
std::expected<QString, QString> write(const QString &yaml, const QUuid &clusterId)
{
    if (!AppPaths::ensurePrivateDirectory(folder()))
        return std::unexpected(QStringLiteral("Could not create the folder %1").arg(folder()));
    const QString path = filePath(clusterId);
    if (auto written = AtomicFile::replace(path, yaml.toUtf8()); !written)
        return std::unexpected(written.error());
    return path;
}

std::optional<QString> read(const QUuid &clusterId)
{
    return KubeconfigFiles::readText(filePath(clusterId));
}

void remove(const QUuid &clusterId)
{
    QFile::remove(filePath(clusterId));
}

// Follows the record's context name to a context, that context to its cluster name, and that to
// the server. A text that does not parse or a missing link gives nothing.
std::optional<QString> server(const KubernetesClusterRecord &record, const QString &yaml)
{
    const auto config = KubeConfig::parse(yaml);
    if (!config)
        return std::nullopt;
    const KubeNamedContext *context = config->context(record.contextName);
    if (!context)
        return std::nullopt;
    const KubeNamedCluster *cluster = config->cluster(context->context.cluster);
    if (!cluster)
        return std::nullopt;
    return cluster->cluster.server;
}

std::optional<KubeconfigReloadResult> reload(const KubernetesClusterRecord &record)
{
    const QString &ctx = record.contextName;
    const QString snapshotPath = filePath(record.id);
    // Read before anything is written: the refresh further down overwrites this same file, and the
    // drift check needs the server it held until now.
    const auto snapshotText = read(record.id);
    const QString livePath = KubeconfigFiles::livePath();

    // Only the record's context leaves the live file.
    std::optional<QString> liveText;
    QString refused;
    if (const auto live = KubeconfigFiles::loadLive(&refused))
        liveText = KubeconfigFiles::minifiedFlattened(*live, ctx);
    if (!refused.isEmpty())
        debugLog(QStringLiteral("[KubeconfigReload] live kubeconfig refused: ") + refused, K8sDebugLog::Level::error);
    // The servers are compared as plain text, so even a trailing slash on one side counts as a
    // drift.
    const auto snapshotServer = snapshotText ? server(record, *snapshotText) : std::nullopt;
    const auto liveServer = liveText ? server(record, *liveText) : std::nullopt;

    // Another server under the same context name may be another cluster: credentials and
    // commands keep going where the user imported the cluster until they accept the new one.
    if (liveServer && snapshotServer && *snapshotServer != *liveServer) {
        debugLog(QStringLiteral("[KubeconfigReload] DRIFT detected for '%1' snapshot=%2 live=%3 — keeping the "
                                "snapshot until the new server is accepted")
                     .arg(ctx, *snapshotServer, *liveServer),
                 K8sDebugLog::Level::warn);
        return KubeconfigReloadResult{*snapshotText, snapshotPath, true, KubeconfigDrift{*snapshotServer, *liveServer}};
    }
    // Also reached when the snapshot is missing or yields no server, since there is then nothing
    // to differ from. The caller gets the live text from memory, whatever the outcome of the
    // write.
    if (liveServer) {
        debugLog(QStringLiteral("[KubeconfigReload] live source for '%1' path=%2 server=%3 context=%1")
                     .arg(ctx, livePath, *liveServer),
                 K8sDebugLog::Level::info);
        (void)write(*liveText, record.id);
        return KubeconfigReloadResult{*liveText, livePath, false, std::nullopt};
    }
    // The snapshot is returned even if no server can be read from it; the log then shows "?".
    if (snapshotText) {
        debugLog(QStringLiteral("[KubeconfigReload] snapshot fallback for '%1' path=%2 server=%3 (live kubeconfig "
                                "missing context '%1')")
                     .arg(ctx, snapshotPath, snapshotServer.value_or(QStringLiteral("?"))),
                 K8sDebugLog::Level::info);
        return KubeconfigReloadResult{*snapshotText, snapshotPath, true, std::nullopt};
    }
    debugLog(QStringLiteral("[KubeconfigReload] NO kubeconfig available for '%1' — snapshot and ~/.kube/config both "
                            "empty/missing")
                 .arg(ctx),
             K8sDebugLog::Level::error);
    return std::nullopt;
}

// Reads the live file afresh, because it may have changed since the user was shown the new server.
std::expected<void, QString> acceptLiveServer(const KubernetesClusterRecord &record, const QString &liveServer)
{
    std::optional<QString> liveText;
    if (const auto live = KubeconfigFiles::loadLive())
        liveText = KubeconfigFiles::minifiedFlattened(*live, record.contextName);
    const auto current = liveText ? server(record, *liveText) : std::nullopt;
    // An empty optional is unequal to every string, so a missing context ends here too and
    // `liveText` holds a value below.
    if (current != liveServer)
        return std::unexpected(
            QStringLiteral("The kubeconfig context '%1' no longer points at %2.").arg(record.contextName, liveServer));
    if (auto written = write(*liveText, record.id); !written)
        return std::unexpected(written.error());
    debugLog(QStringLiteral("[KubeconfigReload] new server accepted for '%1' server=%2").arg(record.contextName, liveServer),
             K8sDebugLog::Level::info);
    return {};
}

} // namespace obre::KubeconfigSnapshot
