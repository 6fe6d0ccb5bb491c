#include "terminal/ui/TerminalModule.h"

#include "model/Session.h"
#include "modules/TabKinds.h"
#include "modules/ui/SettingsPages.h"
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
