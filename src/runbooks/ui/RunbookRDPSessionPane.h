#pragma once

#include "model/Session.h"
#include "rdp/ui/RDPTabServices.h"
#include "runbooks/workbench/RunbookWorkspaceState.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace obre {

class Inventory;
class RDPSessionView;

// The bottom panel's RDP tab: the desktop of the first RDP session among the chosen targets,
// under a header naming it. The pane has an engine of its own in the session manager, so it
// never takes over or stops the user's RDP tab; while such a tab is open for the same session
// the pane points there instead of opening a second connection.
class RunbookRDPSessionPane : public QWidget {
    Q_OBJECT
public:
    RunbookRDPSessionPane(RunbookWorkspaceState &workspace, Inventory &inventory, RDPTabServices services,
                          QWidget *parent = nullptr);

    // The session the pane shows, and how many RDP sessions are chosen.
    std::optional<Session> target() const { return m_target; }
    int targetCount() const { return m_count; }
    RDPSessionView *sessionView() const;
    // The engine key the pane uses for a session: never a tab's id.
    static QUuid paneEngineId(const QUuid &sessionId);

private:
    void refresh();
    bool hasOwnTab(const Session &session) const;

    RunbookWorkspaceState &m_workspace;
    Inventory &m_inventory;
    RDPTabServices m_services;
    std::optional<Session> m_target;
    int m_count = 0;
    bool m_showsOwnTabNote = false;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_content = nullptr;
    QPointer<RDPSessionView> m_view;
};

} // namespace obre
