#include "web/WebTabState.h"

#include "console/AppLogger.h"
#include "core/Diagnostics.h"

namespace obre {

void tellTLSStep(const QString &tag, const QString &text, const QString &console, bool warning)
{
    diagnostic(tag, text);
    if (console.isEmpty())
        return;
    const QString line = u'[' + tag + QStringLiteral("] ") + console;
    if (warning)
        AppLogger::shared().warning(line, LogSource::security);
    else
        AppLogger::shared().info(line, LogSource::security);
}

WebTabState::WebTabState(QObject *parent)
    : QObject(parent)
{
}

// The page host kept as a child reaches back to this state as it goes: it goes while the
// state is still whole, not from QObject's destructor after the members are gone.
WebTabState::~WebTabState()
{
    const QObjectList owned = children();
    qDeleteAll(owned);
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

void WebTabState::holdTLSChallenge(ChallengeCompletion completion, std::optional<ServerTrustCredential> credential,
                                   bool acceptsCredential)
{
    m_heldChallenge = std::move(completion);
    m_heldCredential = std::move(credential);
    m_heldAcceptsCredential = acceptsCredential;
}

void WebTabState::releaseHeldTLSChallenge(AuthChallengeDisposition disposition,
                                          std::optional<ServerTrustCredential> credential)
{
    using namespace Qt::StringLiterals;
    const auto tell = [](const QString &tag, const QString &text, const QString &console = {}) {
        tellTLSStep(tag, text, console);
    };
    const auto yesNo = [](bool value) { return value ? u"true"_s : u"false"_s; };
    const QString raw = QString::number(int(disposition));
    tell(u"TLS-CRASH-DIAG-R01"_s,
         u"releaseHeldTLSChallenge ENTRY disposition="_s + raw + u" credentialParamNonNil="_s + yesNo(credential.has_value()),
         u"releaseHeldTLSChallenge ENTRY disposition="_s + raw);
    if (!m_heldChallenge) {
        tell(u"TLS-CRASH-DIAG-R02"_s, u"no held handler \u2014 returning (idempotent no-op)"_s,
             u"no held handler, no-op"_s);
        return;
    }
    // Cleared before the call: the completion may hold the last reference to its page, and a
    // call made while this one runs finds nothing held.
    tell(u"TLS-CRASH-DIAG-R03"_s, u"handler captured locally, clearing pendingTLSCompletion"_s);
    ChallengeCompletion completion = std::exchange(m_heldChallenge, nullptr);
    std::optional<ServerTrustCredential> held = std::exchange(m_heldCredential, std::nullopt);
    if (!credential)
        credential = std::move(held);
    tell(u"TLS-CRASH-DIAG-R04"_s,
         u"credential resolved hasCredential="_s + yesNo(credential.has_value()) + u", clearing pendingTLSCredential"_s);
    diagnostic(u"web.debug", u"releaseHeldTLSChallenge disposition="_s + raw + u" hasCredential="_s +
                                 yesNo(credential.has_value()));
    tell(u"TLS-CRASH-DIAG-R05"_s,
         u"INVOKING handler(disposition, credential) \u2014 THIS is the WK completion-handler call"_s,
         u"INVOKING handler(disposition, credential) NOW"_s);
    completion(disposition, std::move(credential));
    tell(u"TLS-CRASH-DIAG-R06"_s, u"handler returned \u2014 WK accepted the credential disposition"_s,
         u"handler returned normally"_s);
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
