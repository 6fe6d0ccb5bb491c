// The descriptor of each tab kind the window has today. A kind's descriptor moves into its
// area's folder once the area has a view of its own.
#include "app/TabKinds.h"

namespace obre {

TabKindDescriptor terminalTabKind()
{
    return {TabKind::terminal,
            QStringLiteral("Terminal"),
            QStringLiteral("terminal"),
            TabOpening::savedSession,
            TabPlacement::terminalStack,
            true,
            QStringLiteral("TerminalTabView")};
}

TabKindDescriptor sftpTabKind()
{
    return {TabKind::sftp,
            QStringLiteral("SFTP"),
            QStringLiteral("externaldrive"),
            TabOpening::sessionBrowser,
            TabPlacement::files,
            true,
            QStringLiteral("FilesWorkspaceView")};
}

TabKindDescriptor localFilesTabKind()
{
    return {TabKind::localFiles,
            QStringLiteral("Local Files"),
            QStringLiteral("folder"),
            TabOpening::sessionBrowser,
            TabPlacement::files,
            true,
            QStringLiteral("FilesWorkspaceView")};
}

TabKindDescriptor webTabKind()
{
    return {TabKind::web,
            QStringLiteral("Web"),
            QStringLiteral("globe"),
            TabOpening::address,
            TabPlacement::web,
            true,
            QStringLiteral("WebWorkspaceView")};
}

TabKindDescriptor dashboardTabKind()
{
    return {TabKind::dashboard,
            QStringLiteral("Dashboard"),
            QStringLiteral("chart.bar"),
            TabOpening::hostMonitoring,
            TabPlacement::dashboards,
            true,
            QStringLiteral("HostDashboardWorkspaceView")};
}

TabKindDescriptor kubernetesTabKind()
{
    return {TabKind::kubernetes,
            QStringLiteral("Kubernetes"),
            QStringLiteral("shippingbox"),
            TabOpening::cluster,
            TabPlacement::clusterWorkspace,
            false,
            QStringLiteral("KubernetesClusterWorkspaceView")};
}

TabKindDescriptor kubernetesYAMLTabKind()
{
    return {TabKind::kubernetesYAML,
            QStringLiteral("YAML"),
            QStringLiteral("doc.text"),
            TabOpening::resource,
            TabPlacement::yamlEditors,
            false,
            QStringLiteral("KubernetesYAMLTabView")};
}

TabKindDescriptor localTextFileTabKind()
{
    return {TabKind::localTextFile,
            QStringLiteral("Text File"),
            QStringLiteral("doc.plaintext"),
            TabOpening::localFile,
            TabPlacement::textFiles,
            false,
            QStringLiteral("LocalTextFileTabView")};
}

TabKindDescriptor rdpTabKind()
{
    return {TabKind::rdp,
            QStringLiteral("Remote Desktop"),
            QStringLiteral("display"),
            TabOpening::savedSession,
            TabPlacement::rdpSession,
            false,
            QStringLiteral("RDPSessionView")};
}

} // namespace obre
