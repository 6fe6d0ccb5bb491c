#pragma once

#include "modules/OrderedRegistry.h"
#include "modules/ViewKeys.h"
#include "model/WorkspaceTab.h"

#include <QKeySequence>
#include <QList>
#include <QString>

namespace obre {

// Where the activity rail offers a section: among the section buttons at the top, among
// the tool buttons below them (issues, history), or not at all.
enum class RailButton { none, section, tool };

// What a sidebar section declares about itself.
struct SidebarSectionDescriptor {
    SidebarSection section = SidebarSection::sessions;
    // Where the section stands among the others (the activity rail, the View menu), lowest
    // first; given by the module that registers it.
    int order = 0;
    QString title; // the sidebar's heading
    QString icon;  // symbol name on the activity rail
    // The views of its sidebar column, top to bottom; placeholders until they are built.
    // None: the section shows the activity rail alone.
    QList<ViewKey> sidebarViews;
    // The workspace shows the session tabs (terminals, browsers, tab layers) under it.
    bool showsSessionTabs = false;
    RailButton rail = RailButton::none;
    // An item of the View menu that chooses the section; none when the title is empty. For a
    // section the rail does not offer, this is its way in.
    QString menuTitle;
    QKeySequence menuShortcut;
};

// The registered sidebar sections, one descriptor each. A section goes after those of a lower
// or equal order.
class SidebarSectionRegistry
    : public OrderedRegistry<SidebarSectionRegistry, SidebarSectionDescriptor, &SidebarSectionDescriptor::section> {
private:
    friend OrderedRegistry;
    static constexpr const char *builtInName = "SidebarSectionRegistry::builtIn";
    static constexpr const char *noSourceText = "no source of the program's sections";
    static constexpr const char *ofName = "SidebarSectionRegistry::of";
    static constexpr const char *notRegisteredText = "sidebar section not registered";
};

// A section with its heading, rail symbol, sidebar views and order.
SidebarSectionDescriptor sidebarSection(SidebarSection section, int order, QString title, QString icon,
                                        QList<ViewKey> views, bool showsSessionTabs = false,
                                        RailButton rail = RailButton::none);

} // namespace obre
