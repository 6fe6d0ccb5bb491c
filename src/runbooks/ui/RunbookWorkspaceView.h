#pragma once

#include "platform/ui/Motion.h"
#include "runbooks/ui/RunbookBottomPanel.h"
#include "runbooks/ui/RunbooksV2Root.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QShortcut;
class QStackedLayout;

namespace obre {

class WindowModel;
class RunbookBottomPanel;
class RunbookChangeCoordinator;
class RunbookColumnRail;
class RunbookColumnScrim;
class RunbookCommandPalette;
class MonacoHostStore;
class RunbookDrawerLayoutState;
class RunbookExecutionRegistry;
class RunbookProjectStore;
class RunbookSearchIndex;
class RunbookTargetsPanel;
class RunbookWorkbenchActionBar;
class RunbookWorkbenchModel;
class RunbookWorkspaceState;

// The runbook workbench: the explorer on the left, the editor area (welcome page, editor tabs,
// new-runbook page or a change's review), the action bar and the bottom panel under it, and
// the targets column on the right; over it the command palette, the search over every runbook
// and the language picker. Too narrow for both side columns, it folds them to rails and shows
// one at a time over the editor. The open pipeline and the targets of an open review live in its
// model.
class RunbookWorkspaceView : public QWidget {
    Q_OBJECT
public:
    struct Services {
        WindowModel *appState = nullptr;                    // required
        RunbookWorkspaceState *workspace = nullptr;      // required
        RunbookDrawerLayoutState *layout = nullptr;      // required
        RunbookProjectStore *projects = nullptr;         // required
        RunbookExecutionRegistry *registry = nullptr;    // required
        RunbookChangeCoordinator *coordinator = nullptr; // required
        MonacoHostStore *editors = nullptr;              // required: the step scripts' editor
        // The bottom panel's SSH and RDP tabs; its `onRetry` is the workbench's own.
        RunbookBottomPanel::SessionPanes sessionPanes;
    };

    static constexpr int defaultExplorerWidth = 240;
    static constexpr int minExplorerWidth = 220;
    static constexpr int maxExplorerWidth = 420;
    static constexpr int targetsWidth = 240;
    // Narrower than both side columns at their least and this for the editor, the columns fold
    // to rails and unfold over the editor one at a time.
    static constexpr int minEditorWidth = 480;
    static constexpr int narrowBelow = minExplorerWidth + 5 + targetsWidth + minEditorWidth;

    RunbookWorkspaceView(Services services, RunbooksV2Root::LaunchCallback onLaunch, QWidget *parent = nullptr);
    ~RunbookWorkspaceView() override;

    RunbookWorkbenchModel &model() const { return *m_model; }
    // The page filling the editor area: "newRunbook", "changeReview", "editor" or "welcome".
    QString currentPage() const { return m_pageKey.section(u':', 0, 0); }
    QWidget *page() const { return m_page; }
    RunbookWorkbenchActionBar *actionBar() const { return m_actionBar; }
    RunbookTargetsPanel *targetsPanel() const { return m_targets; }
    // The rails the side columns fold to in a narrow workbench (hidden otherwise).
    RunbookColumnRail *explorerRail() const { return m_explorerRail; }
    RunbookColumnRail *targetsRail() const { return m_targetsRail; }
    RunbookBottomPanel *bottomPanel() const { return m_bottom; }
    QWidget *explorer() const { return m_explorer; }
    RunbookCommandPalette *palette() const { return m_palette; }
    QWidget *globalSearch() const { return m_globalSearch; }
    QWidget *languagePicker() const { return m_languagePicker; }
    // The sheet asking for the run's input values, while it is open.
    QWidget *runInputsSheet() const { return m_inputsSheet; }
    RunbookSearchIndex &searchIndex() const { return *m_searchIndex; }
    int explorerWidth() const { return m_explorerWidth; }
    void setExplorerWidth(int width);

    // The widget the global search and the language picker cover, beside the overlays it holds
    // already (the frame's quick open): they lie above those, the language picker topmost.
    // None: the workbench itself.
    void setOverlayHost(QWidget *host);

    void showNewRunbookPage();
    void closeOverlay();
    // A step over SSH waits for a new login: open its runbook, choose its session and show the
    // SSH tab, whose pane offers the retry. A session that is gone drops the request.
    void applyPendingSSHRetry();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void installShortcuts();
    void followProject();
    void followState();
    void showPage();
    void followLayout();
    void slideTargets();
    void followWidth();
    void foldColumns(bool folded);
    void placeUnfolded();
    void followOverlays();
    QWidget *overlayHost() const { return m_overlayHost ? m_overlayHost.data() : const_cast<RunbookWorkspaceView *>(this); }
    void restackOverlays();
    void retryStep(const RunbookSSHRetryContext &context);
    void askRunInputs(bool dryRun);
    QWidget *makePage(const QString &key);

    Services m_services;
    RunbooksV2Root::LaunchCallback m_onLaunch; // kept for the run views; runs show in the bottom panel
    RunbookWorkbenchModel *m_model = nullptr;
    QHBoxLayout *m_row = nullptr;
    QWidget *m_explorer = nullptr;
    QWidget *m_resizeHandle = nullptr;
    RunbookColumnRail *m_explorerRail = nullptr;
    RunbookColumnRail *m_targetsRail = nullptr;
    RunbookColumnScrim *m_scrim = nullptr;
    bool m_folded = false;            // the side columns are out of the row, on rails
    QList<QShortcut *> m_foldKeys;    // Escape in the explorer, in the targets column
    QWidget *m_editorArea = nullptr;
    QStackedLayout *m_pages = nullptr;
    QWidget *m_page = nullptr;
    QString m_pageKey;
    RunbookWorkbenchActionBar *m_actionBar = nullptr;
    QWidget *m_bottomSeparator = nullptr;
    RunbookBottomPanel *m_bottom = nullptr;
    RunbookTargetsPanel *m_targets = nullptr;
    MotionValue m_targetsOpen{Motion::easeInOut(0.18)}; // the targets panel slides in and out
    RunbookCommandPalette *m_palette = nullptr;
    RunbookSearchIndex *m_searchIndex = nullptr;
    QPointer<QWidget> m_overlayHost;
    QPointer<QWidget> m_globalSearch;
    QPointer<QWidget> m_languagePicker;
    QPointer<QWidget> m_inputsSheet;
    int m_explorerWidth = defaultExplorerWidth;
};

} // namespace obre
