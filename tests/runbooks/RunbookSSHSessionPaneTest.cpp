// The workbench's SSH pane over shared terminals that count their starts, and "Retry Step"
// opening a change of only the step that stopped on the session.
#include "AppStateHarness.h"
#include "PtyTerminal.h"
#include "SshdFixture.h"
#include "FailedRunRecord.h"
#include "RunbookTestSupport.h"
#include "SaveShot.h"
#include "TestRegistry.h"

#include "logging/AuditLogStore.h"
#include "platform/UserDefaults.h"
#include "runbooks/execution/RunbookChangeCoordinator.h"
#include "runbooks/execution/RunbookExecutionRegistry.h"
#include "runbooks/execution/RunbookSSHRetry.h"
#include "runbooks/ui/RunbookSSHSessionPane.h"

#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTest>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

// A terminal without a process. It keeps the exit observer it is given, so a test can call onExit
// itself and play the end of a shell, and startCounting() raises its counter each time a start is
// asked for.
class CountingTerminal final : public InteractiveTerminal {
public:
    void setCredentialSession(std::optional<Session>) override {}
    void setOnPtyExitObserved(std::function<void(std::optional<qint32>)> observer) override { onExit = std::move(observer); }
    void feed(const QString &) override {}
    QObject *object() override { return &holder; }
    QObject holder;
    int starts = 0;
    std::function<void(std::optional<qint32>)> onExit;
};

// Reports success without connecting anywhere. The parameters are taken by value, so they stay
// valid in the coroutine's frame for as long as its body runs. The cast holds because the factory
// paired with this function makes CountingTerminal objects and nothing else.
QCoro::Task<bool> startCounting(Session, std::shared_ptr<InteractiveTerminal> terminal)
{
    ++static_cast<CountingTerminal &>(*terminal).starts;
    co_return true;
}

// A shared terminal whose shell is ssh to the sshd fixture in a real pty.
class SshdTerminal final : public InteractiveTerminal {
public:
    void setCredentialSession(std::optional<Session>) override {}
    void setOnPtyExitObserved(std::function<void(std::optional<qint32>)>) override {}
    void feed(const QString &) override {}
    QObject *object() override { return &pty; }
    PtyTerminal pty;
    int starts = 0;
};

// The fixture for startOnSshd(), which is passed as a plain function pointer and cannot capture
// one. It has to be set before a pane can start a terminal, as it is dereferenced unchecked, and
// it does not own the fixture.
SshdFixture *paneSshd = nullptr;

QCoro::Task<bool> startOnSshd(Session session, std::shared_ptr<InteractiveTerminal> terminal)
{
    auto &own = static_cast<SshdTerminal &>(*terminal);
    ++own.starts;
    co_return own.pty.startSSH(session, *paneSshd).has_value();
}

// Members are built in the order written and destroyed in reverse: app comes from harness, and the
// registry's factory writes into terminals, so those stand first. The tests make the rig before
// the pane, which is given references into it, so that the pane goes first.
struct SshPaneRig {
    QTemporaryDir dir;
    AppStateHarness harness;
    std::unique_ptr<AppState> app = harness.make();
    RunbookWorkspaceState workspace;
    QList<std::shared_ptr<CountingTerminal>> terminals;
    // Called when the registry needs a new terminal. Each one is also kept in the list, so the
    // list's size counts the terminals made so far, and an ended one can still be inspected after
    // the registry has let it go.
    InteractiveSSHRegistry registry{[this] {
                                        terminals << std::make_shared<CountingTerminal>();
                                        return terminals.last();
                                    },
                                    &startCounting};
    RunbookSSHSessionPane::TerminalViewFactory views = [](const std::shared_ptr<InteractiveSSHSession> &s, QWidget *parent) {
        auto *view = new QLabel(u"terminal of "_s + s->key.user + u'@' + s->key.host, parent);
        view->setObjectName(u"terminalView"_s);
        return view;
    };

    Session ssh(const QString &name, SessionType type = SessionType::ssh, EnvironmentID environment = EnvironmentID::dev)
    {
        Session s = makeSession(name, type, name.toLower() + u".corp"_s);
        s.username = u"ops"_s;
        s.environment = environment;
        return s;
    }
    // Replaces the earlier selection. It becomes a set, so the order of the argument is lost and
    // cannot decide the order of the panes.
    void choose(const QList<Session> &sessions)
    {
        QSet<TargetIdent> targets;
        for (const Session &s : sessions)
            targets.insert(TargetIdent::session(s.id));
        workspace.setSelectedTargets(targets);
    }
};

QStringList sshHeaders(const RunbookSSHSessionPane &pane)
{
    QStringList out;
    for (QWidget *p : pane.sessionPanes())
        out << p->findChild<QLabel *>(u"sshTarget"_s)->text() + (p->findChild<QWidget *>(u"sshHeader"_s)->property("activeLine").toBool() ? u" ▔"_s : QString()) +
                   (p->findChild<QLabel *>(u"authRequired"_s) ? u" AUTH"_s : QString()) +
                   (p->findChild<QWidget *>(u"reauthBanner"_s) ? u" banner"_s : QString());
    return out;
}

} // namespace

class RunbookSSHSessionPaneTest : public QObject {
    Q_OBJECT

private slots:
    void oneTerminalPerChosenSession()
    {
        SshPaneRig rig;
        const Session web = rig.ssh(u"Web"_s);
        const Session db = rig.ssh(u"Db"_s, SessionType::telnet, EnvironmentID::prod);
        const Session desk = rig.ssh(u"Desk"_s, SessionType::rdp);
        const Session local = rig.ssh(u"Local"_s, SessionType::local);
        rig.app->inventory().setSessions({web, db, desk, local});
        auto pane = std::make_unique<RunbookSSHSessionPane>(rig.workspace, rig.app->inventory(), rig.registry, rig.views);
        pane->resize(900, 320);
        pane->show();
        QVERIFY(pane->sessionPanes().isEmpty());
        QVERIFY(std::ranges::any_of(pane->findChildren<QLabel *>(),
                                    [](QLabel *l) { return l->text() == u"No SSH target selected"; }));
        for (QLabel *l : pane->findChildren<QLabel *>())
            if (l->text() == u"Select an SSH target on the right to open its terminal here.")
                QCOMPARE(l->maximumWidth(), 280);
        QCOMPARE(pane->findChild<QWidget *>(u"emptyState"_s)->layout()->spacing(), 8);
        saveShot(*pane, u"runbook-ssh-empty"_s);

        rig.choose({desk, local});
        QVERIFY(pane->sessionPanes().isEmpty());

        rig.choose({web});
        rig.workspace.setActiveSSHTargetId(web.id);
        QCOMPARE(sshHeaders(*pane), QStringList{u"ops@web.corp"_s}); // one pane: no active line

        rig.choose({db, web, desk});
        rig.workspace.setActiveSSHTargetId(db.id);
        // db was listed first in the choice, but web leads, as it does in the inventory. Desk is
        // chosen too and still gets no pane. With two panes the active one is marked.
        QCOMPARE(sshHeaders(*pane), (QStringList{u"ops@web.corp"_s, u"ops@db.corp ▔"_s}));
        QTest::mouseClick(pane->sessionPanes()[0], Qt::LeftButton);
        QTRY_COMPARE(rig.workspace.activeSSHTargetId(), web.id);
        QCOMPARE(sshHeaders(*pane), (QStringList{u"ops@web.corp ▔"_s, u"ops@db.corp"_s}));
        // The green line lies over the active header's top edge, 1.5 high: the headers stay level.
        pane->resize(1000, 650);
        QWidget *activeHead = pane->sessionPanes()[0]->findChild<QWidget *>(u"sshHeader"_s);
        QWidget *otherHead = pane->sessionPanes()[1]->findChild<QWidget *>(u"sshHeader"_s);
        QCOMPARE(activeHead->y(), 0);
        QCOMPARE(otherHead->y(), 0);
        const QImage active = activeHead->grab().toImage();
        const QImage other = otherHead->grab().toImage();
        // A column near the right edge. Row 0 lies inside the 1.5 high line and shows it in the
        // active header; row 2 lies below it and already shows the header's own colour, as the
        // other header does in row 0.
        const int x = active.width() - 3;
        QCOMPARE(active.pixelColor(x, 0).name(), u"#4ade80"_s);
        QCOMPARE(active.pixelColor(x, 2).name(), u"#191a1b"_s);
        QCOMPARE(other.pixelColor(x, 0).name(), u"#191a1b"_s);
        QVERIFY(qAbs(pane->sessionPanes()[0]->width() - pane->sessionPanes()[1]->width()) <= 1); // the line's pixel
        // Each terminal lies on black at 35 %.
        for (QWidget *session : pane->sessionPanes()) {
            const QWidget *backdrop = session->findChild<QWidget *>(u"terminalBackdrop"_s);
            QVERIFY(backdrop && backdrop->autoFillBackground());
            // 35 % of 255 is 89.25, so the alpha is 89, written 59 in hex.
            QCOMPARE(backdrop->palette().color(QPalette::Window).name(QColor::HexArgb), u"#59000000"_s);
        }
        // The rules under the headers and between the panes are half a point thick: one pixel of
        // "#34373F" at half strength over the pane's background.
        const QImage whole = pane->grab().toImage();
        const QList<QWidget *> rules = pane->findChildren<QWidget *>(u"paneRule"_s);
        // Two panes make one upright rule between them and two level ones, one under each header.
        QCOMPARE(std::ranges::count_if(rules, [](QWidget *r) { return r->width() == 1; }), 1);
        QCOMPARE(std::ranges::count_if(rules, [](QWidget *r) { return r->height() == 1; }), 2);
        for (QWidget *r : rules) {
            const QColor drawn = whole.pixelColor(r->mapTo(pane.get(), QPoint(r->width() / 2, r->height() / 2)));
            // Half-way between the rule's colour (52, 55, 63) and the background #191A1B (25, 26,
            // 27): (52 + 25) / 2 = 38.5, and likewise 40.5 and 45. The tolerance of 1 takes up the
            // rounding to whole values.
            QVERIFY2(qAbs(drawn.red() - 38.5) <= 1 && qAbs(drawn.green() - 40.5) <= 1 && qAbs(drawn.blue() - 45) <= 1,
                     qPrintable(drawn.name()));
        }
        saveShot(*pane, u"runbook-ssh-two"_s);

        // The terminals outlive the pane: showing it again starts nothing new.
        QCOMPARE(rig.terminals.size(), 2);
        pane.reset();
        pane = std::make_unique<RunbookSSHSessionPane>(rig.workspace, rig.app->inventory(), rig.registry, rig.views);
        QCOMPARE(rig.terminals.size(), 2);
        // One start for web and one for db. Web was shown alone, then beside db, then in the new
        // pane, without being started again.
        QCOMPARE(rig.terminals[0]->starts + rig.terminals[1]->starts, 2);
    }

    // A shell that has ended leaves the registry: the pane's next draw, whatever brought it,
    // shows a terminal started anew; while the shell lives, such a draw rebuilds nothing.
    void endedShellIsReplacedOnTheNextDraw()
    {
        SshPaneRig rig;
        const Session web = rig.ssh(u"Web"_s);
        rig.app->inventory().setSessions({web});
        rig.choose({web});
        RunbookSSHSessionPane pane(rig.workspace, rig.app->inventory(), rig.registry, rig.views);
        pane.show();
        QCOMPARE(rig.terminals.size(), 1);
        const QWidget *view = pane.findChild<QWidget *>(u"terminalView"_s);
        // A workspace change that has nothing to do with ssh serves as the reason to draw. The
        // view's pointer stays the same afterwards, so the widget was kept and not built anew.
        rig.workspace.setActiveStepId(QUuid::createUuid());
        QCOMPARE(pane.findChild<QWidget *>(u"terminalView"_s), view);

        // Plays the end of the shell with exit status 0, through the observer the terminal was
        // given. The step change after it brings the draw in which the replacement must appear.
        rig.terminals[0]->onExit(0);
        rig.workspace.setActiveStepId(QUuid::createUuid());
        // The ended terminal stays in the rig's list, hence 2: index 0 is the old one, index 1 its
        // replacement, started once.
        QCOMPARE(rig.terminals.size(), 2);
        QCOMPARE(rig.terminals[1]->starts, 1);
        QVERIFY(rig.registry.existing(web).get() != nullptr);
        QCOMPARE(pane.findChildren<QWidget *>(u"terminalView"_s).size(), 1);
    }

    // On the sshd fixture: the pane's terminal is a live login that answers; a pane made again
    // (the bottom panel switched away and back) shows the same login with its scroll-back.
    void liveTerminalOutlivesThePane()
    {
        SshdFixture sshd;
        const auto started = sshd.start();
        QVERIFY2(started, qPrintable(started ? QString() : started.error()));
        paneSshd = &sshd;
        SshPaneRig rig;
        QList<std::shared_ptr<SshdTerminal>> terminals;
        // A registry of its own, since the rig's makes terminals without a process. Its start
        // function reads paneSshd, which is why that was set first.
        InteractiveSSHRegistry registry(
            [&] {
                terminals << std::make_shared<SshdTerminal>();
                return terminals.last();
            },
            &startOnSshd);
        Session session;
        session.name = u"fixture"_s;
        session.host = sshd.host();
        session.port = sshd.port();
        session.username = sshd.userName();
        session.type = SessionType::ssh;
        rig.app->inventory().setSessions({session});
        rig.choose({session});
        auto pane = std::make_unique<RunbookSSHSessionPane>(rig.workspace, rig.app->inventory(), registry, rig.views);
        pane->show();
        QCOMPARE(terminals.size(), 1);
        PtyTerminal &pty = terminals[0]->pty;
        QVERIFY(QTest::qWaitFor([&] { return pty.remoteSessionId().has_value(); }, 120000));
        // The sum lets the check tell output from typing: the echoed command holds
        // "pane-$((40+2))", while "pane-42" has to come from a shell that worked it out.
        pty.type("echo pane-$((40+2))\r");
        QVERIFY(QTest::qWaitFor([&] { return pty.screenText().contains(u"pane-42"_s); }, runDeadlineMs));
        const auto login = pty.remoteSessionId();

        pane.reset();
        pane = std::make_unique<RunbookSSHSessionPane>(rig.workspace, rig.app->inventory(), registry, rig.views);
        pane->show();
        QCOMPARE(terminals.size(), 1);
        QCOMPARE(terminals[0]->starts, 1);
        // The same login id and the earlier output together show that the new pane took over the
        // old terminal instead of logging in again.
        QCOMPARE(pty.remoteSessionId(), login);
        QVERIFY(pty.screenText().contains(u"pane-42"_s));

        // Taken down in order: the pane, the list's hold on the terminals, endMaster() while the
        // fixture still runs, then the pointer, so that it is not left pointing at a fixture that
        // goes out of scope.
        pane.reset();
        terminals.clear();
        PtyTerminal::endMaster(session, sshd);
        paneSshd = nullptr;
    }

    void bannerShowsOverItsSessionOnly()
    {
        SshPaneRig rig;
        const Session a = rig.ssh(u"A"_s), b = rig.ssh(u"B"_s), c = rig.ssh(u"C"_s);
        rig.app->inventory().setSessions({a, b, c});
        rig.choose({a, b, c});
        RunbookSSHSessionPane pane(rig.workspace, rig.app->inventory(), rig.registry, rig.views);
        pane.resize(1100, 320);
        pane.show();
        // Session, project and run, in that order. Project and run are made-up ids: the pane needs
        // the session to place the banner and hands the whole context back unchanged with the
        // signal.
        const RunbookSSHRetryContext context{b.id, QUuid::createUuid(), QUuid::createUuid()};
        pane.setPendingRetry(context);
        QCOMPARE(sshHeaders(pane), (QStringList{u"ops@a.corp"_s, u"ops@b.corp AUTH banner"_s, u"ops@c.corp"_s}));
        saveShot(pane, u"runbook-ssh-banner"_s);
        // The banner's pane takes no more of the row than the others: its sentence gives way.
        for (int width : {1100, 700}) {
            // Pending layout work is done in the event loop, so the widths are read after a turn
            // of it. Neither width divides evenly by three, hence the difference of one pixel
            // allowed below.
            pane.resize(width, 320);
            QCoreApplication::processEvents();
            const QList<QWidget *> panes = pane.sessionPanes();
            QVERIFY2(qAbs(panes[1]->width() - panes[0]->width()) <= 1 && qAbs(panes[2]->width() - panes[0]->width()) <= 1,
                     qPrintable(u"%1 %2 %3"_s.arg(panes[0]->width()).arg(panes[1]->width()).arg(panes[2]->width())));
            const QWidget *dismiss = pane.findChild<QPushButton *>(u"dismissRetry"_s);
            // The button's right edge, moved into the pane's coordinates, must not pass the pane's
            // own width; otherwise it would be cut off.
            QVERIFY(dismiss->mapTo(panes[1], QPoint(dismiss->width(), 0)).x() <= panes[1]->width());
            const QList<QLabel *> labels = panes[1]->findChildren<QLabel *>();
            // Looked up by tooltip, which keeps the full sentence, as the label's text may be
            // shortened to fit. What is left must still begin with "Re-", so it cannot have shrunk
            // to nothing.
            const auto sentence = std::ranges::find(labels, u"Re-authenticate in the terminal below, then:"_s,
                                                    &QLabel::toolTip);
            QVERIFY(sentence != labels.end());
            QVERIFY2((*sentence)->text().startsWith(u"Re-"_s), qPrintable((*sentence)->text()));
        }
        saveShot(pane, u"runbook-ssh-banner-narrow"_s);
        pane.resize(1100, 320);

        QSignalSpy cleared(&pane, &RunbookSSHSessionPane::retryCleared);
        QSignalSpy retried(&pane, &RunbookSSHSessionPane::retryRequested);
        QTest::mouseClick(pane.findChild<QPushButton *>(u"dismissRetry"_s), Qt::LeftButton);
        QVERIFY(cleared.wait(5000));
        QVERIFY(retried.isEmpty());
        QCOMPARE(sshHeaders(pane), (QStringList{u"ops@a.corp"_s, u"ops@b.corp"_s, u"ops@c.corp"_s}));

        // The same context is accepted again after it was dismissed. This time the button hands it
        // over in retryRequested, and the pane no longer holds it afterwards.
        pane.setPendingRetry(context);
        QTest::mouseClick(pane.findChild<QPushButton *>(u"retryStep"_s), Qt::LeftButton);
        QVERIFY(retried.wait(5000));
        QCOMPARE(retried.first().first().value<RunbookSSHRetryContext>(), context);
        QVERIFY(!pane.pendingRetry());
    }

    // The run stopped at the second step on the session: the retry is a change of the whole
    // saved pipeline against that one session, named after the runbook, whatever the failed
    // run's record says (or whether it can be found); a runbook that is gone opens nothing.
    void retryOpensAChangeOfTheWholePipeline()
    {
        SshPaneRig rig;
        UserDefaults defaults(rig.dir.filePath(u"defaults.conf"_s));
        AuditLogStore audit(std::nullopt, defaults);
        RunbookProjectStore store([&] { return std::optional<QString>(rig.dir.filePath(u"Runbooks"_s)); });
        RunbookExecutionRegistry::Options runs;
        runs.executionsFolder = rig.dir.filePath(u"Runbooks/executions"_s);
        RunbookExecutionRegistry registry(runs);
        RunbookChangeCoordinator::Options options;
        options.root = rig.dir.filePath(u"Runbooks"_s);
        options.registry = &registry;
        options.audit = &audit;
        RunbookChangeCoordinator coordinator(options);

        const Session web = rig.ssh(u"Web"_s);
        auto project = store.createProject(u"Patch hosts"_s, QString(), RunbookCategory::custom, RunbookRiskLevel::safe,
                                           RunbookEnvironmentPolicy::allowedEverywhere, RunbookSource::custom);
        QVERIFY(project.has_value());
        RunbookPipeline pipeline;
        pipeline.steps << RunbookPipelineStep::make(u"update"_s, RunbookRuntime::bash, u"apt-get update\n"_s)
                       << RunbookPipelineStep::make(u"upgrade"_s, RunbookRuntime::bash, u"sudo apt-get upgrade\n"_s)
                       << RunbookPipelineStep::make(u"reboot"_s, RunbookRuntime::bash, u"sudo reboot\n"_s);
        // The retry is given ids, not steps, so the pipeline has to be in the store for
        // openChange() to find it.
        QVERIFY(store.savePipeline(pipeline, *project).has_value());

        // One status per step, in order: the run passed "update", failed at "upgrade" and skipped
        // "reboot". A retry that picked its steps from this record could leave out "update".
        const auto record = writeFailedRun(
            runs.executionsFolder, *project, pipeline, web,
            {RunbookStepStatus::success, RunbookStepStatus::failed, RunbookStepStatus::skipped},
            QDateTime(QDate(2026, 12, 17), QTime(9, 0), QTimeZone::utc()));
        QVERIFY(record);

        const QStringList allSteps{u"update"_s, u"upgrade"_s, u"reboot"_s};
        // The second id is a fresh one that belongs to no record. Both rounds expect the same
        // change, so a run that cannot be found neither stops the retry nor alters its steps.
        for (const QUuid &run : {record->id, QUuid::createUuid()}) {
            const RunbookSSHRetryContext context{web.id, project->id, run};
            const auto changeId = RunbookStepRetry::openChange(context, {web}, store, coordinator);
            QVERIFY(changeId);
            const RunbookChange change = coordinator.liveChanges().value(*changeId);
            QCOMPARE(change.displayName, u"Patch hosts — retry after re-auth"_s);
            QStringList titles;
            for (const RunbookPipelineStep &step : change.pipelineSnapshot.steps)
                titles << step.title;
            QCOMPARE(titles, allSteps);
            QCOMPARE(change.targetSnapshot.size(), 1);
            QCOMPARE(change.targetSnapshot[0].targetId, web.id);
            QCOMPARE(change.targetSnapshot[0].displayName, web.name);
        }

        const RunbookSSHRetryContext context{web.id, project->id, record->id};
        QVERIFY(!RunbookStepRetry::openChange(context, {}, store, coordinator)); // session gone
        QVERIFY(store.deleteProject(*store.project(project->id)).has_value());
        QVERIFY(!RunbookStepRetry::openChange(context, {web}, store, coordinator));
        // The two changes come from the loop; the two refused calls after it left nothing behind.
        QCOMPARE(coordinator.liveChanges().size(), 2);
    }
};

OBRE_TEST(RunbookSSHSessionPaneTest)

#include "RunbookSSHSessionPaneTest.moc"
