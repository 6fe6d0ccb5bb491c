#pragma once

#include "kubernetes/models/K8sResource.h"
#include "kubernetes/ui/inspector/InspectorContent.h"

#include <QUuid>
#include <map>

#include <functional>

namespace obre {

struct KubernetesClusterRuntimeState;

// What an inspector is given besides its object.
struct K8sInspectorContext {
    QUuid clusterId;
    QDateTime now = QDateTime::currentDateTimeUtc();
    // Opens the shown object's YAML in the workspace's bottom drawer.
    std::function<void()> openYaml;
    // The cluster's live lists, for inspectors that count what lives around their object;
    // null when the caller has none.
    const KubernetesClusterRuntimeState *state = nullptr;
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
K8sInspectorDescriptor namespaceInspector();
K8sInspectorDescriptor statefulSetInspector();
K8sInspectorDescriptor configMapInspector();

} // namespace obre
