#include "runbooks/ui/RunbooksModule.h"

#include "modules/SidebarSections.h"
#include "modules/ViewKeys.h"
#include "modules/ui/ViewRegistry.h"
#include "modules/ProgramServices.h"
#include "runbooks/health/RunbookHealthChecks.h"
#include "identity/IdentityState.h"
#include "kubernetes/store/KubernetesStore.h"
#include "rdp/ui/RDPModule.h"
#include "runbooks/drivers/RunbookDriverRegistry.h"
#include "runbooks/drivers/TerminalRunbookDriver.h"
#include "runbooks/execution/RunbookChangeCoordinator.h"
#include "runbooks/execution/RunbookExecutionRegistry.h"
#include "runbooks/legacy/RunbookExecutor.h"
#include "runbooks/store/RunbookProjectStore.h"
#include "runbooks/ui/RunbookAppActions.h"
#include "runbooks/ui/RunbookStatusBar.h"
#include "runbooks/ui/RunbookTitleBarTabStrip.h"
#include "runbooks/ui/RunbookWorkbenchFrame.h"
#include "runbooks/ui/RunbookWorkspaceView.h"
#include "runbooks/ui/RunbooksV2Root.h"
#include "runbooks/ui/RunbooksV2Sidebar.h"
#include "runbooks/workbench/RunbookTargetEntries.h"
#include "runbooks/workbench/RunbookWorkbenchModel.h"
#include "runbooks/workbench/RunbookWorkspaceState.h"
#include "security/InteractiveSSHRegistry.h"
#include "terminal/TerminalSession.h"
#include "terminal/ui/PasswordAwareTerminalView.h"
#include "terminal/ui/TerminalLauncher.h"
#include "terminal/ui/TerminalRemoteFeatures.h"
#include "window/WindowModel.h"

#include <QLabel>
#include <QPointer>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

// Runbook changes are opened and approved as the signed-in identity, with its role in the
// organisation; nobody signed in: as this computer's user.
std::optional<RunbookReviewer> runbookReviewer(const OBREIdentityState &identity)
{
    const OBREIdentitySession *session = identity.session();
    if (!session)
        return std::nullopt;
    RunbookReviewer reviewer;
    reviewer.person.macUsername = session->user.email;
    if (!session->user.displayName.isEmpty())
        reviewer.person.displayName = session->user.displayName;
    reviewer.person.email = session->user.email;
    if (const auto role = session->role())
        reviewer.role = toRaw(*role);
    return reviewer;
}

// The workbench's SSH and RDP tabs over the window's shared terminals and RDP services.
RunbookBottomPanel::SessionPanes runbookSessionPanes(WindowModel &model)
{
    RunbookBottomPanel::SessionPanes panes;
    panes.sshTerminals = model.services().interactiveSSH;
    const TerminalServices terminals{model.services().terminalPreferences, model.services().credentials, nullptr};
    panes.terminalViews = [terminals](const std::shared_ptr<InteractiveSSHSession> &live,
                                      QWidget *parent) -> QWidget * {
        auto *terminal = live && live->terminal ? dynamic_cast<TerminalSession *>(live->terminal->object()) : nullptr;
        if (!terminal)
            return new QLabel(u"This terminal cannot be shown."_s, parent);
        PasswordAwareTerminalView *view = makeTerminalView(*terminal, storedTerminalFontSize(), terminals, parent);
        // The pane's terminal answers sudo prompts as a tab's does, for the saved SSH session it
        // was opened for; the save offer shows over the pane's latest view.
        if (terminals.credentials)
            sudoPromptFiller(*terminal, terminal->credentialSession(), *terminals.credentials,
                             [view = QPointer<QWidget>(view)] { return view.data(); });
        return view;
    };
    if (model.services().rdpSessions)
        panes.rdp = windowRDPServices(model);
    return panes;
}

void addViews(ViewRegistry &r, WindowModelOf windowModel)
{
    r.add(ViewKey::runbooksV2Sidebar, [windowModel](const WorkspaceTab *tab, QWidget *parent) -> QWidget * {
        WindowModel *state = windowModel.window(parent);
        if (!state || !state->services().runbookProjects || !state->services().runbookRuns)
            return ViewRegistry::placeholder(ViewKey::runbooksV2Sidebar)(tab, parent);
        return new RunbooksV2Sidebar(state->navigation(), *state->services().runbookProjects,
                                     *state->services().runbookRuns, parent);
    });
    // Without the runbook stores the title bar leaves the strip's place to its stretch.
    r.add(ViewKey::runbookTitleBarTabStrip, [windowModel](auto *, QWidget *parent) -> QWidget * {
        WindowModel *state = windowModel.window(parent);
        if (!state || !state->services().runbookProjects || !state->services().runbookWorkspace)
            return nullptr;
        return new RunbookTitleBarTabStrip(state->navigation(), *state->services().runbookWorkspace,
                                           *state->services().runbookProjects, parent);
    });
    r.add(ViewKey::runbooksV2Root, [windowModel](const WorkspaceTab *tab, QWidget *parent) -> QWidget * {
        WindowModel *state = windowModel.window(parent);
        if (!state || !state->services().runbookProjects || !state->services().runbookRuns
            || !state->services().runbookChanges || !state->services().editorHosts
            || !state->services().runbookWorkspace || !state->services().runbookDrawerLayout)
            return ViewRegistry::placeholder(ViewKey::runbooksV2Root)(tab, parent);
        const RunbookLiveRunView::Services services{state->services().runbookRuns, state->services().runbookProjects,
                                                    &state->navigation()};
        return new RunbooksV2Root(
            services,
            [state, services](RunbooksV2Root::LaunchCallback onLaunch, QWidget *p) {
                RunbookWorkspaceView::Services workbench{state,
                                                         state->services().runbookWorkspace,
                                                         state->services().runbookDrawerLayout,
                                                         services.projects,
                                                         services.registry,
                                                         state->services().runbookChanges,
                                                         state->services().editorHosts,
                                                         runbookSessionPanes(*state)};
                auto *view = new RunbookWorkspaceView(std::move(workbench), std::move(onLaunch), nullptr);
                auto *frame = new RunbookWorkbenchFrame(
                    view,
                    {state->services().runbookWorkspace, &state->navigation(), services.projects, services.registry},
                    p);
                // The search over every runbook and the language picker cover the status bar
                // too, above the frame's quick open.
                view->setOverlayHost(frame);
                // The status bar counts the workbench's working copy, unsaved edits included.
                QObject::connect(&view->model(), &RunbookWorkbenchModel::pipelineChanged, frame,
                                 [frame, view] { frame->statusBar()->setPipeline(view->model().pipeline()); });
                frame->statusBar()->setPipeline(view->model().pipeline());
                return frame;
            },
            parent);
    });
}

class RunbooksRun final : public ModuleRun {
public:
    void addServices(ModuleContext &context) override
    {
        // Changes an earlier launch left open run on their targets as the window's inventory and
        // the saved clusters have them now.
        context.root.runbookChanges().setTargetResolver(
            [window = context.window, &saved = context.root.kubernetesStore()](
                const RunbookChangeTarget &frozen) -> std::optional<RunbookResolvedTarget> {
                WindowModel *state = window();
                if (!state)
                    return std::nullopt;
                QList<RunbookClusterChoice> clusters;
                for (const KubernetesClusterRecord &record : saved.clusters())
                    clusters << RunbookClusterChoice{record.id, record.contextName};
                return RunbookTargets::resolveFrozenTarget(frozen, state->inventory().sessions(), clusters);
            });
        // The first-generation runbooks' health-check steps ask the health check service, with the
        // signed-in window's open tabs.
        if (context.services.healthChecks) {
            RunbookExecutor &executor = context.root.runbookExecutor();
            RunbookExecutorServices legacyRunbooks = executor.services();
            legacyRunbooks.healthCheck = runbookHealthCheck(*context.services.healthChecks, [window = context.window] {
                WindowModel *state = window();
                return state ? state->tabs().activeTabs() : QList<WorkspaceTab>{};
            });
            executor.setServices(std::move(legacyRunbooks));
        }
        RunbookExecutor &firstGeneration = context.root.runbookExecutor();
        RunbookExecutorServices legacyRunbooks = firstGeneration.services();
        // Issue-scan steps count the issues of the window's list (the issues area adds it to the
        // bundle after this area's services).
        legacyRunbooks.countActiveIssues = runbookIssueCount([&services = context.services] { return services.issues; });
        // Runs started from the window ask their questions in the run's own view (a scheduled
        // run still asks nobody).
        legacyRunbooks.confirmationRequested = [] {};
        legacyRunbooks.performAppAction = [window = context.window](RunbookAppAction action,
                                                                    const RunbookExecutionTarget &target) {
            if (WindowModel *state = window())
                performRunbookAppAction(*state, action, target);
        };
        firstGeneration.setServices(std::move(legacyRunbooks));
    }
};

std::unique_ptr<ModuleRun> start(ModuleContext &context)
{
    if (OBREIdentityState *identity = context.identity)
        context.root.runbookChanges().setReviewerSource([identity] { return runbookReviewer(*identity); });
    // Changes an earlier launch left open can be moved on.
    context.root.runbookChanges().restoreOpenChanges();
    // The steps of a run share one ssh login per host.
    RunbookDriverRegistry &drivers = context.root.runbookDrivers();
    BashSSHDriver::Options ssh = drivers.sshOptions();
    ssh.enableControlMaster = true;
    drivers.setSSHOptions(std::move(ssh));
    // Bash steps on a host whose terminal the operator has open run in that terminal.
    TerminalRunbookDriver::install(drivers, TerminalRunbookDriver::openTerminals(context.root.interactiveSSH()));
    return std::make_unique<RunbooksRun>();
}

void registerSections(SidebarSectionRegistry &registry)
{
    // The runbook list keeps its column beside the workbench, though the workbench has an
    // explorer of its own: it is the one place that shows the runs under way and that
    // duplicates or deletes a project.
    registry.add(sidebarSection(SidebarSection::runbooksV2, 50, u"Runbooks"_s,
                                u"gearshape.arrow.trianglehead.2.clockwise.rotate.90"_s, {ViewKey::runbooksV2Sidebar},
                                false, RailButton::section));
}

} // namespace

AppModule runbooksModule()
{
    return {"runbooks", &addViews, &start, nullptr, &registerSections};
}

} // namespace obre
