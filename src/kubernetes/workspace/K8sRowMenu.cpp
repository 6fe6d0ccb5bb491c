#include "kubernetes/workspace/K8sRowMenu.h"

#include "kubernetes/workspace/K8sApiPaths.h"

namespace obre {

QList<K8sRowMenuEntry> k8sRowMenu(K8sResource resource)
{
    using A = K8sRowMenuEntry::Action;
    const bool writable = k8sWriteTarget(resource, QStringLiteral("default"), QStringLiteral("x")).has_value();
    QList<K8sRowMenuEntry> entries{{A::showDetails, QStringLiteral("Show Details"), QStringLiteral("info.circle")}};
    if (writable)
        entries.append({A::editYaml, QStringLiteral("Edit YAML"), QStringLiteral("doc.text")});
    if (resource == K8sResource::deployments || resource == K8sResource::statefulSets)
        entries.append({A::scale, QStringLiteral("Scale…"), QStringLiteral("slider.horizontal.3")});
    entries.append({A::copyName, QStringLiteral("Copy Name"), QStringLiteral("doc.on.doc"), false, true});
    entries.append({A::copyNamespacedName, QStringLiteral("Copy Namespace/Name"), QStringLiteral("doc.on.doc")});
    if (writable)
        entries.append({A::deleteObject, QStringLiteral("Delete"), QStringLiteral("trash"), true, true});
    return entries;
}

} // namespace obre
