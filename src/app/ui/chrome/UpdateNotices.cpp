#include "app/ui/chrome/UpdateNotices.h"

#include "app/AppInfo.h"
#include "app/update/Updater.h"

#include <QAction>
#include <QDesktopServices>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>

namespace obre {

namespace {

void showUpdate(QWidget *parent, const AppcastEntry &entry)
{
    auto *box = new QMessageBox(QMessageBox::Information, QStringLiteral("Software Update"),
                                QStringLiteral("A new version of OBRE is available."), QMessageBox::NoButton, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("UpdateAvailableNotice"));
    box->setInformativeText(QStringLiteral("OBRE %1 is available — you have %2. Update it with your package manager.")
                                .arg(entry.displayVersion(), appShortVersion()));
    // The notes come from the feed: shown as plain text, never as markup.
    box->setTextFormat(Qt::PlainText);
    if (!entry.notes.isEmpty())
        box->setDetailedText(entry.notes);
    const QUrl link(entry.link);
    if (link.isValid() && link.scheme() == QLatin1String("https")) {
        QPushButton *open = box->addButton(QStringLiteral("Open Release Page"), QMessageBox::AcceptRole);
        QObject::connect(open, &QPushButton::clicked, box, [link] { QDesktopServices::openUrl(link); });
    }
    box->addButton(QStringLiteral("Later"), QMessageBox::RejectRole);
    box->open();
}

void showResult(QWidget *parent, QMessageBox::Icon icon, const QString &text, const QString &detail)
{
    auto *box = new QMessageBox(icon, QStringLiteral("Software Update"), text, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(detail);
    box->open();
}

} // namespace

void installUpdater(QMainWindow &window, Updater &updater)
{
    QMenu *appMenu = window.menuBar()->actions().isEmpty() ? nullptr : window.menuBar()->actions().first()->menu();
    if (appMenu) {
        const QList<QAction *> items = appMenu->actions();
        auto *check = new QAction(QStringLiteral("Check for Updates…"), appMenu);
        appMenu->insertAction(items.size() > 1 ? items.at(1) : nullptr, check);
        check->setEnabled(updater.canCheckForUpdates());
        QObject::connect(&updater, &Updater::canCheckForUpdatesChanged, check,
                         [check, &updater] { check->setEnabled(updater.canCheckForUpdates()); });
        QObject::connect(check, &QAction::triggered, &updater, [&updater] { updater.checkForUpdates(); });
    }
    QObject::connect(&updater, &Updater::updateFound, &window,
                     [&window](const AppcastEntry &entry, bool) { showUpdate(&window, entry); });
    QObject::connect(&updater, &Updater::noUpdateFound, &window, [&window](bool userInitiated) {
        if (userInitiated)
            showResult(&window, QMessageBox::Information, QStringLiteral("OBRE is up to date."),
                       QStringLiteral("You have the newest version, %1.").arg(appShortVersion()));
    });
    QObject::connect(&updater, &Updater::checkFailed, &window, [&window](const QString &reason, bool userInitiated) {
        if (userInitiated)
            showResult(&window, QMessageBox::Warning, QStringLiteral("Update check failed."), reason);
    });
    updater.checkInBackground();
}

} // namespace obre
