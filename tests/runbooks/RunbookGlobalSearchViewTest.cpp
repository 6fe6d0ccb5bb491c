// The workbench's global search panel over a live index of a real project store.
#include "AppStateHarness.h"
#include "DrawnFontSize.h"
#include "SaveShot.h"
#include "TestRegistry.h"

#include "runbooks/ui/RunbookGlobalSearchView.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

// A project store in a fresh folder holding one project of the given steps, its search index
// read, and a workspace with the search shown.
struct SearchWorld {
    QTemporaryDir dir;
    AppStateHarness harness;
    std::unique_ptr<AppState> app = harness.make();
    RunbookProjectStore store{[this] { return std::optional<QString>(dir.filePath(u"Runbooks"_s)); }};
    std::optional<RunbookProject> project;
    RunbookPipeline pipeline;
    std::unique_ptr<RunbookSearchIndex> searchIndex;
    RunbookWorkspaceState workspace;

    bool index(const QString &name, const QString &description, const QList<RunbookPipelineStep> &steps)
    {
        auto made = store.createProject(name, description, RunbookCategory::custom, RunbookRiskLevel::safe,
                                        RunbookEnvironmentPolicy::allowedEverywhere, RunbookSource::custom);
        if (!made)
            return false;
        project = *made;
        pipeline.steps = steps;
        if (!store.savePipeline(pipeline, *project).has_value())
            return false;
        searchIndex = std::make_unique<RunbookSearchIndex>(store);
        QSignalSpy ready(searchIndex.get(), &RunbookSearchIndex::updated);
        searchIndex->refresh();
        if (!ready.wait(10000))
            return false;
        workspace.setGlobalSearchVisible(true);
        return true;
    }
    auto parts() { return std::tie(app, project, pipeline, workspace); }
};

} // namespace

class RunbookGlobalSearchViewTest : public QObject {
    Q_OBJECT

private slots:
    // Typing lists the hits with a count; the arrows wrap; Return opens the step's runbook and
    // the step, and closes the search; Esc closes without opening anything.
    void searchesAndOpens()
    {
        SearchWorld world;
        QVERIFY(world.index(u"Restart nginx"_s, u"Reloads the web tier"_s,
                            {RunbookPipelineStep::make(u"reload nginx"_s, RunbookRuntime::bash,
                                                       u"#!/bin/bash\nsystemctl reload nginx\n"_s)}));
        const auto &[app, project, pipeline, workspace] = world.parts();
        RunbookGlobalSearchView view(*world.searchIndex, workspace, app->navigation());
        view.resize(900, 600);
        view.show();
        QCOMPARE(view.findChild<QLabel *>(u"searchHint"_s)->text(), u"Type to search across every runbook."_s);
        QCOMPARE(view.countText(), QString());

        QTest::keyClicks(view.field(), u"NGINX"_s);
        QCOMPARE(view.countText(), u"3"_s);
        QCOMPARE(view.rows().size(), 3);
        QCOMPARE(view.hits()[2].snippet, std::optional(u"#!/bin/bash ⏎ systemctl reload nginx ⏎ "_s));
        QCOMPARE(view.rows()[2]->findChild<QLabel *>(u"hitTitle"_s)->text(), u"reload nginx.sh"_s);
        // The title and the snippet keep their half pixels.
        QCOMPARE(drawnPixelSize(*view.rows()[2]->findChild<QLabel *>(u"hitTitle"_s)), 11.5);
        QCOMPARE(drawnPixelSize(*view.rows()[2]->findChild<QLabel *>(u"hitSnippet"_s)), 10.5);
        QCoreApplication::processEvents();
        saveShot(view, u"runbook-global-search"_s);
        // No badge is cut, whatever the font draws it at.
        for (QWidget *row : view.rows())
            for (const QLabel *label : row->findChildren<QLabel *>())
                if (label->text() == u"RUNBOOK" || label->text() == u"STEP" || label->text() == u"SCRIPT")
                    QVERIFY2(label->width() >= label->sizeHint().width(),
                             qPrintable(u"%1 drawn %2 wide, needs %3"_s.arg(label->text())
                                            .arg(label->width())
                                            .arg(label->sizeHint().width())));

        QTest::keyClick(view.field(), Qt::Key_Up);
        QCOMPARE(view.selectedIndex(), 2);
        QTest::keyClick(view.field(), Qt::Key_Down);
        QCOMPARE(view.selectedIndex(), 0);
        QTest::keyClick(view.field(), Qt::Key_Down);
        QTest::keyClick(view.field(), Qt::Key_Return);
        QCOMPARE(app->navigation().selectedRunbookProjectId(), project->id);
        QCOMPARE(workspace.activeStepId(), pipeline.steps[0].id);
        QVERIFY(!workspace.isGlobalSearchVisible());

        workspace.setGlobalSearchVisible(true);
        view.field()->setText(u"  \t"_s);
        QCOMPARE(view.countText(), u"0"_s);
        QCOMPARE(view.findChild<QLabel *>(u"searchHint"_s)->text(), u"No matches"_s);
        QTest::keyClick(view.field(), Qt::Key_Return); // nothing to open: stays
        QVERIFY(workspace.isGlobalSearchVisible());
        // A click in the list leaves the keys with the field, so Esc still closes.
        view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        view.field()->setFocus();
        QTest::mouseClick(view.findChild<QLabel *>(u"searchHint"_s), Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), view.field());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!workspace.isGlobalSearchVisible());
    }

    // A query matching every step makes only the rows the list reaches: more come as it
    // scrolls or as the highlight moves past them, and moving the highlight restyles rows
    // rather than making the list again.
    void makesRowsAsTheListScrolls()
    {
        QList<RunbookPipelineStep> steps;
        for (int i = 0; i < 200; ++i)
            steps << RunbookPipelineStep::make(u"check %1"_s.arg(i), RunbookRuntime::bash, u"uptime\n"_s);
        SearchWorld world;
        QVERIFY(world.index(u"Many steps"_s, QString(), steps));
        const auto &[app, project, pipeline, workspace] = world.parts();
        RunbookGlobalSearchView view(*world.searchIndex, workspace, app->navigation());
        view.resize(900, 700);
        view.show();

        QTest::keyClicks(view.field(), u"check"_s);
        QCOMPARE(view.countText(), u"200"_s);
        const auto made = view.rows().size();
        QVERIFY2(made >= 9 && made < 200, qPrintable(QString::number(made)));

        const QList<QWidget *> before = view.rows();
        QTest::keyClick(view.field(), Qt::Key_Down);
        QCOMPARE(view.selectedIndex(), 1);
        QCOMPARE(view.rows(), before);
        const auto titleWeight = [&](int row) {
            return view.rows()[row]->findChild<QLabel *>(u"hitTitle"_s)->font().weight();
        };
        QCOMPARE(titleWeight(1), QFont::DemiBold);
        QCOMPARE(titleWeight(0), QFont::Medium);
        QVERIFY(view.rows()[1]->autoFillBackground() && !view.rows()[0]->autoFillBackground());
        QCoreApplication::processEvents();
        saveShot(view, u"runbook-global-search-many"_s);

        // Scrolling to the end makes the next rows.
        auto *list = view.findChild<QScrollArea *>();
        QScrollBar *bar = list->verticalScrollBar();
        bar->setValue(bar->maximum());
        QTRY_VERIFY_WITH_TIMEOUT(view.rows().size() > made, 20000);

        // Up from the first row selects the last hit: it is made and scrolled into view.
        bar->setValue(0);
        QTest::keyClick(view.field(), Qt::Key_Up);
        QTest::keyClick(view.field(), Qt::Key_Up);
        QCOMPARE(view.selectedIndex(), 199);
        QCOMPARE(view.rows().size(), 200);
        const auto shown = [&](int row) {
            const QWidget *widget = view.rows()[row];
            const QRect where(widget->mapTo(list->viewport(), QPoint(0, 0)), widget->size());
            return list->viewport()->rect().contains(where);
        };
        QVERIFY(shown(199));
        QTest::keyClick(view.field(), Qt::Key_Down); // round to the top again
        QCOMPARE(view.selectedIndex(), 0);
        QVERIFY(shown(0));
        QTest::keyClick(view.field(), Qt::Key_Up);
        QCOMPARE(titleWeight(199), QFont::DemiBold);
        QCOMPARE(view.rows()[199]->findChild<QLabel *>(u"hitTitle"_s)->text(), u"check 199.sh"_s);
        QTest::keyClick(view.field(), Qt::Key_Return);
        QCOMPARE(workspace.activeStepId(), pipeline.steps[199].id);
    }

    // A click anywhere on a hit row, its rich-text snippet included, selects that row and
    // opens it.
    void clickOnARowOpensIt()
    {
        for (const QString &where : {QString(), u"hitTitle"_s, u"hitSnippet"_s}) {
            SearchWorld world;
            QVERIFY(world.index(u"Disk report"_s, QString(),
                                {RunbookPipelineStep::make(u"first"_s, RunbookRuntime::bash, u"df -h\n"_s),
                                 RunbookPipelineStep::make(u"second"_s, RunbookRuntime::bash, u"du -sh /var\n"_s)}));
            const auto &[app, project, pipeline, workspace] = world.parts();
            RunbookGlobalSearchView view(*world.searchIndex, workspace, app->navigation());
            view.resize(900, 600);
            view.show();
            QVERIFY(QTest::qWaitForWindowExposed(&view));
            QTest::keyClicks(view.field(), u"-"_s);
            QCOMPARE(view.hits().size(), 2);
            // The panel grows to its rows once the layout has run.
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents();
            QWidget *row = view.rows()[1];
            QWidget *target = where.isEmpty() ? row : row->findChild<QLabel *>(where);
            QVERIFY2(target, qPrintable(where));
            const QPoint point = where.isEmpty() ? QPoint(row->width() * 3 / 4, row->height() / 2) : target->rect().center();
            // Through the window, as a real click: the widget under the point takes it.
            QTest::mouseClick(view.windowHandle(), Qt::LeftButton, {}, target->mapTo(&view, point));
            QTRY_VERIFY2_WITH_TIMEOUT(!workspace.isGlobalSearchVisible(), qPrintable(where), 5000);
            QVERIFY2(view.selectedIndex() == 1, qPrintable(where));
            QCOMPARE(workspace.activeStepId(), pipeline.steps[1].id);
            QCOMPARE(app->navigation().selectedRunbookProjectId(), project->id);
        }
    }
};

OBRE_TEST(RunbookGlobalSearchViewTest)

#include "RunbookGlobalSearchViewTest.moc"
