#pragma once

#include "core/EnumTable.h"
#include "model/RawValue.h"
#include "model/Session.h"
#include "model/WorkspacePlaces.h"

#include <QString>
#include <QUrl>
#include <QUuid>

#include <array>
#include <optional>
#include <utility>
#include <variant>

namespace obre {

// What a workspace tab shows.
enum class TabKind { terminal, sftp, localFiles, web, dashboard, kubernetes, kubernetesYAML, localTextFile, rdp };

inline constexpr EnumTable tabKinds{std::array{
    EnumEntry{TabKind::terminal, "terminal"},
    EnumEntry{TabKind::sftp, "sftp"},
    EnumEntry{TabKind::localFiles, "localFiles"},
    EnumEntry{TabKind::web, "web"},
    EnumEntry{TabKind::dashboard, "dashboard"},
    EnumEntry{TabKind::kubernetes, "kubernetes"},
    EnumEntry{TabKind::kubernetesYAML, "kubernetesYAML"},
    EnumEntry{TabKind::localTextFile, "localTextFile"},
    EnumEntry{TabKind::rdp, "rdp"},
}};
inline constexpr auto allTabKinds = tabKinds.values();

QString toRaw(TabKind kind);
template<>
std::optional<TabKind> fromRaw<TabKind>(QStringView raw);

// A file browser of a session: an SFTP or a local files tab.
bool isFileBrowser(TabKind kind);
// The kind of tab a saved session of the type opens in.
TabKind sessionTabKind(SessionType type);

// The section shown in the window's sidebar.
enum class SidebarSection { sessions, files, tunnels, runbooks, runbooksV2, issues, monitoring, history, kubernetes };

inline constexpr EnumTable sidebarSections{std::array{
    EnumEntry{SidebarSection::sessions, "sessions"},
    EnumEntry{SidebarSection::files, "files"},
    EnumEntry{SidebarSection::tunnels, "tunnels"},
    EnumEntry{SidebarSection::runbooks, "runbooks"},
    EnumEntry{SidebarSection::runbooksV2, "runbooksV2"},
    EnumEntry{SidebarSection::issues, "issues"},
    EnumEntry{SidebarSection::monitoring, "monitoring"},
    EnumEntry{SidebarSection::history, "history"},
    EnumEntry{SidebarSection::kubernetes, "kubernetes"},
}};
inline constexpr auto allSidebarSections = sidebarSections.values();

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

// What each kind of tab carries beyond its session, naming its kind. A field left empty was
// not known when the tab opened.
struct TerminalTabData {
    static constexpr TabKind kind = TabKind::terminal;
    // A program tab that reaches a remote system (a cluster's pod): that system's environment,
    // the tab's badge in place of its placeholder session's "LOCAL".
    std::optional<QString> environmentLabel;
    // The saved cluster such a program reaches; its chip shows the cluster's provider.
    std::optional<QUuid> kubernetesClusterId;
    std::optional<QString> kubernetesClusterName{};
    bool operator==(const TerminalTabData &) const = default;
};
struct SFTPTabData {
    static constexpr TabKind kind = TabKind::sftp;
    bool operator==(const SFTPTabData &) const = default;
};
struct LocalFilesTabData {
    static constexpr TabKind kind = TabKind::localFiles;
    bool operator==(const LocalFilesTabData &) const = default;
};
struct WebTabData {
    static constexpr TabKind kind = TabKind::web;
    std::optional<QUrl> url;
    std::optional<QString> pageTitle;
    std::optional<QUuid> linkedTunnelId;
    std::optional<QString> destinationAddress;
    std::optional<QString> destinationPort;
    std::optional<QUuid> targetSessionId;
    std::optional<QString> targetSessionName;
    bool tunnelWasDeleted = false;

    bool operator==(const WebTabData &) const = default;
};
struct DashboardTabData {
    static constexpr TabKind kind = TabKind::dashboard;
    DashboardSection section = DashboardSection::overview;
    std::optional<QString> focus;

    bool operator==(const DashboardTabData &) const = default;
};
// The cluster a Kubernetes or YAML tab belongs to.
struct KubernetesClusterRef {
    std::optional<QUuid> id;
    std::optional<QString> displayName;
    std::optional<QString> environmentLabel;
    std::optional<QString> contextName;

    bool operator==(const KubernetesClusterRef &) const = default;
};
struct KubernetesTabData {
    static constexpr TabKind kind = TabKind::kubernetes;
    KubernetesClusterRef cluster;

    bool operator==(const KubernetesTabData &) const = default;
};
struct KubernetesYAMLTabData {
    static constexpr TabKind kind = TabKind::kubernetesYAML;
    KubernetesClusterRef cluster;
    std::optional<QString> clusterName;
    std::optional<QString> path; // the resource's API path; none for a new resource
    std::optional<QString> resourceKind;
    std::optional<QString> resourceName;
    std::optional<QString> namespace_;
    bool isCreate = false;
    std::optional<QString> templateText;
    std::optional<QString> initialText;

    bool operator==(const KubernetesYAMLTabData &) const = default;
};
struct LocalTextFileTabData {
    static constexpr TabKind kind = TabKind::localTextFile;
    std::optional<QString> path;

    bool operator==(const LocalTextFileTabData &) const = default;
};
struct RDPTabData {
    static constexpr TabKind kind = TabKind::rdp;
    bool operator==(const RDPTabData &) const = default;
};

// One alternative per kind, in the order of TabKind (the alternative's index is the kind's
// value; WorkspaceTab::emptyData relies on it).
using TabData = std::variant<TerminalTabData, SFTPTabData, LocalFilesTabData, WebTabData, DashboardTabData,
                             KubernetesTabData, KubernetesYAMLTabData, LocalTextFileTabData, RDPTabData>;

template<std::size_t... I>
constexpr bool tabDataFollowsTabKinds(std::index_sequence<I...>)
{
    return ((std::variant_alternative_t<I, TabData>::kind == TabKind(I)) && ...);
}
static_assert(std::variant_size_v<TabData> == allTabKinds.size());
static_assert(tabKinds.inDeclarationOrder());
static_assert(tabDataFollowsTabKinds(std::make_index_sequence<std::variant_size_v<TabData>>()),
              "TabData alternatives follow TabKind's order");

// One open tab of the main window: an id and its kind's own data, which names the kind. A
// session's own tab carries the session's id.
struct WorkspaceTab {
    QUuid id;
    Session session; // the tab's own copy; a placeholder when the content is no saved session
    TabData data;

    // The kind of the data it holds, so the two never disagree.
    TabKind kind() const { return TabKind(data.index()); }

    // A tab of the kind with empty data of that kind.
    static WorkspaceTab make(const QUuid &id, const Session &session, TabKind kind);
    static TabData emptyData(TabKind kind);

    // Whether the tab is of the kind that carries that data.
    template<typename Data>
    bool holds() const
    {
        return std::holds_alternative<Data>(data);
    }
    // The kind's data; none when the tab is of another kind.
    WebTabData *web() { return std::get_if<WebTabData>(&data); }
    const WebTabData *web() const { return std::get_if<WebTabData>(&data); }
    DashboardTabData *dashboard() { return std::get_if<DashboardTabData>(&data); }
    const DashboardTabData *dashboard() const { return std::get_if<DashboardTabData>(&data); }
    KubernetesTabData *kubernetes() { return std::get_if<KubernetesTabData>(&data); }
    const KubernetesTabData *kubernetes() const { return std::get_if<KubernetesTabData>(&data); }
    KubernetesYAMLTabData *yaml() { return std::get_if<KubernetesYAMLTabData>(&data); }
    const KubernetesYAMLTabData *yaml() const { return std::get_if<KubernetesYAMLTabData>(&data); }
    const TerminalTabData *terminal() const { return std::get_if<TerminalTabData>(&data); }
    LocalTextFileTabData *textFile() { return std::get_if<LocalTextFileTabData>(&data); }
    const LocalTextFileTabData *textFile() const { return std::get_if<LocalTextFileTabData>(&data); }
    // The cluster of a Kubernetes or YAML tab.
    KubernetesClusterRef *cluster();
    const KubernetesClusterRef *cluster() const;
    std::optional<QUuid> clusterId() const;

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
