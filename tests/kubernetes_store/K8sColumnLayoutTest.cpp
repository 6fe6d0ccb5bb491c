/*
 * Tests how a table's columns are laid out, sorted and kept in settings. Most tests build a
 * K8sColumnLayout over the settings that init() makes anew, change it or plant stored data first,
 * and then read back the layout, the settings, or a second layout built from them. Others feed
 * container widths to updateFlex, check the list of all the workspace's tables, and try the parser
 * that turns quantities into sort values. Stored data has to be in the settings before a layout is
 * constructed, because that is when it is read.
 */
#include "TestRegistry.h"
#include "core/Diagnostics.h"
#include "kubernetes/store/K8sColumnLayout.h"
#include "kubernetes/store/K8sKindRegistry.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace obre;

namespace {

// name (flexible), namespace, age
QList<K8sColumn> threeColumns()
{
    // The defaults most tests start from: name has width 0 and takes its width from the table,
    // namespace is 110 wide and age 60.
    return {kinds::flexName(), kinds::namespaceColumn(), kinds::ageColumn()};
}

QByteArray stored(const QList<QJsonObject> &columns)
{
    QJsonArray array;
    for (const QJsonObject &column : columns)
        array.append(column);
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// The label "X" and the minimum of 1 differ from every default, so the merge test can tell whether
// a value came from the settings or from the defaults.
QJsonObject storedColumn(const char *id, double width)
{
    return {{"id", QLatin1StringView(id)}, {"label", "X"},       {"width", width},
            {"minWidth", 1},               {"isFlexible", false}, {"isFixed", false}};
}

QStringList ids(const K8sColumnLayout &layout)
{
    QStringList ids;
    for (const K8sColumn &column : layout.columns())
        ids << column.id;
    return ids;
}

} // namespace

// A table's column layout over settings in a temporary folder: what it restores, merges and
// stores, and how its widths, order and sort change.
class K8sColumnLayoutTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared after m_dir so that it is destroyed first: the settings write their file when they
    // go, and the folder must still exist then.
    std::unique_ptr<UserDefaults> m_settings;

private slots:
    // Runs before every test and every data row, so no row sees what another stored.
    void init()
    {
        QVERIFY(m_dir.isValid());
        // The last test's settings write their file when they go: gone before it is removed.
        m_settings.reset();
        QFile::remove(m_dir.filePath("settings.ini"));
        m_settings = std::make_unique<UserDefaults>(m_dir.filePath("settings.ini"));
    }

    void freshLayoutUsesDefaults()
    {
        K8sColumnLayout layout(QStringLiteral("pods"), threeColumns(), *m_settings);
        QCOMPARE(layout.columns(), threeColumns());
        QVERIFY(!layout.sortColumnId());
        QVERIFY(layout.sortAscending());
        // Before any container width is known, a flexible name column gives 280, a flexible
        // message column its minimum of 100, and a table without a flexible column 300.
        QCOMPARE(layout.resolvedFlexWidth(), 280.0);
        K8sColumn message = kinds::column("message", "MESSAGE", 0, 100);
        message.isFlexible = true;
        QCOMPARE(K8sColumnLayout(QStringLiteral("events"), {message}, *m_settings).resolvedFlexWidth(), 100.0);
        QCOMPARE(K8sColumnLayout(QStringLiteral("x"), {kinds::ageColumn()}, *m_settings).resolvedFlexWidth(), 300.0);
    }

    // Stored [age, name, gone] over defaults [name, namespace, age]: the stored order and
    // widths, the new column at the end, the dropped one gone, labels and minimums from the
    // defaults, a width below the minimum kept, one that is no width at all the default's.
    void storedColumnsMergeWithDefaults_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QList<double>>("widths");
        QTest::newRow("merged") << stored({storedColumn("age", 90), storedColumn("name", 0), storedColumn("gone", 50)})
                                << QStringList{"age", "name", "namespace"} << QList<double>{90, 0, 110};
        // The stored 20 is below the minimum of 60 and stays 20. Only resizeColumn raises a width
        // to the minimum; loading does not.
        QTest::newRow("below the minimum") << stored({storedColumn("namespace", 20)})
                                           << QStringList{"namespace", "name", "age"} << QList<double>{20, 0, 60};
        QTest::newRow("zero width") << stored({storedColumn("age", 0)}) << QStringList{"age", "name", "namespace"}
                                    << QList<double>{60, 0, 110};
        QTest::newRow("negative width") << stored({storedColumn("namespace", -30)})
                                        << QStringList{"namespace", "name", "age"} << QList<double>{110, 0, 60};
        // The first entry of a repeated id wins, so age is 70 and appears once.
        QTest::newRow("repeated id") << stored({storedColumn("age", 70), storedColumn("age", 80)})
                                     << QStringList{"age", "name", "namespace"} << QList<double>{70, 0, 110};
        // One entry without a key makes the whole list unreadable: age gets neither its stored 90
        // nor the first place, and all defaults apply.
        QJsonObject noFixed = storedColumn("age", 90);
        noFixed.remove("isFixed");
        QTest::newRow("a key missing") << stored({noFixed}) << QStringList{"name", "namespace", "age"}
                                       << QList<double>{0, 110, 60};
        // A number written as text is not converted, and it too spoils the whole list.
        QJsonObject wrongType = storedColumn("age", 90);
        wrongType.insert("width", "90");
        QTest::newRow("a wrong type") << stored({wrongType}) << QStringList{"name", "namespace", "age"}
                                      << QList<double>{0, 110, 60};
        QTest::newRow("not JSON") << QByteArray("[{") << QStringList{"name", "namespace", "age"}
                                  << QList<double>{0, 110, 60};
    }
    void storedColumnsMergeWithDefaults()
    {
        QFETCH(QByteArray, data);
        QFETCH(QStringList, order);
        QFETCH(QList<double>, widths);
        // All three entries are written before the layout is built. The sort is planted in every
        // row, so that the unreadable rows show it being ignored.
        m_settings->setValue("obre.k8s.cols.pods", data);
        m_settings->setValue("obre.k8s.sort.pods", "age");
        m_settings->setValue("obre.k8s.sortAsc.pods", false);
        K8sColumnLayout layout(QStringLiteral("pods"), threeColumns(), *m_settings);
        QCOMPARE(ids(layout), order);
        QList<double> loaded;
        const QList<K8sColumn> defaults = threeColumns();
        for (const K8sColumn &column : layout.columns()) {
            loaded << column.width;
            const auto byId = [&](const K8sColumn &c) { return c.id == column.id; };
            // The result is used without a check for the end. That holds because the ids were
            // compared above, and each expected id is one of the defaults.
            const K8sColumn &fallback = *std::find_if(defaults.begin(), defaults.end(), byId);
            QCOMPARE(column.label, fallback.label);
            QCOMPARE(column.minWidth, fallback.minWidth);
        }
        QCOMPARE(loaded, widths);
        // An unreadable list restores no sort either.
        const bool readable = order.first() != u"name";
        // Readable is taken from the expected order: the rows with unreadable data are the ones
        // that start with "name". A new row with readable data must therefore expect another first
        // column, or it is judged wrongly.
        QCOMPARE(layout.sortColumnId(), readable ? std::optional<QString>(QStringLiteral("age")) : std::nullopt);
        // The stored direction is descending, so a restored sort gives false, while a layout
        // without one falls back to ascending.
        QCOMPARE(layout.sortAscending(), !readable);
        // Saving without a sort column removes the stale sort entries.
        layout.save();
        QCOMPARE(m_settings->contains("obre.k8s.sort.pods"), readable);
        QCOMPARE(m_settings->contains("obre.k8s.sortAsc.pods"), readable);
        // A further layout over the same settings must agree with what save() left there.
        QCOMPARE(K8sColumnLayout(QStringLiteral("pods"), threeColumns(), *m_settings).sortColumnId().has_value(),
                 readable);
    }

    void changesRoundTripThroughSettings()
    {
        {
            // The inner block ends this layout's life before the next one is built, so what is
            // restored can only come from the settings.
            K8sColumnLayout layout(QStringLiteral("pods"), threeColumns(), *m_settings);
            QSignalSpy columns(&layout, &K8sColumnLayout::columnsChanged);
            layout.resizeColumn(QStringLiteral("namespace"), 10); // below its minimum of 60
            QCOMPARE(layout.width(QStringLiteral("namespace")), 60.0);
            layout.resizeColumn(QStringLiteral("namespace"), 1000);
            QCOMPARE(layout.width(QStringLiteral("namespace")), 1000.0);
            layout.resizeColumn(QStringLiteral("unknown"), 10);
            // The two resizes of namespace are told, the one of an unknown column is not.
            QCOMPARE(columns.count(), 2);
            // Resizing alone stores nothing; the end of the drag saves.
            QVERIFY(!m_settings->contains("obre.k8s.cols.pods"));
            layout.save();
            QVERIFY(!m_settings->contains("obre.k8s.sort.pods"));
            // No save() follows: moving a column and toggling the sort store their result
            // themselves, unlike resizing. The second toggle turns ascending into descending,
            // which is what the restored layout has to show.
            layout.moveColumn(QStringLiteral("age"), QStringLiteral("name"));
            layout.toggleSort(QStringLiteral("age"));
            layout.toggleSort(QStringLiteral("age"));
        }
        K8sColumnLayout restored(QStringLiteral("pods"), threeColumns(), *m_settings);
        QCOMPARE(ids(restored), (QStringList{"age", "name", "namespace"}));
        QCOMPARE(restored.width(QStringLiteral("namespace")), 1000.0);
        QCOMPARE(restored.sortColumnId(), QStringLiteral("age"));
        QVERIFY(!restored.sortAscending());
        // An unknown column is answered with a width of 60.
        QCOMPARE(restored.width(QStringLiteral("unknown")), 60.0);
    }

    // The dragged column lands immediately before the target, from either side.
    void moveColumnLandsBeforeTarget_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<bool>("saved");
        // Taking "a" out moves "c" from index 2 to 1, so "a" has to go in at 1. Using the old
        // index would put it behind its target.
        QTest::newRow("A onto C") << "a" << "c" << QStringList{"b", "a", "c", "d"} << true;
        // Moving to the left shifts nothing before the target: "d" goes in at index 1, where "b"
        // was.
        QTest::newRow("D onto B") << "d" << "b" << QStringList{"a", "d", "b", "c"} << true;
        // A move that changes nothing also stores nothing, and so leaves no entry for a table
        // still on its defaults.
        QTest::newRow("onto itself") << "b" << "b" << QStringList{"a", "b", "c", "d"} << false;
        QTest::newRow("unknown") << "x" << "b" << QStringList{"a", "b", "c", "d"} << false;
    }
    void moveColumnLandsBeforeTarget()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, order);
        QFETCH(bool, saved);
        QList<K8sColumn> columns;
        for (const char *id : {"a", "b", "c", "d"})
            columns << kinds::column(id, "", 50, 40);
        K8sColumnLayout layout(QStringLiteral("abcd"), columns, *m_settings);
        layout.moveColumn(from, to);
        QCOMPARE(ids(layout), order);
        QCOMPARE(m_settings->contains("obre.k8s.cols.abcd"), saved);
    }

    // Each click announces the sort of its own table and stores it; the sort column changes
    // direction, a new one starts ascending.
    void toggleSortAnnouncesItsTable()
    {
        K8sColumnLayout pods(QStringLiteral("pods"), threeColumns(), *m_settings);
        QSignalSpy sorted(&pods, &K8sColumnLayout::sortChanged);
        // Every click also tells the whole process, without naming the table, before it is stored.
        QObject observer;
        int posts = 0;
        QList<std::optional<QString>> storedWhenPosted;
        NotificationCenter::shared().observe(K8sColumnLayout::sortDidChangeNotification, &observer,
                                             [&](const QVariantMap &userInfo) {
                                                 // QVERIFY returns from this lambda only. A failure
                                                 // leaves the post uncounted, so the count after the
                                                 // click fails as well.
                                                 QVERIFY(userInfo.isEmpty());
                                                 ++posts;
                                                 // Reads the settings at the moment of the post,
                                                 // which shows whether the sort was stored before or
                                                 // after it.
                                                 storedWhenPosted << (m_settings->contains("obre.k8s.sort.pods")
                                                                          ? std::optional(m_settings->stringValue(
                                                                                "obre.k8s.sort.pods"))
                                                                          : std::nullopt);
                                             });
        // Clicking the same column goes on switching between the two directions; the third click
        // on "age" is ascending again and does not clear the sort.
        const QList<std::pair<const char *, bool>> clicks{{"name", true}, {"name", false}, {"age", true},
                                                          {"age", false}, {"age", true}};
        for (const auto &[id, ascending] : clicks) {
            const int postsBefore = posts;
            pods.toggleSort(QLatin1StringView(id));
            // The post must have arrived by the time toggleSort returns, exactly one for each
            // click.
            QCOMPARE(posts, postsBefore + 1);
            QCOMPARE(pods.sortColumnId(), QLatin1StringView(id));
            QCOMPARE(pods.sortAscending(), ascending);
            QCOMPARE(m_settings->stringValue("obre.k8s.sort.pods"), QLatin1StringView(id));
            QCOMPARE(m_settings->boolValue("obre.k8s.sortAsc.pods"), ascending);
        }
        QCOMPARE(sorted.count(), clicks.size());
        QCOMPARE(sorted.first().first().toString(), QStringLiteral("pods"));
        // The first click on "name" was announced while nothing was stored yet; the one on "age"
        // while "name" still was.
        QCOMPARE(storedWhenPosted.at(0), std::nullopt);
        // Index 2 is the third click, the first on "age".
        QCOMPARE(storedWhenPosted.at(2), std::optional<QString>(QStringLiteral("name")));
    }

    void flexibleWidthFollowsTheTable_data()
    {
        QTest::addColumn<QString>("flexId");
        QTest::addColumn<double>("container");
        QTest::addColumn<double>("resolved");
        // The other columns sum to 500; 28 of row padding.
        QTest::newRow("name, in range") << "name" << 1000.0 << 472.0;
        // 700 - 500 - 28 leaves 172, raised to the 280 a name column has at least. At 1000 the 472
        // left is used as it is, and at 1500 the 972 left is cut to 480.
        QTest::newRow("name, narrow") << "name" << 700.0 << 280.0;
        QTest::newRow("name, wide") << "name" << 1500.0 << 480.0;
        // 1428 - 528 is 900, and message takes it all: the limit of 480 does not apply to it. At
        // 500 the rest is -28, and its minimum of 100 holds.
        QTest::newRow("message, wide") << "message" << 1428.0 << 900.0;
        QTest::newRow("message, narrower than its minimum") << "message" << 500.0 << 100.0;
    }
    void flexibleWidthFollowsTheTable()
    {
        QFETCH(QString, flexId);
        QFETCH(double, container);
        QFETCH(double, resolved);
        K8sColumn flexible = kinds::column("", "", 0, 100);
        flexible.id = flexId;
        flexible.isFlexible = true;
        K8sColumnLayout layout(QStringLiteral("t"), {flexible, kinds::column("a", "A", 200, 50),
                                                     kinds::column("b", "B", 300, 50)}, *m_settings);
        QSignalSpy changed(&layout, &K8sColumnLayout::flexWidthChanged);
        layout.updateFlex(container);
        QCOMPARE(layout.resolvedFlexWidth(), resolved);
        // Within half a point of the last width: nothing is told.
        const int told = changed.count();
        // In the row in range this gives 472.4 instead of 472; in the rows held at a limit the
        // width does not move at all.
        layout.updateFlex(container + 0.4);
        QCOMPARE(changed.count(), told);
    }

    // The chart catalog's layout writes each flexible-width pass, whoever pushes the width;
    // no other table's does.
    void catalogLayoutWritesEachFlexPass()
    {
        QStringList lines;
        // The sink writes into a local list, so the previous one has to be back before this
        // function ends. No check that could return early stands between the two calls.
        const DiagnosticSink previous = installDiagnosticSink([&](const DiagnosticLine &line) {
            if (line.tag == u"HELM-LAYOUT")
                lines << line.line();
        });
        // The fraction shows that the line holds rounded numbers: the fixed sum of 500.4 is
        // written as 500, and the 471.6 left as 472.
        const QList<K8sColumn> columns{kinds::flexName(), kinds::column("a", "A", 200, 50),
                                       kinds::column("b", "B", 300.4, 50)};
        K8sColumnLayout catalog(QStringLiteral("helmcatalog"), columns, *m_settings);
        K8sColumnLayout pods(QStringLiteral("pods"), columns, *m_settings);
        // Same columns and same width as the catalog, but another key, so this must add no line.
        pods.updateFlex(1000);
        catalog.updateFlex(1000);
        catalog.updateFlex(1000.2); // the width stays, the line is written again
        installDiagnosticSink(previous);
        const QString line = QStringLiteral("[HELM-LAYOUT] updateFlex container=1000 fixedSum=500 avail=472 "
                                            "\u2192 resolvedFlex=472");
        QCOMPARE(lines, (QStringList{line, line}));
    }

    // Every table of the workspace has one layout, kept for the run.
    void everyTableHasOneLayout()
    {
        K8sColumnLayouts layouts(*m_settings);
        const QList<K8sColumnLayout *> all = layouts.allTables(K8sKindRegistry::shared());
        QSet<QString> keys;
        for (const K8sColumnLayout *layout : all) {
            keys.insert(layout->key());
            int flexible = 0;
            for (const K8sColumn &column : layout->columns()) {
                flexible += column.isFlexible ? 1 : 0;
                // The flexible column is exempt, as its own width may be 0; the width it is shown
                // with is resolved from the container.
                QVERIFY2(column.width >= column.minWidth || column.isFlexible, qPrintable(layout->key() + column.id));
            }
            QVERIFY2(flexible == 1, qPrintable(layout->key()));
        }
        // The keys are gathered in a set, so two tables with the same key would make it smaller
        // than 39.
        QCOMPARE(keys.size(), 39);
        QStringList order;
        for (const K8sColumnLayout *layout : all)
            order << layout->key();
        // The key is part of the name of the settings entries, as in obre.k8s.cols.pods. Under a
        // changed key, a layout stored earlier is no longer found.
        QCOMPARE(order, (QStringList{
            "applications", "pods", "deployments", "statefulsets", "daemonsets", "jobs", "cronjobs", "replicasets",
            "nodes.v3", "namespaces.v3", "services.v2", "endpoints", "endpointslices", "ingresses.v2",
            "ingressclasses", "networkpolicies", "pvcs", "pvs", "storageclasses", "configmaps", "secrets", "events",
            "helm", "helmcatalog", "serviceaccounts.v2", "roles", "clusterroles", "rolebindings",
            "clusterrolebindings", "leases", "priorityclasses", "runtimeclasses", "mutatingwebhooks",
            "validatingwebhooks", "hpas", "pdbs", "resourcequotas", "limitranges", "replicationcontrollers"}));
        // These are pointers, so a second call must give the very same layout objects and not
        // equal new ones.
        QCOMPARE(layouts.allTables(K8sKindRegistry::shared()), all);
        // The nodes' usage columns follow the usage cell.
        for (const char *usage : {"cpu", "memory", "disk"})
            QCOMPARE(layouts.find(QStringLiteral("nodes.v3"))->minWidth(QLatin1StringView(usage)), 104.0);
    }

    // One parser for quantity keys, usage and quota.
    void quantityKeys_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("mebibytes") << "512Mi" << 512.0 * (1 << 20);
        QTest::newRow("fraction of gibibytes") << "1.5Gi" << 1.5 * (1 << 30);
        QTest::newRow("millis") << "250m" << 0.25;
        QTest::newRow("plain") << "4" << 4.0;
        QTest::newRow("mega") << "10M" << 1e7;
        QTest::newRow("kilo") << "2k" << 2000.0;
        QTest::newRow("kibi") << "1Ki" << 1024.0;
        // An E with no digits after it is a suffix, 10 to the 18th; in "1e3" the digits make it an
        // exponent.
        QTest::newRow("exa") << "2E" << 2e18;
        QTest::newRow("exbi") << "1Ei" << std::pow(2.0, 60);
        QTest::newRow("exponent") << "1e3" << 1000.0;
        QTest::newRow("negative") << "-1Gi" << -double(1 << 30);
        // Exponent and suffix both apply: 1000 times 1048576. In the next row 500 thousandths make
        // 0.5.
        QTest::newRow("exponent before a suffix") << "1e3Mi" << 1e3 * (1 << 20);
        QTest::newRow("exponent before millis") << "5e2m" << 0.5;
        QTest::newRow("point without fraction") << "2.Ki" << 2048.0;
        // A capital K counts 1000 like the small one; only "Ki" is 1024.
        QTest::newRow("capital kilo") << "2K" << 2000.0;
        QTest::newRow("capital K after no number") << "xK" << 0.0;
        QTest::newRow("blank before capital K") << "5 K" << 0.0;
        // Blanks are not skipped: one before, inside or after the text makes the whole quantity
        // unreadable, and whatever is unreadable sorts as 0.
        QTest::newRow("blank inside") << "5 Mi" << 0.0;
        QTest::newRow("blank before") << " 5Mi" << 0.0;
        QTest::newRow("blank after") << "5Mi " << 0.0;
        QTest::newRow("bare suffix") << "Ki" << 0.0;
        QTest::newRow("not a number") << "xKi" << 0.0;
        QTest::newRow("dash") << "\u2014" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
    }
    void quantityKeys()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(kinds::quantitySortValue(text), value);
        // A missing quantity sorts as 0, level with an unreadable one and a real zero.
        QCOMPARE(kinds::quantitySortValue(std::nullopt), 0.0);
    }
};

OBRE_TEST(K8sColumnLayoutTest)
#include "K8sColumnLayoutTest.moc"
