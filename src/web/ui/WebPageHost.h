#pragma once

#include "web/WebTabState.h"

#include <QObject>
#include <QPointer>

class QTimer;
class QWebEngineCertificateError;
class QWebEngineLoadingInfo;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

namespace obre {

class OBRETLSProxyManager;
class TrustedCertificateStore;

// The page of one web tab, kept as a child of the tab's state: views of the tab come and
// go, the loaded page stays. It mirrors the page into the state and decides on refused
// certificates: a certificate the operator trusted on that host and port (the same
// SHA-256) goes on, every other one is held until the operator decides.
class WebPageHost : public QObject, public WebViewControl {
    Q_OBJECT
public:
    // A dead renderer is reloaded at most this many times in a row; a page that loads
    // again resets the count. A page that kills its renderer while it loads would otherwise
    // start a new renderer and load again without end.
    static constexpr int maxCrashReloads = 3;
    // A load that has made no progress for this long is stopped; tests shorten it.
    inline static int loadLimitMs = 60'000;

    // Shows the state's page in `view`, a view of the tab made anew, the page made on first use
    // (to load `url`); from then on the view is the page's delegate.
    static WebPageHost &attach(WebTabState &state, TrustedCertificateStore &trustStore, OBRETLSProxyManager &proxies,
                               QWebEngineView &view, const QUrl &url);
    // The tab's view drawn again: it takes the page back when another view took it.
    void update(QWebEngineView &view);
    // The profile every web tab uses: off the record, nothing kept on disk. Pages the local
    // TLS proxy serves keep their upstream's session cookies under the loopback host, without
    // Secure and for every port; kept on disk they would go, in a later run, to whatever
    // upstream is then served on loopback. Its requests to a local TLS proxy carry that
    // proxy's secret, looked up in the manager the first call gives (the window has one).
    static QWebEngineProfile &profile(OBRETLSProxyManager &proxies);

    WebPageHost(WebTabState &state, TrustedCertificateStore &trustStore, OBRETLSProxyManager &proxies);
    ~WebPageHost() override;

    QWebEnginePage *page() const { return m_page; }
    WebTabState &state() const { return m_state; }
    // Loads the address into a page that has loaded nothing yet, or when the tab was given a new
    // address (its pending one cleared); a page the user took elsewhere stays there.
    void loadIfNeeded(const QUrl &url);
    int crashReloads() const { return m_crashReloads; }
    // Whether the last load was stopped because it ran past the load limit.
    bool lastLoadTimedOut() const { return m_timedOut; }
    // Whether the last failed load had shown its address (a page had begun) before it failed.
    bool lastFailureCameAfterCommit() const { return m_failedAfterCommit; }

    void load(const QUrl &url) override;
    void stopLoading() override;
    void reload() override;
    void goBack() override;
    void goForward() override;

private:
    QString tab() const;
    // The view showing the page: the delegate the lines name, "nil" while no view shows it.
    QString coordinator() const;
    void onCertificateError(const QWebEngineCertificateError &error);
    void onLoadStarted();
    void onLoadFinished(bool ok);
    void onRendererGone();
    void onLoadFailed(const QWebEngineLoadingInfo &info);
    void tellChallenge(const QUrl &url, const QString &method, const QString &realm, bool hasTrust);
    void probeCookieStore(const QString &phase);
    void deriveSecurity(WebSecurityState::Phase phase);
    // The page's own title: empty for a page that has none.
    QString documentTitle() const;

    WebTabState &m_state;
    TrustedCertificateStore &m_trustStore;
    QWebEnginePage *m_page;
    QTimer *m_loadLimit;
    int m_crashReloads = 0;
    bool m_committed = false; // the current load has shown its address
    bool m_failedAfterCommit = false;
    bool m_timedOut = false;
};

} // namespace obre
