#include "AppTestSupport.h"
#include "SaveShot.h"
#include "TestRegistry.h"
#include "app/SplitMenu.h"
#include "app/TabStripRules.h"
#include "app/ui/ContentView.h"
#include "app/ui/chrome/AppTitleBar.h"
#include "app/ui/chrome/ChromeTabChip.h"
#include "app/ui/chrome/ChromeTabStrip.h"
#include "app/ui/chrome/SplitCandidateRow.h"
#include "app/ui/chrome/SplitOverlayView.h"
#include "core/Diagnostics.h"
#include "kubernetes/store/KubernetesStore.h"
#include "monitoring/SessionFingerprintService.h"
#include "terminal/ui/PasswordAwareTerminalView.h"
#include "terminal/ui/TerminalTabView.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSet>
#include <QTimer>
#include <QToolButton>

#include <csignal>

using namespace obre;
using namespace Qt::StringLiterals;

namespace {

bool running(pid_t pid)
{
    return pid > 0 && ::kill(pid, 0) == 0;
}

struct StripWindow {
    std::unique_ptr<ContentView> view;
    StripWindow()
        : view(std::make_unique<ContentView>(apptest::makeAppState(), nullptr, ContentView::Options{}))
    {
        view->resize(1400, 860);
        view->show();
    }
    AppState &state() { return view->appState(); }
    ChromeTabStrip &strip() const { return *view->findChild<ChromeTabStrip *>(); }
    PasswordAwareTerminalView *terminal(const Session &s) const
    {
        QWidget *pane = view->terminalStack().pane(s.id);
        TerminalTabView *tab = pane ? pane->findChild<TerminalTabView *>() : nullptr;
        return tab ? tab->terminalView() : nullptr;
    }
    ChromeTabChip *chip(const QUuid &id) const
    {
        for (QWidget *w : strip().chips())
            if (auto *chip = qobject_cast<ChromeTabChip *>(w); chip && chip->tab().id == id)
                return chip;
        return nullptr;
    }
    // A tab of the kind for a new session of its own (a web session for a web tab). Its host
    // refuses at once on this machine: an SFTP tab scans its host's keys as it opens, and a
    // hundred scans waiting on name lookups would hold the background threads long after.
    QUuid addTab(const char *name, TabKind kind, EnvironmentID env = EnvironmentID::dev, const char *subgroup = "")
    {
        Session s = apptest::sshSession(name, "127.0.0.1", 1, "ops");
        s.environment = env;
        s.subgroup = subgroup;
        if (kind == TabKind::web)
            s.type = SessionType::web;
        state().tabs().addTab(WorkspaceTab::make(s.id, s, kind));
        return s.id;
    }
    QList<QUuid> order() const
    {
        QList<QUuid> ids;
        for (const WorkspaceTab &tab : view->appState().tabs().activeTabs())
            ids << tab.id;
        return ids;
    }
};

// What a widget paints itself, without its children, at a point.
QColor ownPaint(QWidget &widget, const QPoint &at)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image.pixelColor(at);
}

} // namespace

// The tab strip, its menu and the split view in a real window, with real shells.
class TabStripViewTest : public QObject {
    Q_OBJECT
private slots:
    void chipsSelectCloseAndReorder()
    {
        StripWindow w;
        AppState &state = w.state();
        apptest::closeAllTabs(state);
        QList<Session> sessions;
        for (const char *name : {"one", "two", "three", "four", "five"}) {
            sessions << apptest::sshSession(name, QString(name) + ".example", 22, "ops");
            state.tabs().addTab(WorkspaceTab::make(sessions.last().id, sessions.last(), TabKind::sftp));
        }
        QTRY_COMPARE(w.strip().chips().size(), 5);

        QTest::mouseClick(w.chip(sessions[2].id), Qt::LeftButton, {}, QPoint(20, 18));
        QCOMPARE(state.tabs().selectedTabId(), sessions[2].id);
        // Alt+digit selects by position.
        QVERIFY(QTest::qWaitForWindowActive(w.view.get()));
        QTest::keyClick(w.view.get(), Qt::Key_4, Qt::AltModifier);
        QCOMPARE(state.tabs().selectedTabId(), sessions[3].id);
        QTest::keyClick(w.view.get(), Qt::Key_9, Qt::AltModifier); // no ninth tab: nothing changes
        QCOMPARE(state.tabs().selectedTabId(), sessions[3].id);

        // "1 onto 4" gives 2, 3, 4, 1, 5; pinning moves a tab to the front, and a drag may take
        // a pinned tab's place like any other.
        w.strip().dragOnto(sessions[0].id, sessions[3].id);
        QCOMPARE(w.order(),
                 (QList<QUuid>{sessions[1].id, sessions[2].id, sessions[3].id, sessions[0].id, sessions[4].id}));
        // The moved chip travels to its new place rather than jumping there.
        const int settledX = 3 * (w.chip(sessions[0].id)->width() + 1);
        QVERIFY(w.chip(sessions[0].id)->x() < settledX);
        QTRY_COMPARE(w.chip(sessions[0].id)->x(), settledX);
        QTRY_COMPARE(w.chip(sessions[1].id)->x(), 0);
        state.tabs().togglePin(sessions[4].id);
        QCOMPARE(w.order().first(), sessions[4].id);
        w.strip().dragOnto(sessions[2].id, sessions[4].id);
        QCOMPARE(w.order(),
                 (QList<QUuid>{sessions[2].id, sessions[4].id, sessions[1].id, sessions[3].id, sessions[0].id}));
        QVERIFY(state.tabs().pinnedTabIds().contains(sessions[4].id));

        // A middle click closes an unpinned tab, never a pinned one.
        QTest::mouseClick(w.chip(sessions[4].id), Qt::MiddleButton, {}, QPoint(20, 18));
        QVERIFY(state.tabs().tab(sessions[4].id));
        QTest::mouseClick(w.chip(sessions[1].id), Qt::MiddleButton, {}, QPoint(20, 18));
        QVERIFY(!state.tabs().tab(sessions[1].id));
        QCOMPARE(w.strip().chips().size(), 4);

        // The New Session button opens the sheet; closing it forgets "New Tab to the Right".
        w.strip().runMenuCommand(TabMenuAction::newTabToTheRight, sessions[0].id);
        QVERIFY(state.navigation().isAddingSession());
        QCOMPARE(state.tabs().newTabInsertIndex(), state.tabs().indexOfTab(sessions[0].id) + 1);
        state.navigation().setAddingSession(false);
        QCOMPARE(state.tabs().newTabInsertIndex(), std::nullopt);
        QTest::mouseClick(w.strip().newSessionButton(), Qt::LeftButton);
        QVERIFY(state.navigation().isAddingSession());
        state.navigation().setAddingSession(false);

        // A saved session dropped from the sidebar (its bare id as text) opens as a tab.
        const Session saved = apptest::sshSession("dropped", "drop.example", 22, "ops");
        state.addSession(saved);
        QVERIFY(!w.strip().dropText("group://PROD"));
        QVERIFY(w.strip().dropText(saved.id.toString(QUuid::WithoutBraces)));
        QTRY_VERIFY(state.tabs().tab(saved.id));
        QCOMPARE(state.tabs().selectedTabId(), saved.id);

        // Dropped on a plain chip, text that no tab drag carries is taken and changes nothing.
        const Session other = apptest::sshSession("other", "other.example", 22, "ops");
        state.addSession(other);
        const QList<QUuid> before = w.order();
        ChromeTabChip *target = w.chip(sessions[3].id);
        QMimeData text;
        text.setText(other.id.toString(QUuid::WithoutBraces));
        const QPointF at = target->geometry().center();
        QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, &text, Qt::LeftButton, {});
        QApplication::sendEvent(target->parentWidget(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::MoveAction, &text, Qt::LeftButton, {});
        QApplication::sendEvent(target->parentWidget(), &drop);
        QVERIFY(drop.isAccepted());
        QCoreApplication::processEvents();
        QVERIFY(!state.tabs().tab(other.id));
        QCOMPARE(w.order(), before);
        QCOMPARE(state.tabs().selectedTabId(), saved.id);
    }

    // With more tabs than fit, selecting one scrolls the row until its chip stands in view, and
    // the scroll buttons step the row by what fits.
    // A scroll button works only while the row has more to show on its side, and a button that
    // cannot scroll offers no tooltip.
    void scrollButtonsFollowTheRowsEnds()
    {
        StripWindow w;
        AppState &state = w.state();
        apptest::closeAllTabs(state);
        for (int i = 0; i < 60; ++i)
            w.addTab(qPrintable(QStringLiteral("host%1").arg(i)), TabKind::sftp);
        QTRY_COMPARE(w.strip().chips().size(), 60);
        QScrollBar *bar = w.strip().findChild<QScrollArea *>()->horizontalScrollBar();
        auto *left = w.strip().findChild<QAbstractButton *>(QStringLiteral("scrollTabsLeft"));
        auto *right = w.strip().findChild<QAbstractButton *>(QStringLiteral("scrollTabsRight"));
        QVERIFY(left && right);
        QTRY_VERIFY(left->isVisible() && right->isVisible());
        const auto buttons = [&] {
            return QStringList{left->isEnabled() ? left->toolTip() : u"off:"_s + left->toolTip(),
                               right->isEnabled() ? right->toolTip() : u"off:"_s + right->toolTip()};
        };
        bar->setValue(0);
        QTRY_COMPARE(buttons(), (QStringList{u"off:"_s, u"Scroll tabs right"_s}));
        bar->setValue(bar->maximum() / 2);
        QTRY_COMPARE(buttons(), (QStringList{u"Scroll tabs left"_s, u"Scroll tabs right"_s}));
        bar->setValue(bar->maximum());
        QTRY_COMPARE(buttons(), (QStringList{u"Scroll tabs left"_s, u"off:"_s}));
    }

    void selectedTabScrollsIntoView()
    {
        StripWindow w;
        AppState &state = w.state();
        apptest::closeAllTabs(state);
        QList<QUuid> ids;
        for (int i = 0; i < 60; ++i)
            ids << w.addTab(qPrintable(QStringLiteral("host%1").arg(i)), TabKind::sftp);
        QTRY_COMPARE(w.strip().chips().size(), 60);
        auto *scroller = w.strip().findChild<QScrollArea *>();
        QVERIFY(scroller);
        QScrollBar *bar = scroller->horizontalScrollBar();
        const auto chipInView = [&](const QUuid &id) {
            const QRect chip = w.chip(id)->geometry();
            return chip.left() >= bar->value() && chip.right() <= bar->value() + scroller->viewport()->width();
        };
        state.tabs().setSelectedTabId(ids.last());
        QTRY_VERIFY(bar->maximum() > 0 && chipInView(ids.last()));
        state.tabs().setSelectedTabId(ids.first());
        QTRY_COMPARE(bar->value(), 0);
        const auto buttons = w.strip().findChildren<QAbstractButton *>();
        QAbstractButton *right = nullptr;
        for (QAbstractButton *b : buttons)
            if (b->toolTip() == QStringLiteral("Scroll tabs right"))
                right = b;
        QVERIFY(right);
        right->click();
        QTRY_VERIFY(bar->value() > 0);
        QTRY_VERIFY(!chipInView(ids.first()));

        // With a split, its right pane is a position of the row without width: a step right
        // lands on the tab that many positions on, which begins one chip earlier.
        for (int i = 60; i < 100; ++i) // enough that a step right is not held by the row's end
            ids << w.addTab(qPrintable(QStringLiteral("host%1").arg(i)), TabKind::sftp);
        state.tabs().setSplitState(SplitPaneState{SplitPaneMode::tab, ids[0], ids[1], 0.5});
        QTRY_COMPARE(w.strip().chips().size(), 99);
        QTest::qWait(100); // whatever the split's selection scrolls has run
        bar->setValue(0);
        const int step = w.strip().sizing().visibleTabCount;
        right->click();
        QTRY_COMPARE(bar->value(), w.chip(ids[step])->x());
        QCOMPARE(w.chip(ids[step])->x(), (step - 1) * (int(w.strip().sizing().tabWidth) + 1));

        // A new width changes the chips, not where the user left the row: the selected tab
        // (the first, at the row's start) is not brought back into view.
        QTest::qWait(300); // the step's scroll has ended
        const int left = bar->value();
        QVERIFY(left > 0);
        w.view->resize(1300, 860);
        QTest::qWait(300); // a scroll the resize might start would have moved the row by now
        QCOMPARE(bar->value(), left);
    }

    // A window that opens with its last tab selected shows that tab, at once.
    void firstShowCentresTheSelection()
    {
        auto view = std::make_unique<ContentView>(apptest::makeAppState(), nullptr, ContentView::Options{});
        AppState &state = view->appState();
        apptest::closeAllTabs(state);
        QUuid last;
        for (int i = 0; i < 60; ++i) {
            const Session s = apptest::sshSession(qPrintable(QStringLiteral("host%1").arg(i)), "127.0.0.1", 1, "ops");
            state.tabs().addTab(WorkspaceTab::make(s.id, s, TabKind::sftp));
            last = s.id;
        }
        state.tabs().setSelectedTabId(last);
        view->resize(1000, 650);
        QTest::qWait(100); // what the new tabs scheduled has run while the window was hidden
        view->show();
        auto &strip = *view->findChild<ChromeTabStrip *>();
        auto *scroller = strip.findChild<QScrollArea *>();
        QScrollBar *bar = scroller->horizontalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0 && bar->value() == bar->maximum());
    }

    // The New Session button's plus is an 18-point symbol; at rest only the glyph is drawn,
    // three quarters of its box across.
    void newSessionPlusAtRest()
    {
        StripWindow w;
        auto *plus = w.strip().findChild<QAbstractButton *>(QStringLiteral("NewSessionButton"));
        QVERIFY(plus);
        QTRY_VERIFY(plus->height() >= 28);
        QImage face(plus->size(), QImage::Format_ARGB32);
        face.fill(Qt::transparent);
        plus->render(&face, {}, {}, QWidget::DrawChildren);
        QRect drawn;
        for (int y = 0; y < face.height(); ++y)
            for (int x = 0; x < face.width(); ++x)
                if (face.pixelColor(x, y).alpha() > 0)
                    drawn |= QRect(x, y, 1, 1);
        QVERIFY2(drawn.width() >= 13 && drawn.width() <= 15, qPrintable(QString::number(drawn.width())));
        QCOMPARE(drawn.height(), drawn.width());
    }

    // Hovered, the face grows to 1.1 times its 28 points around the button's centre: the ring
    // shows whole on the strip, not cut off at the button's own edges.
    void newSessionPlusHoveredShowsTheWholeRing()
    {
        StripWindow w;
        auto *plus = w.strip().findChild<QAbstractButton *>(QStringLiteral("NewSessionButton"));
        QVERIFY(plus);
        QTRY_VERIFY(plus->height() >= 28);
        const QPoint centre = plus->geometry().center();
        QEnterEvent enter(QPointF(plus->width() / 2.0, plus->height() / 2.0), QPointF(), QPointF());
        QCoreApplication::sendEvent(plus, &enter);
        QTest::qWait(300); // the 0.12 s hover change has ended
        apptest::shoot(*w.view, QStringLiteral("tab-strip-plus-hovered"));
        QImage strip(w.strip().size(), QImage::Format_ARGB32);
        strip.fill(Qt::black);
        w.strip().render(&strip, {}, {}, QWidget::DrawChildren);
        int left = strip.width(), right = -1;
        for (int x = 0; x < strip.width(); ++x) {
            const QColor c = strip.pixelColor(x, centre.y());
            if (c.red() > 90 && c.red() > c.blue() + 50) // amber of the ring or the fill
                left = std::min(left, x), right = std::max(right, x);
        }
        QVERIFY2(right - left + 1 >= 30, qPrintable(QStringLiteral("%1..%2").arg(left).arg(right)));
        QVERIFY(std::abs((left + right) / 2.0 - centre.x()) <= 1.5);
        // Only the 28 points of the face take a click, not the space around it.
        QTest::mouseClick(plus, Qt::LeftButton, {}, plus->mapFromParent(QPoint(centre.x() - 15, centre.y())));
        QVERIFY(!w.state().navigation().isAddingSession());
        QTest::mouseClick(plus, Qt::LeftButton, {}, plus->mapFromParent(QPoint(centre.x() - 12, centre.y())));
        QVERIFY(w.state().navigation().isAddingSession());
    }

    // A double click on the strip's empty stretch zooms the window; one whose first press
    // selected a tab (whose opening moved the chips, so that the second press met the stretch)
    // leaves the window as it is.
    void doubleClickZoomsOnlyFromTheStretch()
    {
        StripWindow w;
        AppState &state = w.state();
        apptest::closeAllTabs(state);
        const Session session = apptest::sshSession("one", "one.example", 22, "ops");
        state.tabs().addTab(WorkspaceTab::make(session.id, session, TabKind::sftp));
        QTRY_COMPARE(w.strip().chips().size(), 1);
        ChromeTabStrip &strip = w.strip();
        const QPoint at(strip.width() - 80, strip.height() / 2);
        ulong time = 100'000;
        const auto send = [&](QWidget *to, QEvent::Type type, ulong when) {
            QMouseEvent event(type, QPointF(at), QPointF(to->mapToGlobal(at)), Qt::LeftButton, Qt::LeftButton, {});
            event.setTimestamp(when);
            QApplication::sendEvent(to, &event);
        };
        const QWidget *window = strip.window();
        QVERIFY(!window->isMaximized());

        send(w.chip(session.id), QEvent::MouseButtonPress, time);
        send(&strip, QEvent::MouseButtonPress, time + 150);
        send(&strip, QEvent::MouseButtonDblClick, time + 150);
        QTest::qWait(50);
        QVERIFY(!window->isMaximized());

        time += 5'000;
        send(&strip, QEvent::MouseButtonPress, time);
        send(&strip, QEvent::MouseButtonPress, time + 150);
        send(&strip, QEvent::MouseButtonDblClick, time + 150);
        QTRY_VERIFY(window->isMaximized());
    }

    // The attach lines name the tab and the session, and a refusal by the error's case.
    void attachFilesLinesNameTheTabAndTheRefusal()
    {
        StripWindow w;
        AppState &state = w.state();
        apptest::closeAllTabs(state);
        const Session bastion = apptest::sshSession("bastion", "bastion.example", 22, "ops");
        const WorkspaceTab tab = WorkspaceTab::make(QUuid::createUuid(), bastion, TabKind::terminal);
        state.tabs().addTab(tab);
        QList<DiagnosticLine> lines;
        const DiagnosticSink previous = installDiagnosticSink([&](const DiagnosticLine &line) {
            if (line.tag.startsWith(u"SFTP-DIAG-ENTRY"))
                lines << line;
        });
        w.strip().runMenuCommand(TabMenuAction::attachFiles, tab.id);
        installDiagnosticSink(previous);
        const auto id8 = [](const QUuid &id) { return id.toString(QUuid::WithoutBraces).toUpper().left(8); };
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].line().endsWith("tabId=" + id8(tab.id) + " sessionId=" + id8(bastion.id)
                                          + " sessionName='bastion' sessionHost='bastion.example'"),
                 qPrintable(lines[0].line()));
        QCOMPARE(lines[1].line(), "[SFTP-DIAG-ENTRY-RESULT] attach FAILURE error=noStackForSession");
        QCOMPARE(lines[1].level, QtWarningMsg);
    }

    // A right click on a chip opens the menu built from the strip as it stands: the tab's place,
    // the number of tabs and whether the tab is pinned.
    void rightClickMenuFollowsTheStrip()
    {
        StripWindow w;
        AppState &state = w.state();
        apptest::closeAllTabs(state);
        const QUuid first = w.addTab("one", TabKind::terminal);
        const QUuid last = w.addTab("two", TabKind::sftp);
        state.tabs().togglePin(first);
        QTRY_VERIFY(w.chip(first) && w.chip(last));
        const auto menuOf = [&](const QUuid &id) {
            QStringList items;
            QTimer::singleShot(0, [&] {
                auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                QVERIFY(menu);
                menu->resize(menu->sizeHint());
                test::saveShot(menu->grab().toImage(), "tab-context-menu");
                for (const QAction *action : menu->actions())
                    items << (action->isSeparator() ? u"|"_s
                                                    : action->text() + (action->isEnabled() ? u""_s : u" (off)"_s)
                                      + (action->icon().isNull() ? u" (no symbol)"_s : u""_s));
                menu->close();
            });
            ChromeTabChip *chip = w.chip(id);
            QTest::mouseClick(chip, Qt::RightButton, {}, chip->rect().center());
            return items.join(u", "_s);
        };
        QCOMPARE(menuOf(first), u"New Tab to the Right, Split View with This Tab, |, Reload, Open Files for This Host, "
                                "Duplicate Session, Unpin Tab, |, Close Tab (off), Close Other Tabs, Close Tabs to the "
                                "Right"_s);
        QCOMPARE(menuOf(last), u"New Tab to the Right, Split View with This Tab, |, Reload (off), Open Terminal for "
                               "This Host, Duplicate Session (off), Pin Tab, |, Close Tab, Close Other Tabs, Close "
                               "Tabs to the Right (off)"_s);
    }

    void closingCommandsAskBeforeEndingProdShells()
    {
        StripWindow w;
        AppState &state = w.state();
        apptest::closeAllTabs(state);
        Session dev = apptest::sshSession("dev-1", "dev.example", 22, "ops");
        Session prod = apptest::sshSession("prod-db", "db.example", 22, "ops");
        prod.environment = EnvironmentID::prod;
        state.tabs().addTab(WorkspaceTab::make(dev.id, dev, TabKind::sftp));
        state.tabs().addTab(WorkspaceTab::make(prod.id, prod, TabKind::terminal));
        QStringList asked;
        bool answer = false;
        w.strip().setConfirm([&](const QStringList &names, const QString &verb) {
            asked << verb + ": " + names.join(',');
            return answer;
        });
        w.strip().runMenuCommand(TabMenuAction::closeOthers, dev.id);
        QCOMPARE(asked, QStringList{"Close Tabs: prod-db"});
        QVERIFY(state.tabs().tab(prod.id)); // refused: nothing closed
        w.strip().runMenuCommand(TabMenuAction::reload, prod.id);
        QCOMPARE(asked.last(), "Reload: prod-db");
        answer = true;
        w.strip().runMenuCommand(TabMenuAction::closeToTheRight, dev.id);
        QVERIFY(!state.tabs().tab(prod.id));
        QVERIFY(state.tabs().tab(dev.id));
        w.strip().runMenuCommand(TabMenuAction::togglePin, dev.id);
        QVERIFY(state.tabs().pinnedTabIds().contains(dev.id));
        QCOMPARE(asked.size(), 3);
    }

    // The strip's own question names the shells in the box itself, as plain text, and Cancel
    // keeps them.
    void prodQuestionShowsItsTitleAndNamesInTheBox()
    {
        StripWindow w;
        AppState &state = w.state();
        apptest::closeAllTabs(state);
        Session dev = apptest::sshSession("dev-1", "dev.example", 22, "ops");
        Session prod = apptest::sshSession("<b>prod-db</b>", "db.example", 22, "ops");
        prod.environment = EnvironmentID::prod;
        state.tabs().addTab(WorkspaceTab::make(dev.id, dev, TabKind::sftp));
        state.tabs().addTab(WorkspaceTab::make(prod.id, prod, TabKind::terminal));
        QString seen;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            const auto *informative = box->findChild<QLabel *>(u"qt_msgbox_informativelabel"_s);
            seen = box->text() + u" | "_s + box->informativeText() + u" | "_s
                   + (box->textFormat() == Qt::PlainText && informative
                              && informative->textFormat() == Qt::PlainText
                          ? u"plain"_s
                          : u"markup"_s);
            box->button(QMessageBox::Cancel)->click();
        });
        poll.start(20);
        w.strip().runMenuCommand(TabMenuAction::closeOthers, dev.id);
        QCOMPARE(seen, u"End PROD sessions? | This ends 1 live PROD shell.\n\n<b>prod-db</b> | plain"_s);
        QVERIFY(state.tabs().tab(prod.id));
    }

    void escapeClosesOnlyTheModal()
    {
        StripWindow w;
        QVERIFY(QTest::qWaitForWindowActive(w.view.get()));
        AppState &state = w.state();
        state.navigation().setAddingSession(true);
        QTRY_VERIFY(w.view->findChild<ModalOverlay *>());
        auto *modal = w.view->findChild<ModalOverlay *>();
        // A field of the form has the focus; Escape still closes the modal and nothing else.
        auto *field = new QLineEdit(modal);
        field->show();
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        const bool sidebar = state.navigation().isSidebarVisible();
        QTest::keyClick(field, Qt::Key_A);
        QCOMPARE(field->text(), "a");
        QTest::keyClick(field, Qt::Key_Escape);
        QVERIFY(!state.navigation().isAddingSession());
        QCOMPARE(state.navigation().isSidebarVisible(), sidebar);
        QTRY_VERIFY(!w.view->findChild<ModalOverlay *>());
    }

    // The row is drawn again only when what it shows changes: a shell whose layers change but
    // whose innermost SSH host stays the same leaves it alone.
    void stripRedrawsOnlyWhenWhatItShowsChanges()
    {
        StripWindow w;
        AppState &state = w.state();
        apptest::closeAllTabs(state);
        const QUuid tab = w.addTab("bastion", TabKind::sftp);
        QTRY_COMPARE(w.strip().chips().size(), 1);
        const auto layer = [](const char *host) {
            return RuntimeContext{RuntimeContextKind::sshHost(QString::fromLatin1(host), u"ops"_s), 7};
        };
        const RuntimeContext transport = layer("127.0.0.1");
        QCoreApplication::processEvents();
        const int first = w.strip().rebuildCount();
        state.terminals().setContextStack({tab, transport, {layer("db.internal")}});
        QTRY_COMPARE(w.strip().rebuildCount(), first + 1);
        const int drawn = first + 1;

        // The same machine reached through a further hop, then directly again. The strip hears
        // each publication (it listens before the spies do) and draws nothing.
        QSignalSpy stacks(&state.terminals(), &TerminalTabs::contextStacksChanged);
        state.terminals().setContextStack({tab, transport, {layer("bastion.internal"), layer("db.internal")}});
        QTRY_COMPARE(stacks.count(), 1);
        state.terminals().setContextStack({tab, transport, {layer("db.internal")}});
        QTRY_COMPARE(stacks.count(), 2);
        QCOMPARE(w.strip().rebuildCount(), drawn);

        // A new innermost host is drawn.
        state.terminals().setContextStack({tab, transport, {layer("db.internal"), layer("cache.internal")}});
        QTRY_COMPARE(w.strip().rebuildCount(), drawn + 1);
        QCOMPARE(ChromeTabStrip::snapshotOf(state).nestedRuntimeHosts.value(tab), u"cache.internal"_s);
    }

    // A tab's menu names the host its shell reached as typed: an "&" in it is no keyboard mnemonic.
    void tabMenuNamesTheReachedHostAsTyped()
    {
        StripWindow w;
        AppState &state = w.state();
        apptest::closeAllTabs(state);
        const QUuid tab = w.addTab("bastion", TabKind::terminal);
        QTRY_COMPARE(w.strip().chips().size(), 1);
        QCoreApplication::processEvents();
        const int drawn = w.strip().rebuildCount();
        const auto layer = [](const QString &host, qint64 id) {
            return RuntimeContext{RuntimeContextKind::sshHost(host, u"ops"_s), id};
        };
        state.terminals().setContextStack({tab, layer(u"127.0.0.1"_s, 7), {layer(u"r&d-lab"_s, 8)}});
        QTRY_VERIFY(w.strip().rebuildCount() > drawn);
        QStringList shown;
        QTimer::singleShot(0, [&shown] {
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                for (QAction *action : menu->actions())
                    shown << action->iconText();
                menu->close();
            }
        });
        ChromeTabChip *chip = w.chip(tab);
        QVERIFY(chip);
        emit chip->menuRequested(tab, chip->mapToGlobal(QPoint(20, 20)));
        QVERIFY2(shown.contains(u"Attach Files to r&d-lab"_s), qPrintable(shown.join(u" | ")));
    }

    // Session tabs stay in the strip across sections: hidden where the section shows no
    // strip, all back (and all visible) when a section with the strip returns.
    void tabsSurviveOtherSections()
    {
        StripWindow w;
        w.view->resize(1000, 650);
        AppState &state = w.state();
        const QUuid a = w.addTab("db01", TabKind::terminal);
        const QUuid b = w.addTab("web01", TabKind::sftp);
        const auto shown = [&w] {
            QStringList names;
            auto *strip = w.view->findChild<ChromeTabStrip *>();
            if (!strip || !strip->isVisible())
                return names;
            for (QWidget *chip : strip->chips())
                if (auto *plain = qobject_cast<ChromeTabChip *>(chip); plain && plain->isVisible())
                    names << plain->tab().session.name;
            return names;
        };
        QTRY_VERIFY(shown().contains("db01") && shown().contains("web01"));
        const QStringList before = shown();
        for (const SidebarSection section : {SidebarSection::tunnels, SidebarSection::files, SidebarSection::monitoring,
                                             SidebarSection::issues, SidebarSection::history, SidebarSection::sessions}) {
            state.navigation().setSidebarSection(section);
            const bool stripShown = section == SidebarSection::files || section == SidebarSection::sessions;
            QTRY_COMPARE(shown(), stripShown ? before : QStringList());
        }
        QVERIFY(state.tabs().tab(a) && state.tabs().tab(b));
    }

    // The pair's chip: each half selects its own tab, a right half still being chosen reads
    // "Choose…" and selects nothing, and the close button only ends the split.
    // A pinned chip's close button is hidden and takes no click, yet keeps its place: the title
    // and badge end where they end on an unpinned chip of the same width.
    void pinnedChipKeepsTheCloseButtonsPlace()
    {
        const Session s = apptest::sshSession("api", "api.example", 22, "ops");
        const WorkspaceTab tab = WorkspaceTab::make(s.id, s, TabKind::terminal);
        ChipLook look;
        look.title = QStringLiteral("api");
        look.badge = QStringLiteral("DEV");
        look.envColor = QStringLiteral("#34C759");
        for (const int width : {200, 150, 130}) {
            ChromeTabChip plain(tab, look, {}, nullptr);
            ChromeTabChip pinned(tab, look, {.isPinned = true}, nullptr);
            plain.resize(width, 40);
            pinned.resize(width, 40);
            QCOMPARE(pinned.contentRect(), plain.contentRect());
            QCOMPARE(plain.contentRect().right() + 1, width - 8 - 22 - 4);
            QVERIFY(pinned.closeButtonRect().isNull());
            int closes = 0;
            connect(&plain, &ChromeTabChip::closeRequested, this, [&] { ++closes; });
            QTest::mouseClick(&plain, Qt::LeftButton, {}, plain.closeButtonRect().center());
            QCOMPARE(closes, 1);
        }
        // The row from the leading padding on: the 7-point pin, the 11-point icon, the title, 4 apart.
        for (const auto &[width, pinned, titleLeft] :
             {std::tuple{200, false, 14 + 11 + 4}, {200, true, 10 + 7 + 4 + 11 + 4}, {150, true, 8 + 7 + 4 + 11 + 4},
              {100, true, 6 + 11 + 4}}) {
            ChromeTabChip chip(tab, look, {.isPinned = pinned}, nullptr);
            chip.resize(width, 40);
            QCOMPARE(chip.textLayout().title.left(), qreal(titleLeft));
        }
        // Narrow and icon-only chips have no close button and give its room to the content.
        ChromeTabChip narrow(tab, look, {.isPinned = true}, nullptr);
        narrow.resize(100, 40);
        QCOMPARE(narrow.contentRect().width(), 96);
        narrow.resize(60, 40);
        QCOMPARE(narrow.contentRect().width(), 60);
    }

    // The badge follows the title, 4 apart, wherever the title ends; a title too long for the
    // chip gives way so that the badge stays whole inside the content.
    void badgeFollowsTheTitle()
    {
        const Session s = apptest::sshSession("api", "api.example", 22, "ops");
        const WorkspaceTab tab = WorkspaceTab::make(s.id, s, TabKind::terminal);
        ChipLook look;
        look.badge = QStringLiteral("DEV");
        look.envColor = QStringLiteral("#34C759");
        const struct {
            int width;
            const char *title;
            bool fits;
        } cases[] = {{260, "api", true}, {150, "api", true}, {100, "api", true},
                     {260, "a-very-long-session-name-for-the-payments-api", false},
                     {100, "a-very-long-session-name", false}};
        for (const auto &c : cases) {
            look.title = QString::fromLatin1(c.title);
            ChromeTabChip chip(tab, look, {}, nullptr);
            chip.resize(c.width, 40);
            const ChromeTabChip::ChipTextLayout layout = chip.textLayout();
            QVERIFY2(!layout.badge.isNull(), c.title);
            QCOMPARE(layout.badge.left(), layout.title.right() + 4);
            QVERIFY(layout.badge.right() <= chip.contentRect().width());
            if (c.fits)
                QVERIFY2(layout.badge.right() < chip.contentRect().width() - 20, qPrintable(QString::number(c.width)));
            else
                QCOMPARE(layout.badge.right(), qreal(chip.contentRect().width()));
        }
        // A narrow chip's dot is 5 points across.
        look.title = QStringLiteral("api");
        ChromeTabChip narrow(tab, look, {}, nullptr);
        narrow.resize(100, 40);
        QCOMPARE(narrow.textLayout().badge.size(), QSizeF(5, 5));

        StripWindow w;
        w.view->resize(1000, 650);
        w.addTab("api", TabKind::terminal, EnvironmentID::dev, "eu-west");
        w.addTab("db-primary", TabKind::terminal, EnvironmentID::prod);
        const QUuid files = w.addTab("files", TabKind::sftp, EnvironmentID::staging);
        w.state().tabs().setSelectedTabId(files);
        QTRY_VERIFY(w.chip(files));
        apptest::shoot(*w.view, QStringLiteral("tab-chips-badges"));
    }

    // Each chip is a cell 40 high over the whole title bar: the active chip's background
    // starts at the bar's top edge and its bar lies 4 above the bar's bottom.
    void chipsFillTheTitleBarsHeight()
    {
        StripWindow w;
        w.view->resize(1000, 650);
        const QUuid api = w.addTab("api", TabKind::terminal, EnvironmentID::dev);
        w.state().tabs().setSelectedTabId(api);
        QTRY_VERIFY(w.chip(api) && w.chip(api)->state().isActive);
        ChromeTabChip *chip = w.chip(api);
        QCOMPARE(chip->height(), 40);
        QCOMPARE(chip->mapTo(&w.strip(), QPoint(0, 0)).y(), 0);
        QCOMPARE(w.strip().height(), 40);
        const QImage strip = w.strip().grab().toImage();
        const int x = chip->mapTo(&w.strip(), QPoint(chip->width() / 2, 0)).x();
        QCOMPARE(strip.pixelColor(x, 1), QColor(QStringLiteral("#353535")));
        QCOMPARE(strip.pixelColor(x, 40 - 5), QColor(chip->look().envColor));
        apptest::shoot(*w.view, QStringLiteral("tab-chips-full-height"));
    }

    // The close button runs on a click that starts and ends on it: a press on the title that
    // slides onto the button closes nothing.
    void closeNeedsAPressOnTheButton()
    {
        const Session s = apptest::sshSession("api", "api.example", 22, "ops");
        const WorkspaceTab tab = WorkspaceTab::make(s.id, s, TabKind::terminal);
        ChipLook look;
        look.title = QStringLiteral("api");
        ChromeTabChip chip(tab, look, {.isActive = true}, nullptr);
        chip.resize(200, 40);
        int closes = 0;
        connect(&chip, &ChromeTabChip::closeRequested, this, [&] { ++closes; });
        const QRect close = chip.closeButtonRect();
        QTest::mousePress(&chip, Qt::LeftButton, {}, QPoint(close.left() - 2, close.center().y()));
        QTest::mouseMove(&chip, QPoint(close.left() + 1, close.center().y()));
        QTest::mouseRelease(&chip, Qt::LeftButton, {}, QPoint(close.left() + 1, close.center().y()));
        QCOMPARE(closes, 0);
        QTest::mouseClick(&chip, Qt::LeftButton, {}, close.center());
        QCOMPARE(closes, 1);
    }

    // A dragged chip fades its content, not its background.
    void draggedChipKeepsItsBackground()
    {
        const Session s = apptest::sshSession("api", "api.example", 22, "ops");
        const WorkspaceTab tab = WorkspaceTab::make(s.id, s, TabKind::terminal);
        ChipLook look;
        look.title = QStringLiteral("api");
        look.tint = QStringLiteral("#34C759");
        look.envColor = QStringLiteral("#34C759");
        for (const bool dragged : {false, true}) {
            ChromeTabChip chip(tab, look, {.isActive = true, .isDragged = dragged}, nullptr);
            chip.resize(200, 40);
            QImage image(chip.size(), QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            chip.render(&image);
            QCOMPARE(image.pixelColor(100, 3), QColor(QStringLiteral("#353535")));
            QCOMPARE(image.pixelColor(100, 40 - 5), QColor(QStringLiteral("#34C759"))); // the active bar
        }
    }

    // A middle click closes an unpinned chip's tab; on a pinned chip it closes nothing and goes
    // on to the strip.
    void middleClickPassesOverPinnedChips()
    {
        const Session s = apptest::sshSession("api", "api.example", 22, "ops");
        const WorkspaceTab tab = WorkspaceTab::make(s.id, s, TabKind::terminal);
        for (const bool pinned : {false, true}) {
            ChromeTabChip chip(tab, ChipLook{}, {.isPinned = pinned}, nullptr);
            chip.resize(200, 40);
            int closes = 0;
            connect(&chip, &ChromeTabChip::closeRequested, this, [&] { ++closes; });
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(50, 20), chip.mapToGlobal(QPointF(50, 20)),
                              Qt::MiddleButton, Qt::MiddleButton, {});
            QCoreApplication::sendEvent(&chip, &press);
            QCOMPARE(closes, pinned ? 0 : 1);
            QCOMPARE(press.isAccepted(), !pinned);
        }
    }

    void splitGroupChipHalves()
    {
        const QUuid left = QUuid::createUuid();
        const QUuid right = QUuid::createUuid();
        ChipLook api;
        api.title = QStringLiteral("api");
        ChipLook db;
        db.title = QStringLiteral("db");
        for (const bool chosen : {false, true}) {
            SplitGroupTabChip chip(api, chosen ? std::optional(db) : std::nullopt, left,
                                   chosen ? std::optional(right) : std::nullopt, true, false, 0, nullptr);
            chip.resize(260, 40);
            QCOMPARE(chip.toolTip(), chosen ? QStringLiteral("Split view: api  |  db")
                                            : QStringLiteral("Split view: api  |  choose second pane"));
            QList<QUuid> selected;
            int exits = 0;
            connect(&chip, &SplitGroupTabChip::selectRequested, this, [&](const QUuid &id) { selected << id; });
            connect(&chip, &SplitGroupTabChip::exitSplitRequested, this, [&] { ++exits; });
            QTest::mouseClick(&chip, Qt::LeftButton, {}, chip.rightHalf().center());
            QTest::mouseClick(&chip, Qt::LeftButton, {}, QPoint(20, 20));
            QTest::mouseClick(&chip, Qt::LeftButton, {}, chip.closeButtonRect().center());
            // The separator between the halves and the close button's padding do nothing.
            QTest::mouseClick(&chip, Qt::LeftButton, {}, QPoint(chip.rightHalf().left() - 6, 20));
            QTest::mouseClick(&chip, Qt::LeftButton, {}, QPoint(chip.width() - 3, 20));
            QCOMPARE(selected, chosen ? (QList<QUuid>{right, left}) : QList<QUuid>{left});
            QCOMPARE(exits, 1);
            // A press on the close button that slides off before the release keeps the split.
            QTest::mousePress(&chip, Qt::LeftButton, {}, chip.closeButtonRect().center());
            QTest::mouseRelease(&chip, Qt::LeftButton, {}, QPoint(20, 20));
            QCOMPARE(exits, 1);
        }
    }

    // The chooser tells each candidate apart: My Computer's terminal and its Files tab are
    // two rows that say which is which, and no tab is offered twice.
    void splitChooserTellsTabsApart()
    {
        StripWindow w;
        w.view->resize(1000, 650);
        AppState &state = w.state();
        const std::optional<Session> local = state.inventory().localSession();
        QVERIFY(local);
        QTRY_VERIFY(state.tabs().tab(local->id));
        state.openLocalFilesTab(*local);
        const QUuid ssh = w.addTab("db01", TabKind::terminal);
        const QUuid sftp = w.addTab("web01", TabKind::sftp);
        w.strip().runMenuCommand(TabMenuAction::splitView, ssh);
        auto *overlay = w.view->findChild<SplitOverlayView *>();
        QTRY_VERIFY(overlay && overlay->isVisible() && overlay->chooser()->isVisible());
        QStringList texts;
        QList<QUuid> ids;
        QTRY_COMPARE(overlay->size(), w.view->terminalStack().size());
        for (int i = 0; i < 3; ++i)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        for (QPushButton *button : overlay->chooser()->findChildren<QPushButton *>("SplitCandidate")) {
            texts << button->toolTip(); // the whole text; the row shortens it to its width
            ids << button->property("tabId").toUuid();
            // Each line fits the row: a narrow pane ends it with an ellipsis, never cuts it.
            QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
            QVERIFY(overlay->chooser()->rect().contains(button->geometry()));
        }
        QCOMPARE(ids.size(), 3);
        QCOMPARE(QSet<QUuid>(ids.cbegin(), ids.cend()).size(), 3);
        QVERIFY(!ids.contains(ssh) && ids.contains(local->id) && ids.contains(sftp));
        QCOMPARE(QSet<QString>(texts.cbegin(), texts.cend()).size(), 3);
        QVERIFY(texts.contains(QString("My Computer\nLocal Files on this device")));
        QCOMPARE(texts.at(ids.indexOf(local->id)), QString("My Computer\nLocal terminal on this device"));
        QCOMPARE(texts.at(ids.indexOf(sftp)), QString("web01\nSFTP \u00b7 ops@127.0.0.1"));
        apptest::shoot(*w.view, "split-chooser-kinds");
        // "Exit Split View" with its symbol at 11 points.
        QCOMPARE(overlay->chooser()->findChild<QPushButton *>("ChooserExitSplit")->iconSize(), QSize(11, 11));
        // The divider's line is one sharp column of #34373F.
        {
            const QImage shot = overlay->grab().toImage();
            const QRect divider = overlay->divider()->geometry();
            QStringList columns;
            for (int x = divider.left(); x <= divider.right(); ++x)
                columns << shot.pixelColor(int(x * shot.devicePixelRatio()), shot.height() / 2).name();
            QCOMPARE(columns.count(QStringLiteral("#34373f")), 1);
        }

        // The pointer over a row brightens it (white 5.5 % → 10 %, eased over a tenth of a
        // second); leaving it, it goes back.
        auto *row = overlay->chooser()->findChild<SplitCandidateRow *>();
        QVERIFY(row);
        const auto background = [&] { return row->grab().toImage().pixelColor(3, row->height() / 2).lightness(); };
        QCOMPARE(row->fillOpacity(), 0.055);
        const int resting = background();
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QCoreApplication::sendEvent(row, &enter);
        QVERIFY(row->isHovered());
        QTRY_COMPARE(row->fillOpacity(), 0.10);
        QVERIFY(background() > resting);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(row, &leave);
        QVERIFY(!row->isHovered());
        QTRY_COMPARE(row->fillOpacity(), 0.055);
        QCOMPARE(background(), resting);

        // A pane that narrows shortens the lines; wide again, it shows them whole once more.
        const auto rowTexts = [&] {
            for (int i = 0; i < 3; ++i)
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QStringList out;
            for (QPushButton *button : overlay->chooser()->findChildren<QPushButton *>("SplitCandidate"))
                out << button->text();
            return out;
        };
        const QStringList whole = rowTexts();
        QCOMPARE(QSet<QString>(whole.cbegin(), whole.cend()), QSet<QString>(texts.cbegin(), texts.cend()));
        w.view->resize(400, 650); // as narrow as the window goes
        QTRY_COMPARE(overlay->size(), w.view->terminalStack().size());
        QVERIFY(rowTexts() != whole);
        // In a pane narrower than 340 + 2 × 28 the rows take its width less 28 points a side.
        w.view->resize(800, 650);
        QTRY_COMPARE(overlay->size(), w.view->terminalStack().size());
        rowTexts();
        const int paneWidth = overlay->chooser()->width();
        QVERIFY2(paneWidth < 340 + 2 * 28 && paneWidth > 200, qPrintable(QString::number(paneWidth)));
        for (QPushButton *button : overlay->chooser()->findChildren<QPushButton *>("SplitCandidate"))
            QCOMPARE(button->width(), paneWidth - 2 * 28);
        w.view->resize(1000, 650);
        QTRY_COMPARE(overlay->size(), w.view->terminalStack().size());
        QCOMPARE(rowTexts(), whole);
    }

    // Two shells side by side: split from the tab menu, the chooser, a swap and un-split
    // move the same terminals; their programs keep running with the same pids.
    void splitKeepsTheShells()
    {
        StripWindow w;
        AppState &state = w.state();
        apptest::closeAllTabs(state);
        const Session a = apptest::localSession("left"), b = apptest::localSession("right");
        for (const Session &s : {a, b})
            apptest::openTerminalTab(state, s);
        QTRY_VERIFY(w.terminal(a) && w.terminal(b));
        QTRY_VERIFY(w.terminal(a)->processId() > 0 && w.terminal(b)->processId() > 0);
        const pid_t pidA = w.terminal(a)->processId(), pidB = w.terminal(b)->processId();
        QPointer<QWidget> viewA = w.terminal(a), viewB = w.terminal(b);
        const auto same = [&] {
            return viewA && viewB && viewA == w.terminal(a) && viewB == w.terminal(b) && running(pidA) && running(pidB)
                && w.terminal(a)->processId() == pidA && w.terminal(b)->processId() == pidB;
        };

        w.strip().runMenuCommand(TabMenuAction::splitView, a.id);
        QVERIFY(state.tabs().splitState());
        auto *overlay = w.view->findChild<SplitOverlayView *>();
        QTRY_VERIFY(overlay->isVisible() && overlay->chooser()->isVisible());
        QPushButton *candidate = nullptr;
        for (QPushButton *button : overlay->chooser()->findChildren<QPushButton *>("SplitCandidate"))
            if (button->property("tabId").toUuid() == b.id)
                candidate = button;
        QVERIFY(candidate);
        QTest::mouseClick(candidate, Qt::LeftButton);
        QCOMPARE(state.tabs().splitState()->rightSessionId, b.id);
        QCOMPARE(state.tabs().selectedTabId(), b.id);
        QTRY_VERIFY(!overlay->chooser()->isVisible());
        QWidget &stack = w.view->terminalStack();
        const SplitPaneGeometry g = splitPaneGeometry(0.5, stack.width(), stack.height());
        QTRY_COMPARE(w.view->terminalStack().pane(a.id)->geometry().left(), 0);
        QCOMPARE(w.view->terminalStack().pane(b.id)->geometry().left(), int(g.rightContent.left()));
        QVERIFY(w.terminal(a)->isVisible() && w.terminal(b)->isVisible());
        QVERIFY(same());
        QCOMPARE(w.strip().chips().size(), 1); // the pair shares one chip
        QVERIFY(qobject_cast<SplitGroupTabChip *>(w.strip().chips().at(0)));
        apptest::shoot(*w.view, "split-two-shells");

        state.tabs().setSplitState(splitMenuOutcome(SplitMenuCommand::reverse, state.tabs().splitState()).split);
        QTRY_COMPARE(w.view->terminalStack().pane(b.id)->geometry().left(), 0);
        QVERIFY(same());

        // A divider drag reaches the model once, at its end.
        QWidget *divider = overlay->divider();
        const QPoint middle = divider->rect().center();
        QTest::mousePress(divider, Qt::LeftButton, {}, middle);
        QMouseEvent move(QEvent::MouseMove, QPointF(middle + QPoint(100, 0)),
                         divider->mapToGlobal(QPointF(middle + QPoint(100, 0))), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(divider, &move);
        QVERIFY(overlay->liveFraction());
        QCOMPARE(state.tabs().splitState()->dividerFraction, 0.5);
        QTest::mouseRelease(divider, Qt::LeftButton, {}, middle + QPoint(100, 0));
        QVERIFY(state.tabs().splitState()->dividerFraction > 0.5);
        QVERIFY(same());

        // A drag that the overlay leaves the screen in the middle of is dropped, unapplied: shown
        // again, the overlay starts without one and covers none of the panes.
        const SplitPaneState dragged = *state.tabs().splitState();
        QTest::mousePress(divider, Qt::LeftButton, {}, middle);
        QApplication::sendEvent(divider, &move);
        QVERIFY(overlay->liveFraction());
        state.tabs().setSplitState(std::nullopt);
        QTRY_VERIFY(!overlay->isVisible());
        state.tabs().setSplitState(dragged);
        state.tabs().setSelectedTabId(dragged.leftSessionId);
        QTRY_VERIFY(overlay->isVisible());
        QVERIFY(!overlay->liveFraction());
        QCOMPARE(state.tabs().splitState()->dividerFraction, dragged.dividerFraction);
        QTest::mouseRelease(divider, Qt::LeftButton, {}, middle + QPoint(100, 0));
        QCOMPARE(state.tabs().splitState()->dividerFraction, dragged.dividerFraction);
        QVERIFY(same());

        // The group chip's close button ends the split; both tabs stay, with their shells.
        auto *group = qobject_cast<SplitGroupTabChip *>(w.strip().chips().at(0));
        QTest::mouseClick(group, Qt::LeftButton, {}, group->closeButtonRect().center());
        QVERIFY(!state.tabs().splitState());
        QTRY_COMPARE(w.strip().chips().size(), 2);
        QVERIFY(state.tabs().tab(a.id) && state.tabs().tab(b.id));
        QVERIFY(same());
        QVERIFY(!overlay->isVisible());
    }

    // A tab-mode split shows the file browser, web page and dashboard of its sides in the
    // panes, under headers whose close buttons end the split; a terminal side keeps its pane.
    void splitPanesShowEveryKindOfTab()
    {
        StripWindow w;
        AppState &state = w.state();
        apptest::closeAllTabs(state);
        const Session shell = apptest::localSession("shell");
        apptest::openTerminalTab(state, shell);
        const QUuid files = w.addTab("api-files", TabKind::sftp);
        const QUuid web = w.addTab("grafana", TabKind::web);
        const QUuid dashboard = w.addTab("db-health", TabKind::dashboard);
        // A split pair's halves are titled by their sessions, a web tab by its page.
        {
            const Session computer = apptest::localSession("this computer");
            WorkspaceTab text = WorkspaceTab::make(QUuid::createUuid(), computer, TabKind::localTextFile);
            text.textFile()->path = "/tmp/notes.txt";
            state.tabs().addTab(text);
            state.tabs().setSplitState(SplitPaneState{SplitPaneMode::tab, dashboard, text.id, 0.5});
            const auto group = [&] {
                for (QWidget *chip : w.strip().chips())
                    if (qobject_cast<SplitGroupTabChip *>(chip))
                        return chip;
                return static_cast<QWidget *>(nullptr);
            };
            QTRY_VERIFY(group());
            QCOMPARE(group()->toolTip(),
                     "Split view: db-health  |  " + computer.displayName());
            state.closeTab(text.id);
        }
        state.tabs().setSplitState(SplitPaneState{SplitPaneMode::tab, files, web, 0.5});
        state.tabs().setSelectedTabId(files);
        auto *overlay = w.view->findChild<SplitOverlayView *>();
        QTRY_VERIFY(overlay->isVisible());
        QWidget &stack = w.view->terminalStack();
        const SplitPaneGeometry g = splitPaneGeometry(0.5, stack.width(), stack.height());
        const auto shows = [&](int side, const char *view, const QRectF &content) {
            QWidget *pane = overlay->paneView(side);
            return pane && pane->objectName() == QLatin1String(view) && pane->isVisible()
                && pane->geometry() == content.toAlignedRect();
        };
        QTRY_VERIFY(shows(0, "FilesWorkspaceView", g.leftContent));
        QVERIFY(shows(1, "WebWorkspaceView", g.rightContent));
        // The panes take the pointer where they show a view.
        QVERIFY(overlay->mask().contains(g.rightContent.center().toPoint()));

        // While the divider is dragged the file browser lies under a #1A1A1C cover and keeps its
        // layout; the web page follows the divider. Both come back as they were at the end.
        {
            QWidget *browser = overlay->paneView(0);
            const QRect before = browser->geometry();
            QWidget *divider = overlay->divider();
            const QPoint middle = divider->rect().center();
            QTest::mousePress(divider, Qt::LeftButton, {}, middle);
            QMouseEvent move(QEvent::MouseMove, QPointF(middle + QPoint(60, 0)),
                             divider->mapToGlobal(QPointF(middle + QPoint(60, 0))), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(divider, &move);
            QVERIFY(overlay->liveFraction());
            QWidget *cover = overlay->findChild<QWidget *>("SplitDragCover");
            QVERIFY(cover && cover->isVisible());
            QVERIFY(!browser->isVisible());
            QCOMPARE(browser->geometry(), before);
            QVERIFY(cover->geometry().width() > before.width());
            QCOMPARE(cover->grab().toImage().pixelColor(cover->width() / 2, cover->height() / 2), QColor("#1A1A1C"));
            QVERIFY(overlay->paneView(1)->isVisible());
            // The overlay itself lays no terminal cover under the web page.
            QCOMPARE(ownPaint(*overlay, g.rightContent.center().toPoint()).alpha(), 0);
            apptest::shoot(*w.view, "split-drag-covers-the-file-browser");
            QTest::mouseRelease(divider, Qt::LeftButton, {}, middle + QPoint(60, 0));
            QTRY_VERIFY(!cover->isVisible());
            QVERIFY(overlay->paneView(0) == browser && browser->isVisible());
            state.tabs().setSplitState(SplitPaneState{SplitPaneMode::tab, files, web, 0.5});
            QTRY_VERIFY(shows(0, "FilesWorkspaceView", g.leftContent));
        }
        for (int side : {0, 1})
            QCOMPARE(overlay->paneCloseButton(side)->toolTip(), QStringLiteral("Exit Split View"));
        apptest::shoot(*w.view, "split-files-and-web");

        // The dashboard, selected as a side, is drawn in its pane, not over the whole workspace.
        state.tabs().setSplitRightPane(dashboard);
        state.tabs().setSelectedTabId(dashboard);
        QTRY_VERIFY(shows(1, "HostDashboardWorkspaceView", g.rightContent));
        for (QWidget *view : w.view->findChildren<QWidget *>("HostDashboardWorkspaceView"))
            QVERIFY(view == overlay->paneView(1) || !view->isVisible());

        // A terminal side has no view of its own: the stack's pane fills it.
        state.tabs().setSplitState(SplitPaneState{SplitPaneMode::tab, shell.id, web, 0.5});
        state.tabs().setSelectedTabId(shell.id);
        QTRY_VERIFY(!overlay->paneView(0));
        QTRY_COMPARE(w.view->terminalStack().pane(shell.id)->geometry(), g.leftContent.toAlignedRect());
        QVERIFY(shows(1, "WebWorkspaceView", g.rightContent));
        apptest::shoot(*w.view, "split-shell-and-web");
        // A drag covers the terminal side, and only it.
        {
            QWidget *divider = overlay->divider();
            const QPoint middle = divider->rect().center();
            QTest::mousePress(divider, Qt::LeftButton, {}, middle);
            QMouseEvent move(QEvent::MouseMove, QPointF(middle + QPoint(30, 0)),
                             divider->mapToGlobal(QPointF(middle + QPoint(30, 0))), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(divider, &move);
            QVERIFY(overlay->liveFraction());
            const SplitPaneGeometry live = splitPaneGeometry(*overlay->liveFraction(), stack.width(), stack.height());
            QCOMPARE(ownPaint(*overlay, live.leftContent.center().toPoint()).name(),
                     QColor::fromRgbF(0.04, 0.05, 0.07).name());
            QCOMPARE(ownPaint(*overlay, live.rightContent.center().toPoint()).alpha(), 0);
            QTest::mouseRelease(divider, Qt::LeftButton, {}, middle + QPoint(30, 0));
            state.tabs().setSplitState(SplitPaneState{SplitPaneMode::tab, shell.id, web, 0.5});
        }

        // Reverse Views exchanges the sides: each pane's view follows its tab.
        state.tabs().swapSplitPanes();
        QTRY_COMPARE(state.tabs().splitState(), std::optional(SplitPaneState{SplitPaneMode::tab, web, shell.id, 0.5}));
        QTRY_COMPARE(w.view->terminalStack().pane(shell.id)->geometry(), g.rightContent.toAlignedRect());
        QVERIFY(shows(0, "WebWorkspaceView", g.leftContent));
        apptest::shoot(*w.view, "split-swapped");
        state.tabs().setSplitState(SplitPaneState{SplitPaneMode::tab, shell.id, web, 0.5});

        // Either header's close button ends the split and nothing else.
        QTest::mouseClick(overlay->paneCloseButton(1), Qt::LeftButton);
        QVERIFY(!state.tabs().splitState());
        QCOMPARE(state.tabs().selectedTabId(), shell.id);
        QCOMPARE(state.tabs().activeTabs().size(), qsizetype(4));
        QTRY_VERIFY(!overlay->paneView(1));
    }

    // The chips draw what their tabs reach: a managed cluster's provider logo, the Windows logo
    // of a remote desktop; a terminal is drawn again when its session's guessed device changes.
    void chipsDrawTheirProvidersAndDevices()
    {
        StripWindow w;
        AppState &state = w.state();
        apptest::closeAllTabs(state);
        KubernetesStore &store = *state.services().kubernetesStore;
        const QList<KubernetesClusterRecord> saved = store.clusters();
        KubernetesClusterRecord eks;
        eks.contextName = eks.clusterName = QStringLiteral("shop-eks");
        eks.serverURL = QStringLiteral("https://127.0.0.1:1");
        eks.cloudProvider = KubernetesClusterRecord::CloudProvider::eks;
        store.setClusters(saved + QList<KubernetesClusterRecord>{eks});
        WorkspaceTab cluster =
            WorkspaceTab::make(QUuid::createUuid(), apptest::localSession("shop-eks"), TabKind::kubernetes);
        cluster.kubernetes()->cluster.id = eks.id;
        cluster.kubernetes()->cluster.environmentLabel = QStringLiteral("PROD");
        state.tabs().addTab(cluster);
        Session desktop = apptest::sshSession("win-desk", "127.0.0.1", 1, "ops");
        desktop.type = SessionType::rdp;
        state.tabs().addTab(WorkspaceTab::make(desktop.id, desktop, TabKind::rdp));
        const Session firewall = apptest::sshSession("fw-7", "127.0.0.1", 1, "ops");
        state.tabs().addTab(WorkspaceTab::make(firewall.id, firewall, TabKind::terminal));
        state.tabs().setSelectedTabId(firewall.id);
        QTRY_VERIFY(w.chip(firewall.id) && w.chip(cluster.id) && w.chip(desktop.id));

        QCOMPARE(w.chip(cluster.id)->look().icon, (ChipIcon{ChipIcon::Kind::providerLogo, QStringLiteral("aws")}));
        QCOMPARE(w.chip(desktop.id)->look().icon.kind, ChipIcon::Kind::windowsLogo);
        const auto count = [](QWidget *chip, const QColor &colour) {
            const QImage image = chip->grab().toImage();
            int n = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    n += std::abs(c.red() - colour.red()) < 24 && std::abs(c.green() - colour.green()) < 24
                        && std::abs(c.blue() - colour.blue()) < 24;
                }
            return n;
        };
        QVERIFY(count(w.chip(cluster.id), QColor("#FF9900")) > 5);
        // The cluster's PROD badge in the PROD colour, not its placeholder session's grey.
        QCOMPARE(w.chip(cluster.id)->look().badge, QStringLiteral("PROD"));
        QCOMPARE(w.chip(cluster.id)->look().envColor, environmentColorHex(EnvironmentID::prod));
        QVERIFY(count(w.chip(desktop.id), QColor(windowsLogoTint)) > 20);

        QCOMPARE(w.chip(firewall.id)->look().icon.name, QStringLiteral("lock.shield.fill"));
        QCOMPARE(w.chip(firewall.id)->look().tint, QStringLiteral("#B87878"));
        // Once the strip is settled, only the new guess makes it draw the chip again.
        QTest::qWait(100);
        w.strip().refresh();
        SessionFingerprint windows = state.services().fingerprints->fingerprint(firewall);
        windows.deviceKind = DetectedDeviceKind::windowsServer;
        state.services().fingerprints->setFingerprint(firewall.id, windows);
        QTRY_COMPARE(w.chip(firewall.id)->look().icon.name, QStringLiteral("pc"));
        QCOMPARE(w.chip(firewall.id)->look().tint, QStringLiteral("#7C93B8"));
        apptest::shoot(*w.view, "chips-providers-and-devices");
        apptest::closeAllTabs(state);
        state.services().fingerprints->removeFingerprint(firewall.id);
        store.setClusters(saved);
    }

    void tenTabsOfMixedKindsAndASplit()
    {
        StripWindow w;
        AppState &state = w.state();
        apptest::closeAllTabs(state);
        const Session local = apptest::localSession("My Computer");
        apptest::openTerminalTab(state, local);
        w.addTab("api-prod", TabKind::sftp, EnvironmentID::prod, "eu");
        const QUuid grafana = w.addTab("grafana", TabKind::web, EnvironmentID::staging);
        const QUuid dashboard = w.addTab("db-staging", TabKind::dashboard, EnvironmentID::staging);
        w.addTab("cluster", TabKind::kubernetes, EnvironmentID::dev);
        w.addTab("deploy.yaml", TabKind::kubernetesYAML, EnvironmentID::dev);
        // A file of this computer opens under its session; its chip names the file.
        state.openLocalTextFile(QUrl::fromLocalFile(QStringLiteral("/tmp/obre-notes/notes.txt")));
        const QUuid notes = state.tabs().activeTabs().last().id;
        w.addTab("win-desk", TabKind::rdp, EnvironmentID::dev);
        w.addTab("files", TabKind::localFiles, EnvironmentID::dev);
        const QUuid last = w.addTab("edge-1", TabKind::sftp, EnvironmentID::dev);
        state.tabs().togglePin(local.id);
        state.tabs().setSplitState(SplitPaneState{SplitPaneMode::tab, grafana, last, 0.5});
        state.tabs().setSelectedTabId(last);
        QTRY_COMPARE(state.tabs().activeTabs().size(), qsizetype(10));
        QTRY_COMPARE(w.strip().chips().size(), 9); // the split's right pane has no chip
        // A dashboard's chip names its host by the session's name, as every non-web tab does.
        QCOMPARE(w.chip(dashboard)->look().title, QStringLiteral("db-staging"));
        QCOMPARE(w.chip(local.id)->look().title, QStringLiteral("My Computer"));
        QCOMPARE(w.chip(notes)->look().title, QStringLiteral("notes.txt"));
        QVERIFY(w.strip().sizing().tabWidth < 220);
        apptest::shoot(*w.view, "ten-tabs-and-a-split");
        w.view->resize(2700, 860);
        QTRY_COMPARE(w.strip().sizing().tabWidth, 220.0);
        apptest::shoot(*w.view, "ten-tabs-wide");
        w.view->resize(1000, 860);
        QTRY_VERIFY(w.strip().sizing().isOverflowing || w.strip().sizing().tabWidth < 72);
        apptest::shoot(*w.view, "ten-tabs-narrow");
    }
};

OBRE_TEST(TabStripViewTest)
#include "TabStripViewTest.moc"
