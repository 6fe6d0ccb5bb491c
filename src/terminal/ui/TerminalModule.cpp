#include "terminal/ui/TerminalModule.h"

#include "model/EnvironmentID.h"
#include "model/Session.h"
#include "modules/TabKinds.h"
#include "modules/ui/SettingsPages.h"
#include "console/AppLogger.h"
#include "platform/AppPaths.h"
#include "terminal/LeftoverControlMasters.h"
#include "terminal/SSHControlMasters.h"
#include "terminal/TerminalFonts.h"
#include "terminal/TerminalPreferences.h"
#include "terminal/ui/TerminalSettingsView.h"

namespace obre {

using namespace Qt::StringLiterals;

namespace {

class TerminalRun final : public ModuleRun {
public:
    // The SSH connections the terminals kept open end with the user's session.
    void sessionEnding() override { SSHControlMasters::shared().endAll(); }
    void quitting() override { SSHControlMasters::shared().endAll().waitForFinished(); }
};

std::unique_ptr<ModuleRun> start(ModuleContext &)
{
    registerTerminalFonts();
    // A run that was killed left its connections (and the forwards on them) serving. They
    // end before any terminal or tunnel of this run could attach to one of them.
    for (const LeftoverMaster &master :
         endLeftoverControlMasters(AppPaths::runtimeDirectory(), SSHControlMasters::shared().sockets()))
        AppLogger::shared().warning(QStringLiteral("Ended SSH process %1, left behind by an earlier run, on %2.")
                                        .arg(master.pid)
                                        .arg(master.socket),
                                    LogSource::terminal);
    return std::make_unique<TerminalRun>();
}

void registerTabKinds(TabKindRegistry &registry)
{
    registry.add(terminalTabKind(), 10);
}

void registerSettingsPages(SettingsPages &pages, const SettingsContext &context)
{
    TerminalPreferences *preferences = context.terminalPreferences;
    pages.add({20, u"Terminal"_s, u"terminal"_s,
               [preferences](QWidget *parent) -> QWidget * { return new TerminalSettingsView(*preferences, parent); }});
}

// A program in a cluster (a shell in one of its pods) runs on this computer but reaches the
// cluster: its crumbs name the cluster's environment and the cluster, not "My Computer".
QList<WorkspaceBreadcrumbItem> clusterProgramCrumbs(const WorkspaceTab &t, const TerminalTabData &program)
{
    const QString tabId = crumbIdText(t.id);
    QList<WorkspaceBreadcrumbItem> crumbs{sectionCrumb(SidebarSection::sessions)};
    if (program.environmentLabel) {
        WorkspaceBreadcrumbItem environment = inertCrumb(u"env-"_s + tabId, *program.environmentLabel, std::nullopt, false);
        environment.badge = *program.environmentLabel;
        for (EnvironmentID id : allEnvironments)
            if (displayName(id) == *program.environmentLabel)
                environment.badgeColor = environmentColorHex(id);
        crumbs << environment;
    }
    WorkspaceBreadcrumbItem cluster = inertCrumb(u"k8s-"_s + crumbIdText(*program.kubernetesClusterId),
                                                 program.kubernetesClusterName.value_or(u"Cluster"_s), std::nullopt, false);
    cluster.iconAsset = u"KubernetesLogo"_s;
    crumbs << cluster << inertCrumb(u"kind"_s, t.session.name, u"terminal"_s, true);
    return crumbs;
}

} // namespace

// A terminal on a saved session or this computer: the terminal stack's panes.
TabKindDescriptor terminalTabKind()
{
    TabKindDescriptor d = describedTabKind(TabKind::terminal, u"Terminal"_s, u"terminal"_s, TabOpening::savedSession,
                                           TabPlacement::terminalStack, true, ViewKey::terminalTab);
    d.isTerminal = true;
    d.splits = true;
    d.duplicates = true;
    d.chipSymbol = [](const WorkspaceTab &tab) { return sessionTypeSymbol(tab.session.type); };
    d.breadcrumbs = [](const WorkspaceTab &t, const SessionCrumb &session) -> QList<WorkspaceBreadcrumbItem> {
        if (const TerminalTabData *program = t.terminal(); program && program->kubernetesClusterId)
            return clusterProgramCrumbs(t, *program);
        return {sectionCrumb(SidebarSection::sessions), environmentCrumb(t.session), session(t.session, false),
                inertCrumb(u"kind"_s, u"Terminal"_s, u"terminal"_s, true)};
    };
    d.dashboardColumn = DashboardColumn::sessionDashboard;
    return d;
}

AppModule terminalModule()
{
    return {"terminal", nullptr, &start, &registerTabKinds, nullptr, &registerSettingsPages};
}

} // namespace obre
