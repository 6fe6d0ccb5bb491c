#include "kubernetes/workspace/K8sPortForwards.h"

#include "kubernetes/client/K8sDebugLog.h"
#include "kubernetes/connection/KubeconfigSnapshot.h"
#include "kubernetes/connection/KubernetesClusterRecord.h"
#include "kubernetes/store/KubernetesStore.h"
#include "platform/ProcessRunner.h"
#include "security/ArgumentValidator.h"

#include <QFileInfo>

namespace obre {

QString PortForwardStartError::description() const
{
    switch (kind) {
    case Kind::noSnapshot:
        return QStringLiteral("This cluster has no saved kubeconfig snapshot. Import its kubeconfig again to start "
                              "port forwards.");
    case Kind::noKubectl:
        return QStringLiteral("kubectl was not found.");
    case Kind::badArgument:
        return QStringLiteral("The forward's target or context cannot be passed to kubectl.");
    case Kind::unknownForward:
        return QStringLiteral("The port forward no longer exists.");
    }
    return {};
}

K8sPortForwards &K8sPortForwards::shared()
{
    static auto *forwards =
        new K8sPortForwards(KubernetesStore::shared(),
                            {[](const QUuid &clusterId) -> std::optional<QString> {
                                 const QString path = KubeconfigSnapshot::filePath(clusterId);
                                 return QFileInfo::exists(path) ? std::optional<QString>(path) : std::nullopt;
                             },
                             [] { return K8sDebugLog::kubectlPath(); }});
    return *forwards;
}

K8sPortForwards::K8sPortForwards(KubernetesStore &store, Environment environment, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_environment(std::move(environment))
{
    connect(&store, &KubernetesStore::portForwardsChanged, this, &K8sPortForwards::changed);
}

std::optional<kube::KubernetesPortForward> K8sPortForwards::find(const QUuid &forwardId) const
{
    for (const kube::KubernetesPortForward &forward : m_store.portForwards())
        if (forward.id == forwardId)
            return forward;
    return std::nullopt;
}

K8sPortForwards::~K8sPortForwards()
{
    for (const QUuid &id : m_running.keys())
        stop(id);
}

QList<kube::KubernetesPortForward> K8sPortForwards::forwards(const QUuid &clusterId) const
{
    QList<kube::KubernetesPortForward> result;
    for (const kube::KubernetesPortForward &forward : m_store.portForwards())
        if (forward.clusterId == clusterId)
            result.append(forward);
    return result;
}

std::expected<kube::KubernetesPortForward, PortForwardFormError>
K8sPortForwards::add(const KubernetesClusterRecord &cluster, const PortForwardForm &form)
{
    const auto fields = validatePortForwardForm(form);
    if (!fields)
        return std::unexpected(fields.error());
    const auto forward =
        kube::KubernetesPortForward::make(cluster.id, cluster.clusterName, fields->namespaceName, fields->targetKind,
                                          fields->targetName, fields->localPort, fields->remotePort, fields->label);
    m_store.upsertPortForward(forward); // tells `changed`; a failed write is the store's to report
    return forward;
}

void K8sPortForwards::remove(const QUuid &forwardId)
{
    stop(forwardId);
    if (find(forwardId))
        m_store.removePortForward(forwardId);
}

bool K8sPortForwards::isRunning(const QUuid &forwardId) const
{
    return m_running.contains(forwardId);
}

qsizetype K8sPortForwards::runningCount() const
{
    return m_running.size();
}

std::expected<void, PortForwardStartError> K8sPortForwards::start(const QUuid &forwardId, const QString &contextName)
{
    using K = PortForwardStartError::Kind;
    const auto it = find(forwardId);
    if (!it)
        return std::unexpected(PortForwardStartError{K::unknownForward});
    if (m_running.contains(forwardId))
        return {};
    const auto snapshot = m_environment.snapshotPath ? m_environment.snapshotPath(it->clusterId) : std::nullopt;
    if (!snapshot)
        return std::unexpected(PortForwardStartError{K::noSnapshot});
    const auto kubectl = m_environment.kubectl ? m_environment.kubectl() : std::nullopt;
    if (!kubectl)
        return std::unexpected(PortForwardStartError{K::noKubectl});
    const QString target = it->targetKind + QLatin1Char('/') + it->targetName;
    if (!ArgumentValidator::value(target, QStringLiteral("target"))
        || !ArgumentValidator::value(it->namespaceName, QStringLiteral("namespace"))
        || !ArgumentValidator::value(contextName, QStringLiteral("context")) || !ArgumentValidator::port(it->localPort)
        || !ArgumentValidator::port(it->remotePort))
        return std::unexpected(PortForwardStartError{K::badArgument});
    ProcessSpec spec;
    spec.program = *kubectl;
    spec.arguments = {QStringLiteral("--kubeconfig"), *snapshot, QStringLiteral("--context"), contextName,
                      QStringLiteral("--namespace"), it->namespaceName, QStringLiteral("port-forward"), target,
                      QStringLiteral("%1:%2").arg(it->localPort).arg(it->remotePort)};
    spec.output = ProcessOutput::merged;
    spec.keepOutput = false;
    // kubectl ends on SIGTERM at once; one that does not is killed shortly after.
    spec.killGrace = std::chrono::seconds(2);
    auto *process = new ProcessRunner(spec, this);
    connect(process, &ProcessRunner::finished, this, [this, forwardId, process] {
        if (m_running.value(forwardId) == process) {
            m_running.remove(forwardId);
            emit changed();
        }
        process->deleteLater();
    });
    m_running.insert(forwardId, process);
    process->start();
    emit changed();
    return {};
}

void K8sPortForwards::stop(const QUuid &forwardId)
{
    ProcessRunner *process = m_running.take(forwardId);
    if (!process)
        return;
    process->disconnect(this);
    delete process; // ends the child's group
    emit changed();
}

void K8sPortForwards::stopForwards(const QList<QUuid> &forwardIds)
{
    for (const QUuid &id : forwardIds)
        stop(id);
}

} // namespace obre

#include "moc_K8sPortForwards.cpp"
