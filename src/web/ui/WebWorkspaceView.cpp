/*
 * Shows one web tab: its page, or a panel that says why no page can be loaded, with the
 * certificate warning laid over either. rebuildContent chooses from the tab's address, its tunnel
 * and its cluster session, and runs again when one of them reports a change. Page and failure
 * belong to the shared WebTabState, so this view can go and be made anew without losing them.
 * showFailure carries the state's failure to the overlay, whose signals return as cancel,
 * openExternally and trustAndContinue. Trusting answers the challenge the state holds or, when
 * none can take the answer, moves the tab to a local TLS proxy.
 */
#include "web/ui/WebWorkspaceView.h"

#include "web/ActiveWebMirror.h"
#include "core/Diagnostics.h"
#include "console/AppLogger.h"
#include "logging/AuditLogStore.h"
#include "model/TunnelsStore.h"
#include "platform/ui/Symbols.h"
#include "web/OBRETLSProxyManager.h"
#include "web/TLSDecisionAudit.h"
#include "web/TrustedCertificateStore.h"
#include "kubernetes/webui/access/KubernetesWebUISessions.h"
#include "web/ui/K8sWebUIContentLayer.h"
#include "web/ui/KubernetesWebUIChrome.h"
#include "web/ui/WebPageHost.h"
#include "web/ui/WebTLSFailureOverlay.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

// The page's own context menu without the developer tools.
class TabWebView : public QWebEngineView {
public:
    using QWebEngineView::QWebEngineView;

protected:
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        // The caller owns this menu. popup() returns while it is still open, so the menu deletes
        // itself on closing instead of being deleted here.
        QMenu *menu = createStandardContextMenu();
        for (QWebEnginePage::WebAction hidden : {QWebEnginePage::InspectElement, QWebEnginePage::ViewSource})
            menu->removeAction(page()->action(hidden));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
    }
};

// The address as the panels show it: without user name and password, the rest as written
// (escapes stay escaped).
QString displayURLText(const QUrl &url)
{
    QUrl shown = url;
    shown.setUserInfo({});
    const QString text = shown.toString(QUrl::FullyEncoded);
    return text.isEmpty() ? url.toString(QUrl::FullyEncoded) : text;
}

// A host is required as well as the scheme: text with "https" and a path but an empty host is
// turned down.
bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
           && (scheme == QLatin1StringView("http") || scheme == QLatin1StringView("https"));
}

} // namespace

// The initialisers read m_services, since `services` has been moved from by then. The trust store
// and the audit log are dereferenced here and must be present; tunnels, webUI and mirror may be
// null and are tested before use.
WebWorkspaceView::WebWorkspaceView(WebTabContent tab, std::shared_ptr<WebTabState> state,
                                   WebWorkspaceServices services, QWidget *parent)
    : QWidget(parent)
    , m_tab(std::move(tab))
    , m_state(std::move(state))
    , m_services(std::move(services))
    , m_trustStore(*m_services.trustStore)
    , m_audit(*m_services.audit)
    , m_overlay(new WebTLSFailureOverlay(this))
    , m_overlayFade(new QGraphicsOpacityEffect(m_overlay))
    , m_overlayAnimation(new QPropertyAnimation(m_overlayFade, "opacity", this))
{
    // The warning fades in and out; the effect is on only while it fades.
    m_overlayFade->setEnabled(false);
    m_overlay->setGraphicsEffect(m_overlayFade);
    m_overlayAnimation->setDuration(150);
    m_overlayAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    // Fading in and fading out end in the same handler. m_shownFailureId tells them apart: it is
    // empty only when the warning is on its way out, and only then is the overlay hidden.
    connect(m_overlayAnimation, &QPropertyAnimation::finished, this, [this] {
        m_overlayFade->setEnabled(false);
        if (!m_shownFailureId)
            m_overlay->hide();
    });
    setObjectName(u"WebWorkspaceView"_s);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"#WebWorkspaceView { background: #191A1B; }"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_contentArea = new QWidget(this);
    auto *contentLayout = new QVBoxLayout(m_contentArea);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    layout->addWidget(m_contentArea, 1);
    // The warning lies over the content only: the cluster strip above stays in reach.
    m_overlay->setParent(m_contentArea);
    // The overlay is in no layout, so this filter is what passes a new size of the content area on
    // to it.
    m_contentArea->installEventFilter(this);
    m_overlay->hide();

    connect(m_overlay, &WebTLSFailureOverlay::cancelRequested, this, &WebWorkspaceView::cancel);
    connect(m_overlay, &WebTLSFailureOverlay::openExternallyRequested, this, &WebWorkspaceView::openExternally);
    connect(m_overlay, &WebTLSFailureOverlay::trustRequested, this, &WebWorkspaceView::trustAndContinue);
    connect(m_state.get(), &WebTabState::tlsFailureChanged, this, &WebWorkspaceView::showFailure);
    connect(m_state.get(), &WebTabState::invalidated, this, &WebWorkspaceView::rebuildContent);
    if (m_services.tunnels)
        connect(m_services.tunnels, &TunnelsStore::tunnelsChanged, this, &WebWorkspaceView::rebuildContent);
    if (m_services.webUI) {
        connect(m_services.webUI, &KubernetesWebUISessions::changed, this, &WebWorkspaceView::rebuildContent);
        // The context decides both on the strip above the page and on the address to load, so a
        // change of it renews the two of them.
        connect(m_state.get(), &WebTabState::kubernetesContextChanged, this, [this] {
            rebuildChrome();
            rebuildContent();
        });
        rebuildChrome();
    }
    if (m_services.mirror) {
        m_services.mirror->bindActiveWebState(m_state);
        // The four signals have the same signature, which lets one loop connect them. Whichever of
        // them fires, the mirror is handed the whole state.
        for (auto changed : {&WebTabState::currentURLChanged, &WebTabState::canGoBackChanged,
                             &WebTabState::canGoForwardChanged, &WebTabState::isLoadingChanged})
            connect(m_state.get(), changed, this, [this] { m_services.mirror->syncActiveWebState(m_state.get()); });
    }
    // The signals tell of later changes only. The state may already carry a page or a failure from
    // an earlier view, so both are brought in once by hand.
    rebuildContent();
    showFailure();
}

WebWorkspaceView::~WebWorkspaceView()
{
    if (m_services.mirror)
        m_services.mirror->unbindActiveWebState(m_state.get());
    // The page stays with the tab's state; only this view of it goes.
    if (m_webView && m_host)
        m_webView->setPage(nullptr);
}

// Only a tunnel that is found in the list and is not running holds the page back. A tab without a
// tunnel, a missing store and an unknown id all count as running; a deleted tunnel is told by the
// state's invalidation or by tunnelWasDeleted instead.
bool WebWorkspaceView::linkedTunnelIsRunning() const
{
    if (!m_tab.linkedTunnelId || !m_services.tunnels)
        return true;
    for (const TunnelConfig &tunnel : m_services.tunnels->tunnels())
        if (tunnel.id == *m_tab.linkedTunnelId)
            return tunnel.isRunning;
    return true;
}

// An empty title gives the short form, symbol and message alone, and `address` is then not shown.
// The equal stretches above and below keep the column in the middle.
QWidget *WebWorkspaceView::makePanel(const QString &symbol, int symbolSize, double symbolOpacity, const QString &title,
                                     const QString &message, const QString &address)
{
    auto *panel = new QWidget(this);
    auto *column = new QVBoxLayout(panel);
    column->addStretch(1);
    column->setSpacing(0);
    auto *icon = new QLabel(panel);
    QColor tint(0x6E, 0x6E, 0x6E);
    tint.setAlphaF(symbolOpacity);
    icon->setPixmap(Symbols::icon(symbol, tint).pixmap(symbolSize, symbolSize));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    column->addSpacing(title.isEmpty() ? 12 : 18);
    const auto line = [&](const QString &text, const QString &style) {
        auto *label = new QLabel(text, panel);
        label->setStyleSheet(style);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        column->addWidget(label);
    };
    if (!title.isEmpty()) {
        line(title, u"color: #E8E8E8; font-size: 15px; font-weight: 600;"_s);
        column->addSpacing(6);
        line(message, u"color: #A0A0A0; font-size: 12px;"_s);
        column->addSpacing(10);
        line(address, u"color: rgba(160, 160, 160, 128); font-size: 11px;"_s);
    } else {
        line(message, u"color: #A0A0A0; font-size: 13px;"_s);
    }
    column->addStretch(1);
    return panel;
}

// Called on many kinds of change, so it leaves a loaded page alone when nothing that matters has
// moved. The panel's title serves as the key: m_panelTitle holds the title now shown, and an empty
// one stands for the page.
void WebWorkspaceView::rebuildContent()
{
    QString panel;
    // The missing address is tested first, since the later panels dereference m_tab.url. Deletion
    // comes before the stopped state, so a tab whose tunnel is gone does not ask the operator to
    // start it.
    if (!m_tab.url)
        panel = u"No URL"_s;
    else if (m_state->isInvalidated() || m_tab.tunnelWasDeleted)
        panel = u"Tunnel deleted"_s;
    else if (!linkedTunnelIsRunning())
        panel = u"Tunnel is stopped"_s;
    // Starts as the tab's own address; makeKubernetesPanel replaces it with that of a session that
    // is ready. It is asked only when no other panel applies.
    std::optional<QUrl> address = m_tab.url;
    QWidget *kubernetesPanel = panel.isEmpty() ? makeKubernetesPanel(address) : nullptr;
    if (kubernetesPanel)
        panel = static_cast<K8sWebUIContentLayer *>(kubernetesPanel)->title();
    // A cluster web UI that became ready at another address (a forward started again on a
    // new port) loads that one; the page's own navigation is left alone otherwise.
    const auto followReadyAddress = [&](WebPageHost &host) {
        // If the pending address has port 8001 and the session is now ready on 8002, the two
        // differ and the pending one is cleared; loadIfNeeded takes that as a new address and
        // loads it. With equal addresses the page stays where the user took it.
        if (m_state->kubernetesContext() && address && m_state->pendingReloadURL != *address)
            m_state->pendingReloadURL.reset();
        if (address)
            host.loadIfNeeded(*address);
    };
    // m_hostAddress is the address the present view was attached with. A ready address that
    // differs from it calls for a new view even though the title, empty for a page, is the same.
    const bool readyAddressMoved = panel.isEmpty() && m_webView && m_state->kubernetesContext() && address != m_hostAddress;
    // A cluster panel is replaced each time: it has just been made from the latest readiness, and
    // an equal title does not prove that the rest of it is equal.
    if (m_content && panel == m_panelTitle && !kubernetesPanel && !readyAddressMoved) {
        // Another view of the tab may have taken the page meanwhile, so update() claims it back
        // before the address is followed.
        if (panel.isEmpty() && m_host && m_webView) {
            m_host->update(*m_webView);
            followReadyAddress(*m_host);
        }
        return;
    }
    // The page belongs to the tab's state and has to survive, so it is detached before the view,
    // which is m_content here, is deleted.
    if (m_webView)
        m_webView->setPage(nullptr);
    delete m_content;
    // The view has just been deleted as m_content. Cleared, the pointer also says that no page is
    // shown, which the tests above and the destructor rely on.
    m_webView = nullptr;
    m_panelTitle = panel;
    if (panel == u"No URL"_s) {
        m_content = makePanel(u"globe"_s, 44, 1.0, {}, panel, {});
    } else if (panel == u"Tunnel deleted"_s) {
        m_content = makePanel(u"bolt.trianglebadge.exclamationmark.fill"_s, 52, 0.45, panel,
                              u"The SSH tunnel used by this tab was deleted."_s, displayURLText(*m_tab.url));
    } else if (kubernetesPanel) {
        m_content = kubernetesPanel;
    } else if (!panel.isEmpty()) {
        m_content = makePanel(u"bolt.slash.fill"_s, 52, 0.45, panel, u"Start the tunnel to load this endpoint."_s,
                              displayURLText(*m_tab.url));
    } else {
        m_webView = new TabWebView(this);
        WebPageHost &host = WebPageHost::attach(*m_state, m_trustStore, *m_services.tlsProxies, *m_webView,
                                                address.value_or(QUrl()));
        m_host = &host;
        m_hostAddress = address;
        m_content = m_webView;
        // The page outlives its views, and so would the connection made for an earlier one.
        // Without this a failed load would be reported once for each view made so far.
        QObject::disconnect(m_loadWatch);
        if (m_services.webUI && m_state->kubernetesContext())
            m_loadWatch = connect(host.page(), &QWebEnginePage::loadingChanged, this,
                                  &WebWorkspaceView::reportDirectLoadFailure);
        followReadyAddress(host);
    }
    // The content was made as a child of this view; the layout moves it into the content area,
    // which was given a QVBoxLayout by the constructor.
    static_cast<QVBoxLayout *>(m_contentArea->layout())->addWidget(m_content, 1);
    // A widget that joins the content area lies above those already there, so the warning is
    // brought to the front again.
    m_overlay->raise();
}

// Needs m_services.webUI, which is dereferenced below; the constructor calls it, and connects it,
// only when there is one.
void WebWorkspaceView::rebuildChrome()
{
    // The pointer is emptied along with the deletion, so the return for a tab without a context
    // leaves nothing dangling.
    delete std::exchange(m_chrome, nullptr);
    const std::optional<KubernetesWebUIContext> &context = m_state->kubernetesContext();
    if (!context)
        return;
    // Held weakly, the state is not kept alive by the strip's callback. Once the state is gone,
    // the callback answers with an empty address.
    const std::weak_ptr<WebTabState> state = m_state;
    m_chrome = new KubernetesWebUIChrome(
        *context, *m_services.webUI,
        [state] {
            const auto alive = state.lock();
            return alive ? alive->currentURL().value_or(QUrl()) : QUrl();
        },
        m_services.openURL ? m_services.openURL : [](const QUrl &url) { QDesktopServices::openUrl(url); }, this);
    // Position 0 puts the strip above the content area, outside the part the warning covers.
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, m_chrome);
}

// Null has two meanings: the tab is no cluster web UI, or its session is ready. In the second case
// `readyURL` is overwritten with the session's address, and in the others it keeps what the caller
// put in.
QWidget *WebWorkspaceView::makeKubernetesPanel(std::optional<QUrl> &readyURL)
{
    const std::optional<KubernetesWebUIContext> &context = m_state->kubernetesContext();
    if (!m_services.webUI || !context)
        return nullptr;
    // The last readiness outlives a session its kubectl's exit ended, so that failure shows.
    const WebUIReadiness readiness = m_services.webUI->readinessByTabId().value(m_tab.tabId);
    if (readiness.state == WebUIReadiness::Case::ready) {
        readyURL = readiness.url;
        return nullptr;
    }
    const bool direct = context->strategy.kind == WebUIAccessStrategy::Kind::directURL;
    return new K8sWebUIContentLayer(m_tab.tabId, readiness, direct, *m_services.webUI, this);
}

// Passes a load's end on to the cluster session only when it speaks for a failed ingress. The tab
// has to use the direct strategy, and endings that have another explanation are filtered out one
// by one.
void WebWorkspaceView::reportDirectLoadFailure(const QWebEngineLoadingInfo &loading)
{
    const std::optional<KubernetesWebUIContext> &context = m_state->kubernetesContext();
    // A stopped load is no failure in itself, as the user may have stopped it. It counts only when
    // the host says that the load limit ended it.
    const bool timedOut = loading.status() == QWebEngineLoadingInfo::LoadStoppedStatus && m_host
                          && m_host->lastLoadTimedOut();
    // A server's error status is the web UI's own answer, shown as its page: no failed ingress.
    if ((loading.status() != QWebEngineLoadingInfo::LoadFailedStatus && !timedOut)
        || loading.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain || !m_services.webUI || !context
        || context->strategy.kind != WebUIAccessStrategy::Kind::directURL || m_state->tlsFailure())
        return;
    // A page that had begun to show and then failed is that page's end, not a failed ingress.
    if (m_host && m_host->lastFailureCameAfterCommit())
        return;
    // A refused certificate is the warning's to decide, not a failed ingress. A load stopped at
    // the load limit counts as the engine's own time-out.
    const QString target = context->strategy.url.toString();
    const QString message = timedOut ? describeNavigationFailure(QWebEngineLoadingInfo::ConnectionErrorDomain, -7, {}, target)
                                     : describeNavigationFailure(loading.errorDomain(), loading.errorCode(),
                                                                 loading.errorString(), target);
    diagnostic(u"WebView", u"K8s direct-strategy failed \u2014 surfacing to chrome (no auto-fallback): "_s + message);
    // Told on the loop's next turn: the failure rebuilds this tab's content, and with it the
    // page whose signal is still being delivered.
    QMetaObject::invokeMethod(
        this,
        [this, message] {
            // The lambda holds its own copy of the message, as `loading` is gone by then. With
            // `this` as its context, the queued call is dropped when the view is destroyed first.
            if (m_services.webUI)
                m_services.webUI->directLoadFailed(m_tab.tabId, message);
        },
        Qt::QueuedConnection);
}

// Brings the overlay in line with the state. The failure's id decides whether anything changed: a
// signal for the failure already shown returns before the animation is touched, so the fade does
// not start over.
void WebWorkspaceView::showFailure()
{
    const std::optional<TLSFailureInfo> &failure = m_state->tlsFailure();
    const std::optional<QUuid> id = failure ? std::optional(failure->id) : std::nullopt;
    if (id == m_shownFailureId)
        return;
    // Read before m_shownFailureId is overwritten. The overlay's visibility is asked too, because
    // a warning still fading out has no id any more.
    const bool wasShown = m_shownFailureId.has_value() || m_overlay->isVisible();
    // Stored before the animation is stopped or started, since its finished handler reads it to
    // choose between hiding the overlay and keeping it.
    m_shownFailureId = id;
    m_overlayAnimation->stop();
    if (!failure) {
        // Fading out, the card takes no more clicks.
        m_overlay->setEnabled(false);
        // With nothing on screen there is nothing to fade, so the overlay is hidden at once.
        if (!wasShown || !isVisible()) {
            m_overlay->hide();
            return;
        }
        m_overlayFade->setEnabled(true);
        // The fade starts from the opacity reached so far: a warning withdrawn at 0.4 while it
        // fades in goes down from 0.4 and does not flash up to full strength first.
        m_overlayAnimation->setStartValue(m_overlayFade->opacity());
        m_overlayAnimation->setEndValue(0.0);
        m_overlayAnimation->start();
        return;
    }
    m_overlay->setEnabled(true);
    // The second argument enables trusting for a failure that has no fingerprint but can go the
    // proxy route again.
    m_overlay->setFailure(*failure, retriesTheProxy(*failure));
    m_overlay->setGeometry(m_contentArea->rect());
    m_overlay->raise();
    m_overlayFade->setEnabled(true);
    // Set before show(), or the first frame could show the card at full strength. A failure that
    // replaces another one fades in from nothing as well.
    m_overlayFade->setOpacity(0.0);
    m_overlay->show();
    m_overlayAnimation->setStartValue(0.0);
    m_overlayAnimation->setEndValue(1.0);
    m_overlayAnimation->start();
}

bool WebWorkspaceView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_contentArea && event->type() == QEvent::Resize)
        m_overlay->setGeometry(m_contentArea->rect());
    // The filter only looks on: the resize still reaches the content area, whose layout needs it.
    return QWidget::eventFilter(watched, event);
}

void WebWorkspaceView::cancel()
{
    // A copy, because clearing the state's failure below would leave a reference with nothing to
    // give to the audit entry.
    const std::optional<TLSFailureInfo> failure = m_state->tlsFailure();
    // While the approval for a PROD session is open, m_trustPending keeps the other decisions out,
    // so one failure does not get two answers.
    if (!failure || m_trustPending)
        return;
    diagnostic(u"web.debug", u"cancel host=%1:%2"_s.arg(failure->host, QString::number(failure->port)));
    // Cleared before the challenge is released, so a failure that the release itself brought about
    // would not be wiped away here.
    m_state->setTLSFailure(std::nullopt);
    m_state->releaseHeldTLSChallenge(AuthChallengeDisposition::cancelAuthenticationChallenge);
    auditTLSDecision(m_audit, TLSDecision::cancelled, *failure, m_tab.tabId, m_tab.environment);
}

// Refuses the held challenge and hands the address to the desktop. Unlike cancel(), it does not
// clear the failure itself.
void WebWorkspaceView::openExternally()
{
    const std::optional<TLSFailureInfo> failure = m_state->tlsFailure();
    if (!failure || m_trustPending)
        return;
    diagnostic(u"web.debug", u"openExternally host=%1:%2"_s.arg(failure->host, QString::number(failure->port)));
    // The refusal comes before the address is tested, so the held challenge is answered even when
    // the address turns out not to be opened.
    if (m_state->holdsTLSChallenge())
        m_state->releaseHeldTLSChallenge(AuthChallengeDisposition::cancelAuthenticationChallenge);
    // Only web addresses go to the desktop: another scheme could start any handler.
    const QUrl url(failure->urlString, QUrl::StrictMode);
    if (!isWebAddress(url))
        return;
    // Written after the test of the address, so the audit log has no entry for an address that was
    // turned down.
    auditTLSDecision(m_audit, TLSDecision::openedExternally, *failure, m_tab.tabId, m_tab.environment);
    if (m_services.openURL)
        m_services.openURL(url);
    else
        QDesktopServices::openUrl(url);
}

// Asked in two places that have to agree: showFailure enables the trust button by it, and
// trustAndContinue lets a failure without a fingerprint through by it.
bool WebWorkspaceView::retriesTheProxy(const TLSFailureInfo &failure) const
{
    // A failure without a certificate (the proxy could not start) can go the proxy route again
    // when a certificate of that host and port was trusted already: the proxy pins to those.
    return !failure.sha256Fingerprint && !m_state->heldChallengeAcceptsCredential()
           && !m_trustStore.fingerprints(failure.host, failure.port).isEmpty();
}

void WebWorkspaceView::trustAndContinue()
{
    const std::optional<TLSFailureInfo> failure = m_state->tlsFailure();
    // Tested here again and not left to the button, since the state may have changed after the
    // button was enabled.
    if (!failure || m_trustPending || (!failure->sha256Fingerprint && !retriesTheProxy(*failure)))
        return;
    // The task is dropped on purpose: a QCoro task starts at once and runs to its end without
    // anyone holding it.
    runTrust(*failure);
}

// `failure` is taken by value because a coroutine keeps its parameters across a co_await. A
// reference to the state's failure would not hold, as that may be cleared or replaced during the
// wait.
QCoro::Task<> WebWorkspaceView::runTrust(TLSFailureInfo failure)
{
    // The view can be destroyed while the operator is asked. The guarded pointer shows that
    // afterwards, and the shared pointer keeps the state usable in the steps that follow.
    const QPointer<WebWorkspaceView> self(this);
    const std::shared_ptr<WebTabState> state = m_state;
    if (m_tab.isProduction) {
        // Set before the wait: cancel, openExternally and a second trust return early while it is
        // on, and setBusy shows the same on the buttons.
        m_trustPending = true;
        m_overlay->setBusy(true);
        const QString reason = u"Trust the certificate of %1:%2 on a PROD session"_s.arg(failure.host).arg(failure.port);
        const bool approved = co_await m_services.prodGate.approve(reason);
        // No member may be touched before this test, not even to take m_trustPending back, for
        // after the wait `this` may be gone.
        if (!self)
            co_return;
        m_trustPending = false;
        m_overlay->setBusy(false);
        if (!approved) {
            // A refusal is audited too. The failure stays in the state and the warning stays open
            // with the notice, so the operator can still decide otherwise.
            auditTLSDecision(m_audit, TLSDecision::refusedByProdGate, failure, m_tab.tabId, m_tab.environment);
            m_overlay->setNotice(u"Trusting this certificate on a PROD session was not authorised."_s);
            co_return;
        }
        // The warning may have gone or changed while the operator was asked.
        if (!state->tlsFailure() || state->tlsFailure()->id != failure.id)
            co_return;
    }
    const QString upstream = failure.host + u':' + QString::number(failure.port);
    tellTLSStep(u"TLS-CRASH-DIAG-01"_s, u"trustAndContinue ENTRY host="_s + upstream, u"trustAndContinue ENTRY host="_s + upstream);
    tellTLSStep(u"TLS-CRASH-DIAG-02"_s, u"read pendingTLSCompletion BEFORE"_s);
    // A challenge the engine will not let be overridden cannot take the trust: it is refused
    // and the page goes through the proxy, as when the engine gave up before asking.
    const bool hadHeld = state->heldChallengeAcceptsCredential();
    const QString held = hadHeld ? u"true"_s : u"false"_s;
    tellTLSStep(u"TLS-CRASH-DIAG-03"_s, u"read pendingTLSCompletion AFTER hadHeld="_s + held, u"hadHeld="_s + held);
    tellTLSStep(u"TLS-CRASH-DIAG-04"_s, u"trustStore.trust BEFORE"_s);
    // The proxy pins to the stored fingerprints, so this one has to be in the store before a proxy
    // is started below. A failure without one adds nothing and goes by those trusted earlier.
    if (failure.sha256Fingerprint)
        m_trustStore.trust(failure.host, failure.port, *failure.sha256Fingerprint);
    tellTLSStep(u"TLS-CRASH-DIAG-05"_s, u"trustStore.trust AFTER"_s, u"trustStore.trust returned"_s);
    auditTLSDecision(m_audit, TLSDecision::trusted, failure, m_tab.tabId, m_tab.environment);
    tellTLSStep(u"TLS-CRASH-DIAG-06"_s, u"webState.tlsFailure = nil BEFORE"_s);
    state->setTLSFailure(std::nullopt);
    tellTLSStep(u"TLS-CRASH-DIAG-07"_s, u"webState.tlsFailure = nil AFTER"_s, u"tlsFailure cleared"_s);
    // The held load can go on by itself once its challenge is answered, so this path needs no
    // proxy and no new load.
    if (hadHeld) {
        tellTLSStep(u"TLS-CRASH-DIAG-08"_s, u"PATH-1 post-delegate — releaseHeldTLSChallenge BEFORE"_s,
                    u"PATH-1 post-delegate releaseHeldTLSChallenge BEFORE"_s);
        state->releaseHeldTLSChallenge(AuthChallengeDisposition::useCredential);
        state->setSecurityState(WebSecurityState::of(WebSecurityState::Case::operatorTrusted));
        tellTLSStep(u"TLS-CRASH-DIAG-09"_s, u"PATH-1 releaseHeldTLSChallenge AFTER (returned normally)"_s,
                    u"PATH-1 returned normally"_s);
        co_return;
    }
    state->releaseHeldTLSChallenge(AuthChallengeDisposition::cancelAuthenticationChallenge);
    tellTLSStep(u"TLS-CRASH-DIAG-10"_s, u"PATH-2 pre-delegate — activateProxyTransport BEFORE"_s,
                u"PATH-2 pre-delegate activateProxyTransport BEFORE"_s);
    activateProxyTransport(failure);
    tellTLSStep(u"TLS-CRASH-DIAG-11"_s, u"PATH-2 activateProxyTransport AFTER (returned normally)"_s,
                u"PATH-2 returned normally"_s);
}


// Moves the tab to a local proxy for the failure's host and port: gives back the reference to
// another upstream, acquires the new proxy, records it in the state and loads the loopback
// address. If the proxy cannot be had, it puts a new failure into the state and loads nothing.
void WebWorkspaceView::activateProxyTransport(const TLSFailureInfo &failure)
{
    const QString upstream = failure.host + u':' + QString::number(failure.port);
    const QString entry = u"activateProxyTransport ENTRY host="_s + upstream;
    tellTLSStep(u"TLS-CRASH-DIAG-P01"_s, entry, entry);
    const QUrl parsed(failure.urlString, QUrl::StrictMode);
    // Text that does not parse strictly, or is empty, counts as no address. With nothing pending
    // either, the path then falls back to "/".
    const std::optional<QUrl> upstreamURL = parsed.isValid() && !parsed.isEmpty() ? std::optional(parsed) : std::nullopt;
    // A pending address goes before the one in the failure. With none pending, a failure address
    // ending in /ui/login?next=2 gives the path /ui/login.
    const std::optional<QUrl> page = m_state->pendingReloadURL ? m_state->pendingReloadURL : upstreamURL;
    // Only the path goes to the loopback address; query and fragment stay behind.
    const QString path = page ? page->path(QUrl::FullyDecoded) : u"/"_s;
    // The upstream as the failure wrote it: QUrl's own text would undo its escapes.
    tellTLSStep(u"TLS-CRASH-DIAG-P02"_s, u"resolved path='%1' upstreamURL='%2'"_s.arg(
                                            path, upstreamURL ? failure.urlString : u"<nil>"_s));
    OBRETLSProxyManager &proxies = *m_services.tlsProxies;
    // Host and port have to match both: another port on the same host is another upstream with a
    // proxy reference of its own.
    const bool sameUpstream = m_state->proxiedUpstream && m_state->proxiedUpstream->first == failure.host
                              && m_state->proxiedUpstream->second == failure.port;
    if (m_state->proxiedUpstream && !sameUpstream) {
        // The record is emptied as the reference is given back. If the acquire below fails, the
        // state then does not claim a reference it no longer has.
        const auto previous = *std::exchange(m_state->proxiedUpstream, std::nullopt);
        tellTLSStep(u"TLS-CRASH-DIAG-P03"_s, u"releasing previous proxy ref existing=%1:%2"_s.arg(
                                                previous.first, QString::number(previous.second)));
        proxies.release(previous.first, previous.second);
        tellTLSStep(u"TLS-CRASH-DIAG-P04"_s, u"previous proxy released"_s);
    }
    tellTLSStep(u"TLS-CRASH-DIAG-P05"_s, u"OBRETLSProxyManager.acquire BEFORE"_s, u"OBRETLSProxyManager.acquire BEFORE"_s);
    // Comes before the surplus reference is given back below. For a tab already on this upstream
    // its references go from 1 to 2 and back to 1, without touching 0 in between.
    const auto proxy = proxies.acquire(failure.host, failure.port);
    if (!proxy) {
        const QString description = proxy.error().description();
        tellTLSStep(u"TLS-CRASH-DIAG-P09"_s, u"acquire/load CAUGHT error="_s + description,
                    u"caught error="_s + description, true);
        diagnostic(u"web.tls", u"proxy activation FAILED host=%1 error=%2"_s.arg(upstream, description));
        TLSFailureInfo again;
        // A new id makes showFailure take this for another failure and show it. It carries no
        // fingerprint, so trusting is offered again only if retriesTheProxy agrees.
        again.id = QUuid::createUuid();
        again.host = failure.host;
        again.port = failure.port;
        again.urlString = failure.urlString;
        again.category = TLSFailureCategory::other;
        again.reasonText = u"Could not start TLS proxy"_s;
        again.underlying = description;
        // runTrust cleared the failure before it came here, so this is what brings the warning
        // back.
        m_state->setTLSFailure(again);
        return;
    }
    // The tab keeps one reference to its upstream, however often it is activated.
    if (sameUpstream)
        proxies.release(failure.host, failure.port);
    const QString localPort = QString::number((*proxy)->localPort());
    tellTLSStep(u"TLS-CRASH-DIAG-P06"_s, u"OBRETLSProxyManager.acquire AFTER localPort="_s + localPort,
                u"acquire returned localPort="_s + localPort);
    // Recorded only after the acquire succeeded; the next activation compares with it to know
    // which reference the tab holds.
    m_state->proxiedUpstream = std::pair(failure.host, failure.port);
    // The page now comes from the loopback address, so the upstream's own address is kept apart
    // for display. It is empty when the failure's text did not parse.
    m_state->setDisplayUpstreamURL(upstreamURL);
    const QUrl local = (*proxy)->localURL(path);
    // The next activation reads this address first, so a repeated one keeps the path.
    m_state->pendingReloadURL = local;
    m_state->setSecurityState(WebSecurityState::of(WebSecurityState::Case::operatorTrusted));
    diagnostic(u"web.tls", u"activated proxy host=%1 localPort=%2 path=%3"_s.arg(upstream, localPort, path));
    tellTLSStep(u"TLS-CRASH-DIAG-P07"_s,
                u"webState.webView?.load BEFORE localURL=%1 webViewNonNil=%2"_s.arg(
                    local.toString(), m_state->webView ? u"true"_s : u"false"_s),
                u"about to load localURL"_s);
    // Without a control nothing is loaded at this point; the address stays in pendingReloadURL.
    if (m_state->webView)
        m_state->webView->load(local);
    tellTLSStep(u"TLS-CRASH-DIAG-P08"_s, u"webState.webView?.load AFTER"_s, u"load() returned"_s);
}

} // namespace obre

#include "moc_WebWorkspaceView.cpp"
