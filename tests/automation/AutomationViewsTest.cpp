#include "TestRegistry.h"

#include "AutomationFixture.h"
#include "SaveShot.h"
#include "automation/ui/AutomationPages.h"
#include "automation/ui/AutomationWorkspaceView.h"
#include "automation/ui/OperationRunSurfaceView.h"
#include "platform/ui/HairlineOutline.h"
#include "platform/UserDefaults.h"
#include "platform/ui/RevealArea.h"
#include "platform/ui/FittedLabel.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTcpServer>
#include <QTest>
#include <QVBoxLayout>

using namespace obre;
using namespace obre::test;

namespace {

QStringList labelTexts(QWidget &root)
{
    QStringList texts;
    for (const QLabel *label : root.findChildren<QLabel *>())
        if (!label->text().isEmpty() && label->isVisibleTo(&root))
            texts << label->text();
    return texts;
}

// The fill of each widget, top to bottom, read away from its texts.
QStringList fillsOf(QList<QWidget *> widgets)
{
    std::ranges::sort(widgets, {}, [](QWidget *w) { return w->mapToGlobal(QPoint()).y(); });
    QStringList fills;
    for (QWidget *w : widgets)
        fills << w->grab().toImage().pixelColor(3, 3).name().toUpper();
    return fills;
}

// The finding rows of a surface: the cards holding the findings' messages.
QList<QWidget *> findingRows(QWidget &surface)
{
    QList<QWidget *> rows;
    for (FittedLabel *message : surface.findChildren<FittedLabel *>("findingMessage"))
        rows << message->parentWidget();
    return rows;
}

// A run of `operation` that started `minutesAgo` and, unless `seconds` is none, took that long.
OperationRun pastRun(const Operation &operation, OperationRun::Result result, int minutesAgo, std::optional<int> seconds,
                     int critical = 0, int warning = 0)
{
    OperationRun run;
    run.id = QUuid::createUuid();
    run.operationID = operation.id;
    run.startedAt = QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo);
    if (seconds)
        run.finishedAt = run.startedAt.addSecs(*seconds);
    run.result = result;
    run.actor = QStringLiteral("ada@example.org");
    run.criticalFindings = critical;
    run.warningFindings = warning;
    run.findingsCount = critical + warning + 3;
    return run;
}

// Gives the fixture's store these runs, newest first, as if read back at start.
void seedRuns(AutomationFixture &f, const QList<OperationRun> &runs)
{
    QJsonArray list;
    for (const OperationRun &run : runs)
        list.append(run.toJson());
    QFile file(f.dir.filePath(QStringLiteral("automation-runs.json")));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("runs"), list}}).toJson());
    file.close();
    f.makeStore();
}

template<typename T>
T *centreAs(AutomationWorkspaceView &view)
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents(); // the new page shows on the turn after it is added
    return qobject_cast<T *>(view.centre());
}

} // namespace

class AutomationViewsTest : public QObject {
    Q_OBJECT

private slots:
    // The operation inspector reads the newest run for its findings and last run, shows the
    // trend from the fifth run on (its median only while the newest run has finished) and lists
    // every run newest first on alternating stripes; its tab outlives a change of selection.
    void inspectorFollowsTheRuns()
    {
        using R = OperationRun::Result;
        AutomationFixture f;
        const Operation op = f.inspection();
        struct Case {
            const char *name;
            QList<OperationRun> runs;
            QStringList shown;
            QStringList absent;
        };
        const QList<Case> cases{
            {"newest with critical findings only",
             {pastRun(op, R::partial, 120, 12, 2, 0), pastRun(op, R::succeeded, 60 * 24, 11)},
             {"2 critical", "\u2192", "2h ago", "[hidden \u2014 fewer than 5 runs recorded]", "12s"},
             {"none open", "0 warning", "Success"}},
            {"newest with warnings only",
             {pastRun(op, R::partial, 5, 40, 0, 3)},
             {"3 warning", "\u2192", "5m ago"},
             {"0 critical", "none open"}},
            {"older findings do not count",
             {pastRun(op, R::succeeded, 1, 20), pastRun(op, R::partial, 90, 20, 4, 1)},
             {"none open"},
             {"4 critical", "1 warning"}},
            {"four runs keep the trend hidden",
             {pastRun(op, R::succeeded, 1, 20), pastRun(op, R::succeeded, 2, 20), pastRun(op, R::failed, 3, 20),
              pastRun(op, R::succeeded, 4, 20)},
             {"[hidden \u2014 fewer than 5 runs recorded]"},
             {"Success"}},
            {"five runs show the trend and the median",
             {pastRun(op, R::succeeded, 1, 75), pastRun(op, R::succeeded, 2, 20), pastRun(op, R::failed, 3, 20),
              pastRun(op, R::succeeded, 4, 20), pastRun(op, R::partial, 5, 20, 1)},
             {"Success", "3/5 \u2713", "Median", "1m 15s"},
             {"[hidden \u2014 fewer than 5 runs recorded]"}},
            {"an unfinished newest run has no median",
             {pastRun(op, R::cancelled, 1, std::nullopt), pastRun(op, R::succeeded, 2, 20),
              pastRun(op, R::succeeded, 3, 20), pastRun(op, R::succeeded, 4, 20), pastRun(op, R::succeeded, 5, 20)},
             {"Success", "4/5 \u2713"},
             {"Median"}},
        };
        for (const Case &c : cases) {
            seedRuns(f, c.runs);
            f.store->selectOperation(op.id);
            AutomationOperationInspectorView inspector(*f.store);
            const QStringList texts = labelTexts(inspector);
            for (const QString &text : c.shown)
                QVERIFY2(texts.contains(text), qPrintable(QString("%1: no %2 in %3").arg(c.name, text, texts.join('|'))));
            for (const QString &text : c.absent)
                QVERIFY2(!texts.contains(text), qPrintable(QString("%1: %2 shown").arg(c.name, text)));
        }

        // The history: newest first, the result in words, stripes by position.
        seedRuns(f, {pastRun(op, R::cancelled, 120, 30), pastRun(op, R::partial, 60 * 24, 30, 1),
                     pastRun(op, R::succeeded, 60 * 48, 11)});
        f.store->selectOperation(op.id);
        AutomationOperationInspectorView inspector(*f.store);
        inspector.resize(320, 600);
        inspector.show();
        inspector.findChild<QPushButton *>("historyTab")->click();
        QTRY_COMPARE(inspector.tab(), AutomationOperationInspectorView::InspectorTab::history);
        QTRY_VERIFY(labelTexts(inspector).contains("ada@example.org \u00b7 stopped"));
        const QStringList texts = labelTexts(inspector);
        for (const char *text : {"ada@example.org \u00b7 completed with findings", "ada@example.org \u00b7 succeeded",
                                 "2h ago", "1d ago", "2d ago", "11s", "4 findings"})
            QVERIFY2(texts.contains(text), qPrintable(texts.join('|')));
        QList<QWidget *> rows;
        for (QLabel *label : inspector.findChildren<QLabel *>())
            if (label->text().contains(QRegularExpression("^\\d+ findings$")) && label->isVisibleTo(&inspector))
                rows << label->parentWidget();
        QCOMPARE(fillsOf(rows), (QStringList{"#252525", "#1E1E1E", "#252525"}));
        const QStringList words = [&] {
            std::ranges::sort(rows, {}, [](QWidget *w) { return w->mapToGlobal(QPoint()).y(); });
            QStringList lines;
            for (QWidget *row : rows)
                for (QLabel *label : row->findChildren<QLabel *>())
                    if (label->text().startsWith("ada@"))
                        lines << label->text().section(" \u00b7 ", 1);
            return lines;
        }();
        QCOMPARE(words, (QStringList{"stopped", "completed with findings", "succeeded"}));

        // Another selection keeps the tab; none shows the empty state on it.
        f.store->selectOperation(std::nullopt);
        QTRY_VERIFY(labelTexts(inspector).contains("No operation selected"));
        QCOMPARE(inspector.tab(), AutomationOperationInspectorView::InspectorTab::history);
        f.store->selectOperation(op.id);
        QTRY_VERIFY(labelTexts(inspector).contains("ada@example.org \u00b7 stopped"));
    }

    // The Type row reads "Kubernetes" for every operation: a workload's restart shows its
    // target once, in the Cluster row, not again as its type.
    void inspectorTypeIsKubernetesForAWorkload()
    {
        AutomationFixture f;
        QJsonObject web = *f.server.server.object(QStringLiteral("deployments.apps"), QStringLiteral("shop"), QStringLiteral("web"));
        web["status"] = QJsonObject{{"replicas", 2}, {"readyReplicas", 1}};
        f.server.server.upsert(web);
        f.store->startRun(f.inspection());
        QVERIFY(f.waitSettled());
        QTRY_COMPARE(f.store->operations(OperationDomain::operationsIncident).size(), 1);
        f.store->selectOperation(f.store->operations(OperationDomain::operationsIncident).first().id);
        AutomationOperationInspectorView inspector(*f.store);
        const QStringList texts = labelTexts(inspector);
        QCOMPARE(texts.count("Deployment/web"), 1);
        const qsizetype type = texts.indexOf("Type");
        QVERIFY(type >= 0 && type + 1 < texts.size());
        QCOMPARE(texts[type + 1], "Kubernetes");

        UserDefaults defaults(f.dir.filePath(QStringLiteral("defaults.conf")));
        AutomationWorkspaceView view(*f.store, defaults);
        view.resize(1000, 650);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTest::qWait(300); // the inspector's slide
        saveShot(view, "automation-inspector-workload");
    }

    // The centre follows the selection and the run: landing, detail page, run surface, and
    // back to the detail page from the surface's next actions.
    void workspaceFollowsSelectionAndRun()
    {
        AutomationFixture f;
        f.server.server.upsert(crashLoopingPod("payments", "payments-api-0"));
        f.server.server.upsert(failedJob("ops", "nightly-backup"));
        UserDefaults defaults(f.dir.filePath(QStringLiteral("defaults.conf")));
        AutomationWorkspaceView view(*f.store, defaults);
        view.resize(1280, 820);
        view.show();
        QVERIFY(centreAs<AutomationLandingView>(view));
        QVERIFY(labelTexts(view).contains("No active findings across cluster components."));
        QVERIFY(labelTexts(view).contains("No operation selected"));
        // The inspector's empty state stands in the middle of the column below its tab bar.
        auto *inspector = view.findChild<AutomationOperationInspectorView *>();
        QVERIFY(inspector);
        const auto emptyOffCentre = [inspector] {
            const QLabel *title = inspector->findChild<QLabel *>("inspectorEmptyTitle");
            return title ? qAbs(title->mapTo(inspector, title->rect().center()).y() - (33 + inspector->height()) / 2)
                         : inspector->height();
        };
        QTRY_VERIFY2(emptyOffCentre() < 30, qPrintable(QString::number(emptyOffCentre())));
        // The pinned card of the cluster's inspection, which opens it without a run.
        auto *pinned = view.centre()->findChild<QPushButton *>("pinnedCard");
        QVERIFY(pinned);
        QVERIFY(labelTexts(*pinned).contains("no runs yet"));
        QVERIFY(labelTexts(*pinned).contains("Open ▸"));
        saveShot(view, "automation-landing");

        f.store->selectOperation(f.inspection().id);
        QVERIFY(centreAs<AutomationOperationDetailView>(view));
        QVERIFY(labelTexts(view).contains("No prior runs."));
        auto *runButton = view.centre()->findChild<QPushButton *>("runButton");
        QCOMPARE(runButton->text(), "Run Inspect");
        QVERIFY(!runButton->icon().isNull());
        runButton->click();
        QVERIFY(centreAs<OperationRunSurfaceView>(view));
        QVERIFY(f.waitSettled());
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        const QStringList texts = labelTexts(view);
        QVERIFY2(texts.contains("Pod/payments-api-0"), qPrintable(texts.join('|')));
        QVERIFY(texts.contains("Job/nightly-backup"));
        QVERIFY(texts.contains("Inspected prod-eu-1"));
        QVERIFY(texts.contains("8 probes completed"));
        // The severity chips, in their fixed order and colours, count the findings received.
        auto *progress = view.centre()->findChild<QWidget *>("progressRow");
        QVERIFY(progress);
        QCOMPARE(labelTexts(*progress), (QStringList{"8 probes completed", "\u00b7", "1 critical", "1 warning", "6 healthy"}));
        QStringList chipColours;
        for (const QLabel *label : progress->findChildren<QLabel *>())
            if (label->text().contains(' ') && !label->text().contains("probes"))
                chipColours << label->styleSheet().section(';', 0, 0);
        QCOMPARE(chipColours, (QStringList{"color: rgba(248,113,113,1)", "color: rgba(245,158,11,1)",
                                           "color: rgba(52,211,153,1)"}));
        QVERIFY(std::ranges::any_of(texts, [](const QString &t) { return t.startsWith("Inspection complete · 2 findings in"); }));
        QVERIFY(texts.contains("Run Inspect again"));
        QTest::qWait(20); // let the page take its new height before the picture
        saveShot(view, "automation-run-findings");

        // The findings came after the surface was up: each moved in from the top while it faded
        // in, over 0.28 s easing out. Rows alternate from #252525 at the first, as do the next
        // actions.
        auto *surface = centreAs<OperationRunSurfaceView>(view);
        const QList<RevealArea *> arriving = surface->findChildren<RevealArea *>("arrivingFinding");
        QCOMPARE(arriving.size(), 8);
        QCOMPARE(arriving.first()->shown().motion().durationMs, 280);
        QCOMPARE(arriving.first()->shown().motion().curve, Motion::Curve::easeOut);
        QTRY_VERIFY(std::ranges::none_of(arriving, [](RevealArea *a) { return a->shown().isMoving(); }));
        QCOMPARE(fillsOf(findingRows(*surface)), (QStringList{"#252525", "#1E1E1E", "#252525", "#1E1E1E", "#252525",
                                                               "#1E1E1E", "#252525", "#1E1E1E"}));
        QList<QWidget *> actions;
        for (const char *name : {"nextAction0", "nextAction1", "nextAction2"})
            actions << surface->findChild<QPushButton *>(name);
        QCOMPARE(fillsOf(actions), (QStringList{"#252525", "#1E1E1E", "#252525"}));
        // Each next action reads its title, its subtitle and the Linux form of its hint, which
        // is only a text.
        QCOMPARE(labelTexts(*actions[0]), (QStringList{"Investigate Active Findings",
                                                       "Open OBRE Issues filtered to this cluster", "Alt+1"}));
        QCOMPARE(labelTexts(*actions[1]), (QStringList{"Run Inspect again", "Re-check the same cluster", "Ctrl+Shift+R"}));
        QCOMPARE(labelTexts(*actions[2]), (QStringList{"Back to operation overview",
                                                       "Return to the detail view for Inspect Cluster Health",
                                                       "Ctrl+Shift+W"}));
        QVERIFY(surface->findChildren<QShortcut *>().size() == 1); // the stop key of a running run only
        // The first action does nothing: the settled run stays on the surface.
        static_cast<QPushButton *>(actions[0])->click();
        QCoreApplication::processEvents();
        QCOMPARE(f.store->runStatus().kind, OperationRunStatus::Kind::settled);
        QVERIFY(centreAs<OperationRunSurfaceView>(view));
        // The feed is one framed list: the rows are cut to its rounded corners, which show the
        // page, and its hairline is drawn over them.
        auto *feed = surface->findChild<QWidget *>("findingsFeed");
        QVERIFY(feed);
        const QImage page = surface->widget()->grab().toImage();
        const QPoint topLeft = feed->mapTo(surface->widget(), QPoint(0, 0));
        const QPoint bottomRight = feed->mapTo(surface->widget(), QPoint(feed->width() - 1, feed->height() - 1));
        QCOMPARE(page.pixelColor(topLeft).name().toUpper(), "#191A1B");
        QCOMPARE(page.pixelColor(bottomRight).name().toUpper(), "#191A1B");
        const QColor topEdge = page.pixelColor(topLeft + QPoint(feed->width() / 2, 0));
        QVERIFY2(topEdge.name().toUpper() != "#252525" && topEdge.name().toUpper() != "#191A1B",
                 qPrintable(topEdge.name()));
        // A message takes at most two lines, the row growing to them.
        view.resize(760, 820);
        QTRY_VERIFY(std::ranges::any_of(surface->findChildren<FittedLabel *>("findingMessage"),
                                        [](FittedLabel *m) { return m->text().contains('\n'); }));
        const QList<FittedLabel *> messages = surface->findChildren<FittedLabel *>("findingMessage");
        QVERIFY(std::ranges::all_of(messages, [](FittedLabel *m) { return m->text().count('\n') <= 1; }));
        QTRY_VERIFY(std::ranges::all_of(messages, [](FittedLabel *m) {
            const int lines = m->text().count('\n') + 1;
            return m->height() >= lines * m->fontMetrics().lineSpacing()
                && m->parentWidget()->height() >= m->geometry().bottom() + 10;
        }));
        saveShot(view, "automation-run-findings-narrow");
        for (const QSize size : {QSize(1000, 650), QSize(1600, 1000)}) {
            view.resize(size);
            QTest::qWait(30);
            saveShot(view, QString("automation-run-findings-%1x%2").arg(size.width()).arg(size.height()));
        }
        view.resize(1280, 820);

        // Run again: the old findings fade out where they stood while the run starts afresh.
        surface->findChild<QPushButton *>("nextAction1")->click();
        QTRY_COMPARE(surface->widget()->findChildren<QLabel *>("motionFadeOut", Qt::FindDirectChildrenOnly).size(), 8);
        QTRY_VERIFY(f.settled() && !findingRows(*surface).isEmpty());
        QCoreApplication::processEvents();

        view.centre()->findChild<QPushButton *>("nextAction2")->click();
        QTRY_VERIFY(centreAs<AutomationOperationDetailView>(view));
        QTRY_VERIFY(labelTexts(view).contains("completed with findings"));
        // The page holds its header and its recent runs: the preflight checks are the inspector's.
        const QStringList detail = labelTexts(*view.centre());
        QVERIFY2(detail.contains("RECENT RUNS") && !detail.contains("PREFLIGHT"), qPrintable(detail.join('|')));
        // The runs' rows are cut to the list's rounded corners, under its hairline.
        auto *recent = view.centre()->findChild<QWidget *>("recentRuns");
        QVERIFY(recent);
        QVERIFY(!recent->mask().isEmpty() && !recent->mask().contains(QPoint(0, 0)));
        QVERIFY(HairlineOutline::of(recent));
        saveShot(view, "automation-detail");

        // Back on the landing page the recommended operation counts both runs.
        f.store->selectOperation(std::nullopt);
        QTRY_VERIFY(centreAs<AutomationLandingView>(view));
        QTRY_VERIFY2(std::ranges::any_of(labelTexts(view), [](const QString &t) { return t.endsWith(" over 2 runs"); }),
                     qPrintable(labelTexts(view).join('|')));
        QCOMPARE(view.centre()->findChild<QLabel *>("recommendationReason")->text(), "1 critical finding from last run");
    }

    // The page lists the six newest runs and counts them all, a run still going without a
    // duration; the accent strip runs across the
    // whole page, red for production; each run's actor sits in a box 70 points wide; the
    // summary's lines stand 3 points further apart than the font's.
    void detailListsTheNewestRunsAndCountsAll()
    {
        AutomationFixture f;
        const Operation inspection = f.inspection();
        QJsonArray runs;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (int i = 0; i < 8; ++i) {
            OperationRun run;
            run.id = QUuid::createUuid();
            run.operationID = inspection.id;
            run.startedAt = now.addSecs(-3600 * (i + 2));
            if (i != 1) // still running: no duration at the row's end
                run.finishedAt = run.startedAt.addSecs(12);
            run.result = i % 2 ? OperationRun::Result::succeeded : OperationRun::Result::partial;
            run.warningFindings = i % 2 ? 0 : 2;
            run.actor = i == 0 ? "dorvel.with.a.long.name@example.org" : "dorvel";
            runs.append(run.toJson());
        }
        QFile history(f.dir.filePath("automation-runs.json"));
        QVERIFY(history.open(QIODevice::WriteOnly));
        history.write(QJsonDocument(QJsonObject{{"runs", runs}}).toJson());
        history.close();
        f.makeStore();
        QCOMPARE(f.inspection().id, inspection.id);
        AutomationOperationDetailView page(f.inspection(), *f.store);
        page.resize(1600, 1000);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(labelTexts(page).contains("8 total"));
        const QList<QLabel *> actors = page.findChildren<QLabel *>("runActor");
        QCOMPARE(actors.size(), 6);
        QCOMPARE(labelTexts(page).count("dorvel"), 5);
        QCOMPARE(labelTexts(page).count("2h ago"), 1);
        QVERIFY(labelTexts(page).contains("7h ago"));
        QVERIFY(!labelTexts(page).contains("8h ago"));
        QCOMPARE(page.findChildren<QLabel *>("runDuration").size(), 5); // each finished run ends with its duration
        QVERIFY(labelTexts(page).count("12s") >= 5);
        for (QLabel *label : page.findChildren<QLabel *>())
            if (label->text() == "RECENT RUNS")
                QVERIFY(qAbs(label->font().letterSpacing() - 0.6) < 0.02);
        for (QLabel *actor : actors)
            QCOMPARE(actor->width(), 70);
        // The target chip's text is in the chips' size, below the row texts'.
        QCOMPARE(page.findChild<QLabel *>("targetLabel")->font().pixelSize(), 10);
        // The Run label is 13 points in the regular weight.
        const QFont runFont = page.findChild<QPushButton *>("runButton")->font();
        QCOMPARE(runFont.pixelSize(), 13);
        QCOMPARE(runFont.weight(), QFont::Normal);
        QCOMPARE(actors.first()->font().pixelSize(), 11);
        QVERIFY(actors.first()->text().endsWith("…"));

        QWidget *strip = page.findChild<QWidget *>("topStrip");
        QCOMPARE(strip->height(), 2);
        QCOMPARE(strip->width(), page.viewport()->width());
        QVERIFY(strip->width() > 880);
        QCOMPARE(strip->grab().toImage().pixelColor(strip->width() - 2, 1).name(), "#f87171");

        auto *summary = page.findChild<QLabel *>("summary");
        QLabel plain(f.inspection().summary);
        plain.setFont(summary->font());
        plain.setWordWrap(true);
        const int lines = plain.heightForWidth(220) / plain.fontMetrics().lineSpacing();
        QVERIFY(lines >= 2);
        QVERIFY2(summary->heightForWidth(220) - plain.heightForWidth(220) >= 3 * (lines - 1),
                 qPrintable(QString::number(summary->heightForWidth(220) - plain.heightForWidth(220))));
        saveShot(page, "automation-detail-runs-1600x1000");
        page.resize(1000, 650);
        QTest::qWait(20);
        saveShot(page, "automation-detail-runs-1000x650");
    }

    // Each row's findings cell: a red chip for critical findings, an amber one for warnings,
    // "all healthy" when neither (a stopped run too); a run started a moment ago reads
    // "just now" and one still going has no duration.
    void detailRowsShowFindingsAndResult()
    {
        AutomationFixture f;
        const Operation inspection = f.inspection();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        struct Given {
            OperationRun::Result result;
            int critical, warning, startedSecondsAgo;
            bool finished;
        };
        QJsonArray runs;
        for (const Given &given : {Given{OperationRun::Result::cancelled, 0, 0, 2, true},
                                   Given{OperationRun::Result::partial, 1, 2, 7200, true},
                                   Given{OperationRun::Result::failed, 0, 0, 86400, false},
                                   Given{OperationRun::Result::partial, 0, 3, 2 * 86400, true}}) {
            OperationRun run;
            run.id = QUuid::createUuid();
            run.operationID = inspection.id;
            run.startedAt = now.addSecs(-given.startedSecondsAgo);
            if (given.finished)
                run.finishedAt = run.startedAt.addSecs(1);
            run.result = given.result;
            run.criticalFindings = given.critical;
            run.warningFindings = given.warning;
            run.healthyFindings = 5; // never counted on the page
            run.actor = "dorvel";
            runs.append(run.toJson());
        }
        QFile history(f.dir.filePath("automation-runs.json"));
        QVERIFY(history.open(QIODevice::WriteOnly));
        history.write(QJsonDocument(QJsonObject{{"runs", runs}}).toJson());
        history.close();
        f.makeStore();
        AutomationOperationDetailView page(f.inspection(), *f.store);
        page.resize(1280, 820);
        page.show();
        const QStringList texts = labelTexts(page);
        QVERIFY2(texts.contains("just now") && texts.contains("2h ago") && texts.contains("1d ago"),
                 qPrintable(texts.join('|')));
        QCOMPARE(texts.count("stopped"), 1);
        QCOMPARE(texts.count("failed"), 1);
        QCOMPARE(texts.count("completed with findings"), 2);
        QCOMPARE(texts.count("all healthy"), 2); // the stopped and the failed run
        QVERIFY(!texts.contains("5"));
        QCOMPARE(page.findChildren<QLabel *>("runDuration").size(), 3);
        const auto colourOf = [&page](const QString &text) {
            QStringList colours;
            for (const QLabel *label : page.findChildren<QLabel *>())
                if (label->text() == text)
                    colours << label->styleSheet().section(u';', 0, 0);
            return colours;
        };
        QCOMPARE(colourOf("1"), QStringList{"color: rgba(248,113,113,1)"});
        QCOMPARE(colourOf("2"), QStringList{"color: rgba(245,158,11,1)"});
        QCOMPARE(colourOf("3"), QStringList{"color: rgba(245,158,11,1)"});
        QCOMPARE(colourOf("stopped"), QStringList{"color: rgba(160,160,160,1)"});
        QCOMPARE(colourOf("all healthy"), (QStringList{"color: rgba(52,211,153,1)", "color: rgba(52,211,153,1)"}));
    }

    // Stop settles the run as cancelled at once; the status line says so and Stop is gone.
    // A changing operation whose change could not be opened says why on its page.
    void refusedChangeSaysWhy()
    {
        AutomationFixture f;
        AutomationOperationStore::Options options;
        options.changeReview = [](const PlannedOperation &) -> std::optional<QString> {
            return QStringLiteral("The cluster prod-eu-1 is no longer saved.");
        };
        AutomationOperationStore store(f.kubernetes, options);
        Operation restart;
        restart.id = QUuid::createUuid();
        restart.title = QStringLiteral("Restart web");
        restart.verb = OperationVerb::restart;
        restart.domain = OperationDomain::operationsIncident;
        restart.iconName = QStringLiteral("arrow.clockwise");
        restart.target = OperationTarget::workload(f.record.id, QStringLiteral("prod-eu-1"), QStringLiteral("shop"),
                                                   QStringLiteral("web"), QStringLiteral("Deployment"));
        restart.environment = {f.record.id, QStringLiteral("prod-eu-1"), EnvironmentRiskTier::production};
        AutomationOperationDetailView page(restart, store);
        page.resize(1000, 650);
        page.show();
        QVERIFY(!page.findChild<QLabel *>("planningProblem"));
        page.findChild<QPushButton *>("runButton")->click();
        QLabel *problem = nullptr;
        QTRY_VERIFY((problem = page.findChild<QLabel *>("planningProblem")) && problem->isVisible());
        QCOMPARE(problem->text(), "The cluster prod-eu-1 is no longer saved.");
        QCOMPARE(store.planningProblem(), std::optional<QString>("The cluster prod-eu-1 is no longer saved."));
        saveShot(page, "automation-change-refused");
    }

    // Before a run the surface has no status line; the header names the investigation, the
    // target and its environment, whose colour also fills the strip along the top.
    void idleSurfaceShowsTheHeader_data()
    {
        QTest::addColumn<int>("tier");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("colour");
        QTest::newRow("production") << int(EnvironmentRiskTier::production) << "PROD" << "#F87171";
        QTest::newRow("staging") << int(EnvironmentRiskTier::staging) << "STG" << "#F59E0B";
        QTest::newRow("development") << int(EnvironmentRiskTier::development) << "DEV" << "#34D399";
    }
    void idleSurfaceShowsTheHeader()
    {
        QFETCH(int, tier);
        QFETCH(QString, badge);
        QFETCH(QString, colour);
        AutomationFixture f;
        Operation operation = f.inspection();
        operation.environment.riskTier = EnvironmentRiskTier(tier);
        OperationRunSurfaceView surface(operation, *f.store);
        surface.resize(900, 600);
        surface.show();
        QVERIFY(QTest::qWaitForWindowExposed(&surface));
        const QStringList texts = labelTexts(surface);
        QCOMPARE(texts.mid(0, 6), (QStringList{"Cluster Health Investigation", "prod-eu-1", "\u00b7", badge, "\u00b7",
                                               "authored by kavet"}));
        QVERIFY(!surface.findChild<QPushButton *>("stopButton"));
        QVERIFY(!surface.findChild<QLabel *>("stopwatch"));
        auto *strip = surface.findChild<QWidget *>("environmentStrip");
        QVERIFY(strip);
        QCOMPARE(strip->height(), 4);
        QCOMPARE(strip->grab().toImage().pixelColor(2, 2).name().toUpper(), colour);
    }

    // The same operation handed on after its environment moved to another tier: the strip
    // follows the badge instead of keeping the colour the surface was made with.
    void surfaceFollowsAMovedEnvironment()
    {
        AutomationFixture f;
        Operation operation = f.inspection();
        operation.environment.riskTier = EnvironmentRiskTier::development;
        OperationRunSurfaceView surface(operation, *f.store);
        surface.resize(900, 600);
        surface.show();
        QVERIFY(QTest::qWaitForWindowExposed(&surface));
        operation.environment.riskTier = EnvironmentRiskTier::production;
        surface.setOperation(operation);
        QTRY_VERIFY(labelTexts(surface).contains("PROD"));
        auto *strip = surface.findChild<QWidget *>("environmentStrip");
        QVERIFY(strip);
        QCOMPARE(strip->grab().toImage().pixelColor(2, 2).name().toUpper(), "#F87171");
    }

    void stopShowsTheStoppedRun()
    {
        AutomationFixture f;
        OperationRunSurfaceView surface(f.inspection(), *f.store);
        surface.resize(900, 600);
        f.store->startRun(f.inspection());
        QCoreApplication::processEvents();
        QPushButton *stop = surface.findChild<QPushButton *>("stopButton");
        QVERIFY(stop);
        QCOMPARE(stop->toolTip(), "Stop (Ctrl+Shift+.)");
        // Nothing received yet: the separator stands alone, a zero count shows no chip.
        QCOMPARE(labelTexts(*surface.findChild<QWidget *>("progressRow")),
                 (QStringList{"0 probes complete so far", "\u00b7"}));
        QVERIFY(labelTexts(surface).contains("Listening for findings…"));
        stop->click();
        QCoreApplication::processEvents();
        QVERIFY(!surface.findChild<QPushButton *>("stopButton"));
        const QStringList texts = labelTexts(surface);
        QVERIFY(texts.contains("Inspect stopped at prod-eu-1"));
        QVERIFY(texts.contains("0 probes completed"));
        QVERIFY(std::ranges::any_of(texts, [](const QString &t) { return t.startsWith("Inspection stopped at 0 of 8 checks"); }));
        // The next actions are cut to the list's rounded corners, under a faint hairline: the
        // page shows at a corner where the first row's fill would stand.
        QWidget *actions = surface.findChild<QWidget *>("nextActions");
        QVERIFY(actions);
        QVERIFY(HairlineOutline::of(actions));
        QCOMPARE(HairlineOutline::of(actions)->color(), QColor::fromRgbF(0x34 / 255.0, 0x37 / 255.0, 0x3F / 255.0, 0.4));
        const QImage page = surface.widget()->grab().toImage();
        const QPoint corner = actions->mapTo(surface.widget(), QPoint(0, 0));
        QCOMPARE(page.pixelColor(corner).name(), page.pixelColor(corner - QPoint(4, 4)).name());
        QCOMPARE(page.pixelColor(corner + QPoint(12, 12)).name(), "#252525");
        saveShot(surface, "automation-run-stopped");
    }

    // Ctrl+Shift+. stops the run only while it runs: once the run has settled the key is no
    // longer the surface's, and the window's other use of it (leaving a modal) gets it alone.
    void stopKeyGoesWithTheRunningRun()
    {
        AutomationFixture f;
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *surface = new OperationRunSurfaceView(f.inspection(), *f.store, &window);
        column->addWidget(surface);
        int others = 0;
        auto *other = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+.")), &window);
        other->setContext(Qt::WindowShortcut);
        connect(other, &QShortcut::activated, &window, [&others] { ++others; });
        window.resize(1000, 650);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        f.store->startRun(f.inspection());
        f.store->stop();
        QTRY_VERIFY(surface->findChild<QWidget *>("stopPlaceholder"));
        QTest::keyClick(&window, Qt::Key_Period, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(others, 1);
    }

    // The status line's texts stand on one baseline, running and settled: the title, the
    // stopwatch (then the duration) and the Stop button's text.
    void statusLineTextsShareABaseline()
    {
        AutomationFixture f;
        OperationRunSurfaceView surface(f.inspection(), *f.store);
        surface.resize(1000, 650);
        surface.show();
        QVERIFY(QTest::qWaitForWindowExposed(&surface));
        const auto baselineOf = [&surface](QWidget *widget) {
            const QFontMetrics metrics(widget->font());
            return widget->mapTo(&surface, QPoint(0, 0)).y() + (widget->height() - metrics.height()) / 2
                 + metrics.ascent();
        };
        f.store->startRun(f.inspection());
        QTRY_VERIFY(surface.findChild<QPushButton *>("stopButton"));
        QTRY_VERIFY(surface.findChild<QLabel *>("statusTitle")->isVisible());
        const int title = baselineOf(surface.findChild<QLabel *>("statusTitle"));
        QVERIFY(std::abs(baselineOf(surface.findChild<QLabel *>("stopwatch")) - title) <= 1);
        QVERIFY(std::abs(baselineOf(surface.findChild<QPushButton *>("stopButton")) - title) <= 1);
        saveShot(surface, "automation-run-running-1000x650");
        f.store->stop();
        QTRY_VERIFY(surface.findChild<QLabel *>("settledDuration"));
        QTRY_VERIFY(surface.findChild<QLabel *>("settledDuration")->isVisible());
        QVERIFY(std::abs(baselineOf(surface.findChild<QLabel *>("settledDuration"))
                         - baselineOf(surface.findChild<QLabel *>("statusTitle")))
                <= 1);
        saveShot(surface, "automation-run-stopped-1000x650");
    }

    // A cluster that does not answer fails the run, and the title says where it halted.
    void failedRunSaysWhereItHalted()
    {
        AutomationFixture f;
        f.params.serverURL.setPort(closedPort());
        OperationRunSurfaceView surface(f.inspection(), *f.store);
        surface.resize(900, 600);
        f.store->startRun(f.inspection());
        QVERIFY(f.waitSettled());
        QCoreApplication::processEvents();
        const QStringList texts = labelTexts(surface);
        QVERIFY2(texts.contains("Inspected \u2014 halted on prod-eu-1"), qPrintable(texts.join(" | ")));
        QVERIFY(std::ranges::any_of(texts, [](const QString &t) { return t.startsWith("Inspection halted \u00b7 "); }));
    }

    // The detail page shows the selected operation as it stands now: renaming its cluster
    // renames the page's target without a new selection.
    void detailFollowsTheChangedOperation()
    {
        AutomationFixture f;
        UserDefaults defaults(f.dir.filePath(QStringLiteral("defaults.conf")));
        AutomationWorkspaceView view(*f.store, defaults);
        view.resize(1000, 650);
        f.store->selectOperation(f.inspection().id);
        QVERIFY(centreAs<AutomationOperationDetailView>(view));
        QCOMPARE(view.centre()->findChild<QLabel *>("targetLabel")->text(), f.inspection().target.label());
        f.record.nickname = QStringLiteral("eu-primary");
        f.kubernetes.setClusters({f.record});
        QCOMPARE(f.store->selectedOperation()->target.label(), f.inspection().target.label());
        QVERIFY(f.inspection().target.label().contains("eu-primary"));
        QTRY_COMPARE(centreAs<AutomationOperationDetailView>(view)->findChild<QLabel *>("targetLabel")->text(),
                     f.inspection().target.label());

        // The run surface keeps its settled run and names the cluster by its new name.
        f.store->startRun(f.inspection());
        QVERIFY(f.waitSettled());
        QPointer<OperationRunSurfaceView> surface = centreAs<OperationRunSurfaceView>(view);
        QVERIFY(surface);
        f.record.nickname = QStringLiteral("eu-main");
        f.kubernetes.setClusters({f.record});
        QTRY_VERIFY2(labelTexts(*surface).contains(f.inspection().target.label()),
                     qPrintable(labelTexts(*surface).join('|')));
        QCOMPARE(centreAs<OperationRunSurfaceView>(view), surface.data());
        QVERIFY(f.settled());
    }

    // The inspector's visibility is stored and survives a new view; the toggle says what it does.
    void inspectorToggleIsStored()
    {
        AutomationFixture f;
        UserDefaults defaults(f.dir.filePath(QStringLiteral("defaults.conf")));
        {
            AutomationWorkspaceView view(*f.store, defaults);
            QVERIFY(view.inspectorVisible());
            auto *toggle = view.findChild<QPushButton *>("inspectorToggle");
            QCOMPARE(toggle->toolTip(), "Hide Inspector (Ctrl+Alt+B)");
            // The 11-point symbol in its 22-point box, 8 points in from the centre's top trailing corner.
            QCOMPARE(toggle->iconSize(), QSize(11, 11));
            QCOMPARE(toggle->size(), QSize(22, 22));
            // Its outline is the half-point hairline at 40 %, on the box's 4-point corners; no
            // whole-pixel border of the style sheet.
            const HairlineOutline *outline = HairlineOutline::of(toggle);
            QVERIFY(outline);
            QCOMPARE(outline->color(), QColor(0x34, 0x37, 0x3F, 102));
            QCOMPARE(outline->cornerRadius(), 4.0);
            QVERIFY(!toggle->styleSheet().contains(QStringLiteral("solid")));
            // The symbol's colour says which way the toggle goes: bright while the inspector shows.
            const auto symbolColour = [toggle] {
                const QImage image = toggle->icon().pixmap(toggle->iconSize()).toImage();
                QColor densest(Qt::transparent);
                for (int y = 0; y < image.height(); ++y)
                    for (int x = 0; x < image.width(); ++x)
                        if (const QColor c = image.pixelColor(x, y); c.alpha() > densest.alpha())
                            densest = c;
                // An edge pixel comes back from its premultiplied store within a unit or two.
                return densest;
            };
            const auto near = [](const QColor &shown, const QColor &expected) {
                return std::abs(shown.red() - expected.red()) <= 2 && std::abs(shown.green() - expected.green()) <= 2
                    && std::abs(shown.blue() - expected.blue()) <= 2;
            };
            QVERIFY2(near(symbolColour(), QColor(0xE8, 0xE8, 0xE8)), qPrintable(symbolColour().name()));
            view.resize(1000, 650);
            view.show();
            QVERIFY(QTest::qWaitForWindowExposed(&view));
            QTRY_COMPARE(toggle->geometry().topRight() + QPoint(1, 0),
                         QPoint(toggle->parentWidget()->width() - 8, 8));
            saveShot(view, "automation-inspector-toggle");
            saveShot(toggle->grab().toImage().scaled(176, 176), "automation-inspector-toggle-zoomed");
            view.hide();
            view.toggleInspector();
            QCOMPARE(toggle->toolTip(), "Show Inspector (Ctrl+Alt+B)");
            QVERIFY2(near(symbolColour(), QColor(0xA0, 0xA0, 0xA0)), qPrintable(symbolColour().name()));
            QVERIFY(!view.findChild<AutomationOperationInspectorView *>());
        }
        AutomationWorkspaceView again(*f.store, defaults);
        QVERIFY(!again.inspectorVisible());
        again.toggleInspector();
        QCOMPARE(defaults.boolValue(QString::fromLatin1(AutomationWorkspaceView::inspectorVisibleKey)), true);

        // Hidden on its history tab and shown again, on screen and before it has slid out, the
        // inspector opens on its overview tab.
        again.resize(1000, 650);
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        using Tab = AutomationOperationInspectorView::InspectorTab;
        QTRY_VERIFY(again.findChild<AutomationOperationInspectorView *>());
        again.findChild<AutomationOperationInspectorView *>()->setTab(Tab::history);
        again.toggleInspector();
        again.toggleInspector();
        QTRY_COMPARE(again.findChildren<AutomationOperationInspectorView *>().size(), 1);
        QCOMPARE(again.findChild<AutomationOperationInspectorView *>()->tab(), Tab::overview);
        again.findChild<AutomationOperationInspectorView *>()->setTab(Tab::history);
        again.toggleInspector();
        QTRY_VERIFY(!again.findChild<AutomationOperationInspectorView *>());
        // Slid out on screen, the centre takes the whole width and the toggle its new corner.
        auto *toggle = again.findChild<QPushButton *>("inspectorToggle");
        QTRY_COMPARE(toggle->parentWidget()->width(), again.width());
        QTRY_COMPARE(toggle->geometry().topRight() + QPoint(1, 0), QPoint(again.width() - 8, 8));
        again.toggleInspector();
        QCOMPARE(again.findChild<AutomationOperationInspectorView *>()->tab(), Tab::overview);
    }

    // The recommendation card reads the newest run: its reason, when it started, the runs over
    // all runs and its own duration after "median " (left out with its dot while it has not
    // finished), and the pill naming the verb; the pinned card's line has no " runs".
    void recommendationCardReadsTheNewestRun()
    {
        using R = OperationRun::Result;
        for (const bool finished : {true, false}) {
            AutomationFixture f;
            const Operation op = f.inspection();
            seedRuns(f, {pastRun(op, R::partial, 120, finished ? std::optional(12) : std::nullopt, 1, 2),
                         pastRun(op, R::partial, 60 * 24, 12, 0, 2), pastRun(op, R::succeeded, 60 * 48, 11)});
            AutomationLandingView landing(*f.store);
            landing.resize(1000, 650);
            landing.show();
            QPushButton *card = nullptr;
            QTRY_VERIFY((card = landing.findChild<QPushButton *>("recommendationCard")) != nullptr);
            QStringList expected{"1 critical finding from last run", op.title, op.target.label(), "Last run 2h ago",
                                 "\u00b7", "1/3 \u2713 over 3 runs"};
            if (finished)
                expected << "\u00b7" << "median 12s";
            QCOMPARE(labelTexts(*card), expected);
            QPushButton *pill = card->findChild<QPushButton *>();
            QVERIFY(pill);
            QCOMPARE(pill->text(), "Run Inspect \u25b8");
            // The card is the one button: Tab does not stop on the pill inside it.
            QCOMPARE(pill->focusPolicy(), Qt::NoFocus);
            auto *pinned = landing.findChild<QPushButton *>("pinnedCard");
            QVERIFY(pinned);
            QVERIFY2(labelTexts(*pinned).contains("1/3 \u2713 over 3 \u00b7 last 2h ago"),
                     qPrintable(labelTexts(*pinned).join('|')));
            if (finished) {
                QCoreApplication::processEvents();
                saveShot(landing, "automation-landing-recommendation");
            }
        }
    }

    // The landing's cards and pill are edged with lines thinner than a pixel: drawn one pixel
    // wide, each is as faint as its width (0.6 on the recommendation card, 0.5 on a pinned card,
    // 0.8 on the pill) makes it.
    void landingEdgesAreAsThinAsTheirWidths()
    {
        using R = OperationRun::Result;
        AutomationFixture f;
        const Operation op = f.inspection();
        seedRuns(f, {pastRun(op, R::partial, 120, 12, 1, 2)});
        AutomationLandingView landing(*f.store);
        landing.resize(1000, 650);
        landing.show();
        QPushButton *recommendation = nullptr;
        QTRY_VERIFY((recommendation = landing.findChild<QPushButton *>("recommendationCard")) != nullptr);
        QCoreApplication::processEvents();
        const QImage page = landing.grab().toImage();
        const auto over = [](const QColor &top, double alpha, const QColor &under) {
            const auto mix = [alpha](int a, int b) { return int(std::lround(a * alpha + b * (1 - alpha))); };
            return QColor(mix(top.red(), under.red()), mix(top.green(), under.green()), mix(top.blue(), under.blue()));
        };
        const auto near = [](const QColor &a, const QColor &b) {
            return qAbs(a.red() - b.red()) <= 2 && qAbs(a.green() - b.green()) <= 2 && qAbs(a.blue() - b.blue()) <= 2;
        };
        // The left edge of a widget, half way down.
        const auto edge = [&](QWidget *w) {
            return page.pixelColor(w->mapTo(&landing, QPoint(0, w->height() / 2)));
        };
        const QColor background(0x19, 0x1A, 0x1B), hairline(0x34, 0x37, 0x3F), amber(0xF5, 0x9E, 0x0B);
        const struct {
            QWidget *widget;
            QColor expected;
        } cases[]{
            {recommendation, over(hairline, 0.5 * 0.6, background)},
            {landing.findChild<QPushButton *>("pinnedCard"), over(hairline, 0.4 * 0.5, background)},
            // The pill's fill reaches the middle of its edge's pixel.
            {recommendation->findChild<QPushButton *>(), over(amber, 0.6 * 0.8, over(amber, 0.22 * 0.5, background))},
        };
        for (const auto &c : cases) {
            QVERIFY(c.widget);
            QVERIFY2(near(edge(c.widget), c.expected),
                     qPrintable(edge(c.widget).name() + QStringLiteral(" != ") + c.expected.name()));
        }
    }

    // A pinned card stays 240 wide: a long cluster name wraps inside it, all of it shown, rather
    // than being cut at the card's edge.
    void pinnedCardWrapsALongTarget()
    {
        AutomationFixture f;
        const QString name = QStringLiteral("arn:aws:eks:eu-west-1:123456789012:cluster/payments-production-blue");
        f.record.nickname = name;
        f.kubernetes.setClusters({f.record});
        f.makeStore();
        AutomationLandingView landing(*f.store);
        landing.resize(1000, 650);
        landing.show();
        auto *pinned = landing.findChild<QPushButton *>("pinnedCard");
        QVERIFY(pinned);
        QCoreApplication::processEvents();
        QLabel *target = nullptr;
        for (QLabel *label : pinned->findChildren<QLabel *>())
            if (label->text() == name)
                target = label;
        QVERIFY(target);
        QCOMPARE(pinned->width(), 240);
        QVERIFY(target->mapTo(pinned, QPoint(target->width(), 0)).x() <= 240 - 12);
        QVERIFY2(target->minimumSizeHint().width() <= target->width(),
                 qPrintable(QString::number(target->minimumSizeHint().width())));
        QVERIFY(target->height() >= target->heightForWidth(target->width()));
        saveShot(landing, "automation-landing-long-target");
    }

    // With no operation at all the all-clear card holds its badge and its one line, nothing about
    // a sweep.
    void allClearOfAnEmptyCatalog()
    {
        AutomationFixture f;
        f.kubernetes.setClusters({});
        QTRY_VERIFY(f.store->operations().isEmpty());
        AutomationLandingView landing(*f.store);
        landing.resize(1000, 650);
        landing.show();
        const QStringList texts = labelTexts(landing);
        QVERIFY2(texts.contains("No active findings across cluster components."), qPrintable(texts.join('|')));
        const qsizetype allClear = texts.indexOf("ALL CLEAR");
        QVERIFY(allClear >= 0);
        QCOMPARE(texts.at(allClear + 1), "No active findings across cluster components.");
        QCOMPARE(texts.at(allClear + 2), "IN FLIGHT");
        QVERIFY(!landing.findChild<QPushButton *>("sweepButton"));
        QVERIFY(qAbs(landing.findChild<QLabel *>("allClear")->font().letterSpacing() - 0.6) < 0.02);
    }

    // Beside the inspector in a 1000-point window the dashboard has some 360 points: it scrolls
    // up and down only, its long lines wrapping instead of running off to the side.
    void narrowLandingScrollsOnlyDown()
    {
        AutomationFixture f;
        f.kubernetes.setClusters({});
        QTRY_VERIFY(f.store->operations().isEmpty());
        AutomationLandingView landing(*f.store);
        landing.resize(360, 650);
        landing.show();
        // Laid out, the page is exactly as wide as the view.
        QTRY_COMPARE(landing.widget()->width(), landing.viewport()->width());
        QCOMPARE(landing.horizontalScrollBar()->maximum(), 0);
        for (const char *line :
             {"No active findings across cluster components.", "Pin operations from their detail view to surface them here."}) {
            QLabel *label = nullptr;
            for (QLabel *candidate : landing.findChildren<QLabel *>())
                if (candidate->text() == QLatin1StringView(line))
                    label = candidate;
            QVERIFY2(label, line);
            QVERIFY2(label->mapTo(&landing, QPoint(label->width(), 0)).x() <= 360 - 28, line);
            // The whole text shows, on as many lines as it takes.
            QVERIFY2(label->minimumSizeHint().width() <= label->width(), line);
            QTRY_VERIFY2(label->heightForWidth(label->width()) <= label->height(), line);
        }
    }

    // The open-issues row: the chips and "→ Issues" sit at the column's right edge 12 apart,
    // each count 5 right of its dot.
    void openIssuesRowSitsAtTheRight()
    {
        AutomationFixture f;
        AutomationLandingView landing(*f.store);
        landing.resize(1000, 650);
        landing.show();
        const auto find = [&landing](const QRegularExpression &pattern) {
            for (QLabel *label : landing.findChildren<QLabel *>())
                if (pattern.match(label->text()).hasMatch())
                    return label;
            return static_cast<QLabel *>(nullptr);
        };
        QLabel *critical = nullptr, *warning = nullptr, *issues = nullptr;
        QTRY_VERIFY((critical = find(QRegularExpression(QStringLiteral("^\\d+ critical$")))) != nullptr);
        QVERIFY(warning = find(QRegularExpression(QStringLiteral("^\\d+ warning$"))));
        QVERIFY(issues = find(QRegularExpression(QStringLiteral("^\u2192 Issues$"))));
        QCoreApplication::processEvents();
        const auto left = [&landing](QWidget *w) { return w->mapTo(&landing, QPoint(0, 0)).x(); };
        const auto right = [&landing](QWidget *w) { return w->mapTo(&landing, QPoint(w->width(), 0)).x(); };
        const int middle = critical->mapTo(&landing, critical->rect().center()).y();
        QList<QLabel *> dots;
        for (QLabel *label : landing.findChildren<QLabel *>())
            if (!label->pixmap().isNull() && qAbs(label->mapTo(&landing, label->rect().center()).y() - middle) <= 3)
                dots.append(label);
        std::ranges::sort(dots, {}, left);
        QCOMPARE(dots.size(), 2);
        QCOMPARE(left(critical) - right(dots[0]), 5);
        QCOMPARE(left(dots[1]) - right(critical), 12);
        QCOMPARE(left(warning) - right(dots[1]), 5);
        QCOMPARE(left(issues) - right(warning), 12);
        QCOMPARE(right(issues), 880 - 28);
        saveShot(landing, "automation-landing-issues");
    }

    // The sweep button and the recommendation card select the first operation and run it; a
    // pinned card only selects it.
    void landingCardsSelectAndRun()
    {
        AutomationFixture f;
        f.server.server.upsert(crashLoopingPod("payments", "payments-api-0"));
        AutomationLandingView landing(*f.store);
        landing.resize(1000, 650);
        landing.show();
        const QUuid id = f.inspection().id;
        const auto click = [&landing](const char *name) {
            QPushButton *button = nullptr;
            if (!QTest::qWaitFor([&] { return (button = landing.findChild<QPushButton *>(name)) != nullptr; }))
                return false;
            QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() - 20, button->height() - 12));
            return true;
        };
        const struct {
            const char *control;
            bool runs;
        } cases[]{{"sweepButton", true}, {"recommendationCard", true}, {"pinnedCard", false}};
        qsizetype runs = 0;
        for (const auto &c : cases) {
            f.store->selectOperation(std::nullopt);
            QVERIFY2(click(c.control), c.control);
            QCOMPARE(f.store->selectedOperationID(), std::optional(id));
            QCOMPARE(f.store->runStatus().kind == OperationRunStatus::Kind::running, c.runs);
            if (c.runs) {
                ++runs;
                QVERIFY2(f.waitSettled(), c.control);
            }
            QCOMPARE(f.store->runs(id).size(), runs);
        }
    }

    // The landing page's in-flight row counts the run's time on its own, with no change from
    // the store to redraw it.
    void inFlightRowRunsItsClock()
    {
        AutomationFixture f;
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        f.params.serverURL.setPort(silent.serverPort());
        AutomationLandingView landing(*f.store);
        landing.resize(1000, 650);
        landing.show();
        f.store->startRun(f.inspection());
        QTRY_VERIFY(landing.findChild<QLabel *>("inFlightStarted"));
        const QPointer<QLabel> started = landing.findChild<QLabel *>("inFlightStarted");
        QCOMPARE(started->text(), "started 0s ago");
        QTRY_COMPARE_WITH_TIMEOUT(started ? started->text() : QString(), QString("started 2s ago"), 4000);
        f.store->stop();
        QVERIFY(f.waitSettled());
    }

    // The workspace's keys work from anywhere in its window, not only with the focus inside
    // it; the inspector slides out over its 0.18 s and is gone at the end.
    void keysWorkFromAnywhereInTheWindow()
    {
        AutomationFixture f;
        UserDefaults defaults(f.dir.filePath(QStringLiteral("defaults.conf")));
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *elsewhere = new QLineEdit(&window);
        column->addWidget(elsewhere);
        auto *view = new AutomationWorkspaceView(*f.store, defaults, &window);
        column->addWidget(view);
        window.resize(1000, 650);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        elsewhere->setFocus();
        QTRY_VERIFY(elsewhere->hasFocus());

        QTest::keyClick(elsewhere, Qt::Key_B, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(!view->inspectorVisible());
        QVERIFY(view->inspectorShown().isMoving());
        QCOMPARE(view->inspectorShown().motion().durationMs, 180);
        QCOMPARE(view->inspectorShown().motion().curve, Motion::Curve::easeInOut);
        QVERIFY(view->findChild<AutomationOperationInspectorView *>());
        QTRY_VERIFY(!view->findChild<AutomationOperationInspectorView *>());

        // A cluster that takes the connection and never answers keeps the run going.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        f.params.serverURL.setPort(silent.serverPort());
        f.store->selectOperation(f.inspection().id);
        QCoreApplication::processEvents();
        f.store->startRun(f.inspection());
        QTRY_VERIFY(view->findChild<QPushButton *>("stopButton") && view->findChild<QPushButton *>("stopButton")->isVisible());
        elsewhere->setFocus();
        QTest::keyClick(elsewhere, Qt::Key_Period, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(f.waitSettled());
        QCOMPARE(f.lastRun().result, OperationRun::Result::cancelled);
    }
};

OBRE_TEST(AutomationViewsTest)
#include "AutomationViewsTest.moc"
