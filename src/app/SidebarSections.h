#pragma once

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

// The registered sidebar sections, one descriptor each.
class SidebarSectionRegistry {
public:
    static const SidebarSectionRegistry &builtIn();

    // False, and nothing changes, when the section is registered already.
    bool add(const SidebarSectionDescriptor &descriptor);
    const SidebarSectionDescriptor &of(SidebarSection section) const;
    const SidebarSectionDescriptor *find(SidebarSection section) const;
    const QList<SidebarSectionDescriptor> &all() const { return m_descriptors; }

private:
    QList<SidebarSectionDescriptor> m_descriptors;
};

} // namespace obre
