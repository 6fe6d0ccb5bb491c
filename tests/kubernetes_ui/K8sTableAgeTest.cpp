/*
 * Checks that an age is worked out from a stored moment when it is read, and that a shown table
 * wakes up for the next change of its youngest age. The model tests build rows once, give the
 * table model a clock of their own, move it and read the same cells again; the step tests hand
 * fixed instants to the functions that tell how long a text still holds. The last test alone runs
 * on the real clock, since it watches a view's timer and paints. Rows come from agedRow, whose
 * cells must follow the column order of agingTable.
 */
#include "TestRegistry.h"
#include "ViewportPaintLog.h"
#include "kubernetes/models/KubeEvent.h"
#include "kubernetes/models/StorageClass.h"
#include "kubernetes/store/K8sColumnLayout.h"
#include "kubernetes/store/K8sKindRegistry.h"
#include "kubernetes/ui/workspace/K8sResourceTableView.h"
#include "kubernetes/workspace/K8sResourceTableModel.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using namespace obre;
using namespace obre::test;

namespace {

// The same instant as ageOriginText: rows are built from the text while the tests measure from
// this date, so the two must change together or the expected ages shift.
const QDateTime ageOrigin(QDate(2027, 1, 4), QTime(23, 37, 49), QTimeZone::utc());
const QString ageOriginText = QStringLiteral("2027-01-04T23:37:49Z");

K8sKindTable agingTable()
{
    K8sKindTable table;
    table.layoutKey = QStringLiteral("ages");
    table.columns = {kinds::flexName(), kinds::ageColumn()};
    return table;
}

// Cells are added in the order of agingTable's columns, name at 0 and age at 1, which is where the
// tests read them. Without a timestamp the age cell shows a dash.
K8sRow agedRow(const QString &name, const std::optional<QString> &timestamp, const QDateTime &now)
{
    K8sRow row = kinds::baseRow(name, name, QStringLiteral("default"));
    kinds::add(row, row.name);
    kinds::addAge(row, timestamp, now);
    return row;
}

} // namespace

// An age cell tells the time since its object was made whenever it is read, not when its row
// was built: objects that never change (storage classes, config maps) age on screen too.
class K8sTableAgeTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // A row built one second after creation reads on as the clock moves; its sort key stays
    // the timestamp.
    void ageCountsFromCreationAtEachRead_data()
    {
        QTest::addColumn<qint64>("later");
        QTest::addColumn<QString>("shown");
        // Ages are rounded down to their largest unit: 245 s is 4 min 5 s and shows "4m", 3 h and
        // 5 s shows "3h".
        QTest::newRow("same second") << qint64(1) << QStringLiteral("1s");
        QTest::newRow("four minutes on") << qint64(245) << QStringLiteral("4m");
        QTest::newRow("hours") << qint64(3 * 3600 + 5) << QStringLiteral("3h");
        QTest::newRow("days") << qint64(2 * 86400) << QStringLiteral("2d");
    }
    void ageCountsFromCreationAtEachRead()
    {
        QFETCH(qint64, later);
        QFETCH(QString, shown);
        const K8sKindTable table = agingTable();
        K8sResourceTableModel model(table);
        QDateTime now = ageOrigin.addSecs(1);
        // The clock captures now by reference, so assigning now later moves the model's time
        // without touching its rows.
        model.setClock([&now] { return now; });
        model.setRows({agedRow(QStringLiteral("fast"), ageOriginText, now),
                       agedRow(QStringLiteral("none"), std::nullopt, now)});
        now = ageOrigin.addSecs(later);
        QCOMPARE(model.data(model.index(0, 1)).toString(), shown);
        QCOMPARE(model.data(model.index(0, 1), Qt::ToolTipRole).toString(), shown);
        QCOMPARE(model.data(model.index(0, 1), K8sResourceTableModel::SortKeyRole).toString(), ageOriginText);
        QCOMPARE(model.data(model.index(1, 1)).toString(), QStringLiteral("\u2014"));
        QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("fast"));
    }

    // The registered kinds' rows age: a storage class by its creation, an event by its last time.
    void registeredKindsAge()
    {
        const QDateTime listed = ageOrigin.addSecs(1);
        const QDateTime later = ageOrigin.addSecs(245);
        kube::StorageClass storageClass;
        storageClass.metadata = kube::ObjectMeta{};
        storageClass.metadata->name = QStringLiteral("fast");
        storageClass.metadata->uid = QStringLiteral("sc-1");
        storageClass.metadata->creationTimestamp = ageOriginText;
        kube::KubeEvent event;
        event.metadata = kube::ObjectMeta{};
        event.metadata->uid = QStringLiteral("ev-1");
        // Three days before the last time: an age counted from the creation would read "3d"
        // instead of the "1s" expected below.
        event.metadata->creationTimestamp = QStringLiteral("2027-01-01T00:00:00Z");
        event.lastTimestamp = ageOriginText;
        // The table's row function takes an untyped pointer, so each resource must be paired with
        // an object of its own type.
        for (const auto &[resource, object] : {std::pair<K8sResource, const void *>{K8sResource::storageClasses,
                                                                                    &storageClass},
                                               {K8sResource::events, &event}}) {
            const K8sKindTable &table = *K8sKindRegistry::shared().table(resource);
            K8sResourceTableModel model(table);
            QDateTime now = listed;
            model.setClock([&now] { return now; });
            model.setRows({table.row(object, listed)});
            const int age = model.ageColumn();
            QVERIFY(age >= 0);
            QCOMPARE(model.data(model.index(0, age)).toString(), QStringLiteral("1s"));
            now = later;
            QCOMPARE(model.data(model.index(0, age)).toString(), QStringLiteral("4m"));
        }
    }

    // The time until a row's age text steps: within its unit, from either side of now.
    void ageStepsAtItsUnit_data()
    {
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<qint64>("changesInMs");
        // A text holds until the next full unit: at 1200 ms it reads 1 s and steps at 2000, 800 ms
        // on; at 90 000 ms it steps at 120 000. Exactly on a day, a whole day is left. Before the
        // origin, -1200 counts as -1 s until -999, which is 201 ms away. An age of 366 days shows
        // a date, and -1 means that no step is coming.
        QTest::newRow("seconds") << qint64(1'200) << qint64(800);
        QTest::newRow("minutes") << qint64(90'000) << qint64(30'000);
        QTest::newRow("hours") << qint64(3'600'000 + 1) << qint64(3'599'999);
        QTest::newRow("days") << qint64(86'400'000) << qint64(86'400'000);
        QTest::newRow("future") << qint64(-1'200) << qint64(201);
        QTest::newRow("a date") << qint64(366LL * 86'400'000) << qint64(-1);
    }
    void ageStepsAtItsUnit()
    {
        QFETCH(qint64, elapsedMs);
        QFETCH(qint64, changesInMs);
        const K8sRow row = agedRow(QStringLiteral("a"), ageOriginText, ageOrigin);
        QCOMPARE(k8sAgeChangesInMs(row, ageOrigin.addMSecs(elapsedMs)), changesInMs);
        QCOMPARE(k8sAgeChangesInMs(agedRow(QStringLiteral("b"), std::nullopt, ageOrigin), ageOrigin), qint64(-1));
    }

    // Over several ages the first step wins; ages left out or old enough to show a date never step.
    void firstOfSeveralAgesSteps()
    {
        const qint64 now = ageOrigin.toMSecsSinceEpoch();
        const qint64 year = 366LL * 86'400'000;
        const auto since = [](qint64 at) { return at; };
        // The list holds the moments themselves, so the accessor returns its argument. The steps
        // are 30 000, 800 and 3 599 999 ms away.
        QCOMPARE(k8sFirstAgeChangeInMs(QList<qint64>{now - 90'000, now - 1'200, now - 3'600'001}, since, ageOrigin),
                 qint64(800));
        QCOMPARE(k8sFirstAgeChangeInMs(QList<qint64>{now - year, K8sRow::noAge, now - 90'000}, since, ageOrigin),
                 qint64(30'000));
        QCOMPARE(k8sFirstAgeChangeInMs(QList<qint64>{now - year, K8sRow::noAge}, since, ageOrigin), qint64(-1));
        QCOMPARE(k8sFirstAgeChangeInMs(QList<qint64>{}, since, ageOrigin), qint64(-1));
    }

    // A shown table draws its age column again when the youngest age in view steps, at most
    // 30 s apart, and not at all while hidden.
    void shownTableRedrawsItsAges()
    {
        UserDefaults settings(m_dir.filePath("settings.ini"));
        const K8sKindTable table = agingTable();
        K8sColumnLayout layout(table.layoutKey, table.columns, settings);
        K8sResourceTableModel model(table);
        K8sResourceFilterProxy proxy;
        K8sResourceTableView view(&model, &proxy, layout, nullptr);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QString old = now.addDays(-3).toString(Qt::ISODate);
        model.setRows({agedRow(QStringLiteral("old"), old, now)});
        view.resize(600, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(view.ageTimer().isActive());
        QVERIFY(view.ageTimer().interval() <= K8sResourceTableView::ageRefreshAtMostMs + 5);
        // The three-day-old row would step in about a day, so the timer runs at its upper bound;
        // more than a second shows that it is not ticking every second.
        QVERIFY(view.ageTimer().interval() > 1'000);

        model.upsertRows({agedRow(QStringLiteral("young"), now.toString(Qt::ISODate), now)});
        QTRY_VERIFY(view.ageTimer().interval() <= 1'005);
        // The arrival's own repaint is out of the way: what follows is the ages' own.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        ViewportPaintLog painted(view.viewport());
        const int age = model.ageColumn();
        // The age column over the whole viewport height, so a repaint of any row's age cell
        // counts, and one of the name column alone does not.
        const QRect ageCells(view.columnViewportPosition(age), 0, view.columnWidth(age), view.viewport()->height());
        QRegion seen;
        QTRY_VERIFY_WITH_TIMEOUT((seen += painted.take()).intersects(ageCells), 5'000);

        view.hide();
        QVERIFY(!view.ageTimer().isActive());
    }
};

OBRE_TEST(K8sTableAgeTest)
#include "K8sTableAgeTest.moc"
