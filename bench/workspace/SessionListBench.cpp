// The session list with 5,000 sessions in 40 groups: a query typed one character at a time
// (filter and model update, then the view's layout), and the full list scrolled and painted;
// the global search typed over the same sessions.

#include "globalsearch/GlobalSearch.h"
#include "globalsearch/GlobalSearchListModel.h"
#include "sessionlist/SessionListModel.h"
#include "sessionlist/ui/SessionRowDelegate.h"

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QScrollBar>

#include <benchmark/benchmark.h>

using namespace obre;

namespace {

SessionListInputs inventory()
{
    static const QStringList roles{"web", "db", "cache", "queue", "api", "batch", "search", "proxy"};
    SessionListInputs inputs;
    inputs.groupNames = {"LOCAL", "DEV", "STAGING", "PROD"};
    for (int g = 0; g < 36; ++g)
        inputs.groupNames << QStringLiteral("team-%1").arg(g, 2, 10, QLatin1Char('0'));
    for (const QString &group : std::as_const(inputs.groupNames))
        inputs.subgroups.insert(group, {"east", "west"});
    for (int i = 0; i < 5000; ++i) {
        Session s;
        // The offset of 1 leaves LOCAL without sessions; the other 39 groups get 128 or 129 each,
        // so i = 0 and i = 39 both land in DEV.
        s.group = inputs.groupNames[1 + i % 39];
        // Since 39 is a multiple of 3, i % 3 is the same for all sessions of one group: a group
        // holds a single subgroup choice, and a single environment from the line below.
        s.subgroup = i % 3 == 0 ? QString() : i % 3 == 1 ? QStringLiteral("east") : QStringLiteral("west");
        s.environment = allEnvironments[i % 3];
        s.name = QStringLiteral("%1-%2-%3").arg(displayName(s.environment).toLower(), roles[i % roles.size()]).arg(i);
        // Splits i into bytes, which keeps the hosts distinct: 4999 is 19 * 256 + 135 and gives
        // 10.0.19.135.
        s.host = QStringLiteral("10.%1.%2.%3").arg(i / 65536).arg(i / 256 % 256).arg(i % 256);
        s.username = QStringLiteral("ops");
        s.isFavorite = i % 97 == 0;
        inputs.sessions << s;
    }
    return inputs;
}

// The view owns neither its model nor its delegate, so it is declared last and destroyed first,
// while both still exist.
struct List {
    SessionListModel model;
    SessionRowDelegate delegate{[](const QUuid &) { return std::nullopt; }, [](const QUuid &) { return false; }};
    QListView view;
    List()
    {
        view.setItemDelegate(&delegate);
        // scrollFrame moves the bar in steps of 600, which are pixels only in this mode; per item
        // they would be rows.
        view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        view.setModel(&model);
        view.resize(300, 900);
        model.setInputs(inventory());
        view.show();
        // Handles the events queued by showing the view, so that they don't fall into the first
        // timed iteration.
        QCoreApplication::processEvents();
    }
};

void buildModel(benchmark::State &state)
{
    // Made outside the loop, so the timing covers the model's construction, filling and
    // destruction but not the making of 5,000 sessions.
    const SessionListInputs inputs = inventory();
    for (auto _ : state) {
        SessionListModel model;
        model.setInputs(inputs);
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(buildModel)->Unit(benchmark::kMillisecond);

void typeQuery(benchmark::State &state)
{
    List list;
    const QString query = QStringLiteral("prod-db-12");
    for (auto _ : state) {
        for (int n = 1; n <= query.size(); ++n) {
            list.model.setFilterText(query.left(n));
            // Lays the rows out at once; a layout left to the event loop, which does not run here,
            // would escape the timing.
            list.view.doItemsLayout();
        }
        // Going back to the full list is not typing, yet each iteration has to start from it.
        state.PauseTiming();
        list.model.setFilterText({});
        list.view.doItemsLayout();
        state.ResumeTiming();
    }
    state.counters["ms/keystroke"] = benchmark::Counter(double(query.size()) * double(state.iterations()),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(typeQuery)->Unit(benchmark::kMillisecond);

void scrollFrame(benchmark::State &state)
{
    List list;
    QImage frame(list.view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    QScrollBar *bar = list.view.verticalScrollBar();
    int value = 0;
    for (auto _ : state) {
        // Jumps back to the top once the next step would pass the end: with a maximum of 1000, 600
        // is followed by 0, not 1200.
        value = value + 600 > bar->maximum() ? 0 : value + 600;
        bar->setValue(value);
        list.view.viewport()->render(&frame);
    }
}
BENCHMARK(scrollFrame)->Unit(benchmark::kMillisecond);

// The global search over the same inventory: its snapshot is built once, then every
// keystroke scores and orders the snapshot and lays out the grouped list.
void globalSearchKeystroke(benchmark::State &state)
{
    GlobalSearchSources sources;
    sources.sessions = inventory().sessions;
    // The callback reads sources by reference, so sources has to outlive search.
    GlobalSearchState search([&] { return buildGlobalSearchResults(sources); });
    GlobalSearchListModel model;
    const QString query = QStringLiteral("prod-db-12");
    for (auto _ : state) {
        for (int n = 1; n <= query.size(); ++n) {
            search.setQuery(query.left(n));
            model.setResults(search.filteredResults());
        }
        state.PauseTiming();
        search.setQuery({});
        state.ResumeTiming();
    }
    state.counters["ms/keystroke"] = benchmark::Counter(double(query.size()) * double(state.iterations()),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(globalSearchKeystroke)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Has to come before QApplication, whose constructor picks the platform plugin; offscreen
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
