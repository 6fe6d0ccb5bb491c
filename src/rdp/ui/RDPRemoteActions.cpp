/*
 * Offers lock, sign-out, restart and shut-down of the remote machine as two sets of actions, one
 * for a menu and one for a panel. Restart and shut-down pass through a confirmation, and sign-out
 * goes straight on; all three end in performPowerAction, which has the engine type a command and
 * waits for its answer. Lock takes a shorter path of its own, sending a key shortcut. The engine
 * is watched through a guarded pointer, as it may go before the actions do, and outcomes are
 * written to the audit store when there is one.
 */
#include "rdp/ui/RDPRemoteActions.h"

#include "logging/AuditLogStore.h"
#include "platform/ui/Symbols.h"
#include "rdp/RDPAuditEvents.h"
#include "rdp/session/RDPSession.h"
#include "rdp/ui/RDPCardParts.h"

#include <QAction>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace obre {

using namespace Qt::StringLiterals;
using Case = RDPConnectionState::Case;

// The engine and the audit store are borrowed, not owned, and the store may be null. The object
// and its actions are children of the dialog parent, so they go with that widget.
RDPRemoteActions::RDPRemoteActions(const Session &session, RDPSession &engine, AuditLogStore *audit,
                                   QWidget *dialogParent)
    : QObject(dialogParent)
    , m_session(session)
    , m_engine(&engine)
    , m_audit(audit)
    , m_dialogParent(dialogParent)
{
    auto *separator = new QAction(this);
    separator->setSeparator(true);
    // Lock and sign-out act at once; restart and shut-down ask first. The info panel offers
    // the same actions as buttons, each with its symbol and whether it is drawn destructive,
    // and asks in its own words.
    const auto makeAction = [this](const QString &symbol, const QString &title, bool destructive, auto run) {
        auto *action = new QAction(Symbols::icon(symbol), title, this);
        action->setProperty("symbol", symbol);
        action->setProperty("destructive", destructive);
        connect(action, &QAction::triggered, this, run);
        return action;
    };
    const auto lock = [this] { lockRemote(); };
    const auto signOut = [this] { signOutRemote(); };
    m_menuActions.append(makeAction(u"lock.fill"_s, u"Lock"_s, false, lock));
    m_menuActions.append(makeAction(u"rectangle.portrait.and.arrow.right"_s, u"Sign Out"_s, false, signOut));
    m_menuActions.append(separator);
    m_menuActions.append(makeAction(u"arrow.clockwise"_s, u"Restart\u2026"_s, true,
                                        [this] { confirmPowerAction(RDPRemotePowerAction::restart, false); }));
    m_menuActions.append(makeAction(u"power"_s, u"Shut Down\u2026"_s, true,
                                        [this] { confirmPowerAction(RDPRemotePowerAction::shutdown, false); }));
    // These are separate action objects from the menu's, because two things differ: the
    // confirmation's wording, and Restart, which is marked destructive in the menu but not here. A
    // change to one list does not reach the other.
    m_panelActions = {
        makeAction(u"lock.fill"_s, u"Lock"_s, false, lock),
        makeAction(u"rectangle.portrait.and.arrow.right"_s, u"Sign Out"_s, false, signOut),
        // The panel asks on the next turn, once its button has finished its click.
        makeAction(u"arrow.clockwise"_s, u"Restart\u2026"_s, false,
                   [this] { QTimer::singleShot(0, this, [this] { confirmPowerAction(RDPRemotePowerAction::restart, true); }); }),
        makeAction(u"power"_s, u"Shut Down\u2026"_s, true,
                   [this] { QTimer::singleShot(0, this, [this] { confirmPowerAction(RDPRemotePowerAction::shutdown, true); }); }),
    };
}

// The single source of the command text: the question quotes it and the engine types it, so the
// two agree. A delay of 0 makes restart and shut-down start at once; signing out takes no delay.
QString RDPRemoteActions::commandOf(RDPRemotePowerAction action)
{
    switch (action) {
    case RDPRemotePowerAction::signOut:
        return u"shutdown /l"_s;
    case RDPRemotePowerAction::restart:
        return u"shutdown /r /t 0"_s;
    case RDPRemotePowerAction::shutdown:
        return u"shutdown /s /t 0"_s;
    }
    return {};
}

QString RDPRemoteActions::confirmationTitle(RDPRemotePowerAction action, bool panel)
{
    // Sign-out runs without a question, so it has no title and no text.
    if (action == RDPRemotePowerAction::signOut)
        return {};
    const bool restart = action == RDPRemotePowerAction::restart;
    if (panel)
        return restart ? u"Restart remote Windows?"_s : u"Shut down remote Windows?"_s;
    return restart ? u"Restart remote machine?"_s : u"Shut down remote machine?"_s;
}

QString RDPRemoteActions::confirmationText(RDPRemotePowerAction action, const Session &session, bool panel)
{
    if (action == RDPRemotePowerAction::signOut)
        return {};
    if (panel)
        return action == RDPRemotePowerAction::restart
                   ? u"This sends `shutdown /r /t 0` to the REMOTE Windows machine. The RDP session will "
                     "disconnect while it reboots."_s
                   : u"This sends `shutdown /s /t 0` to the REMOTE Windows machine. It will power off and "
                     "the RDP session will disconnect."_s;
    return u"This affects the REMOTE Windows machine at %1 \u2014 not this computer, and not the OBRE connection."_s
        .arg(rdpCard::endpoint(session));
}

// Warns that the command travels as plain key presses. With restart as the action, the quoted text
// is "shutdown /r /t 0", taken from commandOf rather than written out a second time.
QString RDPRemoteActions::keysWarning(RDPRemotePowerAction action, const Session &session)
{
    return u"OBRE will press Windows+R on %1, type \u201C%2\u201D and press Enter. The keys go to whichever "
           "window has focus there: make sure nothing else is in front of the desktop."_s
        .arg(rdpCard::endpoint(session), commandOf(action));
}

void RDPRemoteActions::confirmPowerAction(RDPRemotePowerAction action, bool panel)
{
    // The question leads inside the dialog itself, since a window manager may show no title on
    // a dialog attached to its window; what is affected and how it is sent follow it.
    const QString title = confirmationTitle(action, panel);
    QMessageBox box(QMessageBox::Warning, title, title, QMessageBox::Cancel, m_dialogParent);
    // The text contains the session's endpoint, so markup in it must show as written instead of
    // being rendered.
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(confirmationText(action, m_session, panel) + u"\n\n"_s + keysWarning(action, m_session));
    QPushButton *go = box.addButton(action == RDPRemotePowerAction::restart ? u"Restart"_s : u"Shut Down"_s,
                                    QMessageBox::DestructiveRole);
    // Enter presses the default button, so a stray Enter cancels instead of restarting the
    // machine.
    box.setDefaultButton(QMessageBox::Cancel);
    box.exec();
    // A button added by its text has no standard button value to compare with, so the clicked
    // button is matched by pointer. Closing the dialog in another way does nothing.
    if (box.clickedButton() == go)
        performPowerAction(action);
}

void RDPRemoteActions::performPowerAction(RDPRemotePowerAction action)
{
    const QString word = action == RDPRemotePowerAction::signOut   ? u"sign_out"_s
                         : action == RDPRemotePowerAction::restart ? u"restart"_s
                                                             : u"shutdown"_s;
    const QString target = action == RDPRemotePowerAction::signOut   ? u"user sign-out"_s
                           : action == RDPRemotePowerAction::restart ? u"machine restart"_s
                                                               : u"machine shutdown"_s;
    // With the engine gone, nothing is sent, audited or announced.
    if (!m_engine)
        return;
    // The engine may answer after this object is gone. The callback therefore carries its own
    // copies of the session and texts, and uses the guard only for the notice: the audit entry is
    // still written. The audit store itself must live until the answer comes.
    QPointer<RDPRemoteActions> self(this);
    const Session session = m_session;
    AuditLogStore *audit = m_audit;
    const QString command = commandOf(action);
    // Not connected: nothing is typed at all. Connected: the command counts only when every key
    // reached the session.
    const QString failure = m_engine->state().state == Case::connected ? u"The command did not reach the remote session"_s
                                                    : u"RDP session not connected"_s;
    m_engine->runCommand(command, [self, session, audit, word, target, command, failure](bool delivered) {
        const std::optional<QString> error = delivered ? std::nullopt : std::optional(failure);
        if (audit)
            RDPAuditEvents::remoteAction(*audit, session, u"rdp_remote_"_s + word, target, true, error);
        if (self)
            emit self->notice(delivered ? u"Sent \u201C"_s + command + u"\u201D"_s : *error, !delivered);
    });
}

void RDPRemoteActions::signOutRemote()
{
    performPowerAction(RDPRemotePowerAction::signOut);
}

void RDPRemoteActions::lockRemote()
{
    if (!m_engine)
        return;
    // The state is read once, so the shortcut and the audit entry describe the same moment.
    // Offline, no keys are sent but the attempt is still audited with an error. Unlike the power
    // actions, this path emits no notice.
    const bool live = m_engine->state().state == Case::connected;
    if (live)
        m_engine->sendWindowsShortcut(0x26);
    const std::optional<QString> error = live ? std::nullopt : std::optional(u"RDP session not connected"_s);
    if (m_audit)
        RDPAuditEvents::remoteAction(*m_audit, m_session, u"rdp_remote_lock"_s, u"session lock"_s, false, error);
}

} // namespace obre

#include "moc_RDPRemoteActions.cpp"
