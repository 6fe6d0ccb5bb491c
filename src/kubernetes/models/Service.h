/*
 * Models a service with its ports, load-balancer entries and status as nested types, each tying
 * its members to key names in fields(). The members keep the difference between absent and empty,
 * and the methods of the outer type supply the fallbacks. Address and exposure draw on both spec
 * and status, whereas the type, port and selector texts need the spec alone.
 */
#pragma once

#include "kubernetes/models/ObjectMeta.h"

namespace obre::kube {

// The service listens on port, passes traffic to targetPort on the pods, and can be reached from
// outside through nodePort on the nodes.
struct ServicePort {
    std::optional<QString> name;
    std::optional<qint64> port;
    std::optional<AnyCodable> targetPort; // a number or a named container port
    // Kubernetes takes a missing protocol as TCP, and so does portText().
    std::optional<QString> protocol;
    std::optional<qint64> nodePort;
    static constexpr auto fields()
    {
        using T = ServicePort;
        return std::tuple{field("name", &T::name), field("port", &T::port), field("targetPort", &T::targetPort),
                          field("protocol", &T::protocol), field("nodePort", &T::nodePort)};
    }
};

struct ServiceSpec {
    std::optional<QString> type;
    // Kubernetes writes "None" here for a headless service, so a text in this field is not always
    // an address.
    std::optional<QString> clusterIP;
    // Holds one address per IP family on a dual-stack service; the first is the same as clusterIP.
    std::optional<QStringList> clusterIPs;
    std::optional<QList<ServicePort>> ports;
    std::optional<Labels> selector;
    // Takes precedence over the load balancer's entries in externalAddress().
    std::optional<QStringList> externalIPs;
    std::optional<QString> sessionAffinity;
    // The DNS name an ExternalName service stands for. externalAddress() does not return it,
    // though such a service counts as exposed by its type.
    std::optional<QString> externalName;
    std::optional<QStringList> ipFamilies;
    static constexpr auto fields()
    {
        using T = ServiceSpec;
        return std::tuple{field("type", &T::type),
                          field("clusterIP", &T::clusterIP),
                          field("clusterIPs", &T::clusterIPs),
                          field("ports", &T::ports),
                          field("selector", &T::selector),
                          field("externalIPs", &T::externalIPs),
                          field("sessionAffinity", &T::sessionAffinity),
                          field("externalName", &T::externalName),
                          field("ipFamilies", &T::ipFamilies)};
    }
};

// Load balancers report an IP address or a DNS name, depending on the provider, so either member
// may be empty.
struct LoadBalancerIngress {
    std::optional<QString> ip;
    std::optional<QString> hostname;
    static constexpr auto fields()
    {
        return std::tuple{field("ip", &LoadBalancerIngress::ip), field("hostname", &LoadBalancerIngress::hostname)};
    }
};

// Of services and of ingresses.
struct LoadBalancerStatus {
    // Missing or empty until a load balancer has been given an address, in which case
    // externalAddress() finds nothing here.
    std::optional<QList<LoadBalancerIngress>> ingress;
    static constexpr auto fields() { return std::tuple{field("ingress", &LoadBalancerStatus::ingress)}; }
};

struct ServiceStatus {
    std::optional<LoadBalancerStatus> loadBalancer;
    static constexpr auto fields() { return std::tuple{field("loadBalancer", &ServiceStatus::loadBalancer)}; }
};

struct Service {
    static constexpr auto kind = "Service";

    std::optional<ObjectMeta> metadata;
    std::optional<ServiceSpec> spec;
    std::optional<ServiceStatus> status;

    QString id() const { return kube::id(*this); }
    QString age(const QDateTime &now = QDateTime::currentDateTimeUtc()) const { return ageText(metadata, now); }

    // The type in .spec, "ClusterIP" without one.
    QString effectiveType() const;
    // The first external IP, else the first load-balancer entry's ip or hostname; else empty.
    QString externalAddress() const;
    // Can be true while externalAddress() is empty, for example for a NodePort service without
    // external IPs, so a caller showing the address must allow for that.
    bool isExternallyExposed() const;
    // "80:30080/TCP" (the node port only for NodePort and LoadBalancer services), "?/UDP".
    QString portText(const ServicePort &port) const;
    // The first three port texts, then " +" and the number left out.
    QString portsText() const;
    // A missing spec and a missing selector both arrive as the same empty optional.
    QString selectorText() const { return labelPairsText(spec ? spec->selector : std::nullopt); }

    static constexpr auto fields()
    {
        return std::tuple{field("metadata", &Service::metadata), field("spec", &Service::spec),
                          field("status", &Service::status)};
    }
};

} // namespace obre::kube
