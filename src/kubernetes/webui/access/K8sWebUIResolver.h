#pragma once

#include "kubernetes/connection/KubernetesClusterRecord.h"
#include "kubernetes/models/Ingress.h"
#include "kubernetes/webui/KubernetesWebUIContext.h"

#include <QString>
#include <QUrl>

#include <optional>
#include <utility>

namespace obre {

// The direct address of a web UI behind an ingress, and why it was chosen.
struct ResolvedOperationalURL {
    QUrl url;
    QString host;
    int port = 0; // also when it is the scheme's default and left out of `url`
    WebUIScheme scheme = WebUIScheme::http;
    QString path; // starts with "/"
    QString displayName;
    QString reason; // "host=… · scheme=… · port=… · hostSource=…"

    bool operator==(const ResolvedOperationalURL &) const = default;
};

// Derives the address at which an ingress's web UI is reached directly, from the ingress and
// the cluster's saved exposure. Pure: no network, no shared state. Each stage is traced with
// "[webui.debug]" lines.
struct K8sWebUIResolver {
    // Nothing when no host can be picked or the parts make no valid URL.
    static std::optional<ResolvedOperationalURL> resolve(const kube::Ingress &ingress,
                                                         const KubernetesClusterRecord &cluster);
    // The host and where it came from: the exposure's override, the first rule host, or the
    // first load-balancer address.
    static std::optional<std::pair<QString, QString>> pickHost(const kube::Ingress &ingress,
                                                               const std::optional<IngressExposure> &exposure);
    // The exposure as the trace lines write it: "IngressExposure(httpsPort: …)", or "nil".
    static QString describeExposure(const std::optional<IngressExposure> &exposure);
    // The log lines of a direct address: the strategy, the host, scheme, port and host-source
    // pieces of its reason (each from the resolved values where the reason lacks it), the
    // final address.
    static QStringList directRoadLines(const ResolvedOperationalURL &resolved);
};

} // namespace obre
