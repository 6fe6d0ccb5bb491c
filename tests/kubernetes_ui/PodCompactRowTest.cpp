#include "SaveShot.h"
#include "TestRegistry.h"
#include "WorkspaceFixture.h"
#include "kubernetes/ui/PodCompactRow.h"

#include <QTest>
#include <QVBoxLayout>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

// The compact pod row: its colour by phase (crash-looping first), its texts and its border.
class PodCompactRowTest : public QObject {
    Q_OBJECT

private slots:
    void rows_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("color");
        QTest::addColumn<bool>("redBorder");
        const QByteArray crashLooping =
            R"({"metadata":{"name":"api-7f","namespace":"shop"},"spec":{"containers":[{"name":"a"},{"name":"b"}]},
                "status":{"phase":"Running","containerStatuses":[{"name":"a","restartCount":3,
                "state":{"waiting":{"reason":"CrashLoopBackOff"}}}]}})";
        QTest::newRow("crash-looping while Running")
            << crashLooping << QStringList{u"api-7f"_s, u"shop"_s, u"3\u21A9"_s, u"Running"_s, u"2 ctr"_s} << u"#f87171"_s
            << true;
        QTest::newRow("running") << QByteArray(R"({"metadata":{"name":"web"},"spec":{"containers":[{"name":"a"}]},"status":{"phase":"Running"}})")
                                 << QStringList{u"web"_s, u"default"_s, u"Running"_s, u"1 ctr"_s} << u"#34c759"_s << false;
        QTest::newRow("pending") << QByteArray(R"({"status":{"phase":"Pending"}})")
                                 << QStringList{QString(), u"default"_s, u"Pending"_s, u"0 ctr"_s} << u"#f59e0b"_s << false;
        QTest::newRow("failed") << QByteArray(R"({"status":{"phase":"Failed"}})")
                                << QStringList{QString(), u"default"_s, u"Failed"_s, u"0 ctr"_s} << u"#f87171"_s << false;
        QTest::newRow("succeeded") << QByteArray(R"({"status":{"phase":"Succeeded"}})")
                                   << QStringList{QString(), u"default"_s, u"Succeeded"_s, u"0 ctr"_s} << u"#6e6e6e"_s
                                   << false;
        QTest::newRow("phase compared exactly") << QByteArray(R"({"status":{"phase":"running"}})")
                                                << QStringList{QString(), u"default"_s, u"running"_s, u"0 ctr"_s}
                                                << u"#6e6e6e"_s << false;
        QTest::newRow("no status") << QByteArray("{}") << QStringList{QString(), u"default"_s, u"Unknown"_s, u"0 ctr"_s}
                                   << u"#6e6e6e"_s << false;
    }
    void rows()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, texts);
        QFETCH(QString, color);
        QFETCH(bool, redBorder);
        const kube::Pod pod = decodedObject<kube::Pod>(json);
        QCOMPARE(podCompactPhaseColor(pod).name(), color);
        PodCompactRow row(pod, false);
        QCOMPARE(row.texts(), texts);
        QCOMPARE(row.isCrashLooping(), redBorder);
        QCOMPARE(row.borderColor().name(), redBorder ? u"#f87171"_s : u"#34373f"_s);
    }

    // A long name stays on one line and does not widen the card.
    void longNameStaysOnOneLine()
    {
        const kube::Pod pod = decodedObject<kube::Pod>(
            R"({"metadata":{"name":"a-very-long-pod-name-that-goes-on-and-on-well-past-the-card-edge-0123456789"},
                "status":{"phase":"Running"}})");
        QWidget frame;
        auto *stack = new QVBoxLayout(&frame);
        auto *row = new PodCompactRow(pod, false, &frame);
        stack->addWidget(row);
        frame.resize(300, 60);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QVERIFY(row->width() <= 300);
        QVERIFY(row->height() < 60);
        saveShot(frame, u"pod-compact-row-long-name"_s);
    }
};

OBRE_TEST(PodCompactRowTest)
#include "PodCompactRowTest.moc"
