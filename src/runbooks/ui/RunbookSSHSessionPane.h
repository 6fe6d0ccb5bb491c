#pragma once

#include "model/Session.h"
#include "model/RunbookSSHRetryContext.h"
#include "runbooks/workbench/RunbookWorkspaceState.h"
#include "security/InteractiveSSHRegistry.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QHBoxLayout;

namespace obre {

class Inventory;

// The bottom panel's SSH tab: a live terminal for every SSH or Telnet session among the chosen
// targets, side by side, each under a header naming it. The terminals belong to the shared
// registry and outlive the pane. A pending re-login shows a banner over that session's
// terminal: "Retry Step" hands the request on to be retried, "Dismiss" drops it.
class RunbookSSHSessionPane : public QWidget {
    Q_OBJECT
public:
    // A view of a shared terminal; the pane only places it.
    using TerminalViewFactory = std::function<QWidget *(const std::shared_ptr<InteractiveSSHSession> &, QWidget *parent)>;

    RunbookSSHSessionPane(RunbookWorkspaceState &workspace, Inventory &inventory, InteractiveSSHRegistry &registry,
                          TerminalViewFactory makeView, QWidget *parent = nullptr);

    void setPendingRetry(std::optional<RunbookSSHRetryContext> context);
    const std::optional<RunbookSSHRetryContext> &pendingRetry() const { return m_pending; }
    // The sessions shown, in the saved list's order.
    const QList<Session> &visibleSessions() const { return m_visible; }
    QList<QWidget *> sessionPanes() const { return m_panes; }

signals:
    // "Retry Step" with the request it answers; the banner is gone already.
    void retryRequested(const obre::RunbookSSHRetryContext &context);
    // The request is gone (retried or dismissed).
    void retryCleared();

private:
    void refresh();
    QWidget *sessionPane(const Session &session, bool active, bool showActiveLine, bool pending, QWidget *terminal);

    RunbookWorkspaceState &m_workspace;
    Inventory &m_inventory;
    InteractiveSSHRegistry &m_registry;
    TerminalViewFactory m_makeView;
    std::optional<RunbookSSHRetryContext> m_pending;
    QList<Session> m_visible;
    QList<QWidget *> m_panes;
    QWidget *m_content = nullptr;
    QHBoxLayout *m_row = nullptr;
    QString m_shownKey;
};

} // namespace obre
