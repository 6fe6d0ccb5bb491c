#pragma once

#include "kubernetes/ui/drawer/K8sYamlPanel.h"
#include "kubernetes/workspace/K8sDrawerLayout.h"
#include "platform/ui/Motion.h"

#include <QToolButton>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QButtonGroup;
class QLabel;
class QTextEdit;
class QStackedWidget;

namespace obre {

class K8sDebugLog;
class K8sInspectorStore;
class K8sOperations;
class K8sLogStreamer;
class KubernetesExecPanel;
class PodExecViewModel;
class KubernetesLogsPanel;
class KubernetesPortForwardManager;
class KubernetesAPIClient;
class KubernetesStore;
class MonacoHostStore;
class YAMLDocumentCache;

// The strip over the drawer that resizes it: a thin bar with five grip dots, blue while the
// pointer is over it.
class DrawerResizeHandle : public QWidget {
    Q_OBJECT
public:
    explicit DrawerResizeHandle(QWidget *parent = nullptr);

    bool isHovered() const { return m_hovered; }
    // The bar's and the dots' colours as drawn now (they move there in 0.1 s).
    QColor barColor() const { return m_bar.color(); }
    QColor dotColor() const { return m_dots.color(); }

signals:
    void dragged(double anchorY, double currentY);
    void dragEnded();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setHovered(bool hovered);

    std::optional<double> m_anchorY;
    bool m_hovered = false;
    MotionValue m_bar{Motion::easeInOut(0.1)};
    MotionValue m_dots{Motion::easeInOut(0.1)};
};

// "N forwarded" with a green dot, on a faint green capsule: the port forwards running now.
class K8sForwardedBadge : public QWidget {
    Q_OBJECT
public:
    explicit K8sForwardedBadge(QWidget *parent = nullptr);

    void setCount(qsizetype count);
    QString text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};

// One tab of the drawer's tab bar: icon and title, blue with a top bar while active, a faint
// white fill easing in under the pointer while inactive.
class K8sDrawerTabButton : public QToolButton {
    Q_OBJECT
public:
    explicit K8sDrawerTabButton(K8sDrawerTab tab, QWidget *parent = nullptr);

    // How far the hover fill has come in, 0 to 1.
    double hoverFill() const { return m_hover.number(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QFont titleFont() const;

    K8sDrawerTab m_tab;
    MotionValue m_hover{Motion::easeOut(0.12)};
};

// The dock under the workspace's content: Activity, Logs, Exec, YAML, Events, Port Forwards
// and Debug. It owns the log stream of the inspected pod: closing the drawer (or the tab)
// ends it, and so does the Exec tab's shell.
class K8sBottomDrawer : public QWidget {
    Q_OBJECT
public:
    struct Services {
        KubernetesStore *store = nullptr;
        K8sInspectorStore *inspector = nullptr;
        KubernetesPortForwardManager *portForwards = nullptr;
        // The API client of a connected cluster; null when it is not connected.
        std::function<KubernetesAPIClient *(const QUuid &clusterId)> client;
        K8sYamlPanel::TypedConfirmation confirm;
        // Where YAML applies go (confirmation, PROD gate, audit); `confirm` and a plain
        // write when null.
        KubernetesActionService *actions = nullptr;
        // Whether the cluster is a production one (YAML writes then ask first).
        std::function<bool(const QUuid &clusterId)> isProduction;
        // The tab and height the drawer starts from and keeps; the drawer's own when null.
        DrawerLayoutState *state = nullptr;
        // The cluster operations of every cluster (Activity) and the debug log (Debug); an
        // empty log of the drawer's own when null.
        K8sOperations *operations = nullptr;
        K8sDebugLog *debugLog = nullptr;
        // The fetched YAML texts shared with the YAML tabs; none kept when null.
        YAMLDocumentCache *yamlDocuments = nullptr;
        // Keeps the YAML editor's page for the run; a page of the drawer's own when null.
        MonacoHostStore *editorHosts = nullptr;
        // Opens the shown YAML in a workspace tab with the given text; no button without it.
        std::function<void(const K8sWrite &object, const QString &text)> openYamlTab;
        // Opens an address in the user's browser; the desktop's handler when empty.
        std::function<void(const QUrl &)> openUrl;
    };

    K8sBottomDrawer(const QUuid &clusterId, Services services, QWidget *parent = nullptr);
    ~K8sBottomDrawer() override;

    void selectTab(K8sDrawerTab tab);
    K8sDrawerTab tab() const;
    const DrawerLayoutState &state() const { return m_state; }
    K8sLogStreamer *logStreamer() const { return m_logs; }
    KubernetesLogsPanel *logsPanel() const { return m_logsPanel; }
    KubernetesExecPanel *execPanel() const { return m_execPanel; }
    PodExecViewModel *execViewModel() const { return m_execVM; }
    QTextEdit *logView() const;
    K8sYamlPanel *yamlPanel() const { return m_yaml; }
    // Closes the YAML shown (the YAML panel's Close, or its text handed to a tab): the panel
    // forgets it and the drawer goes back to the tab it showed before.
    void endYamlSession();
    // Makes the inspected object's YAML the store's YAML session, replacing the one before
    // (the inspector's YAML and the row menu's Edit); false without an inspected object.
    bool adoptInspected();
    QWidget *page(K8sDrawerTab tab) const;
    DrawerResizeHandle *resizeHandle() const { return m_handle; }
    // Shown while any port forward runs.
    K8sForwardedBadge *forwardedBadge() const { return m_forwarded; }
    // Starts following the inspected pod's log (nothing without a pod or a connection).
    void startLogStream();

private:
    // Shows the tab and marks it in the bar, without the reactions of a change of tab.
    void showTab(K8sDrawerTab tab);
    void inspectedChanged();
    // The YAML tab shows the store's YAML session of this cluster when there is one, else it
    // takes the inspected object's YAML as the session.
    void showYamlOfInspected();
    void yamlSessionChanged();
    bool hasYamlSession() const;
    void showYamlSession();
    // The Logs and Exec tabs show the inspected pod's containers, the first one chosen, or
    // with `keepChoice` the one chosen before when this pod has it.
    void showLogsOfInspected(bool keepChoice = false);
    QString inspectedPodName() const;

    QUuid m_clusterId;
    Services m_services;
    DrawerLayoutState m_ownState;
    DrawerLayoutState &m_state;
    K8sLogStreamer *m_logs;
    DrawerResizeHandle *m_handle;
    QButtonGroup *m_tabs;
    K8sForwardedBadge *m_forwarded;
    QStackedWidget *m_pages;
    KubernetesLogsPanel *m_logsPanel;
    QStackedWidget *m_logsPage;
    PodExecViewModel *m_execVM; // the Exec tab's shell lives as long as the drawer
    KubernetesExecPanel *m_execPanel;
    QStackedWidget *m_execPage;
    K8sYamlPanel *m_yaml;
    K8sDrawerTab m_beforeYaml = K8sDrawerTab::activity;
    QUuid m_shownSession; // the YAML session the YAML tab shows, null for none
    QString m_shownSessionPath; // and its object's path
    bool m_shownSessionCreate = false;
    std::optional<QString> m_shownSessionTemplate; // a create form's template
    std::optional<double> m_anchorHeight;
    QString m_lastPod;
};

} // namespace obre
