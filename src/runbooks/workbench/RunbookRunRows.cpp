/*
 * Builds the rows of the run list from two sources, runs still live and records saved on disk, and
 * words their times and counts. loadSavedRunRows reads the records of one project, and
 * mergeRunRows puts them together with that project's live runs. Loading does not sort; the merge
 * does. The text functions depend on nothing but their arguments, with the current time passed in.
 */
#include "runbooks/workbench/RunbookRunRows.h"

#include "core/ParallelMap.h"
#include "runbooks/execution/RunbookExecution.h"
#include "runbooks/execution/RunbookExecutionState.h"
#include "runbooks/model/RunbookCoding.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <cstdlib>

namespace obre {

// The row is a copy of the run at this moment and does not follow it; it has to be built again to
// show progress. The end time and record path stay unset.
RunbookRunRow RunbookRunRow::live(const RunbookExecutionState &run)
{
    RunbookRunRow row;
    row.id = run.executionId;
    row.projectName = run.projectName;
    row.startedAt = run.startedAt;
    row.status = run.status();
    row.targetCount = run.perTargetState().size();
    // What the targets under way report; a run no target has begun yet counts no steps.
    row.stepCount = run.perTargetState().isEmpty() ? 0 : run.perTargetState().first().totalStepCount;
    row.isLive = true;
    return row;
}

RunbookRunRow RunbookRunRow::saved(const RunbookExecution &execution, const QString &recordPath)
{
    RunbookRunRow row;
    row.id = execution.id;
    row.projectName = execution.projectName;
    row.startedAt = execution.startedAt;
    row.endedAt = execution.endedAt;
    row.status = execution.status;
    row.targetCount = execution.targetResults.size();
    row.stepCount = execution.pipelineSnapshot.steps.size();
    row.recordPath = recordPath;
    return row;
}

// The saved rows are taken by value because they are sorted and moved from here.
QList<RunbookRunRow> mergeRunRows(const QMap<QUuid, std::shared_ptr<RunbookExecutionState>> &live,
                                  const QUuid &projectId, QList<RunbookRunRow> saved)
{
    const auto newestFirst = [](const RunbookRunRow &a, const RunbookRunRow &b) { return a.startedAt > b.startedAt; };
    QList<RunbookRunRow> liveRows;
    for (const auto &run : live)
        if (run->projectId == projectId)
            liveRows << RunbookRunRow::live(*run);
    std::stable_sort(liveRows.begin(), liveRows.end(), newestFirst);
    std::stable_sort(saved.begin(), saved.end(), newestFirst);

    QList<RunbookRunRow> rows;
    rows.reserve(liveRows.size() + saved.size());
    QSet<QUuid> seen;
    // Live rows go first, so a run that is both live and already saved shows its live row and the
    // saved one is dropped. It also puts each live run above the saved ones, whatever their start
    // times. Pointers are used so that the rows can be moved out of the lists.
    for (auto *group : {&liveRows, &saved})
        for (auto &row : *group)
            if (!seen.contains(row.id)) {
                seen.insert(row.id);
                rows << std::move(row);
            }
    return rows;
}

QString runDurationText(const QDateTime &startedAt, const QDateTime &endedAt)
{
    // 125,900 ms gives 125 s and so "2m 5s". Minutes are the largest unit: 3,700 s reads "61m
    // 40s".
    const qint64 seconds = startedAt.msecsTo(endedAt) / 1000; // truncated toward zero
    if (seconds > 59)
        return QStringLiteral("%1m %2s").arg(seconds / 60).arg(seconds % 60);
    return QStringLiteral("%1s").arg(seconds);
}

QString runCountsText(qint64 targetCount, qint64 stepCount)
{
    return QStringLiteral("%1 target%2 · %3 step%4")
        .arg(targetCount)
        .arg(targetCount == 1 ? QString() : QStringLiteral("s"))
        .arg(stepCount)
        .arg(stepCount == 1 ? QString() : QStringLiteral("s"));
}

// Picks the largest unit that fits and rounds down: 7,100 s is below a day, and 7100 / 3600 = 1
// gives "1 hour ago". A date after now goes through the same steps and gets "in 1 hour".
QString relativeTimeText(const QDateTime &date, const QDateTime &now)
{
    const qint64 seconds = date.secsTo(now);
    const bool future = seconds < 0;
    const qint64 span = std::abs(seconds);
    const auto phrase = [future](qint64 count, const char *unit) {
        const QString units = QString::fromLatin1(unit) + (count == 1 ? QString() : QStringLiteral("s"));
        return future ? QStringLiteral("in %1 %2").arg(count).arg(units)
                      : QStringLiteral("%1 %2 ago").arg(count).arg(units);
    };
    if (span < 60)
        return QStringLiteral("now");
    if (span < 3600)
        return phrase(span / 60, "minute");
    if (span < 86400)
        return phrase(span / 3600, "hour");
    // From 24 hours on, local calendar days count, not elapsed hours. Monday 12:00 seen on
    // Wednesday 11:00 is 47 hours back but two dates apart, so it reads "2 days ago".
    const qint64 days = std::abs(date.toLocalTime().date().daysTo(now.toLocalTime().date()));
    // Zero is possible too: on a day of 25 hours, when the clocks go back, two times 24 hours
    // apart can share a date.
    if (days <= 1)
        return future ? QStringLiteral("tomorrow") : QStringLiteral("yesterday");
    if (days < 7)
        return phrase(days, "day");
    if (days < 30)
        return phrase(days / 7, "week");
    // Months are taken as 30 days and years as 365, so 364 days read "12 months ago" and 365 "1
    // year ago".
    if (days < 365)
        return phrase(days / 30, "month");
    return phrase(days / 365, "year");
}

namespace {

// The few fields of a record its row shows, read without decoding the steps' and targets'
// records (most of a record's size); the record decodes whole when the run is opened.
struct SavedRunHead {
    RunbookRunRow row;

    // Errors are left in the reader and not returned: after a failure the head is only partly
    // filled, and the caller must ask r.ok() before using it.
    static SavedRunHead read(json::ObjectReader &r)
    {
        SavedRunHead head;
        RunbookRunRow &row = head.row;
        row.id = runbookjson::uuid(r, "id");
        row.projectName = r.requiredText("projectName");
        row.startedAt = runbookjson::date(r, "startedAt");
        row.endedAt = runbookjson::optionalDate(r, "endedAt");
        row.status = runbookjson::enumValue(r, "status", runbookRunStatuses);
        const auto targets = r.value("targetResults");
        const auto pipeline = r.value("pipelineSnapshot");
        const auto steps = pipeline ? pipeline->member("steps") : std::nullopt;
        // Both arrays are needed only for their sizes, yet a record lacking either is failed, so
        // that it does not show up as a run with 0 targets or 0 steps.
        if (!targets || !targets->isArray() || !steps || !steps->isArray()) {
            r.fail(json::DecodeError::dataCorrupted(QStringLiteral("not a run record")));
            return head;
        }
        row.targetCount = targets->size();
        row.stepCount = steps->size();
        return head;
    }
};

std::optional<RunbookRunRow> savedRunRow(QByteArrayView bytes, const QUuid &projectId, const QString &path)
{
    auto document = json::Document::parse(bytes);
    if (!document || !document->root().isObject())
        return std::nullopt;
    json::ObjectReader reader(document->root());
    // Another project's record: nothing more to read.
    if (runbookjson::uuid(reader, "projectId") != projectId || !reader.ok())
        return std::nullopt;
    SavedRunHead head = SavedRunHead::read(reader);
    // One check covers all the fields read above, since the reader remembers a failure.
    if (!reader.ok())
        return std::nullopt;
    head.row.recordPath = path;
    return head.row;
}

} // namespace

QList<RunbookRunRow> loadSavedRunRows(const QString &executionsFolder, const QUuid &projectId)
{
    QStringList paths;
    const QFileInfoList entries =
        QDir(executionsFolder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
    // The suffix is lowered before the comparison, so "X.JSON" is taken as well.
    for (const QFileInfo &entry : entries)
        if (entry.suffix().toLower() == u"json")
            paths << entry.filePath();
    // Thousands of records: decode them on the idle cores, keeping the listing's order. Called
    // from a task of the global pool, so it must not wait for tasks queued there.
    const std::vector<std::optional<RunbookRunRow>> decoded =
        mapOnIdleThreads(paths, [projectId](const QString &path) -> std::optional<RunbookRunRow> {
            // This body runs on several threads at once, so it opens its own file and captures
            // only a copy of the project id.
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return std::nullopt;
            return savedRunRow(file.readAll(), projectId, path);
        });
    QList<RunbookRunRow> rows;
    // Files that could not be read and records of other projects left an empty slot each; they
    // drop out here, and the remaining rows keep the order of the listing.
    for (const auto &row : decoded)
        if (row)
            rows << *row;
    return rows;
}

} // namespace obre
