#include "kubernetes/ui/inspector/K8sInspectorRegistry.h"

namespace obre {

const K8sInspectorRegistry &K8sInspectorRegistry::builtIn()
{
    static const K8sInspectorRegistry registry = [] {
        K8sInspectorRegistry r;
        r.add(deploymentInspector());
        r.add(cronJobInspector());
        r.add(eventInspector());
        r.add(podInspector());
        r.add(nodeInspector());
        r.add(namespaceInspector());
        r.add(statefulSetInspector());
        r.add(configMapInspector());
        for (auto made : {serviceInspector, endpointsInspector, endpointSliceInspector, ingressInspector,
                          ingressClassInspector, networkPolicyInspector})
            r.add(made());
        for (auto made : {roleInspector, clusterRoleInspector, roleBindingInspector, clusterRoleBindingInspector,
                          serviceAccountInspector})
            r.add(made());
        for (auto inspector : {hpaInspector, pdbInspector, resourceQuotaInspector, limitRangeInspector,
                               replicationControllerInspector, daemonSetInspector, replicaSetInspector, leaseInspector,
                               applicationInspector, jobInspector, priorityClassInspector})
            r.add(inspector());
        return r;
    }();
    return registry;
}

void K8sInspectorRegistry::add(K8sInspectorDescriptor descriptor)
{
    const K8sResource resource = descriptor.resource;
    m_descriptors.insert_or_assign(resource, std::move(descriptor));
}

const K8sInspectorDescriptor *K8sInspectorRegistry::find(K8sResource resource) const
{
    const auto it = m_descriptors.find(resource);
    return it == m_descriptors.end() ? nullptr : &it->second;
}

} // namespace obre
