/*
 * Builds metrics objects and answers requests that go through a node's or a service's proxy.
 * serveProxy matches the path against the node pattern and then the service pattern. Node requests
 * are answered from nodeStatsSummaries, or with an error; service requests go to the handler kept
 * in services under namespace and service. proxiedRequests looks through the recorded requests
 * afterwards, so that a test can see what was asked.
 */
#include "KubernetesTestServer.h"

#include <QJsonArray>
#include <QRegularExpression>

// The parts of the API server that reach into the cluster: metrics-server's resource-metrics
// API, the kubelet's statistics through the node proxy, and services through the service proxy.
namespace obre::test {

namespace {

HttpResponse statusAnswer(int code, const QString &reason, const QString &message)
{
    return HttpResponse::json(kubernetesStatus(code, reason, message), code);
}

} // namespace

QJsonObject KubernetesTestServer::nodeMetrics(const QString &node, const QString &cpu, const QString &memory)
{
    return {{"apiVersion", "metrics.k8s.io/v1beta1"},
            {"kind", "NodeMetrics"},
            {"metadata", QJsonObject{{"name", node}}},
            {"timestamp", "2026-12-17T10:00:00Z"},
            {"window", "10.5s"},
            {"usage", QJsonObject{{"cpu", cpu}, {"memory", memory}}}};
}

// Each container is its name paired with its usage, the CPU first and the memory second, both as
// quantity strings that are passed on unchanged.
QJsonObject KubernetesTestServer::podMetrics(const QString &namespaceName, const QString &pod,
                                             const QList<std::pair<QString, std::pair<QString, QString>>> &containers)
{
    QJsonArray list;
    for (const auto &[name, usage] : containers) {
        QJsonObject container{{"usage", QJsonObject{{"cpu", usage.first}, {"memory", usage.second}}}};
        if (!name.isEmpty()) // an empty name stands for a container without one
            container.insert("name", name);
        list.append(container);
    }
    return {{"apiVersion", "metrics.k8s.io/v1beta1"},
            {"kind", "PodMetrics"},
            {"metadata", QJsonObject{{"name", pod}, {"namespace", namespaceName}}},
            {"timestamp", "2026-12-17T10:00:00Z"},
            {"window", "10.5s"},
            {"containers", list}};
}

QList<HttpRequest> KubernetesTestServer::proxiedRequests(const QString &prefix) const
{
    QList<HttpRequest> found;
    // The prefix is compared with the whole request path. The slash after "proxy" counts, so a
    // request that ends in "/proxy" is not listed.
    for (const HttpRequest &request : m_http.requests())
        if (request.path.contains(QStringLiteral("/proxy/")) && request.path.startsWith(prefix))
            found << request;
    return found;
}

// True means that the request is dealt with, be it by an error; false means that the path is
// neither kind of proxy and the responder has not been used.
bool KubernetesTestServer::serveProxy(const HttpRequest &request, HttpResponder *responder)
{
    // The patterns are static, so they are compiled once, and anchored at both ends, so they match
    // the whole path or not at all.
    static const QRegularExpression nodeProxy(QStringLiteral("\\Anodes/([^/]+)/proxy/(.*)\\z"));
    // What follows "proxy" is optional here: "namespaces/a/services/web:80/proxy" matches with an
    // empty third part.
    static const QRegularExpression serviceProxy(
        QStringLiteral("\\Anamespaces/([^/]+)/services/([^/]+)/proxy(?:/(.*))?\\z"));
    const QString rest = request.pathParameters.value(QStringLiteral("rest"));
    if (const auto match = nodeProxy.match(rest); match.hasMatch()) {
        const QString node = match.captured(1);
        if (!object(QStringLiteral("nodes"), QString(), node)) {
            responder->respond(statusAnswer(404, "NotFound", QStringLiteral("nodes \"%1\" not found").arg(node)));
        } else if (nodeStatsNotFound && match.captured(2) == QStringLiteral("stats/summary")) {
            // This switch affects only the summary path, and is tested before the look for a
            // summary, so it wins over one that is set.
            responder->respond(statusAnswer(404, "NotFound", QStringLiteral("the server could not find the requested resource")));
        } else if (match.captured(2) != QStringLiteral("stats/summary") || !nodeStatsSummaries.contains(node)) {
            // Any other path on the node, and a node without a summary, is answered like a kubelet
            // that refuses the connection.
            responder->respond(statusAnswer(503, "ServiceUnavailable",
                                            QStringLiteral("error trying to reach service: dial tcp 10.0.0.1:10250: "
                                                           "connect: connection refused")));
        } else {
            responder->respond(compressed(request, HttpResponse::json(nodeStatsSummaries.value(node))));
        }
        return true;
    }
    const auto match = serviceProxy.match(rest);
    if (!match.hasMatch())
        return false;
    // The service part is kept as the path has it, port included, so a handler for
    // "default/web:80" is not found by a request for "default/web".
    const QString key = match.captured(1) + u'/' + match.captured(2);
    const auto handler = services.constFind(key);
    if (handler == services.cend()) {
        QString service = match.captured(2);
        // The message names the service without its port: "web:80" becomes "web". With no colon
        // indexOf gives -1, for which left returns the whole string.
        service = service.left(service.indexOf(u':'));
        responder->respond(statusAnswer(404, "NotFound", QStringLiteral("services \"%1\" not found").arg(service)));
        return true;
    }
    (*handler)(request, match.captured(3), responder);
    return true;
}

} // namespace obre::test
