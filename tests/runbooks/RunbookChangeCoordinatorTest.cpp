/*
 * Takes runbook changes from opening to their end through a coordinator and checks each move in
 * the live map, in the JSON file under the test's root and in the audit events. The usual path is
 * openChange(), computeBlastRadius(), requestApproval(), approve() when a target's environment
 * asks for it, then execute(), after which the run's status ends the change. Tests that need other
 * hooks or a simulated restart build further coordinators from options(), over the same root,
 * registry and writer. Saves happen on the writer's thread and audit events may lag, so files are
 * read through stored(), which syncs first, and events are mostly polled for.
 */
#include "RunProgram.h"
#include "TestRegistry.h"

#include "core/ShellQuoting.h"
#include "logging/AuditLogStore.h"
#include "platform/UserDefaults.h"
#include "runbooks/execution/RunbookChangeCoordinator.h"
#include "terminal/TerminalContext.h"

#include <QCoro/QCoroTask>

#include <QDir>
#include <QMutex>
#include <QSemaphore>
#include <QSet>
#include <QThread>
#include <QSignalSpy>
#include <QTest>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

// Each call makes a new random id, so two targets with the same name are still different targets.
// A test that compares ids across coordinators has to keep the returned value and use it again.
RunbookResolvedTarget hereTarget(const QString &name, EnvironmentID environment)
{
    RunbookResolvedTarget target;
    target.id = QUuid::createUuid();
    target.displayName = name;
    target.kind = RunbookResolvedTarget::Kind::operatorLocal;
    target.environment = environment;
    return target;
}

// QUuid writes lower-case hex, while change file names, error messages, correlation ids and the
// note of the executing move hold the upper-case form. Expected values go through here, or they
// would differ by letter case alone.
QString upper(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

// Changes taken through their review by the coordinator, with real bash runs through the
// execution registry: the moves and their trail, the files, the audit events, the errors.
class RunbookChangeCoordinatorTest : public QObject {
    Q_OBJECT

    QString m_root;
    // Every coordinator of a test writes through this one, as the program's one coordinator does.
    mutable RunbookChangeWriter m_writer;
    // The order of these members matters: the audit store is built over the defaults, and the
    // coordinator is given raw pointers to the writer, the registry and the store. Members are
    // destroyed in reverse order, so the coordinator goes before the objects it points to.
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<AuditLogStore> m_audit;
    std::unique_ptr<RunbookExecutionRegistry> m_registry;
    std::unique_ptr<RunbookChangeCoordinator> m_coordinator;
    RunbookProject m_project;

    // A single bash step, so the script's exit code alone decides how the run ends: "exit 0"
    // completes it and "exit 1" fails it.
    static RunbookPipeline pipelineOf(const QString &script)
    {
        RunbookPipeline pipeline;
        pipeline.steps << RunbookPipelineStep::make(u"work"_s, RunbookRuntime::bash, script);
        return pipeline;
    }
    QStringList auditActions() const
    {
        QStringList actions;
        for (const AuditEvent &event : m_audit->recentEvents())
            actions << event.action;
        std::reverse(actions.begin(), actions.end()); // oldest first
        return actions;
    }
    // The store lists the newest event first, so this finds the latest one with the action. It
    // matters for actions logged more than once, such as a blast radius computed twice.
    std::optional<AuditEvent> auditEvent(const QString &action) const
    {
        for (const AuditEvent &event : m_audit->recentEvents()) {
            if (event.action == action)
                return event;
        }
        return std::nullopt;
    }
    std::optional<RunbookChange> stored(const QUuid &id) const
    {
        // Waits for the versions still queued in the writer; without it the files could lag behind
        // the live map. All coordinators here share m_writer, so this covers their saves too. The
        // writer is mutable because this const method syncs it and options() hands out its
        // address.
        m_writer.sync();
        // A folder that can't be loaded counts as an empty one, so the caller gets nullopt both
        // then and when no file holds the id.
        for (const RunbookChange &change : RunbookChangeFiles::loadAll(m_root).value_or(QList<RunbookChange>{})) {
            if (change.id == id)
                return change;
        }
        return std::nullopt;
    }
    // A change on a dev target, approved without a reviewer.
    RunbookChange approvedChange(const QString &script)
    {
        // With the project's default metadata a dev target needs no approval, so requestApproval()
        // goes straight to approved. A prod target would stop at pendingApproval.
        const auto target = hereTarget(u"box"_s, EnvironmentID::dev);
        const auto change = m_coordinator->openChange(m_project, pipelineOf(script), {target});
        // The blast radius has to come first: requestApproval() refuses a change without one. A
        // failed step gives back a default-built change rather than an error, so a test should
        // check the state before it relies on the change.
        if (!change || !m_coordinator->computeBlastRadius(change->id, [](const QUuid &) { return QList<RunbookExecution>{}; }))
            return {};
        return m_coordinator->requestApproval(change->id).value_or(RunbookChange{});
    }
    // Returns a fresh copy each time, so a test can add its own hooks without touching
    // m_coordinator. The pointers stay owned by the fixture, and the registry and the audit store
    // must exist before this is called.
    RunbookChangeCoordinator::Options options() const
    {
        RunbookChangeCoordinator::Options options;
        options.root = m_root;
        options.registry = m_registry.get();
        options.audit = m_audit.get();
        options.writer = &m_writer;
        return options;
    }
    // The same steps as approvedChange(), for a coordinator of the test's choice and a target it
    // can recognise later. A null id means that a step failed. The target must need no approval:
    // for a prod one the id would come back with the change still pending.
    QUuid approvedChangeIn(RunbookChangeCoordinator &coordinator, const RunbookResolvedTarget &target)
    {
        const auto change = coordinator.openChange(m_project, pipelineOf(u"true"_s), {target});
        if (!change || !coordinator.computeBlastRadius(change->id, [](const QUuid &) { return QList<RunbookExecution>{}; })
            || !coordinator.requestApproval(change->id))
            return {};
        return change->id;
    }

private slots:
    // Runs before each test and before each data row, so changes a row makes to m_project do not
    // reach the next one. The registry and the audit store are made before options() is called,
    // because options() copies their raw pointers.
    void init()
    {
        m_root = makeTestFolder(u"rb-changes"_s);
        m_defaults = std::make_unique<UserDefaults>(m_root + u"/defaults.conf"_s);
        m_audit = std::make_unique<AuditLogStore>(std::nullopt, *m_defaults);
        RunbookExecutionRegistry::Options registry;
        registry.executionsFolder = m_root + u"/executions"_s;
        m_registry = std::make_unique<RunbookExecutionRegistry>(registry);
        m_coordinator = std::make_unique<RunbookChangeCoordinator>(
            options());
        // The metadata keeps its defaults apart from the name, and by these defaults prod asks for
        // approval and dev does not. Several tests build on that difference.
        m_project = RunbookProject{QUuid::createUuid(), makeTestFolder(u"rb-change-project"_s), {}};
        m_project.metadata.name = u"Rotate keys"_s;
    }

    // Runs after a failed test as well, when a "sleep 60" may still be alive. The runs are
    // cancelled and waited for, so that none works on into the next test with its registry gone.
    void cleanup()
    {
        // keys() gives a list of its own, so a run that leaves the live map on being cancelled
        // does not disturb the loop.
        for (const QUuid &id : m_registry->liveExecutions().keys())
            m_registry->cancel(id);
        (void)QTest::qWaitFor([&] { return m_registry->liveExecutions().isEmpty(); }, 60000);
        // The coordinator goes first because it holds a raw pointer to the registry.
        m_coordinator.reset();
        m_registry.reset();
    }

    // A given name is trimmed, and one of spaces alone counts as none. The default is the
    // project's name, then the target's name when there is one target, or the number of targets
    // when there are several. With no target the project's name stands alone.
    void namesOfNewChanges_data()
    {
        QTest::addColumn<std::optional<QString>>("given");
        QTest::addColumn<int>("targets");
        QTest::addColumn<QString>("expected");
        QTest::newRow("trimmed") << std::optional(u"  Night patch \n"_s) << 1 << u"Night patch"_s;
        QTest::newRow("spaces, one target") << std::optional(u"   "_s) << 1 << u"Rotate keys → web-01"_s;
        QTest::newRow("none, three targets") << std::optional<QString>() << 3 << u"Rotate keys → 3 targets"_s;
        QTest::newRow("none, no target") << std::optional<QString>() << 0 << u"Rotate keys"_s;
    }
    void namesOfNewChanges()
    {
        QFETCH(std::optional<QString>, given);
        QFETCH(int, targets);
        QFETCH(QString, expected);
        QList<RunbookResolvedTarget> list;
        // The number is padded to two digits with zeros, so i = 1 gives "web-01", the name the
        // one-target row expects. With three targets only their count shows in the default name.
        for (int i = 1; i <= targets; ++i)
            list << hereTarget(u"web-%1"_s.arg(i, 2, 10, QChar(u'0')), EnvironmentID::dev);
        const auto change = m_coordinator->openChange(m_project, pipelineOf(u"true"_s), list, given);
        QVERIFY(change);
        QCOMPARE(change->displayName, expected);
    }

    // A production change through the whole review: radius (recomputed without a move),
    // approval by its own initiator, the run, and its end; every move saved and audited.
    void reviewedChangeRunsAndEnds()
    {
        const auto prod = hereTarget(u"db"_s, EnvironmentID::prod);
        // Made before the change is opened, so that the check below sees exactly one signal for
        // the opening.
        QSignalSpy published(m_coordinator.get(), &RunbookChangeCoordinator::liveChangesChanged);
        auto change = m_coordinator->openChange(m_project, pipelineOf(u"exit 0"_s), {prod});
        QVERIFY(change);
        const QUuid id = change->id;
        const RunbookInitiator me = RunbookInitiator::current();
        QCOMPARE(change->initiator, me);
        QCOMPARE(change->transitions.first().actor, std::optional(me.macUsername));
        QCOMPARE(m_coordinator->liveChanges().value(id), *change);
        // Compares the whole change read back from disk, so a field that was lost in encoding or
        // decoding would show here.
        QCOMPARE(stored(id), change);
        QCOMPARE(published.size(), 1);

        const auto noHistory = [](const QUuid &) { return QList<RunbookExecution>{}; };
        // Two entries after the first call, draft and blastRadius, and still two after the second:
        // computing again replaces the radius without adding a move. Each computation is audited
        // all the same, which is why the event appears twice in the list further down.
        QCOMPARE(m_coordinator->computeBlastRadius(id, noHistory)->transitions.size(), 2);
        change = m_coordinator->computeBlastRadius(id, noHistory);
        QCOMPARE(change->transitions.size(), 2); // recomputed, no move
        QCOMPARE(change->state, RunbookChangeState::blastRadius);

        change = m_coordinator->requestApproval(id);
        QCOMPARE(change->state, RunbookChangeState::pendingApproval);
        // Holds the environments that both occur among the targets and ask for approval, here prod
        // alone.
        QCOMPARE(change->approval->matchedEnvironments, EnumSet<EnvironmentID>{EnvironmentID::prod});

        // A reason made only of white space is stored as no reason. No reviewer hook is set, so
        // opener and approver are both the login user, and the approval is marked and noted as a
        // self-approval.
        change = m_coordinator->approve(id, std::nullopt, u"  \n"_s);
        QCOMPARE(change->state, RunbookChangeState::approved);
        QVERIFY(change->approval->selfApproved);
        QCOMPARE(change->approval->reason, std::nullopt);
        QCOMPARE(change->transitions.last().note, std::optional(u"self-approved"_s));

        const auto state = m_coordinator->execute(id, m_project);
        QVERIFY(state);
        QCOMPARE(m_coordinator->liveChanges().value(id).state, RunbookChangeState::executing);
        // An ended change leaves the live map, so its absence is the sign to wait for. What it
        // ended as can then be read only from its file.
        QVERIFY(QTest::qWaitFor([&] { return !m_coordinator->liveChanges().contains(id); }, 60000));

        const auto ended = stored(id);
        QVERIFY(ended);
        QCOMPARE(ended->state, RunbookChangeState::completed);
        QCOMPARE(ended->finalStatus, std::optional(RunbookRunStatus::completed));
        QCOMPARE(ended->executionId, std::optional((*state)->executionId));
        // Keeps just the target state and the note of each move, which can be written down in
        // advance; the times can't.
        QList<std::pair<RunbookChangeState, std::optional<QString>>> trail;
        for (const auto &t : ended->transitions)
            trail.append({t.to, t.note});
        using S = RunbookChangeState;
        // The executing move carries the run's id as its note, which ties the trail to the
        // execution record. A plain completion has no note, while the other ends tested below give
        // a reason.
        QCOMPARE(trail, (QList<std::pair<S, std::optional<QString>>>{{S::draft, u"opened"_s},
                                                                    {S::blastRadius, {}},
                                                                    {S::pendingApproval, {}},
                                                                    {S::approved, u"self-approved"_s},
                                                                    {S::executing, upper((*state)->executionId)},
                                                                    {S::completed, {}}}));

        // Seven events for six moves, because the blast radius was computed twice. The filter
        // keeps out whatever else was logged under other names, and the polling gives the last
        // events time to arrive.
        QTRY_COMPARE(auditActions().filter(u"runbook_change_"_s),
                     (QStringList{u"runbook_change_created"_s, u"runbook_change_blast_radius_computed"_s,
                                  u"runbook_change_blast_radius_computed"_s, u"runbook_change_pending_approval"_s,
                                  u"runbook_change_approved"_s, u"runbook_change_executing"_s,
                                  u"runbook_change_completed"_s}));
        // The events below are dereferenced unchecked because the comparison above has just proved
        // that each of them is there.
        const AuditEvent pending = *auditEvent(u"runbook_change_pending_approval"_s);
        QCOMPARE(pending.details.value(u"matchedEnvs"_s), u"prod"_s);
        // A change event names no environment: the environments are in its details.
        for (const AuditEvent &event : m_audit->recentEvents())
            if (event.action.startsWith(u"runbook_change_"_s))
                QCOMPARE(event.environment, std::nullopt);
        QCOMPARE(pending.details.value(u"correlationId"_s), upper(id));
        const AuditEvent radius = *auditEvent(u"runbook_change_blast_radius_computed"_s);
        // Details are text, so the count of prod targets, one here, is compared as "1" and the
        // flag as "true".
        QCOMPARE(radius.details.value(u"envsProd"_s), u"1"_s);
        QCOMPARE(radius.details.value(u"requiresApproval"_s), u"true"_s);
        QVERIFY(!radius.details.contains(u"estDurationMs"_s)); // no history, no estimate
        const AuditEvent approved = *auditEvent(u"runbook_change_approved"_s);
        QCOMPARE(approved.details.value(u"selfApproved"_s), u"true"_s);
        QCOMPARE(approved.details.value(u"approver"_s), me.macUsername);
        QCOMPARE(auditEvent(u"runbook_change_completed"_s)->details.value(u"executionId"_s),
                 upper((*state)->executionId));
    }

    // How a run's end ends its change; a status after the end changes nothing.
    void runEndingsEndTheChange_data()
    {
        // The change's state is coarser than the run's status: a warning ends the change as
        // failed, while finalStatus keeps the warning and the note names it. A cancelled run gets
        // the note "executor cancelled", which sets it apart from a review that was cancelled.
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("how"); // "run", "cancel" or "warning"
        QTest::addColumn<RunbookChangeState>("state");
        QTest::addColumn<std::optional<QString>>("note");
        QTest::addColumn<RunbookRunStatus>("finalStatus");
        QTest::addColumn<QString>("action");
        QTest::newRow("failed") << u"exit 1"_s << u"run"_s << RunbookChangeState::failed << std::optional(u"failed"_s)
                                << RunbookRunStatus::failed << u"runbook_change_failed"_s;
        QTest::newRow("cancelled") << u"sleep 60"_s << u"cancel"_s << RunbookChangeState::cancelled
                                   << std::optional(u"executor cancelled"_s) << RunbookRunStatus::cancelled
                                   << u"runbook_change_cancelled"_s;
        QTest::newRow("warning") << u"sleep 60"_s << u"warning"_s << RunbookChangeState::failed
                                 << std::optional(u"warning"_s) << RunbookRunStatus::warning << u"runbook_change_failed"_s;
    }
    void runEndingsEndTheChange()
    {
        QFETCH(QString, script);
        QFETCH(QString, how);
        QFETCH(RunbookChangeState, state);
        QFETCH(std::optional<QString>, note);
        QFETCH(RunbookRunStatus, finalStatus);
        QFETCH(QString, action);
        const RunbookChange change = approvedChange(script);
        QCOMPARE(change.state, RunbookChangeState::approved);
        const auto live = m_coordinator->execute(change.id, m_project);
        QVERIFY(live);
        const QUuid executionId = (*live)->executionId;
        // Once a run exists, the coordinator refuses to cancel the change. The run has to be
        // cancelled in the registry, and its end then comes back to the change as a status.
        QCOMPARE(m_coordinator->cancel(change.id).error().description(),
                 u"Change %1 is executing — cancel through the executor, not the coordinator."_s.arg(upper(change.id)));
        if (how == u"cancel")
            m_registry->cancel(executionId);
        // Statuses are handed in directly here. The script sleeps for 60 seconds, so the run's own
        // end can't come before them: "running" must leave the change executing, and "warning"
        // must end it.
        if (how == u"warning") {
            m_coordinator->handleExecutionStatus(change.id, RunbookRunStatus::running);
            QCOMPARE(m_coordinator->liveChanges().value(change.id).state, RunbookChangeState::executing);
            m_coordinator->handleExecutionStatus(change.id, RunbookRunStatus::warning);
            // Brings a second end, cancelled, for a change that has already ended as failed. The
            // stored state, note and final status checked below must still be those of the
            // warning.
            m_registry->cancel(executionId); // the run's own end comes later
        }
        // Waits for the run as well as for the change. In the warning row the change is gone long
        // before the run is, and checking at once would miss what the later end does.
        QVERIFY(QTest::qWaitFor([&] { return m_registry->liveExecutions().isEmpty(); }, 60000));
        QVERIFY(QTest::qWaitFor([&] { return !m_coordinator->liveChanges().contains(change.id); }, 60000));
        QTest::qWait(50); // a late status, if one were still handled, would land here
        const auto ended = stored(change.id);
        QCOMPARE(ended->state, state);
        QCOMPARE(ended->transitions.last().note, note);
        QCOMPARE(ended->finalStatus, std::optional(finalStatus));
        // The two checks complete each other: the last event would differ if a late status had
        // ended the change in another way, and the count would be two if the same end had been
        // logged again.
        QTRY_COMPARE(auditActions().filter(u"runbook_change_"_s).last(), action);
        QCOMPARE(auditActions().filter(action).size(), 1);
    }

    void errorsChangeNothing()
    {
        const QUuid stranger = QUuid::createUuid();
        QCOMPARE(m_coordinator->requestApproval(stranger).error().description(),
                 u"Change %1 not tracked."_s.arg(upper(stranger)));

        // A prod target is needed here: it makes the change stop at pendingApproval, which leaves
        // a state where execute() is refused and approve() and cancel() are still allowed.
        auto change = m_coordinator->openChange(m_project, pipelineOf(u"true"_s), {hereTarget(u"db"_s, EnvironmentID::prod)});
        const QUuid id = change->id;
        QCOMPARE(m_coordinator->requestApproval(id).error().description(),
                 u"Change %1 has no blast radius; compute it first."_s.arg(upper(id)));
        QVERIFY(m_coordinator->computeBlastRadius(id, [](const QUuid &) { return QList<RunbookExecution>{}; }));
        // The radius is there but approval was not requested, and a move can't skip a state.
        QCOMPARE(m_coordinator->approve(id).error().description(),
                 u"Illegal change transition blastRadius → approved."_s);
        QVERIFY(m_coordinator->requestApproval(id));
        QCOMPARE(m_coordinator->execute(id, m_project).error().description(),
                 u"Change %1 is not in .approved and can't execute."_s.arg(upper(id)));
        // The refusal must come before anything is started, not only be reported.
        QVERIFY(m_registry->liveExecutions().isEmpty());

        // A save that fails leaves the published change as it was last saved.
        const QString file = m_root + u"/changes/"_s + upper(id) + u".json"_s;
        m_coordinator->waitForSaves(); // the last save on disk before the file is taken away
        // A folder with something in it now stands where the file was, so no file can be put in
        // its place. The error comes back from approve() itself, and the live change must still be
        // pending.
        QVERIFY(QFile::remove(file) && QDir().mkpath(file + u"/blocked"_s));
        const auto failed = m_coordinator->approve(id);
        QCOMPARE(failed.error().kind, RunbookChangeError::Case::file);
        QCOMPARE(m_coordinator->liveChanges().value(id).state, RunbookChangeState::pendingApproval);
        // Frees the path again, or the cancellation below could not be saved either.
        QVERIFY(QDir(file).removeRecursively());

        // No run ever existed, yet finalStatus is set to cancelled, so an ended change has a final
        // status here too.
        change = m_coordinator->cancel(id, std::nullopt, u"review cancelled"_s);
        QCOMPARE(change->state, RunbookChangeState::cancelled);
        QCOMPARE(change->finalStatus, std::optional(RunbookRunStatus::cancelled));
        QCOMPARE(change->transitions.last().from, RunbookChangeState::pendingApproval);
        QCOMPARE(change->transitions.last().note, std::optional(u"review cancelled"_s));
        QVERIFY(!m_coordinator->liveChanges().contains(id));
        QCOMPARE(stored(id)->finalStatus, std::optional(RunbookRunStatus::cancelled));
        // After its end the change is no longer tracked, so a second cancel reports an unknown
        // change and not an illegal move.
        QCOMPARE(m_coordinator->cancel(id).error().kind, RunbookChangeError::Case::unknownChange);
        QTRY_COMPARE(auditEvent(u"runbook_change_cancelled"_s)->details.value(u"finalStatus"_s), u"cancelled"_s);

        // No approval needed: straight to approved.
        const RunbookChange open = approvedChange(u"true"_s);
        // The target is on dev, which matches no environment that asks for approval. The decision
        // is recorded as notRequired rather than as approved by somebody.
        QCOMPARE(open.approval->decision, RunbookChangeApproval::Decision::notRequired);
        QCOMPARE(open.transitions.last().note, std::optional(u"no envs required approval"_s));

        // Taken up after a restart when its runbook is gone: no metadata to weigh it by, and
        // nothing is computed or saved.
        RunbookChangeCoordinator::Options noProject = options();
        noProject.findProject = [](const QUuid &) { return std::optional<RunbookProject>(); };
        RunbookChangeCoordinator restarted(noProject);
        QVERIFY(restarted.restoreOpenChanges() >= 1);
        // Taken after the restore, which has itself put the change back to draft and dropped its
        // radius. The comparisons below therefore show only what the failed computation did, which
        // is nothing.
        const RunbookChange before = restarted.liveChanges().value(open.id);
        QCOMPARE(restarted.computeBlastRadius(open.id, [](const QUuid &) { return QList<RunbookExecution>{}; })
                     .error()
                     .description(),
                 u"Runbook metadata for change %1 is unavailable."_s.arg(upper(open.id)));
        QCOMPARE(restarted.liveChanges().value(open.id), before);
        QCOMPARE(stored(open.id), before);
        QCOMPARE(before.blastRadius, std::nullopt);

        // A change whose first write fails is never published.
        const QString blocked = makeTestFolder(u"rb-changes-blocked"_s);
        // Opening creates a plain file named "changes" where the coordinator needs a folder, so no
        // change can be stored under this root.
        QVERIFY(QFile(blocked + u"/changes"_s).open(QIODevice::WriteOnly));
        RunbookChangeCoordinator::Options blockedOptions = options();
        blockedOptions.root = blocked;
        RunbookChangeCoordinator elsewhere(blockedOptions);
        // An empty target list is no error in itself, as the naming test shows, so the refusal
        // here comes from the blocked folder.
        QVERIFY(!elsewhere.openChange(m_project, pipelineOf(u"true"_s), {}));
        QVERIFY(elsewhere.liveChanges().isEmpty());
    }

    // The moves of a review never wait on the disk: each version of the change is written
    // whole by the change writer's thread, in the order the moves were made, and a version it
    // could not write after all is told.
    void savesAreWrittenInOrderAwayFromTheCaller()
    {
        // Both semaphores start at zero. The writer raises "entered" when it holds the first
        // version, then blocks on "release" until the test lets it go on.
        QSemaphore release;
        QSemaphore entered; // the writer holds the first version
        QMutex mutex;
        bool holdNext = true;
        QList<int> trails; // the trail's length in each version written, in writing order
        QSet<QThread *> writers;
        RunbookChangeCoordinator::Options held = options();
        // Runs on the writer's thread, so the data shared with the test is guarded by the mutex.
        // It captures locals by reference; they are declared before the coordinator and so outlive
        // it.
        held.writeFile = [&](const QByteArray &bytes, const QString &path) -> RunbookIOResult<> {
            bool hold = false;
            {
                QMutexLocker lock(&mutex);
                // The first call takes the true and leaves false behind, so just one write is
                // held. The lock ends with this block: the mutex is not kept while the writer
                // waits.
                std::swap(hold, holdNext);
            }
            if (hold) {
                entered.release();
                release.acquire();
            }
            auto written = RunbookProjectIO::writeProtected(bytes, path);
            QMutexLocker lock(&mutex);
            // The trail's length tells the versions apart: 1 is the draft, 2 has the blast radius
            // and 3 is approved. It is read from the bytes given to the writer, not from the live
            // change, which may be further on.
            trails << int(RunbookChange::decode(bytes).value_or(RunbookChange{}).transitions.size());
            writers << QThread::currentThread();
            return written;
        };
        RunbookChangeCoordinator coordinator(held);
        const auto opened = coordinator.openChange(m_project, pipelineOf(u"true"_s), {hereTarget(u"box"_s, EnvironmentID::dev)});
        QVERIFY(opened);
        // Until the writer takes it, a later version of the file would take the first one's place.
        QVERIFY(entered.tryAcquire(1, 30000));
        const QString file = m_root + u"/changes/"_s + upper(opened->id) + u".json"_s;
        // The first write is held: the moves after it still return, each published.
        QVERIFY(coordinator.computeBlastRadius(opened->id, [](const QUuid &) { return QList<RunbookExecution>{}; }));
        const auto approved = coordinator.requestApproval(opened->id);
        // Three moves have been made and published while the first write is still blocked, as the
        // missing file shows. A caller that waited for the disk would hang here.
        QCOMPARE(approved->state, RunbookChangeState::approved);
        QCOMPARE(coordinator.liveChanges().value(opened->id), *approved);
        QVERIFY(!QFile::exists(file));
        // Has to come before stored(), whose sync would otherwise wait for a writer that is itself
        // waiting for this release.
        release.release();
        const auto onDisk = stored(opened->id);
        QVERIFY(onDisk);
        QCOMPARE(onDisk->state, RunbookChangeState::approved);
        QCOMPARE(onDisk->transitions, approved->transitions);
        {
            QMutexLocker lock(&mutex);
            // The first version must be the draft and the last the approved one. The middle one
            // may be missing, because a newer version can take the place of one still queued: 1,
            // 2, 3 and 1, 3 both pass.
            QVERIFY(!trails.isEmpty() && trails.first() == 1 && trails.last() == 3);
            // Sorted and without equal neighbours means strictly rising, so no version was written
            // twice or after a newer one.
            QVERIFY(std::ranges::is_sorted(trails) && std::ranges::adjacent_find(trails) == trails.end());
            QVERIFY(!writers.contains(QThread::currentThread()));
        }

        // A version the disk refuses: told, and the file keeps the version before it.
        RunbookChangeCoordinator::Options full = options();
        full.writeFile = [](const QByteArray &, const QString &) -> RunbookIOResult<> {
            return std::unexpected(RunbookIOError::fileSystem(u"Could not write: No space left on device"_s));
        };
        RunbookChangeCoordinator refused(full);
        QSignalSpy failed(&refused, &RunbookChangeCoordinator::saveFailed);
        const auto lost = refused.openChange(m_project, pipelineOf(u"true"_s), {});
        // Opening succeeds although no write can: the refusal happens later in the writer and
        // reaches the program only through saveFailed, with the change's id and the error text.
        // There was no earlier version, so nothing is on disk.
        QVERIFY(lost);
        QTRY_COMPARE(failed.size(), 1);
        QCOMPARE(failed.first().at(0).toUuid(), lost->id);
        QCOMPARE(failed.first().at(1).toString(), u"Could not write: No space left on device"_s);
        QCOMPARE(stored(lost->id), std::nullopt);
    }

    // The environment policy holds at execution, not only on the review's display.
    void environmentPolicyIsEnforced_data()
    {
        // gateAnswer is what the prod gate would say if asked, and confirmed is the flag passed by
        // the caller. Many rows set them against the expected result to show that they are not
        // what decides: blockProd refuses prod even with both true, and the gate is not asked.
        QTest::addColumn<RunbookEnvironmentPolicy>("policy");
        QTest::addColumn<EnvironmentID>("environment");
        QTest::addColumn<bool>("gateAnswer");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<int>("gateCalls");
        QTest::addColumn<std::optional<RunbookChangeError::Case>>("refusal");
        using P = RunbookEnvironmentPolicy;
        using C = RunbookChangeError::Case;
        const std::optional<C> runs;
        QTest::newRow("allowed, prod") << P::allowedEverywhere << EnvironmentID::prod << false << false << 0 << runs;
        QTest::newRow("blockProd, prod") << P::blockProd << EnvironmentID::prod << true << true << 0
                                         << std::optional(C::blockedByPolicy);
        QTest::newRow("blockProd, dev") << P::blockProd << EnvironmentID::dev << false << false << 0 << runs;
        QTest::newRow("prod auth refused") << P::requireProdAuth << EnvironmentID::prod << false << true << 1
                                           << std::optional(C::prodAuthenticationRequired);
        QTest::newRow("prod auth passed") << P::requireProdAuth << EnvironmentID::prod << true << false << 1 << runs;
        QTest::newRow("prod auth, dev") << P::requireProdAuth << EnvironmentID::dev << false << false << 0 << runs;
        // Confirmation is asked for on dev as well as on prod, unlike the two policies above,
        // which let dev run freely.
        QTest::newRow("confirmation missing, prod") << P::requireConfirmation << EnvironmentID::prod << true << false
                                                    << 0 << std::optional(C::confirmationRequired);
        QTest::newRow("confirmation missing, dev") << P::requireConfirmation << EnvironmentID::dev << true << false
                                                   << 0 << std::optional(C::confirmationRequired);
        QTest::newRow("confirmed, dev") << P::requireConfirmation << EnvironmentID::dev << false << true << 0 << runs;
    }
    void environmentPolicyIsEnforced()
    {
        QFETCH(RunbookEnvironmentPolicy, policy);
        QFETCH(EnvironmentID, environment);
        QFETCH(bool, gateAnswer);
        QFETCH(bool, confirmed);
        QFETCH(int, gateCalls);
        QFETCH(std::optional<RunbookChangeError::Case>, refusal);
        QStringList reasons;
        RunbookChangeCoordinator::Options options = this->options();
        // A coroutine lambda reaches its captures through the lambda object, so that object has to
        // outlive the task. It does: options and the coordinator both live until the end of this
        // method.
        options.prodGate = [&reasons, gateAnswer](QString reason) -> QCoro::Task<bool> {
            reasons << reason;
            co_return gateAnswer;
        };
        RunbookChangeCoordinator coordinator(options);
        m_project.metadata.environmentPolicy = policy;
        // With no environment asking for approval, even a prod change is approved at once. A
        // refusal further down can then come only from the policy.
        m_project.metadata.requiresApprovalFor = {}; // the policy alone decides here
        const auto change = coordinator.openChange(m_project, pipelineOf(u"true"_s), {hereTarget(u"box"_s, environment)},
                                                   u"Patch"_s);
        QVERIFY(coordinator.computeBlastRadius(change->id, [](const QUuid &) { return QList<RunbookExecution>{}; }));
        QCOMPARE(coordinator.requestApproval(change->id)->state, RunbookChangeState::approved);

        // Runs an event loop until the coroutine is done, so the gate can be awaited from a plain
        // test method.
        const auto run = QCoro::waitFor(coordinator.executeThroughGate(change->id, m_project, confirmed)).result;
        QCOMPARE(reasons.size(), gateCalls);
        if (gateCalls)
            QCOMPARE(reasons.first(), u"run the reviewed change “Patch” on PROD"_s);
        if (refusal) {
            QVERIFY(!run);
            QCOMPARE(run.error().kind, *refusal);
            // A refused execution leaves the change approved, so it can be tried again once the
            // condition is met.
            QCOMPARE(coordinator.liveChanges().value(change->id).state, RunbookChangeState::approved);
            QVERIFY(m_registry->liveExecutions().isEmpty());
        } else {
            QVERIFY(run);
            QCOMPARE(coordinator.liveChanges().value(change->id).state, RunbookChangeState::executing);
            QVERIFY(QTest::qWaitFor([&] { return !coordinator.liveChanges().contains(change->id); }, 60000));
        }
    }

    // The approver on record is the signed-in identity with its role; a change opened and
    // approved by the same identity is a self-approval.
    void approverIsTheSignedInIdentity_data()
    {
        // Self-approval compares identities, not persons: a change opened with nobody signed in
        // belongs to the login user, so Ana's later approval counts as someone else's. With nobody
        // signed in at either time the login name stands for both, and it is a self-approval
        // without a role.
        QTest::addColumn<std::optional<RunbookReviewer>>("opener");
        QTest::addColumn<std::optional<RunbookReviewer>>("approver");
        QTest::addColumn<QString>("recorded");
        QTest::addColumn<std::optional<QString>>("role");
        QTest::addColumn<bool>("selfApproved");
        const RunbookReviewer ana{{u"ana@example.org"_s, u"Ana"_s, u"ana@example.org"_s}, u"admin"_s};
        const RunbookReviewer bo{{u"bo@example.org"_s, u"Bo"_s, u"bo@example.org"_s}, u"member"_s};
        const std::optional<RunbookReviewer> nobody;
        const QString login = RunbookInitiator::current().macUsername;
        QTest::newRow("someone else") << std::optional(ana) << std::optional(bo) << u"bo@example.org"_s
                                      << std::optional(u"member"_s) << false;
        QTest::newRow("own change") << std::optional(ana) << std::optional(ana) << u"ana@example.org"_s
                                    << std::optional(u"admin"_s) << true;
        QTest::newRow("signed in after opening") << nobody << std::optional(ana) << u"ana@example.org"_s
                                                 << std::optional(u"admin"_s) << false;
        QTest::newRow("nobody signed in") << nobody << nobody << login << std::optional<QString>() << true;
    }
    void approverIsTheSignedInIdentity()
    {
        QFETCH(std::optional<RunbookReviewer>, opener);
        QFETCH(std::optional<RunbookReviewer>, approver);
        QFETCH(QString, recorded);
        QFETCH(std::optional<QString>, role);
        QFETCH(bool, selfApproved);
        std::optional<RunbookReviewer> signedIn = opener;
        RunbookChangeCoordinator::Options options = this->options();
        // Captures the variable by reference, so assigning to it between opening and approving
        // changes who is signed in for the same coordinator.
        options.reviewer = [&signedIn] { return signedIn; };
        RunbookChangeCoordinator coordinator(options);
        const auto change = coordinator.openChange(m_project, pipelineOf(u"true"_s), {hereTarget(u"db"_s, EnvironmentID::prod)});
        QVERIFY(coordinator.computeBlastRadius(change->id, [](const QUuid &) { return QList<RunbookExecution>{}; }));
        QVERIFY(coordinator.requestApproval(change->id));
        signedIn = approver;
        const auto approved = coordinator.approve(change->id, std::nullopt, u"hotfix 12"_s);
        QVERIFY(approved);
        QCOMPARE(approved->approval->approverMacUsername, std::optional(recorded));
        QCOMPARE(approved->approval->approverRole, role);
        QCOMPARE(approved->approval->selfApproved, selfApproved);
        QCOMPARE(approved->transitions.last().actor, std::optional(recorded));
        QCOMPARE(stored(change->id)->approval, approved->approval);
        QTRY_VERIFY(auditEvent(u"runbook_change_approved"_s));
        const AuditEvent event = *auditEvent(u"runbook_change_approved"_s);
        QCOMPARE(event.details.value(u"approver"_s), recorded);
        // Without a role the key is left out of the event altogether instead of being logged as an
        // empty text.
        QCOMPARE(event.details.contains(u"approverRole"_s), role.has_value());
        QCOMPARE(event.details.value(u"approverRole"_s), role.value_or(QString()));
    }

    // An open change outlives a restart and can be moved on; what runs is its frozen
    // targets, found again by id, never what the caller's view holds now.
    void openChangesSurviveARestart()
    {
        // A fixed time in whole seconds, so the creation time read back from the file can be
        // compared exactly.
        const QDateTime opened = QDateTime::fromSecsSinceEpoch(1760000000, Qt::UTC);
        RunbookChangeCoordinator::Options first = options();
        first.clock = [opened] { return opened; };
        const auto web = hereTarget(u"web"_s, EnvironmentID::prod);
        const auto db = hereTarget(u"db"_s, EnvironmentID::dev);
        QUuid pendingId;
        QUuid draftId;
        {
            // The end of this block stands for the end of the program: the first coordinator is
            // gone, and the second one knows only what the files hold. The ids are declared
            // outside so that they outlast it.
            RunbookChangeCoordinator before(first);
            const auto pending = before.openChange(m_project, pipelineOf(u"true"_s), {web, db});
            QVERIFY(before.computeBlastRadius(pending->id, [](const QUuid &) { return QList<RunbookExecution>{}; }));
            QCOMPARE(before.requestApproval(pending->id)->state, RunbookChangeState::pendingApproval);
            pendingId = pending->id;
            draftId = before.openChange(m_project, pipelineOf(u"true"_s), {db})->id;
            // The third change is cancelled before the restart. Ended changes are not taken up
            // again, so restoring gives two, not three.
            const RunbookChange done = *before.openChange(m_project, pipelineOf(u"true"_s), {db});
            QVERIFY(before.cancel(done.id, std::nullopt, u"review cancelled"_s));
        }
        QCOMPARE(stored(pendingId)->createdAt, opened);

        RunbookChangeCoordinator::Options second = options();
        second.findProject = [this](const QUuid &id) {
            return id == m_project.id ? std::optional(m_project) : std::nullopt;
        };
        QList<QUuid> asked;
        // Notes each target it is asked for. The list checked after execute() holds each id once
        // and in the frozen order, so restoring and reviewing have not resolved any targets.
        second.resolveTarget = [&](const RunbookChangeTarget &frozen) -> std::optional<RunbookResolvedTarget> {
            asked << frozen.targetId;
            RunbookResolvedTarget target = frozen.targetId == web.id ? web : db;
            return target;
        };
        RunbookChangeCoordinator after(second);
        // Building a coordinator reads nothing in; open changes appear only after
        // restoreOpenChanges().
        QVERIFY(after.liveChanges().isEmpty());
        QCOMPARE(after.restoreOpenChanges(), 2);
        // The reopened version is saved as well as published, so another restart would find the
        // draft and not the old pending state.
        QCOMPARE(after.liveChanges().value(pendingId), *stored(pendingId));
        // The review made before the restart is not carried over: it is made again.
        const RunbookChange reopened = after.liveChanges().value(pendingId);
        QCOMPARE(reopened.state, RunbookChangeState::draft);
        QCOMPARE(reopened.blastRadius, std::nullopt);
        QCOMPARE(reopened.approval, std::nullopt);
        // The old trail is kept, and the step back to draft is added to it with its own note, so
        // the earlier review can still be seen.
        QCOMPARE(reopened.transitions.last().from, RunbookChangeState::pendingApproval);
        QCOMPARE(reopened.transitions.last().note, std::optional(u"reopened after a restart: review again"_s));
        QCOMPARE(after.approve(pendingId).error().kind, RunbookChangeError::Case::invalidTransition);
        QCOMPARE(after.computeBlastRadius(draftId, [](const QUuid &) { return QList<RunbookExecution>{}; })->state,
                 RunbookChangeState::blastRadius);
        QVERIFY(after.computeBlastRadius(pendingId, [](const QUuid &) { return QList<RunbookExecution>{}; }));
        QCOMPARE(after.requestApproval(pendingId)->state, RunbookChangeState::pendingApproval);
        QVERIFY(after.approve(pendingId));
        const auto run = after.execute(pendingId, m_project);
        QVERIFY(run);
        QCOMPARE(asked, (QList<QUuid>{web.id, db.id}));
        QVERIFY(QTest::qWaitFor([&] { return !after.liveChanges().contains(pendingId); }, 60000));
        // The run's record is written on a worker: it may land after the change has ended.
        QList<RunbookExecution> records;
        QVERIFY(QTest::qWaitFor(
            [&] {
                records = DefaultHistoryLoader{}.loadCompletedExecutions(m_project.id, m_registry->executionsFolder());
                return !records.isEmpty();
            },
            60000));
        QCOMPARE(records.size(), 1);
        QList<std::pair<QUuid, QString>> ran;
        for (const RunbookTargetResult &result : records.first().targetResults)
            ran.append({result.targetId, result.targetName});
        // The record lists the targets in the order of the frozen snapshot, under the names they
        // were reviewed with.
        QCOMPARE(ran, (QList<std::pair<QUuid, QString>>{{web.id, u"web"_s}, {db.id, u"db"_s}}));
        QCOMPARE(stored(pendingId)->state, RunbookChangeState::completed);
    }

    // A reviewed target that now stands in another environment, or is gone, is refused.
    void changedTargetsAreRefused()
    {
        const auto db = hereTarget(u"db"_s, EnvironmentID::dev);
        QUuid id;
        {
            RunbookChangeCoordinator before(options());
            id = approvedChangeIn(before, db);
        }
        // Empty means that the target is gone. The hook reads this variable when it is called, so
        // the assignments below change its answer without a new coordinator.
        std::optional<RunbookResolvedTarget> now;
        RunbookChangeCoordinator::Options options = this->options();
        options.resolveTarget = [&now](const RunbookChangeTarget &) { return now; };
        options.findProject = [this](const QUuid &) { return std::optional(m_project); };
        RunbookChangeCoordinator after(options);
        after.restoreOpenChanges();
        QVERIFY(after.computeBlastRadius(id, [](const QUuid &) { return QList<RunbookExecution>{}; }));
        // The review succeeds although the target can't be found: its blast radius and approval
        // come from the frozen target. Availability is checked at execution.
        QCOMPARE(after.requestApproval(id)->state, RunbookChangeState::approved);
        QCOMPARE(after.execute(id, m_project).error().description(),
                 u"Target db of change %1 is no longer available as reviewed."_s.arg(upper(id)));
        now = db;
        // The id and the name still match, but the change was approved as a dev one, and on prod
        // it would have needed an approver.
        now->environment = EnvironmentID::prod;
        QCOMPARE(after.execute(id, m_project).error().kind, RunbookChangeError::Case::targetUnavailable);
        RunbookProject other = m_project;
        other.id = QUuid::createUuid();
        // The target is still wrong at this point, yet the error names the project, so the project
        // is checked before the targets.
        QCOMPARE(after.execute(id, other).error().kind, RunbookChangeError::Case::projectMismatch);
        QVERIFY(m_registry->liveExecutions().isEmpty());
        QCOMPARE(after.liveChanges().value(id).state, RunbookChangeState::approved);
    }

    // A change file edited between two launches never runs as stored: the restored change
    // needs a review made in this launch, whose blast radius comes from the runbook as it is
    // now, and a stored target that no longer matches what it resolves to is refused.
    void editedChangeFilesNeverRun_data()
    {
        // In the third row no environment is left to ask for approval, so the new review approves
        // the change. The target it resolves to is on prod, though, which no longer matches the
        // stored one, and execution is refused for that reason.
        QTest::addColumn<QString>("edit");
        QTest::addColumn<RunbookChangeState>("freshReview"); // after radius and approval request
        QTest::newRow("approved prod, script and radius replaced") << u"script"_s << RunbookChangeState::pendingApproval;
        QTest::newRow("pending prod, set to approved") << u"approve"_s << RunbookChangeState::pendingApproval;
        QTest::newRow("prod target's environment removed") << u"environment"_s << RunbookChangeState::approved;
    }
    void editedChangeFilesNeverRun()
    {
        QFETCH(QString, edit);
        QFETCH(RunbookChangeState, freshReview);
        // The script creates this file, so its absence at the end proves that the script did not
        // run. The path is quoted for the shell because it may hold characters that bash would
        // split or expand.
        const QString marker = m_root + u"/ran"_s;
        const auto db = hereTarget(u"db"_s, EnvironmentID::prod);
        const auto noHistory = [](const QUuid &) { return QList<RunbookExecution>{}; };
        QUuid id;
        {
            RunbookChangeCoordinator before(options());
            const auto change = before.openChange(m_project, pipelineOf(u"touch "_s + shellQuoted(marker)), {db});
            QVERIFY(before.computeBlastRadius(change->id, noHistory));
            QCOMPARE(before.requestApproval(change->id)->state, RunbookChangeState::pendingApproval);
            // For the "approve" edit the change stays pending, so that the approval comes from the
            // edited file alone. In the other two rows it is approved before the restart.
            if (edit != u"approve")
                QVERIFY(before.approve(change->id));
            id = change->id;
        }
        RunbookChange change = *stored(id);
        if (edit == u"script") {
            // A marker of its own for the replaced script, so the last check covers both the
            // original and the edited one.
            change.pipelineSnapshot.steps[0].script = u"touch "_s + shellQuoted(marker + u"-replaced"_s);
            change.blastRadius->requiresApprovalFor = {};
            change.approval->decision = RunbookChangeApproval::Decision::notRequired;
        } else if (edit == u"approve") {
            change.state = RunbookChangeState::approved;
            // The trail gets a matching move as well, so state, trail and approval agree with each
            // other in the file. The change is still reopened as a draft.
            change.transitions << RunbookChangeTransition{RunbookChangeState::pendingApproval, RunbookChangeState::approved,
                                                          change.updatedAt, u"someone"_s, u"approved"_s};
            change.approval->decision = RunbookChangeApproval::Decision::approved;
            change.approval->approverMacUsername = u"someone"_s;
        } else {
            change.targetSnapshot[0].environment.reset();
        }
        // Writes past the change writer. stored() above has already synced it and the first
        // coordinator is gone, so no queued version can overwrite this one.
        QVERIFY(RunbookProjectIO::writeProtected(change.encode(), *RunbookChangeFiles::fileURL(id, m_root)));

        RunbookChangeCoordinator::Options options = this->options();
        options.resolveTarget = [db](const RunbookChangeTarget &) { return std::optional(db); };
        options.findProject = [this](const QUuid &) { return std::optional(m_project); };
        RunbookChangeCoordinator after(options);
        QCOMPARE(after.restoreOpenChanges(), 1);
        QCOMPARE(after.execute(id, m_project).error().kind, RunbookChangeError::Case::notApproved);
        // The file stays readable, with what was stored in it.
        QCOMPARE(stored(id)->pipelineSnapshot, change.pipelineSnapshot);
        QCOMPARE(stored(id)->state, RunbookChangeState::draft);

        QVERIFY(after.computeBlastRadius(id, noHistory));
        QCOMPARE(after.requestApproval(id)->state, freshReview);
        if (freshReview == RunbookChangeState::approved)
            QCOMPARE(after.execute(id, m_project).error().kind, RunbookChangeError::Case::targetUnavailable);
        else
            QCOMPARE(after.execute(id, m_project).error().kind, RunbookChangeError::Case::notApproved);
        QVERIFY(m_registry->liveExecutions().isEmpty());
        QVERIFY(QDir(m_registry->executionsFolder()).entryList(QDir::Files).isEmpty());
        QVERIFY(!QFile::exists(marker) && !QFile::exists(marker + u"-replaced"_s));
    }

    // A change left executing by an earlier launch ends as its run's record says, or as
    // failed when the run left none.
    void interruptedRunsEndTheirChange()
    {
        const auto db = hereTarget(u"db"_s, EnvironmentID::dev);
        RunbookChangeCoordinator before(options());
        const QUuid recorded = approvedChangeIn(before, db);
        // Connected before the run starts, so the signal can't be missed. The record is written
        // apart from the change's own end, which is why both are waited for.
        QSignalSpy written(m_registry.get(), &RunbookExecutionRegistry::recordWritten);
        QVERIFY(before.execute(recorded, m_project));
        QTRY_COMPARE_WITH_TIMEOUT(written.size(), 1, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!before.liveChanges().contains(recorded), 60000);
        const QUuid lost = approvedChangeIn(before, db);
        // As the files stand when a launch ends in the middle of the runs.
        for (const QUuid &id : {recorded, lost}) {
            RunbookChange change = *stored(id);
            if (change.state != RunbookChangeState::executing) {
                change.moveTo(RunbookChangeState::executing, change.updatedAt);
                change.executionId = QUuid::createUuid();
            } else {
                change.transitions.removeLast();
                change.state = RunbookChangeState::executing;
                change.finalStatus.reset();
            }
            QVERIFY(RunbookProjectIO::writeProtected(change.encode(), *RunbookChangeFiles::fileURL(id, m_root)));
        }

        RunbookChangeCoordinator after(options());
        // Counts the changes that are open after restoring. One that was found executing and is
        // ended in the process is not among them.
        QCOMPARE(after.restoreOpenChanges(), 0);
        QCOMPARE(stored(recorded)->state, RunbookChangeState::completed);
        QCOMPARE(stored(recorded)->finalStatus, std::optional(RunbookRunStatus::completed));
        QCOMPARE(stored(lost)->state, RunbookChangeState::failed);
        QCOMPARE(stored(lost)->transitions.last().note, std::optional(u"interrupted"_s));
        QCOMPARE(stored(lost)->finalStatus, std::optional(RunbookRunStatus::failed));
    }

    // When the change can't be saved as executing, the run just started is stopped rather
    // than left running untracked.
    void failedSaveAfterStartStopsTheRun()
    {
        // The long sleep keeps the run alive until it is stopped. A script that ended by itself
        // would finish as completed and prove nothing.
        const RunbookChange change = approvedChange(u"sleep 60"_s);
        QSignalSpy finished(m_registry.get(), &RunbookExecutionRegistry::executionFinished);
        const QString file = m_root + u"/changes/"_s + upper(change.id) + u".json"_s;
        m_coordinator->waitForSaves(); // the last save on disk before the file is taken away
        QVERIFY(QFile::remove(file) && QDir().mkpath(file + u"/blocked"_s));
        const auto run = m_coordinator->execute(change.id, m_project);
        // The run has started by the time the save fails, so the error alone does not mean that
        // nothing ran. The finished signal shows that the run was then cancelled.
        QCOMPARE(run.error().kind, RunbookChangeError::Case::file);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
        QCOMPARE(finished.first().at(1).value<RunbookRunStatus>(), RunbookRunStatus::cancelled);
        // The live change was not moved to executing, so it matches the last version that was
        // saved.
        QCOMPARE(m_coordinator->liveChanges().value(change.id).state, RunbookChangeState::approved);
        QVERIFY(QDir(file).removeRecursively());
    }

    // The history of a project: its completed runs only; unreadable files are left out.
    void historyHoldsCompletedRunsOfTheProject()
    {
        const QString folder = makeTestFolder(u"rb-history"_s);
        // Writes one execution record straight into the folder, without a real run. The prefix and
        // the extension can be changed to make names that the loader has to skip or accept.
        const auto write = [&](const QUuid &project, RunbookRunStatus status, const QString &prefix = {},
                               const QString &extension = u".json"_s) -> QUuid {
            RunbookExecution execution;
            execution.id = QUuid::createUuid();
            execution.projectId = project;
            execution.status = status;
            execution.startedAt = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
            execution.endedAt = execution.startedAt.addSecs(90);
            QFile file(folder + u'/' + prefix + upper(execution.id) + extension);
            // A null id for a file that could not be written fails the comparison below.
            return file.open(QIODevice::WriteOnly) && file.write(execution.encode()) > 0 ? execution.id : QUuid();
        };
        // The name speaks of the extension's letter case, not of the id's. Of the six files made
        // here only this one and upperCase may come back: the others are failed, of another
        // project, hidden or broken.
        const QUuid lowerCase = write(m_project.id, RunbookRunStatus::completed);
        write(m_project.id, RunbookRunStatus::failed);
        write(QUuid::createUuid(), RunbookRunStatus::completed);
        // The extension counts in any letter case; a hidden file is never read.
        const QUuid upperCase = write(m_project.id, RunbookRunStatus::completed, {}, u".JSON"_s);
        write(m_project.id, RunbookRunStatus::completed, u"."_s);
        QFile garbage(folder + u"/broken.json"_s);
        QVERIFY(garbage.open(QIODevice::WriteOnly) && garbage.write("{") == 1);
        // Closing flushes the single byte. Until then it could sit in the buffer and the loader
        // would find an empty file instead of a broken one.
        garbage.close();
        const auto history = DefaultHistoryLoader{}.loadCompletedExecutions(m_project.id, folder);
        QSet<QUuid> ids;
        for (const RunbookExecution &execution : history) {
            QCOMPARE(execution.status, RunbookRunStatus::completed);
            ids.insert(execution.id);
        }
        // Compared as sets, so the test does not depend on the order in which the loader returns
        // the runs.
        QCOMPARE(ids, (QSet<QUuid>{lowerCase, upperCase}));
        // A project that has not run anything may have no folder yet, and this counts as an empty
        // history.
        QVERIFY(DefaultHistoryLoader{}.loadCompletedExecutions(m_project.id, folder + u"/missing"_s).isEmpty());
    }
};

// Registers the class with the test program. Its Q_OBJECT stands in a source file and not in a
// header, so the generated moc code has to be included at the end, after the class.
OBRE_TEST(RunbookChangeCoordinatorTest)
#include "RunbookChangeCoordinatorTest.moc"
