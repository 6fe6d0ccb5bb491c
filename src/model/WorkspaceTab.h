#pragma once

#include "model/RawValue.h"
#include "model/Session.h"
#include "model/WorkspacePlaces.h"

#include <QString>
#include <QUrl>
#include <QUuid>

#include <array>
#include <optional>

namespace obre {

// What a workspace tab shows.
enum class TabKind { terminal, sftp, localFiles, web, dashboard, kubernetes, kubernetesYAML, localTextFile, rdp };

inline constexpr std::array<TabKind, 9> allTabKinds{
    TabKind::terminal,   TabKind::sftp,           TabKind::localFiles,    TabKind::web, TabKind::dashboard,
    TabKind::kubernetes, TabKind::kubernetesYAML, TabKind::localTextFile, TabKind::rdp};

QString toRaw(TabKind kind);
template<>
std::optional<TabKind> fromRaw<TabKind>(QStringView raw);

// The section shown in the window's sidebar.
enum class SidebarSection { sessions, files, tunnels, runbooks, runbooksV2, issues, monitoring, history, kubernetes };

inline constexpr std::array<SidebarSection, 9> allSidebarSections{
    SidebarSection::sessions,   SidebarSection::files,      SidebarSection::tunnels,
    SidebarSection::runbooks,   SidebarSection::runbooksV2, SidebarSection::issues,
    SidebarSection::monitoring, SidebarSection::history,    SidebarSection::kubernetes};

QString toRaw(SidebarSection section);
template<>
std::optional<SidebarSection> fromRaw<SidebarSection>(QStringView raw);

// What the tab strip shows about a tab.
struct TabDisplayInfo {
    QString title;
    QString subtitle; // empty when there is none
    std::optional<QString> detail;

    bool operator==(const TabDisplayInfo &) const = default;
};

// One open tab of the main window. A session's own tab carries the session's id.
struct WorkspaceTab {
    QUuid id;
    Session session; // the tab's own copy; a placeholder when the content is no saved session
    TabKind kind = TabKind::terminal;

    std::optional<QUrl> webURL;
    std::optional<QString> webPageTitle;
    std::optional<QUuid> linkedTunnelId;
    std::optional<QString> webDestinationAddress;
    std::optional<QString> webDestinationPort;
    std::optional<QUuid> webTargetSessionId;
    std::optional<QString> webTargetSessionName;
    bool webTunnelWasDeleted = false;

    std::optional<QUuid> kubernetesClusterId;
    std::optional<QString> kubernetesClusterDisplayName;
    std::optional<QString> kubernetesEnvironmentLabel;
    std::optional<QString> kubernetesContextName;

    std::optional<QString> k8sYAMLPath;
    std::optional<QString> k8sYAMLResourceKind;
    std::optional<QString> k8sYAMLResourceName;
    std::optional<QString> k8sYAMLNamespace;
    std::optional<QString> k8sYAMLClusterName;
    bool k8sYAMLIsCreate = false;
    std::optional<QString> k8sYAMLTemplate;
    std::optional<QString> k8sYAMLInitialText;

    std::optional<QString> localTextFilePath;

    DashboardSection dashboardSection = DashboardSection::overview;
    std::optional<QString> dashboardFocus;

    // A tab of the kind with every other field empty.
    static WorkspaceTab make(const QUuid &id, const Session &session, TabKind kind);

    TabDisplayInfo displayInfo() const;
    QString kubernetesTitle() const;
    std::optional<QString> kubernetesDetail() const;

    // An sftp or localFiles tab of that session.
    bool isFileTab(const QUuid &sessionId) const;
    // An open, non-create YAML editor of that cluster and API path.
    bool showsYAMLDocument(const QUuid &clusterId, const QString &path) const;

    bool operator==(const WorkspaceTab &) const = default;
};

} // namespace obre
