/*
 * Drives the window's chrome against an application state built in memory: breadcrumbs, bookmark
 * folder chips with their menus and dialogs, and the bars as painted. Tests change the state
 * through its own calls, then read the result back from the widgets, mostly without running the
 * event loop, which also pins down that those updates are immediate. Widgets hold a reference to
 * the state, so the state is declared before them and destroyed after them. Fades, dialogs and
 * queued work are awaited with a deadline. The last tests mainly render the bars to pictures.
 */
#include "SaveShot.h"
#include "AppTestSupport.h"
#include "TestRegistry.h"
#include "app/SessionBookmarks.h"
#include "app/SessionToolbarValues.h"
#include "app/WorkspaceBreadcrumbs.h"
#include "app/ui/ContentView.h"
#include "app/ui/toolbar/BreadcrumbBar.h"
#include "app/ui/toolbar/SessionAddressBar.h"
#include "app/ui/toolbar/SessionBookmarksBar.h"
#include "app/ui/toolbar/SessionToolbar.h"
#include "app/ui/toolbar/ToolbarButton.h"
#include "appstate/AppState.h"
#include "model/ui/TypedConfirmationDialog.h"
#include "monitoring/HostInventoryService.h"
#include "newsession/ui/NewSessionSheet.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEnterEvent>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace obre;

namespace {

// Two minutes, as an upper bound: the waiting macros return as soon as their condition holds, so
// only a failing run takes this long.
constexpr int chromeDeadlineMs = 120000;

// Writes each crumb as one short string, so that a whole trail compares as a list. "web
// @distro_ubuntu > !" is a crumb titled web with an asset icon, an action and the last flag.
QStringList describe(const QList<WorkspaceBreadcrumbItem> &items)
{
    QStringList out;
    for (const WorkspaceBreadcrumbItem &item : items) {
        // A badge hides the title: a crumb with the badge PROD reads "[PROD]" whatever its title
        // is.
        QString text = item.badge ? "[" + *item.badge + "]" : item.title;
        // An asset wins over a symbol icon, so a crumb carrying both shows just the "@" part.
        if (item.iconAsset)
            text += " @" + *item.iconAsset;
        else if (item.icon)
            text += " #" + *item.icon;
        if (item.action)
            text += " >";
        // The mark follows the isLast flag, not the position. The dashboard crumb ends its trail
        // without the flag and so has no "!".
        if (item.isLast)
            text += " !";
        out << text;
    }
    return out;
}

// One string per action, with "-" for a separator, " (off)" for a disabled action and " !" for one
// whose "destructive" property is set. Submenus are listed by their own text and not entered.
QStringList menuTexts(QMenu *menu)
{
    QStringList out;
    for (QAction *action : menu->actions())
        out << (action->isSeparator() ? QString("-")
                                      : action->text() + (action->isEnabled() ? "" : " (off)")
                                          + (action->property("destructive").toBool() ? " !" : ""));
    return out;
}

// Answers each modal confirmation as it opens: types `text` into a typed confirmation and
// presses Return (closing it if that did not), presses "Delete" in a message box; notes titles.
class ChromeDialogAnswerer {
public:
    // Must exist before the call that opens the dialog. Its timer keeps firing inside a modal
    // dialog's own event loop, so the answer comes even when that call blocks. The timer is a
    // member, so the captured `this` is not used after the answerer is gone.
    explicit ChromeDialogAnswerer(QString text)
        : m_text(std::move(text))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }
    QStringList titles;
    bool typed = false;

private:
    // Runs every 10 ms and may meet the same dialog several times; m_last tells a new dialog from
    // one already answered.
    void poll()
    {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        if (auto *box = qobject_cast<TypedConfirmationDialog *>(dialog)) {
            // Still open one tick after Return means the typed text was not accepted, so the
            // dialog is cancelled; otherwise the caller would wait on it without end.
            if (dialog == m_last) {
                box->reject();
                return;
            }
            // Remembered before the keys are sent, since Return may close the dialog.
            m_last = dialog;
            typed = true;
            titles << box->windowTitle();
            QTest::keyClicks(box->field(), m_text);
            QTest::keyClick(box->field(), Qt::Key_Return);
        } else if (auto *box = qobject_cast<QMessageBox *>(dialog); box && dialog != m_last) {
            m_last = dialog;
            // A message box is noted by its text, a typed confirmation by its window title, so
            // expected values in `titles` differ in kind.
            titles << box->text();
            for (QAbstractButton *button : box->buttons())
                if (button->text().remove('&') == "Delete") {
                    // The "&" of a mnemonic was stripped for the comparison. The title is already
                    // stored and nothing touches the box after the click, which may close it.
                    button->click();
                    return;
                }
            box->accept(); // a notice
        }
    }

    QString m_text;
    QTimer m_timer;
    // A QPointer turns null when its dialog is deleted, so a later dialog that happens to get the
    // same address is not taken for the old one.
    QPointer<QWidget> m_last;
};

} // namespace

// The breadcrumbs of each kind of tab, the bookmarks bar's folders and menus, and the chrome
// as it looks in the window.
class WorkspaceChromeTest : public QObject {
    Q_OBJECT
private slots:
    void breadcrumbsPerTab()
    {
        auto state = apptest::makeAppState();
        apptest::closeAllTabs(*state);
        state->navigation().setSidebarSection(SidebarSection::issues);
        // With no tab open the trail is just the sidebar section's crumb.
        QCOMPARE(describe(breadcrumbItems(*state)), QStringList{"Issues #exclamationmark.triangle.fill >"});
        QCOMPARE(breadcrumbItems(*state).first().id, QString("section-issues"));

        Session prod = apptest::sshSession("db-prod", "db.example", 22, "ops");
        prod.group = "PROD";
        prod.environment = EnvironmentID::prod;
        apptest::openTerminalTab(*state, prod);
        // The session's environment becomes a badge between the section and the session. The
        // closing "Terminal" crumb has no action, being the place already shown.
        QCOMPARE(describe(breadcrumbItems(*state)),
                 (QStringList{"Sessions #terminal >", "[PROD]", "db-prod #terminal.fill >", "Terminal #terminal !"}));
        // Crumb ids write a UUID in its canonical upper-case form.
        const QString upper = prod.id.toString(QUuid::WithoutBraces).toUpper();
        QCOMPARE(breadcrumbItems(*state).at(1).id, "env-" + upper);
        QCOMPARE(breadcrumbItems(*state).at(2).id, "sess-" + upper);

        const Session local = apptest::localSession("shell");
        apptest::openTerminalTab(*state, local);
        // A local session is titled "My Computer", not by its own name "shell", and its badge
        // carries an icon as well.
        QCOMPARE(describe(breadcrumbItems(*state)),
                 (QStringList{"Sessions #terminal >", "[LOCAL] #applelogo", "My Computer #applelogo >",
                              "Terminal #terminal !"}));

        // A shell in a cluster's pod runs here but reaches the cluster: crumbs and address name
        // the cluster, not this computer.
        TerminalProgram podShell;
        podShell.command = terminalProgramCommand("/bin/true", {});
        podShell.environmentLabel = "PROD";
        podShell.kubernetesClusterId = QUuid::createUuid();
        podShell.kubernetesClusterName = "eu-prod";
        state->openProgram("exec: web-7f9c", std::move(podShell));
        // The cluster's crumb has no ">", so it cannot be clicked, and the last crumb takes the
        // tab's title. podShell was moved from above, hence the literal values here.
        QCOMPARE(describe(breadcrumbItems(*state)),
                 (QStringList{"Sessions #terminal >", "[PROD]", "eu-prod @KubernetesLogo", "exec: web-7f9c #terminal !"}));
        const SessionToolbarValues toolbar = SessionToolbarValues::from(*state);
        QCOMPARE(toolbar.addressBarCluster, std::optional<QString>("eu-prod"));
        SessionAddressBar bar;
        AddressBarInputs inputs;
        // Copies the toolbar's values into the address bar by hand, which ties the state, the
        // toolbar values and the displayed text together in one check.
        inputs.session = toolbar.addressBarSession;
        inputs.cluster = toolbar.addressBarCluster;
        bar.setInputs(inputs);
        QCOMPARE(bar.displayText(), QString("eu-prod › exec: web-7f9c"));

        Session ubuntu = apptest::sshSession("web", "web.example", 22, "ops");
        HostInventory inventory;
        inventory.distro = "Ubuntu 24.04";
        state->openSFTPTab(ubuntu);
        // The bar follows an inventory that arrives while its tab is shown.
        BreadcrumbBar crumbs(*state);
        // Before any inventory is known the crumb has a symbol icon, marked "#"; the
        // distribution's asset, marked "@", replaces it below.
        QVERIFY(describe(crumbs.items()).last().startsWith("web #"));
        // The next line reads the bar with no event loop in between, so the bar must take up the
        // inventory during this call.
        state->services().hostInventory->setInventory(ubuntu.id, inventory);
        QCOMPARE(describe(crumbs.items()), (QStringList{"Files #folder.fill >", "[DEV]", "web @distro_ubuntu > !"}));
        QCOMPARE(describe(breadcrumbItems(*state)),
                 (QStringList{"Files #folder.fill >", "[DEV]", "web @distro_ubuntu > !"}));
        state->services().hostInventory->forget(ubuntu.id);
        state->openHostDashboard(ubuntu);
        QCOMPARE(describe(breadcrumbItems(*state)), (QStringList{"Sessions #terminal >", "web Dashboard #chart.bar.fill"}));
        QCOMPARE(breadcrumbItems(*state).last().id, "dashboard-" + ubuntu.id.toString(QUuid::WithoutBraces).toUpper());

        // The empty title makes the crumb fall back to "Web Tab".
        const QUuid web = state->openWebTab(QUrl("about:blank"), "");
        QCOMPARE(describe(breadcrumbItems(*state)), (QStringList{"Sessions #terminal >", "Web Tab #globe > !"}));
        // Clicking the session crumb selects its terminal in the Sessions section.
        performBreadcrumbAction(*state, *breadcrumbItems(*state).at(1).action);
        // The web crumb's own action keeps its tab selected.
        QCOMPARE(state->tabs().selectedTabId(), std::optional<QUuid>(web));
        // Moves away from Sessions first; otherwise the section check after the click would hold
        // without the click doing anything.
        state->navigation().setSidebarSection(SidebarSection::files);
        performBreadcrumbAction(*state, {WorkspaceBreadcrumbAction::Kind::openSession, {}, prod.id});
        QCOMPARE(state->navigation().sidebarSection(), SidebarSection::sessions);
        QCOMPARE(state->tabs().selectedTabId(), std::optional<QUuid>(prod.id));
        // A session whose tab is closed still brings the Sessions section forward.
        state->navigation().setSidebarSection(SidebarSection::files);
        performBreadcrumbAction(*state, {WorkspaceBreadcrumbAction::Kind::openSession, {}, QUuid::createUuid()});
        // The random id matches no session, so there is no tab to select, yet the section changes
        // all the same.
        QCOMPARE(state->navigation().sidebarSection(), SidebarSection::sessions);
    }

    // "Delete Folder" of a folder holding PROD sessions asks for "PROD" to be typed, as the
    // sidebar does; a plain folder asks the plain question.
    void deleteFolderConfirmation()
    {
        auto state = apptest::makeAppState();
        apptest::closeAllTabs(*state);
        Session prod = apptest::sshSession("db", "db.example", 22, "ops");
        prod.group = "Databases";
        prod.environment = EnvironmentID::prod;
        Session dev = apptest::sshSession("web", "web.example", 22, "ops");
        dev.group = "Backend";
        state->addSession(prod);
        state->addSession(dev);

        // The bar is built after both sessions are stored, so their folders must come from the
        // existing inventory and not from a change notice.
        SessionBookmarksBar bar(*state);
        QVERIFY(bar.groups().contains("Databases"));
        // Chips are found by object name, "BookmarkFolder:" followed by the exact group name.
        auto *chip = bar.findChild<SessionBookmarkFolderMenu *>("BookmarkFolder:Databases");
        QVERIFY(chip);
        // The hover look fades in and out rather than switching.
        QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
        QApplication::sendEvent(chip, &enter);
        // sendEvent delivers at once, so this reads the fade at its beginning: a jump straight to
        // 1.0 would fail here. The leave below is checked the same way from the other end.
        QVERIFY(chip->hoverAmount() < 1.0);
        QTRY_COMPARE_WITH_TIMEOUT(chip->hoverAmount(), 1.0, chromeDeadlineMs);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(chip, &leave);
        QVERIFY(chip->hoverAmount() > 0.0);
        QTRY_COMPARE_WITH_TIMEOUT(chip->hoverAmount(), 0.0, chromeDeadlineMs);
        // Made without a parent, so the caller owns the menu and the unique_ptr deletes it.
        std::unique_ptr<QMenu> menu(chip->makeFolderMenu(nullptr));
        QCOMPARE(menuTexts(menu.get()),
                 (QStringList{"db", "-", "Open All Sessions", "-", "Add New Session…", "Add Subgroup…", "-",
                              "Delete Folder !"}));
        menu.reset(chip->makeContextMenu(nullptr));
        // Compares just the first four entries; the remaining checks ask for the delete entry
        // anywhere and the bar toggle at the very end.
        QCOMPARE(menuTexts(menu.get()).mid(0, 4),
                 (QStringList{"Add New Session…", "Add New Tunnel…", "-", "Open All Sessions"}));
        QVERIFY(menuTexts(menu.get()).contains("Delete Folder !"));
        QCOMPARE(menuTexts(menu.get()).last(), QString("Show Bookmarks Bar"));

        {
            // Lower case must not pass: Return leaves the dialog open, and the next poll rejects
            // it. The enclosing block ends this answerer before the next one starts, so two timers
            // do not answer one dialog.
            ChromeDialogAnswerer answerer("prod");
            chip->deleteFolder();
            // Waits first for a dialog to have been seen and then for none to be open. The second
            // wait alone could succeed before the dialog had appeared.
            QTRY_VERIFY_WITH_TIMEOUT(!answerer.titles.isEmpty(), chromeDeadlineMs);
            QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), chromeDeadlineMs);
            QVERIFY(answerer.typed);
            QCOMPARE(answerer.titles.first(), QString("Delete Group Containing PROD Sessions"));
        }
        // A refused confirmation leaves the folder in place, which the second attempt needs.
        QVERIFY(bar.groups().contains("Databases"));
        {
            ChromeDialogAnswerer answerer("PROD");
            chip->deleteFolder();
            QTRY_VERIFY_WITH_TIMEOUT(!bar.groups().contains("Databases"), chromeDeadlineMs);
        }

        auto *backend = bar.findChild<SessionBookmarkFolderMenu *>("BookmarkFolder:Backend");
        QVERIFY(backend);
        // The text is never typed: a folder without PROD sessions must bring up a message box,
        // where "Delete" is pressed.
        ChromeDialogAnswerer answerer("");
        backend->deleteFolder();
        QTRY_VERIFY_WITH_TIMEOUT(!bar.groups().contains("Backend"), chromeDeadlineMs);
        QVERIFY(!answerer.typed);
        // Comparing the whole list also proves that exactly one dialog was shown.
        QCOMPARE(answerer.titles, QStringList{"Delete folder Backend?"});
    }

    // A folder keeps its chip while its sessions come and go: the hover stays, the count follows.
    void folderChipOutlivesCountChanges()
    {
        auto state = apptest::makeAppState();
        Session web = apptest::sshSession("web", "web.example", 22, "ops");
        web.group = "Backend";
        state->addSession(web);
        SessionBookmarksBar bar(*state);
        // A QPointer, so that a chip deleted and rebuilt on a count change shows up as null below.
        const QPointer<SessionBookmarkFolderMenu> chip = bar.findChild<SessionBookmarkFolderMenu *>("BookmarkFolder:Backend");
        QVERIFY(chip);
        QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
        QApplication::sendEvent(chip, &enter);
        QTRY_COMPARE_WITH_TIMEOUT(chip->hoverAmount(), 1.0, chromeDeadlineMs);

        Session api = apptest::sshSession("api", "api.example", 22, "ops");
        api.group = "Backend";
        state->addSession(api);
        QVERIFY(chip);
        // Being alive is not enough: the bar must also still find this same object under the
        // folder's name.
        QCOMPARE(bar.findChild<SessionBookmarkFolderMenu *>("BookmarkFolder:Backend"), chip.data());
        QCOMPARE(chip->count(), 2);
        // Read without waiting, so the hover may not drop and fade in again when the count
        // changes.
        QCOMPARE(chip->hoverAmount(), 1.0);

        // Turned off and on again, the bar shows the chip at rest.
        bar.show();
        bar.hide();
        bar.show();
        // Also read at once: after hiding and showing, the hover is reset and not faded out.
        QCOMPARE(chip->hoverAmount(), 0.0);
    }

    // Chips that do not fit keep their size and whole names: the strip scrolls sideways, also
    // under a wheel turned down. A chip is its padded row, and clicks count inside its rounded
    // shape only.
    void chipsKeepTheirSizeAndTheStripScrolls()
    {
        auto state = apptest::makeAppState();
        // Every session gets a group of its own, which gives at least twelve chips, far more than
        // the 400 points set below can hold.
        for (int i = 0; i < 12; ++i) {
            Session s = apptest::sshSession(QString("host-%1").arg(i), "h.example", 22, "ops");
            s.group = QString("Datacenter rack number %1").arg(i);
            state->addSession(s);
        }
        SessionBookmarksBar bar(*state);
        bar.resize(400, 28);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QCOMPARE(bar.height(), 28);
        const QList<SessionBookmarkFolderMenu *> chips = bar.findChildren<SessionBookmarkFolderMenu *>();
        QCOMPARE(chips.size(), bar.groups().size());
        // At least twelve and not exactly, since the bar may list folders besides the ones added
        // here.
        QVERIFY(chips.size() >= 12);
        const QFontMetrics name(chromeFont(11, QFont::Medium));
        const QFontMetrics badge(chromeFont(9, QFont::Medium));
        for (const SessionBookmarkFolderMenu *chip : chips) {
            QCOMPARE(chip->width(), chip->sizeHint().width());
            // The fixed parts come to 7 + 10 + 4 + 4 + 8 + 7 - 1 = 39, so a chip must be more than
            // 39 points wider than its full name. A shortened name would fail this.
            QVERIFY(chip->width() > 7 + 10 + 4 + name.horizontalAdvance(chip->group()) + 4 + 8 + 7 - 1);
            // The taller of the name line and the badge line plus 2 sets the height, with 3 added
            // above and below. With line heights of 14 and 11 that is 3 + max(14, 13) + 3 = 20.
            QCOMPARE(chip->height(), 3 + std::max(name.height(), badge.height() + 2) + 3);
            // QRect::center() rounds down: a chip 20 high at y 4 covers rows 4 to 23, and 27 / 2
            // gives 13.
            QCOMPARE(chip->geometry().center().y(), 13); // centred in the 28-point strip
        }

        QScrollBar *sideways = bar.horizontalScrollBar();
        QVERIFY(sideways->maximum() > 0);
        // The range exists although neither scroll bar is shown, so the wheel is the way to move
        // the strip here.
        QVERIFY(!sideways->isVisible() && !bar.verticalScrollBar()->isVisible());
        QCOMPARE(sideways->value(), 0);
        const QPointF at(20, 14);
        // One notch down: the angle delta has a vertical part only, and the strip must turn it
        // into sideways movement. The event goes to the viewport, where a scroll area receives its
        // wheel input.
        QWheelEvent down(at, bar.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        QApplication::sendEvent(bar.viewport(), &down);
        QVERIFY(sideways->value() > 0);
        const int scrolled = sideways->value();
        // A horizontal delta works directly, and a positive one moves back to the left. The strip
        // must have been scrolled first, or its value could not fall.
        QWheelEvent left(at, bar.viewport()->mapToGlobal(at), QPoint(), QPoint(120, 0), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        QApplication::sendEvent(bar.viewport(), &left);
        QVERIFY(sideways->value() < scrolled);

        SessionBookmarkFolderMenu *chip = chips.first();
        // Disconnecting with null receiver and slot drops every connection of the signal, so the
        // counter has to be connected after it.
        int clicks = 0;
        // Counted only: the menu a click opens is not wanted here.
        QObject::disconnect(chip, &QAbstractButton::clicked, nullptr, nullptr);
        connect(chip, &QAbstractButton::clicked, this, [&clicks] { ++clicks; });
        // (Not 0,0: a null point stands for the centre.)
        QTest::mouseClick(chip, Qt::LeftButton, {}, QPoint(1, 0));
        // This corner lies inside the chip's rectangle but outside its rounded shape, so like the
        // click before it, it must not count.
        QTest::mouseClick(chip, Qt::LeftButton, {}, QPoint(chip->width() - 1, chip->height() - 1));
        QCOMPARE(clicks, 0);
        // One point from the left edge counts at half height, where the rounded shape reaches the
        // side.
        QTest::mouseClick(chip, Qt::LeftButton, {}, QPoint(1, chip->height() / 2));
        QTest::mouseClick(chip, Qt::LeftButton, {}, chip->rect().center());
        QCOMPARE(clicks, 2);
        for (int i = 0; i < 12; ++i)
            state->deleteGroup(QString("Datacenter rack number %1").arg(i));
    }

    // "Add New Session…" proposes the folder's environment to the sheet, once.
    void newSessionFromAFolder()
    {
        auto state = apptest::makeAppState();
        Session staging = apptest::sshSession("api", "api.example", 22, "ops");
        staging.group = "STAGING";
        Session backend = apptest::sshSession("svc", "svc.example", 22, "ops");
        // Differs from the built-in STAGING in case alone, which makes it an ordinary folder.
        backend.group = "Staging";
        state->addSession(staging);
        state->addSession(backend);
        SessionBookmarksBar bar(*state);
        // Does two things the checks rely on: it marks a session as being added and leaves the
        // proposed environment waiting in the navigation.
        bar.findChild<SessionBookmarkFolderMenu *>("BookmarkFolder:STAGING")->addNewSession();
        QVERIFY(state->navigation().isAddingSession());
        {
            // Constructing the sheet takes the waiting proposal, which is why none is left after
            // this block.
            NewSessionSheet sheet(*state, std::nullopt, [] {});
            QCOMPARE(sheet.form().environment, EnvironmentID::staging);
            QCOMPARE(sheet.form().colorHex, QString("#4A90D9")); // saved in the folder's colour
        }
        QVERIFY(!state->navigation().isWaiting<NewSessionInEnvironment>());
        bar.findChild<SessionBookmarkFolderMenu *>("BookmarkFolder:Staging")->addNewSession();
        NewSessionSheet sheet(*state, std::nullopt, [] {});
        // "Staging" proposes nothing special, and the earlier STAGING proposal is used up, so the
        // sheet comes up with dev.
        QCOMPARE(sheet.form().environment, EnvironmentID::dev);
    }

    // A name is listed as typed: an "&" in it is no keyboard mnemonic.
    void folderMenuListsNamesAsTyped()
    {
        auto state = apptest::makeAppState();
        Session session = apptest::sshSession("R&D box", "rd.example", 22, "ops");
        session.group = "Lab";
        state->addSession(session);
        SessionBookmarksBar bar(*state);
        auto *chip = bar.findChild<SessionBookmarkFolderMenu *>("BookmarkFolder:Lab");
        QVERIFY(chip);
        std::unique_ptr<QMenu> menu(chip->makeFolderMenu(nullptr));
        // QAction derives iconText() from the text by dropping single "&" marks and turning "&&"
        // into "&". An unescaped name would come back as "RD box".
        QCOMPARE(menu->actions().value(0)->iconText(), QString("R&D box"));
    }

    // A folder lists its sessions by name ignoring case, opens them all in that order (the last
    // one selected, a session with a tab focusing it), offers "Delete Folder" only outside the
    // built-in folders, and adds a subgroup without the blanks and line breaks around it.
    void folderMenuOpensListsAndAddsSubgroups()
    {
        auto state = apptest::makeAppState();
        apptest::closeAllTabs(*state);
        // Ids are kept in the order the sessions are added: beta, Alpha, Gamma.
        QList<QUuid> ids;
        for (const char *name : {"beta", "Alpha", "Gamma"}) {
            Session session = apptest::sshSession(name, QString(name).toLower() + ".example", 22, "ops");
            session.group = "Rack 7";
            // Gamma sits in a subgroup, yet it still counts for the folder and appears in its
            // plain list.
            session.subgroup = QString(name) == "Gamma" ? "api" : QString();
            state->addSession(session);
            ids << session.id;
        }
        Session elsewhere = apptest::sshSession("Aardvark", "aa.example", 22, "ops");
        elsewhere.group = "rack 7"; // another folder: the name is compared exactly
        state->addSession(elsewhere);
        SessionBookmarksBar bar(*state);
        auto *chip = bar.findChild<SessionBookmarkFolderMenu *>("BookmarkFolder:Rack 7");
        QVERIFY(chip);
        QCOMPARE(chip->count(), 3);
        std::unique_ptr<QMenu> menu(chip->makeFolderMenu(nullptr));
        // Ignoring case puts beta second; comparing by character code would give Alpha, Gamma,
        // beta.
        QCOMPARE(menuTexts(menu.get()).mid(0, 3), (QStringList{"Alpha", "beta", "Gamma"}));

        state->openSession(ids[0]); // beta already has a tab
        chip->openAllSessions();
        QList<QUuid> opened;
        for (const WorkspaceTab &tab : state->tabs().activeTabs())
            opened << tab.session.id;
        // Beta's tab came first, then opening all adds Alpha, merely focuses beta, and adds Gamma.
        // The tabs therefore stand as beta, Alpha, Gamma, with no second one for beta.
        QCOMPARE(opened, (QList<QUuid>{ids[0], ids[1], ids[2]}));
        // The selected tab is looked up by its tab id, and must be Gamma, the last in the menu's
        // order.
        const auto selected = std::find_if(state->tabs().activeTabs().cbegin(), state->tabs().activeTabs().cend(),
                                           [&](const WorkspaceTab &tab) { return tab.id == state->tabs().selectedTabId(); });
        QVERIFY(selected != state->tabs().activeTabs().cend());
        QCOMPARE(selected->session.name, QString("Gamma"));

        QStringList startedWith;
        // Relies on addSubgroup() staying inside until its prompt closes: the timer is a local and
        // would be gone once this lambda returned. It is started beforehand so that it fires
        // within the prompt's event loop.
        const auto answerPrompt = [&](const QString &text) {
            QTimer poll;
            poll.setInterval(10);
            QObject::connect(&poll, &QTimer::timeout, [&] {
                QWidget *dialog = QApplication::activeModalWidget();
                auto *field = dialog ? dialog->findChild<QLineEdit *>("promptField") : nullptr;
                if (!field)
                    return;
                // Stopped before the click, so that one prompt gets one answer.
                poll.stop();
                // Must be read before setText() overwrites it; it shows what the prompt opened
                // with.
                startedWith << field->text();
                field->setText(text);
                for (QPushButton *button : dialog->findChildren<QPushButton *>())
                    if (button->text() == "Add")
                        button->click();
            });
            poll.start();
            chip->addSubgroup();
        };
        // Taken first, so the checks hold whether or not the folder already has subgroups of its
        // own.
        const QStringList before = state->inventory().customSubgroups().value("Rack 7");
        answerPrompt(" \t db \n");
        QCOMPARE(state->inventory().customSubgroups().value("Rack 7"), before + QStringList{"db"});
        // Nothing but blanks is left empty after trimming and adds no subgroup, even though "Add"
        // is pressed.
        answerPrompt("  \n ");
        QCOMPARE(state->inventory().customSubgroups().value("Rack 7"), before + QStringList{"db"});
        // Two prompts were answered and both opened empty, so the first answer was not carried
        // over.
        QCOMPARE(startedWith, (QStringList{QString(), QString()}));
    }

    // The bookmarks bar and the breadcrumbs end on their half-point rule, also on a screen of
    // one pixel a point, where the rule takes the last pixel row at half its strength.
    void barsEndOnTheirRule()
    {
        auto state = apptest::makeAppState();
        SessionBookmarksBar bookmarks(*state);
        BreadcrumbBar crumbs(*state);
        for (QWidget *bar : {static_cast<QWidget *>(&bookmarks), static_cast<QWidget *>(&crumbs)}) {
            // At its own preferred height, the bar's last row is the last row of the image.
            bar->resize(600, bar->sizeHint().height());
            QImage image(bar->size(), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(1);
            image.fill(Qt::black);
            // DrawChildren alone leaves out the window background, so the black fill stays visible
            // behind whatever the bar paints.
            bar->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            const int x = image.width() - 2;
            // Both pixels lie in one column near the right end; a rule on the last row makes that
            // row differ from the one above it.
            QVERIFY2(image.pixel(x, image.height() - 1) != image.pixel(x, image.height() - 2),
                     bar->metaObject()->className());
        }
    }

    // A crumb that stays in a changed list is the same view: the pointer resting on it keeps
    // it lit; a crumb that leaves goes, and the clicks follow the crumb's current action.
    void crumbStaysLitWhileItStaysInTheList()
    {
        auto state = apptest::makeAppState();
        apptest::closeAllTabs(*state);
        Session web = apptest::sshSession("web", "web.example", 22, "ops");
        Session db = apptest::sshSession("db", "db.example", 22, "ops");
        apptest::openTerminalTab(*state, web);
        BreadcrumbBar crumbs(*state);
        crumbs.resize(600, 22);
        crumbs.show();
        const auto crumbNamed = [&](const QString &id) {
            return crumbs.findChild<QAbstractButton *>("crumb:" + id);
        };
        // Held as QPointers, since one of these crumbs is expected to survive the change of tab
        // and the other to be deleted.
        QPointer<QAbstractButton> section = crumbNamed("section-sessions");
        QPointer<QAbstractButton> webCrumb = crumbNamed("sess-" + web.id.toString(QUuid::WithoutBraces).toUpper());
        QVERIFY(section && webCrumb);
        // Paints the crumb over black and samples one pixel at x 2, half way down, close to the
        // left edge, where a highlight behind the crumb changes the colour.
        const auto corner = [](QAbstractButton *crumb) {
            QImage image(crumb->size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::black);
            crumb->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            return image.pixelColor(2, image.height() / 2);
        };
        const QColor unlit = corner(section);
        QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
        QCoreApplication::sendEvent(section, &enter);
        // Sampled straight after the event, so the highlight must be there without a fade.
        const QColor lit = corner(section);
        QVERIFY(lit != unlit);

        apptest::openTerminalTab(*state, db);
        QCOMPARE(crumbNamed("section-sessions"), section.data());
        // No new enter event is sent after the list changes, so a rebuilt crumb would come up
        // unlit.
        QCOMPARE(corner(section), lit);
        // deleteLater() takes effect only when deferred deletes are handled, and this test has not
        // returned to an event loop that would do it. Without this call the old crumb could still
        // be alive at the next check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!webCrumb);
        QVERIFY(crumbNamed("sess-" + db.id.toString(QUuid::WithoutBraces).toUpper()));

        state->navigation().setSidebarSection(SidebarSection::files);
        section->click();
        // Waited for, as the action may run after click() has returned.
        QTRY_COMPARE(state->navigation().sidebarSection(), SidebarSection::sessions);
    }

    // A crumb's asset (a distribution's mark, the Kubernetes logo) is drawn as a template image
    // in the crumb's muted icon colour; a title is laid out whole, the row scrolls instead.
    void crumbAssetsAndTitlesAsDrawn()
    {
        auto state = apptest::makeAppState();
        apptest::closeAllTabs(*state);
        BreadcrumbBar crumbs(*state);
        crumbs.resize(600, 22);
        // Cuts out the 10 by 10 square at x 4, centred vertically: in a crumb 22 high it starts at
        // y (22 - 10) / 2 = 6. A missing crumb gives a null image, which inkIsGrey rejects for
        // having no ink.
        const auto iconOf = [&](const QString &id) {
            auto *crumb = crumbs.findChild<QAbstractButton *>("crumb:" + id);
            if (!crumb)
                return QImage();
            QImage image(crumb->size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::black);
            crumb->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            return image.copy(4, (image.height() - 10) / 2, 10, 10);
        };
        // Anything not pure black counts as ink, and its red, green and blue may differ by 3 at
        // most between neighbours. A pixel of 230, 90, 30 fails, one of 140, 141, 143 passes. An
        // empty square fails too, so an icon that was not drawn is noticed.
        const auto inkIsGrey = [](const QImage &icon) {
            int ink = 0;
            for (int y = 0; y < icon.height(); ++y)
                for (int x = 0; x < icon.width(); ++x) {
                    const QColor c = icon.pixelColor(x, y);
                    if (c == Qt::black)
                        continue;
                    ++ink;
                    if (std::abs(c.red() - c.green()) > 3 || std::abs(c.green() - c.blue()) > 3)
                        return false;
                }
            return ink > 0;
        };

        Session ubuntu = apptest::sshSession("web", "web.example", 22, "ops");
        HostInventory inventory;
        inventory.distro = "Ubuntu 24.04";
        state->services().hostInventory->setInventory(ubuntu.id, inventory);
        state->openSFTPTab(ubuntu);
        const QImage distro = iconOf("sess-" + ubuntu.id.toString(QUuid::WithoutBraces).toUpper());
        QVERIFY(inkIsGrey(distro));

        TerminalProgram podShell;
        podShell.command = terminalProgramCommand("/bin/true", {});
        podShell.kubernetesClusterId = QUuid::createUuid();
        podShell.kubernetesClusterName = "eu-prod";
        // Built before openProgram(), because podShell is moved into that call.
        const QString clusterCrumb = "k8s-" + podShell.kubernetesClusterId->toString(QUuid::WithoutBraces).toUpper();
        state->openProgram("exec: web-7f9c", std::move(podShell));
        const QImage kube = iconOf(clusterCrumb);
        QVERIFY(inkIsGrey(kube));
        // Both are grey, so this makes sure they are two different pictures and not one shared
        // placeholder.
        QVERIFY(kube != distro);

        // 23 characters six times over, 138 in all, which is too long for a bar 600 wide.
        const QString longTitle = QString("a very long page title ").repeated(6);
        const QUuid page = state->openWebTab(QUrl("https://example.org/"), "");
        state->tabs().setWebPageTitle(longTitle, page);
        auto *webCrumb = crumbs.findChild<QAbstractButton *>("crumb:web-" + page.toString(QUuid::WithoutBraces).toUpper());
        QVERIFY(webCrumb);
        // A title shortened to fit beside the section crumb could still look plausible, so the
        // width itself is required to stay large.
        QVERIFY(webCrumb->width() > 400);

        // Back to the SFTP tab, so that the picture shows the distribution's mark and not the long
        // web title.
        state->tabs().setSelectedTabId(ubuntu.id);
        state->openSFTPTab(ubuntu);
        crumbs.resize(1000, 22);
        test::saveShot(crumbs, QStringLiteral("breadcrumbs-distro-mark"));
    }

    // The chrome mounted in the window: toolbar, bookmarks bar and breadcrumbs above the
    // workspace of a terminal tab.
    void windowScreenshot()
    {
        // The view takes over the state, so the test reaches it through the reference below, valid
        // as long as the view lives.
        ContentView view(apptest::makeAppState(), nullptr, ContentView::Options{});
        AppState &state = view.appState();
        for (const auto &[name, group] : {std::pair{"web-01", "DEV"}, {"db-prod", "PROD"}}) {
            Session s = apptest::sshSession(name, QString(name) + ".example", 22, "ops");
            s.group = group;
            state.addSession(s);
        }
        view.resize(1200, 500);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(view.findChild<SessionToolbar *>());
        QVERIFY(view.findChild<SessionBookmarksBar *>());
        QVERIFY(view.findChild<BreadcrumbBar *>());
        // Gives the shown window 200 ms of event handling before the picture is taken.
        QTest::qWait(200);
        test::saveShot(view, QStringLiteral("toolbar-window"));
    }

    void chromeScreenshot()
    {
        auto state = apptest::makeAppState();
        apptest::closeAllTabs(*state);
        for (const auto &[name, group] : {std::pair{"web-01", "DEV"},
                                          {"web-02", "DEV"},
                                          {"db-prod", "PROD"},
                                          {"stage-api", "STAGING"},
                                          {"grafana", "Monitoring"}}) {
            Session s = apptest::sshSession(name, QString(name) + ".example", 22, "ops");
            s.group = group;
            // The group's name does not set the environment by itself here, so the PROD session
            // gets it explicitly.
            if (s.group == "PROD")
                s.environment = EnvironmentID::prod;
            state->addSession(s);
        }
        // Takes the copy held by the inventory, so the tab opened below is for the very session
        // the bookmarks bar lists.
        Session prod;
        for (const Session &s : state->inventory().sessions())
            if (s.name == "db-prod")
                prod = s;
        apptest::openTerminalTab(*state, prod);
        // The sender drops whatever it is given: the terminal has something to send to, but no
        // program is behind it.
        state->terminals().registerSender(prod.id, [](const QString &) {});
        state->terminals().recordDirectory(prod.id, "/srv/app/releases");

        QWidget window;
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QColor("#1E1F22"));
        window.setPalette(palette);
        // Makes the window paint the dark palette colour itself, behind any part the bars leave
        // uncovered.
        window.setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        // Each bar gets the window as parent, which deletes it. The window is declared after the
        // state and goes first, so no bar outlives the state it refers to.
        layout->addWidget(new SessionToolbar(*state, &window));
        layout->addWidget(new SessionBookmarksBar(*state, &window));
        layout->addWidget(new BreadcrumbBar(*state, &window));
        // Takes up the height left of the 160 points, so the three bars stay together at the top.
        layout->addStretch(1);
        window.resize(1000, 160);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        test::saveShot(window, QStringLiteral("toolbar-chrome"));
    }
};

// As the class is declared in this .cpp file, the moc include has to follow it; without that code
// the test slots could not be found or linked.
OBRE_TEST(WorkspaceChromeTest)
#include "WorkspaceChromeTest.moc"
