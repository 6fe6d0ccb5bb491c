/*
 * Drives the review tab through real user and coordinator actions and checks the widgets it
 * builds, by object name, label text, geometry and grabbed pixels. Before each test, init() builds
 * a fresh registry, coordinator and workspace state over new folders. A test then opens a change,
 * makes a tab for its id and shows it, and that showing computes the blast radius. From there the
 * coordinator moves the change on, the workspace state carries the approval inputs and the error
 * message, and the tab is expected to follow both. The tests show a tab before asking for
 * approval, and cleanup() stops whatever still runs before the coordinator and registry go.
 */
#include "RunProgram.h"
#include "SaveShot.h"
#include "TestRegistry.h"

#include "logging/AuditLogStore.h"
#include "platform/UserDefaults.h"
#include "runbooks/ui/RunbookChangeReviewTabView.h"
#include "platform/ui/HairlineOutline.h"
#include "platform/ui/HairlineRule.h"
#include "platform/ui/RevealArea.h"
#include "kubernetes/ui/diagnostics/K8sProviderIcon.h"
#include "runbooks/workbench/RunbookWorkspaceState.h"
#include "monitoring/ui/SessionIconView.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

// The change review tab over a real coordinator: which sections each state shows, that it
// shows the change's frozen pipeline and targets, and the approval form's two-way binding.
class RunbookChangeReviewTabViewTest : public QObject {
    Q_OBJECT

    QString m_root;
    // Each of these is declared after the ones it is handed: the audit store takes the defaults by
    // reference, and the coordinator gets raw pointers to the registry and the audit store.
    // Members are destroyed in reverse order, so keep this order when adding another.
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<AuditLogStore> m_audit;
    std::unique_ptr<RunbookExecutionRegistry> m_registry;
    std::unique_ptr<RunbookChangeCoordinator> m_coordinator;
    std::unique_ptr<RunbookWorkspaceState> m_workspace;
    RunbookProject m_project;

    // Searches the whole subtree and does not ask whether a label is visible, so a match proves
    // that a label was built, not that it can be seen. Empty labels are skipped.
    static QStringList texts(const QWidget &widget)
    {
        QStringList all;
        for (const QLabel *label : widget.findChildren<QLabel *>()) {
            if (!label->text().isEmpty())
                all << label->text();
        }
        return all;
    }
    static void shot(QWidget &tab, const QString &name)
    {
        QTest::qWait(20); // rebuilt sections show, and lay out, on the next turns of the loop
        saveShot(tab, name);
    }
    // Tests existence in the tree, not visibility. A section that is merely hidden still counts as
    // present, so the negative checks below demand that it has really left the tab.
    static bool has(const QWidget &widget, const char *name)
    {
        return widget.findChild<QWidget *>(QString::fromLatin1(name)) != nullptr;
    }
    // Leaves findCluster and findSession unset, so tests that need saved records looked up build
    // their own Services. The tab gets raw pointers into the fixture; as a local of the test
    // function it is gone before cleanup() resets the coordinator.
    std::unique_ptr<RunbookChangeReviewTabView> tabFor(const QUuid &changeId)
    {
        RunbookChangeReviewTabView::Services services;
        services.workspace = m_workspace.get();
        services.coordinator = m_coordinator.get();
        auto tab = std::make_unique<RunbookChangeReviewTabView>(changeId, m_project.metadata.name, services);
        tab->resize(760, 900);
        return tab;
    }
    // Opens the standard change: a bash and a python step over one prod and one dev target. The
    // result is a copy taken at opening, so its id stays useful but its state does not move; later
    // states are read from liveChanges().
    RunbookChange openChange()
    {
        RunbookPipeline pipeline;
        pipeline.steps << RunbookPipelineStep::make(u"drain"_s, RunbookRuntime::bash, u"#!/bin/bash\nkubectl drain web-01\n"_s)
                       << RunbookPipelineStep::make(u"restart"_s, RunbookRuntime::python, u"print('restart')\n"_s);
        QList<RunbookResolvedTarget> targets;
        for (const auto &[name, environment] :
             {std::pair{u"db-prod"_s, EnvironmentID::prod}, std::pair{u"web-dev"_s, EnvironmentID::dev}}) {
            RunbookResolvedTarget target;
            target.id = QUuid::createUuid();
            target.displayName = name;
            target.environment = environment;
            targets << target;
        }
        return *m_coordinator->openChange(m_project, pipeline, targets);
    }

private slots:
    // Qt Test calls this before every test function, so no change, approval input or project edit
    // carries over from one test to the next.
    void init()
    {
        m_root = makeTestFolder(u"rb-review-tab"_s);
        m_defaults = std::make_unique<UserDefaults>(m_root + u"/defaults.conf"_s);
        m_audit = std::make_unique<AuditLogStore>(std::nullopt, *m_defaults);
        RunbookExecutionRegistry::Options registry;
        registry.executionsFolder = m_root + u"/executions"_s;
        m_registry = std::make_unique<RunbookExecutionRegistry>(registry);
        RunbookChangeCoordinator::Options options;
        options.root = m_root;
        options.registry = m_registry.get();
        options.audit = m_audit.get();
        // Built after the registry and the audit store because the options hold their raw
        // pointers.
        m_coordinator = std::make_unique<RunbookChangeCoordinator>(options);
        m_workspace = std::make_unique<RunbookWorkspaceState>();
        m_project = RunbookProject{QUuid::createUuid(), makeTestFolder(u"rb-review-project"_s), {}};
        m_project.metadata.name = u"Rolling restart"_s;
        // The risk level is what the "DISRUPTIVE" text and the amber edge of the risk badge are
        // checked against.
        m_project.metadata.riskLevel = RunbookRiskLevel::disruptive;
    }
    void cleanup()
    {
        // keys() returns a list of its own, so cancelling may change the set of live executions
        // without disturbing the loop.
        for (const QUuid &id : m_registry->liveExecutions().keys())
            m_registry->cancel(id);
        (void)QTest::qWaitFor([&] { return m_registry->liveExecutions().isEmpty(); }, 60000);
        // The coordinator goes first because it was given a raw pointer to the registry. The wait
        // above lets cancelled runs end while both still exist; its result is dropped, so teardown
        // goes on after 60 seconds either way.
        m_coordinator.reset();
        m_registry.reset();
    }

    // A cluster target shows its saved cluster's provider; a cluster no longer saved, or of no
    // known provider, the Kubernetes logo.
    void clusterTargetsShowTheirProvider()
    {
        KubernetesClusterRecord eks;
        eks.cloudProvider = KubernetesClusterRecord::CloudProvider::eks;
        // Keeps the provider it is constructed with, which stands for a saved cluster of no known
        // provider.
        KubernetesClusterRecord lab;
        RunbookPipeline pipeline;
        pipeline.steps << RunbookPipelineStep::make(u"apply"_s, RunbookRuntime::kubectl, u"kind: List\n"_s);
        QList<RunbookResolvedTarget> targets;
        // The first two ids match a record below, while the third is a new UUID that the lookup
        // cannot find.
        for (const auto &[name, id] :
             {std::pair{u"shop-eks"_s, eks.id}, std::pair{u"lab"_s, lab.id}, std::pair{u"gone"_s, QUuid::createUuid()}}) {
            RunbookResolvedTarget target;
            target.id = target.clusterId = id;
            target.displayName = target.contextName = name;
            target.kind = RunbookResolvedTarget::Kind::kubernetesCluster;
            targets << target;
        }
        const RunbookChange change = *m_coordinator->openChange(m_project, pipeline, targets);
        RunbookChangeReviewTabView::Services services;
        services.workspace = m_workspace.get();
        services.coordinator = m_coordinator.get();
        // Captures the two records by reference. They are declared before the tab and so outlive
        // it, which matters because the tab may look clusters up again whenever it builds.
        services.findCluster = [&](const QUuid &id) -> std::optional<KubernetesClusterRecord> {
            for (const KubernetesClusterRecord &record : {eks, lab})
                if (record.id == id)
                    return record;
            return std::nullopt;
        };
        RunbookChangeReviewTabView tab(change.id, m_project.metadata.name, services);
        tab.resize(760, 900);
        tab.show();
        QTRY_COMPARE(tab.findChildren<K8sClusterMark *>(u"clusterIcon"_s).size(), 3);
        QList<KubernetesClusterRecord::CloudProvider> providers;
        for (const K8sClusterMark *mark : tab.findChildren<K8sClusterMark *>(u"clusterIcon"_s))
            providers << mark->provider();
        using P = KubernetesClusterRecord::CloudProvider;
        // Compares in child order, which here has to be the order of the targets: the eks record,
        // the record without a known provider, then the id that finds nothing.
        QCOMPARE(providers, (QList<P>{P::eks, P::generic, P::generic}));
        shot(tab, u"review-cluster-targets"_s);
    }

    // Saved sessions say where they run (user and host, the host alone, or nothing) and carry
    // their group as a badge, a saved local session "LOCAL"; cluster and local-machine targets
    // get no badge. A single step has no number in front of its file name.
    void sessionTargetsAndASingleStep()
    {
        const auto makeSession = [](const QString &name, SessionType type, const QString &host) {
            Session session;
            session.id = QUuid::createUuid();
            session.name = name;
            session.type = type;
            session.host = host;
            return session;
        };
        Session full = makeSession(u"db-1"_s, SessionType::ssh, u"db1.lab"_s);
        full.username = u"ops"_s;
        full.environment = EnvironmentID::prod;
        Session hostOnly = makeSession(u"web-1"_s, SessionType::ssh, u"web1.lab"_s);
        // Cleared explicitly, so that the case does not depend on the user name a new Session
        // starts with.
        hostOnly.username.clear();
        Session bare = makeSession(u"bare"_s, SessionType::ssh, QString());
        bare.username.clear();
        Session local = makeSession(u"shell"_s, SessionType::local, QString());
        local.username.clear();
        // Holds copies, so a session must be complete before this line; a later change to one of
        // the locals would reach neither the targets nor the lookup.
        const QList<Session> saved{full, hostOnly, bare, local};
        QList<RunbookResolvedTarget> targets;
        for (const Session &session : saved)
            targets << RunbookResolvedTarget::ofSession(session, {});
        RunbookResolvedTarget cluster;
        cluster.id = cluster.clusterId = QUuid::createUuid();
        cluster.displayName = u"lab-cluster"_s;
        cluster.kind = RunbookResolvedTarget::Kind::kubernetesCluster;
        // Set to prod on purpose: if clusters got an environment badge, the count of "PROD" below
        // would be two instead of one.
        cluster.environment = EnvironmentID::prod;
        targets << cluster;
        RunbookPipeline pipeline;
        pipeline.steps << RunbookPipelineStep::make(u"check"_s, RunbookRuntime::local, u"uptime\n"_s);
        const RunbookChange change = *m_coordinator->openChange(m_project, pipeline, targets);
        RunbookChangeReviewTabView::Services services;
        services.workspace = m_workspace.get();
        services.coordinator = m_coordinator.get();
        services.findSession = [&saved](const QUuid &id) -> std::optional<Session> {
            for (const Session &session : saved)
                if (session.id == id)
                    return session;
            return std::nullopt;
        };
        RunbookChangeReviewTabView tab(change.id, m_project.metadata.name, services);
        tab.resize(760, 900);
        tab.show();
        QTRY_VERIFY(has(tab, "reviewTargets"));
        const QWidget *card = tab.findChild<QWidget *>(u"reviewTargets"_s);
        const QStringList shown = texts(*card);
        // The first text joins user and host, the second is the host alone, and "LOCAL" comes from
        // the saved local session although no environment was set on it.
        for (const QString &expected : {u"ops@db1.lab"_s, u"web1.lab"_s, u"kubernetes cluster"_s, u"PROD"_s, u"LOCAL"_s})
            QVERIFY2(shown.contains(expected), qPrintable(expected));
        // The session with neither user nor host must not leave the bare separator behind; the
        // check for "@web1.lab" further down covers a host without a user.
        QVERIFY(!shown.contains(u"@"_s));
        // Each session's symbol is grey, whatever its environment's colour.
        QStringList tints;
        for (const SessionIconView *icon : card->findChildren<SessionIconView *>())
            tints << icon->look().colourHex;
        // Comparing whole lists also checks the number of icons: four sessions give four greys,
        // and the cluster row adds no session icon.
        QCOMPARE(tints, QStringList(saved.size(), u"#A0A0A0"_s));
        QVERIFY(!shown.contains(u"@web1.lab"_s));
        QCOMPARE(shown.count(u"PROD"_s), 1); // the cluster's environment makes no badge
        // The two are web-1 and bare, whose environment was left as constructed; db-1 shows "PROD"
        // and the local session "LOCAL".
        QCOMPARE(shown.count(u"DEV"_s), 2);
        // Four sessions and one cluster make five. The escape is the middle dot that other tests
        // write directly.
        QVERIFY(texts(tab).contains(u"TARGETS \u00B7 5"_s));
        // The card and the title strip are edged by half-point lines, which a whole-pixel
        // screen draws one pixel high at part strength.
        const HairlineOutline *outline = HairlineOutline::of(card);
        QVERIFY(outline);
        QCOMPARE(outline->color().name(), u"#34373f"_s);
        QCOMPARE(outline->cornerRadius(), 5.0);
        // Rules stand between rows only, so five targets have four.
        QCOMPARE(card->findChildren<QWidget *>(u"rowRule"_s).size(), 4);
        QWidget *title = tab.findChild<QWidget *>(u"reviewTitleBar"_s);
        const QImage strip = title->grab().toImage();
        // Samples the bottom pixel row in the middle of the strip. A line of #34373f at part
        // strength over the fill #191a1b must give a red strictly between 0x19 and 0x34; an even
        // mix, for instance, would be about 0x26. The row above it must be the plain fill, which
        // proves the line is one pixel high.
        const QColor edge = strip.pixelColor(strip.width() / 2, strip.height() - 1);
        QVERIFY2(edge.red() > 0x19 && edge.red() < 0x34, qPrintable(edge.name()));
        QCOMPARE(strip.pixelColor(strip.width() / 2, strip.height() - 2).name(), u"#191a1b"_s);

        const QWidget *steps = tab.findChild<QWidget *>(u"reviewSteps"_s);
        QVERIFY(steps);
        QVERIFY(texts(tab).contains(u"STEP"_s));
        QVERIFY(!texts(*steps).contains(u"1"_s));
        QVERIFY(texts(*steps).contains(u"Local (this computer)"_s));

        // Environment and runtime badges: a half-point edge of their colour at 35 %, radius 3,
        // and no style-sheet border of a whole pixel taking room inside them.
        QList<QFrame *> badges = card->findChildren<QFrame *>(u"badge"_s);
        badges += steps->findChildren<QFrame *>(u"badge"_s);
        // One badge for each of the four sessions and one for the runtime of the single step, so
        // the cluster has none here either.
        QCOMPARE(badges.size(), saved.size() + 1);
        for (const QFrame *badge : badges) {
            const HairlineOutline *edge = HairlineOutline::of(badge);
            QVERIFY(edge);
            // Rounded to whole percent because a colour stores its alpha as an integer, and 0.35
            // does not come back exactly.
            QCOMPARE(qRound(edge->color().alphaF() * 100), 35);
            QCOMPARE(edge->cornerRadius(), 3.0);
            // A style-sheet border would shrink the contents rectangle, so equality shows that the
            // edge takes no room from the text.
            QCOMPARE(badge->contentsRect(), badge->rect());
        }
        const HairlineOutline *prod = HairlineOutline::of(badges.first());
        QCOMPARE(prod->color().name(), QColor(full.environmentColorHex()).name());
        tab.resize(1000, 650);
        shot(tab, u"review-session-targets"_s);
    }

    // The tab through the review: placeholder, radius computed on showing, approval form
    // while pending, error banner, executing, and the placeholder again once the change ends.
    void sectionsFollowTheChange()
    {
        // The coordinator knows no change with this id, which is the state of a tab opened before
        // its change exists.
        const QUuid unknown = QUuid::createUuid();
        auto waiting = tabFor(unknown);
        waiting->show();
        QVERIFY(has(*waiting, "reviewPlaceholder"));
        QVERIFY(texts(*waiting).contains(u"Review · Rolling restart"_s));
        QVERIFY(texts(*waiting).contains(u"Preparing review…"_s));
        shot(*waiting, u"review-preparing"_s);

        const RunbookChange change = openChange();
        auto tab = tabFor(change.id);
        QVERIFY(!has(*tab, "reviewProjectName")); // built once shown, with its radius
        tab->show(); // showing computes the blast radius
        // Read straight after show() with no turn of the event loop, so the radius has to be
        // computed and published within the show itself.
        QCOMPARE(m_coordinator->liveChanges().value(change.id).state, RunbookChangeState::blastRadius);
        QStringList shown = texts(*tab);
        // File names are the step name plus the runtime's extension, so "drain" in bash becomes
        // drain.sh. The command appears without its "#!/bin/bash" line and without the final
        // newline: of "#!/bin/bash\nkubectl drain web-01\n" only "kubectl drain web-01" remains.
        for (const QString &expected : {u"TARGETS · 2"_s, u"db-prod"_s, u"local operator machine"_s, u"STEPS · 2"_s,
                                        u"drain.sh"_s, u"restart.py"_s, u"kubectl drain web-01"_s, u"IMPACT"_s,
                                        u"2 targets"_s, u"1 prod · 1 dev"_s, u"DISRUPTIVE"_s,
                                        u"Approval required for prod"_s, u"Execution details"_s})
            QVERIFY2(shown.contains(expected), qPrintable(expected));
        QVERIFY(!has(*tab, "reviewApproval"));
        QVERIFY(!has(*tab, "reviewErrorBanner"));
        shot(*tab, u"review-blast-radius"_s);
        {
            // Coming back on screen with the radius already there computes nothing again.
            QSignalSpy published(m_coordinator.get(), &RunbookChangeCoordinator::liveChangesChanged);
            // The signal count and the timestamp are checked together: the first catches a new
            // publication, the second a change that was silently touched.
            const QDateTime updated = m_coordinator->liveChanges().value(change.id).updatedAt;
            tab->hide();
            tab->show();
            QCOMPARE(published.count(), 0);
            QCOMPARE(m_coordinator->liveChanges().value(change.id).updatedAt, updated);
        }

        QVERIFY(m_coordinator->requestApproval(change.id));
        // Checked without waiting, so the tab must swap its sections while the coordinator's call
        // is still running or before it returns.
        QVERIFY(has(*tab, "reviewApproval"));
        // The message lives in the workspace state, not in the change, so the banner comes and
        // goes while the change stays pending.
        m_workspace->setReviewErrorMessage(u"Change %1 targets PROD and needs PROD authentication to execute."_s.arg(
            change.id.toString(QUuid::WithoutBraces).toUpper()));
        QVERIFY(has(*tab, "reviewErrorBanner"));
        tab->toggleDetails();
        shown = texts(*tab);
        for (const QString &expected : {u"Pending approval"_s, u"unknown (no prior runs)"_s, u"bash, python"_s,
                                        u"allowedEverywhere"_s, change.id.toString(QUuid::WithoutBraces).toUpper()})
            QVERIFY2(shown.contains(expected), qPrintable(expected));
        shot(*tab, u"review-pending-approval"_s);

        // The message is optional: an empty string is still a value, and only std::nullopt takes
        // the banner away.
        m_workspace->setReviewErrorMessage(u""_s); // present but empty still shows
        QVERIFY(has(*tab, "reviewErrorBanner"));
        m_workspace->setReviewErrorMessage(std::nullopt);
        QVERIFY(!has(*tab, "reviewErrorBanner"));
        QVERIFY(m_coordinator->approve(change.id));
        QVERIFY(!has(*tab, "reviewApproval"));
        QVERIFY(texts(*tab).contains(u"Approved"_s));
        shot(*tab, u"review-approved"_s);

        // A cancelled change is no longer live, so its sections give way to the placeholder. The
        // title survives because the tab was given the project name when it was made.
        QVERIFY(m_coordinator->cancel(change.id, std::nullopt, u"review cancelled"_s));
        QVERIFY(has(*tab, "reviewPlaceholder"));
        QVERIFY(texts(*tab).contains(u"Review · Rolling restart"_s));
    }

    // A very long project name stays on one line in the header, and neither the header nor the
    // title strip makes the tab wider than the window.
    void aLongProjectNameStaysOnOneLine()
    {
        // Set before the change is opened and the tab is made, since both are handed the project's
        // data at that moment. Six repeats give 281 characters, far more than 760 pixels can hold.
        m_project.metadata.name = u"Rolling restart of every web and database host "_s.repeated(6).trimmed();
        const RunbookChange change = openChange();
        auto tab = tabFor(change.id);
        tab->resize(760, 650);
        tab->show();
        QTRY_VERIFY(has(*tab, "reviewProjectName"));
        QTest::qWait(20);
        const auto *name = tab->findChild<QLabel *>(u"reviewProjectName"_s);
        QVERIFY(!name->wordWrap());
        QCOMPARE(name->height(), name->fontMetrics().height());
        QVERIFY(name->text().endsWith(u'…'));
        // The ellipsis is a single character, so chopping one leaves exactly the kept part, which
        // must be the start of the full name rather than its middle or end.
        QVERIFY(m_project.metadata.name.startsWith(name->text().chopped(1)));
        // A label that asked for room for its full text would raise this minimum and force the
        // window wider, even if the name were drawn shortened.
        QVERIFY2(tab->minimumSizeHint().width() <= 760, qPrintable(QString::number(tab->minimumSizeHint().width())));
        QCOMPARE(tab->width(), 760);
        shot(*tab, u"review-long-name"_s);
    }

    // The switch and the reason write the workspace state at once; typing does not rebuild the
    // form under the cursor; the details start collapsed and two presses collapse them again.
    void approvalFormAndDetails()
    {
        const RunbookChange change = openChange();
        auto tab = tabFor(change.id);
        tab->show();
        QVERIFY(m_coordinator->requestApproval(change.id));
        auto *reason = tab->findChild<QLineEdit *>(u"reviewReason"_s);
        auto *confirm = tab->findChild<QCheckBox *>(u"reviewConfirm"_s);
        QVERIFY(reason && confirm);
        QCOMPARE(reason->placeholderText(), u"Optional reason (e.g. hotfix ref)"_s);
        reason->setFocus();
        QTest::keyClicks(reason, u"hotfix 42"_s);
        QCOMPARE(m_workspace->reviewApprovalReason(), u"hotfix 42"_s);
        // Compares pointers: a rebuild on each key press would create another field and lose the
        // cursor and focus.
        QCOMPARE(tab->findChild<QLineEdit *>(u"reviewReason"_s), reason); // the same field
        confirm->click();
        QVERIFY(m_workspace->reviewSelfApproveConfirmed());
        // The other direction of the binding: clearing the workspace state has to empty the field
        // and switch off the confirmation in the existing widgets.
        m_workspace->resetReview();
        QCOMPARE(reason->text(), QString());
        QVERIFY(!confirm->isChecked());

        QVERIFY(!tab->detailsExpanded());
        QVERIFY(!has(*tab, "reviewDetailRows"));
        // The rows open and fold over a 0.12 s ease, and are gone once folded.
        tab->findChild<QPushButton *>(u"reviewDetailsHeader"_s)->click();
        QVERIFY(has(*tab, "reviewDetailRows"));
        // The rows exist from the first moment of opening, while the area is still growing.
        QVERIFY(tab->detailsArea() && tab->detailsArea()->shown().isMoving());
        QCOMPARE(tab->detailsArea()->shown().motion().durationMs, 120);
        QCOMPARE(tab->detailsArea()->shown().motion().curve, Motion::Curve::easeInOut);
        QTRY_VERIFY(!tab->detailsArea()->shown().isMoving());
        tab->findChild<QPushButton *>(u"reviewDetailsHeader"_s)->click();
        // The flag flips at the click, but the rows stay until the fold has finished, so their
        // absence has to be waited for.
        QVERIFY(!tab->detailsExpanded());
        QVERIFY(tab->detailsArea() && tab->detailsArea()->shown().isMoving());
        QTRY_VERIFY(!has(*tab, "reviewDetailRows"));
        QVERIFY(!tabFor(change.id)->detailsExpanded());
    }

    // Each widget keeps its own look (size, weight, colour, fill) through a build that draws
    // other sections, and the approval form's field and switch look as they should.
    void widgetsKeepTheirLooks()
    {
        const RunbookChange change = openChange();
        auto tab = tabFor(change.id);
        tab->show();
        // Describes a widget as size, weight and colour, finding it by name on each call so that a
        // rebuilt widget is read and not a stale one. A missing widget gives "missing", which
        // fails the comparison instead of crashing.
        const auto look = [&](const QString &name) {
            auto *widget = tab->findChild<QWidget *>(name);
            if (!widget)
                return u"missing"_s;
            // Style-sheet fonts and colours are applied when a widget is polished; reading them
            // earlier could return the defaults.
            widget->ensurePolished();
            const QFont font = widget->font();
            // A line edit draws its text with the Text role and a label with WindowText, so one
            // role for both would read the wrong colour.
            const QColor colour = widget->palette().color(qobject_cast<QLineEdit *>(widget) ? QPalette::Text
                                                                                           : QPalette::WindowText);
            return u"%1px %2 %3"_s.arg(font.pixelSize()).arg(font.weight()).arg(colour.name());
        };
        QCOMPARE(look(u"reviewProjectName"_s), u"24px 600 #e8e8e8"_s);
        QCOMPARE(look(u"reviewTitle"_s), u"12px 600 #e8e8e8"_s);
        auto *shield = tab->findChild<QLabel *>(u"reviewTitleSymbol"_s);
        QVERIFY(shield);
        QCOMPARE(shield->size(), QSize(10, 10));
        QVERIFY(m_coordinator->requestApproval(change.id));
        tab->toggleDetails();
        // Asking for approval and opening the details have each changed the page by now, so this
        // repeats the earlier check on a page with other sections.
        QCOMPARE(look(u"reviewProjectName"_s), u"24px 600 #e8e8e8"_s);
        QCOMPARE(look(u"reviewApprovalNotice"_s), u"12px 500 #f59e0b"_s);
        QVERIFY(look(u"reviewReason"_s).endsWith(u" #e8e8e8"_s));
        // The switch: a track 28 by 16, grey until it is on.
        auto *confirm = tab->findChild<QCheckBox *>(u"reviewConfirm"_s);
        QVERIFY(confirm);
        QTest::qWait(20);
        const auto track = [&] {
            const QImage picture = confirm->grab().toImage();
            // 14 is the middle of the 28 wide track, which the knob leaves uncovered at either
            // end, so this reads the track's own colour.
            return picture.pixelColor(14, picture.height() / 2).name();
        };
        // Its white knob stands at the side of the value: leading while off, trailing while on.
        const auto at = [&](int x) {
            const QImage picture = confirm->grab().toImage();
            return picture.pixelColor(x, picture.height() / 2).name();
        };
        QCOMPARE(track(), u"#3a3d45"_s);
        QCOMPARE(at(8), u"#ffffff"_s);
        QCOMPARE(at(20), u"#3a3d45"_s);
        confirm->click();
        QCOMPARE(track(), u"#3b82f6"_s);
        QCOMPARE(at(8), u"#3b82f6"_s);
        QCOMPARE(at(20), u"#ffffff"_s);
    }

    // The command block, the risk badge and the reason field are edged by half-point lines, and
    // steps are parted by one at 40 %. A command has 4 above and below it under its file-name
    // line (which stands 10 from the top, 8 from a rule), 12 when it is the only step.
    void commandBlockSpacingAndHalfPointEdges()
    {
        const RunbookChange change = openChange();
        auto tab = tabFor(change.id);
        tab->resize(1000, 650);
        tab->show();
        QVERIFY(m_coordinator->requestApproval(change.id));
        // Lets the rebuilt sections be laid out, because the checks below read geometry, which is
        // not settled before that.
        QTest::qWait(20);
        QWidget *block = tab->findChild<QWidget *>(u"reviewCommands"_s);
        QVERIFY(block);
        // Writes an outline as colour, opacity and radius, for example "#f59e0b 0.45 4", so one
        // comparison covers all three; a widget without an outline gives "none".
        const auto edge = [](const QWidget *widget) {
            const HairlineOutline *outline = HairlineOutline::of(widget);
            return outline ? u"%1 %2 %3"_s.arg(outline->color().name(), QString::number(outline->color().alphaF(), 'f', 2))
                                 .arg(outline->cornerRadius())
                           : u"none"_s;
        };
        QCOMPARE(edge(block), u"#34373f 1.00 5"_s);
        QCOMPARE(edge(tab->findChild<QWidget *>(u"reviewRiskBadge"_s)), u"#f59e0b 0.45 4"_s);
        QCOMPARE(edge(tab->findChild<QWidget *>(u"reviewReason"_s)), u"#34373f 1.00 5"_s);
        const QList<HairlineRule *> rules = block->findChildren<HairlineRule *>(u"commandRule"_s);
        // Two steps are parted by one rule; there is none above the first or below the last.
        QCOMPARE(rules.size(), 1);
        QCOMPARE(rules.first()->color().name(), u"#34373f"_s);
        QCOMPARE(qRound(rules.first()->color().alphaF() * 100), 40);

        // Writes each step as space above, slash, space below. With a file-name line the first
        // part splits in two: "10+4/4" means the name starts 10 down, the command 4 below the
        // name, and 4 remain under the command. QRect::bottom() is the last row inside the
        // rectangle, hence the extra - 1: a name ending on row 24 and a command starting on row 29
        // are 4 apart.
        const auto gaps = [](QWidget *block) {
            QStringList all;
            for (QWidget *piece : block->findChildren<QWidget *>(u"reviewCommand"_s, Qt::FindDirectChildrenOnly)) {
                const auto *command = piece->findChild<QLabel *>(u"reviewCommandText"_s);
                const QRect text = command->geometry();
                QString above = QString::number(text.top());
                // When the first label is the command itself the step has no file-name line, and
                // the distance from the top stands alone, as in "12/12".
                if (const QLabel *name = piece->findChildren<QLabel *>().first(); name != command)
                    above = u"%1+%2"_s.arg(name->geometry().top()).arg(text.top() - name->geometry().bottom() - 1);
                all << above + u'/' + QString::number(piece->height() - text.bottom() - 1);
            }
            return all;
        };
        QCOMPARE(gaps(block), (QStringList{u"10+4/4"_s, u"8+4/4"_s}));

        RunbookPipeline single;
        single.steps << RunbookPipelineStep::make(u"check"_s, RunbookRuntime::bash, u"uptime\n"_s);
        RunbookResolvedTarget here;
        here.id = QUuid::createUuid();
        here.displayName = u"this computer"_s;
        const auto alone = m_coordinator->openChange(m_project, single, {here});
        auto lone = tabFor(alone->id);
        lone->show();
        QTest::qWait(20);
        QWidget *loneBlock = lone->findChild<QWidget *>(u"reviewCommands"_s);
        QVERIFY(loneBlock);
        QCOMPARE(gaps(loneBlock), QStringList{u"12/12"_s});
        QVERIFY(loneBlock->findChildren<HairlineRule *>(u"commandRule"_s).isEmpty());
        shot(*tab, u"review-command-block"_s);
    }

    // A running change: "Executing" and no approval form; its end brings back the placeholder.
    // Approved, then executing, changes nothing the folded page shows: it is not built again.
    void executingChange()
    {
        RunbookPipeline pipeline;
        // Long enough for the change to be still executing during the checks; the test ends it by
        // cancelling, not by waiting it out.
        pipeline.steps << RunbookPipelineStep::make(u"wait"_s, RunbookRuntime::bash, u"sleep 30"_s);
        // With no environment needing approval, requestApproval() is enough for execute() to be
        // accepted, and approve() is not called in this test.
        m_project.metadata.requiresApprovalFor = {};
        RunbookResolvedTarget here;
        here.id = QUuid::createUuid();
        here.displayName = u"this computer"_s;
        const auto change = m_coordinator->openChange(m_project, pipeline, {here});
        auto tab = tabFor(change->id);
        tab->show();
        // Kept as a witness: if the page were built again, the section found under this name later
        // would be a different widget.
        QWidget *impact = tab->findChild<QWidget *>(u"reviewImpact"_s);
        QVERIFY(impact);
        QVERIFY(m_coordinator->requestApproval(change->id));
        const auto run = m_coordinator->execute(change->id, m_project);
        QVERIFY(run);
        // Must come before the details are opened, since the state text stands in them and the
        // page may then change with the state.
        QCOMPARE(tab->findChild<QWidget *>(u"reviewImpact"_s), impact);
        tab->toggleDetails();
        QVERIFY(texts(*tab).contains(u"Executing"_s));
        QVERIFY(texts(*tab).contains(u"STEP"_s));
        QVERIFY(texts(*tab).contains(u"sleep 30"_s));
        QTRY_VERIFY(!tab->detailsArea()->shown().isMoving()); // opened all the way
        shot(*tab, u"review-executing"_s);
        // Cancelling only starts the end of the run. The placeholder appears once the execution
        // has finished and the coordinator has dropped the change, hence the long limit.
        m_registry->cancel((*run)->executionId);
        QTRY_VERIFY_WITH_TIMEOUT(has(*tab, "reviewPlaceholder"), 60000);
    }
};

// The .moc include below belongs with this class: a Q_OBJECT class declared in a .cpp file needs
// its generated code compiled in the same file.
OBRE_TEST(RunbookChangeReviewTabViewTest)
#include "RunbookChangeReviewTabViewTest.moc"
