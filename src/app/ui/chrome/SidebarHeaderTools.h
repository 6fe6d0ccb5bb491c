#pragma once

#include "app/TitleBarRules.h"

#include <QWidget>

#include <optional>

class QHBoxLayout;
class QMenu;

namespace obre {

class AppState;

// The selected sidebar section's small tools at the right end of the title bar's sidebar
// slot: import menus, expand/collapse all, tunnel presets, new and delete-all tunnels, new
// runbook, script import, issue rescan.
class SidebarHeaderTools : public QWidget {
    Q_OBJECT
public:
    explicit SidebarHeaderTools(AppState &state, QWidget *parent = nullptr);

    // Rebuilds the tools when the section changed; updates the expand/collapse look.
    void refresh();
    // The delete-all confirmation; what pressing the trash button runs.
    void deleteAllTunnels();
    // A new runbook project, "New Runbook" and the next number, made the selected one.
    void createRunbookProject();

private:
    QWidget *makeTool(HeaderTool tool);
    // One submenu per saved preset (Load, Delete), or the sentence that there is none.
    void fillPresetsMenu(QMenu &menu);

    AppState &m_state;
    QHBoxLayout *m_layout;
    std::optional<SidebarSection> m_section;
};

} // namespace obre
