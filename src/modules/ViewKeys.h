#pragma once

#include "core/EnumTable.h"

#include <QString>

#include <array>

namespace obre {

// The views the window makes through its view registry. Tab kinds, sidebar sections and the
// window's chrome name a view by its key and the registry makes it by the same key, so a
// misspelt view does not compile. Each key's text is the view's object name (and a
// placeholder's label until the view is built).
enum class ViewKey {
    // tab kinds
    terminalTab,
    filesWorkspace,
    sftpBrowser,
    localFileBrowser,
    webWorkspace,
    hostDashboardWorkspace,
    kubernetesClusterWorkspace,
    kubernetesYAMLTab,
    localTextFileTab,
    rdpSession,
    // sidebar columns
    sessionListPanel,
    fileBrowserSessionList,
    sharedSSHHostsSection,
    tunnelsSidebarPanel,
    automationOperationCatalog,
    issuesSidebarPanel,
    monitoringSidebar,
    historySidebarPanel,
    kubernetesSidebarPanel,
    runbooksV2Sidebar,
    // section contents
    filesPlaceholder,
    tunnelWizard,
    tunnelDetails,
    tunnelLiveDashboard,
    automationWorkspace,
    runbooksV2Root,
    issuesMain,
    monitoringWorkspace,
    historyMain,
    // the window's chrome
    chromeTabStrip,
    runbookTitleBarTabStrip,
    splitToolbarButton,
    globalSearchModal,
    rightDashboardContainer,
    // modal sheets
    kubernetesImportSheet,
    sshImportWizard,
    sshScreenshotImportWizard,
};

inline constexpr EnumTable viewKeys{std::array{
    EnumEntry{ViewKey::terminalTab, "TerminalTabView"},
    EnumEntry{ViewKey::filesWorkspace, "FilesWorkspaceView"},
    EnumEntry{ViewKey::sftpBrowser, "SFTPBrowserView"},
    EnumEntry{ViewKey::localFileBrowser, "LocalFileBrowserView"},
    EnumEntry{ViewKey::webWorkspace, "WebWorkspaceView"},
    EnumEntry{ViewKey::hostDashboardWorkspace, "HostDashboardWorkspaceView"},
    EnumEntry{ViewKey::kubernetesClusterWorkspace, "KubernetesClusterWorkspaceView"},
    EnumEntry{ViewKey::kubernetesYAMLTab, "KubernetesYAMLTabView"},
    EnumEntry{ViewKey::localTextFileTab, "LocalTextFileTabView"},
    EnumEntry{ViewKey::rdpSession, "RDPSessionView"},
    EnumEntry{ViewKey::sessionListPanel, "SessionListPanel"},
    EnumEntry{ViewKey::fileBrowserSessionList, "FileBrowserSessionList"},
    EnumEntry{ViewKey::sharedSSHHostsSection, "SharedSSHHostsSection"},
    EnumEntry{ViewKey::tunnelsSidebarPanel, "TunnelsSidebarPanel"},
    EnumEntry{ViewKey::automationOperationCatalog, "AutomationOperationCatalogView"},
    EnumEntry{ViewKey::issuesSidebarPanel, "IssuesSidebarPanel"},
    EnumEntry{ViewKey::monitoringSidebar, "MonitoringSidebarView"},
    EnumEntry{ViewKey::historySidebarPanel, "HistorySidebarPanel"},
    EnumEntry{ViewKey::kubernetesSidebarPanel, "KubernetesSidebarPanel"},
    EnumEntry{ViewKey::runbooksV2Sidebar, "RunbooksV2Sidebar"},
    EnumEntry{ViewKey::filesPlaceholder, "FilesPlaceholder"},
    EnumEntry{ViewKey::tunnelWizard, "TunnelWizardView"},
    EnumEntry{ViewKey::tunnelDetails, "TunnelDetailsView"},
    EnumEntry{ViewKey::tunnelLiveDashboard, "TunnelLiveDashboardView"},
    EnumEntry{ViewKey::automationWorkspace, "AutomationWorkspaceView"},
    EnumEntry{ViewKey::runbooksV2Root, "RunbooksV2Root"},
    EnumEntry{ViewKey::issuesMain, "IssuesMainView"},
    EnumEntry{ViewKey::monitoringWorkspace, "MonitoringWorkspaceView"},
    EnumEntry{ViewKey::historyMain, "HistoryMainView"},
    EnumEntry{ViewKey::chromeTabStrip, "ChromeTabStrip"},
    EnumEntry{ViewKey::runbookTitleBarTabStrip, "RunbookAppTitleBarTabStrip"},
    EnumEntry{ViewKey::splitToolbarButton, "SplitToolbarButton"},
    EnumEntry{ViewKey::globalSearchModal, "GlobalSearchModal"},
    EnumEntry{ViewKey::rightDashboardContainer, "RightDashboardContainer"},
    EnumEntry{ViewKey::kubernetesImportSheet, "KubernetesImportSheet"},
    EnumEntry{ViewKey::sshImportWizard, "SSHImportWizard"},
    EnumEntry{ViewKey::sshScreenshotImportWizard, "SSHScreenshotImportWizard"},
}};
inline constexpr auto allViewKeys = viewKeys.values();
static_assert(viewKeys.inDeclarationOrder());

// The view's name: its object name, and what its placeholder shows.
QString viewName(ViewKey key);

} // namespace obre
