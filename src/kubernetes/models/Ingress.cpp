#include "kubernetes/models/Ingress.h"

#include <algorithm>

namespace obre::kube {

QStringList Ingress::hosts() const
{
    QStringList hosts;
    if (spec && spec->rules)
        for (const IngressRule &rule : *spec->rules)
            if (rule.host)
                hosts.append(*rule.host);
    return hosts;
}

QString Ingress::addressesText() const
{
    QStringList addresses;
    if (status && status->loadBalancer && status->loadBalancer->ingress)
        for (const LoadBalancerIngress &entry : *status->loadBalancer->ingress) {
            if (entry.ip)
                addresses.append(*entry.ip);
            else if (entry.hostname)
                addresses.append(*entry.hostname);
        }
    return addresses.join(QStringLiteral(", "));
}

QStringList Ingress::tlsHosts() const
{
    QStringList hosts;
    if (spec && spec->tls)
        for (const IngressTLS &tls : *spec->tls)
            hosts += tls.hosts.value_or(QStringList());
    return sortedDistinct(hosts);
}

qint64 Ingress::pathCount() const
{
    qint64 count = 0;
    if (spec && spec->rules)
        for (const IngressRule &rule : *spec->rules)
            if (rule.http && rule.http->paths)
                count += rule.http->paths->size();
    return count;
}

} // namespace obre::kube
