#include "TestRegistry.h"
#include "ViewportPaintLog.h"
#include "WorkspaceFixture.h"
#include "kubernetes/store/K8sColumnLayout.h"
#include "kubernetes/ui/workspace/K8sResourceTableView.h"
#include "kubernetes/workspace/K8sResourceTableModel.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QPaintEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace obre;
using namespace obre::test;

namespace {

// Runs of proxy rows, first to last.
using Spans = QList<QPair<int, int>>;

K8sKindTable smallTable()
{
    K8sKindTable table;
    table.layoutKey = QStringLiteral("repaint");
    table.columns = {kinds::statusDot(), kinds::flexName(), kinds::namespaceColumn(),
                     kinds::column("restarts", "RESTARTS", 64, 52)};
    return table;
}

K8sRow numberedRow(int i, int restarts)
{
    K8sRow row = kinds::baseRow(QStringLiteral("r%1").arg(i, 3, 10, QChar(u'0')),
                                QStringLiteral("r%1").arg(i, 3, 10, QChar(u'0')), QStringLiteral("default"));
    kinds::addDot(row);
    kinds::add(row, row.name);
    kinds::add(row, row.namespaceName);
    kinds::add(row, QString::number(restarts), restarts);
    return row;
}

// A table of 200 numbered rows, shown 900×300.
struct ShownTable {
    explicit ShownTable(UserDefaults &settings)
        : layout(table.layoutKey, table.columns, settings)
        , model(table)
        , view(&model, &proxy, layout, nullptr)
    {
        QList<K8sRow> rows;
        for (int i = 0; i < 200; ++i)
            rows << numberedRow(i, i);
        model.setRows(rows);
        view.resize(900, 300);
        view.show();
    }
    const K8sKindTable table = smallTable();
    K8sColumnLayout layout;
    K8sResourceTableModel model;
    K8sResourceFilterProxy proxy;
    K8sResourceTableView view;
};

QList<K8sRow> numberedRows(int count)
{
    QList<K8sRow> rows;
    for (int i = 0; i < count; ++i)
        rows << numberedRow(i, i);
    return rows;
}

// A table over a layout it may share with others, shown 900×300 with no rows yet.
struct EmptyTable {
    explicit EmptyTable(K8sColumnLayout &layout, const K8sKindTable &table)
        : model(table)
        , view(&model, &proxy, layout, nullptr)
    {
        view.resize(900, 300);
    }
    K8sResourceTableModel model;
    K8sResourceFilterProxy proxy;
    K8sResourceTableView view;
};

// Delivers the repaints asked for so far.
void paintPending()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace

// What a change of the rows repaints, and when the table lays itself out after a new order.
class K8sTableRepaintTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<UserDefaults> m_settings;

private slots:
    void init()
    {
        m_settings.reset();
        QFile::remove(m_dir.filePath("settings.ini"));
        m_settings = std::make_unique<UserDefaults>(m_dir.filePath("settings.ini"));
    }

    // A batch of changed rows signals each run of neighbouring rows shown, and the table
    // repaints the changed rows in sight only: none for rows far below.
    void changedRowsRepaintOnlyThemselves_data()
    {
        QTest::addColumn<QList<int>>("changed");
        QTest::addColumn<Spans>("signalled");
        QTest::addColumn<QList<int>>("repainted");
        QTest::newRow("one row in sight") << QList<int>{2} << Spans{{2, 2}} << QList<int>{2};
        QTest::newRow("one row far below") << QList<int>{150} << Spans{{150, 150}} << QList<int>{};
        QTest::newRow("one in sight, one far below")
            << QList<int>{150, 2} << Spans{{2, 2}, {150, 150}} << QList<int>{2};
        QTest::newRow("neighbours") << QList<int>{3, 1, 2} << Spans{{1, 3}} << QList<int>{1, 2, 3};
        QTest::newRow("two apart in sight")
            << QList<int>{0, 4} << Spans{{0, 0}, {4, 4}} << QList<int>{0, 4};
    }
    void changedRowsRepaintOnlyThemselves()
    {
        QFETCH(QList<int>, changed);
        QFETCH(Spans, signalled);
        QFETCH(QList<int>, repainted);
        ShownTable shown(*m_settings);
        K8sResourceFilterProxy &proxy = shown.proxy;
        K8sResourceTableModel &model = shown.model;
        K8sResourceTableView &view = shown.view;
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        ViewportPaintLog paints(view.viewport());
        paintPending();
        paints.take();

        QSignalSpy cells(&proxy, &QAbstractItemModel::dataChanged);
        QList<K8sRow> batch;
        for (const int i : changed)
            batch << numberedRow(i, i + 1000);
        model.upsertRows(batch);
        Spans spans;
        for (const QList<QVariant> &signal : std::as_const(cells)) {
            const auto topLeft = signal.at(0).value<QModelIndex>();
            const auto bottomRight = signal.at(1).value<QModelIndex>();
            QCOMPARE(topLeft.column(), 0);
            QCOMPARE(bottomRight.column(), proxy.columnCount() - 1);
            spans.append({topLeft.row(), bottomRight.row()});
        }
        QCOMPARE(spans, signalled);

        paintPending();
        const QRegion painted = paints.take();
        const int shownRows = view.viewport()->height() / view.rowHeight(0);
        for (int row = 0; row < shownRows; ++row) {
            const QRect cells(view.cellsLeft(), view.rowViewportPosition(row), view.horizontalHeader()->length(),
                             view.rowHeight(row));
            if (repainted.contains(row))
                QVERIFY2((QRegion(cells) - painted).isEmpty(), qPrintable(QStringLiteral("row %1").arg(row)));
            else // its neighbours' repaints may touch its edge
                QVERIFY2(!painted.intersects(cells.adjusted(0, 2, 0, -2)), qPrintable(QStringLiteral("row %1").arg(row)));
        }
        QCOMPARE(proxy.index(changed.first(), 3).data().toString(), QString::number(changed.first() + 1000));
    }

    // A new order with fewer rows has the scroll range that fits it at once, not after a
    // layout left for later, which would repaint every row a second time.
    void newOrderLaysOutAtOnce()
    {
        ShownTable shown(*m_settings);
        K8sResourceFilterProxy &proxy = shown.proxy;
        K8sResourceTableView &view = shown.view;
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        paintPending();
        QCOMPARE(view.verticalScrollBar()->maximum(), 200 * view.rowHeight(0) - view.viewport()->height());

        proxy.setSearch(QStringLiteral("r01")); // r010 … r019
        QCOMPARE(proxy.rowCount(), 10);
        QCOMPARE(view.verticalScrollBar()->maximum(), 10 * view.rowHeight(0) - view.viewport()->height());
        proxy.sort(3, Qt::DescendingOrder);
        QCOMPARE(proxy.index(0, 1).data().toString(), QStringLiteral("r019"));
        ViewportPaintLog paints(view.viewport());
        paintPending();
        QCOMPARE(paints.take(), QRegion(view.viewport()->rect()));
        paintPending();
        QVERIFY(paints.take().isEmpty());
    }

    // Rows landing in an empty table bring their scroll bar before they are painted: the rows
    // are painted once, at the width they keep.
    void landingRowsArePaintedOnce()
    {
        const K8sKindTable table = smallTable();
        K8sColumnLayout layout(table.layoutKey, table.columns, *m_settings);
        EmptyTable empty(layout, table);
        K8sResourceTableView &view = empty.view;
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        paintPending();
        const int emptyWidth = view.viewport()->width();
        ViewportPaintLog paints(view.viewport());

        empty.model.setRows(numberedRows(200));
        paintPending();
        const int rowsWidth = emptyWidth - view.verticalScrollBar()->sizeHint().width();
        QCOMPARE(view.viewport()->width(), rowsWidth);
        QCOMPARE(paints.take(), QRegion(view.viewport()->rect()));
        paintPending();
        QVERIFY(paints.take().isEmpty());
    }

    // Tables of one layout share its flexible width. One still waiting for its rows leaves
    // the width another gave the layout as it stands; once its rows are in, the layout
    // follows its width at once, as its rows take it beside their scroll bar.
    void tableWaitingForRowsLeavesTheSharedFlex()
    {
        const K8sKindTable table = smallTable();
        K8sColumnLayout layout(table.layoutKey, table.columns, *m_settings);
        EmptyTable first(layout, table);
        first.model.setRows(numberedRows(200));
        first.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&first.view));
        paintPending();
        QVERIFY(layout.lastFlex());
        QCOMPARE(layout.lastFlex()->containerWidth, double(first.view.viewport()->width()));

        EmptyTable second(layout, table);
        second.view.setRowsPending(true);
        second.view.resize(800, 300);
        second.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&second.view));
        paintPending();
        QTest::qWait(K8sResourceTableView::flexDelayMs + 50);
        QCOMPARE(layout.lastFlex()->containerWidth, double(first.view.viewport()->width()));

        second.model.setRows(numberedRows(200));
        second.view.setRowsPending(false);
        QCOMPARE(layout.lastFlex()->containerWidth,
                 double(800 - second.view.verticalScrollBar()->sizeHint().width()));
    }
};

OBRE_TEST(K8sTableRepaintTest)
#include "K8sTableRepaintTest.moc"
