/*
 * Sets the proxy's token header on plain http and ws requests whose host and port the proxy
 * manager has a token for.
 */
#include "web/ui/ProxyTokenInterceptor.h"

#include "web/OBRETLSProxyManager.h"
#include "web/ProxyHeaderRewrite.h"

namespace obre {

ProxyTokenInterceptor::ProxyTokenInterceptor(OBRETLSProxyManager &proxies, QObject *parent)
    : QWebEngineUrlRequestInterceptor(parent)
    , m_proxies(proxies)
{
}

void ProxyTokenInterceptor::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    const QUrl url = info.requestUrl();
    const QString scheme = url.scheme();
    if (scheme != u"http" && scheme != u"ws")
        return;
    // A URL without an explicit port asks with -1, not 80; when no token comes back, the request
    // keeps its headers.
    if (const auto token = m_proxies.tokenFor(url.host(), url.port()))
        info.setHttpHeader(QByteArray(ProxyHeaderRewrite::tokenHeaderName.data(),
                                      ProxyHeaderRewrite::tokenHeaderName.size()),
                           *token);
}

} // namespace obre
