/*
 * Builds the command palette's entries from the pages, the given namespaces and three fixed
 * actions, and keeps a query and a selected row over them. K8sCommandSelection holds the complete
 * list beside the filtered one. New namespaces and new queries both pass through setQuery, which
 * filters again and decides whether the selection starts over. Commands are plain data: the target
 * says what to do, and nothing here carries it out.
 */
#include "kubernetes/workspace/K8sCommands.h"
#include "kubernetes/models/NamespaceChoice.h"

namespace obre {

namespace {

// A command's identity follows from its key ("nav:Pods", "ns:default"), so that every build
// of the list gives the same command the same id.
QUuid commandId(const QString &key)
{
    // A version 5 id is a hash of this space and the key, so changing either gives the commands
    // new ids. The key prefixes keep a page and a namespace of the same name apart.
    static const QUuid space = QUuid::fromString(QStringLiteral("{5b0f7c1e-8d2a-4e7b-9f21-3c6a1d0e4b57}"));
    return QUuid::createUuidV5(space, key);
}

} // namespace

QList<K8sCommand> k8sCommands(const QStringList &namespaces)
{
    QList<K8sCommand> commands;
    const QString navigate = QStringLiteral("Navigate");
    for (const K8sResource resource : allK8sResources())
        commands.append({commandId(QStringLiteral("nav:") + toRaw(resource)), title(resource),
                         QStringLiteral("Navigate → ") + title(resource), icon(resource), navigate,
                         K8sNavigateCommand{resource}});
    // Ids differ as long as the names do; the empty name gets the key "ns:".
    for (const QString &name : namespaces)
        commands.append({commandId(QStringLiteral("ns:") + name), kube::namespaceChoiceLabel(name),
                         QStringLiteral("Filter by namespace"), QStringLiteral("cube"), QStringLiteral("Namespace"),
                         K8sNamespaceCommand{name}});
    const QString actions = QStringLiteral("Actions");
    commands.append({commandId(QStringLiteral("action:refresh")), QStringLiteral("Refresh Cluster"),
                     QStringLiteral("Reload all resources"), QStringLiteral("arrow.clockwise"), actions,
                     K8sActionCommand::refresh});
    commands.append({commandId(QStringLiteral("action:portForward")), QStringLiteral("Add Port Forward"),
                     QStringLiteral("Tunnel a cluster port to localhost"), QStringLiteral("arrow.left.arrow.right"),
                     actions, K8sActionCommand::addPortForward});
    commands.append({commandId(QStringLiteral("action:debug")), QStringLiteral("Toggle Debug Console"),
                     QStringLiteral("Show/hide API debug log"), QStringLiteral("ant.fill"), actions,
                     K8sActionCommand::toggleDebugConsole});
    return commands;
}

QList<K8sCommand> filterCommands(const QList<K8sCommand> &commands, const QString &query)
{
    if (query.isEmpty())
        return commands;
    QList<K8sCommand> kept;
    for (const K8sCommand &command : commands)
        if (command.title.contains(query, Qt::CaseInsensitive) || command.subtitle.contains(query, Qt::CaseInsensitive)
            || command.category.contains(query, Qt::CaseInsensitive))
            kept.append(command);
    return kept;
}

// The filtered list is copied from m_all, which works because m_all is declared first and so
// initialised first.
K8sCommandSelection::K8sCommandSelection(QStringList namespaces)
    : m_all(k8sCommands(namespaces))
    , m_filtered(m_all)
{
}

void K8sCommandSelection::setNamespaces(const QStringList &namespaces)
{
    m_all = k8sCommands(namespaces);
    // Filtering again is needed because m_filtered still holds entries of the old list.
    setQuery(m_query);
}

void K8sCommandSelection::setQuery(const QString &query)
{
    m_query = query;
    const qsizetype before = m_filtered.size();
    m_filtered = filterCommands(m_all, query);
    // Going from 12 matches to 5 selects row 0; going from 5 to another 5 keeps the row number,
    // even if a different command now stands there.
    if (m_filtered.size() != before)
        m_selected = 0;
}

void K8sCommandSelection::up()
{
    m_selected = qMax(m_selected - 1, 0);
}

void K8sCommandSelection::down()
{
    // There is no wrap-around at the end. With no matches this gives min(0 + 1, 0 - 1) = -1, which
    // selected() answers with null.
    m_selected = qMin(m_selected + 1, int(m_filtered.size()) - 1);
}

const K8sCommand *K8sCommandSelection::selected() const
{
    // The pointer leads into m_filtered, so it must not be kept across a change of query or
    // namespaces.
    return m_selected >= 0 && m_selected < m_filtered.size() ? &m_filtered.at(m_selected) : nullptr;
}

} // namespace obre
