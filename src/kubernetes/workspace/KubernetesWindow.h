#pragma once

#include "kubernetes/connection/KubernetesClusterRecord.h"
#include "kubernetes/models/K8sResource.h"
#include "kubernetes/webui/KubernetesWebUIContext.h"

#include <QUrl>
#include <QUuid>

namespace obre {

// What the views of a window ask of its model about clusters: their workspace tabs and the
// web tabs that show a cluster's web UI. The window's model implements it beside
// `WindowModel`; a view finds it with `windowPort<KubernetesWindow>(model)`.
class KubernetesWindow {
public:
    virtual void openKubernetesTab(const KubernetesClusterRecord &record) = 0;
    virtual void activateKubernetesCluster(const QUuid &clusterId, K8sResource resource) = 0;
    virtual QUuid openKubernetesWebUITab(const QUuid &id, const QUrl &url, const KubernetesWebUIContext &context) = 0;
    virtual void switchKubernetesWebUIStrategy(const QUuid &tabId, const QUrl &url,
                                               const KubernetesWebUIContext &context) = 0;

protected:
    ~KubernetesWindow() = default;
};

} // namespace obre
