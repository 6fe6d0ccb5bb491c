/*
 * Derives a service's type, outside address, exposure and port texts from its optional spec and
 * status. The type with its default steers both the exposure test and whether a node port is
 * shown.
 */
#include "kubernetes/models/Service.h"

namespace obre::kube {

QString Service::effectiveType() const
{
    return spec && spec->type ? *spec->type : QStringLiteral("ClusterIP");
}

QString Service::externalAddress() const
{
    if (spec && spec->externalIPs && !spec->externalIPs->isEmpty())
        return spec->externalIPs->first();
    if (!status || !status->loadBalancer || !status->loadBalancer->ingress || status->loadBalancer->ingress->isEmpty())
        return {};
    // Later entries are not consulted, even if the first has neither an ip nor a hostname.
    const LoadBalancerIngress &first = status->loadBalancer->ingress->first();
    return first.ip ? *first.ip : first.hostname.value_or(QString());
}

bool Service::isExternallyExposed() const
{
    const QString type = effectiveType();
    // These types count by themselves, so a load balancer still waiting for its address is already
    // exposed.
    if (type == u"LoadBalancer" || type == u"NodePort" || type == u"ExternalName")
        return true;
    return !externalAddress().isEmpty();
}

QString Service::portText(const ServicePort &port) const
{
    QString text = port.port ? QString::number(*port.port) : QStringLiteral("?");
    const QString type = effectiveType();
    // A node port on a service of another type is left out: port 80 then reads "80/TCP".
    if (port.nodePort && (type == u"NodePort" || type == u"LoadBalancer"))
        text += u':' + QString::number(*port.nodePort);
    return text + u'/' + port.protocol.value_or(QStringLiteral("TCP"));
}

QString Service::portsText() const
{
    QStringList texts;
    if (spec && spec->ports)
        for (const ServicePort &port : *spec->ports)
            texts.append(portText(port));
    return shortListText(texts, 3);
}

} // namespace obre::kube
