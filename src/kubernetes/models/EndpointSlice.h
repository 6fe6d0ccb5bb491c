/*
 * Holds one slice of a service's endpoints, with conditions, zone and hints per endpoint, and
 * answers questions about readiness and hints. Ports belong to the slice and apply to its
 * endpoints alike. Their type and summary text are shared with the older Endpoints object, so both
 * show ports the same way. A service may have several slices, so a figure taken from one slice may
 * cover just part of it.
 */
#pragma once

#include "kubernetes/models/Endpoints.h"

namespace obre::kube {

using EndpointSlicePort = EndpointPort;

struct EndpointSliceConditions {
    std::optional<bool> ready;
    // Like ready but without regard to termination: a pod shutting down that still answers has
    // serving true and ready false.
    std::optional<bool> serving;
    std::optional<bool> terminating;
    static constexpr auto fields()
    {
        using T = EndpointSliceConditions;
        return std::tuple{field("ready", &T::ready), field("serving", &T::serving),
                          field("terminating", &T::terminating)};
    }
};

struct EndpointSliceForZone {
    std::optional<QString> name;
    static constexpr auto fields() { return std::tuple{field("name", &EndpointSliceForZone::name)}; }
};

struct EndpointSliceHints {
    // The zones whose traffic should prefer this endpoint; they may differ from the zone it runs
    // in.
    std::optional<QList<EndpointSliceForZone>> forZones;
    static constexpr auto fields() { return std::tuple{field("forZones", &EndpointSliceHints::forZones)}; }
};

struct EndpointSliceEndpoint {
    // Several addresses here still make one endpoint, and readyEndpointCount() counts it once.
    std::optional<QStringList> addresses;
    std::optional<EndpointSliceConditions> conditions;
    std::optional<QString> hostname;
    std::optional<QString> nodeName;
    std::optional<EndpointTargetRef> targetRef;
    std::optional<QString> zone;
    std::optional<EndpointSliceHints> hints;
    static constexpr auto fields()
    {
        using T = EndpointSliceEndpoint;
        return std::tuple{field("addresses", &T::addresses), field("conditions", &T::conditions),
                          field("hostname", &T::hostname),   field("nodeName", &T::nodeName),
                          field("targetRef", &T::targetRef), field("zone", &T::zone),
                          field("hints", &T::hints)};
    }
};

struct EndpointSlice {
    static constexpr auto kind = "EndpointSlice";

    std::optional<ObjectMeta> metadata;
    // "IPv4", "IPv6" or "FQDN", one type for the whole slice, so a dual-stack service has separate
    // slices.
    std::optional<QString> addressType;
    std::optional<QList<EndpointSliceEndpoint>> endpoints;
    std::optional<QList<EndpointSlicePort>> ports;

    QString id() const { return kube::id(*this); }
    QString age(const QDateTime &now = QDateTime::currentDateTimeUtc()) const { return ageText(metadata, now); }

    // Endpoints whose conditions say they are ready.
    qint64 readyEndpointCount() const;
    // True as soon as one endpoint names a zone; it does not mean that the others do.
    bool hasTopologyHints() const;
    // An absent port list is treated as an empty one.
    QString portSummary() const { return endpointPortSummary(ports.value_or(QList<EndpointSlicePort>())); }

    static constexpr auto fields()
    {
        using T = EndpointSlice;
        return std::tuple{field("metadata", &T::metadata), field("addressType", &T::addressType),
                          field("endpoints", &T::endpoints), field("ports", &T::ports)};
    }
};

} // namespace obre::kube
