#include "TestRegistry.h"

#include "AutomationFixture.h"
#include "SaveShot.h"
#include "automation/ui/AutomationPages.h"
#include "automation/ui/AutomationWorkspaceView.h"
#include "automation/ui/OperationRunSurfaceView.h"
#include "platform/UserDefaults.h"

#include <QLabel>
#include <QPushButton>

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
        saveShot(view, "automation-landing");

        f.store->select(f.inspection().id);
        QVERIFY(centreAs<AutomationOperationDetailView>(view));
        QVERIFY(labelTexts(view).contains("No prior runs."));
        view.centre()->findChild<QPushButton *>("runButton")->click();
        QVERIFY(centreAs<OperationRunSurfaceView>(view));
        QVERIFY(f.waitSettled());
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        const QStringList texts = labelTexts(view);
        QVERIFY2(texts.contains("Pod/payments-api-0"), qPrintable(texts.join('|')));
        QVERIFY(texts.contains("Job/nightly-backup"));
        QVERIFY(texts.contains("Inspected prod-eu-1"));
        QVERIFY(texts.contains("8 probes completed"));
        QVERIFY(std::ranges::any_of(texts, [](const QString &t) { return t.startsWith("Inspection complete · 2 findings in"); }));
        QVERIFY(texts.contains("Run Inspect again"));
        QTest::qWait(20); // let the page take its new height before the picture
        saveShot(view, "automation-run-findings");

        view.centre()->findChild<QPushButton *>("nextAction2")->click();
        QTRY_VERIFY(centreAs<AutomationOperationDetailView>(view));
        QTRY_VERIFY(labelTexts(view).contains("completed with findings"));
        saveShot(view, "automation-detail");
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

    void stopShowsTheStoppedRun()
    {
        AutomationFixture f;
        OperationRunSurfaceView surface(f.inspection(), *f.store);
        surface.resize(900, 600);
        f.store->run(f.inspection());
        QCoreApplication::processEvents();
        QPushButton *stop = surface.findChild<QPushButton *>("stopButton");
        QVERIFY(stop);
        QCOMPARE(stop->toolTip(), "Stop (Ctrl+Shift+.)");
        QVERIFY(labelTexts(surface).contains("0 probes complete so far"));
        QVERIFY(labelTexts(surface).contains("Listening for findings…"));
        stop->click();
        QCoreApplication::processEvents();
        QVERIFY(!surface.findChild<QPushButton *>("stopButton"));
        const QStringList texts = labelTexts(surface);
        QVERIFY(texts.contains("Inspect stopped at prod-eu-1"));
        QVERIFY(texts.contains("0 probes completed"));
        QVERIFY(std::ranges::any_of(texts, [](const QString &t) { return t.startsWith("Inspection stopped at 0 of 8 checks"); }));
        saveShot(surface, "automation-run-stopped");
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
            view.toggleInspector();
            QCOMPARE(toggle->toolTip(), "Show Inspector (Ctrl+Alt+B)");
            QVERIFY(!view.findChild<AutomationOperationInspectorView *>());
        }
        AutomationWorkspaceView again(*f.store, defaults);
        QVERIFY(!again.inspectorVisible());
        again.toggleInspector();
        QCOMPARE(defaults.boolValue(QString::fromLatin1(AutomationWorkspaceView::inspectorVisibleKey)), true);
    }
};

OBRE_TEST(AutomationViewsTest)
#include "AutomationViewsTest.moc"
