#pragma once

#include "modules/ViewKeys.h"
#include "model/WorkspaceTab.h"

#include <array>
#include <functional>

class QWidget;

namespace obre {

// Makes the window's views by the keys the tab kinds, sidebar sections and the chrome give
// them. A view that is built registers its factory under its key; every other key gets a
// placeholder showing the view's name.
class ViewRegistry {
public:
    // The tab the view is for; none for a sidebar or section view.
    using Factory = std::function<QWidget *(const WorkspaceTab *tab, QWidget *parent)>;

    // The window's views: every area's module adds its own (app/ui/BuiltInViews.cpp), then
    // each key not built yet gets a placeholder.
    static const ViewRegistry &builtIn();
    // The view saying in words that the view of `key` is not available yet.
    static Factory placeholder(ViewKey key);

    // False, and nothing changes, when the key has a factory already.
    bool add(ViewKey key, Factory factory);
    // A placeholder saying the view is not available yet, unless the key has a factory.
    bool addPlaceholder(ViewKey key);
    bool contains(ViewKey key) const { return bool(m_factories[std::size_t(key)]); }
    // Whether the key makes a view with something in it: a place for a view not built yet
    // takes no room in the window.
    bool hasContent(ViewKey key) const { return contains(key) && !m_placeholders[std::size_t(key)]; }
    // None when the key is not registered.
    QWidget *make(ViewKey key, const WorkspaceTab *tab, QWidget *parent) const;
    // The view of a tab, by its kind's view key.
    QWidget *makeTabView(const WorkspaceTab &tab, QWidget *parent) const;

private:
    std::array<Factory, viewKeys.size()> m_factories;
    std::array<bool, viewKeys.size()> m_placeholders{};
};

} // namespace obre
