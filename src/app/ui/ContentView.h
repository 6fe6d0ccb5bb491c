#pragma once

#include "app/WorkspaceLayers.h"
#include "app/ui/TerminalStackView.h"
#include "platform/ui/DismissableModal.h"
#include "model/WorkspaceTab.h"
#include "terminal/ui/TerminalTabView.h"

#include <QHash>
#include "platform/ui/Motion.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QBoxLayout;
class QLabel;

namespace obre {

class ActivityRail;
class AppState;
class AppTitleBar;
class MenuBarCommandsObserver;
class OBREIdentityState;
class TabLayer;

// The main window's content while the user is signed in: title bar, left column (activity
// rail and the section's sidebar), the workspace column (toolbar group, workspace stack with
// the dashboard panel, console) and the window's overlays and modals. It owns the window's
// AppState: when the content goes (sign-out), the model and every terminal go with it.
class ContentView : public QWidget {
    Q_OBJECT
public:
    // 0 (shut) … 1 (open): how far the right column has opened.
    const MotionValue &dashboardReveal() const { return m_dashboardReveal; }
    struct Options {
        TerminalStackView::PaneFactory paneFactory; // none: a placeholder pane per terminal
        std::function<void()> openSettings;
    };

    ContentView(std::unique_ptr<AppState> appState, OBREIdentityState *identity, Options options,
                QWidget *parent = nullptr);
    ~ContentView() override;

    AppState &appState() const { return *m_appState; }
    TerminalStackView &terminalStack() const { return *m_terminalStack; }
    const WorkspaceLayers &layers() const { return m_layers; }

    const std::optional<QUuid> &selectedK8sClusterId() const { return m_selectedK8sClusterId; }
    bool isGlobalSearchOpen() const { return m_isGlobalSearchOpen; }
    bool showSessionBookmarksBar() const;

    // Window shortcuts (also reachable from tests).
    void refreshSelectedTabShortcut();
    void toggleSidebarShortcut();
    void toggleDashboardShortcut();
    void openGlobalSearchShortcut();
    void selectTabAt(int index);

    // Navigation kept in step with the model.
    void closeSplitOnSectionChange(SidebarSection section);
    void syncClusterSelection(const std::optional<QUuid> &tabId);
    void pruneClusterSelection();
    void handleNavigationRequests();
    void handleConnectivitySelection();
    void handlePendingYAMLTabRequest();
    void selectCluster(const std::optional<QUuid> &clusterId);

    void hideDashboardWhenNarrow(int width);

    // Re-reads the model and shows the layers it asks for.
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *makeTerminalPane(const Session &session, QWidget *parent);
    TerminalTabView::Inputs terminalTabInputs(const QUuid &sessionId, bool active, bool visible) const;
    void buildChrome();
    void connectModel();
    void refreshLeftColumn();
    void placeLeftEdge();
    void refreshWorkspace();
    void refreshOverlays();
    void placeOverlays();
    // The session forms and the import wizards, bottom to top.
    std::array<QWidget *, 5> modals() const;
    void setSectionContent(SectionContent content);
    const WorkspaceTab *sectionContentTab(SectionContent content) const;
    void setSidebarPanel(SidebarSection section);
    void windowDidAppear();
    void focusSelectedTerminal();
    bool hasSelectedTunnelRecord() const;

    std::unique_ptr<AppState> m_appState;
    OBREIdentityState *m_identity;
    Options m_options;
    // What the window's terminal tabs work with; they share one glyph cache.
    TerminalServices m_terminalServices;
    MenuBarCommandsObserver *m_menuObserver = nullptr;

    std::optional<QUuid> m_selectedK8sClusterId;
    bool m_isGlobalSearchOpen = false;
    bool m_appeared = false;
    WorkspaceLayers m_layers;

    AppTitleBar *m_titleBar = nullptr;
    ActivityRail *m_rail = nullptr;
    QWidget *m_leftColumn = nullptr;
    QWidget *m_leftEdge = nullptr;
    QWidget *m_sidebarColumn = nullptr;
    QLabel *m_sidebarTitle = nullptr;
    QBoxLayout *m_sidebarPanelLayout = nullptr;
    QPointer<QWidget> m_sidebarPanel;
    std::optional<SidebarSection> m_sidebarPanelSection;

    QWidget *m_toolbarGroup = nullptr;
    QWidget *m_bookmarksBar = nullptr;
    QWidget *m_workspaceStack = nullptr;
    TerminalStackView *m_terminalStack = nullptr;
    QList<TabLayer *> m_tabLayers; // one per placement that keeps a view per tab
    QPointer<QWidget> m_webView;
    std::optional<QUuid> m_webViewTabId;
    // What the web view was made from of its tab: its address and its tunnel.
    std::optional<WebTabData> m_webViewTabData;
    QPointer<QWidget> m_sectionContent;
    QPointer<QWidget> m_closingWizard; // a picture of the closed tunnel wizard while it fades
    bool m_showsTunnelWizard = false;  // the section content is the wizard (also once its kind is reset)
    std::optional<SectionContent> m_sectionContentKind;
    std::optional<QUuid> m_sectionContentTabId; // the tab whose view the content is
    QWidget *m_dashboardBeside = nullptr;
    // The right column opens and closes with a spring when it is shown or hidden on purpose;
    // other changes (another tab) put it in place at once.
    MotionValue m_dashboardReveal{Motion::spring(0.25, 0.825)};
    bool m_dashboardToggled = false;
    DashboardPlacement m_dashboardPlacement = DashboardPlacement::none;
    bool m_dashboardOverlays = false; // lies over the stack's trailing edge, out of the row
    bool m_dashboardMoveQueued = false;
    // Opened by the user since it was last hidden (the panel shown from the start was not).
    bool m_dashboardOpened = false;
    bool m_dashboardFolded = false; // visible in the model, but folded away for want of room
    QBoxLayout *m_dashboardRow = nullptr;
    void followDashboardReveal();
    bool dashboardAsked() const;
    void followDashboardCover(QWidget *gate) const;
    QWidget *m_consolePanel = nullptr;

    QWidget *m_sidebarFooter = nullptr;
    QPointer<QWidget> m_globalSearch;
    QPointer<QWidget> m_createModal;
    QPointer<QWidget> m_editModal;
    QPointer<QWidget> m_kubernetesImportModal;
    QPointer<QWidget> m_sshImportModal;
    QPointer<QWidget> m_screenshotImportModal;
};

} // namespace obre
