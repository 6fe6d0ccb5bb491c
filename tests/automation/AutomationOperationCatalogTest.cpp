// The sidebar's catalog of automation operations: sections, filter, rows and selection.
#include "AutomationFixture.h"
#include "SaveShot.h"
#include "TestRegistry.h"

#include "automation/ui/AutomationOperationCatalogView.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimeZone>
#include <QToolButton>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

Operation catalogOperation(const QString &title, OperationDomain domain, OperationTarget target)
{
    // Verb and environment keep their defaults, because the section tests look only at title,
    // domain and target.
    Operation operation;
    operation.id = QUuid::createUuid();
    operation.title = title;
    operation.domain = domain;
    operation.target = std::move(target);
    return operation;
}

QString sectionText(const QList<OperationCatalogSection> &sections)
{
    // One string shows which sections exist, their order and their rows, for example
    // "kubernetes:Inspect prod,Restart api routine:Tidy". No sections give an empty string, as the
    // row named nothing expects.
    QStringList out;
    for (const auto &section : sections) {
        QStringList titles;
        for (const Operation &operation : section.operations)
            titles << operation.title;
        out << operationDomains.toRaw(section.domain) + u':' + titles.join(u',');
    }
    return out.join(u' ');
}

} // namespace

class AutomationOperationCatalogTest : public QObject {
    Q_OBJECT

private slots:
    void sectionsFollowTheQuery_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("expected");
        // The operations are handed over as Tidy, Inspect prod, Plan VPC, Restart api. The
        // expected text shows that sections have an order of their own, while rows inside a
        // section keep the order they came in.
        QTest::newRow("empty") << QString() << u"infrastructure:Plan VPC kubernetes:Inspect prod,Restart api routine:Tidy"_s;
        QTest::newRow("blanks only") << u" \t "_s << u"infrastructure:Plan VPC kubernetes:Inspect prod,Restart api routine:Tidy"_s;
        QTest::newRow("capitals") << u"INSPECT"_s << u"kubernetes:Inspect prod"_s;
        // The title Tidy does not contain the query, so this match comes from the target's label.
        QTest::newRow("workspace target") << u"workspace"_s << u"routine:Tidy"_s;
        // The query runs from the cluster name over the separator into the namespace payments.
        // Inspect prod has the same cluster but no namespace in its target, so it drops out.
        QTest::newRow("across the separator") << u"PROD-EU-1 / pay"_s << u"kubernetes:Restart api"_s;
        QTest::newRow("nothing") << u"zzz"_s << QString();
    }
    void sectionsFollowTheQuery()
    {
        QFETCH(QString, query);
        QFETCH(QString, expected);
        const QUuid cluster = QUuid::createUuid();
        const QList<Operation> operations{
            catalogOperation(u"Tidy"_s, OperationDomain::routine, OperationTarget::workspace()),
            catalogOperation(u"Inspect prod"_s, OperationDomain::kubernetes, OperationTarget::cluster(cluster, u"prod-eu-1"_s)),
            catalogOperation(u"Plan VPC"_s, OperationDomain::infrastructure, OperationTarget::host(QUuid::createUuid(), u"vpc"_s)),
            catalogOperation(u"Restart api"_s, OperationDomain::kubernetes,
                             OperationTarget::namespaceOf(cluster, u"prod-eu-1"_s, u"payments"_s))};
        QCOMPARE(sectionText(operationCatalogSections(operations, query)), expected);
    }

    void runLineAndStatus()
    {
        Operation operation;
        operation.verb = OperationVerb::inspect;
        // A fixed time in UTC makes the ages exact, whatever the clock or time zone of the
        // machine.
        const QDateTime now(QDate(2026, 12, 18), QTime(6, 0), QTimeZone::utc());
        OperationSummary summary;
        // Without a last run there is no age to show and no finding to colour, so the line says so
        // and the dot is grey.
        QCOMPARE(operationRunLine(operation, summary, now), u"no runs yet"_s);
        QCOMPARE(operationStatusColour(summary), QColor(u"#A0A0A0"_s));
        summary.lastRun = OperationRun{};
        // 300 seconds are five minutes, hence "5m ago"; the word "inspected" follows from the
        // operation's verb.
        summary.lastRun->startedAt = now.addSecs(-300);
        summary.lastRun->criticalFindings = 1;
        // With one critical and two warning findings the critical one decides the colour. Once it
        // is set to 0 below, the warnings show through in amber.
        summary.lastRun->warningFindings = 2;
        QCOMPARE(operationRunLine(operation, summary, now), u"inspected 5m ago"_s);
        QCOMPARE(operationStatusColour(summary), QColor(u"#F87171"_s));
        summary.lastRun->criticalFindings = 0;
        QCOMPARE(operationStatusColour(summary), QColor(u"#F59E0B"_s));
        // A start 30 seconds ahead of now, as with clocks that disagree, must read "just now" and
        // not as a negative age.
        summary.lastRun->startedAt = now.addSecs(30);
        QCOMPARE(operationRunLine(operation, summary, now), u"inspected just now"_s);
    }

    // The saved cluster's inspection is listed under Kubernetes; a click selects it, the
    // field's clear button empties the query.
    void viewListsAndSelects()
    {
        AutomationFixture f;
        AutomationOperationCatalogView view(*f.store);
        view.resize(300, 520);
        view.show();
        QVERIFY(!f.store->operations().isEmpty());
        QCOMPARE(view.rows().size(), f.store->operations().size());
        const QList<QLabel *> titles = view.findChildren<QLabel *>(u"sectionTitle"_s);
        QVERIFY(std::ranges::any_of(titles, [](QLabel *l) { return l->text() == u"KUBERNETES"; }));
        QVERIFY(view.findChild<QWidget *>(u"activeTierChip"_s)); // the cluster's environment is lit
        QCOMPARE(view.rows()[0]->property("background").toString(), u"#252525"_s);

        QTest::mouseClick(view.rows()[0], Qt::LeftButton);
        // The store knows the selection as soon as the click returns, whereas the row's own
        // selected property follows later and needs a retrying check.
        QCOMPARE(f.store->selectedOperationID(), view.rows()[0]->property("operationId").toUuid());
        QTRY_VERIFY(view.rows()[0]->property("selected").toBool());
        // The selection bar lies over the row's left edge: the content keeps its 12-point inset.
        QWidget *selectedContent = view.rows()[0]->findChild<QWidget *>(u"catalogRowContent"_s);
        QVERIFY(selectedContent);
        // Lets pending layout work finish, since the position measured next depends on it.
        QCoreApplication::processEvents();
        // Measured inside the content widget, so the row's place in the list plays no part. The
        // title must start at 12 + 16 + 8 = 36.
        QCOMPARE(selectedContent->findChild<QLabel *>(u"operationTitle"_s)->mapTo(selectedContent, QPoint()).x(),
                 12 + 16 + 8);
        QCoreApplication::processEvents();
        saveShot(view, u"automation-catalog"_s);

        QVERIFY(!view.clearButton()->isVisibleTo(&view));
        // A single blank filters nothing, yet the field is not empty, so the clear button must
        // appear. It depends on the text itself, not on the trimmed query.
        view.searchField()->setText(u" "_s);
        QVERIFY(view.clearButton()->isVisibleTo(&view));
        view.searchField()->setText(u"nothing like it"_s);
        // Checked without waiting: the list follows the field within the setText call.
        QVERIFY(view.rows().isEmpty());
        QVERIFY(view.findChildren<QLabel *>(u"sectionTitle"_s).isEmpty());
        QTest::mouseClick(view.clearButton(), Qt::LeftButton);
        QCOMPARE(view.searchField()->text(), QString());
        QCOMPARE(view.rows().size(), f.store->operations().size());
    }

    // The strip lights the chip of the first operation's environment and no other; rows are
    // striped by their place in their own section, counted from 0.
    void stripAndStripes()
    {
        AutomationFixture f;
        QList<KubernetesClusterRecord> clusters;
        // Staging comes first on purpose of the strip check: the chip that is lit belongs to the
        // first operation, not to the highest tier among the clusters.
        for (const auto &[name, environment] : {std::pair{u"stage-1"_s, EnvironmentID::staging},
                                                std::pair{u"prod-2"_s, EnvironmentID::prod},
                                                std::pair{u"dev-3"_s, EnvironmentID::dev}}) {
            KubernetesClusterRecord cluster;
            cluster.contextName = cluster.clusterName = name;
            cluster.environmentId = environment;
            cluster.serverURL = f.record.serverURL;
            clusters << cluster;
        }
        f.kubernetes.setClusters(clusters);
        // setClusters replaces the fixture's own cluster, so exactly these three remain. The
        // catalog catches up later, hence the wait.
        QTRY_VERIFY_WITH_TIMEOUT(f.store->operations(OperationDomain::kubernetes).size() == 3, kDeadline);
        QCOMPARE(f.store->operations().first().environment.riskTier, EnvironmentRiskTier::staging);
        AutomationOperationCatalogView view(*f.store);
        view.resize(300, 520);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        // A chip's object name says whether it is lit, so collecting by name separates the one lit
        // chip from the others. Labels without text are skipped, as only the words matter.
        const auto chipWords = [&view](const QString &objectName) {
            QStringList words;
            for (QWidget *chip : view.findChild<QWidget *>(u"environmentStrip"_s)->findChildren<QWidget *>(objectName))
                for (QLabel *label : chip->findChildren<QLabel *>())
                    if (!label->text().isEmpty())
                        words << label->text();
            return words;
        };
        QCOMPARE(chipWords(u"activeTierChip"_s), QStringList{u"STG"_s});
        QCOMPARE(chipWords(u"tierChip"_s), (QStringList{u"DEV"_s, u"PROD"_s}));
        // The lit chip is tinted in its tier's amber and edged in it; an unlit one is not.
        const auto padding = [&view](const QString &objectName) {
            QWidget *chip = view.findChild<QWidget *>(objectName);
            // Samples the left edge at mid height: x = 0 lies on the border and x = 3 just inside
            // it, clear of the chip's text.
            const QImage image = chip->grab().toImage();
            return QList<QColor>{image.pixelColor(0, image.height() / 2), image.pixelColor(3, image.height() / 2)};
        };
        const QList<QColor> lit = padding(u"activeTierChip"_s);
        // Amber has far more red than blue, so the difference is tested and not an exact colour,
        // which would depend on how the tint blends with the background. The edge is the stronger
        // of the two and gets the wider margin.
        QVERIFY2(lit[0].red() > lit[0].blue() + 60, qPrintable(lit[0].name())); // the 1-point edge
        QVERIFY2(lit[1].red() > lit[1].blue() + 20, qPrintable(lit[1].name())); // the tint inside it
        QCOMPARE(padding(u"tierChip"_s)[1].name(), QColor(u"#191A1B"_s).name());

        // Places 0, 1 and 2 must give dark, darker, dark again. Only Kubernetes rows are
        // collected, so rows of another section cannot shift the pattern.
        QStringList kubernetes;
        for (QWidget *row : view.rows())
            if (f.store->operation(row->property("operationId").toUuid())->domain == OperationDomain::kubernetes)
                kubernetes << row->property("background").toString();
        QCOMPARE(kubernetes, (QStringList{u"#252525"_s, u"#1E1E1E"_s, u"#252525"_s}));
        QStringList counts;
        for (QLabel *count : view.findChildren<QLabel *>(u"sectionCount"_s))
            counts << count->text();
        QVERIFY2(counts.contains(u"3"_s), qPrintable(counts.join(u',')));
    }

    // A cluster name longer than the sidebar is wide: the target line is shortened with "…"
    // (the whole name in its tooltip) and the row stays within the list, not cut at its edge.
    void longTargetLabelsAreShortened()
    {
        AutomationFixture f;
        KubernetesClusterRecord cluster;
        // Far too long for the 220-wide view below, so the label has to be shortened.
        cluster.contextName = cluster.clusterName = u"production-eu-west-1-payments-platform-primary-cluster"_s;
        cluster.serverURL = f.record.serverURL;
        f.kubernetes.setClusters({cluster});
        QTRY_VERIFY_WITH_TIMEOUT(!f.store->operations().isEmpty(), kDeadline);
        AutomationOperationCatalogView view(*f.store);
        view.resize(220, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QWidget *viewport = view.findChild<QScrollArea *>()->viewport();
        QVERIFY(!view.rows().isEmpty());
        QWidget *row = view.rows()[0];
        auto *target = row->findChild<QLabel *>(u"targetLabel"_s);
        QVERIFY(target);
        // The text can be shortened only once layout has given the label its width, so this is
        // retried.
        QTRY_VERIFY(target->text().endsWith(u'…'));
        QCOMPARE(target->toolTip(), cluster.clusterName);
        QVERIFY(row->width() <= viewport->width());
        // Maps the label's right edge into the viewport, because a label can be cut off there even
        // if its text ends in an ellipsis.
        QVERIFY(target->mapTo(viewport, QPoint(target->width(), 0)).x() <= viewport->width());
        saveShot(view, u"automation-catalog-narrow"_s);
    }

    // Forty saved clusters: the short panel makes only the rows it shows, holds the place of the
    // others (the list scrolls the whole length) and makes the last row once it is scrolled to.
    void rowsAreMadeAsTheyScrollIntoView()
    {
        AutomationFixture f;
        QList<KubernetesClusterRecord> clusters;
        for (int i = 0; i < 40; ++i) {
            KubernetesClusterRecord cluster;
            // Two padded digits give cluster-00 to cluster-39, so sorting by name and by number
            // agree.
            cluster.contextName = cluster.clusterName = u"cluster-%1"_s.arg(i, 2, 10, QChar(u'0'));
            cluster.serverURL = f.record.serverURL;
            clusters << cluster;
        }
        f.kubernetes.setClusters(clusters);
        QTRY_VERIFY_WITH_TIMEOUT(f.store->operations().size() >= 40, kDeadline);
        AutomationOperationCatalogView view(*f.store);
        view.resize(300, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const qsizetype total = f.store->operations().size();
        // Places count the section's heading as well as its rows: 40 operations would make 41
        // places, whether or not their widgets exist yet.
        QCOMPARE(view.placeCount(), total + 1); // one Kubernetes section
        QVERIFY(!view.rows().isEmpty());
        // A loose bound that does not depend on the exact row height: with 40 operations, fewer
        // than 20 rows may exist.
        QVERIFY(view.rows().size() < total / 2);
        QCOMPARE(view.rows()[0]->property("operationId").toUuid(), f.store->operations(OperationDomain::kubernetes)[0].id);

        QScrollBar *bar = view.findChild<QScrollArea *>()->verticalScrollBar();
        // Until layout has set a range the maximum is 0, and scrolling to it would go nowhere.
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        const QUuid last = f.store->operations(OperationDomain::kubernetes).last().id;
        QTRY_VERIFY(std::ranges::any_of(view.rows(), [&](QWidget *row) { return row->property("operationId").toUuid() == last; }));
        // Jumping to the end must make the last row without making all the rows that were passed
        // over.
        QVERIFY(view.rows().size() < total);
    }
};

OBRE_TEST(AutomationOperationCatalogTest)

#include "AutomationOperationCatalogTest.moc"
