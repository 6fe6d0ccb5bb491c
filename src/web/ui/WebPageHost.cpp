#include "web/ui/WebPageHost.h"

#include "core/Diagnostics.h"
#include "web/ProxyDiagnosticsLog.h"
#include "web/OBRETLSProxyManager.h"
#include "web/TrustedCertificateStore.h"
#include "web/ui/ProxyTokenInterceptor.h"

#include <QAuthenticator>
#include <QColor>
#include <QCoreApplication>
#include <QDateTime>
#include <QNetworkCookie>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWebEngineCookieStore>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineCertificateError>
#include <QWebEngineClientCertificateSelection>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNavigationRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <QWebEngineSettings>
#include <QWebEngineView>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

// Every live page, so that pages still held at exit go before the web engine's clean-up.
QSet<WebPageHost *> &liveHosts()
{
    static QSet<WebPageHost *> hosts;
    return hosts;
}

// The category of the engine's certificate error; none where only its text can tell.
// The engine reports one error, the gravest to it (an unknown issuer before an expiry); the
// warning names what the certificate itself shows first, as the categories are ordered.
std::optional<TLSFailureCategory> categoryOf(const QWebEngineCertificateError &error)
{
    const QList<QSslCertificate> chain = error.certificateChain();
    if (const auto problem = WebTLSChallenge::leafProblem(chain, error.url().host(), QDateTime::currentDateTimeUtc()))
        return problem;
    switch (error.type()) {
    case QWebEngineCertificateError::CertificateCommonNameInvalid:
        return TLSFailureCategory::hostnameMismatch;
    case QWebEngineCertificateError::CertificateDateInvalid:
        if (!chain.isEmpty() && chain.first().effectiveDate() > QDateTime::currentDateTimeUtc())
            return TLSFailureCategory::notYetValid;
        return TLSFailureCategory::expired;
    case QWebEngineCertificateError::CertificateAuthorityInvalid: {
        const auto subject = WebTLSChallenge::subjectSummary(chain);
        const auto issuer = WebTLSChallenge::issuerCommonName(chain);
        return subject && issuer && *subject == *issuer ? TLSFailureCategory::selfSigned
                                                        : TLSFailureCategory::unknownAuthority;
    }
    case QWebEngineCertificateError::CertificateRevoked:
        return TLSFailureCategory::revoked;
    default:
        return std::nullopt;
    }
}

QString identity(const void *object)
{
    return object ? u"0x"_s + QString::number(quintptr(object), 16) : u"nil"_s;
}

QString yesNo(bool value)
{
    return value ? u"true"_s : u"false"_s;
}

QString securityText(const WebSecurityState &state)
{
    static const char *const names[] = {"invalidCertificate", "unknown", "secure", "operatorTrusted",
                                        "insecureHTTP", "localhost", "loading"};
    const QString name = QString::fromLatin1(names[int(state.state)]);
    return state.state == WebSecurityState::Case::invalidCertificate ? name + u"(\""_s + state.reason + u"\")"_s
                                                                      : name;
}

// Page scripts on a plain-http loopback page (the local TLS proxy serves those) may not set a
// Secure cookie; the script drops the attribute so that the upstream's session cookies stick.
const char *const loopbackCookieScript = R"JS((function () {
  try {
    if (location.protocol !== 'http:' || (location.hostname !== '127.0.0.1' && location.hostname !== 'localhost')) return;
    var proto = (typeof Document !== 'undefined') ? Document.prototype : HTMLDocument.prototype;
    var d = Object.getOwnPropertyDescriptor(proto, 'cookie');
    if (!d || !d.configurable || typeof d.get !== 'function' || typeof d.set !== 'function') return;
    Object.defineProperty(document, 'cookie', {
      configurable: true,
      enumerable: d.enumerable,
      get: function () { return d.get.call(document); },
      set: function (value) {
        var text = String(value);
        try { text = text.replace(/;\s*secure(?=\s*(;|$))/ig, ''); } catch (e) { text = String(value); }
        d.set.call(document, text);
      }
    });
  } catch (e) {}
})();)JS";

// What the diagnostics tell of a loopback cookie: never its name or value.
struct LoopbackCookie {
    QString domain;
    QString path;
    bool secure = false;
    QString sameSite;
    bool expires = false;
    QByteArray identity; // name, domain and path, to follow removals; not logged
};

QList<LoopbackCookie> &loopbackCookies()
{
    static QList<LoopbackCookie> cookies;
    return cookies;
}

bool isLoopbackCookie(const QNetworkCookie &cookie)
{
    return cookie.domain().contains(QLatin1StringView("127.0.0.1")) || cookie.domain().contains(QLatin1StringView("localhost"));
}

QByteArray cookieIdentity(const QNetworkCookie &cookie)
{
    return cookie.name() + '\n' + cookie.domain().toUtf8() + '\n' + cookie.path().toUtf8();
}

void followLoopbackCookies(QWebEngineCookieStore *store)
{
    QObject::connect(store, &QWebEngineCookieStore::cookieAdded, store, [](const QNetworkCookie &cookie) {
        if (!isLoopbackCookie(cookie))
            return;
        QList<LoopbackCookie> &cookies = loopbackCookies();
        const QByteArray identity = cookieIdentity(cookie);
        cookies.removeIf([&](const LoopbackCookie &kept) { return kept.identity == identity; });
        QString sameSite = u"absent"_s;
        switch (cookie.sameSitePolicy()) {
        case QNetworkCookie::SameSite::None: sameSite = u"none"_s; break;
        case QNetworkCookie::SameSite::Lax: sameSite = u"lax"_s; break;
        case QNetworkCookie::SameSite::Strict: sameSite = u"strict"_s; break;
        default: break;
        }
        cookies.append({cookie.domain(), cookie.path(), cookie.isSecure(), sameSite, !cookie.isSessionCookie(), identity});
    });
    QObject::connect(store, &QWebEngineCookieStore::cookieRemoved, store, [](const QNetworkCookie &cookie) {
        const QByteArray identity = cookieIdentity(cookie);
        loopbackCookies().removeIf([&](const LoopbackCookie &kept) { return kept.identity == identity; });
    });
}

} // namespace

QWebEngineProfile &WebPageHost::profile(OBRETLSProxyManager &proxies)
{
    // Made once and kept to the end (pages alive at exit must not outlive it); no storage
    // name: off the record, cookies and cache in memory only.
    static QWebEngineProfile *shared = [&proxies] {
        auto *profile = new QWebEngineProfile();
        profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        profile->setUrlRequestInterceptor(new ProxyTokenInterceptor(proxies, profile));
        QWebEngineScript cookies;
        cookies.setName(u"obre-loopback-cookies"_s);
        cookies.setInjectionPoint(QWebEngineScript::DocumentCreation);
        cookies.setWorldId(QWebEngineScript::MainWorld);
        cookies.setRunsOnSubFrames(true);
        cookies.setSourceCode(QString::fromLatin1(loopbackCookieScript));
        profile->scripts()->insert(cookies);
        followLoopbackCookies(profile->cookieStore());
        qAddPostRoutine([] {
            const QSet<WebPageHost *> hosts = liveHosts();
            for (WebPageHost *host : hosts)
                delete host->page();
        });
        return profile;
    }();
    return *shared;
}

WebPageHost &WebPageHost::attach(WebTabState &state, TrustedCertificateStore &trustStore, OBRETLSProxyManager &proxies,
                                 QWebEngineView &view, const QUrl &url)
{
    // The view plays the delegate's part: each view of the tab is a new one.
    const QString tab = state.tabId.toString(QUuid::WithoutBraces).left(8).toUpper();
    const QString coord = identity(&view);
    diagnostic(u"web.debug", u"makeCoordinator tab=%1 coord=%2"_s.arg(tab, coord));
    auto *existing = state.findChild<WebPageHost *>(QString(), Qt::FindDirectChildrenOnly);
    diagnostic(u"web.debug", u"makeNSView tab=%1 coord=%2 existingWV=%3 hasLoadedSuccessfully=%4 url=%5"_s.arg(
                                 tab, coord, identity(existing), yesNo(state.hasLoadedSuccessfully), url.toString()));
    // A page that never finished is kept too: the engine's page stays usable, and a new one
    // would drop a certificate question still waiting for the operator.
    WebPageHost *host = existing ? existing : new WebPageHost(state, trustStore, proxies);
    view.setPage(host->page());
    const QString delegates = yesNo(QWebEngineView::forPage(host->page()) == &view);
    if (existing) {
        diagnostic(u"web.debug", u"makeNSView REUSE wv=%1 coord=%2 navDelegate==coord:%3 uiDelegate==coord:%3"_s.arg(
                                     identity(existing), coord, delegates));
        return *existing;
    }
    diagnostic(u"web.debug",
               u"makeNSView CREATED wv=%1 coord=%2 navDelegate==coord:%3 uiDelegate==coord:%3 \u2014 about to load %4"_s
                   .arg(identity(host), coord, delegates, url.toString()));
    // After the work under way (the load comes with it): are the page and its view still together?
    QTimer::singleShot(0, qApp, [page = QPointer<WebPageHost>(host), shownIn = QPointer<QWebEngineView>(&view)] {
        if (!page || !shownIn) {
            diagnostic(u"web.debug", u"post-load probe: wv or coord deallocated immediately after load \u2014 BAD"_s);
            return;
        }
        const QWebEngineView *delegate = QWebEngineView::forPage(page->page());
        diagnostic(u"web.debug", u"post-load probe wv=%1 coord=%2 navDelegate=%3 navDelegate==coord:%4"_s.arg(
                                     identity(page.data()), identity(shownIn.data()), identity(delegate),
                                     yesNo(delegate == shownIn.data())));
    });
    return *host;
}

void WebPageHost::update(QWebEngineView &view)
{
    const QWebEngineView *delegate = QWebEngineView::forPage(m_page);
    const void *stored = dynamic_cast<const void *>(m_state.webView);
    diagnostic(u"web.debug", u"updateNSView tab=%1 wv=%2 coord=%3 storedWV=%4 same:%5 navDelegate==coord:%6"_s.arg(
                                 tab(), identity(this), identity(&view), identity(stored), yesNo(stored == this),
                                 yesNo(delegate == &view)));
    if (delegate == &view)
        return;
    diagnostic(u"web.debug", u"updateNSView REWIRING navDelegate (was %1, now coord=%2)"_s.arg(identity(delegate),
                                                                                             identity(&view)));
    view.setPage(m_page);
}

WebPageHost::WebPageHost(WebTabState &state, TrustedCertificateStore &trustStore, OBRETLSProxyManager &proxies)
    : QObject(&state)
    , m_state(state)
    , m_trustStore(trustStore)
    , m_page(new QWebEnginePage(&profile(proxies), this))
    , m_loadLimit(new QTimer(this))
{
    m_loadLimit->setSingleShot(true);
    connect(m_loadLimit, &QTimer::timeout, this, [this] {
        m_timedOut = true;
        m_page->triggerAction(QWebEnginePage::Stop);
    });
    // The limit is on a load that stands still: one that makes progress goes on.
    connect(m_page, &QWebEnginePage::loadProgress, this, [this] {
        if (m_loadLimit->isActive())
            m_loadLimit->start(loadLimitMs);
    });
    liveHosts().insert(this);
    // A page that paints no background of its own shows on white, as in every browser; dark
    // text on the window's dark colour would be unreadable.
    m_page->setBackgroundColor(Qt::white);
    QWebEngineSettings *settings = m_page->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
    state.webView = this;

    connect(m_page, &QWebEnginePage::certificateError, this, &WebPageHost::onCertificateError);
    connect(m_page, &QWebEnginePage::loadStarted, this, &WebPageHost::onLoadStarted);
    connect(m_page, &QWebEnginePage::urlChanged, this, [this](const QUrl &url) {
        diagnostic(u"web.debug", u"didCommit tab=%1 wv=%2 url=%3"_s.arg(tab(), identity(this), url.toString()));
        if (!url.isEmpty())
            m_state.setCurrentURL(url);
        if (m_state.isLoading())
            m_committed = true;
    });
    connect(m_page, &QWebEnginePage::navigationRequested, this, [this](QWebEngineNavigationRequest &request) {
        if (request.isMainFrame() && request.navigationType() == QWebEngineNavigationRequest::RedirectNavigation)
            diagnostic(u"web.debug", u"didReceiveServerRedirectForProvisionalNavigation tab=%1 wv=%2 url=%3"_s.arg(
                                         tab(), identity(this), request.url().toString()));
    });
    // A server's own sign-in (basic or digest) gets the engine's default: no credentials, so
    // the server's answer shows.
    connect(m_page, &QWebEnginePage::authenticationRequired, this, [this](const QUrl &url, QAuthenticator *login) {
        tellChallenge(url, u"NSURLAuthenticationMethodHTTPBasic"_s, login->realm(), false);
        diagnostic(u"web.debug", u"challenge disposition=performDefaultHandling tab=%1 method=NSURLAuthenticationMethodHTTPBasic"_s.arg(tab()));
    });
    // A server asking for a client certificate gets the engine's default as well: none is sent.
    // The engine asks only while the profile's store holds a certificate to offer.
    connect(m_page, &QWebEnginePage::selectClientCertificate, this,
            [this](QWebEngineClientCertificateSelection selection) {
                // The engine names the server by host and port alone; it asks only over TLS.
                QUrl server = selection.host();
                if (server.scheme().isEmpty())
                    server.setScheme(u"https"_s);
                tellChallenge(server, u"NSURLAuthenticationMethodClientCertificate"_s, QString(), false);
                diagnostic(u"web.debug", u"challenge disposition=performDefaultHandling tab=%1 "
                                         u"method=NSURLAuthenticationMethodClientCertificate"_s.arg(tab()));
                selection.selectNone();
            });
    // A page asking for a new window gets its address in this tab. A window asked for without
    // one (a script's own blank window, which the engine names "about:blank#blocked") leaves
    // the page as it is: loading it would blank the tab and lose its page.
    connect(m_page, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest &request) {
        const QUrl url = request.requestedUrl();
        if (!url.isEmpty() && url.adjusted(QUrl::RemoveFragment) != QUrl(u"about:blank"_s))
            m_page->load(url);
    });
    // A load ends here, with what the engine knows of it. A server that answered with an error
    // status (a 404, a proxy's 502) is a page that finished loading, as in every browser; the
    // engine reports it as failed.
    connect(m_page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
        switch (info.status()) {
        case QWebEngineLoadingInfo::LoadStartedStatus:
            return;
        case QWebEngineLoadingInfo::LoadSucceededStatus:
            onLoadFinished(true);
            return;
        case QWebEngineLoadingInfo::LoadFailedStatus:
            if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain) {
                onLoadFinished(true);
                return;
            }
            onLoadFinished(false);
            onLoadFailed(info);
            return;
        case QWebEngineLoadingInfo::LoadStoppedStatus:
            onLoadFinished(false);
            if (m_timedOut)
                onLoadFailed(info);
            return;
        }
    });
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                if (status != QWebEnginePage::NormalTerminationStatus)
                    QMetaObject::invokeMethod(this, &WebPageHost::onRendererGone, Qt::QueuedConnection);
            });
}

WebPageHost::~WebPageHost()
{
    liveHosts().remove(this);
    if (m_state.webView == this)
        m_state.webView = nullptr;
}

void WebPageHost::loadIfNeeded(const QUrl &url)
{
    // Only a page that has loaded nothing yet, or a tab given a new address (its pending one
    // cleared), loads: where the user went inside the page stays when the tab is drawn again.
    const bool newAddress = !m_state.pendingReloadURL;
    if (newAddress)
        m_state.pendingReloadURL = url;
    const QUrl address = *m_state.pendingReloadURL;
    const bool blank = m_page->url().isEmpty() && m_page->requestedUrl().isEmpty();
    if ((!newAddress && !blank) || m_page->url() == address || m_page->requestedUrl() == address)
        return;
    m_page->load(address);
}

void WebPageHost::load(const QUrl &url)
{
    m_page->load(url);
}

void WebPageHost::stopLoading()
{
    m_page->triggerAction(QWebEnginePage::Stop);
}

void WebPageHost::reload()
{
    m_page->triggerAction(QWebEnginePage::Reload);
}

void WebPageHost::goBack()
{
    m_page->triggerAction(QWebEnginePage::Back);
}

void WebPageHost::goForward()
{
    m_page->triggerAction(QWebEnginePage::Forward);
}

void WebPageHost::onCertificateError(const QWebEngineCertificateError &engineError)
{
    QWebEngineCertificateError error = engineError;
    const QUrl url = error.url();
    const int port = url.port(url.scheme().compare(QLatin1StringView("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
    const QList<QSslCertificate> chain = error.certificateChain();
    const std::optional<QString> fingerprint = WebTLSChallenge::sha256Fingerprint(chain);
    // Connections below TLS 1.2 are refused whatever was trusted.
    if (error.type() == QWebEngineCertificateError::SslObsoleteVersion) {
        error.rejectCertificate();
        return;
    }
    const QString where = url.host() + u':' + QString::number(port);
    tellChallenge(url, u"NSURLAuthenticationMethodServerTrust"_s, QString(), !chain.isEmpty());
    if (fingerprint && error.isOverridable() && m_trustStore.isTrusted(url.host(), port, *fingerprint)) {
        diagnostic(u"web.tls", u"reusing trusted certificate decision for host="_s + where);
        diagnostic(u"web.debug", u"challenge disposition=useCredential reason=operatorTrusted tab="_s + tab());
        error.acceptCertificate();
        m_state.setSecurityState(WebSecurityState::of(WebSecurityState::Case::operatorTrusted));
        return;
    }
    error.defer();
    TLSFailureInfo failure = WebTLSChallenge::failure(url.scheme(), url.host(), port, chain, error.description());
    if (const std::optional<TLSFailureCategory> category = categoryOf(error)) {
        failure.category = *category;
        failure.reasonText = tlsFailureCategories.toRaw(*category);
    }
    diagnostic(u"web.tls", u"\nhost=%1\nreason=%2\ntrusted=false"_s.arg(where, tlsFailureCategories.toRaw(failure.category)));
    diagnostic(u"web.debug", u"challenge HELD (awaiting operator decision) tab=%1 host=%2"_s.arg(tab(), where));
    // A newer failure replaces an older one still waiting: that one is refused. With none
    // waiting there is nothing to answer, and the release's steps are not told.
    if (m_state.holdsTLSChallenge()) {
        diagnostic(u"web.debug", u"discarding stale held handler tab="_s + tab());
        m_state.releaseHeldTLSChallenge(AuthChallengeDisposition::cancelAuthenticationChallenge);
    }
    const bool overridable = error.isOverridable();
    m_state.holdTLSChallenge([error, overridable](AuthChallengeDisposition disposition,
                                                  std::optional<ServerTrustCredential>) mutable {
        if (disposition == AuthChallengeDisposition::useCredential && overridable)
            error.acceptCertificate();
        else
            error.rejectCertificate();
    }, ServerTrustCredential{chain}, overridable);
    m_state.setTLSFailure(failure);
    m_state.setLoading(false);
    m_state.setSecurityState(WebSecurityState::invalidCertificate(failure.reasonText));
}

void WebPageHost::tellChallenge(const QUrl &url, const QString &method, const QString &realm, bool hasTrust)
{
    const int port = url.port(url.scheme().compare(QLatin1StringView("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
    diagnostic(u"web.debug", (u"didReceive challenge tab=%1 wv=%2 coord="_s + coordinator()
                              + u" navDelegate==self:true storedWVMatches:%3 method=%4 host=%5:%6 port=%6 "
                                u"protocol=%7 realm=%8 hasTrust=%9 hasSender=true previousFailureCount=0"_s)
                                 .arg(tab(), identity(this), yesNo(m_state.webView == this), method, url.host(),
                                      QString::number(port), url.scheme().isEmpty() ? u"nil"_s : url.scheme(),
                                      realm.isEmpty() ? u"nil"_s : realm, yesNo(hasTrust)));
}

void WebPageHost::onLoadStarted()
{
    diagnostic(u"web.debug", (u"didStartProvisionalNavigation tab=%1 wv=%2 coord="_s + coordinator()
                              + u" navDelegate==self:true storedWVMatches:%3 url=%4"_s)
                                 .arg(tab(), identity(this), yesNo(m_state.webView == this),
                                      m_page->requestedUrl().toString()));
    m_committed = false;
    m_failedAfterCommit = false;
    m_timedOut = false;
    m_loadLimit->start(loadLimitMs);
    m_state.setLoading(true);
    m_state.setCurrentURL(m_page->requestedUrl());
    m_state.setCanGoBack(m_page->history()->canGoBack());
    m_state.setCanGoForward(m_page->history()->canGoForward());
    deriveSecurity(WebSecurityState::Phase::didStart);
}

void WebPageHost::onLoadFailed(const QWebEngineLoadingInfo &info)
{
    const bool timedOut = info.status() == QWebEngineLoadingInfo::LoadStoppedStatus;
    // A load stopped at the limit reads as the engine's own time-out.
    const QString code = timedOut ? u"-7"_s : QString::number(info.errorCode());
    const QString domain = timedOut ? QString::number(int(QWebEngineLoadingInfo::ConnectionErrorDomain))
                                    : QString::number(int(info.errorDomain()));
    const QString description = timedOut ? u"The request timed out."_s : info.errorString();
    // A handshake the engine refused by itself asked nothing of the tab: it gets the warning
    // all the same, whose Trust & Continue then goes through the local TLS proxy. No page came
    // before it, whatever error page the engine has shown for it.
    const std::optional<WebTLSChallenge::AbortedHandshake> aborted =
        !timedOut && info.errorDomain() == QWebEngineLoadingInfo::ConnectionErrorDomain
            ? WebTLSChallenge::abortedHandshake(info.errorCode())
            : std::nullopt;
    // The engine shows its error page for a load that never reached a page: that page's
    // arrival is no commit of the address asked for.
    m_failedAfterCommit = m_committed && !info.isErrorPage() && !aborted;
    if (m_failedAfterCommit) {
        diagnostic(u"web.debug", u"didFail tab=%1 wv=%2 navDelegate==self:true code=%3 domain=%4 url=%5 desc=%6"_s.arg(
                                     tab(), identity(this), code, domain, info.url().toString(), description));
        return;
    }
    diagnostic(u"web.debug", (u"didFailProvisionalNavigation tab=%1 wv=%2 coord="_s + coordinator()
                              + u" navDelegate==self:true storedWVMatches:%3 code=%4 domain=%5 url=%6 "
                                u"tlsOverlayActive=%7 desc=%8"_s)
                                 .arg(tab(), identity(this), yesNo(m_state.webView == this), code, domain,
                                      info.url().toString(), yesNo(m_state.tlsFailure().has_value()), description));
    if (m_state.tlsFailure()) {
        diagnostic(u"web.debug",
                   u"didFailProvisionalNavigation: tls overlay active \u2014 suppressing K8s direct-failure marker"_s);
        return;
    }
    if (!aborted)
        return;
    std::optional<QUrl> address;
    for (const std::optional<QUrl> &candidate :
         {std::optional(info.url()), std::optional(m_page->url()), m_state.pendingReloadURL, m_state.displayUpstreamURL()})
        if (candidate && !candidate->isEmpty()) {
            address = candidate;
            break;
        }
    const std::optional<TLSFailureInfo> failure =
        address ? WebTLSChallenge::abortedHandshakeFailure(*address, info.errorCode(), *aborted) : std::nullopt;
    if (!failure)
        return;
    diagnostic(u"web.debug", u"pre-delegate TLS failure synthesised tab=%1 host=%2:%3 code=%4"_s.arg(
                                 tab(), failure->host, QString::number(failure->port), code));
    m_state.setTLSFailure(failure);
    m_state.setSecurityState(WebSecurityState::invalidCertificate(failure->reasonText));
}

void WebPageHost::onLoadFinished(bool ok)
{
    m_loadLimit->stop();
    m_state.setLoading(false);
    m_state.setCanGoBack(m_page->history()->canGoBack());
    m_state.setCanGoForward(m_page->history()->canGoForward());
    emit m_state.navigationEnded(ok);
    if (!ok)
        return;
    // Whether the page has somewhere to draw: false only for a view laid out at zero by zero.
    const QWidget *view = QWebEngineView::forPage(m_page);
    const bool hasContent = view && !(view->width() == 0 && view->height() == 0);
    diagnostic(u"web.debug", u"didFinish tab=%1 wv=%2 url=%3 title=%4 hasContent=%5"_s.arg(
                                 tab(), identity(this), m_page->url().toString(), documentTitle(), yesNo(hasContent)));
    m_crashReloads = 0;
    m_state.hasLoadedSuccessfully = true;
    m_state.setCurrentURL(m_page->url());
    m_state.setTLSFailure(std::nullopt);
    m_state.setPageTitle(documentTitle());
    deriveSecurity(WebSecurityState::Phase::didFinish);
    probeCookieStore(u"didFinish"_s);
}

void WebPageHost::probeCookieStore(const QString &phase)
{
    if (!ProxyDiagnosticsLog::proxyDiagEnabled())
        return;
    const QString origin = m_page->url().host().isEmpty() ? u"?"_s : m_page->url().host();
    const QList<LoopbackCookie> cookies = loopbackCookies();
    // Cookie names are left out as values are: a name can carry a token.
    ProxyDiagnosticsLog::proxyDiagLog(u"cookiestore"_s, u"after %1 origin=%2 loopbackCount=%3"_s.arg(
                                                   phase, origin, QString::number(cookies.size())));
    for (const LoopbackCookie &cookie : cookies) {
        if (!ProxyDiagnosticsLog::proxyDiagEnabled())
            return;
        const QString text = u"  stored domain=%1 path=%2 secure=%3 samesite=%4 expires=%5"_s.arg(
            cookie.domain, cookie.path, yesNo(cookie.secure), cookie.sameSite, yesNo(cookie.expires));
        diagnostic(u"proxy-diag.cookiestore", text);
        ProxyDiagnosticsLog::appendProxyDiagFile(u"[proxy-diag.cookiestore] "_s + text);
    }
}

QString WebPageHost::documentTitle() const
{
    // The engine gives a page without a title its address instead.
    const QString title = m_page->title();
    const QUrl url = m_page->url();
    if (title == url.toString() || title == url.toString(QUrl::RemoveScheme).mid(2)
        || title == url.toString(QUrl::RemoveScheme | QUrl::StripTrailingSlash).mid(2))
        return QString();
    return title;
}

void WebPageHost::onRendererGone()
{
    diagnostic(u"web.debug", u"*** webViewWebContentProcessDidTerminate tab=%1 \u2014 WebKit content process died "
                             u"(sandbox crash / OOM / forced kill)"_s.arg(tab()));
    if (m_crashReloads >= maxCrashReloads) {
        diagnostic(u"web.recovery", QStringLiteral("renderer ended again; no further reload after %1 attempts")
                                        .arg(maxCrashReloads));
        return;
    }
    const std::optional<QUrl> address = m_state.pendingReloadURL ? m_state.pendingReloadURL : m_state.currentURL();
    if (!address)
        return;
    ++m_crashReloads;
    diagnostic(u"web.recovery", QStringLiteral("renderer ended; reload %1 of %2").arg(m_crashReloads).arg(maxCrashReloads));
    diagnostic(u"web.debug", u"post-termination reload tab=%1 url=%2"_s.arg(tab(), address->toString()));
    m_page->load(*address);
}

void WebPageHost::deriveSecurity(WebSecurityState::Phase phase)
{
    const std::optional<QString> reason =
        m_state.tlsFailure() ? std::optional(m_state.tlsFailure()->reasonText) : std::nullopt;
    const std::optional<QUrl> current = m_page->url().isEmpty() ? m_state.currentURL() : std::optional(m_page->url());
    const WebSecurityState derived = WebSecurityState::derive(current, m_state.displayUpstreamURL(),
                                                              m_state.proxiedUpstream.has_value(), reason,
                                                              m_trustStore.trustedKeys(), phase);
    if (derived == m_state.securityState())
        return;
    diagnostic(u"web.security", u"tab=%1 phase=%2 state=%3"_s.arg(
                                    tab(), phase == WebSecurityState::Phase::didStart ? u"didStart"_s : u"didFinish"_s,
                                    securityText(derived)));
    m_state.setSecurityState(derived);
}

QString WebPageHost::coordinator() const
{
    return identity(QWebEngineView::forPage(m_page));
}

QString WebPageHost::tab() const
{
    return m_state.tabId.toString(QUuid::WithoutBraces).left(8).toUpper();
}

} // namespace obre

#include "moc_WebPageHost.cpp"
