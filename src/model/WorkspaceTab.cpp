#include "model/WorkspaceTab.h"

#include <QFileInfo>

namespace obre {

namespace {

bool presentAndNotEmpty(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

// The kind's alternative, empty; the terminal's for a value outside TabKind.
template<std::size_t... I>
TabData emptyDataAt(std::size_t index, std::index_sequence<I...>)
{
    TabData data;
    ((index == I ? void(data.emplace<I>()) : void()), ...);
    return data;
}

} // namespace

QString toRaw(TabKind kind)
{
    return tabKinds.toRaw(kind);
}

template<>
std::optional<TabKind> fromRaw<TabKind>(QStringView raw)
{
    return tabKinds.fromRaw(raw);
}

QString toRaw(SidebarSection section)
{
    return sidebarSections.toRaw(section);
}

template<>
std::optional<SidebarSection> fromRaw<SidebarSection>(QStringView raw)
{
    return sidebarSections.fromRaw(raw);
}

WorkspaceTab WorkspaceTab::make(const QUuid &id, const Session &session, TabKind kind)
{
    WorkspaceTab tab;
    tab.id = id;
    tab.session = session;
    tab.data = emptyData(kind);
    return tab;
}

TabData WorkspaceTab::emptyData(TabKind kind)
{
    return emptyDataAt(std::size_t(kind), std::make_index_sequence<std::variant_size_v<TabData>>());
}

KubernetesClusterRef *WorkspaceTab::cluster()
{
    if (KubernetesTabData *data = kubernetes())
        return &data->cluster;
    if (KubernetesYAMLTabData *data = yaml())
        return &data->cluster;
    return nullptr;
}

const KubernetesClusterRef *WorkspaceTab::cluster() const
{
    return const_cast<WorkspaceTab *>(this)->cluster();
}

std::optional<QUuid> WorkspaceTab::clusterId() const
{
    const KubernetesClusterRef *ref = cluster();
    return ref ? ref->id : std::nullopt;
}

QString WorkspaceTab::kubernetesTitle() const
{
    if (const KubernetesYAMLTabData *editor = yaml(); editor && presentAndNotEmpty(editor->resourceName))
        return *editor->resourceName;
    if (const KubernetesClusterRef *ref = cluster(); ref && presentAndNotEmpty(ref->displayName))
        return *ref->displayName;
    return session.name;
}

std::optional<QString> WorkspaceTab::kubernetesDetail() const
{
    if (const KubernetesTabData *tab = kubernetes())
        return presentAndNotEmpty(tab->cluster.contextName) ? tab->cluster.contextName : std::nullopt;
    const KubernetesYAMLTabData *editor = yaml();
    if (!editor)
        return std::nullopt;

    QStringList parts;
    if (presentAndNotEmpty(editor->resourceKind))
        parts << *editor->resourceKind;
    if (presentAndNotEmpty(editor->namespace_))
        parts << QStringLiteral("ns: ") + *editor->namespace_;
    // A present display name wins even when empty.
    const std::optional<QString> clusterName =
        editor->cluster.displayName ? editor->cluster.displayName : editor->clusterName;
    if (presentAndNotEmpty(clusterName))
        parts << *clusterName;
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral(" \u00B7 "));
}

TabDisplayInfo WorkspaceTab::displayInfo() const
{
    // Kubernetes tabs and text files say what they show; every other kind shows its session.
    if (kind() == TabKind::kubernetes || kind() == TabKind::kubernetesYAML) {
        const KubernetesClusterRef *ref = cluster();
        return {kubernetesTitle(), ref ? ref->environmentLabel.value_or(QString()) : QString(), kubernetesDetail()};
    }
    if (kind() == TabKind::localTextFile) {
        const LocalTextFileTabData *text = textFile();
        if (!text || !text->path)
            return {session.name, QString(), std::nullopt};
        // A trailing separator does not make an empty last component.
        QString path = *text->path;
        while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
            path.chop(1);
        const QFileInfo file(path);
        const QString title = path.isEmpty() ? session.name : path == u"/" ? path : file.fileName();
        QString parent = path.section(QLatin1Char('/'), 0, -2);
        if (parent.isEmpty() && path.startsWith(QLatin1Char('/')) && path.size() > 1)
            parent = QStringLiteral("/");
        return {title, QString(), parent.isEmpty() ? std::nullopt : std::optional<QString>(parent)};
    }

    TabDisplayInfo info;
    info.title = session.name.isEmpty() ? QStringLiteral("(unnamed)") : session.displayName();
    info.subtitle = session.sidebarGroupName();
    if (session.type == SessionType::web) {
        // A web session's host is its address, which carries its own port.
        if (!session.host.isEmpty())
            info.detail = session.host;
    } else if (!session.host.isEmpty()) {
        QString detail = session.username.isEmpty() ? session.host : session.username + QLatin1Char('@') + session.host;
        if (session.port != 22)
            detail += QLatin1Char(':') + QString::number(session.port);
        info.detail = detail;
    }
    return info;
}

bool WorkspaceTab::isFileTab(const QUuid &sessionId) const
{
    return session.id == sessionId && isFileBrowser(kind());
}

bool isFileBrowser(TabKind kind)
{
    return kind == TabKind::sftp || kind == TabKind::localFiles;
}

TabKind sessionTabKind(SessionType type)
{
    switch (type) {
    case SessionType::web:
        return TabKind::web;
    case SessionType::rdp:
        return TabKind::rdp;
    case SessionType::ssh:
    case SessionType::local:
    case SessionType::telnet:
        break;
    }
    return TabKind::terminal;
}

bool WorkspaceTab::showsYAMLDocument(const QUuid &clusterId, const QString &path) const
{
    const KubernetesYAMLTabData *editor = yaml();
    return editor && editor->cluster.id == clusterId && editor->path == path && !editor->isCreate;
}

} // namespace obre
