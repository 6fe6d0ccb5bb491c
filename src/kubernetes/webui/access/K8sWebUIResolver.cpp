#include "kubernetes/webui/access/K8sWebUIResolver.h"

#include "core/BlankText.h"
#include "core/Diagnostics.h"
#include "kubernetes/models/IngressForward.h"

namespace obre {

namespace {

const QString nil = QStringLiteral("nil");

QString quoted(const QString &text)
{
    return u'"' + text + u'"';
}

QString listText(const QStringList &items)
{
    QStringList parts;
    for (const QString &item : items)
        parts.append(quoted(item));
    return u'[' + parts.join(QStringLiteral(", ")) + u']';
}

template<typename T, typename Describe>
QString optionalText(const std::optional<T> &value, Describe describe)
{
    return value ? describe(*value) : nil;
}

QString numberText(qint64 number)
{
    return QString::number(number);
}

QString schemeName(WebUIScheme scheme)
{
    return webUISchemes.toRaw(scheme);
}

QString exposureText(const IngressExposure &exposure)
{
    return QStringLiteral("IngressExposure(httpsPort: %1, httpPort: %2, hostOverride: %3, forceScheme: %4)")
        .arg(optionalText(exposure.httpsPort, numberText), optionalText(exposure.httpPort, numberText),
             optionalText(exposure.hostOverride, quoted), optionalText(exposure.forceScheme, schemeName));
}

QString tlsText(const QList<kube::IngressTLS> &entries)
{
    QStringList parts;
    for (const kube::IngressTLS &entry : entries)
        parts.append(QStringLiteral("IngressTLS(hosts: %1, secretName: %2)")
                         .arg(optionalText(entry.hosts, listText), optionalText(entry.secretName, quoted)));
    return u'[' + parts.join(QStringLiteral(", ")) + u']';
}

} // namespace

QString K8sWebUIResolver::describeExposure(const std::optional<IngressExposure> &exposure)
{
    return optionalText(exposure, exposureText);
}

QStringList K8sWebUIResolver::directRoadLines(const ResolvedOperationalURL &resolved)
{
    QStringList pieces;
    for (const QString &piece : resolved.reason.split(u'\u00B7')) {
        qsizetype from = 0, to = piece.size();
        while (from < to && (piece[from] == u' ' || piece[from] == u'\t'))
            ++from;
        while (to > from && (piece[to - 1] == u' ' || piece[to - 1] == u'\t'))
            --to;
        pieces.append(piece.mid(from, to - from));
    }
    const auto piece = [&pieces](const QString &prefix, const QString &fallback) {
        for (const QString &candidate : pieces)
            if (candidate.startsWith(prefix))
                return candidate;
        return prefix + fallback;
    };
    const QString tag = QStringLiteral("[webui.resolve] ");
    return {tag + QStringLiteral("strategy=directURL"),
            tag + piece(QStringLiteral("host="), resolved.host),
            tag + piece(QStringLiteral("scheme="), schemeName(resolved.scheme)),
            tag + piece(QStringLiteral("port="), QString::number(resolved.port)),
            tag + piece(QStringLiteral("hostSource="), QStringLiteral("unknown")),
            tag + QStringLiteral("final=") + resolved.url.toString(QUrl::FullyEncoded)};
}

namespace {

void printInput(const kube::Ingress &ingress, const KubernetesClusterRecord &cluster)
{
    const std::optional<IngressExposure> &exposure = cluster.ingressExposure;
    const auto field = [&](auto member, auto describe) {
        return exposure ? optionalText((*exposure).*member, describe) : nil;
    };
    QString namespace_ = QStringLiteral("default");
    QString name;
    if (ingress.metadata) {
        if (ingress.metadata->namespaceName)
            namespace_ = *ingress.metadata->namespaceName;
        name = ingress.metadata->name.value_or(QString());
    }
    const std::optional<QList<kube::IngressTLS>> tls = ingress.spec ? ingress.spec->tls : std::nullopt;
    diagnostic(u"webui.debug",
               QStringLiteral("\ncluster.displayName     = ") + cluster.contextName
                   + QStringLiteral("\ncluster.ingressExposure = ") + optionalText(exposure, exposureText)
                   + QStringLiteral("\nforceScheme             = ") + field(&IngressExposure::forceScheme, schemeName)
                   + QStringLiteral("\nhttpsPort               = ") + field(&IngressExposure::httpsPort, numberText)
                   + QStringLiteral("\nhttpPort                = ") + field(&IngressExposure::httpPort, numberText)
                   + QStringLiteral("\nhostOverride            = ") + field(&IngressExposure::hostOverride, quoted)
                   + QStringLiteral("\ningress.namespace/name  = ") + namespace_ + u'/' + name
                   + QStringLiteral("\ningress.hosts           = ") + listText(ingress.hosts())
                   + QStringLiteral("\ningress.spec?.tls       = ") + optionalText(tls, tlsText));
}

// https when a TLS entry covers every host (no or an empty host list) or names this one.
bool tlsCovers(const kube::Ingress &ingress, const QString &host)
{
    if (!ingress.spec || !ingress.spec->tls)
        return false;
    for (const kube::IngressTLS &entry : *ingress.spec->tls)
        if (!entry.hosts || entry.hosts->isEmpty() || entry.hosts->contains(host))
            return true;
    return false;
}

// The first path of the first rule for this host (a rule without a host matches any).
QString pathFor(const kube::Ingress &ingress, const QString &host)
{
    if (!ingress.spec || !ingress.spec->rules)
        return QStringLiteral("/");
    for (const kube::IngressRule &rule : *ingress.spec->rules) {
        if (rule.host && *rule.host != host)
            continue;
        if (!rule.http || !rule.http->paths || rule.http->paths->isEmpty())
            return QStringLiteral("/");
        const std::optional<QString> &path = rule.http->paths->first().path;
        if (!path || path->isEmpty())
            return QStringLiteral("/");
        return path->startsWith(u'/') ? *path : u'/' + *path;
    }
    return QStringLiteral("/");
}

QString overrideReason(qint64 port)
{
    return QString::number(port) + QStringLiteral(" (cluster exposure override)");
}

} // namespace

std::optional<std::pair<QString, QString>> K8sWebUIResolver::pickHost(const kube::Ingress &ingress,
                                                                        const std::optional<IngressExposure> &exposure)
{
    if (exposure && exposure->hostOverride && !exposure->hostOverride->isEmpty())
        return std::pair{*exposure->hostOverride, QStringLiteral("cluster hostOverride")};
    for (const QString &host : ingress.hosts())
        if (!host.isEmpty())
            return std::pair{host, QStringLiteral("ingress.spec.rules[].host")};
    for (const QString &piece : ingress.addressesText().split(u',', Qt::SkipEmptyParts)) {
        const QString address = trimSpacesAndTabs(piece);
        if (!address.isEmpty())
            return std::pair{address, QStringLiteral("status.loadBalancer ingress")};
    }
    return std::nullopt;
}

std::optional<ResolvedOperationalURL> K8sWebUIResolver::resolve(const kube::Ingress &ingress,
                                                                 const KubernetesClusterRecord &cluster)
{
    printInput(ingress, cluster);
    const IngressExposure exposure = cluster.ingressExposure.value_or(IngressExposure{});

    const auto picked = pickHost(ingress, cluster.ingressExposure);
    if (!picked) {
        diagnostic(u"webui.debug", QStringLiteral("resolve() returning nil — pickHost found no host"));
        return std::nullopt;
    }
    const auto &[host, hostSource] = *picked;

    WebUIScheme scheme = WebUIScheme::http;
    QString schemeReason;
    std::optional<qint64> port;
    QString portReason;
    if (exposure.forceScheme) {
        scheme = *exposure.forceScheme;
        schemeReason = schemeName(scheme) + QStringLiteral(" (cluster exposure override)");
    } else if (exposure.httpsPort && !exposure.httpPort) {
        scheme = WebUIScheme::https;
        schemeReason = QStringLiteral("https (implied by cluster httpsPort)");
        port = *exposure.httpsPort;
        portReason = overrideReason(*port);
    } else if (exposure.httpPort && !exposure.httpsPort) {
        scheme = WebUIScheme::http;
        schemeReason = QStringLiteral("http (implied by cluster httpPort)");
        port = *exposure.httpPort;
        portReason = overrideReason(*port);
    } else {
        scheme = tlsCovers(ingress, host) ? WebUIScheme::https : WebUIScheme::http;
        schemeReason = schemeName(scheme) + QStringLiteral(" (ingress.spec.tls inference)");
    }
    if (!port) {
        // A forced scheme only ever takes the port of its own kind.
        const std::optional<qint64> exposed = scheme == WebUIScheme::https ? exposure.httpsPort : exposure.httpPort;
        const qint64 standard = scheme == WebUIScheme::https ? 443 : 80;
        port = exposed.value_or(standard);
        portReason = exposed ? overrideReason(*exposed) : QString::number(standard) + QStringLiteral(" (scheme default)");
    }

    diagnostic(u"webui.debug", QStringLiteral("\nresolved:\nscheme        = ") + schemeName(scheme)
                                   + QStringLiteral("\nhost          = ") + host
                                   + QStringLiteral("\nport          = ") + QString::number(*port)
                                   + QStringLiteral("\nschemeReason  = ") + schemeReason
                                   + QStringLiteral("\nportReason    = ") + portReason
                                   + QStringLiteral("\nhostSource    = ") + hostSource);

    const QString path = pathFor(ingress, host);
    const bool portIsSchemeDefault = (scheme == WebUIScheme::https && *port == 443)
        || (scheme == WebUIScheme::http && *port == 80);
    const bool portInRange = *port >= 0 && *port <= 65535;
    QUrl url;
    url.setScheme(schemeName(scheme));
    url.setHost(host, QUrl::StrictMode);
    if (!portIsSchemeDefault)
        url.setPort(portInRange ? int(*port) : -1);
    url.setPath(path);
    diagnostic(u"webui.debug", QStringLiteral("\nURLComponents (after assignment, before .url):")
                                   + QStringLiteral("\nscheme               = ") + schemeName(scheme)
                                   + QStringLiteral("\nhost                 = ") + host
                                   + QStringLiteral("\nport                 = ")
                                   + (portIsSchemeDefault ? nil : QString::number(*port))
                                   + QStringLiteral("\npath                 = ") + path
                                   + QStringLiteral("\nportIsSchemeDefault  = ")
                                   + (portIsSchemeDefault ? QStringLiteral("true") : QStringLiteral("false"))
                                   + QStringLiteral("  ← if true, port intentionally omitted"));
    if (!portInRange || !url.isValid() || url.host().isEmpty()) {
        diagnostic(u"webui.debug", QStringLiteral("resolve() returning nil — URLComponents.url was nil"));
        return std::nullopt;
    }
    diagnostic(u"webui.debug", QStringLiteral("\nfinalURL = ") + url.toString(QUrl::FullyEncoded));

    const QString name = ingress.metadata ? ingress.metadata->name.value_or(QString()) : QString();
    const QString separator = QStringLiteral(" \u00B7 ");
    return ResolvedOperationalURL{
        url,
        host,
        int(*port),
        scheme,
        path,
        kube::humanizedDisplayName(name),
        QStringLiteral("host=") + host + separator + QStringLiteral("scheme=") + schemeReason + separator
            + QStringLiteral("port=") + portReason + separator + QStringLiteral("hostSource=") + hostSource,
    };
}

} // namespace obre
