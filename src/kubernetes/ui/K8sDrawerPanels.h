#pragma once

#include <QUuid>
#include <QWidget>

class QStackedWidget;
class QTreeWidget;

namespace obre {

class KubernetesPortForwardManager;
class KubernetesStore;

// The drawer's Events tab: the cluster's events, newest first, warnings tinted.
class K8sDrawerEventsPanel : public QWidget {
    Q_OBJECT
public:
    K8sDrawerEventsPanel(KubernetesStore &store, const QUuid &clusterId, QWidget *parent = nullptr);
    QTreeWidget *list() const { return m_list; }
    void reload();

private:
    KubernetesStore &m_store;
    QUuid m_clusterId;
    QStackedWidget *m_faces;
    QTreeWidget *m_list;
    bool m_reloadPending = false;
};

// The drawer's Port Forwards tab: the cluster's saved forwards and whether each runs.
class K8sDrawerPortForwardsPanel : public QWidget {
    Q_OBJECT
public:
    K8sDrawerPortForwardsPanel(KubernetesPortForwardManager &forwards, const QUuid &clusterId, QWidget *parent = nullptr);
    QTreeWidget *list() const { return m_list; }
    void reload();

private:
    KubernetesPortForwardManager &m_forwards;
    QUuid m_clusterId;
    QStackedWidget *m_faces;
    QTreeWidget *m_list;
};

// The empty face of a drawer tab: an icon over a line of text, centred.
QWidget *k8sDrawerEmptyState(const QString &symbol, const QString &message, QWidget *parent);

} // namespace obre
