#pragma once

#include "rightcolumn/LinkedResources.h"

#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>

class QVBoxLayout;

namespace obre {

class AppState;
class TunnelManager;
class TunnelsStore;

// What the trees read of the window, its saved tunnels and their run states (none without them).
LinkedResourceSources linkedResourceSources(const AppState &state, const TunnelsStore *tunnels,
                                            const TunnelManager *manager);

// Where a linked row leads in the window: a session's own tab, a tab, a web tab, a tunnel in
// the tunnels section.
void performLinkedAction(AppState &state, const LinkedResourceAction &action);

// The linked-resources tree: one row per node, indented, each group expandable; a click on a
// row with an action performs it after the click has been handled.
class LinkedResourcesView : public QWidget {
    Q_OBJECT
public:
    using Perform = std::function<void(const LinkedResourceAction &)>;

    // `collapsed`: the ids of the collapsed rows, kept by the owner so a redrawn tree keeps them.
    LinkedResourcesView(QList<LinkedResourceNode> nodes, Perform perform,
                        std::shared_ptr<QSet<QString>> collapsed = std::make_shared<QSet<QString>>(),
                        QWidget *parent = nullptr);

    // New roots; rows whose node ids stay keep whether they are expanded.
    void setNodes(QList<LinkedResourceNode> nodes);
    bool isExpanded(const QString &nodeId) const { return !m_collapsed->contains(nodeId); }
    void setExpanded(const QString &nodeId, bool expanded);

private:
    void rebuild();
    void addRow(QVBoxLayout *column, const LinkedResourceNode &node, int depth);

    QList<LinkedResourceNode> m_nodes;
    Perform m_perform;
    std::shared_ptr<QSet<QString>> m_collapsed;
    QWidget *m_content = nullptr;
};

} // namespace obre
