// The console panel under a flood: 100,000 lines logged from another thread as fast as the
// logger takes them, into a shown panel that follows the end. Reports the longest turn of the
// UI event loop (the gap between two firings of a 1 ms timer) and the time until the last
// line is on screen. Then, at the 1,500-line cap, a steady 1,000 lines a second for 3 seconds
// and the longest turn meanwhile.
#include "console/AppLogger.h"
#include "logging/ConsoleLogModel.h"
#include "logging/ui/ConsolePanelView.h"
#include "logging/ui/ConsoleView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using namespace obre;

namespace {
constexpr int totalLines = 100000;

// Notes the first paint of the list that shows the last line.
class PaintWatch : public QObject {
public:
    PaintWatch(ConsoleView &console, QElapsedTimer &clock)
        : m_console(console)
        , m_clock(clock)
    {
    }
    qint64 shownAt = -1;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && shownAt < 0) {
            const ConsoleLogModel &model = m_console.model();
            const QScrollBar *bar = m_console.list()->verticalScrollBar();
            if (model.rowCount() > 0 && model.messages().last().text == lastText() && bar->value() == bar->maximum())
                shownAt = m_clock.nsecsElapsed();
        }
        return false;
    }
    static QString lastText() { return QStringLiteral("line %1 of the flood").arg(totalLines - 1); }

private:
    ConsoleView &m_console;
    QElapsedTimer &m_clock;
};
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);

    AppLogger logger;
    QWidget window;
    window.resize(1200, 800);
    auto *panel = new ConsolePanelView(logger, &window);
    panel->setConsoleHeight(300);
    panel->setGeometry(0, 500, 1200, 300);
    logger.setVisible(true);
    window.show();

    QElapsedTimer clock;
    std::thread producer;
    std::thread steady;
    PaintWatch watch(*panel->console(), clock);
    panel->console()->list()->viewport()->installEventFilter(&watch);

    // Let the panel slide in before the flood.
    QTimer::singleShot(400, [&] {
        clock.start();
        producer = std::thread([&logger] {
            for (int i = 0; i < totalLines; ++i)
                logger.info(QStringLiteral("line %1 of the flood").arg(i), LogSource(i % 10));
        });
    });

    std::vector<qint64> gaps;
    std::vector<qint64> steadyGaps;
    qint64 steadyFrom = -1;
    qint64 last = -1;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (!clock.isValid())
            return;
        const qint64 now = clock.nsecsElapsed();
        if (last >= 0)
            (steadyFrom >= 0 ? steadyGaps : gaps).push_back(now - last);
        last = now;
        if (watch.shownAt >= 0 && steadyFrom < 0) {
            steadyFrom = now;
            steady = std::thread([&logger] {
                for (int i = 0; i < 3000; ++i) {
                    logger.info(QStringLiteral("steady line %1").arg(i), LogSource(i % 10));
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            });
        }
        if ((steadyFrom >= 0 && now - steadyFrom > 3'200'000'000LL) || now > 120'000'000'000LL)
            app.quit();
    });
    probe.start();
    app.exec();
    for (std::thread *worker : {&producer, &steady})
        if (worker->joinable())
            worker->join();

    std::sort(gaps.begin(), gaps.end());
    const auto ms = [](qint64 ns) { return double(ns) / 1e6; };
    const qint64 longest = gaps.empty() ? 0 : gaps.back();
    const qint64 p99 = gaps.empty() ? 0 : gaps[gaps.size() * 99 / 100];
    std::printf("console flood: %d lines from another thread at full speed\n", totalLines);
    std::printf("  longest UI event-loop turn: %.2f ms (99th percentile %.2f ms, %zu turns)\n", ms(longest), ms(p99),
                gaps.size());
    if (watch.shownAt >= 0)
        std::printf("  last line shown after:      %.0f ms\n", ms(watch.shownAt));
    else
        std::printf("  last line not shown within 120 s\n");
    std::sort(steadyGaps.begin(), steadyGaps.end());
    if (!steadyGaps.empty())
        std::printf("steady 1,000 lines/s at the cap: longest turn %.2f ms (99th percentile %.2f ms)\n",
                    ms(steadyGaps.back()), ms(steadyGaps[steadyGaps.size() * 99 / 100]));
    return watch.shownAt >= 0 ? 0 : 1;
}
