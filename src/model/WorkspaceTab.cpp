#include "model/WorkspaceTab.h"

#include <QFileInfo>

namespace obre {

namespace {

constexpr std::array<const char *, 9> tabKindRaw{"terminal",   "sftp",           "localFiles",    "web", "dashboard",
                                                 "kubernetes", "kubernetesYAML", "localTextFile", "rdp"};
constexpr std::array<const char *, 9> sidebarSectionRaw{"sessions", "files",      "tunnels", "runbooks",  "runbooksV2",
                                                        "issues",   "monitoring", "history", "kubernetes"};

bool presentAndNotEmpty(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

} // namespace

QString toRaw(TabKind kind)
{
    return QLatin1String(tabKindRaw[size_t(kind)]);
}

template<>
std::optional<TabKind> fromRaw<TabKind>(QStringView raw)
{
    for (TabKind kind : allTabKinds)
        if (raw == toRaw(kind))
            return kind;
    return std::nullopt;
}

QString toRaw(SidebarSection section)
{
    return QLatin1String(sidebarSectionRaw[size_t(section)]);
}

template<>
std::optional<SidebarSection> fromRaw<SidebarSection>(QStringView raw)
{
    for (SidebarSection section : allSidebarSections)
        if (raw == toRaw(section))
            return section;
    return std::nullopt;
}

WorkspaceTab WorkspaceTab::make(const QUuid &id, const Session &session, TabKind kind)
{
    WorkspaceTab tab;
    tab.id = id;
    tab.session = session;
    tab.kind = kind;
    return tab;
}

QString WorkspaceTab::kubernetesTitle() const
{
    if (kind == TabKind::kubernetesYAML && presentAndNotEmpty(k8sYAMLResourceName))
        return *k8sYAMLResourceName;
    if (presentAndNotEmpty(kubernetesClusterDisplayName))
        return *kubernetesClusterDisplayName;
    return session.name;
}

std::optional<QString> WorkspaceTab::kubernetesDetail() const
{
    if (kind == TabKind::kubernetes)
        return presentAndNotEmpty(kubernetesContextName) ? kubernetesContextName : std::nullopt;

    QStringList parts;
    if (presentAndNotEmpty(k8sYAMLResourceKind))
        parts << *k8sYAMLResourceKind;
    if (presentAndNotEmpty(k8sYAMLNamespace))
        parts << QStringLiteral("ns: ") + *k8sYAMLNamespace;
    // A present display name wins even when empty.
    const std::optional<QString> clusterName =
        kubernetesClusterDisplayName ? kubernetesClusterDisplayName : k8sYAMLClusterName;
    if (presentAndNotEmpty(clusterName))
        parts << *clusterName;
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral(" \u00B7 "));
}

TabDisplayInfo WorkspaceTab::displayInfo() const
{
    switch (kind) {
    case TabKind::kubernetes:
    case TabKind::kubernetesYAML:
        return {kubernetesTitle(), kubernetesEnvironmentLabel.value_or(QString()), kubernetesDetail()};
    case TabKind::localTextFile: {
        if (!localTextFilePath)
            return {session.name, QString(), std::nullopt};
        const QFileInfo file(*localTextFilePath);
        const QString title = localTextFilePath->isEmpty() ? session.name : file.fileName();
        QString parent = localTextFilePath->section(QLatin1Char('/'), 0, -2);
        if (parent.isEmpty() && localTextFilePath->startsWith(QLatin1Char('/')) && localTextFilePath->size() > 1)
            parent = QStringLiteral("/");
        return {title, QString(), parent.isEmpty() ? std::nullopt : std::optional<QString>(parent)};
    }
    case TabKind::terminal:
    case TabKind::sftp:
    case TabKind::localFiles:
    case TabKind::web:
    case TabKind::dashboard:
    case TabKind::rdp:
        break;
    }

    TabDisplayInfo info;
    info.title = session.name.isEmpty() ? QStringLiteral("(unnamed)") : session.displayName();
    info.subtitle = session.sidebarGroupName();
    if (!session.host.isEmpty()) {
        QString detail = session.username.isEmpty() ? session.host : session.username + QLatin1Char('@') + session.host;
        if (session.port != 22)
            detail += QLatin1Char(':') + QString::number(session.port);
        info.detail = detail;
    }
    return info;
}

bool WorkspaceTab::isFileTab(const QUuid &sessionId) const
{
    return session.id == sessionId && (kind == TabKind::sftp || kind == TabKind::localFiles);
}

bool WorkspaceTab::showsYAMLDocument(const QUuid &clusterId, const QString &path) const
{
    return kind == TabKind::kubernetesYAML && kubernetesClusterId == clusterId && k8sYAMLPath == path
        && !k8sYAMLIsCreate;
}

} // namespace obre
