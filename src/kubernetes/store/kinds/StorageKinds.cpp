#include "kubernetes/models/PersistentVolume.h"
#include "kubernetes/models/PersistentVolumeClaim.h"
#include "kubernetes/models/StorageClass.h"
#include "kubernetes/store/K8sKinds.h"

namespace obre {

// Storage kinds shown by name, namespace and age.

K8sKindDescriptor pvsKind()
{
    return describeKind<kube::PersistentVolume>(
        {.resource = K8sResource::pvs,
         .api = {{}, QStringLiteral("v1"), QStringLiteral("persistentvolumes"), false},
         .logName = QStringLiteral("pvs"),
         .tier = K8sRefreshTier::core,
         .editsInYaml = true,
         .table = K8sKindTable::basic<kube::PersistentVolume>(QStringLiteral("No PersistentVolumes found"),
                                                              K8sFilterRule::searchOnly)});
}

K8sKindDescriptor pvcsKind()
{
    return describeKind<kube::PersistentVolumeClaim>(
        {.resource = K8sResource::pvcs,
         .api = {{}, QStringLiteral("v1"), QStringLiteral("persistentvolumeclaims")},
         .logName = QStringLiteral("pvcs"),
         .tier = K8sRefreshTier::further,
         .editsInYaml = true,
         .table = K8sKindTable::basic<kube::PersistentVolumeClaim>(QStringLiteral("No PVCs found"),
                                                                   K8sFilterRule::namespaceAndSearch)});
}

K8sKindDescriptor storageClassesKind()
{
    return describeKind<kube::StorageClass>(
        {.resource = K8sResource::storageClasses,
         .api = {QStringLiteral("storage.k8s.io"), QStringLiteral("v1"), QStringLiteral("storageclasses"), false},
         .logName = QStringLiteral("storageClasses"),
         .tier = K8sRefreshTier::further,
         .table = K8sKindTable::basic<kube::StorageClass>(QStringLiteral("No StorageClasses found"),
                                                          K8sFilterRule::searchOnly)});
}

} // namespace obre
