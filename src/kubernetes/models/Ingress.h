#pragma once

#include "kubernetes/models/Service.h"

namespace obre::kube {

// A named or a numbered service port; nothing chooses between them.
struct IngressServicePort {
    std::optional<QString> name;
    std::optional<qint64> number;
    static constexpr auto fields()
    {
        return std::tuple{field("name", &IngressServicePort::name), field("number", &IngressServicePort::number)};
    }
};

struct IngressServiceBackend {
    std::optional<QString> name;
    std::optional<IngressServicePort> port;
    static constexpr auto fields()
    {
        return std::tuple{field("name", &IngressServiceBackend::name), field("port", &IngressServiceBackend::port)};
    }
};

// Only the service form of a backend is kept.
struct IngressBackend {
    std::optional<IngressServiceBackend> service;
    static constexpr auto fields() { return std::tuple{field("service", &IngressBackend::service)}; }
};

struct IngressHTTPPath {
    std::optional<QString> path;
    std::optional<QString> pathType;
    std::optional<IngressBackend> backend;
    static constexpr auto fields()
    {
        return std::tuple{field("path", &IngressHTTPPath::path), field("pathType", &IngressHTTPPath::pathType),
                          field("backend", &IngressHTTPPath::backend)};
    }
};

struct IngressHTTPRule {
    std::optional<QList<IngressHTTPPath>> paths;
    static constexpr auto fields() { return std::tuple{field("paths", &IngressHTTPRule::paths)}; }
};

struct IngressRule {
    std::optional<QString> host;
    std::optional<IngressHTTPRule> http;
    static constexpr auto fields()
    {
        return std::tuple{field("host", &IngressRule::host), field("http", &IngressRule::http)};
    }
};

struct IngressTLS {
    std::optional<QStringList> hosts;
    std::optional<QString> secretName;
    static constexpr auto fields()
    {
        return std::tuple{field("hosts", &IngressTLS::hosts), field("secretName", &IngressTLS::secretName)};
    }
};

struct IngressSpec {
    std::optional<QString> ingressClassName;
    std::optional<QList<IngressRule>> rules;
    std::optional<QList<IngressTLS>> tls;
    std::optional<IngressBackend> defaultBackend;
    static constexpr auto fields()
    {
        using T = IngressSpec;
        return std::tuple{field("ingressClassName", &T::ingressClassName), field("rules", &T::rules),
                          field("tls", &T::tls), field("defaultBackend", &T::defaultBackend)};
    }
};

struct IngressStatus {
    std::optional<LoadBalancerStatus> loadBalancer;
    static constexpr auto fields() { return std::tuple{field("loadBalancer", &IngressStatus::loadBalancer)}; }
};

struct Ingress {
    static constexpr auto kind = "Ingress";

    std::optional<ObjectMeta> metadata;
    std::optional<IngressSpec> spec;
    std::optional<IngressStatus> status;

    QString id() const { return kube::id(*this); }
    QString age(const QDateTime &now = QDateTime::currentDateTimeUtc()) const { return ageText(metadata, now); }

    // The rules' hosts in order, duplicates kept.
    QStringList hosts() const;
    // The load balancer's ips (or hostnames), ", "-joined.
    QString addressesText() const;
    // Distinct and sorted.
    QStringList tlsHosts() const;
    qint64 pathCount() const;

    static constexpr auto fields()
    {
        return std::tuple{field("metadata", &Ingress::metadata), field("spec", &Ingress::spec),
                          field("status", &Ingress::status)};
    }
};

} // namespace obre::kube
