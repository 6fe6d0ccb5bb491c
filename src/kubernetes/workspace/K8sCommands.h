#pragma once

#include "kubernetes/models/K8sResource.h"
#include "kubernetes/models/NamespaceChoice.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <variant>

namespace obre {

// What a palette command does when it runs.
struct K8sNavigateCommand {
    K8sResource resource;
    bool operator==(const K8sNavigateCommand &) const = default;
};
struct K8sNamespaceCommand {
    QString namespaceName; // empty: every namespace
    bool operator==(const K8sNamespaceCommand &) const = default;
};
enum class K8sActionCommand { refresh, addPortForward, toggleDebugConsole };
using K8sCommandTarget = std::variant<K8sNavigateCommand, K8sNamespaceCommand, K8sActionCommand>;

struct K8sCommand {
    QUuid id; // the same for the same command however often the list is built
    QString title;
    QString subtitle;
    QString icon;
    QString category; // "Navigate", "Namespace", "Actions"
    K8sCommandTarget target;
};

// Every page, then one entry per namespace as given (every namespace first), then the actions.
QList<K8sCommand> k8sCommands(const QStringList &namespaces);
// The commands whose title, subtitle or category contains the query, case-insensitively, in
// list order; the query is used as typed (an empty query keeps all).
QList<K8sCommand> filterCommands(const QList<K8sCommand> &commands, const QString &query);

// The palette's query and selected row over a command list.
class K8sCommandSelection {
public:
    explicit K8sCommandSelection(QStringList namespaces = {});
    // The host's namespaces changed: the list is built again, under the same query.
    void setNamespaces(const QStringList &namespaces);

    const QString &query() const { return m_query; }
    // A change in the number of matches selects the first match again.
    void setQuery(const QString &query);
    const QList<K8sCommand> &filtered() const { return m_filtered; }
    int selectedIndex() const { return m_selected; }
    void setSelectedIndex(int index) { m_selected = index; }
    void up();
    void down();
    // The selected command, or none when the selection is outside the list.
    const K8sCommand *selected() const;

private:
    QList<K8sCommand> m_all;
    QList<K8sCommand> m_filtered;
    QString m_query;
    int m_selected = 0;
};

} // namespace obre
