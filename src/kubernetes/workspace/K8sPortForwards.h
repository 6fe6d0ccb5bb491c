#pragma once

#include "kubernetes/models/KubernetesPortForward.h"
#include "kubernetes/workspace/PortForwardForm.h"

#include <QHash>
#include <QObject>
#include <QUuid>

#include <expected>
#include <functional>

namespace obre {

struct KubernetesClusterRecord;
class KubernetesStore;
class ProcessRunner;

// Why a forward cannot start.
struct PortForwardStartError {
    enum class Kind { noSnapshot, noKubectl, badArgument, unknownForward };
    Kind kind;
    QString description() const;
};

// The kubectl port-forward processes of the store's saved forwards, one child per running
// forward, each stopped with its forward (and all of them with this object). The forwards
// themselves are the store's ("kubernetes.json"). UI thread.
class K8sPortForwards : public QObject {
    Q_OBJECT
public:
    struct Environment {
        // The cluster's private kubeconfig file; none when there is no snapshot.
        std::function<std::optional<QString>(const QUuid &clusterId)> snapshotPath;
        std::function<std::optional<QString>()> kubectl;
    };

    static K8sPortForwards &shared();
    K8sPortForwards(KubernetesStore &store, Environment environment, QObject *parent = nullptr);
    ~K8sPortForwards() override;

    QList<kube::KubernetesPortForward> forwards(const QUuid &clusterId) const;
    std::expected<kube::KubernetesPortForward, PortForwardFormError> add(const KubernetesClusterRecord &cluster,
                                                                         const PortForwardForm &form);
    // Stops the forward first when it runs.
    void remove(const QUuid &forwardId);
    bool isRunning(const QUuid &forwardId) const;
    qsizetype runningCount() const;

    std::expected<void, PortForwardStartError> start(const QUuid &forwardId, const QString &contextName);
    void stop(const QUuid &forwardId);
    // The store hands a deleted cluster's forwards here: each kubectl is told to end before
    // the cluster's snapshot goes.
    void stopForwards(const QList<QUuid> &forwardIds);

signals:
    void changed();

private:
    std::optional<kube::KubernetesPortForward> find(const QUuid &forwardId) const;

    KubernetesStore &m_store;
    Environment m_environment;
    QHash<QUuid, ProcessRunner *> m_running;
};

} // namespace obre
