#pragma once

#include "rightcolumn/WebColumnRules.h"
#include "rightcolumn/ui/DashboardBlocks.h"

#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include <memory>

#include <functional>

class QLabel;
class QPushButton;
class QVariantAnimation;
class QVBoxLayout;

namespace obre {

class AppState;
class TunnelManager;
class TunnelsStore;

// The column beside a web tab: the page's address, the local address the embedded browser
// uses, the tunnel that carries it with its live state, the forwarding host, and the actions
// Copy URL, Open in Browser and Open Tunnel Settings.
class WebDashboardPanel : public QWidget {
    Q_OBJECT
public:
    struct Services {
        AppState *appState = nullptr; // required
        TunnelsStore *tunnels = nullptr;
        TunnelManager *tunnelManager = nullptr;
        // Puts the text on the clipboard; the system clipboard when unset.
        std::function<void(const QString &text)> copyText;
    };

    WebDashboardPanel(const QUuid &tabId, Services services, QWidget *parent = nullptr);

    WebColumnInputs inputs() const;
    DashboardViewTab dashboardTab() const { return m_dashboardTab; }
    bool isCopied() const { return m_isCopied; }
    // How far "Copy URL" has eased into its highlight: 0 plain, 1 fully highlighted.
    double copyHighlight() const { return m_copyHighlight; }

    void copyURL();
    // Hands the page's own http or https address to the desktop; any other address is refused.
    void openInBrowser();
    void openTunnelSettings(const QUuid &tunnelId);
    void selectTab(DashboardViewTab tab);

private:
    void render();
    void addEndpoint(QVBoxLayout *column, const WebColumnInputs &in);
    void addTunnel(QVBoxLayout *column, const WebColumnInputs &in);
    void addForwardingHost(QVBoxLayout *column, const WebColumnInputs &in);
    void addActions(QVBoxLayout *column, const WebColumnInputs &in);
    std::optional<TunnelLifecycleState> tunnelState(const QUuid &id) const;
    void setCopied(bool copied);
    void paintCopyHighlight();

    QUuid m_tabId;
    std::shared_ptr<QSet<QString>> m_linkedCollapsed = std::make_shared<QSet<QString>>();
    Services m_services;
    DashboardViewTab m_dashboardTab = DashboardViewTab::overview;
    bool m_isCopied = false;
    double m_copyHighlight = 0.0;
    QVariantAnimation *m_copyFade;
    QPointer<QLabel> m_copyMark;
    QPointer<QLabel> m_copyTitle;
    QVBoxLayout *m_root;
    QPointer<QWidget> m_body;
};

} // namespace obre
