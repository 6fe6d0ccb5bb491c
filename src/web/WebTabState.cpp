#include "web/WebTabState.h"

namespace obre {

WebTabState::WebTabState(QObject *parent)
    : QObject(parent)
{
}

void WebTabState::setCurrentURL(const std::optional<QUrl> &url)
{
    m_currentURL = url;
    emit currentURLChanged();
}

void WebTabState::setCanGoBack(bool value)
{
    m_canGoBack = value;
    emit canGoBackChanged();
}

void WebTabState::setCanGoForward(bool value)
{
    m_canGoForward = value;
    emit canGoForwardChanged();
}

void WebTabState::setLoading(bool value)
{
    m_isLoading = value;
    emit isLoadingChanged();
}

void WebTabState::setSecurityState(const WebSecurityState &state)
{
    m_securityState = state;
    emit securityStateChanged();
}

void WebTabState::setDisplayUpstreamURL(const std::optional<QUrl> &url)
{
    m_displayUpstreamURL = url;
    emit displayUpstreamURLChanged();
}

void WebTabState::setPageTitle(const QString &title)
{
    if (m_pageTitle == title)
        return;
    m_pageTitle = title;
    emit pageTitleChanged();
}

void WebTabState::setTLSFailure(const std::optional<TLSFailureInfo> &failure)
{
    if (m_tlsFailure == failure)
        return;
    m_tlsFailure = failure;
    emit tlsFailureChanged();
}

void WebTabState::holdTLSChallenge(ChallengeCompletion completion, bool acceptsCredential)
{
    m_heldChallenge = std::move(completion);
    m_heldAcceptsCredential = acceptsCredential;
}

void WebTabState::releaseHeldTLSChallenge(AuthChallengeDisposition disposition,
                                          std::optional<ServerTrustCredential> credential)
{
    // Cleared before the call: the completion may hold the last reference to its page.
    ChallengeCompletion completion = std::exchange(m_heldChallenge, nullptr);
    if (completion)
        completion(disposition, std::move(credential));
}

void WebTabState::setKubernetesContext(const std::optional<KubernetesWebUIContext> &context)
{
    m_kubernetesContext = context;
    emit kubernetesContextChanged();
}

void WebTabState::invalidate(const QString &reason, OBRETLSProxyManager &proxies)
{
    if (webView)
        webView->stopLoading();
    setLoading(false);
    m_isInvalidated = true;
    m_invalidationReason = reason;
    releaseHeldTLSChallenge(AuthChallengeDisposition::cancelAuthenticationChallenge);
    if (const auto upstream = std::exchange(proxiedUpstream, std::nullopt))
        proxies.release(upstream->first, upstream->second);
    emit invalidated();
}

} // namespace obre

#include "moc_WebTabState.cpp"
