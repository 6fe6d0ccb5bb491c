#pragma once

#include "security/ProdForwardGate.h"
#include "web/WebTabState.h"

#include <QPointer>
#include <QUrl>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QWebEngineLoadingInfo;
class QWebEngineView;

class QGraphicsOpacityEffect;
class QPropertyAnimation;

namespace obre {

class ActiveWebMirror;
class AuditLogStore;
class KubernetesWebUIChrome;
class KubernetesWebUISessions;
class OBRETLSProxyManager;
class TrustedCertificateStore;
class TunnelsStore;
class WebPageHost;
class WebTLSFailureOverlay;

// What a web tab's view needs of its tab.
struct WebTabContent {
    QUuid tabId;
    std::optional<QUrl> url;
    std::optional<QUuid> linkedTunnelId;
    bool tunnelWasDeleted = false;
    bool isProduction = false; // the tab's session is a PROD one
    QString environment;       // its raw environment, for the audit log
};

struct WebWorkspaceServices {
    TrustedCertificateStore *trustStore = nullptr; // required
    AuditLogStore *audit = nullptr;                // required
    OBRETLSProxyManager *tlsProxies = nullptr;     // required: the local TLS proxies of the window
    ActiveWebMirror *mirror = nullptr;             // the window's address bar; none outside a window
    TunnelsStore *tunnels = nullptr;               // none: a linked tunnel counts as running
    KubernetesWebUISessions *webUI = nullptr;      // none: a cluster web UI shows as a plain page
    ProdForwardGate prodGate;
    // Hands an http or https address to the desktop; none: the desktop's default browser.
    std::function<void(const QUrl &)> openURL;
};

// The content of one web tab: the page (or the panel in its place) and, over it, the
// warning of a refused certificate with the operator's decision.
class WebWorkspaceView : public QWidget {
    Q_OBJECT
public:
    WebWorkspaceView(WebTabContent tab, std::shared_ptr<WebTabState> state, WebWorkspaceServices services,
                     QWidget *parent = nullptr);
    ~WebWorkspaceView() override;

    WebTabState &state() const { return *m_state; }
    QWebEngineView *webView() const { return m_webView; }
    WebTLSFailureOverlay *overlay() const { return m_overlay; }
    // The panel shown in place of the page ("No URL", "Tunnel deleted", "Tunnel is stopped"), if any.
    QString panelTitle() const { return m_panelTitle; }
    // The strip of a cluster web UI's tab; none for other tabs.
    KubernetesWebUIChrome *kubernetesChrome() const { return m_chrome; }

    // The three decisions on the shown failure.
    void cancel();
    void openExternally();
    void trustAndContinue();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool retriesTheProxy(const TLSFailureInfo &failure) const;
    void rebuildContent();
    void rebuildChrome();
    // A cluster web UI's content until its address is ready; none once it is (or for other tabs).
    QWidget *makeKubernetesPanel(std::optional<QUrl> &readyURL);
    void reportDirectLoadFailure(const QWebEngineLoadingInfo &loading);
    void showFailure();
    bool linkedTunnelIsRunning() const;
    QWidget *makePanel(const QString &symbol, int symbolSize, double symbolOpacity, const QString &title,
                       const QString &message, const QString &address);
    QCoro::Task<> runTrust(TLSFailureInfo failure);
    // Carries the tab through the loopback TLS proxy to the failure's upstream, which the
    // operator has just trusted: the page loads over plain HTTP from 127.77.x.y.
    void activateProxyTransport(const TLSFailureInfo &failure);

    WebTabContent m_tab;
    std::shared_ptr<WebTabState> m_state;
    WebWorkspaceServices m_services;
    TrustedCertificateStore &m_trustStore;
    AuditLogStore &m_audit;
    QPointer<WebPageHost> m_host;
    QWidget *m_content = nullptr;
    QWebEngineView *m_webView = nullptr;
    // The ready address the cluster web UI's view was made for: another one is shown in a new view.
    std::optional<QUrl> m_hostAddress;
    KubernetesWebUIChrome *m_chrome = nullptr;
    QMetaObject::Connection m_loadWatch;
    // Holds the content below the cluster strip; the certificate warning covers only this.
    QWidget *m_contentArea = nullptr;
    QString m_panelTitle;
    WebTLSFailureOverlay *m_overlay;
    QGraphicsOpacityEffect *m_overlayFade;
    QPropertyAnimation *m_overlayAnimation;
    std::optional<QUuid> m_shownFailureId;
    bool m_trustPending = false;
};

} // namespace obre
