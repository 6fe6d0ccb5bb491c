/*
 * Checks the state behind a runbook workbench: open step tabs, unsaved step drafts and their file,
 * the bottom panel's tab choice and strip, overlay and problem identity, and the drawer height.
 * The helpers build step ids, a pipeline whose steps carry those ids, and resolved targets; the
 * tests feed these to a state object and compare what it reports afterwards. The class has no
 * fields, so no test relies on another having run first. Draft persistence is checked by
 * destroying one state and building a second on the same path, with the temporary directory
 * outliving both.
 */
#include "TestRegistry.h"

#include "RunbookTestSupport.h"
#include "runbooks/workbench/RunbookBottomTabs.h"
#include "runbooks/workbench/RunbookWorkspaceState.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QSet>
#include <QTest>

using namespace obre;
using namespace obre::test;

namespace {

using State = RunbookWorkspaceState;

QList<QUuid> ids(int n)
{
    QList<QUuid> list;
    for (int i = 0; i < n; ++i)
        list << QUuid::createUuid();
    return list;
}

// The ids come from the caller, so tabs, drafts and pipeline steps can be matched by id. The saved
// text contains the id, so no two steps share a script and a literal such as "edited" differs from
// them all.
RunbookPipeline pipelineOf(const QList<QUuid> &stepIds)
{
    RunbookPipeline pipeline;
    for (const QUuid &id : stepIds) {
        RunbookPipelineStep step = RunbookPipelineStep::make(QStringLiteral("step"), RunbookRuntime::bash,
                                                             QStringLiteral("saved ") + id.toString());
        // Replaces whatever id the new step came with; otherwise lookups by the ids the tests hold
        // would find no step.
        step.id = id;
        pipeline.steps << step;
    }
    return pipeline;
}

RunbookResolvedTarget sessionTarget(SessionType type)
{
    Session session;
    session.type = type;
    return RunbookResolvedTarget::ofSession(session, {});
}

// Stands for this computer: only an id and the kind are set, with no session filled in.
RunbookResolvedTarget localTarget()
{
    RunbookResolvedTarget target;
    target.id = QUuid::createUuid();
    target.kind = RunbookResolvedTarget::Kind::operatorLocal;
    return target;
}

} // namespace

// Lets QtTest carry this list type in a data column and fetch it back. The macro specialises a Qt
// template, so it has to stand in the global namespace, outside the unnamed one, and ahead of the
// test that uses it.
Q_DECLARE_METATYPE(QList<obre::RunbookResolvedTarget>)

class RunbookWorkspaceStateTest : public QObject {
    Q_OBJECT

private slots:
    void startsFromItsDefaults()
    {
        State state;
        QCOMPARE(state.bottomPanelTab(), State::BottomTab::terminal);
        // The extra parentheses keep the commas inside the braces from being read as further
        // arguments of the macro.
        QCOMPARE(state.collapsedExplorerSections(),
                 (EnumSet<State::ExplorerSection>{State::ExplorerSection::changes, State::ExplorerSection::history,
                                                  State::ExplorerSection::problems}));
        QVERIFY(state.openStepIds().isEmpty() && !state.activeStepId() && !state.workbenchOverlay());
        QCOMPARE(state.paletteSelectedIndex(), 0);
        RunbookDrawerLayoutState layout;
        QCOMPARE(layout.height(), 240.0);
        QVERIFY(!layout.isBottomPanelOpen());
        QVERIFY(layout.isTargetsPanelOpen());
    }

    // Opening appends a tab and makes it active; opening one that is already there only activates
    // it, so six ids and a second open of the first still give six tabs in the old order.
    void tabsOpenAndClose()
    {
        State state;
        const QList<QUuid> s = ids(6);
        for (const QUuid &id : s)
            state.openStep(id);
        state.openStep(s[0]);
        QCOMPARE(state.openStepIds(), s);
        QCOMPARE(state.activeStepId(), s[0]);

        // Created after the opens, so it counts only what the next close emits. Closing an id that
        // has no tab must neither signal a change nor enter the recently closed list.
        QSignalSpy changed(&state, &State::changed);
        state.closeStep(QUuid::createUuid());
        QCOMPARE(changed.count(), 0);
        QVERIFY(state.recentlyClosed().isEmpty());

        for (const QUuid &id : s)
            state.closeStep(id);
        // Six tabs are closed in order but only s[1] to s[5] remain: the list holds five, oldest
        // first, and drops the oldest when a sixth arrives.
        QCOMPARE(state.recentlyClosed(), s.mid(1));
        QVERIFY(!state.activeStepId());
    }

    // QtTest pairs this with the method of the same name without _data and runs that once per row.
    // The numbers are indexes into the three ids as first opened, not positions after the close:
    // in the first row, closing tab 1 makes s[2] active, which by then is the second tab.
    void closingMovesTheActiveTab_data()
    {
        QTest::addColumn<int>("active");
        QTest::addColumn<int>("closed");
        QTest::addColumn<int>("activeAfter"); // -1: none
        QTest::newRow("active middle tab: the one to its right") << 1 << 1 << 2;
        QTest::newRow("active last tab: the one before") << 2 << 2 << 1;
        QTest::newRow("inactive tab: the active one stays") << 0 << 2 << 0;
    }
    void closingMovesTheActiveTab()
    {
        QFETCH(int, active);
        QFETCH(int, closed);
        QFETCH(int, activeAfter);
        State state;
        const QList<QUuid> s = ids(3);
        for (const QUuid &id : s)
            state.openStep(id);
        state.openStep(s[active]);
        state.closeStep(s[closed]);
        QCOMPARE(state.activeStepId(), std::optional(s[activeAfter]));
    }

    // The rows fix the order of preference: an SSH-like session, which includes Telnet, wins even
    // when an RDP session comes first; RDP comes next; with neither, the panel goes to output,
    // although a new state starts on terminal.
    void syncActiveSSHTarget_data()
    {
        QTest::addColumn<QList<RunbookResolvedTarget>>("targets");
        QTest::addColumn<State::BottomTab>("tab");
        QTest::addColumn<int>("activeTarget"); // index of the session that becomes active, -1 none
        QTest::newRow("RDP then Telnet") << QList{sessionTarget(SessionType::rdp), sessionTarget(SessionType::telnet)}
                                         << State::BottomTab::ssh << 1;
        QTest::newRow("RDP and this computer") << QList{sessionTarget(SessionType::rdp), localTarget()}
                                               << State::BottomTab::rdp << -1;
        QTest::newRow("local and web sessions") << QList{sessionTarget(SessionType::local), sessionTarget(SessionType::web)}
                                                << State::BottomTab::output << -1;
        QTest::newRow("nothing") << QList<RunbookResolvedTarget>{} << State::BottomTab::output << -1;
    }
    void syncActiveSSHTarget()
    {
        QFETCH(QList<RunbookResolvedTarget>, targets);
        QFETCH(State::BottomTab, tab);
        QFETCH(int, activeTarget);
        State state;
        const QUuid before = QUuid::createUuid();
        // Set beforehand so that the -1 rows can tell an id left alone from one that was cleared:
        // without an SSH-like target the former id must still be there.
        state.setActiveSSHTargetId(before);
        state.syncActiveSSHTarget(targets);
        QCOMPARE(state.bottomPanelTab(), tab);
        QCOMPARE(state.activeSSHTargetId(), std::optional(activeTarget < 0 ? before : targets[activeTarget].session.id));
    }

    // A draft counts as unsaved only if its step is in the given pipeline and its text differs
    // from the saved script.
    void draftsAndPruning()
    {
        State state;
        const QList<QUuid> s = ids(3); // A, B, C
        const RunbookPipeline pipeline = pipelineOf(s);
        for (const QUuid &id : s)
            state.openStep(id);
        state.setStepDraft(s[1], QStringLiteral("edited"));
        state.setStepDraft(s[2], pipeline.steps[2].script);
        QVERIFY(state.hasUnsavedDraft(s[1], pipeline));
        QVERIFY(!state.hasUnsavedDraft(s[2], pipeline)); // equal to the saved script
        QVERIFY(!state.hasUnsavedDraft(s[0], pipeline)); // no draft
        QVERIFY(!state.hasUnsavedDraft(s[1], pipelineOf({s[0]}))); // step no longer there

        // B, once closed and open again, is deleted from the pipeline while active.
        state.closeStep(s[1]);
        // The tab comes back at the end, so the order is now A, C, B with B active. Pruning B then
        // leaves its left neighbour C active, as when the last tab is closed.
        state.openStep(s[1]);
        state.pruneMissingSteps(pipelineOf({s[0], s[2]}));
        QCOMPARE(state.openStepIds(), (QList<QUuid>{s[0], s[2]}));
        QCOMPARE(state.activeStepId(), s[2]);
        QVERIFY(!state.recentlyClosed().contains(s[1]));
        QVERIFY(!state.stepDrafts().contains(s[1]));
        // C's draft equals its saved script and still stays: pruning goes by whether the step
        // exists, not by whether the draft holds a change.
        QVERIFY(state.stepDrafts().contains(s[2]));
    }

    // Closing a tab whose draft differs from the saved script is left to the user's answer.
    void dirtyTabAsksBeforeClosing()
    {
        State state;
        const QList<QUuid> s = ids(2);
        const RunbookPipeline pipeline = pipelineOf(s);
        state.openStep(s[0]);
        state.openStep(s[1]);
        state.setStepDraft(s[1], QStringLiteral("unsaved"));
        // Asking is all that happens here: the next check finds both tabs still open. The caller
        // has to drop the draft before a second request closes the tab.
        QCOMPARE(state.requestCloseStep(s[1], pipeline), State::CloseRequest::needsConfirmation);
        QCOMPARE(state.openStepIds(), s);
        QCOMPARE(state.requestCloseStep(QUuid::createUuid(), pipeline), State::CloseRequest::notOpen);
        QCOMPARE(state.requestCloseStep(s[0], pipeline), State::CloseRequest::closed);

        state.discardDraft(s[1]);
        QCOMPARE(state.requestCloseStep(s[1], pipeline), State::CloseRequest::closed);
        QVERIFY(state.openStepIds().isEmpty());
    }

    // The path lies in a subdirectory that the test doesn't create, so saving has to make it. The
    // quotes and the trailing newline in the first draft must come back unchanged.
    void draftsSurviveAReopen()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Runbooks/") + State::draftsFileName);
        const QList<QUuid> s = ids(2);
        {
            State state(path);
            state.setStepDraft(s[0], QStringLiteral("echo 'first'\n"));
            state.setStepDraft(s[1], QStringLiteral("second"));
            state.discardDraft(s[1]);
            state.openStep(s[0]);
            // Written shortly after the change, without waiting for the state to go away.
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(path), 10000);
            // Nothing waits between this change and the end of the scope, so "third" can't depend
            // on a delayed write: it must be on disk once the state is destroyed.
            state.setStepDraft(s[1], QStringLiteral("third"));
        }
        // Readable and writable by the owner alone, since drafts may hold anything a user types
        // into a script.
        QCOMPARE(modeOf(path), 0600);
        State reopened(path);
        QCOMPARE(reopened.stepDrafts().size(), 2);
        QCOMPARE(reopened.stepDrafts().value(s[0]), QStringLiteral("echo 'first'\n"));
        QCOMPARE(reopened.stepDrafts().value(s[1]), QStringLiteral("third"));
        QVERIFY(reopened.openStepIds().isEmpty()); // only the drafts are kept
    }

    void unreadableDraftsAreKeptAside()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(State::draftsFileName);
        // Well-formed JSON with wrong content: the key is no UUID and the value is a number, not
        // text. Loading has to reject it on content, not only on syntax.
        const QByteArray damaged = "{\"version\": 1, \"stepDrafts\": {\"x\": 1}}";
        writeRunbookFile(path, damaged);
        const QUuid step = QUuid::createUuid();
        {
            State state(path);
            QVERIFY(state.stepDrafts().isEmpty());
            // Saving stays allowed because the old file has been put aside, so new drafts can't
            // overwrite it. The checks below want exactly one such copy, byte for byte the same,
            // and the new draft under the usual name.
            QVERIFY(state.draftsSaveAllowed());
            state.setStepDraft(step, QStringLiteral("new"));
        }
        const QStringList kept = QDir(dir.path()).entryList({QStringLiteral("workbench_drafts_unreadable_*")});
        QCOMPARE(kept.size(), 1);
        QCOMPARE(readFile(dir.filePath(kept[0])), damaged);
        QCOMPARE(State(path).stepDrafts().value(step), QStringLiteral("new"));
    }

    void overlayIdentity()
    {
        // A fixed id, so the expected identity can be written out: upper case and without braces.
        // The project id is left out of the identity, hence a and b share one while comparing
        // unequal.
        const QUuid change = QUuid(QStringLiteral("{0b4c9f8e-1d2a-4e5f-8a7b-6c5d4e3f2a10}"));
        const auto a = State::WorkbenchOverlay::changeReview(change, QUuid::createUuid());
        const auto b = State::WorkbenchOverlay::changeReview(change, QUuid::createUuid());
        QCOMPARE(a.identity(), QStringLiteral("change-review:0B4C9F8E-1D2A-4E5F-8A7B-6C5D4E3F2A10"));
        QCOMPARE(a.identity(), b.identity());
        QVERIFY(!(a == b));
        // Equal overlays hash alike; the project id is part of the hash, as of equality.
        const QSet<State::WorkbenchOverlay> overlays{a, b, State::WorkbenchOverlay::changeReview(change, a.projectId),
                                                     State::WorkbenchOverlay::newRunbook(),
                                                     State::WorkbenchOverlay::newRunbook()};
        // Five entries shrink to three: the third equals a, and the two new-runbook overlays are
        // equal to each other.
        QCOMPARE(overlays.size(), 3);
        // Both sides use the same seed, so a difference can only come from the project ids.
        QVERIFY(qHash(a, 5) != qHash(b, 5));
        State::Problem problem{QUuid::createUuid(), State::Problem::Severity::warning, QStringLiteral("Save failed"),
                               change, QStringLiteral("deploy")};
        // Each variant differs from the original in one field, showing that the optional title and
        // the severity both enter the hash.
        State::Problem untitled = problem;
        untitled.stepTitle.reset();
        State::Problem error = problem;
        error.severity = State::Problem::Severity::error;
        QCOMPARE(qHash(State::Problem(problem), 5), qHash(problem, 5));
        QVERIFY(qHash(untitled, 5) != qHash(problem, 5));
        QVERIFY(qHash(error, 5) != qHash(problem, 5));
        QCOMPARE(State::WorkbenchOverlay::newRunbook().identity(), QStringLiteral("new-runbook"));
        QCOMPARE(runbookBottomTabs.fromRaw(u"diagram"), std::optional(State::BottomTab::diagram));
        // Raw names are matched with case, and an unknown one gives an empty optional.
        QVERIFY(!runbookBottomTabs.fromRaw(u"Diagram"));
    }

    // The bottom panel's strip: SSH and RDP stand between TERMINAL and AUDIT only while such
    // session targets are chosen, each with their number as its badge.
    void bottomTabsFollowTheChosenSessions_data()
    {
        QTest::addColumn<QList<SessionType>>("chosen");
        QTest::addColumn<QStringList>("strip"); // titles, with the badge after a blank
        const QStringList head{"Problems", "Output", "Terminal"};
        const QStringList tail{"Audit", "Timeline", "Runs", "Pipeline"};
        QTest::newRow("none") << QList<SessionType>{} << head + tail;
        QTest::newRow("one SSH") << QList{SessionType::ssh} << head + QStringList{"SSH 1"} + tail;
        QTest::newRow("SSH and Telnet") << QList{SessionType::ssh, SessionType::telnet}
                                        << head + QStringList{"SSH 2"} + tail;
        QTest::newRow("local and web count for neither") << QList{SessionType::local, SessionType::web} << head + tail;
        // RDP is chosen first here but still shown after SSH: the strip has a fixed order, and the
        // chosen targets are a set without one.
        QTest::newRow("RDP after SSH") << QList{SessionType::rdp, SessionType::telnet}
                                       << head + QStringList{"SSH 1", "RDP 1"} + tail;
        QTest::newRow("RDP alone") << QList{SessionType::rdp, SessionType::rdp} << head + QStringList{"RDP 2"} + tail;
    }
    void bottomTabsFollowTheChosenSessions()
    {
        QFETCH(QList<SessionType>, chosen);
        QFETCH(QStringList, strip);
        QList<Session> sessions;
        QSet<TargetIdent> targets;
        for (SessionType type : chosen) {
            Session session;
            session.id = QUuid::createUuid();
            session.type = type;
            sessions << session;
            targets << TargetIdent::session(session.id);
        }
        // Neither a session gone from the inventory, nor a cluster, nor this computer counts.
        Session gone;
        gone.id = QUuid::createUuid();
        // The cluster borrows the first session's id where there is one, so a count that compared
        // ids without the kind of target would come out too high.
        targets << TargetIdent::session(gone.id) << TargetIdent::cluster(sessions.isEmpty() ? gone.id : sessions[0].id)
                << TargetIdent::operatorLocal();
        State workspace;
        workspace.setSelectedTargets(targets);
        const RunbookBottomTabs tabs = RunbookBottomTabs::of(workspace, sessions);
        QStringList shown;
        for (State::BottomTab tab : tabs.visible()) {
            // The two zeros keep other counts out of the badges, and a badge of 0 adds no text, so
            // only SSH and RDP show a number.
            const qint64 badge = tabs.badge(tab, 0, 0);
            shown << RunbookBottomTabs::title(tab) + (badge > 0 ? QStringLiteral(" %1").arg(badge) : QString());
        }
        QCOMPARE(shown, strip);
    }

    void drawerHeightStaysWithinBounds()
    {
        RunbookDrawerLayoutState layout;
        // The first call of a drag only marks where the pointer starts. Smaller values are further
        // up and make the drawer taller: 500 to 400 turns the default 240 into 340.
        layout.dragResize(500);
        layout.dragResize(400); // up by 100
        QCOMPARE(layout.height(), 340.0);
        layout.dragResize(-1000);
        QCOMPARE(layout.height(), RunbookDrawerLayoutState::maxHeight);
        layout.dragResize(900);
        QCOMPARE(layout.height(), RunbookDrawerLayoutState::minHeight);
        // Ends the drag, so the next call marks a new start: 0 leaves the height alone and -10
        // adds exactly 10 to the clamped minimum.
        layout.endDragResize();
        layout.dragResize(0);
        layout.dragResize(-10);
        QCOMPARE(layout.height(), RunbookDrawerLayoutState::minHeight + 10);
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this source file; it
// needs the full class definition above it, and without it the class's meta-object code would be
// undefined at link time.
OBRE_TEST(RunbookWorkspaceStateTest)

#include "RunbookWorkspaceStateTest.moc"
