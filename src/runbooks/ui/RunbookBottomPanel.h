#pragma once

#include "platform/ui/Motion.h"
#include "rdp/ui/RDPTabServices.h"
#include "model/RunbookSSHRetryContext.h"
#include "runbooks/model/RunbookPipeline.h"
#include "runbooks/ui/RunbookSSHSessionPane.h"
#include "runbooks/store/RunbookProjectStore.h"
#include "runbooks/workbench/RunbookWorkspaceState.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace obre {

class WindowModel;
class RunbookChangeCoordinator;
class RunbookExecutionRegistry;

// One tab of the bottom panel's strip: its upper-case title, a count badge from 1 up, and a
// blue rule under the selected one.
class RunbookBottomTabButton : public QAbstractButton {
    Q_OBJECT
public:
    RunbookBottomTabButton(RunbookWorkspaceState::BottomTab tab, QWidget *parent = nullptr);

    RunbookWorkspaceState::BottomTab tab() const { return m_tab; }
    void setState(bool active, qint64 badgeCount);
    bool isActive() const { return m_active; }
    qint64 badgeCount() const { return m_badge; }
    // Partly scrolled out of the strip: drawn as nothing rather than as a cut word.
    void setPartlyHidden(bool partlyHidden);
    bool isPartlyHidden() const { return m_partlyHidden; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    RunbookWorkspaceState::BottomTab m_tab;
    bool m_active = false;
    bool m_hovered = false;
    bool m_partlyHidden = false;
    qint64 m_badge = 0;
};

// The 6-point band above the tab strip that resizes the panel.
class RunbookPanelResizeHandle : public QWidget {
    Q_OBJECT
public:
    explicit RunbookPanelResizeHandle(RunbookDrawerLayoutState &layout, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    RunbookDrawerLayoutState &m_layout;
};

// The resizable panel under the workbench's editor: the resize handle, the tab strip with
// badges and the close button, and the selected tab's pane, made anew each time its tab is
// shown. Its height and whether it shows follow the drawer layout.
class RunbookBottomPanel : public QWidget {
    Q_OBJECT
public:
    struct Stores {
        RunbookWorkspaceState &workspace;
        WindowModel &appState;
        RunbookDrawerLayoutState &layout;
        RunbookExecutionRegistry &registry;
        RunbookChangeCoordinator &changes;
    };

    // What the SSH and RDP tabs show the chosen sessions with; a tab without its services says
    // it is not available.
    struct SessionPanes {
        InteractiveSSHRegistry *sshTerminals = nullptr;
        RunbookSSHSessionPane::TerminalViewFactory terminalViews;
        std::optional<RDPTabServices> rdp;
        // "Retry Step" on the SSH pane, after the pending retry was cleared.
        std::function<void(const RunbookSSHRetryContext &)> onRetry;
    };

    RunbookBottomPanel(Stores stores, std::optional<RunbookProject> project, RunbookPipeline pipeline,
                       QWidget *parent = nullptr);
    ~RunbookBottomPanel() override;
    // How the panel moves when it opens or shuts now.
    const Motion &openMotion() const { return m_open.motion(); }

    void setSessionPanes(SessionPanes panes);

    // The workbench opened another project (or none): the pane is made again for it.
    void setProject(std::optional<RunbookProject> project, RunbookPipeline pipeline);

    const QList<RunbookBottomTabButton *> &tabButtons() const { return m_buttons; }
    QWidget *pane() const { return m_pane; }
    QToolButton *closeButton() const { return m_close; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refreshTabs();
    void revealSelectedTab();
    void hidePartlyShownTabs();
    void showPane();
    void discardPane();
    bool isShut() const;
    void followLayout();
    void applyOpenness();
    QWidget *makePane(RunbookWorkspaceState::BottomTab tab);
    QWidget *makeSSHPane();

    Stores m_stores;
    SessionPanes m_sessionPanes;
    std::optional<RunbookProject> m_project;
    RunbookPipeline m_pipeline;
    QScrollArea *m_tabScroll = nullptr;
    QHBoxLayout *m_tabRow = nullptr; // the tabs, in the scrolling strip
    QToolButton *m_close = nullptr;
    QList<RunbookBottomTabButton *> m_buttons;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_pane = nullptr;
    QList<QPointer<QWidget>> m_discarded; // panes replaced, still to be deleted
    std::optional<QUuid> m_diagramActiveStep;
    std::optional<RunbookWorkspaceState::BottomTab> m_paneTab;
    // 0 closed … 1 open: the panel slides to the layout's height and back; a drag is followed at once.
    MotionValue m_open{Motion::easeInOut(0.18)};
};

} // namespace obre
