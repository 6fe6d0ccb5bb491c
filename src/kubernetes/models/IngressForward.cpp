#include "kubernetes/models/IngressForward.h"

#include <QTextBoundaryFinder>
#include <QUrl>

namespace obre::kube {

namespace {

void takeService(IngressBackendRef &ref, const IngressServiceBackend &service)
{
    ref.serviceName = service.name;
    if (service.port) {
        ref.portName = service.port->name;
        ref.portNumber = service.port->number;
    }
}

WebUIError unresolvable(const QString &text)
{
    return {WebUIError::Case::ingressBackendUnresolvable, text, 0};
}

QStringList graphemes(const QString &text)
{
    QStringList clusters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        clusters.append(text.mid(start, finder.position() - start));
        start = finder.position();
    }
    return clusters;
}

} // namespace

IngressBackendRef resolveIngressBackend(const Ingress &ingress)
{
    IngressBackendRef ref;
    ref.namespaceName = namespaceOrDefault(ingress.metadata);
    if (!ingress.spec)
        return ref;
    for (const IngressRule &rule : ingress.spec->rules.value_or(QList<IngressRule>())) {
        if (!rule.http || !rule.http->paths)
            continue;
        for (const IngressHTTPPath &path : *rule.http->paths) {
            if (!path.backend || !path.backend->service || !path.backend->service->name)
                continue;
            takeService(ref, *path.backend->service);
            ref.host = rule.host;
            ref.path = path.path.value_or(QStringLiteral("/"));
            return ref;
        }
    }
    const auto &fallback = ingress.spec->defaultBackend;
    if (fallback && fallback->service && fallback->service->name)
        takeService(ref, *fallback->service);
    return ref;
}

bool ingressUsesTLS(const Ingress &ingress, const IngressBackendRef &backend)
{
    if (!ingress.spec || !ingress.spec->tls)
        return false;
    for (const IngressTLS &tls : *ingress.spec->tls) {
        if (!tls.hosts || tls.hosts->isEmpty())
            return true;
        if (backend.host && tls.hosts->contains(*backend.host))
            return true;
    }
    return false;
}

IngressForwardTarget makeForwardTarget(const Ingress &ingress, const IngressBackendRef &backend, qint64 port)
{
    return {backend.serviceName.value_or(QString()), port, ingressUsesTLS(ingress, backend),
            humanizedDisplayName(nameOrEmpty(ingress.metadata)),
            backend.path.isEmpty() ? QStringLiteral("/") : backend.path};
}

std::optional<qint64> servicePortNumber(const QList<ServicePort> &ports, const QString &name)
{
    for (const ServicePort &port : ports)
        if (port.name == name) {
            if (port.port)
                return port.port;
            break;
        }
    return ports.isEmpty() ? std::nullopt : ports.first().port;
}

QString humanizedDisplayName(const QString &name)
{
    QString trimmed = trimBlanks(name);
    if (trimmed.isEmpty())
        return name;
    trimmed.replace(u'_', u'-');
    QStringList words;
    for (const QString &piece : trimmed.split(u'-', Qt::SkipEmptyParts)) {
        QStringList clusters = graphemes(piece);
        if (clusters.size() <= 3)
            words.append(piece.toUpper());
        else
            words.append(clusters.first().toUpper() + clusters.mid(1).join(QString()));
    }
    const QString result = words.join(u' ');
    return result.isEmpty() ? name : result;
}

std::variant<IngressForwardTarget, WebUIError, ServiceLookup> planIngressForward(const Ingress &ingress)
{
    const IngressBackendRef backend = resolveIngressBackend(ingress);
    if (!backend.serviceName)
        return WebUIError{WebUIError::Case::ingressHasNoBackend, {}, 0};
    if (backend.portNumber)
        return makeForwardTarget(ingress, backend, *backend.portNumber);
    if (!backend.portName)
        return unresolvable(QStringLiteral("no port number or name on backend"));
    const auto escaped = [](const QString &part) { return QString::fromLatin1(QUrl::toPercentEncoding(part)); };
    return ServiceLookup{backend,
                         QStringLiteral("/api/v1/namespaces/") + escaped(backend.namespaceName)
                             + QStringLiteral("/services/") + escaped(*backend.serviceName)};
}

std::expected<IngressForwardTarget, WebUIError> finishIngressForward(const Ingress &ingress,
                                                                     const IngressBackendRef &backend,
                                                                     const std::expected<Service, QString> &service)
{
    if (!service)
        return std::unexpected(unresolvable(service.error()));
    const QString serviceName = backend.serviceName.value_or(QString());
    if (!service->spec || !service->spec->ports || service->spec->ports->isEmpty())
        return makeForwardTarget(ingress, backend, ingressUsesTLS(ingress, backend) ? 443 : 80);
    const QString portName = backend.portName.value_or(QString());
    const auto port = servicePortNumber(*service->spec->ports, portName);
    if (!port)
        return std::unexpected(
            unresolvable(QStringLiteral("service ") + serviceName + QStringLiteral(" has no ports")));
    return makeForwardTarget(ingress, backend, *port);
}

} // namespace obre::kube
