#include "issues/ui/IssuesModule.h"

#include "modules/SidebarSections.h"
#include "appstate/AppState.h"
#include "issues/IssueFeeds.h"
#include "monitoring/IssuesStore.h"
#include "issues/ui/IssueViews.h"
#include "kubernetes/workspace/KubernetesIssueList.h"
#include "model/ProdAccessState.h"
#include "monitoring/health/DiagnosticsDetector.h"
#include "platform/UserDefaults.h"

#include <QWidget>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

void addViews(ViewRegistry &r, WindowModelOf windowModel)
{
    addIssueViews(r, windowModel);
}

class IssuesRun final : public ModuleRun {
public:
    // Its ignored ids are read once from the defaults, when the store is made.
    void addServices(ModuleContext &context) override
    {
        AppStateServices &services = context.services;
        feedSharedIssues(m_issues, std::make_shared<DiagnosticsDetector>(*services.diagnostics),
                         *services.kubernetesIssues, *services.prodAccess, services.sessionStatus);
        services.issues = &m_issues;
    }

private:
    IssuesStore m_issues{UserDefaults::standard()};
};

std::unique_ptr<ModuleRun> start(ModuleContext &)
{
    return std::make_unique<IssuesRun>();
}

void registerSections(SidebarSectionRegistry &registry)
{
    registry.add(sidebarSection(SidebarSection::issues, 60, u"Issues"_s, u"exclamationmark.triangle.fill"_s,
                                {ViewKey::issuesSidebarPanel}, false, RailButton::tool));
}

} // namespace

AppModule issuesModule()
{
    return {"issues", &addViews, &start, nullptr, &registerSections};
}

} // namespace obre
