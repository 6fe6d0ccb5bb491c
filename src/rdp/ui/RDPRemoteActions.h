#pragma once

#include "model/Session.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QAction;
class QWidget;

namespace obre {

class AuditLogStore;
class RDPSession;

// The remote power actions; each types a command into the remote Run box.
enum class RDPRemotePowerAction { signOut, restart, shutdown };

// Lock, sign out, restart and shut down of the remote Windows machine, for the toolbar's menu
// and the details panel's buttons. Every action is audited; restart and shut-down ask first.
class RDPRemoteActions : public QObject {
    Q_OBJECT
public:
    // `dialogParent` owns the actions and carries the confirmations.
    RDPRemoteActions(const Session &session, RDPSession &engine, AuditLogStore *audit, QWidget *dialogParent);

    // Lock, Sign Out, a separator, Restart…, Shut Down…
    const QList<QAction *> &menuActions() const { return m_menuActions; }
    // The same four for the details panel's buttons, which ask in the panel's own words.
    const QList<QAction *> &panelActions() const { return m_panelActions; }

    // Runs a power action without asking; the outcome is audited and announced once the engine
    // says whether every key arrived.
    void performPowerAction(RDPRemotePowerAction action);
    void lockRemote();
    void signOutRemote();

    static QString commandOf(RDPRemotePowerAction action);
    // The confirmation: its title, what it affects, and how the command reaches the machine.
    // Restart and shut-down only; `panel`: the details panel's wording.
    static QString confirmationTitle(RDPRemotePowerAction action, bool panel = false);
    static QString confirmationText(RDPRemotePowerAction action, const Session &session, bool panel = false);
    static QString keysWarning(RDPRemotePowerAction action, const Session &session);

signals:
    void notice(const QString &text, bool failed);

private:
    void confirmPowerAction(RDPRemotePowerAction action, bool panel);

    Session m_session;
    QPointer<RDPSession> m_engine;
    AuditLogStore *m_audit = nullptr;
    QWidget *m_dialogParent = nullptr;
    QList<QAction *> m_menuActions;
    QList<QAction *> m_panelActions;
};

} // namespace obre
