// The live-run page over canned live states (running, waiting for confirmation, failed at its
// third step, cancelled, ended with warnings), the section's page that switches between the
// workbench and a run, the target picker over saved sessions and clusters, and the change
// timeline over a real coordinator.
#include "DrawnFontSize.h"
#include "AppStateHarness.h"
#include "RunbookFedRegistry.h"
#include "RunbookTestSupport.h"
#include "RunProgram.h"
#include "SaveShot.h"
#include "TestRegistry.h"

#include "appstate/AppState.h"
#include "kubernetes/store/KubernetesStore.h"
#include "logging/AuditLogStore.h"
#include "platform/UserDefaults.h"
#include "runbooks/execution/RunbookChangeCoordinator.h"
#include "runbooks/ui/ConfirmationSheet.h"
#include "runbooks/ui/RunbookLiveRunView.h"
#include "runbooks/ui/RunbookQuickOpen.h"
#include "runbooks/ui/RunbookStatusBar.h"
#include "platform/ui/ProgressArc.h"
#include "runbooks/ui/RunbookWorkbenchFrame.h"
#include "runbooks/ui/RunbookTargetPickerView.h"
#include "runbooks/ui/RunbookTargetsPanel.h"
#include "platform/ui/HairlineRule.h"
#include "kubernetes/ui/diagnostics/K8sProviderIcon.h"
#include "runbooks/ui/RunbookTimelinePane.h"
#include "runbooks/ui/RunbooksV2Root.h"
#include "runbooks/workbench/RunbookLiveRun.h"
#include "runbooks/workbench/RunbookTargetEntries.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QImage>
#include <QJsonDocument>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextLayout>
#include <QUrl>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

using S = RunbookStreamLine::Stream;

RunbookStreamLine streamed(S stream, const QString &text, const QUuid &stepId = {})
{
    RunbookStreamLine line;
    line.stream = stream;
    line.line = text;
    line.stepId = stepId;
    return line;
}

// Whether the widget is shown inside `root` (redrawn views hide what they replace).
bool shownIn(const QWidget *widget, const QWidget *root)
{
    for (const QWidget *w = widget; w && w != root; w = w->parentWidget())
        if (w->isHidden())
            return false;
    return true;
}

template<typename T = QWidget>
QList<T *> shown(const QWidget &root, const QString &name = {})
{
    QList<T *> out;
    for (T *w : root.findChildren<T *>(name))
        if (shownIn(w, &root))
            out << w;
    return out;
}

template<typename T = QWidget>
T *one(const QWidget &root, const QString &name)
{
    const QList<T *> found = shown<T>(root, name);
    return found.size() == 1 ? found.first() : nullptr;
}

QStringList labelTexts(const QWidget &root)
{
    QStringList out;
    for (const QLabel *label : shown<QLabel>(root))
        if (!label->text().isEmpty())
            out << label->text();
    return out;
}

QString labelOf(const QWidget &root, const QString &name)
{
    const QLabel *label = one<QLabel>(root, name);
    return label ? label->text() : u"<none: %1>"_s.arg(name);
}

QString chipValue(const QWidget &root, const QString &chip)
{
    const QWidget *box = one(root, chip);
    return box ? labelOf(*box, u"value"_s) : QString();
}

void shot(QWidget &widget, const QString &name)
{
    QTest::qWait(20); // replaced widgets go and the new ones lay out on the next turns of the loop
    saveShot(widget, name);
}

// A project on disk with three steps, the third being the one that fails.
struct ThreeStepProject {
    QTemporaryDir dir;
    RunbookProjectStore store{[this] { return std::optional<QString>(dir.filePath(u"Runbooks"_s)); }};
    RunbookProject project;
    RunbookPipeline pipeline;

    ThreeStepProject()
    {
        project = *store.createProject(u"Rolling restart"_s, {}, RunbookCategory::recovery, RunbookRiskLevel::disruptive,
                                       RunbookEnvironmentPolicy::allowedEverywhere, RunbookSource::custom);
        pipeline.steps << RunbookPipelineStep::make(u"check"_s, RunbookRuntime::bash, u"uptime"_s)
                       << RunbookPipelineStep::make(u"drain"_s, RunbookRuntime::bash, u"systemctl stop web"_s)
                       << RunbookPipelineStep::make(u"restart"_s, RunbookRuntime::bash,
                                                    u"sudo systemctl restart nginx\n"_s);
        if (!store.savePipeline(pipeline, project))
            qFatal("savePipeline failed");
        store.reload();
    }
    std::shared_ptr<RunbookExecutionState> run() const
    {
        return std::make_shared<RunbookExecutionState>(QUuid::createUuid(), project.id, project.metadata.name,
                                                        QDateTime::currentDateTimeUtc().addSecs(-120));
    }
};

// The three steps and `more` after them.
struct LongProject : ThreeStepProject {
    explicit LongProject(int more)
    {
        for (int i = 0; i < more; ++i)
            pipeline.steps << RunbookPipelineStep::make(u"step %1"_s.arg(i), RunbookRuntime::bash, u"true"_s);
        if (!store.savePipeline(pipeline, project))
            qFatal("savePipeline failed");
        store.reload();
    }
};

// The go-to-step palette of a long runbook, shown at 1000 × 650.
struct LongPalette {
    LongProject p;
    AppStateHarness harness;
    std::unique_ptr<AppState> app = harness.make();
    RunbookWorkspaceState workspace;
    QWidget host;
    RunbookQuickOpen palette{workspace, app->navigation(), p.store, &host};

    explicit LongPalette(int more)
        : p(more)
    {
        host.resize(1000, 650);
        host.show();
        workspace.setQuickOpenVisible(true);
    }
};

} // namespace

class RunbookLiveRunViewsTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        RunbookExecutionRegistry::Options options;
        m_registry = std::make_unique<RunbookExecutionRegistry>(options);
    }
    void cleanup() { m_registry.reset(); }

    // Before any target: the placeholder and zero counters; then targets in name order with
    // their progress, the first one focused, its result, chips and log as lines stream in.
    void runningRun()
    {
        ThreeStepProject p;
        auto run = p.run();
        int dismissed = 0;
        RunbookLiveRunView view(run, {m_registry.get(), &p.store, nullptr}, [&] { ++dismissed; });
        view.resize(980, 640);
        view.show();
        QVERIFY(one(view, u"warmingUp"_s));
        QCOMPARE(chipValue(view, u"targetsCounter"_s), u"0"_s);
        QCOMPARE(chipValue(view, u"doneCounter"_s), u"0"_s);
        QVERIFY(!one(view, u"failedCounter"_s));
        QVERIFY(labelTexts(view).contains(u"Targets will appear as they start."_s));

        const QUuid web = QUuid::createUuid(), db = QUuid::createUuid();
        run->beginTarget(web, u"web-1"_s, 3);
        view.refresh();
        QCOMPARE(view.focusedTargetId(), web);
        run->beginTarget(db, u"Db-primary"_s, 3);
        run->stepHandled(web, p.pipeline.steps[0].id);
        run->appendLine(web, streamed(S::echo, u"uptime"_s, p.pipeline.steps[1].id));
        run->appendLine(web, streamed(S::stdOut, u"stopping web"_s, p.pipeline.steps[1].id));
        run->stepHandled(db, p.pipeline.steps[0].id);
        run->stepHandled(db, p.pipeline.steps[1].id);
        run->stepHandled(db, p.pipeline.steps[2].id);
        run->endTarget(db, RunbookRunStatus::completed);
        QVERIFY(QTest::qWaitFor([&] { return one(view, u"targetsColumn"_s) && shown(view, u"targetRow"_s).size() == 2; }));
        QCOMPARE(view.focusedTargetId(), web); // a new target does not take a standing focus

        QStringList rows;
        for (QAbstractButton *row : shown<QAbstractButton>(view, u"targetRow"_s))
            rows << row->text() + u' ' + labelOf(*row, u"progressText"_s);
        QCOMPARE(rows, (QStringList{u"Db-primary 3/3"_s, u"web-1 1/3"_s}));
        QCOMPARE(chipValue(view, u"targetsCounter"_s), u"2"_s);
        QCOMPARE(chipValue(view, u"doneCounter"_s), u"1"_s);
        QCOMPARE(labelOf(view, u"detailProgress"_s), u"1 of 3 steps"_s);
        QCOMPARE(labelOf(view, u"headline"_s), u"Running"_s);
        QCOMPARE(chipValue(view, u"chip:STEP"_s), u"drain"_s); // the step its output comes from
        QCOMPARE(chipValue(view, u"chip:STDOUT"_s), u"1 line"_s);
        QVERIFY(!one(view, u"chip:STDERR"_s));
        QCOMPARE(labelOf(view, u"logCount"_s), u"2 lines"_s);
        QCOMPARE(labelOf(view, u"scriptFileName"_s), u"drain.sh"_s);
        QVERIFY(!one(view, u"scriptBox"_s));
        QTextEdit *log = view.logBox();
        QVERIFY(log);
        QCOMPARE(log->toPlainText(), u"$\tuptime\n\u00BB\tstopping web"_s);
        QVERIFY(labelOf(view, u"startedAt"_s).startsWith(u"started 2 minutes ago"_s));
        // Redrawn in place, with nothing else changed, the start still reads as past.
        view.refresh();
        QVERIFY(labelOf(view, u"startedAt"_s).startsWith(u"started 2 minutes ago"_s));
        shot(view, u"runbook-live-run"_s);

        // The log flag is one for the whole run: hidden for one target, hidden for the next.
        one<QAbstractButton>(view, u"logToggle"_s)->click();
        QVERIFY(!view.logBox());
        QTest::mouseClick(shown<QAbstractButton>(view, u"targetRow"_s).first(), Qt::LeftButton);
        QCOMPARE(view.focusedTargetId(), db);
        QVERIFY(!view.logBox());
        QCOMPARE(labelOf(view, u"headline"_s), u"Ran successfully"_s);
        // No output at all: "none" and the note.
        one<QAbstractButton>(view, u"logToggle"_s)->click();
        QCOMPARE(chipValue(view, u"chip:STDOUT"_s), u"none"_s);
        QCOMPARE(view.logBox()->toPlainText(), u"\uFFFC\tScript produced no stdout."_s);

        QTest::mouseClick(one<QAbstractButton>(view, u"backButton"_s), Qt::LeftButton);
        QCOMPARE(dismissed, 1);
    }

    // A focus on a target the run does not list shows "Select a target" until the view comes
    // on screen again, which chooses anew.
    void focusChosenAgainWhenShownAgain()
    {
        ThreeStepProject p;
        auto run = p.run();
        RunbookLiveRunView view(run, {m_registry.get(), &p.store, nullptr}, [] {});
        view.resize(980, 640);
        const QUuid web = QUuid::createUuid();
        run->beginTarget(web, u"web-1"_s, 3);
        view.show();
        view.refresh();
        QCOMPARE(view.focusedTargetId(), web);
        view.focusTarget(QUuid::createUuid());
        QCOMPARE(labelOf(view, u"selectTarget"_s), u"Select a target"_s);
        view.refresh();
        QVERIFY(one(view, u"selectTarget"_s)); // a redraw alone keeps the choice

        view.hide();
        view.show();
        QCOMPARE(view.focusedTargetId(), web);
        QVERIFY(!one(view, u"selectTarget"_s));
        QVERIFY(one(view, u"detailArea"_s));
    }

    // A run on many targets makes the column's rows as it is scrolled towards them; a rebuild
    // of the view keeps the rows made.
    void targetsColumnMakesRowsAsTheyComeIntoView()
    {
        ThreeStepProject p;
        auto run = p.run();
        RunbookLiveRunView view(run, {m_registry.get(), &p.store, nullptr}, [] {});
        view.resize(1000, 650);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QList<QUuid> ids;
        for (int i = 0; i < 150; ++i) {
            ids << QUuid::createUuid();
            run->beginTarget(ids.last(), u"host-%1"_s.arg(i, 3, 10, QChar(u'0')), 3);
        }
        view.refresh();
        const auto made = [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return view.findChildren<QAbstractButton *>(u"targetRow"_s).size();
        };
        QVERIFY(made() < 150);
        QCOMPARE(view.focusedTargetId(), ids.first());
        const auto bar = [&] { return one(view, u"targetsColumn"_s)->findChild<QScrollArea *>()->verticalScrollBar(); };
        for (int i = 0; i < 20 && made() < 150; ++i) {
            bar()->setValue(bar()->maximum());
            QCoreApplication::processEvents();
        }
        QCOMPARE(made(), 150);
        run->endTarget(ids.last(), RunbookRunStatus::completed);
        view.refresh();
        QCOMPARE(made(), 150);
        QCOMPARE(chipValue(view, u"doneCounter"_s), u"1"_s);
    }

    // Lines streaming in refill the focused target's log and its counts where they are; the
    // rest of the view is built again only when more than the lines changed (building it all
    // on each burst of output held the window for tens of ms, many times a second).
    void linesRefillTheLogInPlace()
    {
        ThreeStepProject p;
        auto run = p.run();
        RunbookLiveRunView view(run, {m_registry.get(), &p.store, nullptr}, {});
        view.resize(1000, 650);
        view.show();
        const QUuid web = QUuid::createUuid();
        const QUuid step = p.pipeline.steps[0].id;
        run->beginTarget(web, u"web-1"_s, 3);
        run->appendLine(web, streamed(S::stdErr, u"first complaint"_s, step));
        view.refresh();
        QPointer<QTextEdit> log = view.logBox();
        QPointer<QWidget> detail = one(view, u"targetDetail"_s);
        QVERIFY(log && detail);
        // Only stderr so far: its row, then the note that nothing came on stdout.
        QCOMPARE(log->toPlainText(), u"!\tfirst complaint\n\uFFFC\tScript produced no stdout."_s);
        QCOMPARE(chipValue(view, u"chip:STDOUT"_s), u"none"_s);

        for (int i = 0; i < 300; ++i)
            run->appendLine(web, streamed(i % 3 == 2 ? S::stdErr : S::stdOut, u"line %1"_s.arg(i), step));
        view.refresh();
        QCOMPARE(view.logBox(), log.data());
        QCOMPARE(one(view, u"targetDetail"_s), detail.data());
        const QList<RunbookStreamLine> lines = run->streamingLines().value(web);
        QStringList expected;
        qsizetype errors = 0;
        for (const RunbookStreamLine &line : lines) {
            expected << (line.stream == S::stdErr ? u"!\t"_s : u"\u00BB\t"_s) + line.line;
            errors += line.stream == S::stdErr;
        }
        QCOMPARE(log->toPlainText(), expected.join(u'\n'));
        QCOMPARE(labelOf(view, u"logCount"_s), u"200 lines"_s);
        QCOMPARE(chipValue(view, u"chip:STDOUT"_s), RunbookLiveRun::lineCountText(lines.size() - errors));
        QCOMPARE(chipValue(view, u"chip:STDERR"_s), RunbookLiveRun::lineCountText(errors));
        shot(view, u"runbook-live-run-streaming"_s);

        // The target ending is more than lines: built anew, with its new headline.
        run->endTarget(web, RunbookRunStatus::completed);
        view.refresh();
        QVERIFY(view.logBox() != log.data());
        QCOMPARE(labelOf(view, u"headline"_s), u"Ran successfully"_s);
        QCOMPARE(view.logBox()->toPlainText(), expected.join(u'\n'));

        // The newest line is followed: a linear scroll of 0.12 s down to it, also after the
        // operator scrolled up.
        QScrollBar *bar = view.logBox()->verticalScrollBar();
        QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() > 0 && bar->value() == bar->maximum(), 5000);
        bar->setValue(0);
        run->appendLine(web, streamed(S::stdOut, u"newest"_s, step));
        view.refresh();
        const auto *follow = view.logBox()->findChild<QPropertyAnimation *>(u"logFollow"_s, Qt::FindDirectChildrenOnly);
        QVERIFY(follow && follow->state() == QAbstractAnimation::Running);
        QCOMPARE(follow->duration(), 120);
        QCOMPARE(follow->easingCurve().type(), QEasingCurve::Linear);
        QTRY_VERIFY_WITH_TIMEOUT(bar->value() == bar->maximum(), 5000);
    }

    // Every row's text starts after the marker's slot, whatever the marker, and a long line
    // wraps under its text; the note without stdout carries its symbol.
    void logRowsKeepTheirTextColumn()
    {
        ThreeStepProject p;
        auto run = p.run();
        RunbookLiveRunView view(run, {m_registry.get(), &p.store, nullptr}, {});
        view.resize(1000, 650);
        view.show();
        const QUuid web = QUuid::createUuid();
        const QUuid step = p.pipeline.steps[0].id;
        run->beginTarget(web, u"web-1"_s, 3);
        run->appendLine(web, streamed(S::echo, u"tail /var/log/app.log"_s, step));
        run->appendLine(web, streamed(S::stdErr, u"permission denied "_s.repeated(40), step));
        view.refresh();
        QTextEdit *log = view.logBox();
        QVERIFY(log);
        QTRY_VERIFY(log->document()->documentLayout()->documentSize().height() > 0);
        const QTextBlock echo = log->document()->firstBlock();
        const QTextBlock complaint = echo.next();
        const QTextBlock note = complaint.next();
        QVERIFY(note.isValid());
        const auto textStart = [](const QTextBlock &block) {
            int afterMarker = 2; // the marker and its tab
            return block.layout()->lineAt(0).cursorToX(&afterMarker);
        };
        const qreal column = textStart(echo);
        QVERIFY2(column >= 12, qPrintable(QString::number(column)));
        QCOMPARE(textStart(complaint), column);
        QCOMPARE(textStart(note), column);
        QVERIFY(complaint.layout()->lineCount() > 1);
        for (int i = 1; i < complaint.layout()->lineCount(); ++i)
            QCOMPARE(complaint.layout()->lineAt(i).x(), column);
        QString symbol;
        for (auto it = note.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                symbol = it.fragment().charFormat().toImageFormat().name();
        QCOMPARE(symbol, u"symbol:text.alignleft"_s);
        QVERIFY(!log->document()->resource(QTextDocument::ImageResource, QUrl(symbol)).value<QImage>().isNull());
        shot(view, u"runbook-live-run-wrapped-log"_s);
    }

    // A target that failed on its third step: the diagnosis of its stderr, the remedy that
    // hands it to the SSH pane, and behind "Details" the result, the failed step's script and
    // the log.
    void failedAtStepThree()
    {
        ThreeStepProject p;
        AppStateHarness harness;
        auto app = harness.make();
        auto run = p.run();
        const QUuid web = QUuid::createUuid(), db = QUuid::createUuid();
        run->beginTarget(db, u"db-1"_s, 3);
        run->beginTarget(web, u"web-1"_s, 3);
        for (const auto &step : p.pipeline.steps) {
            run->appendLine(web, streamed(S::echo, step.script, step.id));
            run->stepHandled(web, step.id);
        }
        run->appendLine(web, streamed(S::stdErr, u"sudo: a terminal is required to read the password; either use the "
                                                  u"-S option to read from standard input or configure an askpass helper"_s,
                                      p.pipeline.steps[2].id));
        run->appendLine(web, streamed(S::stdErr, u"sudo: a password is required"_s, p.pipeline.steps[2].id));
        run->endTarget(web, RunbookRunStatus::failed);
        run->setStatus(RunbookRunStatus::failed);

        int dismissed = 0;
        RunbookLiveRunView view(run, {m_registry.get(), &p.store, &app->navigation()}, [&] { ++dismissed; });
        view.resize(980, 700);
        view.show();
        QCOMPARE(view.focusedTargetId(), web); // the failed target is focused on opening
        QCOMPARE(chipValue(view, u"failedCounter"_s), u"1"_s);
        QCOMPARE(labelOf(view, u"diagnosisTitle"_s), u"Step needs an interactive terminal"_s);
        QCOMPARE(labelOf(view, u"diagnosisDetail"_s), u"sudo (or another command) prompted for a password."_s);
        QVERIFY(!one(view, u"stepResultCard"_s));
        QVERIFY(!one(view, u"logSection"_s));
        QCOMPARE(one<QAbstractButton>(view, u"failureAction"_s)->text(), u"Open SSH tab"_s);
        shot(view, u"runbook-failure-card"_s);

        one<QAbstractButton>(view, u"detailsToggle"_s)->click();
        QCOMPARE(one<QAbstractButton>(view, u"detailsToggle"_s)->text(), u"Hide details"_s);
        // What "Details" opens fades in, ease-in-out over 0.14 s, and stands opaque after it.
        QPointer<QWidget> sections = one(view, u"detailSections"_s);
        const auto *fade = sections->findChild<QPropertyAnimation *>(u"motionFadeIn"_s, Qt::FindDirectChildrenOnly);
        QVERIFY(fade && fade->state() == QAbstractAnimation::Running);
        QCOMPARE(fade->duration(), 140);
        QCOMPARE(fade->easingCurve().type(), QEasingCurve::InOutQuad);
        QTRY_VERIFY_WITH_TIMEOUT(!sections->graphicsEffect(), 5000);
        QCOMPARE(labelOf(view, u"headline"_s), u"Failed"_s);
        QCOMPARE(chipValue(view, u"chip:STEP"_s), u"restart"_s);
        QCOMPARE(chipValue(view, u"chip:STDERR"_s), u"2 lines"_s);
        QCOMPARE(labelOf(view, u"scriptFileName"_s), u"restart.sh"_s);
        one<QAbstractButton>(view, u"scriptToggle"_s)->click();
        QCOMPARE(one<QPlainTextEdit>(view, u"scriptBox"_s)->toPlainText(), u"sudo systemctl restart nginx\n"_s);
        shot(view, u"runbook-failure-details"_s);

        // The expanded set is per target and survives a change of focus.
        view.focusTarget(db);
        QCOMPARE(labelOf(view, u"headline"_s), u"Running"_s);
        view.focusTarget(web);
        QVERIFY(one(view, u"stepResultCard"_s));

        QTest::mouseClick(one<QAbstractButton>(view, u"failureAction"_s), Qt::LeftButton);
        QCOMPARE(dismissed, 1);
        QCOMPARE(app->navigation().pendingRunbookSSHRetry(),
                 (RunbookSSHRetryContext{web, p.project.id, run->executionId}));
    }

    // The host key a run refused: the card says the key changed and offers no trust button;
    // other remedies leave no retry behind.
    void failureCardRemedies_data()
    {
        QTest::addColumn<QString>("stderr");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("leavesRetry");
        QTest::newRow("changed key") << u"@@@ WARNING: REMOTE HOST IDENTIFICATION HAS CHANGED! @@@\n"
                                        u"Host key verification failed."_s
                                     << u"SSH host key changed"_s << QString() << false;
        QTest::newRow("rejected") << u"ops@10.0.0.5: Permission denied (publickey,password)."_s
                                  << u"Authentication rejected"_s << u"Re-authenticate"_s << true;
        QTest::newRow("unreachable") << u"ssh: connect to host 10.0.0.5 port 22: No route to host"_s
                                     << u"Host unreachable"_s << u"Back to workspace"_s << false;
        QTest::newRow("no stderr") << QString() << u"Step failed"_s << QString() << false;
    }
    void failureCardRemedies()
    {
        QFETCH(QString, stderr);
        QFETCH(QString, title);
        QFETCH(QString, action);
        QFETCH(bool, leavesRetry);
        ThreeStepProject p;
        AppStateHarness harness;
        auto app = harness.make();
        auto run = p.run();
        const QUuid target = QUuid::createUuid();
        run->beginTarget(target, u"web-1"_s, 3);
        if (!stderr.isEmpty())
            run->appendLine(target, streamed(S::stdErr, stderr));
        run->endTarget(target, RunbookRunStatus::failed);
        int dismissed = 0;
        RunbookLiveRunView view(run, {m_registry.get(), &p.store, &app->navigation()}, [&] { ++dismissed; });
        view.resize(900, 600);
        view.show();
        QCOMPARE(labelOf(view, u"diagnosisTitle"_s), title);
        QAbstractButton *button = one<QAbstractButton>(view, u"failureAction"_s);
        QCOMPARE(button ? button->text() : QString(), action);
        if (title == u"SSH host key changed") {
            QVERIFY(labelOf(view, u"diagnosisDetail"_s).contains(u"has changed"_s));
            shot(view, u"runbook-failure-changed-key"_s);
        }
        if (button) {
            // A context left by an earlier failure: replaced by a retry remedy, kept by the others.
            const RunbookSSHRetryContext earlier{QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid()};
            app->navigation().setPendingRunbookSSHRetry(earlier);
            button->click();
            QCOMPARE(dismissed, 1);
            QCOMPARE(app->navigation().pendingRunbookSSHRetry(),
                     std::optional(leavesRetry ? RunbookSSHRetryContext{target, p.project.id, run->executionId} : earlier));
        }
    }

    // A cancelled target and one that ended with warnings: their tiles, headlines, and the
    // problem card with its remedy only for the warning.
    void cancelledAndWarningTargets()
    {
        ThreeStepProject p;
        auto run = p.run();
        const QUuid cancelled = QUuid::createUuid(), warned = QUuid::createUuid();
        run->beginTarget(cancelled, u"a-cancelled"_s, 3);
        run->endTarget(cancelled, RunbookRunStatus::cancelled);
        run->beginTarget(warned, u"b-warned"_s, 3);
        run->appendLine(warned, streamed(S::stdErr, u"bash: line 3: htop: command not found"_s));
        run->endTarget(warned, RunbookRunStatus::warning);
        run->setStatus(RunbookRunStatus::cancelled);
        RunbookLiveRunView view(run, {m_registry.get(), &p.store, nullptr}, {});
        view.resize(900, 640);
        view.show();
        QCOMPARE(view.focusedTargetId(), cancelled);
        QCOMPARE(labelOf(view, u"headline"_s), u"Cancelled"_s);
        QCOMPARE(one(view, u"stepResultCard"_s)->findChild<QWidget *>(u"statusTile"_s)->property("symbolName"),
                 QVariant(u"minus.circle.fill"_s));
        QVERIFY(!one(view, u"problemCard"_s));
        QCOMPARE(chipValue(view, u"doneCounter"_s), u"0"_s); // a warning is not done
        shot(view, u"runbook-live-cancelled"_s);

        view.focusTarget(warned);
        QWidget *problem = one(view, u"problemCard"_s);
        QVERIFY(problem);
        QCOMPARE(labelOf(*problem, u"diagnosisTitle"_s), u"Command not found on target"_s);
        QCOMPARE(labelOf(*problem, u"remediation"_s), u"Adjust the script or install the missing tool on the host."_s);
        QVERIFY(!one(view, u"failureAction"_s));

        // A chip's value stays on one line, cut at its end, the whole text in its tooltip.
        const QUuid longNamed = QUuid::createUuid();
        const QString longName = u"c-"_s + QString(u"very-long-target-name-"_s).repeated(12);
        run->beginTarget(longNamed, longName, 3);
        view.refresh();
        view.focusTarget(longNamed);
        const QLabel *value = one(view, u"chip:TARGET"_s)->findChild<QLabel *>(u"value"_s);
        QVERIFY(value->text().endsWith(u'\u2026'));
        QVERIFY(longName.startsWith(value->text().chopped(1)));
        QCOMPARE(value->toolTip(), longName);
    }

    // A real run waiting at a step that asks first: the sheet shows the request, "Approve"
    // lets the step run and takes the sheet down; a second request brings it back, "Cancel"
    // denies it.
    void waitingForConfirmation()
    {
        FedRegistry runs;
        ThreeStepProject p;
        auto run = runs.start(p.project, 2, true);
        QVERIFY(QTest::qWaitFor([&] { return run->pendingConfirmation().has_value(); }, runDeadlineMs));
        RunbookLiveRunView view(run, {runs.registry.get(), &p.store, nullptr}, {});
        view.resize(900, 600);
        view.show();
        ConfirmationSheet *sheet = view.confirmationSheet();
        QVERIFY(sheet && sheet->isVisible());
        QCOMPARE(labelOf(*sheet, u"stepTitle"_s), u"Step 1"_s);
        QCOMPARE(labelOf(*sheet, u"targetName"_s), u"on this computer"_s);
        QStringList texts;
        for (const QLabel *label : sheet->findChildren<QLabel *>())
            texts << label->text();
        QVERIFY2(texts.contains(u"Confirmation required"_s), qPrintable(texts.join(u'|')));
        QCOMPARE(sheet->cancelButton()->text(), u"Cancel"_s);
        QCOMPARE(sheet->approveButton()->text(), u"Approve"_s);
        QVERIFY(sheet->cancelButton()->x() < sheet->approveButton()->x()); // "Approve" last
        QVERIFY(sheet->approveButton()->isEnabled());
        QVERIFY(!sheet->phraseField());
        shot(view, u"runbook-confirmation"_s);
        saveShot(*sheet, u"runbook-confirmation-sheet"_s);

        const qsizetype before = runs.driver->emitters.size();
        sheet->approveButton()->click();
        QVERIFY(!run->pendingConfirmation());
        QVERIFY(QTest::qWaitFor([&] { return runs.driver->emitters.size() > before; }, runDeadlineMs));
        QTRY_VERIFY(!view.confirmationSheet());
        runs.driver->emitters.last()->finish(0, std::nullopt);
        QVERIFY(QTest::qWaitFor([&] { return run->pendingConfirmation().has_value(); }, runDeadlineMs));
        QTRY_VERIFY(view.confirmationSheet());
        QCOMPARE(labelOf(*view.confirmationSheet(), u"stepTitle"_s), u"Step 2"_s);
        view.confirmationSheet()->cancelButton()->click();
        QVERIFY(QTest::qWaitFor([&] { return runs.registry->liveExecutions().isEmpty(); }, runDeadlineMs));
        QTRY_VERIFY(!view.confirmationSheet());
        QCOMPARE(run->status(), RunbookRunStatus::cancelled);
    }

    // Only a click decides: Return, Enter and Escape on either button leave the step waiting
    // and the sheet up.
    void confirmationSheetHasNoKeyboardDecision()
    {
        FedRegistry runs;
        ThreeStepProject p;
        auto run = runs.start(p.project, 2, true);
        QVERIFY(QTest::qWaitFor([&] { return run->pendingConfirmation().has_value(); }, runDeadlineMs));
        RunbookLiveRunView view(run, {runs.registry.get(), &p.store, nullptr}, {});
        view.resize(900, 600);
        view.show();
        ConfirmationSheet *sheet = view.confirmationSheet();
        QVERIFY(sheet && sheet->isVisible());
        const QUuid asked = run->pendingConfirmation()->id;
        for (QPushButton *button : {sheet->approveButton(), sheet->cancelButton()})
            for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
                QTest::keyClick(button, key);
        QCoreApplication::processEvents();
        QVERIFY(run->pendingConfirmation() && run->pendingConfirmation()->id == asked);
        QCOMPARE(view.confirmationSheet(), sheet);
        QVERIFY(sheet->isVisible());
        sheet->cancelButton()->click();
        QVERIFY(QTest::qWaitFor([&] { return runs.registry->liveExecutions().isEmpty(); }, runDeadlineMs));
    }

    // A step that needs a typed phrase is approved only with that phrase.
    void typedPhraseGatesApproval()
    {
        auto run = std::make_shared<RunbookExecutionState>(QUuid::createUuid(), QUuid::createUuid(), u"p"_s,
                                                           QDateTime::currentDateTimeUtc());
        RunbookConfirmationRequest request{QUuid::createUuid(), QUuid::createUuid(), u"Drop table"_s, u"db-prod"_s,
                                           u"Destructive on PROD"_s, u"db-prod"_s};
        ConfirmationSheet sheet(run->executionId, request, *m_registry);
        QVERIFY(!sheet.approveButton()->isEnabled());
        sheet.phraseField()->setText(u"db-pro"_s);
        QVERIFY(!sheet.approveButton()->isEnabled());
        sheet.phraseField()->setText(u"db-prod"_s);
        QVERIFY(sheet.approveButton()->isEnabled());
    }

    // The section's page: requests for live runs focus them, others are dropped; dismissing
    // returns to the workbench; a focused run that ends stays.
    void rootSwitchesBetweenWorkbenchAndRun()
    {
        FedRegistry runs;
        ThreeStepProject p;
        AppStateHarness harness;
        auto app = harness.make();
        RunbooksV2Root::LaunchCallback launch;
        RunbooksV2Root root({runs.registry.get(), &p.store, &app->navigation()},
                            [&](RunbooksV2Root::LaunchCallback onLaunch, QWidget *parent) {
                                launch = std::move(onLaunch);
                                return new QWidget(parent);
                            });
        auto first = runs.start(p.project);
        auto second = runs.start(p.project);
        // Left before the page is shown: served when it shows.
        app->navigation().request(RunbookLiveRunFocus{first->executionId});
        root.resize(900, 600);
        root.show();
        QCOMPARE(root.focusedExecution(), first);
        QVERIFY(!app->navigation().isWaiting<RunbookLiveRunFocus>());
        app->navigation().request(RunbookLiveRunFocus{QUuid::createUuid()});
        QTRY_VERIFY(!app->navigation().isWaiting<RunbookLiveRunFocus>());
        QCOMPARE(root.focusedExecution(), first);
        app->navigation().request(RunbookLiveRunFocus{second->executionId});
        QTRY_COMPARE(root.focusedExecution(), second);
        QVERIFY(root.liveRunView()->isVisible());

        QTest::mouseClick(one<QAbstractButton>(*root.liveRunView(), u"backButton"_s), Qt::LeftButton);
        QVERIFY(!root.focusedExecution());
        QVERIFY(root.workbench()->isVisible());
        launch(first);
        QCOMPARE(root.focusedExecution(), first);

        for (const auto &emitter : runs.driver->emitters)
            emitter->finish(0, std::nullopt);
        QVERIFY(QTest::qWaitFor([&] { return runs.registry->liveExecutions().isEmpty(); }, runDeadlineMs));
        QCOMPARE(root.focusedExecution(), first);
        app->navigation().request(RunbookLiveRunFocus{first->executionId});
        QTRY_VERIFY(!app->navigation().isWaiting<RunbookLiveRunFocus>());
        QCOMPARE(root.focusedExecution(), first);
    }

    // Rows for this computer, SSH/RDP/Telnet sessions and clusters; chips, search, the
    // incompatible rows, the bulk buttons, and ticks that stop fitting the pipeline kept until Clear.
    void targetPicker()
    {
        AppStateHarness harness;
        auto app = harness.make();
        QList<Session> sessions;
        for (const auto &[name, type, environment] :
             {std::tuple{u"web-prod"_s, SessionType::ssh, EnvironmentID::prod},
              std::tuple{u"api-staging"_s, SessionType::ssh, EnvironmentID::staging},
              std::tuple{u"win-build"_s, SessionType::rdp, EnvironmentID::dev},
              std::tuple{u"core-switch"_s, SessionType::telnet, EnvironmentID::prod},
              std::tuple{u"grafana"_s, SessionType::web, EnvironmentID::dev}}) {
            Session s;
            s.name = name;
            s.type = type;
            s.environment = environment;
            s.host = u"10.0.0.1"_s;
            sessions << s;
        }
        app->inventory().setSessions(app->inventory().sessions() + sessions);
        KubernetesClusterRecord cluster;
        cluster.contextName = u"eks-prod"_s;
        cluster.environmentId = EnvironmentID::prod;
        cluster.cloudProvider = KubernetesClusterRecord::CloudProvider::eks;
        KubernetesClusterRecord plain;
        plain.contextName = u"kind-lab"_s;
        plain.environmentId = EnvironmentID::dev;
        harness.kubernetes.setClusters({cluster, plain});
        RunbookWorkspaceState workspace;

        using C = RunbookRuntimeCapability;
        RunbookTargetPickerView picker({&app->inventory(), &workspace, &harness.kubernetes, nullptr, nullptr},
                                       {C::linuxHost});
        picker.resize(340, 420);
        picker.show();
        const auto rows = [&] {
            QStringList out;
            for (QAbstractButton *row : shown<QAbstractButton>(picker, u"targetRow"_s))
                out << row->text() + (row->isEnabled() ? u""_s : u" n/a"_s);
            return out;
        };
        QCOMPARE(rows(), (QStringList{u"This computer (operator-local) n/a"_s, u"web-prod"_s, u"api-staging"_s,
                                      u"win-build n/a"_s, u"core-switch"_s, u"eks-prod n/a"_s, u"kind-lab n/a"_s}));
        // A cluster of a cloud provider shows that provider's icon; another the Kubernetes logo.
        const QList<QAbstractButton *> clusterRows = shown<QAbstractButton>(picker, u"targetRow"_s).mid(5);
        const auto *providerIcon = dynamic_cast<K8sProviderIcon *>(clusterRows.at(0)->findChild<QWidget *>(u"providerIcon"_s));
        QVERIFY(providerIcon && providerIcon->provider() == KubernetesClusterRecord::CloudProvider::eks);
        QCOMPARE(providerIcon->size(), QSize(21, 21));
        QVERIFY(!clusterRows.at(1)->findChild<QWidget *>(u"providerIcon"_s));
        QCOMPARE(clusterRows.at(1)->findChild<QLabel *>(u"kubernetesLogo"_s)->size(), QSize(21, 21));
        QCOMPARE(clusterRows.at(1)->findChild<QLabel *>(u"checkbox"_s)->width(), 18);
        QCOMPARE(picker.selectAllButton()->text(), u"Select all"_s);
        QVERIFY(!picker.clearButton()->isEnabled());
        picker.selectAllButton()->click();
        QCOMPARE(labelOf(picker, u"selectedCount"_s), u"3 selected"_s);
        QCOMPARE(picker.selectAllButton()->text(), u"Deselect all"_s);
        shot(picker, u"runbook-target-picker"_s);
        // Both hairlines are the border colour at half strength over the background.
        const QImage drawn = picker.grab().toImage();
        const QList<QWidget *> hairlines = shown(picker, u"pickerHairline"_s);
        QCOMPARE(hairlines.size(), 2);
        for (QWidget *line : hairlines) {
            const QPoint at = line->mapTo(&picker, line->rect().center()) * drawn.devicePixelRatio();
            const QColor c = drawn.pixelColor(at);
            QVERIFY2(std::abs(c.red() - 0x27) <= 1 && std::abs(c.green() - 0x29) <= 1 && std::abs(c.blue() - 0x2D) <= 1,
                     qPrintable(c.name()));
        }
        // The rows fill the list's width from its top edge, and a ticked row's amber ground reaches
        // its corners.
        const QList<QAbstractButton *> ticked = shown<QAbstractButton>(picker, u"targetRow"_s);
        QCOMPARE(ticked.first()->geometry().topLeft(), QPoint(0, 0));
        QCOMPARE(ticked.first()->width(), ticked.first()->parentWidget()->width());
        const QPoint corner = ticked.at(1)->mapTo(&picker, QPoint(0, 0)) * drawn.devicePixelRatio();
        const QColor ground = drawn.pixelColor(corner);
        QVERIFY2(std::abs(ground.red() - 0x2F) <= 1 && std::abs(ground.green() - 0x27) <= 1
                     && std::abs(ground.blue() - 0x19) <= 1,
                 qPrintable(ground.name()));

        // A cluster has no environment: PROD hides it, even one whose record says PROD.
        one<QAbstractButton>(picker, u"chip:PROD"_s)->click();
        QCOMPARE(rows(), (QStringList{u"web-prod"_s, u"core-switch"_s}));
        one<QAbstractButton>(picker, u"chip:PROD"_s)->click(); // again: back to ALL
        QVERIFY(!picker.environmentFilter());
        picker.setQuery(u"BUILD"_s);
        QCOMPARE(rows(), QStringList{u"win-build n/a"_s});
        picker.setQuery(u"zzz"_s);
        QVERIFY(one(picker, u"noTargets"_s));
        QVERIFY(!picker.selectAllButton()->isEnabled());
        picker.setQuery({});

        // A row click ticks. A pipeline that now needs a Windows host leaves the Linux tick as it
        // is: the row shows "n/a", ignores clicks, and the footer button passes it by.
        picker.clearButton()->click();
        QTest::mouseClick(shown<QAbstractButton>(picker, u"targetRow"_s).at(1), Qt::LeftButton);
        QCOMPARE(workspace.selectedTargets(), QSet<TargetIdent>{TargetIdent::session(sessions[0].id)});
        const TargetIdent deleted = TargetIdent::session(QUuid::createUuid());
        workspace.setSelectedTargets(workspace.selectedTargets() | QSet<TargetIdent>{deleted});
        picker.setPipelineCapabilities({C::windowsHost});
        QCOMPARE(workspace.selectedTargets().size(), 2);
        QCOMPARE(labelOf(picker, u"selectedCount"_s), u"2 selected"_s); // the deleted session counts
        QAbstractButton *unfit = shown<QAbstractButton>(picker, u"targetRow"_s).at(1);
        QCOMPARE(unfit->text() + (unfit->isEnabled() ? u""_s : u" n/a"_s), u"web-prod n/a"_s);
        QVERIFY(unfit->isChecked());
        QTest::mouseClick(unfit, Qt::LeftButton);
        QVERIFY(workspace.selectedTargets().contains(TargetIdent::session(sessions[0].id)));
        picker.selectAllButton()->click();
        QCOMPARE(workspace.selectedTargets().size(), 3);
        QCOMPARE(picker.selectAllButton()->text(), u"Deselect all"_s);
        picker.selectAllButton()->click();
        QCOMPARE(workspace.selectedTargets(), (QSet<TargetIdent>{TargetIdent::session(sessions[0].id), deleted}));
        QTest::mouseClick(shown<QAbstractButton>(picker, u"targetRow"_s).at(3), Qt::LeftButton);
        QVERIFY(workspace.selectedTargets().contains(TargetIdent::session(sessions[2].id)));
        const auto resolved = RunbookTargetPickerView::resolveTargets(workspace.selectedTargets(), app->inventory(),
                                                                      &harness.kubernetes);
        QCOMPARE(resolved.size(), 2); // the deleted session is skipped
        picker.clearButton()->click();
        QVERIFY(workspace.selectedTargets().isEmpty());

        // Every cluster resolves as PROD, whatever its record's environment.
        for (const KubernetesClusterRecord &record : {cluster, plain}) {
            QCOMPARE(RunbookTargetPickerView::resolveTargets({TargetIdent::cluster(record.id)}, app->inventory(),
                                                             &harness.kubernetes)
                         .first()
                         .environment,
                     EnvironmentID::prod);
        }
    }

    // Many saved sessions: the rows are made as the list is scrolled towards them, and a tick
    // far down keeps the rows made and the list where it is.
    void targetPickerMakesRowsAsTheyComeIntoView()
    {
        AppStateHarness harness;
        auto app = harness.make();
        QList<Session> sessions;
        for (int i = 0; i < 300; ++i) {
            Session s;
            s.name = u"host-%1"_s.arg(i, 3, 10, QChar(u'0'));
            s.type = SessionType::ssh;
            s.host = u"10.0.0.1"_s;
            sessions << s;
        }
        app->inventory().setSessions(sessions);
        RunbookWorkspaceState workspace;
        RunbookTargetPickerView picker({&app->inventory(), &workspace, &harness.kubernetes, nullptr, nullptr}, {});
        picker.resize(340, 420);
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        const qsizetype entries = picker.visibleEntries().size();
        QVERIFY(entries > 300);
        const auto made = [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return picker.findChildren<QAbstractButton *>(u"targetRow"_s).size();
        };
        QVERIFY(made() < entries);
        QScrollBar *bar = picker.findChild<QScrollArea *>()->verticalScrollBar();
        for (int i = 0; i < 20 && made() < entries; ++i) {
            bar->setValue(bar->maximum());
            QCoreApplication::processEvents();
        }
        QCOMPARE(made(), entries);

        // The count is a plain decimal, without the locale's group separators.
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
        QSet<TargetIdent> many;
        for (int i = 0; i < 1234; ++i)
            many.insert(TargetIdent::session(QUuid::createUuid()));
        workspace.setSelectedTargets(many);
        QCOMPARE(labelOf(picker, u"selectedCount"_s), u"1234 selected"_s);
        workspace.setSelectedTargets({});

        const int at = bar->value();
        picker.toggleEntry(picker.visibleEntries().last());
        QCoreApplication::processEvents();
        QCOMPARE(made(), entries);
        QCOMPARE(bar->value(), at);
        QVERIFY(workspace.selectedTargets().contains(TargetIdent::session(sessions.last().id)));
    }

    // The row under the pointer stays lit when a click redraws the picker; leaving it clears
    // the hover.
    void targetPickerHoverOutlivesARedraw()
    {
        AppStateHarness harness;
        auto app = harness.make();
        Session web;
        web.name = u"web-1"_s;
        web.type = SessionType::ssh;
        web.host = u"10.0.0.1"_s;
        app->inventory().setSessions({web});
        RunbookWorkspaceState workspace;
        RunbookTargetPickerView picker({&app->inventory(), &workspace, &harness.kubernetes, nullptr, nullptr}, {});
        picker.resize(340, 300);
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        const auto row = [&] { return shown<QAbstractButton>(picker, u"targetRow"_s).at(1); };
        const auto fill = [&] { return row()->grab().toImage().pixelColor(3, row()->height() / 2); };
        QTest::mouseMove(row(), QPoint(20, 10));
        QTRY_COMPARE(fill(), QColor(u"#33373E"_s));
        QTest::mouseClick(row(), Qt::LeftButton, {}, QPoint(20, 10)); // ticked
        QTest::mouseClick(row(), Qt::LeftButton, {}, QPoint(20, 10)); // and unticked: lit by the hover again
        QVERIFY(workspace.selectedTargets().isEmpty());
        QTRY_COMPARE(fill(), QColor(u"#33373E"_s));
        QTest::mouseMove(&picker, QPoint(5, picker.height() - 5));
        QTRY_VERIFY(!fill().alpha() || fill() == QColor(u"#191A1B"_s));
    }

    // The targets column's header counts the chosen targets and hides the count without one;
    // its hide button only asks to close the column. The picker offers what any step can run on.
    void targetsPanelHeader()
    {
        AppStateHarness harness;
        auto app = harness.make();
        KubernetesClusterRecord cluster;
        cluster.contextName = u"kind-lab"_s;
        harness.kubernetes.setClusters({cluster});
        RunbookWorkspaceState workspace;
        int hides = 0;
        RunbookTargetsPanel panel({&app->inventory(), &workspace, &harness.kubernetes, nullptr, nullptr},
                                  [&hides] { ++hides; });
        panel.resize(300, 400);
        panel.show();
        const auto count = [&] { return panel.countLabel()->isVisible() ? panel.countLabel()->text() : u"(none)"_s; };
        QCOMPARE(count(), u"(none)"_s);
        workspace.setSelectedTargets({TargetIdent::operatorLocal()});
        QCOMPARE(count(), u"\u00B7 1 selected"_s);
        workspace.setSelectedTargets({TargetIdent::operatorLocal(), TargetIdent::cluster(cluster.id)});
        QCOMPARE(count(), u"\u00B7 2 selected"_s);
        shot(panel, u"runbook-targets-panel"_s);
        // The rule under the header and the one along the leading edge are half a point: at
        // one device pixel a point, one pixel of the line's colour at about half its strength.
        const QList<HairlineRule *> rules = panel.findChildren<HairlineRule *>();
        const auto across = std::ranges::find_if(rules, [](const HairlineRule *r) { return r->width() > 1; });
        QVERIFY(across != rules.end());
        const HairlineRule *rule = *across;
        QCOMPARE(rule->color(), QColor(u"#34373F"_s));
        const QImage drawn = panel.grab().toImage();
        QCOMPARE(drawn.devicePixelRatio(), 1.0);
        const auto halfStrength = [](QRgb pixel) {
            const int background = 0x19, line = 0x34; // red of "#191A1B" and of "#34373F"
            return qAbs(qRed(pixel) - (background + line) / 2) <= 3;
        };
        QVERIFY2(halfStrength(drawn.pixel(panel.width() / 2, rule->geometry().y())),
                 qPrintable(QColor(drawn.pixel(panel.width() / 2, rule->geometry().y())).name()));
        for (const int y : {2, panel.height() / 2, panel.height() - 10}) // over the header, the list and its foot
            QVERIFY2(halfStrength(drawn.pixel(0, y)), qPrintable(QColor(drawn.pixel(0, y)).name()));
        QCOMPARE(QColor(drawn.pixel(1, 2)), QColor(u"#191A1B"_s));
        panel.hideButton()->click();
        QCOMPARE(hides, 1);
        QCOMPARE(workspace.selectedTargets().size(), 2);
        workspace.setSelectedTargets({});
        QCOMPARE(count(), u"(none)"_s);

        using C = RunbookRuntimeCapability;
        RunbookPipeline pipeline;
        QCOMPARE(RunbookTargetsPanel::pipelineCapabilities(pipeline), RunbookCapabilities());
        pipeline.steps << RunbookPipelineStep::make(u"pods"_s, RunbookRuntime::kubectl, u"get pods"_s)
                       << RunbookPipelineStep::make(u"disk"_s, RunbookRuntime::bash, u"df"_s);
        QCOMPARE(RunbookTargetsPanel::pipelineCapabilities(pipeline),
                 (RunbookCapabilities{C::kubernetesCluster, C::linuxHost, C::macOSHost, C::operatorLocal}));
    }

    // Changes of the project from the coordinator and from the files, newest activity first;
    // another project's change only without a project; the empty state.
    void changeTimeline()
    {
        const QString root = makeTestFolder(u"rb-timeline"_s);
        UserDefaults defaults(root + u"/defaults.conf"_s);
        AuditLogStore audit(std::nullopt, defaults);
        RunbookExecutionRegistry::Options registryOptions;
        registryOptions.executionsFolder = root + u"/executions"_s;
        RunbookExecutionRegistry registry(registryOptions);
        RunbookChangeCoordinator::Options options;
        options.root = root;
        options.registry = &registry;
        options.audit = &audit;
        RunbookChangeCoordinator coordinator(options);

        {
            RunbookTimelinePane empty(std::nullopt, coordinator, root);
            QSignalSpy loaded(&empty, &RunbookTimelinePane::loaded);
            QVERIFY(loaded.wait());
            QVERIFY(labelTexts(empty).contains(u"No changes yet"_s));
            QLabel *title = nullptr, *hint = nullptr;
            for (QLabel *label : empty.findChildren<QLabel *>()) {
                if (label->text() == u"No changes yet"_s)
                    title = label;
                if (label->text() == u"Every Run opens a Change; its lifecycle shows here."_s)
                    hint = label;
            }
            QVERIFY(title && hint);
            QCOMPARE(drawnPixelSize(*title), 12.0);
            QCOMPARE(drawnPixelSize(*hint), 10.5);
            QCOMPARE(title->parentWidget()->layout()->spacing(), 8);
        }

        RunbookProject project{QUuid::createUuid(), makeTestFolder(u"rb-timeline-project"_s), {}};
        project.metadata.name = u"Rolling restart"_s;
        RunbookPipeline pipeline;
        pipeline.steps << RunbookPipelineStep::make(u"drain"_s, RunbookRuntime::bash, u"true"_s);
        const RunbookChange open = *coordinator.openChange(project, pipeline, {});
        QVERIFY(coordinator.computeBlastRadius(open.id));

        RunbookChange other = open;
        other.id = QUuid::createUuid();
        other.displayName = u"Other project's change: a rolling restart of every web node in the region"_s;
        other.projectId = QUuid::createUuid();
        other.state = RunbookChangeState::completed;
        other.updatedAt = open.updatedAt.addDays(-1);
        QVERIFY(writeRunbookFile(*RunbookChangeFiles::fileURL(other.id, root),
                                 QJsonDocument(other.toJson()).toJson()));

        // A locale with a 12-hour clock: the time keeps its seconds and its AM/PM.
        const QLocale previous;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const auto restoreLocale = qScopeGuard([&] { QLocale::setDefault(previous); });
        RunbookTimelinePane mine(project.id, coordinator, root);
        RunbookTimelinePane all(std::nullopt, coordinator, root);
        QSignalSpy loadedMine(&mine, &RunbookTimelinePane::loaded);
        QSignalSpy loadedAll(&all, &RunbookTimelinePane::loaded);
        QVERIFY(loadedMine.wait());
        if (!all.isLoaded())
            QVERIFY(loadedAll.wait());
        mine.resize(520, 420);
        mine.show();
        QCOMPARE(mine.allChanges().size(), 1);
        QCOMPARE(all.allChanges().size(), 2);
        QCOMPARE(all.allChanges().last().displayName, other.displayName);
        // A long name stays on one line, cut at its end.
        all.resize(520, 420);
        all.show();
        const QList<QWidget *> allCards = shown(all, u"changeCard"_s);
        QCOMPARE(allCards.size(), 2);
        const QString cutName = labelOf(*allCards.last(), u"changeName"_s);
        QVERIFY2(cutName.endsWith(u'\u2026') && other.displayName.startsWith(cutName.chopped(1)), qPrintable(cutName));
        QWidget *card = one(mine, u"changeCard"_s);
        QVERIFY(card);
        const auto transitions = shown(*card, u"transition"_s);
        QCOMPARE(transitions.size(), open.transitions.size() + 1);
        QCOMPARE(labelOf(*transitions.first(), u"note"_s), u"opened"_s);
        const QString time = labelOf(*transitions.first(), u"time"_s);
        QVERIFY2(QRegularExpression(u"^\\d{1,2}:\\d{2}:\\d{2}\\s?[AP]M$"_s).match(time).hasMatch(), qPrintable(time));
        QVERIFY(labelOf(*transitions.first(), u"actor"_s).startsWith(u"by "_s));
        // The blast-radius step records no note and no actor: its row is the from-to line alone.
        QVERIFY(!transitions.last()->findChild<QWidget *>(u"note"_s));
        QVERIFY(!transitions.last()->findChild<QWidget *>(u"actor"_s));
        QCOMPARE(transitions.last()->findChild<QWidget *>(u"marker"_s)->property("joined"), QVariant(false));
        QCOMPARE(transitions.first()->findChild<QWidget *>(u"marker"_s)->property("joined"), QVariant(true));
        // The line runs unbroken from the first dot to the next one, across the rows' padding,
        // and nothing is drawn below the last dot.
        {
            const QImage drawn = card->grab().toImage();
            const QWidget *upper = transitions.at(0)->findChild<QWidget *>(u"marker"_s);
            const QWidget *lower = transitions.at(1)->findChild<QWidget *>(u"marker"_s);
            const QPoint top = upper->mapTo(card, QPoint(0, 0));
            const QPoint next = lower->mapTo(card, QPoint(0, 0));
            const QRgb background = drawn.pixel(top.x() + 4, card->height() - 3);
            const auto inked = [&](int y) {
                return drawn.pixel(top.x() + 3, y) != background || drawn.pixel(top.x() + 4, y) != background;
            };
            for (int y = top.y() + 6; y <= next.y() + 9; ++y)
                QVERIFY2(inked(y), qPrintable(u"gap at %1"_s.arg(y)));
            const QPoint last = transitions.last()->findChild<QWidget *>(u"marker"_s)->mapTo(card, QPoint(0, 0));
            for (int y = last.y() + 13; y < last.y() + transitions.last()->height(); ++y)
                QVERIFY2(!inked(y), qPrintable(u"line below the last dot at %1"_s.arg(y)));
        }
        QCOMPARE(labelOf(*card, u"statePill"_s), RunbookTimelinePane::stateLabel(coordinator.liveChanges()[open.id].state).toUpper());
        shot(mine, u"runbook-timeline"_s);
    }

    // A long list makes its rows as they come into view, not all at once; moving up from the
    // first row makes and highlights the last.
    void quickOpenMakesRowsAsTheyComeIntoView()
    {
        LongPalette shown(97);
        RunbookQuickOpen &palette = shown.palette;
        QCOMPARE(palette.stepRows().size(), 100);
        const auto made = [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return palette.findChildren<QAbstractButton *>(u"stepRow"_s).size();
        };
        QVERIFY(made() < 100);
        QScrollBar *bar = palette.findChild<QScrollArea *>()->verticalScrollBar();
        for (int i = 0; i < 20 && made() < 100; ++i) {
            bar->setValue(bar->maximum());
            QCoreApplication::processEvents();
        }
        QCOMPARE(made(), 100);

        palette.searchField()->setText(u"step"_s);
        QVERIFY(made() < 100);
        palette.moveSelection(-1);
        QCOMPARE(palette.selectedIndex(), 96);
        QCOMPARE(made(), 97);
    }

    // Return opens the highlighted row, so the keys keep it in sight, wrapping both ways.
    void quickOpenKeepsTheHighlightedRowInView()
    {
        LongPalette shown(37);
        RunbookQuickOpen &palette = shown.palette;
        auto *list = palette.findChild<QScrollArea *>();
        const auto inView = [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            const QList<QAbstractButton *> rows = list->widget()->findChildren<QAbstractButton *>(u"stepRow"_s);
            QWidget *row = rows.value(palette.selectedIndex());
            if (!row)
                return false;
            const QRect at(row->mapTo(list->viewport(), QPoint(0, 0)), row->size());
            return list->viewport()->rect().contains(at);
        };
        QVERIFY(inView());
        QTest::keyClick(palette.searchField(), Qt::Key_Up);
        QCOMPARE(palette.selectedIndex(), 39);
        QVERIFY(inView());
        QTest::keyClick(palette.searchField(), Qt::Key_Up);
        QVERIFY(inView());
        QTest::keyClick(palette.searchField(), Qt::Key_Down);
        QTest::keyClick(palette.searchField(), Qt::Key_Down);
        QCOMPARE(palette.selectedIndex(), 0);
        QVERIFY(inView());
    }

    // The card sits 100 below the top, 560 wide and centred, over a black dimming at 32 %;
    // the rule under the search row is half a point, not a full pixel of the line colour.
    void quickOpenCardLook()
    {
        ThreeStepProject p;
        AppStateHarness harness;
        auto app = harness.make();
        RunbookWorkspaceState workspace;
        QWidget host;
        QPalette light = host.palette();
        light.setColor(QPalette::Window, QColor(0xF0, 0xF0, 0xF0));
        host.setPalette(light);
        host.setAutoFillBackground(true);
        host.resize(1000, 650);
        RunbookQuickOpen palette(workspace, app->navigation(), p.store, &host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        workspace.setQuickOpenVisible(true);
        QTRY_VERIFY(!palette.graphicsEffect()); // faded in
        QWidget *card = palette.findChild<QWidget *>(u"quickOpenCard"_s);
        QVERIFY(card);
        QCOMPARE(card->geometry().topLeft(), QPoint(220, 100));
        QCOMPARE(card->width(), 560);
        // A row is 24 high with its texts inset 10 at the sides and 5 above and below.
        auto *row = palette.findChild<QAbstractButton *>(u"stepRow"_s);
        QVERIFY(row);
        QCOMPARE(row->height(), 24);
        QLabel *title = nullptr;
        for (QLabel *label : row->findChildren<QLabel *>())
            if (label->text() == row->text())
                title = label;
        QVERIFY(title);
        QCOMPARE(title->geometry().top(), 5);
        QCOMPARE(title->geometry().bottom(), 24 - 5 - 1);
        QCOMPARE(row->findChildren<QLabel *>().first()->geometry().left(), 10);
        const QImage picture = host.grab().toImage();
        saveShot(host, u"runbook-quick-open-card"_s);
        QCOMPARE(picture.pixelColor(10, 10), QColor(163, 163, 163)); // #F0F0F0 under black at 82/255
        QWidget *rule = palette.findChild<QWidget *>(u"quickOpenHairline"_s);
        QVERIFY(rule);
        const QPoint at = rule->mapTo(&host, QPoint(rule->width() / 2, 0));
        const QColor line(0x34, 0x37, 0x3F), background(0x19, 0x1A, 0x1B);
        const QColor drawn = picture.pixelColor(at);
        QVERIFY2(drawn != line && drawn.red() > background.red() && drawn.red() < line.red(),
                 qPrintable(drawn.name()));
    }

    // The frame's status bar follows the open project and its runs; Ctrl+P brings up
    // the palette, which finds a step of another project and opens it there.
    void workbenchFrame()
    {
        FedRegistry runs;
        ThreeStepProject p;
        AppStateHarness harness;
        auto app = harness.make();
        auto other = *p.store.createProject(u"Other"_s, {}, RunbookCategory::gpu, RunbookRiskLevel::readOnly,
                                            RunbookEnvironmentPolicy::allowedEverywhere, RunbookSource::custom);
        RunbookPipeline otherPipeline;
        otherPipeline.steps << RunbookPipelineStep::make(QString(), RunbookRuntime::helm, u"helm list"_s);
        QVERIFY(p.store.savePipeline(otherPipeline, other));
        p.store.reload();
        RunbookWorkspaceState workspace;
        RunbookWorkbenchFrame frame(new QWidget, {&workspace, &app->navigation(), &p.store, runs.registry.get()});
        frame.resize(900, 560);
        frame.show();
        const auto bar = [&] {
            QStringList out;
            for (QWidget *item : shown(*frame.statusBar()))
                if (!item->objectName().isEmpty() && item->objectName() != u"statusContent"
                    && item->objectName() != u"topHairline" && item->objectName() != u"text")
                    out << labelOf(*item, u"text"_s);
            return out;
        };
        QCOMPARE(bar(), QStringList{u"no runbook open"_s});
        app->navigation().setSelectedRunbookProjectId(p.project.id);
        workspace.setSelectedTargets({TargetIdent::operatorLocal()});
        QCOMPARE(bar(), (QStringList{u"Recovery"_s, u"3 steps"_s, u"1 target"_s, u"draft"_s}));
        // The editor's unsaved step stays counted when the project list changes under it.
        RunbookPipeline edited = p.pipeline;
        edited.steps << RunbookPipelineStep::make(u"unsaved"_s, RunbookRuntime::bash, u"true"_s);
        frame.statusBar()->setPipeline(edited);
        QCOMPARE(bar().value(1), u"4 steps"_s);
        QVERIFY(p.store.createProject(u"Third"_s, {}, RunbookCategory::disk, RunbookRiskLevel::readOnly,
                                      RunbookEnvironmentPolicy::allowedEverywhere, RunbookSource::custom));
        QCOMPARE(bar().value(1), u"4 steps"_s);
        frame.statusBar()->setPipeline(p.pipeline);
        QVERIFY(!frame.statusBar()->isProjectRunning());
        auto run = runs.start(p.project);
        QVERIFY(frame.statusBar()->isProjectRunning());
        QVERIFY(one(*frame.statusBar(), u"running"_s));
        QVERIFY(one<ProgressArc>(*frame.statusBar(), u"spinner"_s));
        QCOMPARE(frame.statusBar()->height(), 20);
        shot(frame, u"runbook-status-bar-running"_s);
        runs.driver->emitters.last()->finish(0, std::nullopt);
        QVERIFY(QTest::qWaitFor([&] { return runs.registry->liveExecutions().isEmpty(); }, runDeadlineMs));
        QVERIFY(!frame.statusBar()->isProjectRunning());

        frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        QTest::keyClick(&frame, Qt::Key_P, Qt::ControlModifier);
        QVERIFY(workspace.isQuickOpenVisible());
        RunbookQuickOpen *palette = frame.quickOpen();
        QVERIFY(palette->isVisible());
        QCOMPARE(palette->stepRows().size(), 4);
        QTest::keyClicks(palette->searchField(), u"yaml"_s);
        QVERIFY(one(*palette, u"noMatch"_s)); // extensions are not searched
        {
            // The line stands 12 in from the card's edges and 16 below the hairline, and the
            // list is tall enough to show it whole.
            QWidget *none = one(*palette, u"noMatch"_s);
            auto *list = palette->findChild<QScrollArea *>();
            const QRect text = none->contentsRect().translated(none->mapTo(list, QPoint()));
            QCOMPARE(text.left(), 12);
            QCOMPARE(text.top(), 16);
            QCOMPARE(list->height() - text.bottom() - 1, 16);
        }
        palette->searchField()->setText(u"hel"_s);
        QCOMPARE(palette->filteredRows().size(), 1);
        QCOMPARE(one<QAbstractButton>(*palette, u"stepRow"_s)->text(), u"step.yaml"_s);
        palette->searchField()->clear();
        QTest::keyClick(palette->searchField(), Qt::Key_Up);
        QCOMPARE(palette->selectedIndex(), 3);
        shot(frame, u"runbook-quick-open"_s);
        QTest::keyClicks(palette->searchField(), u"HEL"_s);
        QCOMPARE(palette->selectedIndex(), 0); // typing goes back to the first row
        QTest::keyClick(palette->searchField(), Qt::Key_Return);
        QVERIFY(!workspace.isQuickOpenVisible());
        QVERIFY(!palette->isVisible());
        QCOMPARE(app->navigation().selectedRunbookProjectId(), other.id);
        QCOMPARE(workspace.activeStepId(), otherPipeline.steps.first().id);
        QTRY_COMPARE(bar(), (QStringList{u"GPU"_s, u"1 step"_s, u"1 target"_s, u"draft"_s}));

        QTest::keyClick(&frame, Qt::Key_P, Qt::ControlModifier);
        QTest::keyClick(frame.quickOpen()->searchField(), Qt::Key_Escape);
        QVERIFY(!workspace.isQuickOpenVisible());
    }

    // The commit item comes and goes with the workbench's commit, symbol included; only a run
    // of the open project turns the bar amber, and with no project nothing does.
    void statusBarCommitAndRunsOfOtherProjects()
    {
        FedRegistry runs;
        ThreeStepProject p;
        auto other = *p.store.createProject(u"Other"_s, {}, RunbookCategory::gpu, RunbookRiskLevel::readOnly,
                                            RunbookEnvironmentPolicy::allowedEverywhere, RunbookSource::custom);
        RunbookWorkspaceState workspace;
        RunbookStatusBar bar(workspace, *runs.registry);
        bar.resize(900, 20);
        bar.show();
        const auto background = [&] { return bar.palette().color(QPalette::Window); };
        const auto commitItem = [&] { return one(bar, u"commit"_s); };
        // The left group's texts: grey on the dark bar, the bar's dark colour on amber.
        const auto stepsColour = [&] {
            return one(bar, u"steps"_s)->findChild<QLabel *>(u"text"_s)->palette().color(QPalette::WindowText);
        };

        auto otherRun = runs.start(other);
        QVERIFY(!bar.isProjectRunning()); // no project open
        QVERIFY(one(bar, u"noRunbook"_s));
        QCOMPARE(background(), QColor(u"#191A1B"_s));

        bar.setProject(p.project);
        bar.setPipeline(p.pipeline);
        QVERIFY(!bar.isProjectRunning()); // the live run is another project's
        QCOMPARE(background(), QColor(u"#191A1B"_s));
        QCOMPARE(stepsColour(), QColor(u"#A0A0A0"_s));
        // The rule along the top is half a point: one pixel here, at about half its strength.
        const QColor line(0x34, 0x37, 0x3F), dark(0x19, 0x1A, 0x1B);
        const QColor top = bar.grab().toImage().pixelColor(450, 0);
        QVERIFY2(top != line && top.red() > dark.red() && top.red() < line.red(), qPrintable(top.name()));
        QVERIFY(!commitItem());
        workspace.setGitCommitShort(QString());
        QVERIFY(commitItem());
        QCOMPARE(labelOf(*commitItem(), u"text"_s), QString());
        QCOMPARE(commitItem()->findChildren<QLabel *>().size(), 2); // the symbol stays
        workspace.setGitCommitShort(u"a1b2c3d"_s);
        QCOMPARE(labelOf(*commitItem(), u"text"_s), u"a1b2c3d"_s);
        workspace.setGitCommitShort(std::nullopt);
        QVERIFY(!commitItem());

        auto run = runs.start(p.project);
        QVERIFY(bar.isProjectRunning());
        QCOMPARE(background(), QColor(u"#F59E0B"_s));
        QCOMPARE(stepsColour(), QColor(u"#191A1B"_s));
        QVERIFY(one(bar, u"running"_s));
        bar.setProject(std::nullopt);
        QVERIFY(!bar.isProjectRunning());
        QCOMPARE(background(), QColor(u"#191A1B"_s));
        for (const auto &emitter : runs.driver->emitters)
            emitter->finish(0, std::nullopt);
        QVERIFY(QTest::qWaitFor([&] { return runs.registry->liveExecutions().isEmpty(); }, runDeadlineMs));
    }

private:
    std::unique_ptr<RunbookExecutionRegistry> m_registry;
};

OBRE_TEST(RunbookLiveRunViewsTest)
#include "RunbookLiveRunViewsTest.moc"
