#pragma once

#include "runbooks/model/RunbookVocabulary.h"

#include <QDateTime>
#include <QMetaType>
#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace obre {

class RunbookExecutionState;
struct RunbookExecution;

// One run of a project as the runs list shows it: live (in memory) or saved (its record).
struct RunbookRunRow {
    QUuid id;
    QString projectName;
    QDateTime startedAt;
    std::optional<QDateTime> endedAt;
    RunbookRunStatus status = RunbookRunStatus::running;
    qint64 targetCount = 0;
    qint64 stepCount = 0;
    bool isLive = false;
    QString recordPath; // saved rows: the record's file

    bool operator==(const RunbookRunRow &) const = default;

    static RunbookRunRow live(const RunbookExecutionState &run);
    static RunbookRunRow saved(const RunbookExecution &execution, const QString &recordPath);
};

// The project's live runs, newest first, then its saved runs not already listed, newest first.
QList<RunbookRunRow> mergeRunRows(const QMap<QUuid, std::shared_ptr<RunbookExecutionState>> &live,
                                  const QUuid &projectId, QList<RunbookRunRow> saved);

// "59s", "1m 0s", "62m 5s" (minutes are never carried into hours).
QString runDurationText(const QDateTime &startedAt, const QDateTime &endedAt);
// "1 target · 2 steps".
QString runCountsText(qint64 targetCount, qint64 stepCount);

// "now", "5 minutes ago", "yesterday", "3 weeks ago": named, with whole unit words.
QString relativeTimeText(const QDateTime &date, const QDateTime &now);

// Reads the records of the folder (not its subfolders or hidden files) whose name ends in
// ".json" in any case, keeping the project's runs. Files that do not read or decode are
// passed over. Blocking: call it off the UI thread.
QList<RunbookRunRow> loadSavedRunRows(const QString &executionsFolder, const QUuid &projectId);

} // namespace obre

Q_DECLARE_METATYPE(obre::RunbookRunRow)
