/*
 * Imports contexts of a kubeconfig as saved clusters, all or none. A first pass only plans: it
 * checks each requested context and builds its record and snapshot text in memory, so an error
 * there leaves nothing to undo. If a credential plug-in is involved, the user is asked next. Then
 * the snapshots are written, the records join the list and the store file is saved; a failure in
 * either step removes the snapshots written so far. Connecting comes last, from the event loop.
 */
#include "kubernetes/store/KubernetesStore.h"

#include "kubernetes/connection/CloudProviderDetection.h"
#include "kubernetes/connection/KubeConfig.h"
#include "kubernetes/connection/KubeconfigFiles.h"
#include "kubernetes/connection/KubeconfigSnapshot.h"
#include "console/AppLogger.h"
#include "logging/AuditLogStore.h"

#include <QPointer>

#include <yaml-cpp/yaml.h>

namespace obre {

namespace {

using Provider = KubernetesClusterRecord::CloudProvider;

// One context ready to be imported. Nothing here sets the record's id: the one it is constructed
// with keys the snapshot and is returned to the caller.
struct Planned {
    KubernetesClusterRecord record;
    QString snapshot;
};

} // namespace

// The arguments are taken by value because the coroutine may suspend at the plug-in question and
// outlive the caller's variables.
QCoro::Task<KubernetesStore::ImportResult> KubernetesStore::importClusters(QString kubeconfig, QStringList contexts,
                                                                           EnvironmentID environment,
                                                                           QString folder)
{
    auto config = KubeConfig::parse(kubeconfig, folder);
    if (!config)
        co_return ImportResult{{}, config.error().description()};
    // Naming no contexts means the kubeconfig's current one; a name that does not exist fails in
    // the loop below.
    if (contexts.isEmpty())
        contexts = {config->currentContext};
    // The text is parsed a second time as a plain tree: config answers the lookups, while the
    // snapshots are cut from root.
    YAML::Node root;
    try {
        root = YAML::Load(kubeconfig.toStdString());
    } catch (const YAML::Exception &error) {
        co_return ImportResult{{}, KubeConfigError::invalidFormat(QString::fromStdString(error.what())).description()};
    }
    // Has to precede minifiedFlattened, so that the snapshots are cut from the tree with its paths
    // resolved.
    if (!folder.isEmpty())
        KubeconfigFiles::resolvePaths(root, folder);

    QList<Planned> planned;
    std::optional<KubeExecConfig> exec;
    for (const QString &name : std::as_const(contexts)) {
        const KubeNamedContext *context = config->context(name);
        if (!context)
            co_return ImportResult{
                {}, KubeConfigError::invalidFormat(QStringLiteral("Context '%1' not found").arg(name)).description()};
        const KubeNamedCluster *cluster = config->cluster(context->context.cluster);
        if (!cluster)
            co_return ImportResult{{}, KubeConfigError::serverMissing(context->context.cluster).description()};
        const QString server = cluster->cluster.server;
        // Server and context name together identify a cluster, so two contexts on one server may
        // both be imported. Planned entries are checked as well: if dev is requested twice, the
        // second pass finds the first in planned and the whole import ends.
        const bool duplicate =
            std::ranges::any_of(m_clusters,
                                [&](const auto &c) { return c.serverURL == server && c.contextName == name; })
            || std::ranges::any_of(planned, [&](const Planned &p) {
                   return p.record.serverURL == server && p.record.contextName == name;
               });
        if (duplicate)
            co_return ImportResult{
                {},
                KubeConfigError::invalidFormat(QStringLiteral("Cluster with this server + context already exists"))
                    .description()};
        std::optional<QString> execCommand;
        if (const KubeNamedUser *user = config->user(context->context.user); user && user->user.exec) {
            execCommand = user->user.exec->command;
            if (!exec)
                exec = user->user.exec;
        }
        // The snapshot holds this context alone, so nothing run for the cluster reaches another.
        const auto snapshot = KubeconfigFiles::minifiedFlattened(root, name);
        if (!snapshot)
            co_return ImportResult{
                {}, KubeConfigError::invalidFormat(QStringLiteral("Context '%1' not found").arg(name)).description()};
        Planned plan;
        plan.record.contextName = name;
        plan.record.clusterName = cluster->name;
        plan.record.serverURL = server;
        plan.record.namespace_ =
            context->context.namespace_.isEmpty() ? QStringLiteral("default") : context->context.namespace_;
        plan.record.environmentId = environment;
        plan.record.cloudProvider = detectCloudProvider(name, cluster->name, server, execCommand);
        plan.snapshot = *snapshot;
        AppLogger::shared().info(
            QStringLiteral("[K8sImport] context='%1' server='%2' exec='%3' → provider=%4")
                .arg(name, server, execCommand.value_or(QStringLiteral("<none>")), toRaw(plan.record.cloudProvider)),
            LogSource::kubernetes);
        planned.append(std::move(plan));
    }

    // A plug-in is a program the kubeconfig names: the user sees it before it ever runs.
    QPointer<KubernetesStore> self(this);
    if (exec) {
        // Without a confirm callback this is false, so the import is refused just as if the user
        // had said no.
        const bool allowed =
            m_environment.confirmExecPlugin && co_await m_environment.confirmExecPlugin(exec->command, exec->args);
        // The store may have been destroyed while the user decided, so no member may be touched
        // before this check.
        if (!self)
            co_return ImportResult{{}, QStringLiteral("The import was cancelled.")};
        if (!allowed)
            co_return ImportResult{
                {},
                QStringLiteral("The credential plug-in \"%1\" was not allowed to run; nothing was imported.")
                    .arg(exec->command)};
    }

    QList<QUuid> written;
    for (const Planned &plan : std::as_const(planned)) {
        // Snapshots come before the records so that no listed cluster lacks one. If the third of
        // three fails, written holds the first two, and just those are removed.
        if (auto saved = KubeconfigSnapshot::write(plan.snapshot, plan.record.id); !saved) {
            for (const QUuid &id : std::as_const(written))
                KubeconfigSnapshot::remove(id);
            co_return ImportResult{{}, saved.error()};
        }
        written.append(plan.record.id);
    }
    const QList<KubernetesClusterRecord> before = m_clusters;
    for (const Planned &plan : std::as_const(planned))
        m_clusters.append(plan.record);
    emit clustersChanged();
    // Listeners heard of the longer list before the save, so when that fails the old list is put
    // back and announced again.
    if (!save()) {
        m_clusters = before;
        emit clustersChanged();
        for (const QUuid &id : std::as_const(written))
            KubeconfigSnapshot::remove(id);
        co_return ImportResult{{},
                               m_storeFileProblem.value_or(QStringLiteral("The saved clusters could not be written."))};
    }

    // Reached only once the file is saved, so the audit log records no import that was rolled
    // back.
    AuditLogStore &audit = m_environment.audit ? *m_environment.audit : AuditLogStore::shared();
    for (const Planned &plan : std::as_const(planned)) {
        const KubernetesClusterRecord &record = plan.record;
        if (exec)
            m_execApproved.insert(record.id);
        audit.log(AuditCategory::kubernetes, QStringLiteral("kubernetes.cluster.imported"), AuditSeverity::info,
                  std::nullopt, std::nullopt, record.contextName, std::nullopt, std::nullopt,
                  std::nullopt,
                  QStringLiteral("Imported Kubernetes cluster '%1' (%2)").arg(record.contextName, record.serverURL), {},
                  AuditResult::success);
        if (isRawIPHost(record.serverURL) && record.cloudProvider != Provider::generic)
            AppLogger::shared().info(
                QStringLiteral(
                    "[K8sImport] ⚠️  '%1' server is a raw IP (%2). TLS validation uses the IP SAN in the "
                    "cluster certificate. If connection fails with TLS errors, verify "
                    "certificate-authority-data in the kubeconfig matches the current cluster CA.")
                    .arg(record.contextName, record.serverURL),
                LogSource::kubernetes);
        validateProviderDependencies(record.id, record.cloudProvider);
    }
    // Queued, so that no connection starts inside this call; by the time the event loop runs the
    // lambda the store may be gone, hence the check of self.
    for (const QUuid &id : std::as_const(written)) {
        QMetaObject::invokeMethod(
            this,
            [self, id] {
                if (self)
                    self->connectCluster(id, true);
            },
            Qt::QueuedConnection);
    }
    co_return ImportResult{written, std::nullopt};
}

} // namespace obre
