#pragma once

#include "kubernetes/webui/KubernetesWebUIContext.h"
#include "kubernetes/webui/WebUIReadiness.h"

#include <QColor>
#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace obre {

class ElidedLabel;
class KubernetesWebUISessions;

// The strip above a cluster web UI's tab: what it shows, the session's readiness as a
// badge, and the port-forward fallback (direct sessions only), reconnect and open in browser.
class KubernetesWebUIChrome : public QWidget {
    Q_OBJECT
public:
    struct BadgeStyle {
        QString word;
        QColor colour;
        QString symbol;
    };
    // No session reads as resolving.
    static BadgeStyle badgeStyle(const std::optional<WebUIReadiness> &readiness);

    // `currentURL` is the page's address; `openURL` hands an address to the desktop.
    KubernetesWebUIChrome(KubernetesWebUIContext context, KubernetesWebUISessions &sessions,
                          std::function<QUrl()> currentURL, std::function<void(const QUrl &)> openURL,
                          QWidget *parent = nullptr);

    QString subtitle() const;
    QString badgeWord() const;
    QToolButton *fallbackButton() const { return m_fallback; }
    QToolButton *reconnectButton() const { return m_reconnect; }
    // The ready address, else the page's; invalid when neither.
    QUrl browserURL() const;
    void openInBrowser();

private:
    void refresh();
    std::optional<WebUIReadiness> readiness() const;

    KubernetesWebUIContext m_context;
    KubernetesWebUISessions &m_sessions;
    std::function<QUrl()> m_currentURL;
    std::function<void(const QUrl &)> m_openURL;
    ElidedLabel *m_subtitle;
    QLabel *m_badgeIcon;
    QLabel *m_badgeWord;
    QWidget *m_badge;
    QToolButton *m_fallback = nullptr;
    QToolButton *m_reconnect;
};

} // namespace obre
