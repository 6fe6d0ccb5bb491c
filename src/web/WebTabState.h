#pragma once

#include "kubernetes/webui/KubernetesWebUIContext.h"
#include "web/OBRETLSProxyManager.h"
#include "web/TLSFailureInfo.h"
#include "web/WebSecurityState.h"

#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>
#include <utility>

namespace obre {

// The page view of a web tab, as the tab's state drives it.
class WebViewControl {
public:
    virtual ~WebViewControl() = default;
    virtual void stopLoading() = 0;
    virtual void reload() = 0;
    // Views without a page history ignore these.
    virtual void goBack() {}
    virtual void goForward() {}
    // Loads another address into the page.
    virtual void load(const QUrl &) {}
};

// One step of a TLS decision: the diagnostic line, and, when `console` is given, the same tag
// with that text in the console log (security).
void tellTLSStep(const QString &tag, const QString &text, const QString &console = {}, bool warning = false);

// How a held TLS server-trust challenge is answered.
enum class AuthChallengeDisposition {
    useCredential,
    performDefaultHandling,
    cancelAuthenticationChallenge,
    rejectProtectionSpace
};

// The certificates accepted when a challenge is answered with a credential.
struct ServerTrustCredential {
    QList<QSslCertificate> chain;
};

// The observable state of one web tab; compared by identity.
class WebTabState : public QObject {
    Q_OBJECT
public:
    using ChallengeCompletion = std::function<void(AuthChallengeDisposition, std::optional<ServerTrustCredential>)>;

    explicit WebTabState(QObject *parent = nullptr);
    ~WebTabState() override;

    const std::optional<QUrl> &currentURL() const { return m_currentURL; }
    void setCurrentURL(const std::optional<QUrl> &url);
    bool canGoBack() const { return m_canGoBack; }
    void setCanGoBack(bool value);
    bool canGoForward() const { return m_canGoForward; }
    void setCanGoForward(bool value);
    bool isLoading() const { return m_isLoading; }
    void setLoading(bool value);
    const WebSecurityState &securityState() const { return m_securityState; }
    void setSecurityState(const WebSecurityState &state);
    const std::optional<QUrl> &displayUpstreamURL() const { return m_displayUpstreamURL; }
    void setDisplayUpstreamURL(const std::optional<QUrl> &url);
    // The title of the page last loaded; empty when it has none.
    const QString &pageTitle() const { return m_pageTitle; }
    void setPageTitle(const QString &title);

    // The refused certificate the tab shows a warning for.
    const std::optional<TLSFailureInfo> &tlsFailure() const { return m_tlsFailure; }
    void setTLSFailure(const std::optional<TLSFailureInfo> &failure);
    // The address the page is (re)loaded from.
    std::optional<QUrl> pendingReloadURL;

    // The tab's page view; absent until it exists. Set and cleared by the view.
    WebViewControl *webView = nullptr;
    // The tab this state belongs to, for the page's diagnostic lines.
    QUuid tabId;
    bool hasLoadedSuccessfully = false;
    // The loopback TLS proxy the tab holds: upstream host and port.
    std::optional<std::pair<QString, int>> proxiedUpstream;

    // The cluster web UI the tab shows, if it shows one.
    const std::optional<KubernetesWebUIContext> &kubernetesContext() const { return m_kubernetesContext; }
    void setKubernetesContext(const std::optional<KubernetesWebUIContext> &context);

    bool isInvalidated() const { return m_isInvalidated; }
    const QString &invalidationReason() const { return m_invalidationReason; }
    // The page can no longer be shown (its tunnel is gone): stops loading, cancels a held
    // TLS challenge and releases the loopback proxy the tab holds.
    void invalidate(const QString &reason, OBRETLSProxyManager &proxies = OBRETLSProxyManager::shared());

    // Keeps the completion of a TLS server-trust challenge, with the credential prepared from its
    // certificates, until it is answered. A challenge the engine will not let be overridden takes
    // no credential: answering it only refuses.
    void holdTLSChallenge(ChallengeCompletion completion, std::optional<ServerTrustCredential> credential,
                          bool acceptsCredential = true);
    bool holdsTLSChallenge() const { return bool(m_heldChallenge); }
    bool heldChallengeAcceptsCredential() const { return m_heldChallenge && m_heldAcceptsCredential; }
    // Answers a held challenge, with the given credential or else the held one; nothing when
    // none is held.
    void releaseHeldTLSChallenge(AuthChallengeDisposition disposition,
                                 std::optional<ServerTrustCredential> credential = std::nullopt);

signals:
    void currentURLChanged();
    void canGoBackChanged();
    void canGoForwardChanged();
    void isLoadingChanged();
    void navigationEnded(bool succeeded); // a load of the page ended, with or without a page
    void securityStateChanged();
    void displayUpstreamURLChanged();
    void pageTitleChanged();
    void kubernetesContextChanged();
    void tlsFailureChanged();
    void invalidated();

private:
    std::optional<QUrl> m_currentURL;
    bool m_canGoBack = false;
    bool m_canGoForward = false;
    bool m_isLoading = false;
    WebSecurityState m_securityState;
    std::optional<QUrl> m_displayUpstreamURL;
    QString m_pageTitle;
    ChallengeCompletion m_heldChallenge;
    std::optional<ServerTrustCredential> m_heldCredential;
    bool m_heldAcceptsCredential = true;
    std::optional<TLSFailureInfo> m_tlsFailure;
    std::optional<KubernetesWebUIContext> m_kubernetesContext;
    bool m_isInvalidated = false;
    QString m_invalidationReason;
};

} // namespace obre
