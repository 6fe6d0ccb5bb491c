/*
 * Holds a service's endpoints in their older form, as subsets that combine ready addresses,
 * not-ready addresses and ports. The list methods flatten the subsets, and the summaries shorten
 * the result for display. The port record and its summary function are used by endpoint slices
 * too, so a change to either shows in both.
 */
#pragma once

#include "kubernetes/models/ObjectMeta.h"

namespace obre::kube {

// Points to the object behind an address, usually a pod; addresses entered by hand may have none.
struct EndpointTargetRef {
    std::optional<QString> kind;
    std::optional<QString> name;
    // Named apart from its key because namespace is a C++ keyword.
    std::optional<QString> namespaceName; // "namespace"
    std::optional<QString> uid;
    static constexpr auto fields()
    {
        using T = EndpointTargetRef;
        return std::tuple{field("kind", &T::kind), field("name", &T::name), field("namespace", &T::namespaceName),
                          field("uid", &T::uid)};
    }
};

struct EndpointAddress {
    std::optional<QString> ip;
    std::optional<QString> hostname;
    std::optional<QString> nodeName;
    std::optional<EndpointTargetRef> targetRef;
    static constexpr auto fields()
    {
        using T = EndpointAddress;
        return std::tuple{field("ip", &T::ip), field("hostname", &T::hostname), field("nodeName", &T::nodeName),
                          field("targetRef", &T::targetRef)};
    }
};

// Also the port of an endpoint slice.
struct EndpointPort {
    std::optional<QString> name;
    // Ports without a number are left out of the summary.
    std::optional<qint64> port;
    std::optional<QString> protocol;
    std::optional<QString> appProtocol;
    static constexpr auto fields()
    {
        using T = EndpointPort;
        return std::tuple{field("name", &T::name), field("port", &T::port), field("protocol", &T::protocol),
                          field("appProtocol", &T::appProtocol)};
    }
};

// The distinct port numbers ascending, the first four shown, then " +" and the rest.
QString endpointPortSummary(const QList<EndpointPort> &ports);

// Every address of a subset goes with every port of it: 2 addresses and 2 ports stand for 4
// endpoints. Pods that expose different ports therefore land in different subsets.
struct EndpointSubset {
    std::optional<QList<EndpointAddress>> addresses;
    // Addresses that should not get traffic yet; the API lists an address here or in addresses,
    // not in both, for the same ports.
    std::optional<QList<EndpointAddress>> notReadyAddresses;
    std::optional<QList<EndpointPort>> ports;
    static constexpr auto fields()
    {
        using T = EndpointSubset;
        return std::tuple{field("addresses", &T::addresses), field("notReadyAddresses", &T::notReadyAddresses),
                          field("ports", &T::ports)};
    }
};

struct Endpoints {
    static constexpr auto kind = "Endpoints";

    std::optional<ObjectMeta> metadata;
    std::optional<QList<EndpointSubset>> subsets;

    QString id() const { return kube::id(*this); }
    QString age(const QDateTime &now = QDateTime::currentDateTimeUtc()) const { return ageText(metadata, now); }

    // The ips of all subsets in order, duplicates kept.
    QStringList addressList() const;
    // The same walk over the not-ready lists; addressSummary() leaves these out, so its text can
    // be empty while pods are still starting.
    QStringList notReadyAddressList() const;
    // The first three, then " +" and the rest.
    QString addressSummary() const { return shortListText(addressList(), 3); }
    // Covers the ports of all subsets, including a subset that has no ready address.
    QString portSummary() const;

    static constexpr auto fields()
    {
        return std::tuple{field("metadata", &Endpoints::metadata), field("subsets", &Endpoints::subsets)};
    }
};

} // namespace obre::kube
