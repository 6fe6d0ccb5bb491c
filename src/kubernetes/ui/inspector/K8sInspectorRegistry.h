#pragma once

#include "kubernetes/models/K8sResource.h"
#include "kubernetes/ui/inspector/InspectorContent.h"
#include "kubernetes/ui/inspector/K8sShellCommands.h"
#include "kubernetes/workspace/K8sDrawerLayout.h"

#include <QUuid>
#include <QVariantHash>
#include <map>

#include <functional>

namespace obre {

struct KubernetesClusterRuntimeState;
class ConfigMapInspectorState;
class MonacoHostStore;
class K8sNavigator;
class KubernetesMetricsEngine;
class KubernetesPortForwardManager;
class KubernetesStore;
class PrometheusEngine;

// What an inspector is given besides its object. Every service may be missing (null or
// unset); what needs it then does nothing.
struct K8sInspectorContext {
    QUuid clusterId;
    QDateTime now = QDateTime::currentDateTimeUtc();
    // Opens the shown object's YAML in the workspace's bottom drawer.
    std::function<void()> openYaml;
    // Opens the bottom drawer on a tab (the inspected pod's logs, the port forwards).
    std::function<void(K8sDrawerTab)> openDrawer;
    // Runs a program and its arguments in a new terminal tab of the given title.
    std::function<void(const QString &title, const QStringList &program)> runInTerminal;
    // Opens a shell in one container of the inspected pod (gated and audited); the container
    // shell buttons run kubectl through runInTerminal without it.
    std::function<void(const QString &container)> openShell;
    // Opens a busybox debug shell on a pod or node (`kind` "Pod" or "Node"), which changes the
    // cluster: confirmed, gated and audited by the action service. The Shell buttons do
    // nothing without it.
    std::function<void(const QString &kind, const QString &namespaceName, const QString &name)> openDebugShell;
    std::function<void(const QString &text)> copyText;
    // Shows another object of the cluster in the inspector (a node's pod).
    std::function<void(K8sResource resource, const QString &id)> inspect;
    // The cluster's kubeconfig snapshot and context, for the kubectl commands.
    K8sKubectlTarget kubectl;
    const KubernetesStore *store = nullptr;
    const KubernetesMetricsEngine *metrics = nullptr;
    PrometheusEngine *prometheus = nullptr;
    KubernetesPortForwardManager *portForwards = nullptr;
    // The widget sheets are shown over.
    QWidget *host = nullptr;
    // The cluster's live lists, for inspectors that count what lives around their object;
    // null when the caller has none.
    const KubernetesClusterRuntimeState *state = nullptr;
    // Opens what a link names; links do nothing without it.
    K8sNavigator *navigator = nullptr;
    // The key last chosen in each ConfigMap; the first key is shown (and nothing kept) without it.
    ConfigMapInspectorState *configMapKeys = nullptr;
    // The editors' pages, for previews; none shown without it.
    MonacoHostStore *editorHosts = nullptr;
    // What an inspector keeps while its panel stays on screen, from one object of its kind to
    // the next (the ConfigMap's shown key); empty when the panel opens or turns to another
    // kind. None when the caller keeps nothing.
    QVariantHash *panelState = nullptr;
    // Draws the panel again, once the current event is done, for a choice kept only in
    // `panelState`; unset when the caller redraws nothing.
    std::function<void()> redraw;
};

// One kind's inspector: its content for a live object of the kind.
struct K8sInspectorDescriptor {
    K8sResource resource = K8sResource::pods;
    std::function<InspectorContent(const void *object, const K8sInspectorContext &context)> content;
    // Drawn again when any list of the cluster changes, not only the object and its events.
    bool readsClusterLists = false;
};

// The descriptor of an inspector written over its kind's model type.
template<class T>
K8sInspectorDescriptor inspectorOf(K8sResource resource,
                                   InspectorContent (*content)(const T &object, const K8sInspectorContext &context))
{
    return {resource, [content](const void *object, const K8sInspectorContext &context) {
                return content(*static_cast<const T *>(object), context);
            }};
}

// The inspectors by kind. Each inspector's file gives its descriptor; the list of them is
// the registry's only place that names them.
class K8sInspectorRegistry {
public:
    static const K8sInspectorRegistry &builtIn();

    void add(K8sInspectorDescriptor descriptor);
    const K8sInspectorDescriptor *find(K8sResource resource) const;

private:
    std::map<K8sResource, K8sInspectorDescriptor> m_descriptors;
};

// The inspectors, each in its own file.
K8sInspectorDescriptor deploymentInspector();
K8sInspectorDescriptor cronJobInspector();
K8sInspectorDescriptor eventInspector();
K8sInspectorDescriptor podInspector();
K8sInspectorDescriptor nodeInspector();
K8sInspectorDescriptor namespaceInspector();
K8sInspectorDescriptor statefulSetInspector();
K8sInspectorDescriptor configMapInspector();
K8sInspectorDescriptor serviceInspector();
K8sInspectorDescriptor endpointsInspector();
K8sInspectorDescriptor endpointSliceInspector();
K8sInspectorDescriptor ingressInspector();
K8sInspectorDescriptor ingressClassInspector();
K8sInspectorDescriptor networkPolicyInspector();
K8sInspectorDescriptor roleInspector();
K8sInspectorDescriptor clusterRoleInspector();
K8sInspectorDescriptor roleBindingInspector();
K8sInspectorDescriptor clusterRoleBindingInspector();
K8sInspectorDescriptor serviceAccountInspector();
K8sInspectorDescriptor hpaInspector();
K8sInspectorDescriptor pdbInspector();
K8sInspectorDescriptor resourceQuotaInspector();
K8sInspectorDescriptor limitRangeInspector();
K8sInspectorDescriptor replicationControllerInspector();
K8sInspectorDescriptor daemonSetInspector();
K8sInspectorDescriptor replicaSetInspector();
K8sInspectorDescriptor leaseInspector();
K8sInspectorDescriptor applicationInspector();
K8sInspectorDescriptor jobInspector();
K8sInspectorDescriptor priorityClassInspector();

} // namespace obre
