#include "kubernetes/connection/KubeconfigImportDetails.h"

#include "kubernetes/connection/CloudProviderDetection.h"

#include <QFileInfo>

namespace obre {

QString authLabel(const KubeExecConfig *exec, const KubeNamedUser *user)
{
    if (exec) {
        QString label = QFileInfo(exec->command).fileName();
        const QString args = exec->args.mid(0, 2).join(u' ');
        if (!args.isEmpty())
            label += u' ' + args;
        return label;
    }
    if (!user)
        return QStringLiteral("Anonymous");
    const KubeUser &u = user->user;
    if (u.token)
        return QStringLiteral("Bearer token");
    if (u.clientCertificateData || u.clientCertificatePath)
        return QStringLiteral("Client certificate");
    if (u.username)
        return QStringLiteral("Username / password");
    return QStringLiteral("Anonymous");
}

std::optional<ImportContextInfo> buildContextInfo(const QString &contextName, const KubeConfig &config)
{
    const KubeNamedContext *context = config.context(contextName);
    if (!context)
        return std::nullopt;
    const KubeNamedCluster *cluster = config.cluster(context->context.cluster);
    if (!cluster)
        return std::nullopt;
    const KubeNamedUser *user = config.user(context->context.user);
    const KubeExecConfig *exec = user && user->user.exec ? &*user->user.exec : nullptr;
    ImportContextInfo info;
    info.contextName = contextName;
    info.clusterName = cluster->name;
    info.serverURL = cluster->cluster.server;
    if (exec) {
        if (const QString name = QFileInfo(exec->command).fileName(); !name.isEmpty())
            info.execCommand = name;
        info.execArgs = exec->args;
    }
    info.authLabel = authLabel(exec, user);
    info.provider = detectCloudProvider(contextName, cluster->name, info.serverURL,
                                        exec ? std::optional<QString>(exec->command) : std::nullopt);
    return info;
}

KubeconfigDetection detectKubeconfig(const QString &yaml)
{
    KubeconfigDetection detection;
    if (yaml.isEmpty())
        return detection;
    const auto config = readKubeconfigForDetection(yaml);
    if (!config) {
        detection.contexts = scanKubeContexts(yaml);
        return detection;
    }
    detection.contexts = detectedContextsOf(*config);
    QHash<QString, ImportContextInfo> infos;
    for (const QString &name : std::as_const(detection.contexts.names)) {
        if (auto info = buildContextInfo(name, *config))
            infos.insert(name, *info);
        else
            infos.remove(name);
    }
    detection.infos = std::move(infos);
    return detection;
}

} // namespace obre
