// The workbench's runbook explorer, offscreen, over a real project store.
#include "AppStateHarness.h"
#include "RunbookTestSupport.h"
#include "SaveShot.h"
#include "TestRegistry.h"
#include "logging/AuditLogStore.h"
#include "platform/UserDefaults.h"
#include "runbooks/execution/RunbookChangeCoordinator.h"
#include "runbooks/execution/RunbookExecutionRegistry.h"
#include "runbooks/ui/RunbookExplorerRow.h"
#include "runbooks/ui/RunbookExplorerView.h"
#include "runbooks/ui/RunbookImportDialog.h"

#include <QDir>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTest>
#include <QToolButton>

#include <algorithm>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

// Runs the runbook explorer view against a project store kept in a temporary folder, and checks
// what the view draws and what it changes in the store, the workspace and the navigation. A test
// fills the store through create(), sets any starting state and then calls makeView(), as the view
// pointer is null before that. Input goes in as clicks, keys, menus and sent events; results are
// read from child widgets found by object name or property, from the store and workspace, and from
// the records the fixture's callbacks fill. Much of the view's work lands in a later turn of the
// event loop, so checks after an action use settle() or a QTRY macro.
struct ExplorerFixture {
    // Members are destroyed in reverse order, so this order matters: the view goes first, then the
    // model, the coordinator and the registry it was built on, and the folder goes last, after
    // everything that has files in it.
    QTemporaryDir dir;
    AppStateHarness harness;
    std::unique_ptr<AppState> app = harness.make();
    UserDefaults defaults{dir.filePath(u"defaults.conf"_s)};
    AuditLogStore audit{std::nullopt, defaults};
    // The root folder is handed over as a callback that captures this, so the fixture has to stay
    // where it was built, and dir has to be declared above the store.
    RunbookProjectStore store{[this] { return std::optional<QString>(dir.filePath(u"Runbooks"_s)); }};
    RunbookWorkspaceState workspace;
    RunbookDrawerLayoutState layout;
    // These four are pointers because they need options or references that are put together in the
    // constructor body, or, for the view, in makeView().
    std::unique_ptr<RunbookExecutionRegistry> registry;
    std::unique_ptr<RunbookChangeCoordinator> changes;
    std::unique_ptr<RunbookExplorerModel> model;
    std::unique_ptr<RunbookExplorerView> view;
    // Step ids in the order the view asked to open them; repeated opens are all kept.
    QList<QUuid> opened;
    // Title and message of the latest confirmation only: each new question replaces the pair, and
    // it stays empty while nothing was asked.
    QStringList asked;

    ExplorerFixture()
    {
        // The registry is made first because the coordinator's options take a plain pointer to it,
        // and the model's live-work source takes references to both.
        RunbookExecutionRegistry::Options runs;
        runs.executionsFolder = dir.filePath(u"Runbooks/executions"_s);
        registry = std::make_unique<RunbookExecutionRegistry>(runs);
        RunbookChangeCoordinator::Options options;
        options.root = dir.filePath(u"Runbooks"_s);
        options.registry = registry.get();
        options.audit = &audit;
        changes = std::make_unique<RunbookChangeCoordinator>(options);
        model = std::make_unique<RunbookExplorerModel>(store, workspace,
                                                       RunbookExplorerModel::liveWorkOf(*changes, *registry));
    }
    // `answer`: every confirmation is answered "Delete" at once, without a dialog.
    void makeView(bool answer = true)
    {
        // The open callback records the id and also opens the step in the shared workspace.
        // Without the second part a clicked row would be recorded but would not become the active
        // one.
        view = std::make_unique<RunbookExplorerView>(
            RunbookExplorerView::Services{*model, app->navigation(), *changes, layout, &audit, runs()},
            [this](const QUuid &id) {
                opened << id;
                workspace.openStep(id);
            });
        // With `answer` false the view keeps its own dialog, which blocks the caller, so the test
        // has to start a timer that answers it before it asks for the deletion.
        if (answer)
            view->setConfirm([this](const QString &title, const QString &message, std::function<void()> onConfirm) {
                asked = {title, message};
                onConfirm();
            });
        // A fixed size keeps the layout checks repeatable: it decides how many rows fit, and so
        // whether the list scrolls and how many rows of a long list are built.
        view->resize(300, 560);
        view->show();
    }
    QString runs() const { return dir.filePath(u"Runbooks/executions"_s); }
    // Stores a project and its steps, in the order given. A failure ends the whole run with
    // qFatal, since QVERIFY returns without a value and cannot be used in a function that returns
    // a project.
    RunbookProject create(const QString &name, QList<RunbookPipelineStep> steps)
    {
        auto project = store.createProject(name, QString(), RunbookCategory::custom, RunbookRiskLevel::safe,
                                           RunbookEnvironmentPolicy::allowedEverywhere, RunbookSource::custom);
        RunbookPipeline pipeline;
        pipeline.steps = std::move(steps);
        if (!project || !store.savePipeline(pipeline, *project))
            qFatal("could not make a project");
        // Read from the store again, so that the caller gets the project as it stands after its
        // pipeline was saved, not the copy from before.
        return *store.project(project->id);
    }
    // One string for each row, its label texts joined with nothing between them: the labels
    // "check" and ".sh" give "check.sh", and a header "HISTORY" with its count gives "HISTORY12".
    // Labels that hold just an image have no text and drop out.
    QStringList rowTexts(const QList<RunbookExplorerRow *> &rows) const
    {
        QStringList out;
        for (RunbookExplorerRow *row : rows) {
            QStringList texts;
            for (QLabel *label : row->findChildren<QLabel *>())
                if (!label->text().isEmpty())
                    texts << label->text();
            out << texts.join(QString());
        }
        return out;
    }
    // Delivers what is already posted and then runs one short turn of the event loop, which covers
    // queued rebuilds and deferred deletions. Work that needs further turns, such as reading on
    // another thread, has to be awaited with QTRY or a signal spy.
    void settle() { QCoreApplication::sendPostedEvents(); QTest::qWait(0); }
    // Opens a row's context menu and reads its items ("-" a divider, "!" after a destructive
    // one); then runs the item titled `choose`, or closes the menu when it is empty.
    QStringList openMenu(QWidget *row, const QString &choose = {}, const QString &shot = {})
    {
        QStringList items;
        // The menu is read from a timer because it runs its own event loop: the sendEvent() below
        // does not return until the menu is closed, and nothing after it could reach the open
        // menu. This is also why the lambda may hold references to these locals.
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            // Stopped before anything else, since the chosen action may run an event loop of its
            // own, in which a live timer would fire again.
            poll.stop();
            if (!shot.isEmpty())
                saveShot(*menu, shot);
            QAction *chosen = nullptr;
            for (QAction *action : menu->actions()) {
                items << (action->isSeparator() ? u"-"_s
                                                : action->text() + (action->property("destructive").toBool() ? u"!"_s : QString()));
                // The whole title has to match, so "Delete" does not pick "Delete step". A title
                // that is not in the menu runs nothing and is not reported here, so the caller
                // must check the effect.
                if (!action->isSeparator() && action->text() == choose)
                    chosen = action;
            }
            // Closed first and triggered by hand afterwards, so the action runs with no popup
            // open, for example when it puts the focus into a rename field.
            menu->close();
            if (chosen)
                chosen->trigger();
        });
        poll.start();
        // The event goes straight to the row, so no real pointer is needed; it carries the global
        // position as well because a menu is placed in screen coordinates.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(4, 4), row->mapToGlobal(QPoint(4, 4)));
        QCoreApplication::sendEvent(row, &event);
        return items;
    }
};

} // namespace

// Qt Test runs each private slot as a test of its own. The slots keep their state in locals, so
// nothing carries over from one to the next. A failed QCOMPARE or QVERIFY returns from the slot at
// once: the later steps are skipped, while the locals are still destroyed and the temporary folder
// with them.
class RunbookExplorerViewTest : public QObject {
    Q_OBJECT

private slots:
    // Follows one path through the view: nothing selected shows no steps, a click on a runbook
    // selects it and lists its steps, a click on a step opens it and marks its row, and a filter
    // without a match leaves a message in place of the rows.
    void listsRunbooksAndTheOpenOnesSteps()
    {
        ExplorerFixture f;
        // The second step has no title on purpose: its row then takes its name from its position
        // and its language, here "step2.py".
        const RunbookProject disk = f.create(u"Disk cleanup"_s,
                                             {RunbookPipelineStep::make(u"check"_s, RunbookRuntime::bash, u"df\n"_s),
                                              RunbookPipelineStep::make(QString(), RunbookRuntime::python, u"1\n"_s)});
        f.create(u"Restart nginx"_s, {});
        f.makeView();
        // The runbook made last is listed first, and the names are drawn in capitals, so "Disk
        // cleanup" is at index 1.
        QCOMPARE(f.rowTexts(f.view->projectRows()), (QStringList{u"RESTART NGINX"_s, u"DISK CLEANUP"_s}));
        QVERIFY(f.view->stepRows().isEmpty());

        QTest::mouseClick(f.view->projectRows()[1], Qt::LeftButton);
        QTRY_COMPARE(f.app->navigation().selectedRunbookProjectId(), disk.id);
        QTRY_COMPARE(f.view->stepRows().size(), 2);
        QCOMPARE(f.rowTexts(f.view->stepRows()), (QStringList{u"check.sh"_s, u"step2.py"_s}));
        QTest::mouseClick(f.view->stepRows()[0], Qt::LeftButton);
        QTRY_COMPARE(f.opened.size(), 1);
        // The row is fetched again on each try, because a change of the active step builds the
        // list anew and an older row pointer could dangle.
        QTRY_VERIFY(f.view->stepRows()[0]->isActive());
        f.settle();
        saveShot(*f.view, u"runbook-explorer"_s);

        // The text matches neither runbook. The message has to differ from that of an empty store,
        // hence the check of its wording.
        f.view->filterField()->setText(u"zzz"_s);
        f.settle();
        QVERIFY(f.view->projectRows().isEmpty());
        QCOMPARE(f.view->findChild<QLabel *>(u"emptyList"_s)->text(), u"No runbooks match the filter."_s);
    }

    // The rows are built again only for what they draw of the workspace: a run's output or the
    // review's form leaves them as they are, a problem builds only the sections below, the
    // active step the list.
    void workspaceChangesBuildOnlyWhatTheyMove()
    {
        ExplorerFixture f;
        // Kept in a local because the ids are needed later: the steps are stored with the ids they
        // got here.
        const QList<RunbookPipelineStep> steps{RunbookPipelineStep::make(u"check"_s, RunbookRuntime::bash, u"df\n"_s),
                                               RunbookPipelineStep::make(u"clean"_s, RunbookRuntime::bash, u"rm\n"_s)};
        f.create(u"Disk cleanup"_s, steps);
        f.makeView();
        QTest::mouseClick(f.view->projectRows()[0], Qt::LeftButton);
        QTRY_COMPARE(f.view->stepRows().size(), 2);
        f.settle();
        // All section headers share one object name, so the right one is told by its "section"
        // property. It is looked up on each call, as a rebuild puts another widget in its place.
        const auto problemsHeader = [&] {
            for (RunbookExplorerRow *row : f.view->findChildren<RunbookExplorerRow *>(u"sectionHeader"_s))
                if (row->property("section").toInt() == int(RunbookWorkspaceState::ExplorerSection::problems))
                    return row;
            return static_cast<RunbookExplorerRow *>(nullptr);
        };
        // Held by guarded pointers: a row built again is gone (or going) and another is in its place.
        const QPointer<RunbookExplorerRow> firstStep = f.view->stepRows()[0];
        const QPointer<RunbookExplorerRow> header = problemsHeader();
        QVERIFY(header);

        // Two workspace changes that the explorer draws nothing of: a line of terminal output and
        // the reason typed into the review form.
        f.workspace.appendTerminalLines({{QUuid::createUuid(), QDateTime::currentDateTimeUtc(), u"step 1 on db"_s}});
        f.workspace.setReviewApprovalReason(u"hotfix"_s);
        f.settle();
        // Both halves are needed. The guarded pointer turns null when its row is destroyed, and
        // without that test a new row that happened to get the old address would pass for the same
        // one.
        QVERIFY(firstStep && f.view->stepRows()[0] == firstStep);
        QVERIFY(header && problemsHeader() == header);

        f.workspace.appendProblem({QUuid::createUuid(), RunbookWorkspaceState::Problem::Severity::error,
                                   u"check.sh failed"_s, std::nullopt, std::nullopt});
        f.settle();
        QVERIFY(firstStep && f.view->stepRows()[0] == firstStep);
        // Holds whether the old header is already destroyed, which makes the guarded pointer null,
        // or is still waiting to be deleted.
        QVERIFY(problemsHeader() != header);
        QCOMPARE(f.rowTexts({problemsHeader()}), QStringList{u"PROBLEMS1"_s});

        f.workspace.setActiveStepId(steps[1].id);
        f.settle();
        // The rows are read afresh here, since the list was built again and firstStep no longer
        // stands for a row in it.
        QVERIFY(f.view->stepRows()[1]->isActive());
        QVERIFY(!f.view->stepRows()[0]->isActive());
    }

    // Notes are marked with the warning's triangle, errors with the octagon; the Views menu is a symbol.
    void problemRowsMarkNotesLikeWarnings()
    {
        using Severity = RunbookWorkspaceState::Problem::Severity;
        ExplorerFixture f;
        // The set names the collapsed sections, so an empty one opens all three. A new workspace
        // starts with them collapsed, and the problem rows would be missing.
        f.workspace.setCollapsedExplorerSections({});
        for (const Severity severity : {Severity::error, Severity::warning, Severity::info})
            f.workspace.appendProblem({QUuid::createUuid(), severity, u"p"_s, std::nullopt, std::nullopt});
        f.makeView();
        f.settle();
        // The fixture has no runbooks, changes or runs, so the three problems are the only source
        // of labels with a "symbolName", and the marks come in the order the problems were
        // appended.
        QStringList marks;
        for (QLabel *label : f.view->findChildren<QLabel *>())
            if (label->property("symbolName").isValid())
                marks << label->property("symbolName").toString();
        QCOMPARE(marks, (QStringList{u"xmark.octagon.fill"_s, u"exclamationmark.triangle.fill"_s,
                                     u"exclamationmark.triangle.fill"_s}));
        auto *views = f.view->findChild<QToolButton *>(u"viewsMenu"_s);
        QVERIFY(views && views->text().isEmpty() && !views->icon().isNull());
    }

    // The lower sections: the Views menu shows and hides each (with a separator only between
    // two shown ones, and no panel at all without any); a header counts every stored run while
    // HISTORY lists the eight newest; a new workspace starts with all three collapsed and a
    // header click expands only its own.
    void lowerSectionsFollowTheViewsMenuAndTheirHeaders()
    {
        using Section = RunbookWorkspaceState::ExplorerSection;
        ExplorerFixture f;
        const RunbookProject p = f.create(u"Rotate keys"_s, {});
        // The run files are written by hand before the view exists, so the folder has to be made
        // here, and the view finds all twelve runs when it starts.
        QDir().mkpath(f.runs());
        const QDateTime base(QDate(2026, 12, 1), QTime(8, 0), Qt::UTC);
        // Twelve runs, one minute apart: run 0 starts at 08:00 and run 11 at 08:11. That is four
        // more than HISTORY lists, so the count in the header and the number of rows must differ.
        for (int i = 0; i < 12; ++i) {
            RunbookExecution run;
            run.id = QUuid::createUuid();
            run.projectId = p.id;
            run.projectName = u"run %1"_s.arg(i);
            run.startedAt = base.addSecs(i * 60);
            // A run is stored as one JSON file named by its id without braces.
            QVERIFY(writeRunbookFile(f.runs() + u'/' + run.id.toString(QUuid::WithoutBraces) + u".json"_s, run.encode()));
        }
        f.makeView();
        // findChildren() returns hidden widgets too, so those are dropped. isVisibleTo() asks
        // whether a widget would show within the view, whatever the state of the window itself.
        const auto shown = [&](const QString &name) {
            QList<QWidget *> out;
            for (QWidget *w : f.view->findChildren<QWidget *>(name))
                if (w->isVisibleTo(f.view.get()))
                    out << w;
            return out;
        };
        const auto headers = [&] {
            QStringList out;
            for (QWidget *w : shown(u"sectionHeader"_s))
                out << f.rowTexts({qobject_cast<RunbookExplorerRow *>(w)});
            return out;
        };
        // The count is there while the section is still collapsed. A section with nothing in it
        // shows its bare title, without a zero.
        QTRY_COMPARE(headers(), (QStringList{u"CHANGES"_s, u"HISTORY12"_s, u"PROBLEMS"_s}));
        QCOMPARE(shown(u"sectionSeparator"_s).size(), 2);
        QVERIFY(shown(u"historyRow"_s).isEmpty());

        for (QWidget *w : shown(u"sectionHeader"_s))
            if (w->property("section").toInt() == int(Section::history))
                QTest::mouseClick(w, Qt::LeftButton);
        f.settle();
        QCOMPARE(f.workspace.collapsedExplorerSections(), (EnumSet<Section>{Section::changes, Section::problems}));
        const auto historyTexts = [&] {
            QStringList out;
            // The first label of a lower row is its leading dot or symbol, so the run's name is
            // the second.
            for (QWidget *w : shown(u"historyRow"_s))
                out << qobject_cast<RunbookExplorerRow *>(w)->findChildren<QLabel *>().value(1)->text();
            return out;
        };
        // The section opens in a later turn on a loaded machine.
        QTRY_COMPARE(historyTexts().size(), 8);
        const QStringList history = historyTexts();
        // Newest first: of runs 0 to 11 the eight latest are 11 down to 4, so runs 0 to 3 are the
        // ones left out.
        QCOMPARE(history.first(), u"run 11"_s);
        QCOMPARE(history.last(), u"run 4"_s);
        // An expanded section's rows end 2 above what follows; a collapsed one ends at its header.
        QList<QWidget *> separators = shown(u"sectionSeparator"_s);
        // findChildren() follows the order of the child lists, which need not be the order on
        // screen, so the separators are sorted from top to bottom before they are told apart by
        // index.
        std::ranges::sort(separators, {}, [](QWidget *w) { return w->y(); });
        QCOMPARE(separators.size(), 2);
        const QWidget *changesHeader = shown(u"sectionHeader"_s).first();
        // QRect::bottom() is the last row of pixels inside the rectangle, so the next widget
        // starts one below it: a header at y 0 with height 28 has bottom 27, and what follows
        // starts at 28.
        QCOMPARE(separators[0]->y(), changesHeader->geometry().bottom() + 1);
        const QWidget *lastRun = shown(u"historyRow"_s).last();
        QCOMPARE(separators[1]->y(), lastRun->geometry().bottom() + 1 + 2);

        // The menu is fetched once and used for all three toggles. An action is found by its title
        // and its check mark flipped; a title that is not there changes nothing, and the
        // comparison after it then fails.
        QMenu *views = f.view->findChild<QToolButton *>(u"viewsMenu"_s)->menu();
        const auto toggle = [&](const QString &label) {
            for (QAction *action : views->actions())
                if (action->text() == label)
                    action->toggle();
            f.settle();
        };
        toggle(u"Problems"_s);
        QCOMPARE(headers(), (QStringList{u"CHANGES"_s, u"HISTORY12"_s}));
        QCOMPARE(shown(u"sectionSeparator"_s).size(), 1);
        toggle(u"History"_s);
        QCOMPARE(headers(), QStringList{u"CHANGES"_s});
        QVERIFY(shown(u"sectionSeparator"_s).isEmpty());
        toggle(u"Changes"_s);
        QVERIFY(headers().isEmpty());
        // Without a lower section the list reaches the explorer's bottom edge.
        auto *list = f.view->findChild<QScrollArea *>();
        QTRY_COMPARE(list->geometry().bottom(), f.view->rect().bottom());
    }

    // A step row shows its file's image where the language has one (its title's kind first),
    // else the symbol; each in the same 16-point frame.
    void stepRowsShowTheirFilesImages()
    {
        ExplorerFixture f;
        // The titles and languages disagree on purpose. README is a Python step and Dockerfile a
        // Bash step, yet they get the Markdown and Docker images, so the title decides before the
        // language. Ansible has no image and falls back to the symbol.
        f.create(u"Images"_s, {RunbookPipelineStep::make(u"check"_s, RunbookRuntime::bash, u"df\n"_s),
                              RunbookPipelineStep::make(u"README"_s, RunbookRuntime::python, u"1\n"_s),
                              RunbookPipelineStep::make(u"Dockerfile"_s, RunbookRuntime::bash, u"1\n"_s),
                              RunbookPipelineStep::make(u"site"_s, RunbookRuntime::ansible, u"- hosts: all\n"_s)});
        f.makeView();
        QTest::mouseClick(f.view->projectRows()[0], Qt::LeftButton);
        QTRY_COMPARE(f.view->stepRows().size(), 4);
        QStringList icons;
        for (RunbookExplorerRow *row : f.view->stepRows())
            for (QLabel *label : row->findChildren<QLabel *>())
                if (label->property("fileIcon").toBool()) {
                    QCOMPARE(label->size(), QSize(16, 16));
                    icons << (label->objectName().isEmpty() ? u"symbol"_s : label->objectName());
                }
        QCOMPARE(icons, (QStringList{u"rbfile_bash"_s, u"rbfile_markdown"_s, u"rbfile_docker"_s, u"symbol"_s}));
    }

    // The rows' texts at their sizes and their leading symbols in their frames; the rename
    // box holds the title and its extension, both at the field's size.
    void rowsDrawTheirTextsAndSymbolsAtTheirSizes()
    {
        ExplorerFixture f;
        const RunbookProject p = f.create(u"Disk"_s, {RunbookPipelineStep::make(u"check"_s, RunbookRuntime::bash, u"df\n"_s)});
        // Selected before the view is made, so the steps are listed without a click, and with the
        // sections opened below every text in the table is on screen at once.
        f.app->navigation().setSelectedRunbookProjectId(p.id);
        f.workspace.setCollapsedExplorerSections({});
        f.makeView();
        QTRY_COMPARE(f.view->stepRows().size(), 1);
        const auto label = [&](const QString &text) -> QLabel * {
            for (QLabel *each : f.view->findChildren<QLabel *>())
                if (each->text() == text)
                    return each;
            return nullptr;
        };
        const QList<std::pair<QString, int>> texts{{u"DISK"_s, 13}, {u"check"_s, 11}, {u".sh"_s, 11},
                                                   {u"Add script"_s, 11}, {u"CHANGES"_s, 13},
                                                   {u"No changes in flight."_s, 13}};
        for (const auto &[text, size] : texts) {
            // Has to come before the size check, which uses the found label without asking whether
            // there is one.
            QVERIFY2(label(text), qPrintable(text));
            // The text is part of the compared pair so that a failure names the label it is about
            // and not just two numbers.
            QCOMPARE(std::pair(text, label(text)->font().pixelSize()), std::pair(text, size));
        }
        // The leading symbol is the first label among the row's children. Its maximum width is
        // read because that is the frame set for it, independent of what the layout gave it.
        const auto leadingSymbolWidth = [](QWidget *row) { return row->findChildren<QLabel *>().first()->maximumWidth(); };
        QCOMPARE(leadingSymbolWidth(f.view->projectRows().first()), 10);
        QCOMPARE(leadingSymbolWidth(f.view->findChild<QWidget *>(u"sectionHeader"_s)), 9);
        QCOMPARE(leadingSymbolWidth(f.view->findChild<QWidget *>(u"addScriptRow"_s)), 15);

        QTest::mouseDClick(f.view->stepRows()[0], Qt::LeftButton);
        QTRY_VERIFY(f.view->findChild<QLineEdit *>(u"renameField"_s));
        QWidget *box = f.view->findChild<QWidget *>(u"renameBox"_s);
        QVERIFY(box);
        // The field must sit directly in the box, beside the extension label, so that the title
        // and its fixed ending are laid out as one.
        QCOMPARE(f.view->findChild<QLineEdit *>(u"renameField"_s)->parentWidget(), box);
        QLabel *extension = box->findChild<QLabel *>();
        QVERIFY(extension);
        // In the plain row the extension is drawn at 11; while renaming it follows the field's 13.
        QCOMPARE(std::pair(extension->text(), extension->font().pixelSize()), std::pair(u".sh"_s, 13));
        f.settle();
        saveShot(*f.view, u"runbook-explorer-rename"_s);
    }

    // Each row's stack begins with a blank indent that its spacing follows like any child: the
    // step's icon and the add row's plus stand at 6 + 20 + 6, the lower rows' dot or symbol at
    // 8 + 12 + 5, and an empty section's line at 8 + 22 and the line's own spacing.
    void rowIndentsAreFollowedByTheirStacksSpacing()
    {
        ExplorerFixture f;
        const RunbookProject p = f.create(u"Disk"_s, {RunbookPipelineStep::make(u"check"_s, RunbookRuntime::bash, u"df\n"_s)});
        QDir().mkpath(f.runs());
        RunbookExecution run;
        run.id = QUuid::createUuid();
        run.projectId = p.id;
        run.projectName = u"Disk"_s;
        // Started two minutes ago, so that the row has a past time to show and not one that is
        // still to come.
        run.startedAt = QDateTime::currentDateTimeUtc().addSecs(-120);
        QVERIFY(writeRunbookFile(f.runs() + u'/' + run.id.toString(QUuid::WithoutBraces) + u".json"_s, run.encode()));
        RunbookResolvedTarget local;
        local.id = QUuid::createUuid();
        local.displayName = u"this computer"_s;
        // A runbook with no live change has no row under CHANGES; opening one for a single target
        // supplies the row measured below.
        QVERIFY(f.changes->openChange(p, *f.store.loadPipeline(p), {local}).has_value());
        f.app->navigation().setSelectedRunbookProjectId(p.id);
        f.workspace.setCollapsedExplorerSections({});
        f.makeView();
        QTRY_COMPARE(f.view->stepRows().size(), 1);
        QTRY_VERIFY(f.view->findChild<QWidget *>(u"historyRow"_s));
        f.settle();
        // Gives the x position inside the row, or -1 when the row was not found, so that a missing
        // row shows up as a failed comparison and not as a crash.
        const auto firstLabelX = [](QWidget *row) {
            return row ? row->findChildren<QLabel *>().value(0)->geometry().x() : -1;
        };
        QLabel *fileIcon = nullptr;
        for (QLabel *label : f.view->stepRows()[0]->findChildren<QLabel *>())
            if (label->property("fileIcon").toBool())
                fileIcon = label;
        QVERIFY(fileIcon);
        QCOMPARE(fileIcon->geometry().x(), 32);
        QCOMPARE(firstLabelX(f.view->findChild<QWidget *>(u"addScriptRow"_s)), 32);
        QCOMPARE(firstLabelX(f.view->findChild<QWidget *>(u"changeRow"_s)), 25);
        QCOMPARE(firstLabelX(f.view->findChild<QWidget *>(u"historyRow"_s)), 25);
        const auto labelNamed = [&](const QString &text) -> QLabel * {
            for (QLabel *each : f.view->findChildren<QLabel *>())
                if (each->text() == text && each->isVisibleTo(f.view.get()))
                    return each;
            return nullptr;
        };
        QLabel *empty = labelNamed(u"No problems."_s);
        QVERIFY(empty);
        // The spacing is read from the parent's own layout, so the check covers the order of
        // indent and text and does not tie the line to one spacing value.
        QCOMPARE(empty->geometry().x(), 8 + 22 + empty->parentWidget()->layout()->spacing());

        f.workspace.appendProblem({QUuid::createUuid(), RunbookWorkspaceState::Problem::Severity::error, u"p"_s,
                                   std::nullopt, std::nullopt});
        // Waits for the line to go, because the section is built again after the problem is
        // reported and the mark does not exist before that.
        QTRY_VERIFY(!labelNamed(u"No problems."_s));
        f.settle();
        QLabel *mark = nullptr;
        for (QLabel *label : f.view->findChildren<QLabel *>())
            if (label->property("symbolName").isValid() && label->isVisibleTo(f.view.get()))
                mark = label;
        QVERIFY(mark);
        QCOMPARE(mark->geometry().x(), 25);
        f.view->resize(1000, 650);
        f.settle();
        saveShot(*f.view, u"runbook-explorer-lower-rows"_s);
    }

    // Return stores the new title, Escape drops what was typed, and in both cases the field goes
    // away and the row shows the stored title again.
    void doubleClickRenamesAndEscapeKeepsTheTitle()
    {
        ExplorerFixture f;
        const RunbookProject p = f.create(u"P"_s, {RunbookPipelineStep::make(u"check"_s, RunbookRuntime::bash, u"df\n"_s)});
        f.app->navigation().setSelectedRunbookProjectId(p.id);
        f.makeView();
        QTest::mouseDClick(f.view->stepRows()[0], Qt::LeftButton);
        QTRY_VERIFY(f.view->findChild<QLineEdit *>(u"renameField"_s));
        QLineEdit *field = f.view->findChild<QLineEdit *>(u"renameField"_s);
        QCOMPARE(field->text(), u"check"_s);
        QTest::mouseClick(f.view->stepRows()[0], Qt::LeftButton); // a click while renaming opens nothing
        // Gives a wrongly queued open the chance to arrive; checked at once, the list would be
        // empty either way.
        QCoreApplication::processEvents();
        QVERIFY(f.opened.isEmpty());
        // Selecting all makes the typed text replace the title instead of adding to it.
        field->selectAll();
        QTest::keyClicks(field, u"verify"_s);
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(f.rowTexts(f.view->stepRows()), QStringList{u"verify.sh"_s});
        // The extension is drawn from the step's language and is not part of the title: the row
        // reads "verify.sh" while the store holds "verify".
        QCOMPARE(f.store.loadPipeline(p)->steps[0].title, u"verify"_s);

        QTest::mouseDClick(f.view->stepRows()[0], Qt::LeftButton);
        QTRY_VERIFY(f.view->findChild<QLineEdit *>(u"renameField"_s));
        // Has to be looked up again, as the first field was destroyed with the rename it belonged
        // to.
        field = f.view->findChild<QLineEdit *>(u"renameField"_s);
        QTest::keyClicks(field, u"-not-kept"_s);
        QTest::keyClick(field, Qt::Key_Escape);
        QTRY_VERIFY(!f.view->findChild<QLineEdit *>(u"renameField"_s));
        QCOMPARE(f.rowTexts(f.view->stepRows()), QStringList{u"verify.sh"_s});
    }

    // Escape in the rename field ends the rename even where the explorer's column folds on
    // Escape (the workbench unfolds it over the editor in a narrow window): the field's Escape is
    // its own, and the column stays.
    void escapeEndsTheRenameBeforeTheColumnFolds()
    {
        ExplorerFixture f;
        const RunbookProject p = f.create(u"P"_s, {RunbookPipelineStep::make(u"check"_s, RunbookRuntime::bash, u"df\n"_s)});
        f.app->navigation().setSelectedRunbookProjectId(p.id);
        f.makeView();
        int folds = 0;
        auto *fold = new QShortcut(QKeySequence(Qt::Key_Escape), f.view.get());
        // With this context the shortcut fires while the focus is on the view or any widget inside
        // it, so the rename field lies within its reach and the two compete for the key.
        fold->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(fold, &QShortcut::activated, [&] { ++folds; });
        f.view->activateWindow();
        // Shortcuts and keyboard focus work only in an active window; without this wait the test
        // could pass merely because the shortcut never had a chance to fire.
        QVERIFY(QTest::qWaitForWindowActive(f.view.get()));
        f.view->beginRename(f.view->stepRows()[0]->property("stepId").toUuid());
        QTRY_VERIFY(f.view->findChild<QLineEdit *>(u"renameField"_s));
        QLineEdit *field = f.view->findChild<QLineEdit *>(u"renameField"_s);
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClicks(field, u"-not-kept"_s);
        // Qt tries shortcuts before it delivers a key press, but first offers the key to the
        // focused widget as a ShortcutOverride event. The count of folds stays at 0 only if the
        // field claims Escape for itself there.
        QTest::keyClick(field, Qt::Key_Escape);
        QTRY_VERIFY(!f.view->isRenaming());
        QTRY_VERIFY(!f.view->findChild<QLineEdit *>(u"renameField"_s));
        QCOMPARE(folds, 0);
        QCOMPARE(f.rowTexts(f.view->stepRows()), QStringList{u"check.sh"_s});

        // Away from the field, Escape is the column's again.
        f.view->stepRows()[0]->setFocus();
        // Also proves that the shortcut works at all, so the zero counted above came from the
        // field and not from a shortcut that was never live.
        QTest::keyClick(f.view->stepRows()[0], Qt::Key_Escape);
        QCOMPARE(folds, 1);
    }

    // A step's marker at the row's end: the amber 5-point dot while its editor text differs from
    // the saved script, else the grey 3-point dot while it is open, else none; a row in rename
    // shows none.
    void stepMarkersTellUnsavedFromOpen()
    {
        ExplorerFixture f;
        const QList<RunbookPipelineStep> steps{RunbookPipelineStep::make(u"edited"_s, RunbookRuntime::bash, u"df\n"_s),
                                               RunbookPipelineStep::make(u"open"_s, RunbookRuntime::bash, u"du\n"_s),
                                               RunbookPipelineStep::make(u"closed"_s, RunbookRuntime::bash, u"ls\n"_s)};
        const RunbookProject p = f.create(u"P"_s, steps);
        f.app->navigation().setSelectedRunbookProjectId(p.id);
        // Leaves two steps open and the third closed. The first gets a draft that differs from its
        // saved script, "df -h" against "df", so the three rows cover the three states.
        f.workspace.openStep(steps[1].id);
        f.workspace.openStep(steps[0].id);
        f.workspace.setStepDraft(steps[0].id, u"df -h\n"_s);
        f.makeView();
        f.settle();
        // Each row's marker as "<size> <colour>", empty without one.
        const auto markers = [&] {
            QStringList out;
            for (RunbookExplorerRow *row : f.view->stepRows()) {
                QString marker;
                // The marker is told from the row's other labels by having a pixmap, no text and a
                // width of at most 5; the file icon, 16 wide, is ruled out by that.
                for (QLabel *label : row->findChildren<QLabel *>())
                    if (!label->pixmap().isNull() && label->width() <= 5 && label->text().isEmpty()) {
                        const QImage image = label->pixmap().toImage();
                        // The colour is taken at the centre of the image, because the rim of a
                        // round dot is blended with its background.
                        marker = u"%1 %2"_s.arg(label->width())
                                     .arg(image.pixelColor(image.width() / 2, image.height() / 2).name().toUpper());
                    }
                out << marker;
            }
            return out;
        };
        QTRY_COMPARE(f.view->stepRows().size(), 3);
        QCOMPARE(markers(), (QStringList{u"5 #F59E0B"_s, u"3 #6E6E6E"_s, QString()}));

        // The saved script again: no longer unsaved, only open.
        f.workspace.setStepDraft(steps[0].id, u"df\n"_s);
        f.settle();
        // The draft still exists but equals the saved script, so it is the difference in text that
        // counts and not the presence of a draft.
        QTRY_COMPARE(markers(), (QStringList{u"3 #6E6E6E"_s, u"3 #6E6E6E"_s, QString()}));

        f.view->beginRename(steps[1].id);
        f.settle();
        QTRY_VERIFY(f.view->findChild<QLineEdit *>(u"renameField"_s));
        // Only the row in rename loses its dot; step 1 is still open in the workspace, and the
        // other rows keep their markers.
        QCOMPARE(markers(), (QStringList{u"3 #6E6E6E"_s, QString(), QString()}));
    }

    // The add-script row opens the language pick without a target step; the picked language
    // appends an untitled step with its starter script, opens it and puts its title into rename.
    void pickFromTheAddRowAddsAStepInRename()
    {
        ExplorerFixture f;
        const RunbookProject p = f.create(u"P"_s, {RunbookPipelineStep::make(u"check"_s, RunbookRuntime::bash, u"df\n"_s)});
        f.app->navigation().setSelectedRunbookProjectId(p.id);
        f.makeView();
        // A target is set beforehand so that the empty one after the click shows that the row
        // clears it. With a leftover target the pick would concern the existing step instead of a
        // new one.
        f.workspace.setLanguagePickerTargetStepId(f.store.loadPipeline(p)->steps[0].id);
        auto *add = f.view->findChild<RunbookExplorerRow *>(u"addScriptRow"_s);
        QVERIFY(add);
        QTest::mouseClick(add, Qt::LeftButton);
        QTRY_VERIFY(f.workspace.isLanguagePickerVisible());
        QCOMPARE(f.workspace.languagePickerTargetStepId(), std::nullopt);

        // Plays the part of the language picker: the view watches the workspace for the pick, acts
        // on it and then clears it, which the check for an empty pick below confirms.
        f.workspace.setPickedLanguage(RunbookRuntime::helm);
        QTRY_VERIFY(f.view->findChild<QLineEdit *>(u"renameField"_s));
        QLineEdit *field = f.view->findChild<QLineEdit *>(u"renameField"_s);
        // An untitled step gives an empty field and not the name its row would show, such as
        // "step2", so that a made-up name is not stored as a title.
        QCOMPARE(field->text(), QString());
        QCOMPARE(f.workspace.pickedLanguage(), std::nullopt);
        // Loaded from the store, so the new step is shown to be saved and not merely drawn.
        const QList<RunbookPipelineStep> steps = f.store.loadPipeline(p)->steps;
        QCOMPARE(steps.size(), 2);
        QCOMPARE(steps[1].title, QString());
        QCOMPARE(steps[1].runtime, RunbookRuntime::helm);
        QCOMPARE(steps[1].script, u"# Helm values overrides\n"_s);
        QCOMPARE(f.workspace.activeStepId(), std::optional(steps[1].id));
        // Asks the view which child holds its focus. Unlike hasFocus(), this also works when the
        // window is not the active one.
        QTRY_COMPARE(f.view->focusWidget(), field);
    }

    // The runbook menu: Open, a divider, Delete drawn as destructive and asking first. The step
    // menu: Open, Rename (from the stored title, empty for an untitled step), Change Language…
    // aimed at the step, Duplicate (the copy last, titled " copy" for an untitled step, opened
    // and active), a divider, and Delete step drawn as destructive and asking first.
    void rowMenusOfferTheirItemsInOrder()
    {
        ExplorerFixture f;
        const RunbookProject p = f.create(u"P"_s, {RunbookPipelineStep::make(QString(), RunbookRuntime::bash, u"df\n"_s),
                                                  RunbookPipelineStep::make(u"b"_s, RunbookRuntime::python, u"1\n"_s),
                                                  RunbookPipelineStep::make(u"c"_s, RunbookRuntime::go, u"2\n"_s)});
        const RunbookProject other = f.create(u"Other"_s, {});
        f.app->navigation().setSelectedRunbookProjectId(p.id);
        f.makeView();
        const QList<RunbookPipelineStep> steps = f.store.loadPipeline(p)->steps;

        // Finds the row by its project id, because the list is ordered by age and an index would
        // point at another runbook after each addition or deletion.
        const auto projectRow = [&f](const QUuid &id) {
            for (RunbookExplorerRow *row : f.view->projectRows())
                if (row->property("projectId").toUuid() == id)
                    return row;
            return static_cast<RunbookExplorerRow *>(nullptr);
        };
        QCOMPARE(f.openMenu(projectRow(other.id), u"Open"_s), (QStringList{u"Open"_s, u"-"_s, u"Delete!"_s}));
        QTRY_COMPARE(f.app->navigation().selectedRunbookProjectId(), std::optional(other.id));
        // Back to the runbook with steps. The wait below is needed because the step rows used from
        // here on belong to the selected runbook.
        f.app->navigation().setSelectedRunbookProjectId(p.id);
        QTRY_COMPARE(f.view->stepRows().size(), 3);
        f.openMenu(projectRow(other.id), u"Delete"_s);
        // The fixture has already answered "Delete" by now, so the second runbook is gone and the
        // menu tests go on with the first alone.
        QCOMPARE(f.asked.value(0), u"Delete this Runbook?"_s);
        f.settle();

        QCOMPARE(f.openMenu(f.view->stepRows()[2], u"Change Language\u2026"_s, u"runbook-explorer-step-menu"_s),
                 (QStringList{u"Open"_s, u"Rename"_s, u"Change Language\u2026"_s, u"Duplicate"_s, u"-"_s,
                              u"Delete step!"_s}));
        QVERIFY(f.workspace.isLanguagePickerVisible());
        QCOMPARE(f.workspace.languagePickerTargetStepId(), std::optional(steps[2].id));

        f.openMenu(f.view->stepRows()[1], u"Open"_s);
        // The whole list is compared, so this also shows that opening a runbook and asking for a
        // language change opened no step.
        QCOMPARE(f.opened, QList<QUuid>{steps[1].id});

        f.openMenu(f.view->stepRows()[0], u"Rename"_s);
        QTRY_VERIFY(f.view->findChild<QLineEdit *>(u"renameField"_s));
        QCOMPARE(f.view->findChild<QLineEdit *>(u"renameField"_s)->text(), QString());
        // Leaves the rename without a new title; otherwise the next menu would be opened on a row
        // that is still being edited.
        f.view->endRename();
        f.settle();

        f.openMenu(f.view->stepRows()[0], u"Duplicate"_s);
        const QList<RunbookPipelineStep> saved = f.store.loadPipeline(p)->steps;
        QCOMPARE(saved.size(), 4);
        // The suffix is added to the stored title, here empty, so the leading space stays. The
        // name drawn for the row, "step1", is not what gets copied.
        QCOMPARE(saved[3].title, u" copy"_s);
        QCOMPARE(saved[3].runtime, RunbookRuntime::bash);
        // The copy needs an id of its own, since drafts, open steps and the active step are all
        // kept by step id.
        QVERIFY(saved[3].id != steps[0].id);
        QCOMPARE(f.workspace.activeStepId(), std::optional(saved[3].id));
        QTRY_COMPARE(f.rowTexts(f.view->stepRows()),
                     (QStringList{u"step1.sh"_s, u"b.py"_s, u"c.go"_s, u" copy.sh"_s}));

        f.openMenu(f.view->stepRows()[1], u"Delete step"_s);
        QCOMPARE(f.asked.value(0), u"Delete this step?"_s);
        QTRY_COMPARE(f.store.loadPipeline(p)->steps.size(), 3);
    }

    // Under the pointer, runbook, step and add-script rows take the white wash; only runbook
    // and step rows show the pointing hand. A section header is no hoverable row: no wash.
    void hoverWashesOnlyHoverableRows()
    {
        ExplorerFixture f;
        const RunbookProject p = f.create(u"P"_s, {RunbookPipelineStep::make(u"a"_s, RunbookRuntime::bash, u"df\n"_s)});
        // A second runbook that is not selected, so there is an inactive runbook row to hover.
        f.create(u"Other"_s, {});
        f.app->navigation().setSelectedRunbookProjectId(p.id);
        f.makeView();
        QTRY_COMPARE(f.view->stepRows().size(), 1);
        f.settle();
        // Active rows are passed over so that the wash is measured on a row without any other
        // highlight.
        const auto inactive = [](const QString &name, const QList<RunbookExplorerRow *> &rows) {
            for (RunbookExplorerRow *row : rows)
                if (row->objectName() == name && !row->isActive())
                    return row;
            return static_cast<RunbookExplorerRow *>(nullptr);
        };
        const QList<RunbookExplorerRow *> all = f.view->findChildren<RunbookExplorerRow *>();
        const QList<std::tuple<QString, bool, Qt::CursorShape>> cases{
            {u"projectRow"_s, true, Qt::PointingHandCursor},
            {u"stepRow"_s, true, Qt::PointingHandCursor},
            {u"addScriptRow"_s, true, Qt::ArrowCursor},
            {u"sectionHeader"_s, false, Qt::ArrowCursor},
        };
        for (const auto &[name, washes, cursor] : cases) {
            RunbookExplorerRow *row = inactive(name, all);
            QVERIFY2(row, qPrintable(name));
            // A point near the right end and the top edge, away from the texts, so the pixel shows
            // the row's background. The same point is read before and after the pointer enters.
            const QPoint at(row->width() - 3, 2);
            const QColor before = row->grab().toImage().pixelColor(at);
            // Sent by hand, as there is no real pointer over the row; the event carries the point
            // in row, window and screen coordinates.
            QEnterEvent enter(QPointF(at), QPointF(row->mapTo(row->window(), at)), QPointF(row->mapToGlobal(at)));
            QCoreApplication::sendEvent(row, &enter);
            // Holds for the header as well: it notices the pointer like the other rows and differs
            // only in not drawing the wash.
            QVERIFY2(row->isHovered(), qPrintable(name));
            const QColor after = row->grab().toImage().pixelColor(at);
            QVERIFY2((after != before) == washes, qPrintable(name + u' ' + before.name() + u' ' + after.name()));
            QCOMPARE(row->cursor().shape(), cursor);
            // Ends the hover, so that the next case starts with no row under the pointer.
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(row, &leave);
        }
    }

    // A runbook with a live change is kept, and a notice says why. The question still comes first,
    // and the refusal comes after the answer.
    void deletingARunbookAsksAndIsRefusedWhileAChangeIsLive()
    {
        ExplorerFixture f;
        const RunbookProject p = f.create(u"Rotate keys"_s, {RunbookPipelineStep::make(u"a"_s, RunbookRuntime::bash, u"true\n"_s)});
        f.app->navigation().setSelectedRunbookProjectId(p.id);
        f.makeView();
        RunbookResolvedTarget local;
        local.id = QUuid::createUuid();
        local.displayName = u"this computer"_s;
        QVERIFY(f.changes->openChange(p, *f.store.loadPipeline(p), {local}).has_value());

        // The confirmation is answered "Delete" at once, so what keeps the runbook is the check
        // for live work and not the dialog.
        f.view->requestDeleteProject(p);
        QCOMPARE(f.asked.first(), u"Delete this Runbook?"_s);
        QVERIFY(f.store.project(p.id));
        // The refusal comes before the selection is cleared, unlike a removal that is tried and
        // fails, which leaves nothing selected.
        QCOMPARE(f.app->navigation().selectedRunbookProjectId(), p.id);
        QTRY_VERIFY(f.view->noticeText().startsWith(u"This runbook has a change in flight."_s));
        f.workspace.setCollapsedExplorerSections({});
        f.settle();
        saveShot(*f.view, u"runbook-explorer-delete-refused"_s);
    }

    // The dialog itself shows the title over the message, names as written, a destructive
    // "Delete" and a cancelling "Cancel"; "Cancel" deletes nothing.
    void deleteDialogShowsItsTitleAndPlainNames()
    {
        ExplorerFixture f;
        const RunbookProject p = f.create(u"<b>Rotate</b> keys"_s, {});
        f.makeView(false);
        QString text, informative;
        QStringList buttons;
        bool plain = false;
        QTimer answer;
        answer.setInterval(10);
        // The deletion request does not return while its dialog is open, so the dialog is read and
        // answered from this timer, inside the dialog's own event loop.
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            answer.stop();
            text = box->text();
            informative = box->informativeText();
            // The informative text is a label of its own inside the message box, found by the name
            // Qt gives it, so its format is checked separately. As rich text, a runbook name with
            // tags in it would be drawn in bold and lose its tags.
            auto *info = box->findChild<QLabel *>(u"qt_msgbox_informativelabel"_s);
            plain = box->textFormat() == Qt::PlainText && info && info->textFormat() == Qt::PlainText;
            QAbstractButton *cancel = nullptr;
            for (QAbstractButton *button : box->buttons()) {
                // Each button is noted as its text and the number of its role, so the list can be
                // sorted and compared whatever order the platform puts the buttons in.
                buttons << button->text() + u':' + QString::number(int(box->buttonRole(button)));
                if (button->text() == u"Cancel"_s)
                    cancel = button;
            }
            saveShot(*box, u"runbook-explorer-delete-dialog"_s);
            // Where the desktop puts each button is its own choice: the roles are what is asked.
            buttons.sort();
            // Without a "Cancel" the box is closed another way, so the test fails on the button
            // list instead of hanging in the dialog.
            if (cancel)
                cancel->click();
            else
                box->reject();
        });
        answer.start();
        f.view->requestDeleteProject(p);
        QCOMPARE(text, u"Delete this Runbook?"_s);
        QCOMPARE(informative, u"The runbook \"<b>Rotate</b> keys\" and all of its steps will be permanently removed. "
                              u"Past execution history is preserved."_s);
        QVERIFY(plain);
        QCOMPARE(buttons, (QStringList{u"Cancel:%1"_s.arg(int(QMessageBox::RejectRole)),
                                       u"Delete:%1"_s.arg(int(QMessageBox::DestructiveRole))}));
        QVERIFY(f.store.project(p.id));
    }

    // The selection goes before the folder does, so a failed removal leaves it cleared.
    void deletingTheSelectedRunbookClearsItEvenWhenRemovalFails()
    {
        ExplorerFixture f;
        const RunbookProject p = f.create(u"Rotate keys"_s, {});
        f.app->navigation().setSelectedRunbookProjectId(p.id);
        f.makeView();
        // Makes the folder impossible to remove and returns the function that undoes it, or an
        // empty one where this cannot be done, in which case the test is skipped.
        const auto unpin = pinFolder(p.folderPath);
        if (!unpin)
            QSKIP("the folder cannot be pinned here");
        f.view->requestDeleteProject(p);
        // Undone before the first check, because a failing check returns from the test and would
        // leave a folder that the temporary directory cannot remove. The removal has been tried by
        // now, as the request does its work before it returns.
        unpin();
        QCOMPARE(f.app->navigation().selectedRunbookProjectId(), std::nullopt);
        // The runbook is still in the store, so its row has to stay in the list although nothing
        // is selected any more.
        QVERIFY(f.store.project(p.id));
        QTRY_VERIFY(!f.view->noticeText().isEmpty());
        f.settle();
        QCOMPARE(f.rowTexts(f.view->projectRows()), QStringList{u"ROTATE KEYS"_s});
        saveShot(*f.view, u"runbook-explorer-delete-failed"_s);
    }

    // Import takes a selected folder as it is; Qt's own dialog would open it instead.
    void importDialogTakesAFolder()
    {
        QTemporaryDir dir;
        const QString ops = dir.filePath(u"ops"_s);
        QVERIFY(QDir().mkpath(ops));
        QVERIFY(writeRunbookFile(dir.filePath(u"deploy.sh"_s), "echo hi\n"));
        RunbookImportDialog dialog;
        QCOMPARE(dialog.findChild<QLabel *>(u"importHint"_s)->text(),
                 u"Pick one or more script files or a folder. Each script becomes a step of a new runbook."_s);
        dialog.setDirectory(dir.path());
        dialog.show();
        dialog.selectFile(ops);
        // Qt's file dialog fills its folder list in the background, so the selection may take a
        // few turns to appear.
        QTRY_COMPARE(dialog.selectedFiles(), QStringList{ops});
        dialog.accept();
        // If accepting had entered the folder, the dialog would still be open and its result would
        // not be Accepted.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.selectedFiles(), QStringList{ops});
    }

    // A long runbook list builds its rows as they come near the visible part: each has its
    // place at once, so the list scrolls its whole length.
    void longListIsBuiltAsItScrolls()
    {
        ExplorerFixture f;
        constexpr int count = 120;
        // The numbers are padded to three digits, from "runbook 000" to "runbook 119".
        for (int i = 0; i < count; ++i)
            f.create(u"runbook %1"_s.arg(i, 3, 10, QLatin1Char('0')), {});
        f.makeView();
        f.settle();
        const qsizetype built = f.view->projectRows().size();
        QVERIFY2(built > 0 && built < count, qPrintable(QString::number(built)));
        auto *scroll = f.view->findChild<QScrollArea *>();
        // Every row counts for at least 32 pixels whether it is built or not: 120 rows need 3840,
        // and the bar's range is that less the visible height. A list that counted only its built
        // rows would have a shorter range.
        QVERIFY(scroll && scroll->verticalScrollBar()->maximum() >= (count * 32) - scroll->viewport()->height());
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        // Read straight after the scroll bar moved, with no turn of the event loop between, so the
        // rows have to be built as part of the scrolling itself.
        const QList<RunbookExplorerRow *> rows = f.view->projectRows();
        QVERIFY(rows.size() > built);
        // The oldest runbook is listed last.
        QCOMPARE(rows.last()->property("projectId").toUuid(), f.store.projects().last().id);
    }

    // Why the runbook list could not be loaded shows over the list, from the start and when it
    // is reported later; a good load takes it away.
    void storeLoadErrorIsShown()
    {
        ExplorerFixture f;
        // Reported before there is a view, so no signal can tell it: the view has to ask the store
        // for the error when it is made.
        f.store.reportLoadError(u"V1 migration failed: the marker could not be written"_s);
        f.makeView();
        QCOMPARE(f.view->noticeText(), u"V1 migration failed: the marker could not be written"_s);
        // The folder is readable, so this load succeeds. The notice is checked without waiting,
        // which means the view follows the store within the same call.
        f.store.reload();
        QCOMPARE(f.view->noticeText(), QString());
        f.store.reportLoadError(u"V1 migration failed: no folder"_s);
        QCOMPARE(f.view->noticeText(), u"V1 migration failed: no folder"_s);
    }

    // A file drag is taken; a web link dragged over the explorer is not.
    void onlyFileDragsAreTaken()
    {
        ExplorerFixture f;
        f.makeView();
        // Sends a drag of one address into the view and out again, and tells whether the view took
        // it. The leave event ends the drag so that the next call starts afresh.
        const auto enter = [&](const QUrl &url) {
            QMimeData data;
            data.setUrls({url});
            QDragEnterEvent event(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            // Set to refused first, so that a true result can come only from the view accepting
            // the event.
            event.setAccepted(false);
            QCoreApplication::sendEvent(f.view.get(), &event);
            QDragLeaveEvent leave;
            QCoreApplication::sendEvent(f.view.get(), &leave);
            return event.isAccepted();
        };
        // The file is never written, so the drag is taken for being a local path and not for what
        // is on the disk.
        QVERIFY(enter(QUrl::fromLocalFile(f.dir.filePath(u"deploy.sh"_s))));
        QVERIFY(!enter(QUrl(u"https://example.com/deploy.sh"_s)));
    }

    // The outline lies over everything the explorer holds, its list's scroll bar included.
    void dropOutlineLiesOverTheWholeExplorer()
    {
        ExplorerFixture f;
        // Thirty rows of 32 pixels are 960 high, more than the view's 560, so the scroll bar that
        // the outline must cover is there.
        for (int i = 0; i < 30; ++i)
            f.create(u"Runbook %1"_s.arg(i), {});
        f.makeView();
        f.settle();
        QVERIFY(f.view->findChild<QScrollArea *>()->verticalScrollBar()->isVisible());
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(f.dir.filePath(u"deploy.sh"_s))});
        QDragEnterEvent event(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(f.view.get(), &event);
        // The colours are read from a single picture, so the outline has to be fully drawn by
        // then.
        QTest::qWait(300);
        const QImage shot = f.view->grab().toImage();
        saveShot(shot, u"runbook-explorer-drop-outline"_s);
        // The stroke runs 2 to 4 in from each edge, dashed 6 on and 4 off.
        const auto orangeRows = [&](int x) {
            // Counts the orange pixels in one column. The first and last ten rows are left out so
            // that the strokes along the top and bottom edges are not counted with the side ones.
            int n = 0;
            for (int y = 10; y < shot.height() - 10; ++y) {
                const QColor c = shot.pixelColor(x, y);
                // A range of colours and not one exact value, because the ends of the dashes are
                // blended with what lies below them.
                n += c.red() > 200 && c.green() > 120 && c.green() < 190 && c.blue() < 80;
            }
            return n;
        };
        const int inner = shot.height() - 20;
        // Dashes of 6 in every 10 should colour about 60 percent of the column: at a height of 560
        // that is some 324 of 540 pixels, and more than 180 are asked for. A stroke hidden under a
        // child widget would stay far below that.
        QCOMPARE_GT(orangeRows(3), inner / 3);
        // The same stroke at the other side: in a view 300 wide, column 296 lies 3 to 4 in from
        // the right edge.
        QCOMPARE_GT(orangeRows(shot.width() - 4), inner / 3);
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(f.view.get(), &leave);
    }

    // A folder becomes one runbook named after it, with a step for each script; files that are no
    // scripts are named in the notice with the reason. The new runbook is selected and the import
    // is written to the audit log.
    void droppedFolderBecomesARunbookAndNamesWhatItSkipped()
    {
        ExplorerFixture f;
        f.makeView();
        const QString ops = f.dir.filePath(u"ops"_s);
        QDir().mkpath(ops);
        QVERIFY(writeRunbookFile(ops + u"/deploy.sh"_s, "echo hi\n"));
        QVERIFY(writeRunbookFile(ops + u"/README.md"_s, "# read me\n"));
        // Set up before the import starts, so the signal cannot be missed.
        QSignalSpy done(f.view.get(), &RunbookExplorerView::importFinished);
        f.view->importPaths({ops});
        // wait() notices only a signal that comes after it begins, so the import has to finish in
        // a later turn of the event loop and not inside importPaths().
        QVERIFY(done.wait(10000));
        QCOMPARE(f.store.projects().size(), 1);
        QCOMPARE(f.app->navigation().selectedRunbookProjectId(), f.store.projects()[0].id);
        QCOMPARE(f.view->noticeText(),
                 u"Imported 1 script as \"ops\" for review.\nSkipped: README.md (Not a script)"_s);
        // The audit entry may land after the import has finished, hence the retry.
        QTRY_COMPARE(f.audit.recentEvents().size(), 1);
        QCOMPARE(f.audit.recentEvents()[0].action, u"runbook_imported"_s);
        QTRY_COMPARE(f.view->stepRows().size(), 1);
        f.settle();
        saveShot(*f.view, u"runbook-explorer-imported"_s);
    }

    // A second pick or drop while the first is still being read is imported after it, not lost.
    void importsMadeWhileOneIsReadingAllLand()
    {
        ExplorerFixture f;
        f.makeView();
        for (const QString &name : {u"ops"_s, u"infra"_s}) {
            QDir().mkpath(f.dir.filePath(name));
            QVERIFY(writeRunbookFile(f.dir.filePath(name) + u"/deploy.sh"_s, "echo hi\n"));
        }
        QSignalSpy done(f.view.get(), &RunbookExplorerView::importFinished);
        f.view->importPaths({f.dir.filePath(u"ops"_s)});
        // Called before the event loop has run again, so the first import cannot have reported its
        // end yet and the second has to wait its turn.
        f.view->importPaths({f.dir.filePath(u"infra"_s)});
        // One finished signal is expected for each import, so the two requests may not be merged
        // into one.
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 2, 10000);
        QStringList names;
        for (const RunbookProject &project : f.store.projects())
            names << project.metadata.name;
        // Sorted because the store lists the projects by age, and the test asks only that both are
        // there.
        names.sort();
        QCOMPARE(names, (QStringList{u"infra"_s, u"ops"_s}));
        QTRY_COMPARE(f.audit.recentEvents().size(), 2);
    }
};

// Registers the class with the test runner. The moc file is included after it because a class with
// Q_OBJECT that is declared in a .cpp file needs its generated code in the same file.
OBRE_TEST(RunbookExplorerViewTest)

#include "RunbookExplorerViewTest.moc"
