#include "app/ui/AppModules.h"

#include "modules/SidebarSections.h"
#include "modules/TabKinds.h"

#include "activity/ui/ActivityModule.h"
#include "app/ui/ShellModule.h"
#include "automation/ui/AutomationModule.h"
#include "files/ui/FilesModule.h"
#include "helm/ui/HelmModule.h"
#include "identity/ui/IdentityModule.h"
#include "issues/ui/IssuesModule.h"
#include "kubernetes/ui/KubernetesModule.h"
#include "logging/ui/LoggingModule.h"
#include "monitoring/ui/workspace/MonitoringModule.h"
#include "rdp/ui/RDPModule.h"
#include "runbooks/ui/RunbooksModule.h"
#include "security/ui/SecurityModule.h"
#include "sessionimport/ui/SessionImportModule.h"
#include "sftp/ui/SFTPModule.h"
#include "terminal/ui/TerminalModule.h"
#include "tunnels/ui/TunnelsModule.h"
#include "web/ui/WebModule.h"

namespace obre {

std::span<const AppModule> appModules()
{
    // The console log first, so every later line reaches it; sign-in before the areas that act
    // as the signed-in user; the cluster store's forwards before the web and tunnel views of them.
    static const AppModule modules[] = {
        loggingModule(),    shellModule(),      terminalModule(),      identityModule(), securityModule(),
        runbooksModule(),   kubernetesModule(), webModule(),           tunnelsModule(),  helmModule(),
        automationModule(), issuesModule(),     filesModule(),         sftpModule(),     rdpModule(),
        monitoringModule(), activityModule(),   sessionImportModule(),
    };
    return modules;
}

void registerAppModules()
{
    TabKindRegistry::setBuiltInSource([](TabKindRegistry &registry) { addTabKinds(appModules(), registry); });
    SidebarSectionRegistry::setBuiltInSource(
        [](SidebarSectionRegistry &registry) { addSidebarSections(appModules(), registry); });
}

} // namespace obre
