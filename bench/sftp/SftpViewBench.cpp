// The remote file table with 10,000 entries: one UI turn for a new listing (the displayed
// order worked out and put in the table) and for each re-sort, and the paint of a scrolled
// table, which draws only the rows in view.
#include "files/ui/FileTable.h"
#include "sftp/SFTPDisplayOrder.h"
#include "sftp/ui/SFTPTableModel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QTableView>

using namespace obre;

namespace {

QList<SFTPItem> listing(int count)
{
    QList<SFTPItem> items;
    items.reserve(count);
    for (int i = 0; i < count; ++i) {
        SFTPItem item;
        item.name = QStringLiteral("entry-%1.%2").arg((i * 7919) % count).arg(i % 5 == 0 ? QStringLiteral("log") : QStringLiteral("conf"));
        item.path = QStringLiteral("/var/data/") + item.name;
        item.isDirectory = i % 10 == 0;
        item.size = (i * 104729) % 1000000;
        item.permissions = item.isDirectory ? QStringLiteral("drwxr-xr-x") : QStringLiteral("-rw-r--r--");
        item.modified = QStringLiteral("Jan %1").arg(1 + i % 28);
        items.append(item);
    }
    return items;
}

// The longest of: a new listing shown, then a re-sort by each column both ways.
void BM_TenThousandEntriesTurn(benchmark::State &state)
{
    const QList<SFTPItem> items = listing(10000);
    const QHash<QString, FolderSizeState> sizes;
    SFTPTableModel model;
    QTableView table;
    table.setModel(&model);
    styleFileTable(&table);
    table.resize(1440, 800);
    const SFTPSortKey keys[] = {SFTPSortKey::name, SFTPSortKey::size, SFTPSortKey::kind, SFTPSortKey::modified};
    double longest = 0;
    double longestOrder = 0; // of which: working out the displayed order
    const auto turn = [&](const SFTPSortOrder &order) {
        QElapsedTimer timer;
        timer.start();
        QList<SFTPItem> shown = displayedItems(items, {}, order, sizes);
        longestOrder = std::max(longestOrder, timer.nsecsElapsed() / 1e6);
        model.setRows(shown, sizes);
        longest = std::max(longest, timer.nsecsElapsed() / 1e6);
    };
    for (auto _ : state) {
        model.setRows({}, sizes);
        turn({});
        for (SFTPSortKey key : keys)
            for (bool ascending : {true, false})
                turn({key, ascending});
        state.SetIterationTime(longest / 1000.0);
    }
    state.counters["longest_order_ms"] = longestOrder;
    state.counters["longest_turn_ms"] = longest;
}

// One frame of the table scrolled into the middle of 10,000 rows.
void BM_TenThousandEntriesPaint(benchmark::State &state)
{
    const QList<SFTPItem> items = listing(10000);
    SFTPTableModel model;
    model.setRows(displayedItems(items, {}, {}, {}), {});
    QTableView table;
    table.setModel(&model);
    styleFileTable(&table);
    table.resize(1440, 800);
    table.show();
    table.verticalScrollBar()->setValue(table.verticalScrollBar()->maximum() / 2);
    QPixmap frame(table.size());
    for (auto _ : state) {
        QPainter painter(&frame);
        table.render(&painter);
    }
}

} // namespace

BENCHMARK(BM_TenThousandEntriesTurn)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenThousandEntriesPaint)->Iterations(20)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
