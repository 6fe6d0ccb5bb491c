// The activity browser over an audit log of 1,000,000 events: the first page, indexing the
// whole file, a text filter over all of it (with the longest UI turn meanwhile), a sort by
// user, and the CSV and JSON exports of everything.
#include "activity/ActivityLog.h"
#include "core/BackgroundPool.h"
#include "logging/AuditLogStore.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <cstdio>

using namespace obre;

namespace {

constexpr int kEvents = 1'000'000;

// Writes kEvents JSON lines to `path`, oldest first, and returns the path. Apart from the random
// id and the start time, the fields follow from the index i, so the match counts repeat from run
// to run.
QString makeLog(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    const QList<AuditCategory> categories = allAuditCategories();
    const QList<AuditResult> results = allAuditResults();
    const qint64 start = QDateTime::currentSecsSinceEpoch() - 60LL * 86400;
    QByteArray buffer;
    for (int i = 0; i < kEvents; ++i) {
        AuditEvent e;
        e.id = QUuid::createUuid();
        // Spreads the events evenly over 60 days: 5,184,000 seconds over 1,000,000 events puts
        // them 5.184 seconds apart, so event 1,000 lies 5,184 seconds after the start. The product
        // outgrows 32 bits, hence the qint64.
        e.timestamp = QDateTime::fromSecsSinceEpoch(start + qint64(i) * 60LL * 86400 / kEvents, Qt::UTC);
        e.macUsername = i % 7 == 0 ? QStringLiteral("bob") : QStringLiteral("alice");
        e.fullUserName = QStringLiteral("Alice Example");
        e.machineName = QStringLiteral("ws-01");
        e.category = categories[i % categories.size()];
        e.action = QStringLiteral("action_%1").arg(i % 40);
        e.result = i % 13 == 0 ? AuditResult::failure : results[i % results.size()];
        e.targetType = AuditTargetType::host;
        e.targetName = QStringLiteral("host-%1").arg(i % 500);
        e.environment = QStringLiteral("prod");
        // One message in 1,000 ends in "needle", 1,000 events in all: the rare word for the first
        // text filter.
        e.message = QStringLiteral("Ran step %1 against host-%2%3").arg(i).arg(i % 500).arg(i % 1000 == 0 ? " needle" : "");
        e.details = {{QStringLiteral("duration"), QStringLiteral("%1s").arg(i % 90)}};
        buffer += e.toJsonLine();
        buffer += '\n';
        // Lines gather until the buffer passes 8 MiB, which keeps the writes few and large; the
        // write after the loop puts out the remainder.
        if (buffer.size() > (8 << 20)) {
            file.write(buffer);
            buffer.clear();
        }
    }
    file.write(buffer);
    return path;
}

// Runs an event loop until done() holds. The signal merely wakes the loop and done() decides: a
// signal sent for an earlier state leads to another round, and a state already reached returns at
// once without a signal.
bool waitFor(QObject *sender, const char *signal, const std::function<bool()> &done, int timeoutMs = 120000)
{
    QEventLoop loop;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    QObject::connect(sender, signal, &loop, SLOT(quit()));
    while (!done()) {
        QTimer guard;
        guard.start(timeoutMs);
        loop.exec();
        if (!guard.isActive())
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The machine is shared; figures are for two worker threads.
    backgroundPool()->setMaxThreadCount(2);
    // Locals are destroyed in reverse order, so the log and the store are gone before this
    // directory is removed with the files in it.
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/audit.log.jsonl");
    QElapsedTimer timer;
    timer.start();
    makeLog(path);
    std::printf("fixture: %d events, %.1f MB, written in %lld ms\n", kEvents,
                double(QFileInfo(path).size()) / 1e6, timer.elapsed());

    UserDefaults defaults(dir.path() + QStringLiteral("/defaults.ini"));
    defaults.setValue(QStringLiteral("audit.retentionDays"), 0);

    // Runs on until the text filter restarts it: the first-page and whole-file figures both count
    // from here, before the store is built, so the second includes the first.
    timer.restart();
    AuditLogStore store(path, defaults, {QStringLiteral("alice"), {}, QStringLiteral("ws-01")});
    ActivityLog log(store);
    log.setQuery({}, ActivitySortColumn::date, true);
    bool firstPage = false;
    // Latched: once a result with rows has arrived, a later empty one does not undo it.
    QObject::connect(&log, &ActivityLog::resultChanged, [&] {
        firstPage = firstPage || !log.result().ordered.empty();
    });
    waitFor(&log, SIGNAL(resultChanged()), [&] { return firstPage; });
    std::printf("first page (held events, %zu listed): %lld ms\n", log.result().ordered.size(), timer.elapsed());

    waitFor(&log, SIGNAL(coverageChanged()), [&] { return log.coversWholeLog(); });
    std::printf("whole file indexed: %lld ms\n", timer.elapsed());
    // Lets the query still running finish, so that its work is not counted in the filter's time.
    waitFor(&log, SIGNAL(resultChanged()), [&] { return !log.isQuerying(); });

    // The longest turn of the UI thread while the text filter runs.
    qint64 longestTurn = 0;
    QElapsedTimer turn;
    turn.start();
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // A busy event loop delays the tick, so the time since the previous tick shows how long
        // the loop was held: a turn of 40 ms appears as a gap of about 40 ms.
        longestTurn = std::max(longestTurn, turn.restart());
    });
    ticker.start();
    ActivityFilter filter;
    filter.search = QStringLiteral("needle");
    timer.restart();
    log.setQuery(filter, ActivitySortColumn::date, true);
    // This wait ends at once when isQuerying() is already false, so the figure relies on
    // setQuery() having marked the query as running by the time it returns.
    waitFor(&log, SIGNAL(resultChanged()), [&] { return !log.isQuerying(); });
    ticker.stop();
    std::printf("text filter over the whole file: %lld ms, %zu matches, longest UI turn %lld ms\n", timer.elapsed(),
                log.result().ordered.size(), longestTurn);

    // "host-42" also occurs in host-420 to host-429: 11 of the 500 host names at 2,000 events
    // apiece, so 22,000 events contain it.
    filter.search = QStringLiteral("host-42");
    timer.restart();
    log.setQuery(filter, ActivitySortColumn::date, true);
    waitFor(&log, SIGNAL(resultChanged()), [&] { return !log.isQuerying(); });
    std::printf("text filter with many matches: %lld ms, %zu matches\n", timer.elapsed(), log.result().ordered.size());

    // The sorts, with the progress they report and the longest UI turn meanwhile.
    for (const auto &[column, name] : {std::pair{ActivitySortColumn::user, "user"},
                                       std::pair{ActivitySortColumn::subject, "subject"},
                                       std::pair{ActivitySortColumn::status, "status"}}) {
        int reports = 0;
        // The handle is kept to disconnect after the sort: `reports` belongs to this pass of the
        // loop, and the lambda would otherwise write to it after its end.
        const auto counting = QObject::connect(&log, &ActivityLog::queryProgressChanged, [&] { ++reports; });
        longestTurn = 0;
        // The ticker has been stopped since the previous measurement; without this restart the
        // first tick would count that idle time as a turn.
        turn.restart();
        ticker.start();
        timer.restart();
        log.setQuery({}, column, true);
        waitFor(&log, SIGNAL(resultChanged()), [&] { return !log.isQuerying(); });
        ticker.stop();
        QObject::disconnect(counting);
        std::printf("sort by %s over the whole file: %lld ms, %d progress reports, longest UI turn %lld ms\n", name,
                    timer.elapsed(), reports, longestTurn);
    }

    timer.restart();
    // The export hands back a text when it has something to report and nothing otherwise, which is
    // printed as "ok".
    const auto csv = exportActivity(*log.source(), ActivityExportFormat::csv, dir.path() + QStringLiteral("/all.csv"));
    std::printf("CSV export of everything: %lld ms (%s, %.1f MB)\n", timer.elapsed(), csv ? qPrintable(*csv) : "ok",
                double(QFileInfo(dir.path() + QStringLiteral("/all.csv")).size()) / 1e6);
    timer.restart();
    const auto json =
        exportActivity(*log.source(), ActivityExportFormat::json, dir.path() + QStringLiteral("/all.json"));
    std::printf("JSON export of everything: %lld ms (%s)\n", timer.elapsed(), json ? qPrintable(*json) : "ok");
    return 0;
}
