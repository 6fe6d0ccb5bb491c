/*
 * Gathers addresses and port numbers across the subsets of an Endpoints object, and counts ready
 * endpoints and finds hints in a slice. Both kinds of object send their ports through
 * endpointPortSummary(). Absent lists are read as empty, so an object without subsets or endpoints
 * yields empty lists, zero or false.
 */
#include "kubernetes/models/Endpoints.h"
#include "kubernetes/models/EndpointSlice.h"

#include <algorithm>
#include <set>

namespace obre::kube {

namespace {

// The member pointer picks the ready or the not-ready list, so both callers share one walk.
// Addresses without an ip are skipped.
QStringList ipsOf(const std::optional<QList<EndpointSubset>> &subsets,
                  std::optional<QList<EndpointAddress>> EndpointSubset::*member)
{
    QStringList ips;
    if (subsets)
        for (const EndpointSubset &subset : *subsets)
            for (const EndpointAddress &address : (subset.*member).value_or(QList<EndpointAddress>()))
                if (address.ip)
                    ips.append(*address.ip);
    return ips;
}

} // namespace

QString endpointPortSummary(const QList<EndpointPort> &ports)
{
    // The set both sorts and removes duplicates: 443, 80, 443 becomes 80, 443. Sorting is done on
    // numbers, as texts would put "443" before "80".
    std::set<qint64> numbers;
    for (const EndpointPort &port : ports)
        if (port.port)
            numbers.insert(*port.port);
    QStringList texts;
    for (const qint64 number : numbers)
        texts.append(QString::number(number));
    return shortListText(texts, 4);
}

QStringList Endpoints::addressList() const
{
    return ipsOf(subsets, &EndpointSubset::addresses);
}

QStringList Endpoints::notReadyAddressList() const
{
    return ipsOf(subsets, &EndpointSubset::notReadyAddresses);
}

QString Endpoints::portSummary() const
{
    // Joined before summarizing, so a port that occurs in two subsets is shown once.
    QList<EndpointPort> ports;
    if (subsets)
        for (const EndpointSubset &subset : *subsets)
            ports += subset.ports.value_or(QList<EndpointPort>());
    return endpointPortSummary(ports);
}

qint64 EndpointSlice::readyEndpointCount() const
{
    if (!endpoints)
        return 0;
    return std::ranges::count_if(*endpoints, [](const EndpointSliceEndpoint &endpoint) {
        // Only an endpoint that says it is ready counts: an unknown state is not shown as ready.
        return endpoint.conditions && endpoint.conditions->ready.value_or(false);
    });
}

bool EndpointSlice::hasTopologyHints() const
{
    return endpoints && std::ranges::any_of(*endpoints, [](const EndpointSliceEndpoint &endpoint) {
               // An empty zone list counts as no hint.
               return endpoint.hints && endpoint.hints->forZones && !endpoint.hints->forZones->isEmpty();
           });
}

} // namespace obre::kube
