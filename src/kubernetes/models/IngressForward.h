#pragma once

#include "kubernetes/models/Ingress.h"
#include "kubernetes/models/WebUIError.h"

#include <expected>
#include <variant>

// Which Service port a web UI behind an ingress is forwarded to, and how it is opened.
namespace obre::kube {

// The backend of an ingress, read from the ingress alone.
struct IngressBackendRef {
    std::optional<QString> serviceName; // absent: the ingress names no Service
    QString namespaceName;              // "default" without one
    std::optional<QString> host;
    QString path = QStringLiteral("/");
    std::optional<qint64> portNumber;
    std::optional<QString> portName;
};

struct IngressForwardTarget {
    QString serviceName;
    qint64 servicePort = 0;
    bool useTLS = false; // open the local address over HTTPS
    QString displayName;
    QString path; // never empty
};

// The first rule path that names a Service, else the default backend.
IngressBackendRef resolveIngressBackend(const Ingress &ingress);
// A TLS entry without hosts covers every host; otherwise the backend's host must be listed.
bool ingressUsesTLS(const Ingress &ingress, const IngressBackendRef &backend);
IngressForwardTarget makeForwardTarget(const Ingress &ingress, const IngressBackendRef &backend, qint64 port);
// The number of the port with exactly this name; else (no such name, or no number on it) the
// first port's number, which may be absent too.
std::optional<qint64> servicePortNumber(const QList<ServicePort> &ports, const QString &name);
// "argo_cd-server" -> "Argo CD Server"; pieces of up to three characters are upper-cased whole.
QString humanizedDisplayName(const QString &name);

// Resolving a backend that names its port only by name needs the Service: the caller reads
// it at `path` with the cluster's client and hands the outcome to `finishIngressForward`.
struct ServiceLookup {
    IngressBackendRef backend;
    QString path; // "/api/v1/namespaces/<ns>/services/<name>", both names escaped
};
std::variant<IngressForwardTarget, WebUIError, ServiceLookup> planIngressForward(const Ingress &ingress);
// `service` is the Service read, or the description of the error the read failed with.
std::expected<IngressForwardTarget, WebUIError> finishIngressForward(const Ingress &ingress,
                                                                     const IngressBackendRef &backend,
                                                                     const std::expected<Service, QString> &service);

} // namespace obre::kube
