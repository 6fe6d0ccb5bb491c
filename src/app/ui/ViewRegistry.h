#pragma once

#include "model/WorkspaceTab.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <functional>

class QWidget;

namespace obre {

// Makes the window's views by the names the tab kinds and sidebar sections give them. A
// view that is built registers its factory under its name; every name the tab kinds and
// sections use that has none gets a placeholder of that name, registered the same way.
class ViewRegistry {
public:
    // The tab the view is for; none for a sidebar or section view.
    using Factory = std::function<QWidget *(const WorkspaceTab *tab, QWidget *parent)>;

    // The window's views, with a placeholder for each name not built yet.
    static const ViewRegistry &builtIn();

    // False, and nothing changes, when the name has a factory already.
    bool add(const QString &viewName, Factory factory);
    // A placeholder saying the view is not available yet, unless the name has a factory.
    bool addPlaceholder(const QString &viewName);
    bool contains(const QString &viewName) const { return m_factories.contains(viewName); }
    // Whether the name makes a view with something in it: a place for a view not built yet
    // takes no room in the window.
    bool hasContent(const QString &viewName) const
    {
        return contains(viewName) && !m_placeholders.contains(viewName);
    }
    // None when the name is not registered.
    QWidget *make(const QString &viewName, const WorkspaceTab *tab, QWidget *parent) const;
    // The view of a tab, by its kind's view name.
    QWidget *makeTabView(const WorkspaceTab &tab, QWidget *parent) const;

private:
    QHash<QString, Factory> m_factories;
    QSet<QString> m_placeholders;
};

} // namespace obre
