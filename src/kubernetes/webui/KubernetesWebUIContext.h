#pragma once

#include "core/EnumTable.h"

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <QUuid>

namespace obre {

enum class KubernetesWebUIResourceKind { ingress, service, pod };

// Stored and decoded as these texts only (letter case counts).
inline constexpr EnumTable kubernetesWebUIResourceKinds{std::array{
    EnumEntry{KubernetesWebUIResourceKind::ingress, "ingress"},
    EnumEntry{KubernetesWebUIResourceKind::service, "service"},
    EnumEntry{KubernetesWebUIResourceKind::pod, "pod"},
}};

enum class WebUIScheme { http, https };

inline constexpr EnumTable webUISchemes{std::array{
    EnumEntry{WebUIScheme::http, "http"},
    EnumEntry{WebUIScheme::https, "https"},
}};

// How a cluster web UI is reached: a direct address, or a kubectl port forward to a service.
struct WebUIAccessStrategy {
    enum class Kind { directURL, kubectlPortForward };

    Kind kind = Kind::directURL;
    QUrl url;            // directURL
    QString serviceName; // kubectlPortForward, and the fields below
    int servicePort = 0;
    int localPort = 0;
    WebUIScheme scheme = WebUIScheme::http;
    QString path;

    static WebUIAccessStrategy direct(const QUrl &url)
    {
        WebUIAccessStrategy strategy;
        strategy.url = url;
        return strategy;
    }
    static WebUIAccessStrategy portForward(const QString &serviceName, int servicePort, int localPort,
                                           WebUIScheme scheme = WebUIScheme::http, const QString &path = {})
    {
        WebUIAccessStrategy strategy;
        strategy.kind = Kind::kubectlPortForward;
        strategy.serviceName = serviceName;
        strategy.servicePort = servicePort;
        strategy.localPort = localPort;
        strategy.scheme = scheme;
        strategy.path = path;
        return strategy;
    }

    // The text console lines use: "via direct URL" or "via kubectl port-forward (…)".
    QString label() const;

    bool operator==(const WebUIAccessStrategy &) const = default;
};

// A cluster web UI shown in a web tab.
struct KubernetesWebUIContext {
    QUuid id;
    QUuid clusterId;
    QString clusterName;
    KubernetesWebUIResourceKind resourceKind = KubernetesWebUIResourceKind::service;
    QString namespace_;
    QString resourceName;
    QString displayName;
    WebUIAccessStrategy strategy;
    QDateTime openedAt;

    bool operator==(const KubernetesWebUIContext &) const = default;
};

} // namespace obre
