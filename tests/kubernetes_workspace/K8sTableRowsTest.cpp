#include "TestRegistry.h"

#include "kubernetes/workspace/K8sTableRows.h"

#include <QTest>

#include <algorithm>

using namespace obre;

namespace {

K8sRow row(const QString &uid)
{
    K8sRow made;
    made.uid = uid;
    made.texts = {uid};
    return made;
}

// `count` rows "<prefix>0"… in storage sized to them, as a listing gives it.
QList<K8sRow> listed(const QString &prefix, int count)
{
    QList<K8sRow> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i)
        rows.append(row(prefix + QString::number(i)));
    return rows;
}

QStringList uids(const K8sTableRows &rows)
{
    QStringList all;
    for (qsizetype slot = 0; slot < rows.size(); ++slot)
        all.append(rows.at(slot).uid);
    return all;
}

// Takes the rows in the slots `gone` out as a table does: the last rows that stay fill their slots,
// then the end goes.
void removeSlots(K8sTableRows &rows, QList<qsizetype> gone)
{
    std::sort(gone.begin(), gone.end());
    qsizetype end = rows.size();
    for (qsizetype i = gone.size() - 1; i >= 0; --i) {
        --end;
        if (gone[i] != end)
            rows.edit(gone[i]) = std::move(rows.edit(end));
    }
    rows.truncate(end);
}

} // namespace

class K8sTableRowsTest : public QObject {
    Q_OBJECT

private slots:
    // A relist brings new objects before it takes out the ones it lacks: once they are out,
    // the rows are held in the room the listing gave, and what the new ones took is gone.
    void rowsAddedPastTheStorageAndThenRemovedLeaveItAsItWas()
    {
        K8sTableRows rows;
        rows.replace(listed("old", 100));
        const qsizetype given = rows.capacity();
        for (int i = 0; i < 10; ++i)
            rows.append(row(QStringLiteral("new%1").arg(i)));
        QCOMPARE(rows.size(), 110);
        QCOMPARE(rows.at(104).uid, "new4");
        rows.edit(104).texts = {"changed"};
        QCOMPARE(rows.at(104).texts, QStringList{"changed"});

        removeSlots(rows, {0, 7, 20, 33, 50, 61, 75, 88, 99, 105});
        QCOMPARE(rows.size(), 100);
        QCOMPARE(rows.capacity(), given);
        QStringList expected;
        for (int i = 0; i < 100; ++i)
            if (!QList<int>{0, 7, 20, 33, 50, 61, 75, 88, 99}.contains(i))
                expected.append(QStringLiteral("old%1").arg(i));
        for (int i = 0; i < 10; ++i)
            if (i != 5)
                expected.append(QStringLiteral("new%1").arg(i));
        QStringList held = uids(rows);
        std::sort(held.begin(), held.end());
        std::sort(expected.begin(), expected.end());
        QCOMPARE(held, expected);
    }

    // Rows that outgrow the room stay in order; taking in a new listing hands all of them back.
    void rowsBeyondTheRoomStayAndAreHandedBack()
    {
        K8sTableRows rows;
        rows.replace(listed("a", 4));
        rows.append(row("b0"));
        rows.append(row("b1"));
        removeSlots(rows, {1});
        QCOMPARE(uids(rows), QStringList({"a0", "b1", "a2", "a3", "b0"}));
        rows.truncate(3);
        QCOMPARE(uids(rows), QStringList({"a0", "b1", "a2"}));
        rows.append(row("c0"));
        rows.append(row("c1"));
        QCOMPARE(uids(rows), QStringList({"a0", "b1", "a2", "c0", "c1"}));

        const QList<K8sRow> handed = rows.replace(listed("d", 2));
        QStringList handedUids;
        for (const K8sRow &each : handed)
            handedUids.append(each.uid);
        QCOMPARE(handedUids, QStringList({"a0", "b1", "a2", "c0", "c1"}));
        QCOMPARE(uids(rows), QStringList({"d0", "d1"}));

        rows.reserve(8);
        rows.append(row("e0"));
        QVERIFY(rows.capacity() >= 8);
        QCOMPARE(uids(rows), QStringList({"d0", "d1", "e0"}));
    }
};

OBRE_TEST(K8sTableRowsTest)

#include "K8sTableRowsTest.moc"
