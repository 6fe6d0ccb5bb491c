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

void showFailure(QWidget *parent, const QString &title, const QString &reason)
{
    auto *box = new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::Ok, parent);
    box->setInformativeText(reason);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void runChange(SharedInventoryState *shared, const Session &session, bool share, bool includeNotes,
               QPointer<QWidget> parent)
{
    QPointer<SharedInventoryState> state(shared);
    auto task = share ? shared->shareSSHHost(session, includeNotes) : shared->unshareSSHHost(session);
    const QString title = share ? QStringLiteral("Could not share “%1”").arg(session.name)
                                : QStringLiteral("Could not stop sharing “%1”").arg(session.name);
    QCoro::connect(std::move(task), shared, [parent, title](const std::expected<void, QString> &result) {
        if (!result && !result.error().isEmpty())
            showFailure(parent, title, result.error());
    });
}

} // namespace

void addSessionShareMenu(QMenu &menu, const Session &session, SharedInventoryState *shared, QWidget *parent)
{
    if (!shared || !shared->isSignedIn())
        return;
    QPointer<QWidget> owner(parent);
    if (shared->sharedSSHHostIDs().contains(session.id)) {
        menu.addAction(Symbols::icon(QStringLiteral("person.crop.circle.badge.xmark")),
                       QStringLiteral("Unshare from Organization"), &menu,
                       [shared, session, owner] { runChange(shared, session, false, false, owner); });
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
                       notes->setEnabled(!session.notes.trimmed().isEmpty());
                       box->setCheckBox(notes);
                       QPushButton *confirm = box->addButton(QStringLiteral("Share"), QMessageBox::AcceptRole);
                       box->addButton(QMessageBox::Cancel);
                       box->setDefaultButton(confirm);
                       box->setAttribute(Qt::WA_DeleteOnClose);
                       QPointer<SharedInventoryState> state(shared);
                       QObject::connect(box, &QMessageBox::buttonClicked, box,
                                        [box, confirm, notes, state, session, owner](QAbstractButton *clicked) {
                                            if (clicked != confirm || !state)
                                                return;
                                            runChange(state, session, true, notes->isChecked(), owner);
                                            (void)box;
                                        });
                       box->open();
                   });
}

} // namespace obre
