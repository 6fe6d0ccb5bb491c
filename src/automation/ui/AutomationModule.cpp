#include "automation/ui/AutomationModule.h"

#include "modules/SidebarSections.h"
#include "automation/ui/AutomationChangeHandOff.h"
#include "modules/ProgramServices.h"
#include "modules/ViewKeys.h"
#include "modules/ui/ViewRegistry.h"
#include "automation/AutomationOperationStore.h"
#include "automation/KubectlStepDriver.h"
#include "automation/ui/AutomationOperationCatalogView.h"
#include "automation/ui/AutomationPages.h"
#include "automation/ui/AutomationWorkspaceView.h"
#include "identity/IdentityState.h"
#include "kubernetes/store/KubernetesStore.h"
#include "platform/AppPaths.h"
#include "platform/UserDefaults.h"
#include "runbooks/drivers/RunbookDriverRegistry.h"
#include "window/WindowModel.h"

namespace obre {

using namespace Qt::StringLiterals;

namespace {

void addViews(ViewRegistry &r, WindowModelOf windowModel)
{
    // A window model without the automation store (tests) shows the placeholder.
    r.add(ViewKey::automationWorkspace, [windowModel](const WorkspaceTab *tab, QWidget *parent) -> QWidget * {
        WindowModel *state = windowModel.window(parent);
        AutomationOperationStore *store = state ? state->services().automationOperations : nullptr;
        if (!store)
            return ViewRegistry::placeholder(ViewKey::automationWorkspace)(tab, parent);
        return new AutomationWorkspaceView(*store, UserDefaults::standard(), parent);
    });
    r.add(ViewKey::automationOperationCatalog, [windowModel](const WorkspaceTab *tab, QWidget *parent) -> QWidget * {
        WindowModel *state = windowModel.window(parent);
        AutomationOperationStore *store = state ? state->services().automationOperations : nullptr;
        if (!store)
            return ViewRegistry::placeholder(ViewKey::automationOperationCatalog)(tab, parent);
        return new AutomationOperationCatalogView(*store, parent);
    });
}

class AutomationRun final : public ModuleRun {
public:
    // Automation runs are read-only checks started by the signed-in user; their history is kept
    // beside the other records. A changing verb opens a change in the runbook workbench's review
    // (after the click that asked for it has returned); its kubectl step runs on the cluster
    // with the cluster's own kubeconfig copy once the change is approved.
    void addServices(ModuleContext &context) override
    {
        context.root.runbookDrivers().setDriver(RunbookRuntime::kubectl,
                                                RunbookResolvedTarget::Kind::kubernetesCluster,
                                                [] { return std::make_shared<KubectlStepDriver>(); });
        AutomationOperationStore::Options automation;
        automation.changeReview = automationChangeReview(context.services, context.window);
        automation.runsFile = AppPaths::dataFile(u"automation-runs.json"_s);
        automation.audit = context.services.audit;
        automation.actor = [identity = context.identity] {
            const OBREIdentitySession *session = identity ? identity->session() : nullptr;
            if (!session)
                return QString();
            return session->user.email.isEmpty() ? session->user.displayName : session->user.email;
        };
        m_operations = std::make_unique<AutomationOperationStore>(context.root.kubernetesStore(), std::move(automation));
        context.services.automationOperations = m_operations.get();
    }

private:
    std::unique_ptr<AutomationOperationStore> m_operations;
};

std::unique_ptr<ModuleRun> start(ModuleContext &)
{
    return std::make_unique<AutomationRun>();
}

void registerSections(SidebarSectionRegistry &registry)
{
    SidebarSectionDescriptor section =
        sidebarSection(SidebarSection::runbooks, 40, u"Runbooks (legacy)"_s, u"point.3.connected.trianglepath.dotted"_s,
                       {ViewKey::automationOperationCatalog});
    section.menuTitle = u"Automation Operations"_s;
    section.menuShortcut = QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O);
    registry.add(section);
}

} // namespace

AppModule automationModule()
{
    return {"automation", &addViews, &start, nullptr, &registerSections};
}

} // namespace obre
