// The runbooks sidebar and the workbench's bottom panel, offscreen, over a real project store
// and an execution registry whose steps run on a driver the test feeds line by line.
#include "AppStateHarness.h"
#include "RunProgram.h"
#include "RunbookFedRegistry.h"
#include "RunbookTestSupport.h"
#include "SaveShot.h"
#include "TestRegistry.h"

#include "platform/ui/DesignFont.h"
#include "platform/ui/Symbols.h"
#include "runbooks/execution/RunbookChangeCoordinator.h"
#include "runbooks/execution/RunbookExecutionRegistry.h"
#include "runbooks/ui/OutputPane.h"
#include "runbooks/ui/ProblemsPane.h"
#include "runbooks/ui/RunbookBottomPanel.h"
#include "runbooks/ui/RunbooksV2Sidebar.h"
#include "runbooks/ui/RunRowLayout.h"
#include "runbooks/ui/RunsPane.h"
#include "runbooks/ui/RunbookWelcomePane.h"
#include "runbooks/workbench/RunbookOutputFollow.h"
#include "runbooks/workbench/RunbookWorkspaceState.h"
#include "runbooks/workbench/RunStatusStyle.h"
#include "runbooks/ui/SidebarRowButton.h"
#include "runbooks/ui/TerminalPane.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QSignalSpy>
#include <QScrollArea>
#include <QScrollBar>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include <unistd.h>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

// Writes the bytes in place of whatever the file held. It is false when the file can't be opened,
// which includes a folder that does not exist, or when fewer bytes than asked were taken. The file
// is closed as `file` goes out of scope, so a reader started after the call finds it whole.
bool putRunFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Builds a project in memory with a fresh id and a folder of its own, entered in no store. It
// serves the panes that are handed a project directly; the sidebar lists what its store holds, so
// its tests use AuditedStore::create instead. Two calls with the same name still give two
// different projects, as the ids differ.
RunbookProject projectNamed(const QString &name, const QString &description = {})
{
    RunbookProject p{QUuid::createUuid(), makeTestFolder(QStringLiteral("rb-panel")), {}};
    p.metadata.name = name;
    p.metadata.description = description;
    return p;
}

// A store over a folder of its own that records what it audits.
struct AuditedStore {
    QTemporaryDir dir;
    // The root is a callback that reads `dir` through `this`. So `dir` has to be declared before
    // the store, which makes it exist first and go last, and an AuditedStore must stay where it
    // was built: a copy or a move would leave the callback pointing at the old object.
    RunbookProjectStore store{[this] { return std::optional<QString>(dir.filePath(QStringLiteral("Runbooks"))); }};
    QList<RunbookProjectAuditRecord> audit;

    AuditedStore()
    {
        // Holds `this` as well, under the same rule as the root callback. Records are appended in
        // the order the store reports them, which lets a test tell a first deletion from a second
        // by index.
        store.setAuditHook([this](const RunbookProjectAuditRecord &r) { audit << r; });
    }
    // Makes a project that differs from its siblings in name and description alone; category,
    // risk, policy and source are fixed. A failure ends the process with qFatal, because QVERIFY
    // returns without a value and so can't stand in a function that has to return a project.
    RunbookProject create(const QString &name, const QString &description)
    {
        auto p = store.createProject(name, description, RunbookCategory::diagnostics, RunbookRiskLevel::readOnly,
                                     RunbookEnvironmentPolicy::blockProd, RunbookSource::custom);
        if (!p)
            qFatal("createProject: %s", qPrintable(p.error().description()));
        // Drops what creating the project recorded, so a test's counts start at zero: after one
        // failed deletion `audit.size()` is 1, however many projects were made before it.
        audit.clear();
        return *p;
    }
};

// Keeps the order of the rows it is given, so comparing the result checks the sorting as well as
// the names.
QStringList titles(const QList<SidebarRowButton *> &rows)
{
    QStringList list;
    for (const SidebarRowButton *row : rows)
        list << row->title();
    return list;
}

// Searches the whole tree below `root`, not just its direct children, and returns the texts in the
// order of the object tree rather than by position on screen.
QStringList badgeTexts(QWidget &root)
{
    QStringList list;
    for (const QLabel *badge : root.findChildren<QLabel *>(QStringLiteral("runBadge")))
        list << badge->text();
    return list;
}

// Counts the events of one type a widget gets.
class EventCounter : public QObject {
public:
    // Starts counting at once and adds to the caller's own variable, which therefore has to
    // outlive the counter. The counter has no parent; Qt drops a destroyed filter object from the
    // watched widget, so it can simply go out of scope.
    EventCounter(QObject *watched, QEvent::Type type, int &count) : m_type(type), m_count(count)
    {
        watched->installEventFilter(this);
    }
    // Returning false passes the event on to the widget. Returning true would swallow it, and the
    // widget under observation would no longer behave as it does without the counter.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == m_type)
            ++m_count;
        return false;
    }

private:
    QEvent::Type m_type;
    int &m_count;
};

} // namespace

// Each slot builds its own store, registry and widgets on the stack, so none depends on what
// another left behind or on the order they run in. What a widget refers to is declared before it
// and so is destroyed after it. A slot whose name ends in `_data` supplies the rows for the slot
// of the same name without that ending.
class RunbookPanelViewsTest : public QObject {
    Q_OBJECT
private slots:
    // Finding by name or description, whatever the case; the count follows the filter and a
    // query that finds nothing shows the empty state; Library and in-flight rows stay.
    void sidebarFindsAndSelects()
    {
        AuditedStore s;
        FedRegistry runs;
        AppStateHarness harness;
        auto app = harness.make();
        // The order of creation matters: the list shows the newest project on top, so "Rotate
        // logs", made last, is row 0 and "Restart web", made first, is row 2. The clicks below
        // rely on those indices.
        const RunbookProject web = s.create(QStringLiteral("Restart web"), QStringLiteral("nginx reload"));
        const RunbookProject cache = s.create(QStringLiteral("Flush cache"), QStringLiteral("clears the redis keys"));
        s.create(QStringLiteral("Rotate logs"), QString());
        RunbooksV2Sidebar sidebar(app->navigation(), s.store, *runs.registry);
        sidebar.resize(260, 520);
        sidebar.show();
        QCOMPARE(titles(sidebar.projectRows()),
                 (QStringList{QStringLiteral("Rotate logs"), QStringLiteral("Flush cache"), QStringLiteral("Restart web")}));
        QVERIFY(sidebar.inFlightRows().isEmpty());
        // The empty state is there from the start and is merely hidden, so one pointer serves the
        // whole test. isVisibleTo asks whether it would show along with the sidebar, which does
        // not depend on the state of the window itself.
        QWidget *empty = sidebar.findChild<QWidget *>(QStringLiteral("emptyState"));
        QVERIFY(!empty->isVisibleTo(&sidebar));

        // The word stands in lower case in the description of "Flush cache" and in no name, so one
        // match proves both that descriptions are searched and that case is ignored.
        sidebar.searchField()->setText(QStringLiteral("REDIS"));
        QCOMPARE(titles(sidebar.projectRows()), QStringList{QStringLiteral("Flush cache")});
        // More than one section may use this object name, so the check looks for one header that
        // pairs the title "PROJECTS" with the count. The count is 1, the rows left by the filter,
        // and not 3, the projects in the store.
        const auto counts = sidebar.findChildren<QWidget *>(QStringLiteral("sectionHeader"));
        QVERIFY(std::any_of(counts.cbegin(), counts.cend(), [](QWidget *h) {
            const auto labels = h->findChildren<QLabel *>();
            return labels.size() == 2 && labels[0]->text() == u"PROJECTS" && labels[1]->text() == u"1";
        }));
        sidebar.searchField()->setText(QStringLiteral("nothing like it"));
        QVERIFY(sidebar.projectRows().isEmpty());
        QVERIFY(empty->isVisibleTo(&sidebar));
        saveShot(sidebar, QStringLiteral("runbooks-sidebar-no-match"));
        QVERIFY(sidebar.libraryRow()->isVisible());

        sidebar.searchField()->clear();
        // With no project selected the Library row is the active one; clearing the filter leaves
        // that as it was.
        QVERIFY(sidebar.libraryRow()->isActive());
        QTest::mouseClick(sidebar.projectRows()[2], Qt::LeftButton);
        QTRY_COMPARE(app->navigation().selectedRunbookProjectId(), web.id);
        QVERIFY(sidebar.projectRows()[2]->isActive());
        QVERIFY(!sidebar.libraryRow()->isActive());
        // Library stands for having no selection. An id that matches no row is still a selection,
        // so neither Library nor a project row may light up for it.
        app->navigation().setSelectedRunbookProjectId(QUuid::createUuid()); // names no listed project
        QVERIFY(!sidebar.libraryRow()->isActive());
        QVERIFY(std::none_of(sidebar.projectRows().cbegin(), sidebar.projectRows().cend(),
                             [](SidebarRowButton *r) { return r->isActive(); }));

        // The copy is the newest project and so takes the top row. It is made from the value held
        // here, without the row having to be selected first.
        sidebar.duplicateProject(cache);
        QCOMPARE(sidebar.projectRows().first()->title(), QStringLiteral("Flush cache Copy"));
        QVERIFY(sidebar.errorText().isEmpty());
        QTest::mouseClick(sidebar.libraryRow(), Qt::LeftButton);
        QTRY_COMPARE(app->navigation().selectedRunbookProjectId(), std::nullopt);
    }

    // A project row's menu: "Open", "Duplicate", a divider and "Delete" drawn as destructive;
    // each runs its own action on that project.
    void sidebarRowMenu()
    {
        AuditedStore s;
        FedRegistry runs;
        AppStateHarness harness;
        auto app = harness.make();
        const RunbookProject web = s.create(QStringLiteral("Restart web"), QString());
        RunbooksV2Sidebar sidebar(app->navigation(), s.store, *runs.registry);
        QStringList asked;
        // Takes the place of the confirmation dialog: it notes the title and drops the callback,
        // which amounts to an answer that never comes. "Delete" is therefore asked about but not
        // carried out, and the project is still listed at the end.
        sidebar.setConfirm([&](const QString &title, const QString &, std::function<void()>) { asked << title; });
        sidebar.resize(260, 400);
        sidebar.show();
        for (const QString &choice : {QStringLiteral("Open"), QStringLiteral("Duplicate"), QStringLiteral("Delete")}) {
            QStringList shown;
            // The menu runs an event loop of its own, so the sendEvent below comes back once the
            // menu has closed. This zero timer is queued beforehand and fires inside that loop,
            // where the open menu can be read. If no menu opened, `shown` stays empty and the
            // comparison after it fails.
            QTimer::singleShot(0, [&] {
                auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                if (!menu)
                    return;
                QAction *chosen = nullptr;
                for (QAction *action : menu->actions()) {
                    // Folds kind and look into one string per entry: a divider reads "--" and a
                    // destructive entry gets a "!" at its end, so "Delete" with the property set
                    // is compared as "Delete!".
                    shown << (action->isSeparator() ? QStringLiteral("--") : action->text())
                            + (action->property("destructive").toBool() ? QStringLiteral("!") : QString());
                    if (action->text() == choice)
                        chosen = action;
                }
                // Closing the menu ends its loop; without this the sendEvent below would go on
                // waiting. The chosen action is triggered by hand afterwards, still inside this
                // call, while the menu's actions exist.
                menu->close();
                if (chosen)
                    chosen->trigger();
            });
            // The last row is the original in all three passes. After the second pass the copy
            // sits above it, so taking the first row would open the third menu on "Restart web
            // Copy".
            SidebarRowButton *row = sidebar.projectRows().last();
            QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(20, 10), row->mapToGlobal(QPoint(20, 10)));
            QApplication::sendEvent(row, &rightClick);
            QCOMPARE(shown, (QStringList{QStringLiteral("Open"), QStringLiteral("Duplicate"), QStringLiteral("--"),
                                         QStringLiteral("Delete!")}));
        }
        // Read after all three choices: "Open" selected the project, and neither duplicating it
        // nor asking about its deletion moved the selection.
        QCOMPARE(app->navigation().selectedRunbookProjectId(), web.id);
        QCOMPARE(titles(sidebar.projectRows()), (QStringList{QStringLiteral("Restart web Copy"), QStringLiteral("Restart web")}));
        QCOMPARE(asked, QStringList{QStringLiteral("Delete this Runbook?")});
    }

    // Deleting asks first, naming the runbook; a deletion is audited; the selection is let go
    // of first; one that fails is shown and keeps the project.
    void sidebarDeletesAfterConfirmation()
    {
        AuditedStore s;
        FedRegistry runs;
        AppStateHarness harness;
        auto app = harness.make();
        const RunbookProject web = s.create(QStringLiteral("Restart web"), QString());
        const RunbookProject db = s.create(QStringLiteral("Vacuum db"), QString());
        RunbooksV2Sidebar sidebar(app->navigation(), s.store, *runs.registry);
        QStringList asked;
        std::function<void()> confirmed;
        // Keeps the callback instead of running it, so the test decides when the answer is given
        // and can look at the state before it. `asked` is overwritten on each request and holds
        // the latest question alone.
        sidebar.setConfirm([&](const QString &title, const QString &message, std::function<void()> onConfirm) {
            asked = {title, message};
            confirmed = std::move(onConfirm);
        });
        app->navigation().setSelectedRunbookProjectId(web.id);

        sidebar.requestDelete(web);
        QCOMPARE(asked, (QStringList{QStringLiteral("Delete this Runbook?"),
                                     QStringLiteral("The runbook \"Restart web\" and all of its steps will be "
                                                    "permanently removed. Past execution history is preserved.")}));
        QCOMPARE(sidebar.projectRows().size(), 2); // nothing happens before the answer
        QCOMPARE(app->navigation().selectedRunbookProjectId(), web.id);
        QVERIFY(s.audit.isEmpty());

        // Makes the first deletion fail for real, in the file system. What comes back is the
        // function that undoes it, or an empty one where the platform offers no way, and then the
        // test is skipped since the failure can't be produced.
        const auto unpin = pinFolder(web.folderPath);
        if (!unpin)
            QSKIP("no way to make a folder undeletable here");
        confirmed();
        // Undone before the first check, because a failing QCOMPARE leaves the slot at once and
        // would otherwise leave behind a folder that the cleanup can't remove.
        unpin();
        QCOMPARE(titles(sidebar.projectRows()), (QStringList{QStringLiteral("Vacuum db"), QStringLiteral("Restart web")}));
        QCOMPARE(app->navigation().selectedRunbookProjectId(), std::nullopt); // let go of even when it stays
        QVERIFY2(sidebar.errorText().startsWith(QStringLiteral("Could not delete \"Restart web\": ")),
                 qPrintable(sidebar.errorText()));
        // An attempt that fails is audited too, with the error filled in. The successful one later
        // adds a second record whose error is empty.
        QCOMPARE(s.audit.size(), 1);
        QCOMPARE(s.audit[0].action, QStringLiteral("runbook_deleted"));
        QVERIFY(s.audit[0].error.has_value());
        saveShot(sidebar, QStringLiteral("runbooks-sidebar-delete-failed"));

        // The failed attempt let go of the selection, so it is set again to show that a successful
        // deletion clears it as well. requestDelete then hands over a new callback, which
        // `confirmed` holds from there on.
        app->navigation().setSelectedRunbookProjectId(web.id);
        sidebar.requestDelete(web);
        confirmed();
        QCOMPARE(titles(sidebar.projectRows()), QStringList{QStringLiteral("Vacuum db")});
        QCOMPARE(app->navigation().selectedRunbookProjectId(), std::nullopt);
        // A success also takes away the message that the earlier failure left on show.
        QVERIFY(sidebar.errorText().isEmpty());
        QVERIFY(!QFileInfo::exists(web.folderPath));
        QCOMPARE(s.audit.size(), 2);
        QCOMPARE(s.audit[1].projectId, web.id);
        QCOMPARE(s.audit[1].error, std::nullopt);

        // The id of the project just deleted is enough here: navigation holds an id whether or not
        // a project has it. Deleting "Vacuum db" may clear the selection just when it names
        // "Vacuum db".
        app->navigation().setSelectedRunbookProjectId(web.id);
        sidebar.requestDelete(db); // another project: the selection stays
        confirmed();
        QCOMPARE(app->navigation().selectedRunbookProjectId(), web.id);
    }

    // Runs in flight, newest first, each badged "running" whatever it waits for; a click opens
    // its project.
    void sidebarListsRunsInFlight()
    {
        AuditedStore s;
        FedRegistry runs;
        AppStateHarness harness;
        auto app = harness.make();
        const RunbookProject web = s.create(QStringLiteral("Restart web"), QStringLiteral("nginx"));
        s.create(QStringLiteral("Vacuum db"), QString());
        RunbooksV2Sidebar sidebar(app->navigation(), s.store, *runs.registry);
        sidebar.resize(260, 420);
        sidebar.show();

        auto first = runs.start(web);
        QTest::qWait(5); // distinct start times
        // Started with a third argument of true, this run stops at a pending confirmation, while
        // the first one goes on printing. Both badges must read "running" all the same.
        auto second = runs.start(web, 1, true);
        QVERIFY(QTest::qWaitFor([&] { return second->pendingConfirmation().has_value(); }, runDeadlineMs));
        QCOMPARE(titles(sidebar.inFlightRows()), (QStringList{QStringLiteral("Restart web"), QStringLiteral("Restart web")}));
        QCOMPARE(badgeTexts(sidebar), (QStringList{QStringLiteral("running"), QStringLiteral("running")}));

        // Output streams without restyling a badge: each style sheet set is parsed and the
        // label polished again, and a run may print thousands of lines a second.
        QLabel *running = sidebar.findChildren<QLabel *>(QStringLiteral("runBadge")).at(1);
        // Counts the StyleChange events that reach the badge, which is what a newly set style
        // sheet causes. The filter goes in after the badge has its first look, so its initial
        // styling is not counted.
        int restyled = 0;
        EventCounter styleChanges(running, QEvent::StyleChange, restyled);
        for (int i = 0; i < 200; ++i)
            runs.driver->emitters.first()->emitEvent(RunbookDriverEvent::stdOut("line\n"));
        // The zero below means something once the lines are known to have arrived. Without this
        // wait the count would be read before any output had reached the run.
        QVERIFY(QTest::qWaitFor([&] { return first->streamingLines().first().size() == 200; }, runDeadlineMs));
        QCOMPARE(restyled, 0);
        QCOMPARE(running->text(), QStringLiteral("running"));

        // The filter applies to projects. Both runs stay listed though "zzz" matches neither of
        // them.
        sidebar.searchField()->setText(QStringLiteral("zzz"));
        QCOMPARE(sidebar.inFlightRows().size(), 2);
        sidebar.searchField()->clear();
        QCoreApplication::processEvents(); // the rows' layouts follow their new badges
        saveShot(sidebar, QStringLiteral("runbooks-sidebar"));
        // The badge is a capsule: its corners show the sidebar, its ends and middle its fill.
        const QWidget *capsule = sidebar.findChildren<QWidget *>(QStringLiteral("runningBadge")).at(0);
        const QImage picture = sidebar.grab().toImage();
        const QPoint origin = capsule->mapTo(&sidebar, QPoint(0, 0));
        // The fill is read one pixel below the top edge at mid-width, where a capsule is already
        // solid. Widget coordinates are used as pixel positions, which holds at a device pixel
        // ratio of 1.
        const QColor fill = picture.pixelColor(origin + QPoint(capsule->width() / 2, 1));
        QCOMPARE(picture.pixelColor(origin), QColor(0x19, 0x1A, 0x1B));
        QCOMPARE(picture.pixelColor(origin + QPoint(1, capsule->height() / 2)), fill);
        // Needed for the two comparisons above to count: with no badge drawn, corner, end and
        // middle would all be the sidebar's colour and both would pass.
        QVERIFY(fill != QColor(0x19, 0x1A, 0x1B));

        QTest::mouseClick(sidebar.inFlightRows()[1], Qt::LeftButton);
        QTRY_COMPARE(app->navigation().selectedRunbookProjectId(), web.id);

        // The runs end in two ways, one cancelled while it waits for its confirmation and one
        // finished through its emitter. Either way the row has to go once the registry no longer
        // counts the run as live.
        runs.registry->cancel(second->executionId);
        runs.driver->emitters.first()->finish(0, std::nullopt);
        QVERIFY(QTest::qWaitFor([&] { return runs.registry->liveExecutions().isEmpty(); }, runDeadlineMs));
        QVERIFY(sidebar.inFlightRows().isEmpty());
    }

    // A row on the selection is amber (its fill at 10 %, its title in full) whether or not the
    // pointer is over it; a hovered row is lit white at 10 %; any other row shows the sidebar.
    void sidebarRowLooks()
    {
        AuditedStore s;
        FedRegistry runs;
        AppStateHarness harness;
        auto app = harness.make();
        const RunbookProject web = s.create(QStringLiteral("Restart web"), QString());
        RunbooksV2Sidebar sidebar(app->navigation(), s.store, *runs.registry);
        sidebar.resize(260, 300);
        sidebar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sidebar));
        SidebarRowButton *library = sidebar.libraryRow();
        SidebarRowButton *row = sidebar.projectRows().at(0);
        const QColor background(0x19, 0x1A, 0x1B);
        // Works out a tint laid over the sidebar's background, channel by channel, as background x
        // (1 - opacity) + tint x opacity. Amber at 0.10 gives red 25 x 0.9 + 245 x 0.1 = 47, green
        // 39 and blue 25; white at 0.10 gives 48, 49 and 50.
        const auto over = [&background](const QColor &tint, double opacity) {
            return QColor(qRound(background.red() * (1 - opacity) + tint.red() * opacity),
                          qRound(background.green() * (1 - opacity) + tint.green() * opacity),
                          qRound(background.blue() * (1 - opacity) + tint.blue() * opacity));
        };
        const QColor amber = over(QColor(0xF5, 0x9E, 0x0B), 0.10);
        const QColor lit = over(Qt::white, 0.10);
        // Inside the row, clear of its rounded border and its content.
        const auto fill = [&sidebar](SidebarRowButton *r) {
            // Grabs the whole sidebar rather than the row, since the fill is translucent and the
            // colour wanted is the one it makes over the background. The sample lies 5 pixels in
            // from the right edge, at half the row's height.
            const QImage picture = sidebar.grab().toImage();
            return picture.pixelColor(r->mapTo(&sidebar, QPoint(r->width() - 5, r->height() / 2)));
        };
        // Allows 2 per channel, since the painter may round a blend differently from `over`. That
        // still tells the looks apart: background and amber differ by 22 in red, amber and the
        // hover white by 25 in blue.
        const auto near = [](const QColor &a, const QColor &b) {
            return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2
                && std::abs(a.blue() - b.blue()) <= 2;
        };
        const auto titleColor = [](SidebarRowButton *r) {
            return r->findChild<QLabel *>(QStringLiteral("rowTitle"))->palette().color(QPalette::WindowText);
        };
        // Sends the enter and leave events straight to the row, so the real pointer's position
        // plays no part and the hovered state lasts until the matching call with false.
        const auto hover = [](SidebarRowButton *r, bool in) {
            if (in) {
                const QPointF at(r->width() / 2.0, r->height() / 2.0);
                QEnterEvent enter(at, at, r->mapToGlobal(at));
                QApplication::sendEvent(r, &enter);
            } else {
                QEvent leave(QEvent::Leave);
                QApplication::sendEvent(r, &leave);
            }
        };

        QVERIFY2(near(fill(library), amber), qPrintable(fill(library).name()));
        QCOMPARE(titleColor(library), QColor(0xF5, 0x9E, 0x0B));
        QVERIFY2(near(fill(row), background), qPrintable(fill(row).name()));
        QCOMPARE(titleColor(row), QColor(0xE8, 0xE8, 0xE8));
        hover(row, true);
        QVERIFY2(near(fill(row), lit), qPrintable(fill(row).name()));
        // Selected while the pointer still counts as over the row, so amber has to win over the
        // hover look. The leave event that follows must not take the amber away either.
        app->navigation().setSelectedRunbookProjectId(web.id);
        QVERIFY2(near(fill(row), amber), qPrintable(fill(row).name()));
        QCOMPARE(titleColor(row), QColor(0xF5, 0x9E, 0x0B));
        QVERIFY2(near(fill(library), background), qPrintable(fill(library).name()));
        hover(row, false);
        QVERIFY2(near(fill(row), amber), qPrintable(fill(row).name()));
    }

    // In-flight rows follow the start times, newest on top, whichever project each run
    // belongs to; a click opens that row's own project.
    void sidebarInFlightNewestFirst()
    {
        AuditedStore s;
        FedRegistry runs;
        AppStateHarness harness;
        auto app = harness.make();
        const RunbookProject web = s.create(QStringLiteral("Restart web"), QString());
        const RunbookProject db = s.create(QStringLiteral("Vacuum db"), QString());
        RunbooksV2Sidebar sidebar(app->navigation(), s.store, *runs.registry);
        sidebar.resize(260, 420);
        sidebar.show();

        // Holds on to the run states so that each can be cancelled by its id at the end.
        QList<std::shared_ptr<RunbookExecutionState>> started;
        // Two runs of one project and then one of another. The newest belongs to "Vacuum db", so
        // it comes first, and rows 1 and 2 are both "Restart web" with the oldest run last.
        // Clicking 0 and then 2 shows that a row opens its own project.
        for (const RunbookProject &project : {web, web, db}) {
            started << runs.start(project);
            QTest::qWait(5); // distinct start times
        }
        QCOMPARE(titles(sidebar.inFlightRows()),
                 (QStringList{QStringLiteral("Vacuum db"), QStringLiteral("Restart web"), QStringLiteral("Restart web")}));
        QTest::mouseClick(sidebar.inFlightRows()[0], Qt::LeftButton);
        QTRY_COMPARE(app->navigation().selectedRunbookProjectId(), db.id);
        QTest::mouseClick(sidebar.inFlightRows()[2], Qt::LeftButton);
        QTRY_COMPARE(app->navigation().selectedRunbookProjectId(), web.id);

        for (const auto &run : started)
            runs.registry->cancel(run->executionId);
        QVERIFY(QTest::qWaitFor([&] { return runs.registry->liveExecutions().isEmpty(); }, runDeadlineMs));
        QVERIFY(sidebar.inFlightRows().isEmpty());
    }

    // OUTPUT shows the open project's own run as lines stream in, before a newer run of
    // another project, and that one only while the project has none.
    void outputFollowsTheProjectsRun()
    {
        FedRegistry runs;
        RunbookWorkspaceState workspace;
        const RunbookProject mine = projectNamed(QStringLiteral("Restart web"));
        const RunbookProject other = projectNamed(QStringLiteral("Other project"));
        OutputPane pane(workspace, mine, *runs.registry);
        pane.resize(640, 260);
        pane.show();
        // Before any run exists the pane follows none and shows its empty state.
        QCOMPARE(pane.shownRun(), nullptr);
        QVERIFY(pane.findChild<QWidget *>(QStringLiteral("emptyState"))->isVisible());

        // Two steps, so the header counts "0/2" until the first has finished, and the run needs
        // two emitters to finish before it is over.
        auto run = runs.start(mine, 2);
        // Kept in a variable because `emitters` grows with each step that begins: once the other
        // project's run has started, `last()` is that run's emitter and no longer this one.
        auto emitter = runs.driver->emitters.last();
        emitter->emitEvent(RunbookDriverEvent::stdOut("first line\nsecond line\n"));
        emitter->emitEvent(RunbookDriverEvent::stdErr("a warning\n"));
        // Waits out the pane's own redraw timer instead of calling refreshNow, so this part also
        // checks that streamed lines show up unprompted.
        QTest::qWait(OutputPane::redrawInterval * 2);
        QCOMPARE(pane.shownRun(), run);
        const QString text = pane.outputView()->toPlainText();
        QVERIFY2(text.contains(QStringLiteral("» first line")) && text.contains(QStringLiteral("! a warning")),
                 qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("0/2")));
        // Copies through the view itself, as a user would. The markers are drawn beside the lines
        // but must not end up in the copied text, where each line stands alone between line
        // breaks.
        pane.outputView()->selectAll();
        pane.outputView()->copy();
        const QString copied = QGuiApplication::clipboard()->text();
        QVERIFY2(copied.contains(QStringLiteral("\nfirst line\nsecond line\na warning")) && !copied.contains(u'»'),
                 qPrintable(copied));

        auto foreign = runs.start(other); // newer, but another project's
        runs.driver->emitters.last()->emitEvent(RunbookDriverEvent::stdOut("not mine\n"));
        pane.refreshNow();
        QCOMPARE(pane.shownRun(), run);
        QVERIFY(!pane.outputView()->toPlainText().contains(QStringLiteral("not mine")));
        saveShot(pane, QStringLiteral("runbooks-output"));

        emitter->finish(0, std::nullopt);
        // The third emitter is the sign that the second step has begun: the first came from step
        // one of this run and the second from the other project's run. From here `last()` belongs
        // to step two, and finishing it ends the run.
        QVERIFY(QTest::qWaitFor([&] { return runs.driver->emitters.size() == 3; }, runDeadlineMs));
        runs.driver->emitters.last()->finish(0, std::nullopt);
        QVERIFY(QTest::qWaitFor([&] { return !runs.registry->liveExecutions().contains(run->executionId); },
                                runDeadlineMs));
        // Its own run gone, the pane follows the other project's run still in memory, and keeps
        // that one with its end state once the registry has let it go.
        pane.refreshNow();
        QCOMPARE(pane.shownRun(), foreign);
        QVERIFY(pane.outputView()->toPlainText().contains(QStringLiteral("not mine")));
        runs.registry->cancel(foreign->executionId);
        QVERIFY(QTest::qWaitFor([&] { return runs.registry->liveExecutions().isEmpty(); }, runDeadlineMs));
        // The registry has dropped the run by now, so what the pane shows comes from the state it
        // kept hold of, which is also where the final status is read.
        pane.refreshNow();
        QCOMPARE(pane.shownRun(), foreign);
        QCOMPARE(pane.headerStatusText(), QStringLiteral("CANCELLED"));
    }

    // Lines drawn a burst at a time, past the cap, read the same as the run drawn at once.
    void outputDrawnInBurstsMatchesTheRun()
    {
        FedRegistry runs;
        RunbookWorkspaceState workspace;
        const RunbookProject mine = projectNamed(QStringLiteral("Restart web"));
        OutputPane pane(workspace, mine, *runs.registry);
        pane.resize(500, 200);
        pane.show();
        auto run = runs.start(mine);
        auto emitter = runs.driver->emitters.last();
        // Attached before the first burst so that no step of any glide is missed by the count
        // checked after the loop.
        QSignalSpy glideSteps(&pane.scrollGlide(), &MotionValue::changed);
        for (int burst = 0; burst < 6; ++burst) {
            QByteArray chunk;
            for (int i = 0; i < 45; ++i)
                chunk += "burst " + QByteArray::number(burst) + " line " + QByteArray::number(i) + '\n';
            emitter->emitEvent(burst % 2 ? RunbookDriverEvent::stdErr(chunk) : RunbookDriverEvent::stdOut(chunk));
            const QString last = QStringLiteral("burst %1 line 44").arg(burst);
            // The lines reach the run's state some time after they are emitted. Waiting for the
            // burst's last line makes the redraw below take in the whole burst at once instead of
            // a part of it.
            QVERIFY(QTest::qWaitFor([&] {
                const auto lines = run->streamingLines();
                return !lines.isEmpty() && !lines.first().isEmpty() && lines.first().last().line == last;
            }, runDeadlineMs));
            pane.refreshNow();
            // From the second burst on (the first look does not scroll), the view glides to
            // the burst's last line rather than jumping there.
            QScrollBar *bar = pane.outputView()->verticalScrollBar();
            if (burst > 0) {
                // The bar is read after the glide has come to rest, since during it the value is
                // somewhere on the way. The target may have a fraction and the bar holds whole
                // numbers, hence the rounding.
                QTRY_VERIFY(!pane.scrollGlide().isMoving());
                QCOMPARE(bar->value(), int(std::lround(pane.scrollGlide().target().toDouble())));
                QVERIFY(bar->value() >= bar->maximum() - 1); // the last line at the bottom edge
            }
        }
        QCOMPARE(pane.scrollGlide().motion().durationMs, 100);
        QCOMPARE(pane.scrollGlide().motion().curve, Motion::Curve::linear);
        // Bursts 1 to 5 scroll, so jumping to the end would change the value five times at most.
        // More than five changes shows that there were steps in between.
        QVERIFY2(glideSteps.size() > 5, qPrintable(QString::number(glideSteps.size())));
        // A second pane has no history and draws the finished text in one go. It is the reference
        // for the first pane, which built the same text by adding lines at the end and dropping
        // old ones at the start.
        OutputPane fresh(workspace, mine, *runs.registry);
        fresh.refreshNow();
        QCOMPARE(pane.outputView()->toPlainText(), fresh.outputView()->toPlainText());
        QCOMPARE(pane.outputView()->document()->blockCount(), 202); // the header, its gap, 200 lines
        QVERIFY(pane.outputView()->toPlainText().endsWith(QStringLiteral("! burst 5 line 44")));
        runs.registry->cancel(run->executionId);
    }

    // A target's placeholder and lines sit 14 in from its header; each line's text follows a
    // marker column 10 wide and a gap of 6, so "»" and "!" lines start their texts at one edge.
    void outputLinesSitInAMarkerColumn()
    {
        FedRegistry runs;
        RunbookWorkspaceState workspace;
        const RunbookProject mine = projectNamed(QStringLiteral("Restart web"));
        OutputPane pane(workspace, mine, *runs.registry);
        pane.resize(1000, 650);
        pane.show();
        auto run = runs.start(mine);
        QTextEdit *view = pane.outputView();
        // Gives the left edge of the first match, measured from the start of the document so that
        // the view's own margins cancel out. `find` returns a selection whose cursor stands at the
        // match's end, so a new cursor is put at its start. Text that isn't found gives -1000,
        // which no expected position equals.
        const auto xOf = [view](const QString &text) {
            const QTextCursor found = view->document()->find(text);
            if (found.isNull())
                return -1000;
            QTextCursor at(view->document());
            at.setPosition(found.selectionStart());
            return view->cursorRect(at).left() - view->cursorRect(QTextCursor(view->document())).left();
        };
        pane.refreshNow();
        QCOMPARE(xOf(QStringLiteral("no output")), 14);
        // The header's icon, name and progress stand 6 apart.
        QTextCursor icon(view->document());
        // The icon takes up one character at the start of the document, so position 1 is its
        // trailing edge.
        icon.setPosition(1);
        const int nameAt = xOf(QStringLiteral("this computer"));
        // `nameAt` is measured from the document's start while the icon's edge is in view
        // coordinates, so the start's own offset is added back. With the start at 4, the icon's
        // edge at 16 and the name 18 from the start, the gap is 18 - 16 + 4 = 6.
        const int iconGap =
            nameAt - view->cursorRect(icon).left() + view->cursorRect(QTextCursor(view->document())).left();
        QVERIFY2(qAbs(iconGap - 6) <= 1, qPrintable(QString::number(iconGap)));
        // Rebuilds the font the name is drawn in, so that its width can be taken off: a size of 10
        // pixels is 7.5 points at 96 dots per inch. Without the matching weight the measured
        // width, and so the gap, would be off.
        QFont name = view->document()->defaultFont();
        name.setPointSizeF(10 * 0.75);
        name.setWeight(QFont::DemiBold);
        const int nameGap =
            xOf(QStringLiteral("0/1")) - nameAt - qRound(QFontMetricsF(name).horizontalAdvance(QStringLiteral("this computer")));
        QVERIFY2(qAbs(nameGap - 6) <= 1, qPrintable(QString::number(nameGap)));

        auto emitter = runs.driver->emitters.last();
        emitter->emitEvent(RunbookDriverEvent::stdOut("plain\n"));
        emitter->emitEvent(RunbookDriverEvent::stdErr("warned\n"));
        // Both lines have to be in the run before the redraw. They come from two different
        // streams, and a redraw in between would show one of them and leave the other search at
        // -1000.
        QVERIFY(QTest::qWaitFor([&] {
            const auto lines = run->streamingLines();
            return !lines.isEmpty() && lines.first().size() == 2;
        }, runDeadlineMs));
        pane.refreshNow();
        // The markers start at the indent of 14, and the texts at 14 + 10 + 6 = 30 whichever
        // marker stands before them.
        QCOMPARE(xOf(QStringLiteral("»")), 14);
        QCOMPARE(xOf(QStringLiteral("!")), 14);
        QCOMPARE(xOf(QStringLiteral("plain")), 30);
        QCOMPARE(xOf(QStringLiteral("warned")), 30);
        saveShot(pane, QStringLiteral("runbooks-output-columns"));
        // The header's rule is half a point of "#34373F": on this screen a pixel at half strength.
        QWidget *rule = pane.findChild<QWidget *>(QStringLiteral("outputRule"));
        QVERIFY(rule);
        // Half a point can't be drawn as half a pixel, so the rule takes a full one in the colour
        // midway between the background and its own: red (25 + 52) / 2 = 38, green 40 and blue 45,
        // each rounded down.
        QCOMPARE(rule->height(), 1);
        const QColor drawn = rule->grab().toImage().pixelColor(rule->width() / 2, 0);
        const QColor half((0x19 + 0x34) / 2, (0x1A + 0x37) / 2, (0x1B + 0x3F) / 2);
        QVERIFY2(qAbs(drawn.red() - half.red()) <= 1 && qAbs(drawn.blue() - half.blue()) <= 1,
                 qPrintable(drawn.name()));
        runs.registry->cancel(run->executionId);
    }

    // Target sections stand 8 apart and a target's lines 3 under its header, drawn at once and
    // as lines arrive; a line that arrives for the first target lands in its section.
    void outputSectionsStandApart()
    {
        FedRegistry runs;
        RunbookWorkspaceState workspace;
        const RunbookProject mine = projectNamed(QStringLiteral("Restart web"));
        OutputPane pane(workspace, mine, *runs.registry);
        pane.resize(1000, 650);
        pane.show();
        auto run = runs.start(mine);
        const QUuid web = QUuid::createUuid();
        // Adds a second target straight to the run's state. Nothing is ever printed for it, so it
        // keeps its "no output yet" placeholder while the first target, "this computer", receives
        // the lines.
        run->beginTarget(web, QStringLiteral("web-1"), 1);
        auto emitter = runs.driver->emitters.last();
        emitter->emitEvent(RunbookDriverEvent::stdOut("first\n"));
        QVERIFY(QTest::qWaitFor([&] { return outputLineCount(*run) == 1; }, runDeadlineMs));
        QTextEdit *view = pane.outputView();
        // Measures the free rows between two texts, the lower one given first. QRect::bottom() is
        // the last row inside the rectangle, so 1 comes off: a line that ends at row 19 and a
        // header that starts at row 28 are 28 - 19 - 1 = 8 apart.
        const auto gapAbove = [view](const QString &header, const QString &lastLine) {
            QTextCursor below(view->document()->find(header));
            below.setPosition(below.selectionStart());
            QTextCursor above(view->document()->find(lastLine));
            above.setPosition(above.selectionStart());
            return view->cursorRect(below).top() - view->cursorRect(above).bottom() - 1;
        };
        pane.refreshNow();
        QVERIFY2(qAbs(gapAbove(QStringLiteral("web-1"), QStringLiteral("first")) - 8) <= 1,
                 qPrintable(QString::number(gapAbove(QStringLiteral("web-1"), QStringLiteral("first")))));
        QVERIFY2(qAbs(gapAbove(QStringLiteral("first"), QStringLiteral("this computer")) - 3) <= 1,
                 qPrintable(QString::number(gapAbove(QStringLiteral("first"), QStringLiteral("this computer")))));
        QVERIFY2(qAbs(gapAbove(QStringLiteral("no output yet"), QStringLiteral("web-1")) - 3) <= 1,
                 qPrintable(QString::number(gapAbove(QStringLiteral("no output yet"), QStringLiteral("web-1")))));
        // Arrives when the second target's section already stands below, so the line has to go
        // into the middle of the document. Added at the end it would read as output of "web-1",
        // and the gap of 8 would no longer be measured from it.
        emitter->emitEvent(RunbookDriverEvent::stdOut("second\n"));
        QVERIFY(QTest::qWaitFor([&] { return outputLineCount(*run) == 2; }, runDeadlineMs));
        pane.refreshNow();
        QVERIFY2(qAbs(gapAbove(QStringLiteral("web-1"), QStringLiteral("second")) - 8) <= 1,
                 qPrintable(view->toPlainText()));
        QVERIFY2(qAbs(gapAbove(QStringLiteral("first"), QStringLiteral("this computer")) - 3) <= 1,
                 qPrintable(view->toPlainText()));
        // The line rows stand a point apart: one row's pitch is its text's height and 1.
        QFont text = view->document()->defaultFont();
        text.setPointSizeF(11 * 0.75);
        const int textHeight = int(std::ceil(QFontMetricsF(text).ascent() + QFontMetricsF(text).descent()));
        // The extra point between rows is part of the row's own height, so the two cursor
        // rectangles touch and the gap reads 0. The distance from top to top is where it shows, as
        // the text's height plus 1.
        QCOMPARE(gapAbove(QStringLiteral("second"), QStringLiteral("first")), 0);
        const auto topOf = [view](const QString &found) {
            QTextCursor at(view->document()->find(found));
            at.setPosition(at.selectionStart());
            return view->cursorRect(at).top();
        };
        QCOMPARE(topOf(QStringLiteral("second")) - topOf(QStringLiteral("first")), textHeight + 1);
        // A pane that draws everything at once has to agree with the one that inserted the second
        // line afterwards.
        OutputPane fresh(workspace, mine, *runs.registry);
        fresh.refreshNow();
        QCOMPARE(view->toPlainText(), fresh.outputView()->toPlainText());
        saveShot(pane, QStringLiteral("runbooks-output-sections"));
        runs.registry->cancel(run->executionId);
    }

    // A line longer than its row wraps, whole, in its text's column.
    void outputLongLineWrapsInItsColumn()
    {
        FedRegistry runs;
        RunbookWorkspaceState workspace;
        const RunbookProject mine = projectNamed(QStringLiteral("Restart web"));
        OutputPane pane(workspace, mine, *runs.registry);
        pane.resize(300, 260);
        pane.show();
        auto run = runs.start(mine);
        QByteArray longLine;
        for (int i = 0; i < 30; ++i)
            longLine += "word" + QByteArray::number(i) + ' ';
        // The trailing space is trimmed off so that the output ends exactly with "word29", which
        // the check below uses to show that nothing was cut.
        runs.driver->emitters.last()->emitEvent(RunbookDriverEvent::stdOut(longLine.trimmed() + '\n'));
        QVERIFY(QTest::qWaitFor([&] { return outputLineCount(*run) == 1; }, runDeadlineMs));
        pane.refreshNow();
        QTextEdit *view = pane.outputView();
        const auto xOf = [view](const QString &text) {
            QTextCursor at(view->document()->find(text));
            at.setPosition(at.selectionStart());
            return view->cursorRect(at).left() - view->cursorRect(QTextCursor(view->document())).left();
        };
        // The wrapped line is still a single block with more than one layout line. It is reached
        // through a word at its start, since it stands below the header.
        const QTextBlock block = view->document()->find(QStringLiteral("word0")).block();
        QVERIFY2(block.layout()->lineCount() > 1, qPrintable(QString::number(block.layout()->lineCount())));
        QVERIFY(view->toPlainText().endsWith(QStringLiteral("word29")));
        const QTextLine second = block.layout()->lineAt(1);
        // textStart() counts from the start of the block. Six characters cover one word: "word12"
        // as it is, or "word7 " trimmed to "word7". The first match in the document is then the
        // very word that opens the second layout line.
        const QString secondStart = block.text().mid(second.textStart(), 6).trimmed();
        QCOMPARE(xOf(QStringLiteral("word0")), 30);
        QCOMPARE(xOf(secondStart), 30);
        saveShot(pane, QStringLiteral("runbooks-output-wrapped"));
        runs.registry->cancel(run->executionId);
    }

    // A long list of problems makes its rows as they scroll into view, and every one of them,
    // in the workbench's order, by the time the list reaches its end.
    void problemRowsAreMadeAsTheyScrollIntoView()
    {
        RunbookWorkspaceState workspace;
        ProblemsPane problems(workspace);
        problems.resize(1000, 650);
        problems.show();
        QVERIFY(QTest::qWaitForWindowExposed(&problems));
        QList<RunbookWorkspaceState::Problem> many;
        // The titles are numbered, so the comparison at the end would show a row that is missing,
        // made twice or out of place.
        for (int i = 0; i < 400; ++i)
            many.append({QUuid::createUuid(), RunbookWorkspaceState::Problem::Severity::warning,
                         QStringLiteral("Target %1 skipped").arg(i), {}, {}});
        workspace.setProblems(many);
        // Counts the rows that exist as widgets, whether or not they are in view, in the order
        // they were added to their parent.
        const auto titles = [&] {
            QStringList shown;
            for (const QLabel *title : problems.findChildren<QLabel *>(QStringLiteral("problemTitle")))
                shown << title->text();
            return shown;
        };
        QTRY_VERIFY(!titles().isEmpty());
        const qsizetype first = titles().size();
        // Of 400 problems fewer than 200 may have a row at first; making them all up front would
        // be the cost that this pane avoids.
        QVERIFY2(first < many.size() / 2, qPrintable(QString::number(first)));
        // The first page is filled.
        const auto *list = problems.findChild<QWidget *>(QStringLiteral("problemList"));
        QTRY_VERIFY(list->height() > 650);
        saveShot(problems, QStringLiteral("problems-pane-long-list"));
        QScrollBar *bar = problems.findChild<QScrollArea *>()->verticalScrollBar();
        // Each pass jumps to the present end and lets events run, so the pane can add rows, which
        // moves the end further down. The limit of 200 passes turns a pane that stops adding rows
        // into a failed comparison instead of an endless loop.
        for (int step = 0; step < 200 && titles().size() < many.size(); ++step) {
            bar->setValue(bar->maximum());
            QCoreApplication::processEvents();
        }
        QStringList expected;
        for (const auto &problem : many)
            expected << problem.title;
        QCOMPARE(titles(), expected);
    }

    // PROBLEMS lists in the workbench's order with the step's title; TERMINAL shows the
    // run's lines, and goes back to its empty state when they are cleared.
    void problemsAndTerminalPanes()
    {
        RunbookWorkspaceState workspace;
        ProblemsPane problems(workspace);
        TerminalPane terminal(workspace);
        QCOMPARE(problems.findChild<QWidget *>(QStringLiteral("emptyState")) != nullptr, true);
        using Severity = RunbookWorkspaceState::Problem::Severity;
        // A warning, an error and an info, in that order, so a pane that sorted by severity would
        // be caught. The error alone names a step, which is why exactly one step label is expected
        // below.
        workspace.setProblems({{QUuid::createUuid(), Severity::warning, QStringLiteral("Targets skipped"), {}, {}},
                               {QUuid::createUuid(), Severity::error, QStringLiteral("Pipeline did not load"),
                                QUuid::createUuid(), QStringLiteral("Restart nginx")},
                               {QUuid::createUuid(), Severity::info, QStringLiteral("Dry run only"), {}, {}}});
        QStringList rows;
        for (const QLabel *title : problems.findChildren<QLabel *>(QStringLiteral("problemTitle")))
            rows << title->text();
        QCOMPARE(rows, (QStringList{QStringLiteral("Targets skipped"), QStringLiteral("Pipeline did not load"),
                                    QStringLiteral("Dry run only")}));
        // Each row's sign and its colour follow the row's severity, in the list's order.
        const auto problemRows = problems.findChildren<QWidget *>(QStringLiteral("problemRow"));
        const std::array<std::pair<QString, QString>, 3> signs{{{QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("#F59E0B")},
                                                                {QStringLiteral("exclamationmark.octagon.fill"), QStringLiteral("#E5484D")},
                                                                {QStringLiteral("info.circle.fill"), QStringLiteral("#3E7DFF")}}};
        QCOMPARE(problemRows.size(), qsizetype(signs.size()));
        for (qsizetype i = 0; i < problemRows.size(); ++i) {
            // The sign is the first item in the row's layout. It is compared pixel for pixel with
            // the same symbol drawn at the same size of 13, so a wrong shape and a wrong colour
            // both fail.
            const auto *sign = qobject_cast<QLabel *>(problemRows[i]->layout()->itemAt(0)->widget());
            QVERIFY(sign);
            const QImage expected =
                Symbols::icon(signs[i].first, QColor(signs[i].second)).pixmap(13, 13).toImage();
            QVERIFY2(sign->pixmap().toImage() == expected, qPrintable(signs[i].first));
        }
        const auto steps = problems.findChildren<QLabel *>(QStringLiteral("problemStep"));
        QCOMPARE(steps.size(), 1);
        QCOMPARE(steps[0]->text(), QStringLiteral("in Restart nginx"));
        // The step's title follows the problem's, both at the leading edge of a wide row.
        problems.resize(900, 200);
        problems.show();
        QTRY_VERIFY(steps[0]->isVisible());
        const QLabel *stepsTitle = steps[0]->parentWidget()->findChild<QLabel *>(QStringLiteral("problemTitle"));
        // QRect::right() is the last column inside the title, so 1 more is the first column after
        // it, and the gap of 8 starts there.
        QCOMPARE(steps[0]->x(), stepsTitle->geometry().right() + 1 + 8);
        // Within the left half of a pane 900 wide: the title takes the width of its text and does
        // not stretch to push the step's title to the far edge.
        QVERIFY(steps[0]->geometry().right() < 450);
        // Taken while the pane is wide and the title fits on one line; it is the height that the
        // wrapped title has to exceed.
        const int oneLine = stepsTitle->height();
        problems.resize(150, 200); // narrower than the title: it wraps
        QTRY_VERIFY(stepsTitle->height() > oneLine);
        // The icon and the step's title stay centred on the wrapped title.
        const QWidget *icon = steps[0]->parentWidget()->layout()->itemAt(0)->widget();
        // The heights are whole numbers and may be odd or even, so two centres that line up can
        // still differ by 1.
        QVERIFY(std::abs(icon->geometry().center().y() - stepsTitle->geometry().center().y()) <= 1);
        QVERIFY(std::abs(steps[0]->geometry().center().y() - stepsTitle->geometry().center().y()) <= 1);
        saveShot(problems, QStringLiteral("problems-pane-wrapped"));
        // The list is display only: a double click on a row's title selects none of it.
        QTest::mouseDClick(const_cast<QLabel *>(stepsTitle), Qt::LeftButton, {}, QPoint(6, stepsTitle->height() / 2));
        QVERIFY(!stepsTitle->hasSelectedText());

        QVERIFY(!terminal.log()->isVisibleTo(&terminal));
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // The tags are part of the line's text and have to come out as typed. If the log read them
        // as markup, they would be missing from its plain text.
        workspace.setTerminalLines({{QUuid::createUuid(), now, QStringLiteral("<b>deploying</b>"), false},
                                    {QUuid::createUuid(), now, QStringLiteral("exit 2"), true}});
        const QString shown = terminal.log()->toPlainText();
        QVERIFY2(shown.contains(QStringLiteral("<b>deploying</b>")) && shown.contains(QStringLiteral("exit 2")),
                 qPrintable(shown));
        QVERIFY(terminal.log()->isVisibleTo(&terminal));
        // The second line was passed with true as its last field. That gives it this text colour,
        // and the "!" marker seen in the checks further down.
        QVERIFY(terminal.log()->toHtml().contains(QStringLiteral("#f87171")));
        // What is copied is the lines' text, without their markers.
        terminal.log()->selectAll();
        terminal.log()->copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("<b>deploying</b>\nexit 2"));
        // Lines added at the end are added to what is shown; a line's own breaks stay in its row.
        workspace.appendTerminalLines({{QUuid::createUuid(), now, QStringLiteral("step 2\nof 3"), false}});
        // The new line holds a break of its own, which is shown as U+2028, a line break inside a
        // block. A plain newline would start a new block, and the log counts on one block per
        // line: two earlier lines and this one make 3.
        QCOMPARE(terminal.log()->document()->blockCount(), 3);
        QCOMPARE(terminal.log()->document()->lastBlock().text(), QStringLiteral("»\tstep 2\u2028of 3"));
        QCOMPARE(terminal.log()->document()->firstBlock().text(), QStringLiteral("»\t<b>deploying</b>"));
        // The oldest go once the list is full; the rest stay in order.
        QList<RunbookWorkspaceState::TerminalLine> flood;
        for (int i = 0; i < RunbookWorkspaceState::terminalLineLimit; ++i)
            flood << RunbookWorkspaceState::TerminalLine{QUuid::createUuid(), now, QStringLiteral("line %1").arg(i), false};
        workspace.appendTerminalLines(flood);
        QCOMPARE(terminal.log()->document()->blockCount(), int(RunbookWorkspaceState::terminalLineLimit));
        QCOMPARE(terminal.log()->document()->firstBlock().text(), QStringLiteral("»\tline 0"));
        QCOMPARE(terminal.log()->document()->lastBlock().text(),
                 QStringLiteral("»\tline %1").arg(RunbookWorkspaceState::terminalLineLimit - 1));
        workspace.appendTerminalLines({{QUuid::createUuid(), now, QStringLiteral("disk full"), true}});
        QCOMPARE(terminal.log()->document()->blockCount(), int(RunbookWorkspaceState::terminalLineLimit));
        QCOMPARE(terminal.log()->document()->firstBlock().text(), QStringLiteral("»\tline 1"));
        QCOMPARE(terminal.log()->document()->lastBlock().text(), QStringLiteral("!\tdisk full"));
        // A list that keeps its first and last lines but replaces one between them shows the new one.
        const RunbookWorkspaceState::TerminalLine first{QUuid::createUuid(), now, QStringLiteral("first"), false};
        const RunbookWorkspaceState::TerminalLine last{QUuid::createUuid(), now, QStringLiteral("last"), false};
        workspace.setTerminalLines({first, {QUuid::createUuid(), now, QStringLiteral("old"), false}, last});
        workspace.setTerminalLines({first, {QUuid::createUuid(), now, QStringLiteral("new"), true}, last,
                                    {QUuid::createUuid(), now, QStringLiteral("added"), false}});
        QCOMPARE(terminal.log()->toPlainText(), QStringLiteral("»\tfirst\n!\tnew\n»\tlast\n»\tadded"));
        workspace.setTerminalLines({});
        QVERIFY(!terminal.log()->isVisibleTo(&terminal));
    }

    // RUNS: live runs first, then the saved records read off the UI thread; a saved row
    // opens its record, a live row asks for its run to be shown.
    void runsPaneListsLiveAndSavedRuns()
    {
        FedRegistry runs;
        AppStateHarness harness;
        auto app = harness.make();
        const RunbookProject mine = projectNamed(QStringLiteral("Restart web"));
        // Opening a file for writing does not create the folders above it, so the folder has to be
        // there before the records are put in.
        QVERIFY(QDir().mkpath(runs.executions()));
        RunbookExecution saved;
        saved.id = QUuid::createUuid();
        saved.projectId = mine.id;
        saved.projectName = mine.metadata.name;
        // Sorted by time alone the saved run would come first; its second place below shows that
        // live runs go on top whatever their start time.
        saved.startedAt = QDateTime::currentDateTimeUtc().addDays(1); // later than the live run
        saved.endedAt = saved.startedAt.addSecs(61);
        saved.status = RunbookRunStatus::failed;
        // The ending is in capitals and the name has nothing to do with the run's id, so the
        // record has to be recognised whatever the case of its ending and identified by what it
        // contains.
        const QString savedPath = runs.executions() + QStringLiteral("/RUN.JSON");
        QVERIFY(putRunFile(savedPath, saved.encode()));
        // A file that can't be read as a record is passed over: it adds no row and does not keep
        // its neighbour from being listed.
        QVERIFY(putRunFile(runs.executions() + QStringLiteral("/broken.json"), "not json"));

        {
            // The one readable record in the folder belongs to another project, so this pane has
            // to finish loading and still show its empty state.
            RunsPane empty(projectNamed(QStringLiteral("Nothing yet")), *app, *runs.registry);
            QSignalSpy loaded(&empty, &RunsPane::loaded);
            QVERIFY(loaded.wait(runDeadlineMs));
            QVERIFY(empty.findChild<QWidget *>(QStringLiteral("emptyState"))->isVisibleTo(&empty));
        }

        auto live = runs.start(mine, 3);
        RunsPane pane(mine, *app, *runs.registry);
        pane.resize(640, 200);
        pane.show();
        QSignalSpy loaded(&pane, &RunsPane::loaded);
        // The load may already be over when the spy is attached, and then no further signal would
        // come; asking isLoaded first covers that case.
        QVERIFY(pane.isLoaded() || loaded.wait(runDeadlineMs));
        QCOMPARE(pane.rows().size(), 2);
        QCOMPARE(pane.rows()[0].id, live->executionId);
        QCOMPARE(pane.rows()[0].stepCount, 3);
        QCOMPARE(pane.rows()[1].id, saved.id);
        saveShot(pane, QStringLiteral("runbooks-runs"));

        const QRect liveRect = pane.list()->visualRect(pane.list()->model()->index(0, 0));
        // A row is a plain button: the pointer over it changes nothing of how it looks.
        const auto drawn = [&](QStyle::State state) {
            QImage image(liveRect.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::black);
            QPainter painter(&image);
            QStyleOptionViewItem option;
            // initFrom also copies the viewport's present state, so `state` is set after it. In
            // the other order the real pointer could leak into both pictures.
            option.initFrom(pane.list()->viewport());
            option.rect = QRect(QPoint(0, 0), liveRect.size());
            option.state = QStyle::State_Enabled | state; // not what the pointer does now
            pane.list()->itemDelegate()->paint(&painter, option, pane.list()->model()->index(0, 0));
            return image;
        };
        QCOMPARE(drawn(QStyle::State_MouseOver), drawn(QStyle::State_None));
        QTest::mouseClick(pane.list()->viewport(), Qt::LeftButton, {}, liveRect.center());
        QTRY_VERIFY_WITH_TIMEOUT(app->navigation().isWaiting<RunbookLiveRunFocus>(), runDeadlineMs);
        // Taking the request also removes it, so the one read after the saved row is activated
        // must have come from that row.
        const auto focus = app->navigation().take<RunbookLiveRunFocus>();
        QCOMPARE(focus->runId, live->executionId);

        // A saved row asks for its run too; the root opens it from its record.
        pane.activate(pane.rows()[1]);
        QCOMPARE(app->navigation().take<RunbookLiveRunFocus>()->runId, saved.id);
        runs.registry->cancel(live->executionId);
    }

    // A run row at any width: every text it draws lies inside the row, whole (the name may end
    // in "…"), and no two texts meet; the status line keeps clear of the time column. Narrow,
    // the counts give way first, then the time column; the status stays.
    // A live row counts what its targets report: none begun yet is zero targets and zero
    // steps, whatever the pipeline holds; then the first target's step total.
    void liveRowCountsItsTargetsSteps()
    {
        const QUuid project = QUuid::createUuid();
        // Built by hand with no registry behind it, so no target begins on its own and the moment
        // before the first one can be looked at.
        auto run = std::make_shared<RunbookExecutionState>(QUuid::createUuid(), project, QStringLiteral("p"),
                                                           QDateTime::currentDateTimeUtc());
        run->setStepCount(4);
        const QMap<QUuid, std::shared_ptr<RunbookExecutionState>> live{{run->executionId, run}};
        // With no saved records passed in, the run is the single row that can come out. value(0)
        // gives a default row for an empty list instead of reading past its end.
        RunbookRunRow row = mergeRunRows(live, project, {}).value(0);
        QCOMPARE(row.targetCount, 0);
        QCOMPARE(row.stepCount, 0);
        QCOMPARE(runCountsText(row.targetCount, row.stepCount), QStringLiteral("0 targets \u00b7 0 steps"));
        // The target reports 3 steps where the run was given 4, so a row that read 3 from anywhere
        // but the target would be caught.
        run->beginTarget(QUuid::createUuid(), QStringLiteral("web-1"), 3);
        row = mergeRunRows(live, project, {}).value(0);
        QCOMPARE(row.targetCount, 1);
        QCOMPARE(row.stepCount, 3);
    }

    // Makes twelve rows, six widths each for a live and a saved run.
    void runRowTextsNeverOverlap_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("live");
        QTest::addColumn<int>("countsShown"); // 1 shown, 0 left out, -1 either
        for (const int width : {180, 240, 300, 420, 640, 1200}) {
            // Whether the counts fit between the two extremes depends on the widths of the font in
            // use, so those rows pass -1 and leave the question open.
            const int counts = width >= 640 ? 1 : width <= 180 ? 0 : -1;
            QTest::addRow("live %d", width) << width << true << counts;
            QTest::addRow("saved %d", width) << width << false << counts;
        }
    }

    // Lays out one run in a row of the given width, without painting, and checks the rectangles
    // and the texts that come back.
    void runRowTextsNeverOverlap()
    {
        QFETCH(int, width);
        QFETCH(bool, live);
        QFETCH(int, countsShown);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        RunbookRunRow row;
        row.id = QUuid::createUuid();
        // Too long for a narrow row, so the name has to be shortened there. The last check
        // therefore looks at its first word alone.
        row.projectName = QStringLiteral("Restart the payments web tier behind the eu-west load balancer");
        row.status = live ? RunbookRunStatus::waitingForUser : RunbookRunStatus::cancelled;
        row.isLive = live;
        row.startedAt = now.addSecs(-4 * 60);
        // 3725 seconds are 62 minutes and 5 seconds. The duration is expected as "62m 5s", with
        // the minutes not turned into hours.
        if (!live)
            row.endedAt = row.startedAt.addSecs(3725);
        row.targetCount = 12;
        row.stepCount = 30;
        const QString counts = runCountsText(row.targetCount, row.stepCount);

        // Placed where the third row of a list would be. A layout that measured from 0 instead of
        // from the rectangle's top would fall outside it.
        const QRect rowRect(0, 2 * RunRowLayout::rowHeight(), width, RunRowLayout::rowHeight());
        // `now` is passed in, so the relative time is worked out from the same instant as
        // `startedAt` and does not depend on how long the test takes.
        const RunRowLayout layout = RunRowLayout::of(row, rowRect, now);
        QVERIFY(rowRect.contains(layout.icon));
        QStringList shown;
        for (qsizetype i = 0; i < layout.texts.size(); ++i) {
            const RunRowLayout::Text &text = layout.texts[i];
            shown << text.text;
            QVERIFY2(rowRect.contains(text.rect), qPrintable(text.text));
            QVERIFY2(QFontMetrics(text.font).horizontalAdvance(text.text) <= text.rect.width(), qPrintable(text.text));
            QVERIFY2(QFontMetrics(text.font).height() <= text.rect.height(), qPrintable(text.text));
            QVERIFY2(!text.rect.intersects(layout.icon), qPrintable(text.text));
            // Goes through the texts before this one alone, so each pair is compared once and no
            // text is compared with itself.
            for (qsizetype j = 0; j < i; ++j)
                QVERIFY2(!text.rect.intersects(layout.texts[j].rect),
                         qPrintable(text.text + QStringLiteral(" over ") + layout.texts[j].text));
        }
        QVERIFY2(shown.contains(RunStatusStyle::of(row.status).label.toUpper()), qPrintable(shown.join(u'|')));
        if (countsShown >= 0)
            QCOMPARE(shown.contains(counts), countsShown == 1);
        // From 300 up the time column has to be there: "LIVE" for a live run, and the duration for
        // a saved one since it has an end. Below that it may have been left out.
        if (width >= 300) {
            QVERIFY(shown.contains(relativeTimeText(row.startedAt, now)));
            QCOMPARE(shown.contains(QStringLiteral("LIVE")), live);
            QCOMPARE(shown.contains(QStringLiteral("62m 5s")), !live);
        }
        QVERIFY(std::any_of(shown.cbegin(), shown.cend(), [](const QString &t) { return t.startsWith(u"Restart"); }));
    }

    // The frame: tabs and badges follow the workbench, the close button closes, the handle
    // resizes within its bounds, each tab shows its pane.
    void bottomPanelFrame()
    {
        FedRegistry runs;
        AppStateHarness harness;
        auto app = harness.make();
        RunbookWorkspaceState workspace;
        RunbookDrawerLayoutState layout;
        RunbookChangeCoordinator changes;
        layout.setBottomPanelOpen(true);
        QWidget window;
        window.resize(800, 600);
        // The panel keeps working with the workbench, the layout and the changes, so they are
        // declared before it. It is also declared after its parent window: it is destroyed first
        // and leaves the window's children, where the other way round the window would delete an
        // object on the stack.
        RunbookBottomPanel panel({workspace, *app, layout, *runs.registry, changes}, std::nullopt, {}, &window);
        auto *windowColumn = new QVBoxLayout(&window);
        windowColumn->setContentsMargins(0, 0, 0, 0);
        // The stretch above takes the free height, which holds the panel at the bottom of the
        // window and lets it grow upward.
        windowColumn->addStretch(1);
        windowColumn->addWidget(&panel);
        window.show();
        // Writes the strip as one list: the title, then the badge when it isn't zero, then "*" for
        // the active tab, as in "PROBLEMS 1" or "TERMINAL*".
        const auto strip = [&] {
            QStringList list;
            for (const RunbookBottomTabButton *b : panel.tabButtons())
                list << b->text() + (b->badgeCount() ? QStringLiteral(" %1").arg(b->badgeCount()) : QString())
                            + (b->isActive() ? QStringLiteral("*") : QString());
            return list;
        };
        // The terminal tab is the workbench's default; with no line yet it says so.
        QCOMPARE(strip(), (QStringList{"PROBLEMS", "OUTPUT", "TERMINAL*", "AUDIT", "TIMELINE", "RUNS", "PIPELINE"}));
        QVERIFY(qobject_cast<TerminalPane *>(panel.pane()));
        QCOMPARE(panel.height(), 240);
        // Under the 6-point handle and the 24-point strip: the strip's bottom line and the line
        // under it, both in the line colour.
        const QImage frame = panel.grab().toImage();
        for (int y : {30, 31})
            QCOMPARE(frame.pixelColor(400, y), QColor(QStringLiteral("#34373F")));

        workspace.appendProblem({QUuid::createUuid(), RunbookWorkspaceState::Problem::Severity::error,
                                 QStringLiteral("Pipeline did not load"), {}, {}});
        // A terminal line adds no badge, unlike the problem just before it, and neither of them
        // changes the selected tab.
        workspace.setTerminalLines({{QUuid::createUuid(), QDateTime::currentDateTimeUtc(), QStringLiteral("x"), false}});
        QCOMPARE(strip(), (QStringList{"PROBLEMS 1", "OUTPUT", "TERMINAL*", "AUDIT", "TIMELINE", "RUNS", "PIPELINE"}));
        QVERIFY(qobject_cast<TerminalPane *>(panel.pane()));

        QTest::mouseClick(panel.tabButtons()[5], Qt::LeftButton);
        QCOMPARE(workspace.bottomPanelTab(), RunbookWorkspaceState::BottomTab::runs);
        const auto labels = panel.pane()->findChildren<QLabel *>();
        // Gives 0 for a label that isn't there, so a missing text fails the comparison instead of
        // reading past the end of the list.
        const auto drawnSize = [&](const QString &text) {
            const auto found = std::ranges::find(labels, text, &QLabel::text);
            return found == labels.cend() ? 0.0 : QFontInfo((*found)->font()).pixelSize() + 0.0;
        };
        QCOMPARE(drawnSize(QStringLiteral("No runbook open")), 12.0);
        // 10.5: between the two whole sizes, not rounded up to 11.
        QCOMPARE(designSize(std::ranges::find(labels, QStringLiteral("Open a runbook on the left to see its recent runs."),
                                              &QLabel::text)[0]->font()),
                 10.5);
        const RunbookProject project = projectNamed(QStringLiteral("Restart web"));
        // The tab stays on RUNS while the project changes, so the pane has to be replaced in
        // place: the hint about no open runbook goes and the list of runs comes.
        panel.setProject(project, {});
        QVERIFY(qobject_cast<RunsPane *>(panel.pane()));
        QTest::mouseClick(panel.tabButtons()[1], Qt::LeftButton);
        QVERIFY(qobject_cast<OutputPane *>(panel.pane()));

        QWidget *handle = panel.findChild<QWidget *>(QStringLiteral("resizeHandle"));
        QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(50, 3));
        // Dragging up makes the panel taller: 100 points up from 240 gives 340. The drag further
        // down by 900 would go below zero and stops at the lower bound of 140.
        QTest::mouseMove(handle, QPoint(50, 3 - 100));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(50, 3 - 100));
        QCOMPARE(layout.height(), 340.0);
        QCOMPARE(panel.height(), 340);
        QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(50, 3));
        QTest::mouseMove(handle, QPoint(50, 3 + 900));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(50, 3 + 900));
        QCOMPARE(layout.height(), 140.0);
        // The handle's rule runs across the whole width, beside the dots too.
        const QImage band = handle->grab().toImage();
        const int middle = band.height() / 2;
        // The dots take up 22 points in the middle. In a band 800 wide they start at 389, so the
        // sample is taken at 385, just beside them. The last check, against the top row, shows
        // that there is a rule at all.
        const int dotsLeft = (band.width() - 22) / 2;
        QCOMPARE(band.pixelColor(dotsLeft - 4, middle), band.pixelColor(10, middle));
        QVERIFY(band.pixelColor(10, middle) != band.pixelColor(10, 0));

        // Narrower than its tabs, the strip scrolls: every title keeps its width, none overlaps
        // the next, and the selected tab is brought into view.
        window.resize(360, 600);
        // The last tab in the strip, which is the one furthest out of view when the strip starts
        // from its left end; the checks below reach it as `buttons.last()`.
        workspace.setBottomPanelTab(RunbookWorkspaceState::BottomTab::diagram);
        QTRY_COMPARE(panel.width(), 360);
        const auto buttons = panel.tabButtons();
        for (qsizetype i = 0; i < buttons.size(); ++i) {
            // A strip that squeezed its tabs to fit 360 would make them narrower than their size
            // hints.
            QCOMPARE(buttons[i]->width(), buttons[i]->sizeHint().width());
            if (i > 0)
                QVERIFY(buttons[i]->geometry().left() >= buttons[i - 1]->geometry().right());
        }
        QWidget *tabStrip = panel.findChild<QWidget *>(QStringLiteral("tabStrip"));
        // Maps the tab into the strip's coordinates, since scrolling moves the tab while the strip
        // stays put. The whole rectangle has to be inside, so a tab that is cut at an edge does
        // not count.
        const auto selectedShows = [&] {
            return tabStrip->rect().contains(QRect(buttons.last()->mapTo(tabStrip, QPoint(0, 0)), buttons.last()->size()));
        };
        QTRY_VERIFY(selectedShows());
        // Titles the strip would cut at either edge are not drawn.
        for (const RunbookBottomTabButton *tab : buttons)
            QCOMPARE(tab->isPartlyHidden(),
                     !tabStrip->rect().contains(QRect(tab->mapTo(tabStrip, QPoint(0, 0)), tab->size())));
        QVERIFY(!buttons.last()->isPartlyHidden());
        saveShot(panel, QStringLiteral("runbooks-bottom-panel-narrow"));
        window.resize(800, 600);

        workspace.setBottomPanelTab(RunbookWorkspaceState::BottomTab::problems);
        saveShot(panel, QStringLiteral("runbooks-bottom-panel"));
        QTest::mouseClick(panel.closeButton(), Qt::LeftButton);
        // The layout's flag changes at once while the panel is still sliding, which is why the
        // flag is checked directly and the visibility is waited for. Height and tab outlive the
        // closing, ready for the next time it opens.
        QVERIFY(!layout.isBottomPanelOpen());
        QTRY_VERIFY(!panel.isVisible()); // once it has slid shut
        QCOMPARE(layout.height(), 140.0);
        QCOMPARE(workspace.bottomPanelTab(), RunbookWorkspaceState::BottomTab::problems);
        // Shut, it holds no pane, not even after a change of tab; opened, it makes one afresh.
        QVERIFY(!panel.pane());
        workspace.setBottomPanelTab(RunbookWorkspaceState::BottomTab::output);
        QVERIFY(!panel.pane());
        layout.setBottomPanelOpen(true);
        QTRY_VERIFY(qobject_cast<OutputPane *>(panel.pane()));
    }
    // A change opened while the panel shows counts on the TIMELINE badge at once, not at the
    // panel's next layout for some other reason.
    void timelineBadgeFollowsLiveChanges()
    {
        FedRegistry runs;
        AppStateHarness harness;
        auto app = harness.make();
        RunbookWorkspaceState workspace;
        RunbookDrawerLayoutState layout;
        RunbookChangeCoordinator::Options options;
        options.root = runs.dir.filePath(QStringLiteral("Runbooks"));
        // A plain pointer to the registry that `runs` owns. `runs` is declared first, so the
        // registry is still there when the coordinator is destroyed.
        options.registry = runs.registry.get();
        RunbookChangeCoordinator changes(options);
        layout.setBottomPanelOpen(true);
        RunbookBottomPanel panel({workspace, *app, layout, *runs.registry, changes}, std::nullopt, {});
        const auto timelineBadge = [&] {
            for (const RunbookBottomTabButton *button : panel.tabButtons())
                if (button->tab() == RunbookWorkspaceState::BottomTab::timeline)
                    return button->badgeCount();
            // Tells a missing tab from a badge of 0. The type is spelled out because the returns
            // of a lambda have to agree, and badgeCount() gives a qint64.
            return qint64(-1);
        };
        QCOMPARE(timelineBadge(), 0);
        QVERIFY(changes.openChange(projectNamed(QStringLiteral("Restart web")), {}, {}));
        // Compared directly, with no event loop run since the change was opened, so the badge has
        // to be updated within that call.
        QCOMPARE(timelineBadge(), 1);
    }

    // The stored height keeps its fraction; the panel is drawn at the nearest whole point.
    void bottomPanelHeightRoundsToWholePoints_data()
    {
        // The panel starts at 240 and the drag adds a fraction: 240.5 is drawn as 241 and 240.4 as
        // 240.
        QTest::addColumn<double>("drag");
        QTest::addColumn<int>("drawn");
        QTest::newRow("240.5") << 0.5 << 241;
        QTest::newRow("240.4") << 0.4 << 240;
    }
    // Drives the layout state directly, as a drag of the mouse would give whole points. The height
    // is checked in both places: unrounded in the state, whole in the panel.
    void bottomPanelHeightRoundsToWholePoints()
    {
        QFETCH(double, drag);
        QFETCH(int, drawn);
        FedRegistry runs;
        AppStateHarness harness;
        auto app = harness.make();
        RunbookWorkspaceState workspace;
        RunbookDrawerLayoutState layout;
        RunbookChangeCoordinator changes;
        layout.setBottomPanelOpen(true);
        RunbookBottomPanel panel({workspace, *app, layout, *runs.registry, changes}, std::nullopt, {});
        // The first call, with no movement, begins the drag at 240. Moving up is negative and adds
        // height, so -0.5 leads to 240.5.
        layout.dragResize(0);
        layout.dragResize(-drag); // upward
        layout.endDragResize();
        QCOMPARE(layout.height(), 240 + drag);
        QCOMPARE(panel.height(), drawn);
    }
    // The empty workbench: the hint takes the width up to 320 and never grows wider, the shortcut row sits
    // 18 above the bottom edge at any height, and "New Runbook" asks for the new-runbook page.
    void welcomePaneLayout()
    {
        RunbookWorkspaceState workspace;
        RunbookWelcomePane pane(workspace);
        auto *hint = pane.findChild<QLabel *>(u"hint"_s);
        QVERIFY(hint);
        QCOMPARE(hint->text(), u"Select a Runbook from the Explorer, or create a new one."_s);
        pane.show();
        // Finds the lower end of the shortcut row, which is the deeper of the keycap and its
        // label, in the pane's coordinates. The point at y = height() lies just below the widget,
        // so for a pane 650 high the result has to be exactly 650 - 18 = 632.
        const auto shortcutBottom = [&] {
            const QWidget *keycap = pane.findChild<QWidget *>(u"keycap"_s);
            int bottom = keycap->mapTo(&pane, QPoint(0, keycap->height())).y();
            for (QLabel *label : pane.findChildren<QLabel *>())
                if (label->text() == u"Command Palette"_s)
                    bottom = std::max(bottom, label->mapTo(&pane, QPoint(0, label->height())).y());
            return bottom;
        };
        // The sizes go up and down in both directions, so a width or position left over from the
        // size before would show. The hint is expected at 320, 240, 320 and 320.
        for (const QSize size : {QSize(1000, 650), QSize(240, 400), QSize(600, 900), QSize(400, 500)}) {
            pane.resize(size);
            QTRY_COMPARE(pane.size(), size);
            // Lets the layouts act on the new size before anything is measured.
            QCoreApplication::processEvents();
            QCOMPARE(hint->width(), std::min(320, size.width()));
            QCOMPARE(shortcutBottom(), size.height() - 18);
        }
        saveShot(pane, u"welcome-pane-400"_s);
        pane.resize(240, 400);
        // More than one and a half lines high means at least two lines, while a little padding
        // around a single line would not pass.
        QTRY_VERIFY(hint->height() > hint->fontMetrics().height() * 3 / 2); // wrapped onto several lines
        saveShot(pane, u"welcome-pane-narrow"_s);
        QCOMPARE(pane.findChild<QWidget *>(u"keycap"_s)->findChild<QLabel *>(u"keycapText"_s)->text(),
                 u"Ctrl+Shift+P"_s);

        auto *newRunbook = pane.findChild<QAbstractButton *>(u"newRunbookButton"_s);
        QVERIFY(newRunbook);
        // The button leaves its request in the workspace as an overlay; the pane opens nothing by
        // itself.
        newRunbook->click();
        QCOMPARE(workspace.workbenchOverlay(), std::optional(RunbookWorkspaceState::WorkbenchOverlay::newRunbook()));
    }
};

OBRE_TEST(RunbookPanelViewsTest)
#include "RunbookPanelViewsTest.moc"
