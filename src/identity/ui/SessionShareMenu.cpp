/*
 * Adds one item to a session's menu, either withdrawing the session from the organisation or
 * offering to share it, depending on whether its id is among the shared ones at that moment.
 * Withdrawal starts at once; sharing goes through a dialog that returns immediately and acts from
 * its button signal. Both paths end in runChange, which starts the asynchronous change and drops
 * its result.
 */
#include "identity/ui/SessionShareMenu.h"

#include "identity/SharedInventoryState.h"
#include "platform/ui/Symbols.h"

#include <QCheckBox>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <QCoroTask>

namespace obre {

namespace {

// The outcome is not shown: a refused change is undone in the shared state, so the item
// shows its former title the next time the menu opens.
void runChange(SharedInventoryState *shared, const Session &session, bool share, bool includeNotes)
{
    // includeNotes counts only when sharing; a withdrawal passes the session alone.
    auto task = share ? shared->shareSSHHost(session, includeNotes) : shared->unshareSSHHost(session);
    // The shared state is the context object, so the callback is tied to its lifetime.
    QCoro::connect(std::move(task), shared, [](const std::expected<void, QString> &) {});
}

} // namespace

void addSessionShareMenu(QMenu &menu, const Session &session, SharedInventoryState *shared, QWidget *parent)
{
    if (!shared || !shared->isSignedIn())
        return;
    // The dialog is created only when the item is triggered; if the parent is gone by then, this
    // is null and the box opens without a parent.
    QPointer<QWidget> owner(parent);
    if (shared->sharedSSHHostIDs().contains(session.id)) {
        menu.addAction(Symbols::icon(QStringLiteral("person.crop.circle.badge.xmark")),
                       QStringLiteral("Unshare from Organization"), &menu,
                       [shared, session] { runChange(shared, session, false, false); });
        return;
    }
    menu.addAction(Symbols::icon(QStringLiteral("person.2.badge.gearshape")),
                   QStringLiteral("Share with Organization…"), &menu, [shared, session, owner] {
                       auto *box =
                           new QMessageBox(QMessageBox::Question, QStringLiteral("Share with Organization"),
                                           QStringLiteral("Share “%1” with your organization?").arg(session.name),
                                           QMessageBox::NoButton, owner);
                       box->setInformativeText(
                           QStringLiteral("Members see its name, host, port, user and environment and connect with "
                                          "their own SSH authentication. No password or key is sent."));
                       auto *notes = new QCheckBox(QStringLiteral("Also share the session's notes"));
                       // Notes made up only of whitespace count as none: the box is disabled and,
                       // being unticked, yields false below.
                       notes->setEnabled(!session.notes.trimmed().isEmpty());
                       box->setCheckBox(notes);
                       QPushButton *confirm = box->addButton(QStringLiteral("Share"), QMessageBox::AcceptRole);
                       box->addButton(QMessageBox::Cancel);
                       box->setDefaultButton(confirm);
                       // open() does not wait, so the box outlives this function and has to delete
                       // itself once closed.
                       box->setAttribute(Qt::WA_DeleteOnClose);
                       // The dialog can stay open for long, so the state is checked again when a
                       // button is pressed.
                       QPointer<SharedInventoryState> state(shared);
                       QObject::connect(box, &QMessageBox::buttonClicked, box,
                                        [box, confirm, notes, state, session](QAbstractButton *clicked) {
                                            // Cancel ends here, and so does a confirmation that
                                            // arrives after the state was destroyed.
                                            if (clicked != confirm || !state)
                                                return;
                                            runChange(state, session, true, notes->isChecked());
                                            (void)box;
                                        });
                       box->open();
                   });
}

} // namespace obre
