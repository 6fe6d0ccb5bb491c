#include "web/WebSecurityState.h"

#include "web/TrustedCertificateStore.h"

namespace obre {

WebSecurityState WebSecurityState::derive(const std::optional<QUrl> &currentURL,
                                          const std::optional<QUrl> &displayUpstreamURL, bool proxied,
                                          const std::optional<QString> &failureReason,
                                          const QSet<QString> &trustedKeys, Phase phase)
{
    if (failureReason)
        return invalidCertificate(*failureReason);
    if (proxied)
        return of(Case::operatorTrusted);
    const std::optional<QUrl> &address = displayUpstreamURL ? displayUpstreamURL : currentURL;
    if (!address || address->isEmpty())
        return of(phase == Phase::didStart ? Case::loading : Case::unknown);
    const QString scheme = address->scheme();
    if (scheme.isEmpty())
        return of(Case::unknown);
    const QString lowered = scheme.toLower();
    if (lowered == QLatin1StringView("http")) {
        const QString host = address->host().toLower();
        const bool local = host == QLatin1StringView("127.0.0.1") || host == QLatin1StringView("localhost")
                           || host == QLatin1StringView("::1");
        return of(local ? Case::localhost : Case::insecureHTTP);
    }
    if (lowered != QLatin1StringView("https"))
        return of(Case::unknown);
    if (!address->host().isEmpty()) {
        const int port = address->port(scheme == QLatin1StringView("https") ? 443 : 80);
        if (trustedKeys.contains(TrustedCertificateStore::key(address->host(), port)))
            return of(Case::operatorTrusted);
    }
    return of(phase == Phase::didFinish ? Case::secure : Case::loading);
}

} // namespace obre
